/*
 * Tests for the view toolkit. They cover how a frame kept in fractional points is rounded onto
 * integral geometry, subview order and tag lookup, and point conversion through a scrolled
 * ScrollView. They also cover autoresizing against a growing parent, when the layout hook runs,
 * hit-testing past views that ignore touches, ending editing, and ImageView loading pictures from
 * addresses. Each test builds its own view tree, some on a UiHarness window. The image tests drive
 * the harness's images() queue by hand, answering, failing or checking cancelled requests, so a
 * picture from an address reaches a view only when the test answers it.
 */
#include "Images.h"
#include "ImageView.h"
#include "Label.h"
#include "ScrollView.h"
#include "TextField.h"
#include "UiHarness.h"

#include <QtTest>

using namespace testsupport;

class TestView : public QObject
{
    Q_OBJECT

private slots:
    void frameIsKeptExactAndAppliedRounded_data();
    void frameIsKeptExactAndAppliedRounded();
    void viewsMeetingAtAFractionalEdgeStillMeet();
    void subviewOrder();
    void viewWithTag();
    void convertsThroughScrolledAncestors();
    void autoresizing_data();
    void autoresizing();
    void layoutHookRunsOncePerRequestAndOnResize();
    void hiddenViewStaysHiddenWhenMoved();
    void tapsPassThroughViewsThatIgnoreThem();
    void endEditingResignsOnlyInsideTheView();
    void pictureFromAnAddressReplacesThePlaceholder();
    void failedAddressKeepsThePlaceholder();
    void reusedImageViewShowsOnlyItsNewContent_data();
    void reusedImageViewShowsOnlyItsNewContent();
    void pictureIsAskedForAtTheSizeTheViewTakes_data();
    void pictureIsAskedForAtTheSizeTheViewTakes();
};

void TestView::frameIsKeptExactAndAppliedRounded_data()
{
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<QRect>("applied");
    QTest::newRow("integral") << QRectF(10, 20, 100, 44) << QRect(10, 20, 100, 44);
    // Each edge is rounded on its own and the width follows from them: left qRound(142.5) = 143,
    // right qRound(285) = 285, width 285 - 143 = 142.
    QTest::newRow("half points") << QRectF(142.5, 0, 142.5, 45) << QRect(143, 0, 142, 45);
    // Left 58.33 becomes 58 and right 158.33 becomes 158, so the width stays 100. Top 10.6 becomes
    // 11 and bottom 40.8 becomes 41, so the height is 30.
    QTest::newRow("thirds") << QRectF(58.33, 10.6, 100, 30.2) << QRect(58, 11, 100, 30);
    // Negative values round the same way: -20.4 becomes -20 and 29.6 becomes 30, giving width 50.
    // -0.6 becomes -1 and 9.4 becomes 9, giving height 10.
    QTest::newRow("negative origin") << QRectF(-20.4, -0.6, 50, 10) << QRect(-20, -1, 50, 10);
    // A hairline keeps one pixel: the one holding its middle, so a line on a
    // 44-high cell's bottom edge stays inside the cell.
    QTest::newRow("hairline at a bottom edge")
        << QRectF(12, 43.5, 300, 0.5) << QRect(12, 43, 300, 1);
    // The middle lies at 0.25, which falls in pixel 0.
    QTest::newRow("hairline at a top edge") << QRectF(12, 0, 300, 0.5) << QRect(12, 0, 300, 1);
    // An upright hairline keeps the column holding its middle, 99.75, so x is 99 and the width is
    // 1.
    QTest::newRow("upright hairline") << QRectF(99.5, 0, 0.5, 45) << QRect(99, 0, 1, 45);
    // A zero size stays zero; it is not widened to a hairline.
    QTest::newRow("empty") << QRectF(5, 5, 0, 0) << QRect(5, 5, 0, 0);
}

void TestView::frameIsKeptExactAndAppliedRounded()
{
    QFETCH(QRectF, frame);
    QFETCH(QRect, applied);
    ui::View parent(QRectF(0, 0, 375, 667));
    auto *view = new ui::View(frame, &parent);
    QCOMPARE(view->frame(), frame);
    // frame() returns the exact QRectF given, while geometry() is the rounded QRect actually
    // applied.
    QCOMPARE(view->geometry(), applied);
}

