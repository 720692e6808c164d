/*
 * Tests QVBOptionSelectView, a drop-down list shown beside a target view with a cover, a container
 * (showView) and, when optionType is 1, an 8-pt arrow strip. The Fixture puts a target on the
 * window, builds numbered row texts, feeds them to the list's rowNumber and cell closures, and
 * logs every selectedOption and dismissAct signal together with isShowing() at that moment. The
 * tests check which side the list opens on and its geometry, scrolling past five rows, empty data,
 * how taps report and close, double taps during the closing animation, reuse of the container and
 * arrow, row deletion, a window cleared under the list, and the formRowList factory.
 */
#include "QVBOptionSelectView.h"

#include "Animation.h"
#include "Label.h"
#include "UiHarness.h"
#include "Window.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// A screen's control the list drops out of, and the list with `rows` rows.
struct Fixture
{
    UiHarness ui;
    ui::View *target = nullptr;
    // Held by unique_ptr so a test can destroy the list at a chosen moment and check what it
    // leaves on the window.
    std::unique_ptr<QVBOptionSelectView> list = std::make_unique<QVBOptionSelectView>();
    QStringList rows;
    // Each entry records isShowing() at emission. "showing 1" proves a signal fires before the
    // list closes.
    QStringList events;

    explicit Fixture(const QRectF &targetFrame = QRectF(20, 100, 100, 30), int count = 3)
    {
        target = new ui::View(targetFrame);
        ui.window()->addSubview(target);
        for (int i = 1; i <= count; ++i)
            rows << QStringLiteral("选项%1").arg(i);
        // Both closures read `rows` live, so rows appended later appear on the next showing.
        list->rowNumber = [this] { return int(rows.size()); };
        list->cell = [this](const ui::IndexPath &path) {
            // Reuses cells under the "option" identifier and sets the row's text. Out-of-range
            // rows read through value().
            auto *cell = list->dequeueReusableCell(QStringLiteral("option"));
            if (!cell)
                cell = new ui::TableViewCell(ui::TableViewCell::Style::Default,
                                             QStringLiteral("option"));
            cell->textLabel()->setText(rows.value(path.row));
            return cell;
        };
        QObject::connect(list.get(), &QVBOptionSelectView::selectedOption, list.get(),
                         [this](const ui::IndexPath &path) {
                             events << QStringLiteral("selected %1 showing %2")
                                           .arg(path.row)
                                           .arg(list->isShowing());
                         });
        QObject::connect(list.get(), &QVBOptionSelectView::dismissAct, list.get(), [this] {
            events << QStringLiteral("dismissAct showing %1").arg(list->isShowing());
        });
    }

    // True only for a view placed directly on the window. A null view gives false.
    bool onWindow(ui::View *view) const { return view && view->superview() == ui.window(); }
};

} // namespace

class TestOptionSelect : public QObject
{
    Q_OBJECT

private slots:
    void sideAndSize_data();
    void sideAndSize();
    void eightRowsShowFiveAndScroll();
    void noRowsShowNothing();
    void rowTapReportsThenCloses();
    void coverTapReportsThenCloses();
    void multiSelectStaysOpen();
    void secondTapWhileClosingReportsNothing_data();
    void secondTapWhileClosingReportsNothing();
    void showingAgainReusesTheListAndItsArrow();
    void deletingRowsShrinksThenCloses();
    void listOutlivesAClearedWindow();
    void formRowListUnderItsRow();
};

