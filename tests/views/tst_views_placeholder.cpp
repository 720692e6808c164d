/*
 * Tests the zr_ placeholder functions that lay an overlay container over a table. The Fixture
 * builds a table of numbered rows on the window, and `selected` records row taps. The tests check
 * that a typed placeholder shows its title and picture, that the loading picture cycles until
 * replaced, and that the tap block runs while taps never reach rows. Further tests cover drags
 * passing through to the list, scrolling being turned off and restored, insets, null content,
 * staying on top of later rows and reuse of a custom view. rowIsCovered hit-tests the window at a
 * row's middle to see whether the overlay lies there.
 */
#include "UIView+ZRPlaceholderView.h"

#include "Images.h"
#include "TableView.h"
#include "UiHarness.h"

#include <QtTest>

using namespace testsupport;

namespace {

// A list screen's table with its rows.
class Rows : public ui::TableViewSource
{
public:
    QStringList rows;
    // Rows tapped through to the table. The tests expect this to stay empty while an overlay is
    // up.
    QList<int> selected;

    int numberOfRows(ui::TableView *, int) override { return int(rows.size()); }
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override
    {
        auto *cell = table->dequeueReusableCell(QStringLiteral("row"));
        if (!cell)
            cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("row"));
        cell->textLabel()->setText(rows.value(path.row));
        return cell;
    }
    void didSelectRow(ui::TableView *, const ui::IndexPath &path) override { selected << path.row; }
};

struct Fixture
{
    UiHarness ui;
    Rows source;
    ui::TableView *table = new ui::TableView;

    explicit Fixture(int count = 3)
    {
        for (int i = 1; i <= count; ++i)
            source.rows << QStringLiteral("记录%1").arg(i);
        table->setFrame(QRectF(0, 64, 375, 603));
        table->setSource(&source);
        ui.window()->addSubview(table);
        table->reloadData();
        // Lets the first layout finish so cells exist before tests look them up.
        settle();
    }
    // Runs before the members are destroyed, so the table no longer points at `source` when it
    // goes.
    ~Fixture() { table->setSource(nullptr); }
};

// Whether what a person sees at the middle of the row is the overlay.
bool rowIsCovered(ui::TableView *table, int row)
{
    // Without a cell for the row nothing can be covered.
    ui::TableViewCell *cell = table->cellForRow({0, row});
    if (!cell)
        return false;
    const QPointF middle = cell->convertToWindow(cell->bounds().center());
    // childAt gives the deepest widget under the point. Walking up its parents tells whether it
    // sits inside the overlay container.
    QWidget *hit = table->window()->childAt(middle.toPoint());
    ZRPlaceholderContainer *container = zr_placeholderContainer(table);
    while (hit && hit != container)
        hit = hit->parentWidget();
    // With no container, the walk ends at null and the result is false.
    return container && hit == container;
}

QImage picture(QColor color)
{
    // A solid 40×40 image, enough for a registered name to resolve to a picture.
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

class TestPlaceholder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void coversTheListWithTitleAndPicture_data();
    void coversTheListWithTitleAndPicture();
    void loadingAnimatesUntilReplaced();
    void tapsRunTheBlockAndReachNothingBelow();
    void pullThroughTheOverlay_data();
    void pullThroughTheOverlay();
    void scrolling_data();
    void scrolling();
    void insetsLeaveABandAndCentreTheContent();
    void nullContentChangesNothing();
    void staysAboveRowsAddedLater();
    void sameCustomViewShownAgainStays();
};

void TestPlaceholder::initTestCase()
{
    // Stand-ins for the pictures of the app's package.
    ui::Images::registerImage(QStringLiteral("zr_Indicator_Success"), picture(Qt::green));
    ui::Images::registerImage(QStringLiteral("zr_Indicator_Fail"), picture(Qt::red));
    // Six loading frames with grey levels from 40 to 240, all within the 0–255 range of QColor.
    for (int n = 1; n <= 6; ++n)
        ui::Images::registerImage(QStringLiteral("zr_Indicator_Loading_%1").arg(n),
                                  picture(QColor(n * 40, n * 40, n * 40)));
}