void TestView::viewsMeetingAtAFractionalEdgeStillMeet()
{
    ui::View parent(QRectF(0, 0, 375, 667));
    auto *left = new ui::View(QRectF(0, 0, 142.5, 45), &parent);
    auto *right = new ui::View(QRectF(142.5, 0, 142.5, 45), &parent);
    // QRect::right() is left + width - 1, so adding 1 gives the first pixel past the left view.
    // Equality means the two views neither overlap nor leave a gap at the shared edge 142.5.
    QCOMPARE(left->geometry().right() + 1, right->geometry().left());
}

void TestView::subviewOrder()
{
    ui::View parent(QRectF(0, 0, 100, 100));
    auto *a = new ui::View({}, &parent);
    auto *b = new ui::View({}, &parent);
    auto *c = new ui::View({}, &parent);
    // Subviews are listed back to front in the order they were added, so the front-most view comes
    // last.
    QCOMPARE(parent.subviews(), (QList<ui::View *>{a, b, c}));
    parent.bringSubviewToFront(a);
    QCOMPARE(parent.subviews(), (QList<ui::View *>{b, c, a}));
    parent.sendSubviewToBack(a);
    QCOMPARE(parent.subviews(), (QList<ui::View *>{a, b, c}));
    auto *d = new ui::View;
    // Index 1 places d between a and b.
    parent.insertSubview(d, 1);
    QCOMPARE(parent.subviews(), (QList<ui::View *>{a, d, b, c}));
    auto *e = new ui::View;
    parent.insertSubviewAbove(e, c);
    auto *f = new ui::View;
    parent.insertSubviewBelow(f, a);
    // f, placed below a, becomes the first entry, and e, placed above c, becomes the last.
    QCOMPARE(parent.subviews(), (QList<ui::View *>{f, a, d, b, c, e}));
    d->removeFromSuperview();
    QCOMPARE(d->superview(), nullptr);
    QCOMPARE(parent.subviews().size(), 5);
    // Once removed, d has no parent to own it, so the test deletes it itself.
    delete d;
}

void TestView::viewWithTag()
{
    ui::View root;
    root.setTag(1);
    auto *child = new ui::View({}, &root);
    auto *grandchild = new ui::View({}, child);
    grandchild->setTag(201708030);
    // The receiver's own tag is checked as well as those of descendants at any depth.
    QCOMPARE(root.viewWithTag(1), &root);
    QCOMPARE(root.viewWithTag(201708030), grandchild);
    QCOMPARE(root.viewWithTag(7), nullptr);
}

void TestView::convertsThroughScrolledAncestors()
{
    UiHarness ui;
    auto *scroll = new ui::ScrollView;
    scroll->setFrame(QRectF(10, 64, 300, 200));
    scroll->setContentSize(QSizeF(300, 1000));
    ui.window()->addSubview(scroll);
    auto *row = new ui::View(QRectF(0, 300, 300, 44), scroll);
    auto *dot = new ui::View(QRectF(20.5, 4, 4, 4), row);
    scroll->setContentOffset(QPointF(0, 250));
    // Trace: x = 10 (scroll view) + 20.5 (dot) = 30.5. y = 64 + 300 (row) - 250 (offset) + 4 (dot)
    // = 118.
    QCOMPARE(dot->convertToWindow(QPointF(0, 0)), QPointF(30.5, 64 + 300 - 250 + 4));
    QCOMPARE(dot->convertFromWindow(QPointF(30.5, 118)), QPointF(0, 0));
    // Converting into the scroll view gives content coordinates, so the offset is not subtracted:
    // row y 300 + 1 = 301.
    QCOMPARE(row->convertTo(QPointF(1, 1), scroll), QPointF(1, 301));
}

void TestView::autoresizing_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QRectF>("expected");
    // The parent grows from 100 x 100 to 160 x 130; the child starts at (10, 10, 50, 50).
    QTest::newRow("fixed") << 0 << QRectF(10, 10, 50, 50);
    // The width takes all 60 extra: 50 + 60 = 110.
    QTest::newRow("flexible width") << int(ui::View::FlexibleWidth) << QRectF(10, 10, 110, 50);
    // The left margin takes the 60, so x moves from 10 to 70.
    QTest::newRow("pinned right") << int(ui::View::FlexibleLeftMargin) << QRectF(70, 10, 50, 50);
    // The two margins split the 60, 30 each, so x becomes 40.
    QTest::newRow("both margins") << int(ui::View::FlexibleLeftMargin |
                                         ui::View::FlexibleRightMargin)
                                  << QRectF(40, 10, 50, 50);
    // The height takes the 30: 50 + 30 = 80.
    QTest::newRow("fill") << int(ui::View::FlexibleWidth | ui::View::FlexibleHeight)
                          << QRectF(10, 10, 110, 80);
    // The top margin takes the 30, so y becomes 40.
    QTest::newRow("pinned bottom") << int(ui::View::FlexibleTopMargin) << QRectF(10, 40, 50, 50);
}