void TestOptionSelect::sideAndSize_data()
{
    QTest::addColumn<QRectF>("target");
    // The side asked and the side chosen use 0 below, 1 above, 2 left and 3 right. The rows below
    // show, for example, 2 opening to the left of its target and 3 turning into 2 for lack of
    // room.
    QTest::addColumn<uint>("direction");
    QTest::addColumn<int>("rows");
    // Cast to float because optionCellHeight returns the row height as a float.
    QTest::addColumn<float>("rowHeight"); // 0: the default 40
    QTest::addColumn<qreal>("rightInset");
    QTest::addColumn<uint>("side");
    QTest::addColumn<QRectF>("container");
    QTest::addColumn<double>("visibleRows");
    QTest::addColumn<QPointF>("tip");
    QTest::addColumn<QPointF>("farEnd");
    // farEnd and nearEnd are the arrow's base corners in container coordinates. In "below fits", 3
    // rows × 40 + 8 = 128 high, the container starts at the target's bottom (130), the target's
    // centre x 70 becomes the tip (70, 0), and the base corners sit 7.5 pt either side at y 8.
    QTest::addColumn<QPointF>("nearEnd");

    // All with the arrow (8 pt) and a 140-pt list on the 375 x 667 screen.
    QTest::newRow("below fits") << QRectF(20, 100, 100, 30) << 0u << 3 << 0.f << 0.0 << 0u
                                << QRectF(0, 130, 140, 128) << 3.0 << QPointF(70, 0)
                                << QPointF(77.5, 8) << QPointF(62.5, 8);
    // The room below is 667 − 590 = 77, less than 128, so the list opens above: y 560 − 128 = 432,
    // tip at the container's bottom (128), base at y 120.
    QTest::newRow("low target opens above")
        << QRectF(20, 560, 100, 30) << 0u << 3 << 0.f << 0.0 << 1u << QRectF(0, 432, 140, 128)
        << 3.0 << QPointF(70, 128) << QPointF(77.5, 120) << QPointF(62.5, 120);
    // Asked above with room there, it stays above with the same frame.
    QTest::newRow("above fits") << QRectF(20, 560, 100, 30) << 1u << 3 << 0.f << 0.0 << 1u
                                << QRectF(0, 432, 140, 128) << 3.0 << QPointF(70, 128)
                                << QPointF(77.5, 120) << QPointF(62.5, 120);
    // Equal room above and below (318.5 pt each) and no fit below: a tie
    // moves the list to the other side, cut to the room there.
    QTest::newRow("tie asked below moves above")
        << QRectF(20, 318.5, 100, 30) << 0u << 5 << 70.f << 0.0 << 1u << QRectF(0, 0, 140, 318.5)
        << 310.5 / 70 << QPointF(70, 318.5) << QPointF(77.5, 310.5) << QPointF(62.5, 310.5);
    // The list needs 5 × 70 + 8 = 358 and neither side has it. The container takes the whole 318.5
    // of the other side and shows (318.5 − 8) / 70 ≈ 4.44 rows.
    QTest::newRow("tie asked above moves below")
        << QRectF(20, 318.5, 100, 30) << 1u << 5 << 70.f << 0.0 << 0u
        << QRectF(0, 348.5, 140, 318.5) << 310.5 / 70 << QPointF(70, 0) << QPointF(77.5, 8)
        << QPointF(62.5, 8);
    // Near the right edge the container keeps to the screen and the arrow
    // slides along it to keep pointing at the target's centre (x 350).
    QTest::newRow("right edge") << QRectF(330, 100, 40, 30) << 0u << 3 << 0.f << 0.0 << 0u
                                << QRectF(235, 130, 140, 128) << 3.0 << QPointF(115, 0)
                                << QPointF(122.5, 8) << QPointF(107.5, 8);
    // Without an inset the container ends at the screen's edge (375 − 140 = 235), and the tip sits
    // at 350 − 235 = 115. A right inset of 10 pulls it in to 225, tip 125. For a target centred at
    // 367.5 the tip is at 132.5, 7.5 from the end, so the far base corner shares its x.
    QTest::newRow("right edge with inset")
        << QRectF(330, 100, 40, 30) << 0u << 3 << 0.f << 10.0 << 0u << QRectF(225, 130, 140, 128)
        << 3.0 << QPointF(125, 0) << QPointF(132.5, 8) << QPointF(117.5, 8);
    // A tip 7.5 pt from the container's end: the arrow is right-angled.
    QTest::newRow("right-angled arrow")
        << QRectF(360, 100, 15, 30) << 0u << 3 << 0.f << 0.0 << 0u << QRectF(235, 130, 140, 128)
        << 3.0 << QPointF(132.5, 0) << QPointF(132.5, 8) << QPointF(125, 8);
    // Sideways the container is 140 + 8 wide and 3 × 40 high, centred on the target's middle y
    // 315: x 200 − 148 = 52, y 315 − 60 = 255, tip at (148, 60).
    QTest::newRow("left fits") << QRectF(200, 300, 100, 30) << 2u << 3 << 0.f << 0.0 << 2u
                               << QRectF(52, 255, 148, 120) << 3.0 << QPointF(148, 60)
                               << QPointF(140, 67.5) << QPointF(140, 52.5);
    // Asked right, only 25 pt remain past x 350, so it opens left at 250 − 148 = 102.
    QTest::newRow("no room right moves left")
        << QRectF(250, 300, 100, 30) << 3u << 3 << 0.f << 0.0 << 2u << QRectF(102, 255, 148, 120)
        << 3.0 << QPointF(148, 60) << QPointF(140, 67.5) << QPointF(140, 52.5);
}