void TestPlaceholder::coversTheListWithTitleAndPicture_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("animates");
    QTest::newRow("loading") << qint64(0) << "正在请求，请稍后"
                             << "zr_Indicator_Loading_1" << true;
    QTest::newRow("failure") << qint64(1) << "请求超时，请稍后重试"
                             << "zr_Indicator_Fail" << false;
    QTest::newRow("empty") << qint64(2) << "暂无数据"
                           << "zr_Indicator_Success" << false;
    // A type beyond the three named ones shows the still picture, does not animate and keeps its
    // title.
    QTest::newRow("unknown type keeps the still picture") << qint64(3) << "暂无内容"
                                                          << "zr_Indicator_Success" << false;
}

void TestPlaceholder::coversTheListWithTitleAndPicture()
{
    QFETCH(qint64, type);
    QFETCH(QString, title);
    QFETCH(QString, picture);
    QFETCH(bool, animates);

    Fixture f;
    // The table holds the types' numbers, which the enum keeps as its values.
    zr_showPlaceholderViewWithType(f.table, static_cast<ZRPlaceholderType>(type), title, nullptr);
    ZRPlaceholderContainer *container = zr_placeholderContainer(f.table);
    QVERIFY(container);
    // The container covers the whole table (375 × 603) in white.
    QCOMPARE(container->frame(), QRectF(0, 0, 375, 603));
    QCOMPARE(container->backgroundColor(), QColor(Qt::white));
    QVERIFY(findByText(title));
    auto *content = qobject_cast<ZRPlaceholderView *>(container->placeHolderView());
    QVERIFY(content);
    QCOMPARE(content->indicatorImageView()->displayedImageName(), picture);
    QCOMPARE(content->indicatorImageView()->isAnimating(), animates);
    // Centred in the list.
    QCOMPARE(content->frame().center(), QPointF(375 / 2.0, 603 / 2.0));
    // Row 0's middle hits the overlay, not the row.
    QVERIFY(rowIsCovered(f.table, 0));
}

void TestPlaceholder::loadingAnimatesUntilReplaced()
{
    Fixture f;
    zr_showPlaceholderViewWithType(f.table, ZRPlaceholderType::ZRPlaceholderTypeLoading,
                                   QStringLiteral("正在请求，请稍后"), nullptr);
    auto *content =
        qobject_cast<ZRPlaceholderView *>(zr_placeholderContainer(f.table)->placeHolderView());
    QPointer<ui::ImageView> indicator = content->indicatorImageView();
    // The whole cycle of six frames every 0.1 s, round and round.
    QStringList seen;
    // Twelve samples 17 ms apart (100 / 6 + 1 in integer maths) span about 204 ms, two turns of
    // the 100-ms cycle, so every frame should be seen.
    for (int i = 0; i < 12; ++i) {
        seen << indicator->displayedImageName();
        f.ui.advance(100 / 6 + 1);
    }
    for (int n = 1; n <= 6; ++n)
        QVERIFY(seen.contains(QStringLiteral("zr_Indicator_Loading_%1").arg(n)));
    QVERIFY(indicator->isAnimating());

    zr_showPlaceholderViewWithType(f.table, ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                   QStringLiteral("暂无数据"), nullptr);
    settle();
    // The loading content went with its animation.
    QVERIFY(!indicator || !indicator->isAnimating());
    QVERIFY(!findByText(QStringLiteral("正在请求，请稍后")));
    QVERIFY(findByText(QStringLiteral("暂无数据")));
    // No timer of the old animation is left on the harness clock.
    QCOMPARE(f.ui.clock().pendingCount(), 0);
}

void TestPlaceholder::tapsRunTheBlockAndReachNothingBelow()
{
    Fixture f;
    int taps = 0;
    zr_showPlaceholderViewWithType(f.table, ZRPlaceholderType::ZRPlaceholderTypeLoading,
                                   QStringLiteral("加载中"), [&taps] { ++taps; });
    ZRPlaceholderContainer *container = zr_placeholderContainer(f.table);
    QVERIFY(tap(container));
    QVERIFY(tap(container));
    // Each tap on the overlay runs the block once.
    QCOMPARE(taps, 2);

    zr_showPlaceholderViewWithType(f.table, ZRPlaceholderType::ZRPlaceholderTypeFail,
                                   QStringLiteral("加载失败"), nullptr);
    // A second show reuses the same container. Its null action replaces the block, so the tap
    // below leaves the count at 2.
    QCOMPARE(zr_placeholderContainer(f.table), container);
    QVERIFY(tap(container));
    QCOMPARE(taps, 2);
    // The rows under the overlay are not selected by a tap on the overlay,
    // which passes the press on to the list for a drag.
    QVERIFY(rowIsCovered(f.table, 0));
    ui::TableViewCell *first = f.table->cellForRow({0, 0});
    // A tap where row 0 lies hits the overlay, and the table selects nothing.
    QVERIFY(tapAt(first->convertToWindow(first->bounds().center()).toPoint()));
    QVERIFY(f.source.selected.isEmpty());
}