void TestView::autoresizing()
{
    QFETCH(int, mask);
    QFETCH(QRectF, expected);
    ui::View parent(QRectF(0, 0, 100, 100));
    auto *child = new ui::View(QRectF(10, 10, 50, 50), &parent);
    child->setAutoresizing(ui::View::Autoresizing(mask));
    parent.setFrame(QRectF(0, 0, 160, 130));
    QCOMPARE(child->frame(), expected);
}

void TestView::layoutHookRunsOncePerRequestAndOnResize()
{
    ui::View view(QRectF(0, 0, 100, 100));
    int runs = 0;
    view.setLayoutHandler([&runs] { ++runs; });
    view.setNeedsLayout();
    view.setNeedsLayout();
    // Layout requests are deferred until the event loop runs.
    QCOMPARE(runs, 0);
    settle();
    // The two requests coalesce into a single run.
    QCOMPARE(runs, 1);
    view.setFrame(QRectF(0, 0, 100, 120));
    // A size change runs the hook at once, without waiting for settle().
    QCOMPARE(runs, 2);
    view.setFrame(QRectF(5, 5, 100, 120));
    QCOMPARE(runs, 2); // a move alone lays nothing out
    view.setNeedsLayout();
    // layoutIfNeeded runs the pending layout synchronously, so the settle() after it has nothing
    // left to run.
    view.layoutIfNeeded();
    QCOMPARE(runs, 3);
    settle();
    QCOMPARE(runs, 3);
}

void TestView::hiddenViewStaysHiddenWhenMoved()
{
    UiHarness ui;
    auto *first = new ui::View(QRectF(0, 0, 100, 100));
    auto *second = new ui::View(QRectF(0, 100, 100, 100));
    ui.window()->addSubview(first);
    ui.window()->addSubview(second);
    auto *hidden = new ui::Label(QStringLiteral("藏"), first);
    hidden->setFrame(QRectF(0, 0, 50, 20));
    hidden->hide();
    auto *shown = new ui::Label(QStringLiteral("显"), first);
    shown->setFrame(QRectF(0, 20, 50, 20));
    // The views are reparented after hide(), so the hidden flag has to survive the move to another
    // superview.
    second->addSubview(hidden);
    second->addSubview(shown);
    QVERIFY(!hidden->isShownOnScreen());
    QVERIFY(shown->isShownOnScreen());
    // screenTexts() lists only text actually shown on screen.
    QCOMPARE(screenTexts(), QStringList{QStringLiteral("显")});
}

void TestView::tapsPassThroughViewsThatIgnoreThem()
{
    UiHarness ui;
    int underTaps = 0;
    auto *under = new ui::View(QRectF(0, 0, 200, 200));
    QObject::connect(under, &ui::View::tapped, under, [&underTaps] { ++underTaps; });
    ui.window()->addSubview(under);
    auto *label = new ui::Label(QStringLiteral("说明"), under);
    label->setFrame(QRectF(10, 10, 100, 30));
    // tap() goes by hit-testing at the label's spot, and the label lets the touch fall through to
    // the view underneath.
    QVERIFY(tap(label)); // labels ignore touches: the view under it gets the tap
    QCOMPARE(underTaps, 1);

    auto *cover = new ui::View(QRectF(0, 0, 200, 200));
    ui.window()->addSubview(cover);
    // An opaque view that takes touches wins the hit test, so nothing reaches the view under it.
    QVERIFY(!tap(label)); // a view that takes touches covers it
    QCOMPARE(underTaps, 1);
    cover->setAlpha(0);
    // An alpha of zero removes the cover from hit-testing even though it is still in the tree.
    QVERIFY(tap(label)); // an invisible view does not
    QCOMPARE(underTaps, 2);
    cover->setAlpha(1);
    cover->setUserInteractionEnabled(false);
    // With interaction disabled at full alpha, the cover is skipped too.
    QVERIFY(tap(label));
    QCOMPARE(underTaps, 3);
}