void TestOptionSelect::sideAndSize()
{
    QFETCH(QRectF, target);
    QFETCH(uint, direction);
    QFETCH(int, rows);
    QFETCH(float, rowHeight);
    QFETCH(qreal, rightInset);
    QFETCH(uint, side);
    QFETCH(QRectF, container);
    QFETCH(double, visibleRows);
    QFETCH(QPointF, tip);
    QFETCH(QPointF, farEnd);
    QFETCH(QPointF, nearEnd);

    Fixture f(target, rows);
    // optionType 1 gives the arrow, which the later checks depend on.
    f.list->optionType = 1;
    f.list->edgeInsets = ui::EdgeInsets(0, 0, rightInset, 0);
    if (rowHeight > 0)
        f.list->optionCellHeight = [rowHeight] { return rowHeight; };
    // 140 is the list width, which every expected container above uses.
    f.list->showOffSetScale(0.5, 140, f.target, direction);

    QVERIFY(f.onWindow(f.list->cover()));
    QVERIFY(f.onWindow(f.list->showView()));
    QCOMPARE(f.list->diretionType(), side);
    QCOMPARE(f.list->showView()->frame(), container);
    QCOMPARE(f.list->end_Line(), visibleRows);
    QCOMPARE(f.list->arrow1(), tip);
    QCOMPARE(f.list->arrow2(), farEnd);
    QCOMPARE(f.list->arrow3(), nearEnd);
    QVERIFY(f.list->arrowView());
    // The arrow's tip touches the target's edge.
    const QPointF tipOnWindow = container.topLeft() + tip;
    const bool vertical = side == 0 || side == 1;
    if (vertical)
        QVERIFY(qFuzzyCompare(tipOnWindow.y(), side == 0 ? target.bottom() : target.top()));
    else
        QVERIFY(qFuzzyCompare(tipOnWindow.x(), side == 2 ? target.left() : target.right()));
    // The list lies beside the arrow strip, never under it.
    const QRectF list = f.list->frame();
    // The list's frame is in container coordinates. Its edge toward the target stays 8 pt in,
    // leaving the arrow strip. For side 2 (the else branch) that is the right edge.
    if (side == 0)
        QCOMPARE(list.top(), 8.0);
    else if (side == 1)
        QCOMPARE(list.bottom(), container.height() - 8);
    else if (side == 3)
        QCOMPARE(list.left(), 8.0);
    else
        QCOMPARE(list.right(), container.width() - 8);
}

void TestOptionSelect::eightRowsShowFiveAndScroll()
{
    Fixture f(QRectF(20, 100, 100, 30), 8);
    // With optionType left at its default there is no arrow strip, so the frame is just the rows.
    f.list->showOffSetScale(0.5, 335, f.target, 0);
    QCOMPARE(f.list->end_Line(), 5.0);
    // Five rows of 40 give 200, and the content keeps all 8 rows at 320.
    QCOMPARE(f.list->frame().size(), QSizeF(335, 200));
    QCOMPARE(f.list->contentSize().height(), 320.0);
    QVERIFY(!f.list->arrowView());
    QVERIFY(findByText(QStringLiteral("选项5")));
    // Rows past the visible five are not built until the list is dragged 120 pt.
    QVERIFY(!findByText(QStringLiteral("选项7")));
    QVERIFY(dragScroll(f.list.get(), -120));
    QVERIFY(findByText(QStringLiteral("选项8")));
}

void TestOptionSelect::noRowsShowNothing()
{
    Fixture f(QRectF(20, 100, 100, 30), 0);
    f.list->optionType = 1;
    // With zero rows the show adds nothing to the window and leaves the list closed.
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    QVERIFY(!f.onWindow(f.list->cover()));
    QVERIFY(!f.onWindow(f.list->showView()));
    QVERIFY(!f.list->arrowView());
    QVERIFY(!f.list->isShowing());
}