void TestPlaceholder::pullThroughTheOverlay_data()
{
    QTest::addColumn<bool>("tapAction");
    QTest::addColumn<bool>("scrollable");
    QTest::addColumn<bool>("pulled");
    // An empty list made scrollable again under its overlay (the bus list)
    // can still be pulled; a drag that begins on an overlay with a tap action
    // is a drag of the list too, and no tap.
    QTest::newRow("no tap action, scrollable") << false << true << true;
    // There is no row with a tap action and scrolling off.
    QTest::newRow("no tap action, not scrollable") << false << false << false;
    QTest::newRow("tap action, scrollable") << true << true << true;
}

void TestPlaceholder::pullThroughTheOverlay()
{
    QFETCH(bool, tapAction);
    QFETCH(bool, scrollable);
    QFETCH(bool, pulled);

    // An empty table with a refresh header. Pulls are counted through refreshTriggered.
    Fixture f(0);
    f.table->addRefreshHeader();
    int pulls = 0;
    QObject::connect(f.table, &ui::TableView::refreshTriggered, f.table, [&pulls] { ++pulls; });
    int taps = 0;
    std::function<void()> onTap;
    if (tapAction)
        onTap = [&taps] { ++taps; };
    zr_showPlaceholderViewWithType(f.table, ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                   QStringLiteral("暂无数据"), ui::EdgeInsets(0, 40, 0, 0), onTap);
    // Set after the show, because showing turns scrolling off.
    f.table->setScrollEnabled(scrollable);

    QVERIFY(pullToRefresh(f.table));
    settle();
    // Whether the pull reached the list follows only the scrolling flag, not whether a tap action
    // exists.
    QCOMPARE(pulls, pulled ? 1 : 0);
    // A drag never counts as a tap, even when the overlay has a tap action.
    QCOMPARE(taps, 0);
}

void TestPlaceholder::scrolling_data()
{
    QTest::addColumn<bool>("scrollingBefore");
    QTest::addColumn<int>("overlays");
    QTest::addColumn<bool>("scrollingAfter");
    QTest::newRow("on, one overlay") << true << 1 << true;
    // With two shows the remove still gives back "on", so the second show keeps the flag saved by
    // the first instead of saving its own "off".
    QTest::newRow("on, two overlays") << true << 2 << true;
    QTest::newRow("off stays off") << false << 1 << false;
    QTest::newRow("off, two overlays") << false << 2 << false;
    // A remove without an overlay leaves the list's scrolling alone.
    QTest::newRow("on, no overlay") << true << 0 << true;
    QTest::newRow("off, no overlay") << false << 0 << false;
}

void TestPlaceholder::scrolling()
{
    QFETCH(bool, scrollingBefore);
    QFETCH(int, overlays);
    QFETCH(bool, scrollingAfter);

    Fixture f;
    f.table->setScrollEnabled(scrollingBefore);
    for (int i = 0; i < overlays; ++i) {
        zr_showPlaceholderViewWithType(f.table, ZRPlaceholderType::ZRPlaceholderTypeLoading,
                                       QStringLiteral("加载中"), nullptr);
        // Every show turns scrolling off, whatever it was.
        QVERIFY(!f.table->isScrollEnabled());
    }
    zr_removePlaceholderView(f.table);
    QCOMPARE(f.table->isScrollEnabled(), scrollingAfter);
    // Removing gives back the saved scrolling and takes the container away.
    QVERIFY(!zr_placeholderContainer(f.table));

    // The kept flag is forgotten with the overlay: a list that changes its
    // scrolling afterwards keeps it through a further remove.
    f.table->setScrollEnabled(!scrollingAfter);
    zr_removePlaceholderView(f.table);
    QCOMPARE(f.table->isScrollEnabled(), !scrollingAfter);
}