void TestView::endEditingResignsOnlyInsideTheView()
{
    UiHarness ui;
    auto *form = new ui::View(QRectF(0, 0, 375, 300));
    auto *other = new ui::View(QRectF(0, 300, 375, 300));
    ui.window()->addSubview(form);
    ui.window()->addSubview(other);
    auto *field = new ui::TextField(form);
    field->setFrame(QRectF(10, 10, 200, 40));
    int ended = 0;
    QObject::connect(field, &ui::TextField::editingDidEnd, field, [&ended] { ++ended; });
    QVERIFY(field->becomeFirstResponder());
    // The field is not inside other, so endEditing() on other returns false and the field keeps
    // editing.
    QVERIFY(!other->endEditing());
    QVERIFY(field->isEditing());
    // Ending editing from the field's ancestor resigns it and emits editingDidEnd exactly once.
    QVERIFY(form->endEditing());
    QVERIFY(!field->isEditing());
    QCOMPARE(ended, 1);
}

namespace {

// The name of a picture the views show while an address loads.
const QString kPlaceholder = QStringLiteral("icon_homepage_gift_normal");

// A small solid image; tests compare it pixel by pixel with what a view ends up showing.
QImage filled(QColor color)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// An image view on a screen of `ratio` device pixels a point.
class ImageViewAtRatio : public ui::ImageView
{
public:
    explicit ImageViewAtRatio(qreal ratio) : m_ratio(ratio) {}

protected:
    // Only the two device-pixel-ratio metrics are faked, and the ratio is reported through qRound.
    // For the scaled metric the ratio is multiplied by Qt's devicePixelRatioFScale().
    int metric(PaintDeviceMetric metric) const override
    {
        if (metric == PdmDevicePixelRatio)
            return qRound(m_ratio);
        if (metric == PdmDevicePixelRatioScaled)
            return qRound(m_ratio * devicePixelRatioFScale());
        return ui::ImageView::metric(metric);
    }

private:
    qreal m_ratio;
};

} // namespace

void TestView::pictureFromAnAddressReplacesThePlaceholder()
{
    UiHarness ui;
    ui::ImageView view;
    view.setFrame(QRectF(0, 0, 60, 40));
    const QUrl url(QStringLiteral("https://127.0.0.1/gifts/1.png"));
    view.setImageWithURL(url, kPlaceholder);
    // Until an answer comes, the view shows and names the placeholder, and exactly one request
    // waits.
    QCOMPARE(view.imageName(), kPlaceholder);
    QCOMPARE(view.image(), ui::Images::named(kPlaceholder));
    QCOMPARE(ui.images().waiting(), QList<QUrl>{url});

    // The answer reaches the single waiting request. After it, the view shows the picture, drops
    // the placeholder name and keeps the address.
    QCOMPARE(ui.images().answer(url, filled(Qt::red)), 1);
    QCOMPARE(view.image(), filled(Qt::red));
    QVERIFY(view.imageName().isEmpty());
    QCOMPARE(view.imageURL(), url);
}

void TestView::failedAddressKeepsThePlaceholder()
{
    UiHarness ui;
    const QString placeholder = QStringLiteral("test_placeholder");
    ui::Images::registerImage(placeholder, filled(Qt::green));
    ui::ImageView view;
    view.setFrame(QRectF(0, 0, 60, 40));
    const QUrl url(QStringLiteral("https://127.0.0.1/gifts/1.png"));
    view.setImageWithURL(url, placeholder);
    // A failed request leaves the placeholder both named and shown.
    QCOMPARE(ui.images().fail(url), 1);
    QCOMPARE(view.imageName(), placeholder);
    QCOMPARE(view.image(), filled(Qt::green));
    // Removes the test's registered image so it cannot leak into later tests.
    ui::Images::reset();
}

void TestView::reusedImageViewShowsOnlyItsNewContent_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("expectedName");
    // The view first waits for A; then it is given this.
    QTest::newRow("another address") << "https://127.0.0.1/gifts/2.png" << kPlaceholder;
    QTest::newRow("a local file") << "file:///tmp/2.png" << kPlaceholder;
    // An empty address means the view is given a named picture instead of a new address.
    QTest::newRow("a named picture") << ""
                                     << "KeMo_Icon_head";
}