void TestOptionSelect::rowTapReportsThenCloses()
{
    Fixture f;
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    QVERIFY(tapText(QStringLiteral("选项2")));
    // The 300 ms let the closing finish before the window is checked.
    f.ui.advance(300);
    QCOMPARE(f.events, QStringList{QStringLiteral("selected 1 showing 1")});
    QVERIFY(!f.list->isShowing());
    QVERIFY(!f.onWindow(f.list->cover()));
}

void TestOptionSelect::coverTapReportsThenCloses()
{
    Fixture f;
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    QVERIFY(tap(f.list->cover()));
    f.ui.advance(300);
    QCOMPARE(f.events, QStringList{QStringLiteral("dismissAct showing 1")});
    QVERIFY(!f.list->isShowing());
    QVERIFY(!f.onWindow(f.list->cover()));
}

void TestOptionSelect::multiSelectStaysOpen()
{
    Fixture f;
    f.list->multiSelect = true;
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    QVERIFY(tapText(QStringLiteral("选项1")));
    QVERIFY(tapText(QStringLiteral("选项3")));
    // Each tap reports and the list stays open.
    QCOMPARE(f.events.size(), 2);
    QVERIFY(f.list->isShowing());
}

void TestOptionSelect::secondTapWhileClosingReportsNothing_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("reported");
    // Only the first tap reports, with row 1 for "选项2". A tap on the closing list or its cover
    // adds nothing.
    QTest::newRow("row, row") << "选项2"
                              << "选项3"
                              << "selected 1 showing 1";
    QTest::newRow("row, cover") << "选项2"
                                << "cover"
                                << "selected 1 showing 1";
    QTest::newRow("cover, cover") << "cover"
                                  << "cover"
                                  << "dismissAct showing 1";
    QTest::newRow("cover, row") << "cover"
                                << "选项1"
                                << "dismissAct showing 1";
}

// A double click: the second tap lands while the list shrinks away.
void TestOptionSelect::secondTapWhileClosingReportsNothing()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, reported);
    Fixture f;
    // With animations on, closing takes time, so a second tap can land while the list is still
    // showing.
    ui::Animation::setEnabled(true);
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    // Open, and at rest: its last frame comes on the 16 ms after 300.
    f.ui.advance(400);
    auto tapOn = [&f](const QString &what) {
        return what == u"cover"_s ? tap(f.list->cover()) : tapText(what, f.list.get());
    };
    QVERIFY(tapOn(first));
    // 50 ms into the closing the list still reports showing, so the second tap meets a live list.
    f.ui.advance(50);
    QVERIFY(f.list->isShowing());
    tapOn(second);
    f.ui.advance(300);
    // Turned off again before the checks, so the reopening below shows at once.
    ui::Animation::setEnabled(false);
    QCOMPARE(f.events, QStringList{reported});
    QVERIFY(!f.list->isShowing());
    QVERIFY(!f.onWindow(f.list->cover()));

    // The next opening reports again.
    f.events.clear();
    // The guard against a second report resets, so a new showing reports its tap.
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    QVERIFY(tapText(u"选项3"_s));
    QCOMPARE(f.events, QStringList{u"selected 2 showing 1"_s});
}

void TestOptionSelect::showingAgainReusesTheListAndItsArrow()
{
    Fixture f;
    f.list->optionType = 1;
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    ui::View *container = f.list->showView();
    ui::View *arrow = f.list->arrowView();
    QVERIFY(arrow);
    f.list->dismiss();
    f.rows << QStringLiteral("选项4");
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    // Showing again keeps the same container and arrow objects, while end_Line picks up the added
    // fourth row.
    QCOMPARE(f.list->showView(), container);
    QCOMPARE(f.list->arrowView(), arrow);
    QCOMPARE(f.list->end_Line(), 4.0);
    QVERIFY(findByText(QStringLiteral("选项4")));

    f.list->dismiss();
    f.list->optionType = 0;
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    QVERIFY(!f.list->arrowView());
    // Without the arrow the container is just 4 rows × 40 = 160 high, starting at the target's
    // bottom 130.
    QCOMPARE(f.list->showView()->frame(), QRectF(0, 130, 140, 160));
}