void TestPlaceholder::insetsLeaveABandAndCentreTheContent()
{
    Fixture f;
    zr_showPlaceholderViewWithType(f.table, ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                   QStringLiteral("暂无数据"), ui::EdgeInsets(0, 40, 0, 0),
                                   nullptr);
    ZRPlaceholderContainer *container = zr_placeholderContainer(f.table);
    QCOMPARE(container->frame(), QRectF(0, 0, 375, 603));
    // The top inset of 40 leaves a band: the content area runs from y 40 with 603 − 40 = 563
    // height.
    QCOMPARE(container->contentView()->frame(), QRectF(0, 40, 375, 563));
    const QPointF centre = container->placeHolderView()
                               ->convertTo(container->placeHolderView()->bounds(), container)
                               .center();
    // The content is centred in that area, not in the whole table.
    QCOMPARE(centre, QPointF(375 / 2.0, 40 + 563 / 2.0));

    // Bottom and right insets keep the content inside as well.
    zr_showPlaceholderViewWithType(f.table, ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                   QStringLiteral("暂无数据"), ui::EdgeInsets(10, 20, 30, 40),
                                   nullptr);
    // By these numbers the insets read (left, top, right, bottom): x 10, y 20, width 375 − 10 − 30
    // = 335, height 603 − 20 − 40 = 543.
    QCOMPARE(container->contentView()->frame(), QRectF(10, 20, 335, 543));
}

void TestPlaceholder::nullContentChangesNothing()
{
    Fixture f;
    // Null content with no overlay up creates no container and leaves scrolling on.
    zr_showCustomPlaceholderView(f.table, nullptr, [] {});
    QVERIFY(!zr_placeholderContainer(f.table));
    QVERIFY(f.table->isScrollEnabled());

    auto *custom = new ui::Label(QStringLiteral("自定义"));
    custom->setFrame(QRectF(0, 0, 80, 20));
    zr_showCustomPlaceholderView(f.table, custom, nullptr);
    QCOMPARE(zr_placeholderContainer(f.table)->placeHolderView(), custom);
    // Null content over an existing overlay keeps the old content, and scrolling stays off from
    // the earlier show.
    zr_showCustomPlaceholderView(f.table, nullptr, nullptr);
    QCOMPARE(zr_placeholderContainer(f.table)->placeHolderView(), custom);
    QVERIFY(!f.table->isScrollEnabled());
}

void TestPlaceholder::staysAboveRowsAddedLater()
{
    Fixture f(0);
    zr_showPlaceholderViewWithType(f.table, ZRPlaceholderType::ZRPlaceholderTypeLoading,
                                   QStringLiteral("加载中"), nullptr);
    f.source.rows = {QStringLiteral("迟到的记录")};
    // Rows arriving after the overlay must not cover it.
    f.table->reloadData();
    settle();
    QVERIFY(rowIsCovered(f.table, 0));
    // The container stays the table's last, so topmost, subview.
    QCOMPARE(f.table->subviews().constLast(), zr_placeholderContainer(f.table));
}

void TestPlaceholder::sameCustomViewShownAgainStays()
{
    Fixture f;
    QPointer<ui::Label> custom = new ui::Label(QStringLiteral("网络不给力"));
    custom->setFrame(QRectF(0, 0, 120, 20));
    zr_showCustomPlaceholderView(f.table, custom, nullptr);
    int taps = 0;
    // Showing the same view again keeps it and takes the new block, which the single tap below
    // runs once.
    zr_showCustomPlaceholderView(f.table, custom, [&taps] { ++taps; });
    settle();
    QVERIFY(custom);
    QCOMPARE(zr_placeholderContainer(f.table)->placeHolderView(), custom.data());
    // The text found on screen is the custom label itself, so no copy was made.
    QCOMPARE(findByText(QStringLiteral("网络不给力")), custom.data());
    QVERIFY(tap(custom));
    QCOMPARE(taps, 1);
    // What another show replaces goes.
    zr_showPlaceholderViewWithType(f.table, ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                   QStringLiteral("暂无数据"), nullptr);
    settle();
    // Replacing the content deletes the custom view, which the QPointer shows once deletions have
    // settled.
    QVERIFY(!custom);
}

QTEST_MAIN(TestPlaceholder)
#include "tst_views_placeholder.moc"