void TestView::reusedImageViewShowsOnlyItsNewContent()
{
    QFETCH(QString, next);
    QFETCH(QString, expectedName);
    UiHarness ui;
    ui::ImageView view;
    view.setFrame(QRectF(0, 0, 60, 40));
    const QUrl first(QStringLiteral("https://127.0.0.1/gifts/1.png"));
    view.setImageWithURL(first, kPlaceholder);
    if (next.isEmpty())
        view.setImageName(expectedName);
    else
        view.setImageWithURL(QUrl(next), kPlaceholder);
    // Whatever the new content is, giving it cancels the request for the first address.
    QCOMPARE(ui.images().cancelled(), QList<QUrl>{first});

    // The first address answers late.
    ui.images().answer(first, filled(Qt::red));
    QCOMPARE(view.imageName(), expectedName);
    QCOMPARE(view.image(), ui::Images::named(expectedName));
    // Only an address the loader can fetch gets a request of its own to answer; a named picture
    // ends the test here.
    if (!platform::ImageLoader::isLoadable(QUrl(next)))
        return;
    QCOMPARE(ui.images().answer(QUrl(next), filled(Qt::blue)), 1);
    QCOMPARE(view.image(), filled(Qt::blue));
}

void TestView::pictureIsAskedForAtTheSizeTheViewTakes_data()
{
    // The view's size when it is given the address (empty: none yet), then
    // the sizes it takes after.
    QTest::addColumn<QSizeF>("sizeFirst");
    QTest::addColumn<QList<QSizeF>>("sizesAfter");
    // Device pixels a point.
    QTest::addColumn<qreal>("ratio");
    // What it asked for, in order, in pixels.
    QTest::addColumn<QList<QSize>>("asked");
    QTest::newRow("sized before the address")
        << QSizeF(23, 18) << QList<QSizeF>() << 1.0 << QList<QSize>{{23, 18}};
    // With an empty frame, nothing is asked for until the first real size arrives.
    QTest::newRow("sized after it, as a new list row is laid out")
        << QSizeF() << QList<QSizeF>{{23, 18}} << 1.0 << QList<QSize>{{23, 18}};
    // Fractions round up: 22.5 by 17.2 asks for 23 by 18.
    QTest::newRow("a part of a pixel counts whole")
        << QSizeF(22.5, 17.2) << QList<QSizeF>() << 1.0 << QList<QSize>{{23, 18}};
    // A 46 by 36 picture covers the smaller view, so shrinking asks for nothing new.
    QTest::newRow("shrunk: what it asked for still does")
        << QSizeF(46, 36) << QList<QSizeF>{{23, 18}} << 1.0 << QList<QSize>{{46, 36}};
    // 46 by 36 is asked. 40 by 30 fits inside it, so nothing is asked. 46 by 40 is taller, so it
    // is asked.
    QTest::newRow("grown: asked again")
        << QSizeF(23, 18) << QList<QSizeF>{{46, 36}, {40, 30}, {46, 40}} << 1.0
        << QList<QSize>{{23, 18}, {46, 36}, {46, 40}};
    // A picture covering the wide view is a strip, too low for the tall one.
    QTest::newRow("taller after wider: asked again")
        << QSizeF(46, 18) << QList<QSizeF>{{18, 46}} << 1.0 << QList<QSize>{{46, 18}, {18, 46}};
    // 23 by 18 at ratio 2 asks for 46 by 36. The later 22.5 by 17.2 needs 45 by 35 (34.4 rounded
    // up), which fits inside, so nothing more is asked.
    QTest::newRow("two device pixels a point")
        << QSizeF(23, 18) << QList<QSizeF>{{22.5, 17.2}} << 2.0 << QList<QSize>{{46, 36}};
}

void TestView::pictureIsAskedForAtTheSizeTheViewTakes()
{
    QFETCH(QSizeF, sizeFirst);
    QFETCH(QList<QSizeF>, sizesAfter);
    QFETCH(qreal, ratio);
    QFETCH(QList<QSize>, asked);
    UiHarness ui;
    ImageViewAtRatio view(ratio);
    view.setContentMode(ui::ImageView::ContentMode::Center);
    view.setFrame(QRectF(QPointF(), sizeFirst));
    const QUrl url(QStringLiteral("https://127.0.0.1/icons/spring.png"));
    // An empty placeholder name, so the view shows nothing until the answer.
    view.setImageWithURL(url, QString());
    for (const QSizeF &size : sizesAfter)
        view.setFrame(QRectF(QPointF(), size));
    QCOMPARE(ui.images().requestedSizes(), asked);
    // Each request replaces the one before, which goes after it was made:
    // one waits, and it gives the view its picture.
    QCOMPARE(ui.images().cancelled().size(), asked.size() - 1);
    // Only the last request still waits, so a single answer gives the view its picture.
    QCOMPARE(ui.images().answer(url, filled(Qt::red)), 1);
    QCOMPARE(view.image(), filled(Qt::red));
}

QTEST_MAIN(TestView)
#include "tst_ui_view.moc"