void TestOptionSelect::deletingRowsShrinksThenCloses()
{
    // A low target with two rows makes the list open above (side 1).
    Fixture f(QRectF(20, 560, 100, 30), 2);
    f.list->canEdit = true;
    QList<int> removed;
    // The slot removes the row from the data, so the list's next count sees one fewer row.
    QObject::connect(f.list.get(), &QVBOptionSelectView::removeOption, f.list.get(),
                     [&](const ui::IndexPath &path) {
                         removed << path.row;
                         f.rows.removeAt(path.row);
                     });
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    QCOMPARE(f.list->diretionType(), 1u);
    const QRectF before = f.list->showView()->frame();
    f.list->deleteRow({0, 0});
    f.ui.advance(300);
    // Opened upward: it shrinks toward the target, keeping its arrow edge.
    QCOMPARE(f.list->showView()->frame(),
             QRectF(before.left(), before.top() + 40, before.width(), before.height() - 40));
    QVERIFY(!findByText(QStringLiteral("选项1")));
    // Deleting the last row closes the list.
    f.list->deleteRow({0, 0});
    f.ui.advance(300);
    QCOMPARE(removed, (QList<int>{0, 0}));
    QVERIFY(!f.list->isShowing());
}

// Signing out clears every pop-up from the window; the screen that owns the
// list deletes it afterwards.
void TestOptionSelect::listOutlivesAClearedWindow()
{
    Fixture f;
    f.list->optionType = 1;
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    // Every view in the popup layer is removed and deleted later. settle() lets those deletions
    // run, after which the list must report closed.
    for (ui::View *view : f.ui.window()->subviewsIn(ui::Window::Layer::Popup)) {
        view->removeFromSuperview();
        view->deleteLater();
    }
    settle();
    QVERIFY(!f.list->isShowing());
    // Showing again after its pieces were deleted rebuilds the arrow.
    f.list->showOffSetScale(0.5, 140, f.target, 0);
    QVERIFY(f.list->isShowing());
    QVERIFY(f.list->arrowView());
    // Destroying the list must leave nothing behind in the popup layer.
    f.list.reset();
    settle();
    QVERIFY(f.ui.window()->subviewsIn(ui::Window::Layer::Popup).isEmpty());
}

// The list the owner forms and the check result open at a row: as wide as
// the screen less 15 pt either side, its arrow at the row's middle, rows of
// 50 pt whose hairlines run the whole width.
void TestOptionSelect::formRowListUnderItsRow()
{
    UiHarness ui;
    auto *row = new ui::View(QRectF(0, 100, 375, 50));
    ui.window()->addSubview(row);
    const QStringList texts{u"春季家博会"_s, u"秋季家博会"_s};
    // The factory takes a text-for-row closure and a row-count closure.
    const std::unique_ptr<QVBOptionSelectView> list = QVBOptionSelectView::formRowList(
        [&texts](int r) { return texts.value(r); }, [&texts] { return int(texts.size()); });
    list->showAtFormRow(row, QVBOptionSelectView::Below);
    ui.advance(300);

    QVERIFY(list->isShowing());
    QVERIFY(list->arrowView());
    // 375 − 2 × 15 = 345 wide from x 15, top at the row's bottom 150, and 2 rows × 50 + 8 arrow =
    // 108 high.
    QCOMPARE(list->showView()->frame(), QRectF(15, 150, 345, 108));
    // 172.5 is half of 345: the row's centre 187.5 less the container's x 15.
    QCOMPARE(list->arrow1(), QPointF(172.5, 0));
    QVERIFY(findByText(u"秋季家博会"_s));
    // The hairline under the first row, at its left end and in the middle.
    const QImage drawn = list->grab().toImage();
    // At y 49 the bottom of the first row is sampled near the left end and in the middle. Equal
    // colours there, unlike the background, show the hairline spans the width.
    QCOMPARE(drawn.pixelColor(2, 49), drawn.pixelColor(170, 49));
    QVERIFY(drawn.pixelColor(2, 49) != list->backColor());
}

QTEST_MAIN(TestOptionSelect)
#include "tst_views_option_select.moc"
