/*
 * Drives ui::TableView and ui::CollectionView inside a UiHarness window and checks layout, cell
 * reuse, selection, row insertion and removal, scrolling, pull-to-refresh, load-more and measured
 * row heights. The sources in the anonymous namespace answer the views' data callbacks. They also
 * record what they were asked, so a test can count cell requests, compare selections or collect
 * reuse mismatches. Each test builds a harness and puts a view in its window, with the source set
 * after the view is added. It then acts through the harness helpers (dragScroll, tapText,
 * findByText, screenTexts) and compares frames, offsets, texts and counts.
 */
#include "Animation.h"
#include "CollectionView.h"
#include "Label.h"
#include "TableView.h"
#include "UiHarness.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {

// Rows named "第 s-r 行"; heights and headers as the test sets them.
class Rows : public ui::TableViewSource
{
public:
    // One entry per section, each the number of rows in it; the default {0} is a single empty
    // section, and numberOfRows reads it with at(), so sections asked for must stay within the
    // list.
    QList<int> rowCounts{0};
    // Row height by index path; left empty, heightForRow uses the base class, which these tests
    // rely on being 44 (10000 rows give 440000).
    std::function<qreal(const ui::IndexPath &)> height;
    // Header heights by section; sections past the end of the list get the base class height.
    QList<qreal> headerHeights;
    // Header titles by section; QStringList::value gives an empty string past the end, and section
    // 0 of sectionsHeadersAndRowHeights is given an empty one on purpose.
    QStringList headerTitles;
    // Appended to every cell text, so a test can tell cells built after it changed from cells
    // built before: reloadsAskOnlyForWhatChanged sets it to "*".
    QString suffix;
    // Every path passed to didSelectRow, in order, so a test sees both which rows and how many
    // selections reached the source.
    QList<ui::IndexPath> selected;
    // Counts cellForRow calls; tests reset it to zero before a reload and compare it after.
    int cellsAsked = 0;
    // Rows whose cell the source hides; every cell states whether it shows.
    std::function<bool(const ui::IndexPath &)> hidden;

    int numberOfSections(ui::TableView *) override { return int(rowCounts.size()); }
    int numberOfRows(ui::TableView *, int section) override { return rowCounts.at(section); }
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override
    {
        ++cellsAsked;
        // The path-taking dequeue is used at once without a null check, unlike the one-argument
        // form in MixedRows, which may hand back null.
        auto *cell = table->dequeueReusableCell(QStringLiteral("row"), path);
        cell->textLabel()->setText(
            QStringLiteral("第 %1-%2 行%3").arg(path.section).arg(path.row).arg(suffix));
        if (hidden)
            cell->setHidden(hidden(path));
        return cell;
    }
    qreal heightForRow(ui::TableView *table, const ui::IndexPath &path) override
    {
        return height ? height(path) : ui::TableViewSource::heightForRow(table, path);
    }
    qreal heightForHeader(ui::TableView *table, int section) override
    {
        return section < headerHeights.size()
                   ? headerHeights.at(section)
                   : ui::TableViewSource::heightForHeader(table, section);
    }
    QString titleForHeader(ui::TableView *, int section) override
    {
        return headerTitles.value(section);
    }
    void didSelectRow(ui::TableView *, const ui::IndexPath &path) override
    {
        selected.append(path);
    }
};

// A cell whose height is what its text needs (one line per "|").
class GrowingCell : public ui::TableViewCell
{
public:
    // Registered under "grow" in the automatic-height tests, so dequeueing that identifier yields
    // this class and the static_cast in GrowingRows holds.
    GrowingCell() : ui::TableViewCell(Style::Default, QStringLiteral("grow")) {}
    int lines = 1;
    // The height ignores the width: 20 plus 20 per line, so 1 line gives 40, 2 give 60, 3 give 80
    // and 5 give 120.
    QSizeF sizeThatFits(const QSizeF &size) const override
    {
        return {size.width(), 20.0 + 20.0 * lines};
    }
};

// Fifty rows of automatic height by default, each sized by measuring its GrowingCell.
class GrowingRows : public ui::TableViewSource
{
public:
    int count = 50;
    // Lines of a row: 1, 2, 3, 1, 2, 3... unless set here.
    QHash<int, int> lines;

    int numberOfRows(ui::TableView *, int) override { return count; }
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override
    {
        auto *cell =
            static_cast<GrowingCell *>(table->dequeueReusableCell(QStringLiteral("grow"), path));
        // Without an entry in lines, row 4 gets 1 + 4 % 3 = 2 lines and measures 60.
        cell->lines = lines.value(path.row, 1 + path.row % 3);
        return cell;
    }
    qreal heightForRow(ui::TableView *, const ui::IndexPath &) override
    {
        // kAutomaticHeight makes the table measure each cell through sizeThatFits instead of
        // taking a fixed height.
        return ui::TableView::kAutomaticHeight;
    }
};

// Collection source of count items whose labels number them from 1; each selected item index is
// appended to chosen.
class Gates : public ui::CollectionViewSource
{
public:
    int count = 20;
    QList<int> chosen;
    int numberOfItems(ui::CollectionView *) override { return count; }
    ui::CollectionViewCell *cellForItem(ui::CollectionView *view, int item) override
    {
        auto *cell = view->dequeueReusableCell(QStringLiteral("gate"));
        // A cell gets its label only when first made; a reused cell already has one, which
        // findChild finds again, so labels do not pile up on reuse.
        if (!cell->contentView()->findChild<ui::Label *>()) {
            auto *label = new ui::Label({}, cell->contentView());
            label->setFrame(QRectF(0, 0, 80, 30));
        }
        cell->contentView()->findChild<ui::Label *>()->setText(
            QStringLiteral("%1号口").arg(item + 1));
        return cell;
    }
    void didSelectItem(ui::CollectionView *, int item) override { chosen.append(item); }
};

// Even rows are titles, odd rows details: two cell kinds, each kept by its
// own reuse identifier.
class MixedRows : public ui::TableViewSource
{
public:
    // One message per row that was handed a cell of the other kind; the test requires it to stay
    // empty.
    QStringList mismatches;

    int numberOfRows(ui::TableView *, int) override { return 200; }
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override
    {
        const bool title = path.row % 2 == 0;
        const QString identifier = title ? QStringLiteral("title") : QStringLiteral("detail");
        // The one-argument dequeue can return null when this identifier's pool is empty, which the
        // fallback below covers with a new cell of the matching style.
        ui::TableViewCell *cell = table->dequeueReusableCell(identifier);
        if (!cell)
            cell = new ui::TableViewCell(title ? ui::TableViewCell::Style::Default
                                               : ui::TableViewCell::Style::Subtitle,
                                         identifier);
        if (cell->reuseIdentifier() != identifier)
            mismatches << QStringLiteral("row %1 got a %2 cell")
                              .arg(path.row)
                              .arg(cell->reuseIdentifier());
        cell->textLabel()->setText(QString::number(path.row));
        return cell;
    }
};

// One row per name, in order.
class Names : public ui::TableViewSource
{
public:
    QStringList names;

    int numberOfRows(ui::TableView *, int) override { return int(names.size()); }
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override
    {
        auto *cell = table->dequeueReusableCell(QStringLiteral("name"), path);
        cell->textLabel()->setText(names.at(path.row));
        return cell;
    }
};

// Sends a wheel event to the middle of target: pixels is a touchpad's pixel delta (null for a
// plain wheel), angle the wheel delta in eighths of a degree, where 120 is one notch.
void sendWheel(QWidget *target, const QPoint &pixels, const QPoint &angle)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Counts the TableViewCell widgets directly under the table; tests use it to bound how many cells
// the table has made.
int cellWidgets(QWidget *table)
{
    return int(table->findChildren<ui::TableViewCell *>(Qt::FindDirectChildrenOnly).size());
}

} // namespace

class TestTableView : public QObject
{
    Q_OBJECT

private:
    // Places the table under a 64-point bar, 375 wide and 603 high, the height the offset checks
    // below subtract; the source is set after the table is in the window.
    ui::TableView *addTable(UiHarness &ui, ui::TableViewSource *source,
                            ui::TableView::Style style = ui::TableView::Style::Plain)
    {
        auto *table = new ui::TableView(style);
        table->setFrame(QRectF(0, 64, 375, 603));
        ui.window()->addSubview(table);
        table->setSource(source);
        return table;
    }

private slots:
    void tenThousandRowsUseAScreenfulOfCells();
    void sectionsHeadersAndRowHeights();
    void tapSelectsAndDeselectFades();
    void reloadsAskOnlyForWhatChanged();
    void rowsInsertedOrRemovedMoveTheRowsAfterThem_data();
    void rowsInsertedOrRemovedMoveTheRowsAfterThem();
    void aReloadKeepsItemsOnlyWhileTheCountHolds();
    void scrollToRow_data();
    void scrollToRow();
    void scrollingCanBeSwitchedOff();
    void pullDownRefreshes();
    void loadMoreFiresOnceWhenTheEndShows();
    void automaticRowsTakeTheirMeasuredHeight();
    void measuredRowsKeepTheirHeightThroughAReload_data();
    void measuredRowsKeepTheirHeightThroughAReload();
    void cellsTheSourceHidesStayHidden();
    void collectionGridFillsRowsAndReuses();
    void cellKindsKeepTheirOwnReusePools();
    void wheelAndTouchpadScroll_data();
    void wheelAndTouchpadScroll();
};

// A source may hide a row's cell (a collapsed row keeps its place): laying
// the table out, first or after scrolling with reused cells, must not show it.
void TestTableView::cellsTheSourceHidesStayHidden()
{
    UiHarness ui;
    Rows rows;
    rows.rowCounts = {60};
    rows.hidden = [](const ui::IndexPath &path) { return path.row % 3 == 1; };
    ui::TableView *table = addTable(ui, &rows);
    // Looks only at rows that currently have a cell; seen > 3 keeps the check from passing with
    // nothing on screen.
    const auto check = [&] {
        int seen = 0;
        for (int row = 0; row < 60; ++row) {
            ui::TableViewCell *cell = table->cellForRow({0, row});
            if (!cell)
                continue;
            ++seen;
            QCOMPARE(cell->isHidden(), row % 3 == 1);
        }
        QVERIFY(seen > 3);
    };
    check();
    // Five 300-point drags move 1500 points, about 34 rows of 44, so the cells checked next
    // include reused ones.
    for (int i = 0; i < 5; ++i)
        QVERIFY(dragScroll(table, -300));
    check();
    // Back up to the top, again through reused cells.
    for (int i = 0; i < 5; ++i)
        QVERIFY(dragScroll(table, 300));
    check();
}

void TestTableView::tenThousandRowsUseAScreenfulOfCells()
{
    UiHarness ui;
    Rows rows;
    rows.rowCounts = {10000};
    ui::TableView *table = addTable(ui, &rows);
    // 10000 rows of the default 44 points.
    QCOMPARE(table->contentSize().height(), 440000.0);
    QVERIFY(findByText(QStringLiteral("第 0-0 行")));
    // Row 20 starts at 880, below the 603-point table, so it has no cell.
    QVERIFY(!findByText(QStringLiteral("第 0-20 行")));
    // About 14 rows of 44 fit in 603 points; 16 leaves room for rows shown in part.
    const int screenful = cellWidgets(table);
    QVERIFY(screenful <= 16);

    // 8000 points of dragging before the jump, so cells have gone through reuse many times by
    // then.
    for (int i = 0; i < 20; ++i)
        QVERIFY(dragScroll(table, -400));
    table->scrollToRow({0, 9999}, ui::TableView::ScrollPosition::Bottom, false);
    QVERIFY(findByText(QStringLiteral("第 0-9999 行")));
    QVERIFY(!findByText(QStringLiteral("第 0-0 行")));
    // The jump to the end may make at most two more cells than the first screen did.
    QVERIFY(cellWidgets(table) <= screenful + 2);
    QCOMPARE(screenTexts().last(), QStringLiteral("第 0-9999 行"));
    // Bottom puts row 9999's bottom at the table's bottom: 440000 - 603 = 439397.
    QCOMPARE(table->contentOffset().y(), 440000.0 - 603);
}

void TestTableView::sectionsHeadersAndRowHeights()
{
    UiHarness ui;
    Rows rows;
    rows.rowCounts = {2, 1};
    rows.headerHeights = {10, 25};
    rows.headerTitles = {QString(), QStringLiteral("新密码长度至少8位")};
    rows.height = [](const ui::IndexPath &path) { return path.section == 0 ? 44.0 : 57.5; };
    ui::TableView *table = addTable(ui, &rows, ui::TableView::Style::Grouped);
    // The 0.01 footer of section 0 shows in the numbers below: header 1 starts at 10 + 44 + 44 +
    // 0.01 = 98.01.
    table->setSectionFooterHeight(0.01);
    table->reloadData();
    QCOMPARE(table->numberOfSections(), 2);
    // Section 0's 10-point header puts its first row at y 10; rows take the full 375 width.
    QCOMPARE(table->rectForRow({0, 0}), QRectF(0, 10, 375, 44));
    QCOMPARE(table->rectForRow({0, 1}), QRectF(0, 54, 375, 44));
    QCOMPARE(table->rectForHeader(1), QRectF(0, 98.01, 375, 25));
    // Header 1 is 25 high, so row 1-0 starts at 98.01 + 25 = 123.01 with its 57.5 height.
    QCOMPARE(table->rectForRow({1, 0}), QRectF(0, 123.01, 375, 57.5));
    // Section 1 has one row, so a second row there has a null rect.
    QVERIFY(table->rectForRow({1, 1}).isNull());
    QCOMPARE(table->headerView(0), nullptr); // neither view nor title
    QVERIFY(table->headerView(1));
    QCOMPARE(table->headerView(1)->frame(), table->rectForHeader(1));
    auto *title = table->headerView(1)->findChild<ui::Label *>();
    QCOMPARE(title->frame().height(), 25.0); // the title fits its header
    QVERIFY(title->frame().right() <= 375);
    // Screen texts run top to bottom, with the header title between the sections' rows.
    QCOMPARE(screenTexts(),
             (QStringList{u"第 0-0 行"_s, u"第 0-1 行"_s, u"新密码长度至少8位"_s, u"第 1-0 行"_s}));
}

void TestTableView::tapSelectsAndDeselectFades()
{
    UiHarness ui;
    Rows rows;
    rows.rowCounts = {5};
    ui::TableView *table = addTable(ui, &rows);
    // The tap reaches didSelectRow once and marks the table's selection and the cell.
    QVERIFY(tapText(QStringLiteral("第 0-3 行")));
    QCOMPARE(rows.selected, (QList<ui::IndexPath>{{0, 3}}));
    QCOMPARE(table->selectedRow(), (ui::IndexPath{0, 3}));
    ui::TableViewCell *cell = table->cellForRow({0, 3});
    QVERIFY(cell->isSelected());

    // Animations on, so the deselection fades instead of clearing at once.
    ui::Animation::setEnabled(true);
    table->deselectRow({0, 3}, true);
    QVERIFY(!table->selectedRow());
    // The cell's first subview is the selection highlight, kept to watch while it fades.
    ui::View *highlight = cell->subviews().first();
    QVERIFY(highlight->isShownOnScreen()); // still fading
    // 300 ms of harness time end the fade.
    ui.advance(300);
    QVERIFY(!highlight->isShownOnScreen());

    // With selection off, the tap below must not reach didSelectRow: the count stays at 1.
    table->setAllowsSelection(false);
    QVERIFY(tapText(QStringLiteral("第 0-1 行")));
    QCOMPARE(rows.selected.size(), 1);
}

void TestTableView::reloadsAskOnlyForWhatChanged()
{
    UiHarness ui;
    Rows rows;
    rows.rowCounts = {3, 3};
    ui::TableView *table = addTable(ui, &rows);
    // A selection in section 1, to see which reloads keep it.
    table->selectRow({1, 1}, false, ui::TableView::ScrollPosition::None);
    rows.suffix = QStringLiteral("*");
    rows.cellsAsked = 0;
    // Reloading one row builds only that row's cell; the other rows keep their text without "*",
    // and the selection in section 1 stays.
    table->reloadRows({{0, 1}});
    QCOMPARE(rows.cellsAsked, 1);
    QVERIFY(findByText(QStringLiteral("第 0-1 行*")));
    QVERIFY(findByText(QStringLiteral("第 0-0 行")));
    QVERIFY(table->selectedRow());

    rows.cellsAsked = 0;
    // Reloading section 1 rebuilds its three cells and drops the selection that was in it.
    table->reloadSections({1});
    QCOMPARE(rows.cellsAsked, 3);
    QVERIFY(findByText(QStringLiteral("第 1-2 行*")));
    QVERIFY(!table->selectedRow());

    // Down to one section of one row: the second section and its cells go.
    rows.rowCounts = {1};
    table->reloadData();
    QCOMPARE(table->numberOfSections(), 1);
    QCOMPARE(table->visibleCells().size(), 1);
    QCOMPARE(screenTexts(), QStringList{QStringLiteral("第 0-0 行*")});
}

void TestTableView::rowsInsertedOrRemovedMoveTheRowsAfterThem_data()
{
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<QList<int>>("rows"); // as they are after an insertion, before a removal
    QTest::addColumn<bool>("animated");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("selected"); // -1: none; 丙 is selected before

    // Where the selected 丙 ends up: one row inserted at 0 moves it from 2 to 3; rows inserted at 1
    // and 3 move it to 4; removing rows 3 and 1 moves it to 1.
    QTest::newRow("one inserted at the top, sliding")
        << true << QList<int>{0} << true
        << QStringList{u"新0"_s, u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s} << 3;
    QTest::newRow("two inserted apart, at once")
        << true << QList<int>{1, 3} << false
        << QStringList{u"甲"_s, u"新1"_s, u"乙"_s, u"新3"_s, u"丙"_s, u"丁"_s} << 4;
    QTest::newRow("one inserted at the end")
        << true << QList<int>{4} << true
        << QStringList{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s, u"新4"_s} << 2;
    QTest::newRow("the top one removed, sliding")
        << false << QList<int>{0} << true << QStringList{u"乙"_s, u"丙"_s, u"丁"_s} << 1;
    QTest::newRow("the selected one removed")
        << false << QList<int>{2} << true << QStringList{u"甲"_s, u"乙"_s, u"丁"_s} << -1;
    QTest::newRow("two removed apart, at once")
        << false << QList<int>{3, 1} << false << QStringList{u"甲"_s, u"丙"_s} << 1;
}

// What the list shows after rows came or went, and that every row still
// there shows the item it showed (the touch rules tell them by it).
void TestTableView::rowsInsertedOrRemovedMoveTheRowsAfterThem()
{
    QFETCH(bool, inserted);
    QFETCH(QList<int>, rows);
    QFETCH(bool, animated);
    QFETCH(QStringList, shown);
    QFETCH(int, selected);

    UiHarness ui;
    Names source;
    source.names = QStringList{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s};
    ui::TableView *table = addTable(ui, &source);
    table->selectRow({0, 2}, false, ui::TableView::ScrollPosition::None);
    QHash<QString, quint64> items;
    for (int row = 0; row < source.names.size(); ++row)
        items.insert(source.names.at(row), table->cellForRow({0, row})->listItem());

    ui::Animation::setEnabled(true);
    const auto animationsOff = qScopeGuard([] { ui::Animation::setEnabled(false); });
    QList<ui::IndexPath> paths;
    // Sorted ascending: insertions run front to back, so each index is already a final one;
    // removals run back to front, so removing a later row does not shift an earlier one still to
    // go. For {3, 1}, 丁 at 3 goes first, then 乙 at 1.
    std::sort(rows.begin(), rows.end());
    for (int i = 0; i < rows.size(); ++i) {
        const int row = rows.at(inserted ? i : rows.size() - 1 - i);
        if (inserted)
            source.names.insert(row, u"新%1"_s.arg(row));
        else
            source.names.removeAt(row);
        // The paths carry the same indices the source was changed at.
        paths.append({0, row});
    }
    if (inserted)
        table->insertRows(paths, animated);
    else
        table->deleteRows(paths, animated);
    const int first = rows.first();
    // The row that now holds the first place changed is on its way there.
    const bool sliding = first + 1 < source.names.size();
    // Right after the call an animated slide has not reached its rect yet, while an unanimated
    // move is already there; with row 4 inserted at the end there is no next row, so the check is
    // skipped.
    if (sliding) {
        ui::TableViewCell *next = table->cellForRow({0, first + 1});
        QVERIFY(next);
        QCOMPARE(next->frame() != table->rectForRow({0, first + 1}), animated);
    }
    // 400 ms end every slide and fade.
    ui.advance(400);

    // screenTexts(table) reads only the texts inside the table.
    QCOMPARE(screenTexts(table), shown);
    QCOMPARE(table->visibleCells().size(), shown.size());
    for (int row = 0; row < shown.size(); ++row) {
        ui::TableViewCell *cell = table->cellForRow({0, row});
        QVERIFY(cell && cell->isVisible());
        QCOMPARE(cell->frame(), table->rectForRow({0, row}));
        QCOMPARE(cell->alpha(), 1.0);
        // Rows that stayed must keep their item; new rows must have items no old row had.
        if (items.contains(shown.at(row)))
            QCOMPARE(cell->listItem(), items.value(shown.at(row)));
        else
            QVERIFY(!items.values().contains(cell->listItem()));
    }
    // The selection follows its row; when the selected row is removed, nothing is left selected.
    QCOMPARE(table->selectedRow().has_value(), selected >= 0);
    if (selected >= 0)
        QCOMPARE(table->selectedRow()->row, selected);
}

// A reload shows the same items again while a section keeps its number of
// rows, and other items once it has more or fewer.
void TestTableView::aReloadKeepsItemsOnlyWhileTheCountHolds()
{
    UiHarness ui;
    Names source;
    source.names = QStringList{u"甲"_s, u"乙"_s, u"丙"_s};
    ui::TableView *table = addTable(ui, &source);
    // A non-zero item, so the comparisons below cannot pass on two zero ids.
    const quint64 top = table->cellForRow({0, 0})->listItem();
    QVERIFY(top != 0);
    // Same row count with changed text: the reload keeps the item.
    source.names[0] = u"甲*"_s;
    table->reloadData();
    QCOMPARE(table->cellForRow({0, 0})->listItem(), top);
    // Three rows down to two: the top row gets a new item.
    source.names.removeAt(1);
    table->reloadData();
    QVERIFY(table->cellForRow({0, 0})->listItem() != top);
}

void TestTableView::scrollToRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("position");
    QTest::addColumn<qreal>("offset");
    // 100 rows of 44 in a 603-high table.
    QTest::newRow("top") << 50 << int(ui::TableView::ScrollPosition::Top) << 2200.0;
    // Middle puts the row's centre, 2222, at half the 603-point height: 2222 - 301.5 = 1920.5.
    QTest::newRow("middle") << 50 << int(ui::TableView::ScrollPosition::Middle)
                            << 2200 + 22 - 301.5;
    QTest::newRow("bottom") << 50 << int(ui::TableView::ScrollPosition::Bottom) << 2244 - 603.0;
    // None with the row below the screen scrolls only as far as Bottom would.
    QTest::newRow("none, below") << 50 << int(ui::TableView::ScrollPosition::None) << 2244 - 603.0;
    // None with row 3 (132 to 176) already shown leaves the offset at 0.
    QTest::newRow("none, already shown") << 3 << int(ui::TableView::ScrollPosition::None) << 0.0;
    // Top for the last row would need 4356; the offset is held at the content end, 4400 - 603 =
    // 3797.
    QTest::newRow("top, held at the end")
        << 99 << int(ui::TableView::ScrollPosition::Top) << 4400 - 603.0;
}

void TestTableView::scrollToRow()
{
    QFETCH(int, row);
    QFETCH(int, position);
    QFETCH(qreal, offset);
    UiHarness ui;
    Rows rows;
    rows.rowCounts = {100};
    ui::TableView *table = addTable(ui, &rows);
    table->scrollToRow({0, row}, ui::TableView::ScrollPosition(position), false);
    QCOMPARE(table->contentOffset().y(), offset);
    // Whatever the position, the row has a cell afterwards.
    QVERIFY(table->cellForRow({0, row}));
}

void TestTableView::scrollingCanBeSwitchedOff()
{
    UiHarness ui;
    Rows rows;
    rows.rowCounts = {100};
    ui::TableView *table = addTable(ui, &rows);
    // With scrolling off a drag leaves the offset alone; turned back on, dragging up 300 moves the
    // content by exactly 300.
    table->setScrollEnabled(false);
    QVERIFY(dragScroll(table, -300));
    QCOMPARE(table->contentOffset().y(), 0.0);
    table->setScrollEnabled(true);
    QVERIFY(dragScroll(table, -300));
    QCOMPARE(table->contentOffset().y(), 300.0);
}

void TestTableView::pullDownRefreshes()
{
    UiHarness ui;
    Rows rows;
    rows.rowCounts = {3};
    ui::TableView *table = addTable(ui, &rows);
    // Without a header, pullToRefresh returns false.
    QVERIFY(!pullToRefresh(table)); // no header yet
    int refreshes = 0;
    table->addRefreshHeader();
    QObject::connect(table, &ui::TableView::refreshTriggered, table, [&refreshes] { ++refreshes; });
    // A 30-point pull springs back to 0 without refreshing.
    QVERIFY(dragScroll(table, 30)); // a short pull is not enough
    QCOMPARE(refreshes, 0);
    QCOMPARE(table->contentOffset().y(), 0.0);
    QVERIFY(pullToRefresh(table));
    QCOMPARE(refreshes, 1);
    // While refreshing the header shows its text, and a second pull fires nothing more.
    QVERIFY(table->isRefreshing());
    QVERIFY(findByText(QStringLiteral("正在刷新数据中...")));
    QVERIFY(pullToRefresh(table)); // already refreshing
    QCOMPARE(refreshes, 1);
    // Ending the refresh hides the header's text and returns the offset to 0.
    table->endRefreshing();
    QVERIFY(!table->isRefreshing());
    QCOMPARE(table->contentOffset().y(), 0.0);
    QVERIFY(!findByText(QStringLiteral("正在刷新数据中...")));
}

void TestTableView::loadMoreFiresOnceWhenTheEndShows()
{
    UiHarness ui;
    Rows rows;
    rows.rowCounts = {30};
    ui::TableView *table = addTable(ui, &rows);
    int loads = 0;
    table->addLoadMoreFooter();
    QObject::connect(table, &ui::TableView::loadMoreTriggered, table, [&loads] { ++loads; });
    // A hidden footer does not fire even with the last row shown.
    table->setLoadMoreHidden(true);
    table->scrollToRow({0, 29}, ui::TableView::ScrollPosition::Bottom, false);
    QCOMPARE(loads, 0); // hidden
    table->setContentOffset(QPointF(0, 0));
    table->setLoadMoreHidden(false);
    // Shown, the footer adds 44 to 30 rows of 44: 1364.
    QCOMPARE(table->contentSize().height(), 30 * 44 + 44.0);
    QVERIFY(dragScroll(table, -300));
    QCOMPARE(loads, 0); // the end is not in sight yet
    // Bottom puts row 29's bottom at the table's bottom; the further 100-point drag brings the
    // footer into sight.
    table->scrollToRow({0, 29}, ui::TableView::ScrollPosition::Bottom, false);
    QVERIFY(dragScroll(table, -100));
    QCOMPARE(loads, 1);
    QVERIFY(table->isLoadingMore());
    QVERIFY(dragScroll(table, -100));
    QCOMPARE(loads, 1); // once until it ends
    // Rows added before endLoadingMore push the footer past what shows, so ending the load fires
    // nothing.
    rows.rowCounts = {60};
    table->reloadData();
    table->endLoadingMore();
    QCOMPARE(loads, 1); // the new rows push the footer down
    table->scrollToRow({0, 59}, ui::TableView::ScrollPosition::Bottom, false);
    QVERIFY(dragScroll(table, -100));
    QCOMPARE(loads, 2);
    // Removing the footer takes its 44 off the content height.
    table->removeLoadMoreFooter();
    QCOMPARE(table->contentSize().height(), 60 * 44.0);
}

void TestTableView::automaticRowsTakeTheirMeasuredHeight()
{
    UiHarness ui;
    GrowingRows rows;
    auto *table = new ui::TableView;
    table->setFrame(QRectF(0, 64, 375, 603));
    table->registerCell(QStringLiteral("grow"), [] { return new GrowingCell; });
    // The estimate of 120 matches none of the measured heights, so the rects below can only come
    // from measuring.
    table->setEstimatedRowHeight(120);
    ui.window()->addSubview(table);
    table->setSource(&rows);
    // Rows of 1, 2 and 3 lines measure 40, 60 and 80, stacked from 0.
    QCOMPARE(table->rectForRow({0, 0}), QRectF(0, 0, 375, 40));
    QCOMPARE(table->rectForRow({0, 1}), QRectF(0, 40, 375, 60));
    QCOMPARE(table->rectForRow({0, 2}), QRectF(0, 100, 375, 80));
    // The cell is laid out at the measured rect.
    QCOMPARE(table->cellForRow({0, 2})->frame(), table->rectForRow({0, 2}));
}

void TestTableView::measuredRowsKeepTheirHeightThroughAReload_data()
{
    QTest::addColumn<int>("count");    // rows after the reload
    QTest::addColumn<int>("grownRow"); // a row given 5 lines before the reload; -1: none
    QTest::addColumn<int>("reloads");
    // 80 rows, 110 rows after two reloads, the same 50, and row 45 grown to 5 lines (120 points).
    QTest::newRow("a page appended") << 80 << -1 << 1;
    QTest::newRow("two pages appended, nothing scrolled") << 110 << -1 << 2;
    QTest::newRow("the same rows") << 50 << -1 << 1;
    QTest::newRow("a row on screen grew") << 50 << 45 << 1;
}

void TestTableView::measuredRowsKeepTheirHeightThroughAReload()
{
    QFETCH(int, count);
    QFETCH(int, grownRow);
    QFETCH(int, reloads);
    UiHarness ui;
    GrowingRows rows;
    auto *table = new ui::TableView;
    table->setFrame(QRectF(0, 64, 375, 603));
    table->registerCell(QStringLiteral("grow"), [] { return new GrowingCell; });
    table->setEstimatedRowHeight(120);
    ui.window()->addSubview(table);
    table->setSource(&rows);
    // Scrolled down row by row, as a person does: each row passed is measured.
    for (int row = 0; row < 50; ++row)
        table->scrollToRow({0, row}, ui::TableView::ScrollPosition::Bottom, false);
    const qreal offset = table->contentOffset().y();
    QList<QRectF> before;
    for (int row = 0; row < 50; ++row)
        before << table->rectForRow({0, row});
    // value() needs a row at the offset; with rows averaging 60 points, the top row after
    // scrolling to row 49 lies between 30 and 45.
    const int top = table->indexPathForRow(QPointF(0, offset)).value().row;
    QVERIFY(top > 30 && top < 45);

    rows.count = count;
    // Row 45 had 1 + 45 % 3 = 1 line, 40 points; it grows to 5 lines, 120.
    if (grownRow >= 0)
        rows.lines.insert(grownRow, 5);
    // The reloads must keep the measured heights instead of going back to the estimate, so neither
    // the offset nor the top row moves.
    for (int i = 0; i < reloads; ++i)
        table->reloadData();

    QCOMPARE(table->contentOffset().y(), offset);
    QCOMPARE(table->indexPathForRow(QPointF(0, offset)).value().row, top);
    for (int row = 0; row < 50; ++row) {
        // With row 45 grown, rows below it shift by 120 - 40 = 80.
        QRectF expected = before.at(row);
        // A row on screen is measured again; the rows below it move down.
        if (grownRow >= 0 && row == grownRow)
            expected.setHeight(120);
        else if (grownRow >= 0 && row > grownRow)
            expected.translate(0, 120 - before.at(grownRow).height());
        QCOMPARE(table->rectForRow({0, row}), expected);
    }
    if (grownRow >= 0)
        QCOMPARE(table->cellForRow({0, grownRow})->frame(), table->rectForRow({0, grownRow}));
}

void TestTableView::collectionGridFillsRowsAndReuses()
{
    UiHarness ui;
    Gates gates;
    auto *grid = new ui::CollectionView;
    // 300 wide with 22 points at each side: the 256 left hold three 80-point items, and the 16
    // over make two gaps of 8, putting the columns at 22, 110 and 198.
    grid->setFrame(QRectF(37.5, 200, 300, 180));
    grid->setItemSize(QSizeF(80, 30));
    // Rows are 30 high plus 15 of spacing, so they start 45 apart.
    grid->setLineSpacing(15);
    grid->setMinimumItemSpacing(8);
    grid->setSectionInsets(ui::EdgeInsets(22, 0, 22, 0));
    ui.window()->addSubview(grid);
    grid->setSource(&gates);
    QCOMPARE(grid->itemsPerRow(), 3);
    QCOMPARE(grid->rectForItem(1), QRectF(110, 0, 80, 30));
    QCOMPARE(grid->rectForItem(3), QRectF(22, 45, 80, 30));
    QCOMPARE(grid->visibleCells().size(), 12); // four rows of three in 180 points
    // A tap on the third label selects index 2.
    QVERIFY(tapText(QStringLiteral("3号口")));
    QCOMPARE(gates.chosen, QList<int>{2});
    QCOMPARE(grid->selectedItem(), 2);
    // Twenty items make seven rows, the last at 270 to 300; a 200-point drag brings it into the
    // 180-point view.
    QVERIFY(dragScroll(grid, -200));
    QVERIFY(findByText(QStringLiteral("20号口")));
    // Reuse keeps the cells at 18 or fewer although all twenty items have been shown.
    QVERIFY(grid->findChildren<ui::CollectionViewCell *>().size() <= 18);
}

void TestTableView::cellKindsKeepTheirOwnReusePools()
{
    UiHarness ui;
    MixedRows rows;
    ui::TableView *table = addTable(ui, &rows);
    table->reloadData();
    // Far enough for every cell on screen to be handed back and taken again,
    // in steps that leave odd numbers of rows behind.
    for (int step = 0; step < 40; ++step)
        table->setContentOffset(QPointF(0, 44.0 * 3 * step + 11));
    // The reload and the return to the top take cells from the pools once more before the
    // mismatches are read.
    table->reloadData();
    table->setContentOffset(QPointF(0, 0));
    QVERIFY2(rows.mismatches.isEmpty(), qPrintable(rows.mismatches.join(QLatin1String("; "))));
    // Fewer than 40 cells in all, though 200 rows passed.
    QVERIFY(cellWidgets(table) < 40);
}

void TestTableView::wheelAndTouchpadScroll_data()
{
    QTest::addColumn<QList<QPoint>>("pixels");
    QTest::addColumn<QList<QPoint>>("angles");
    QTest::addColumn<qreal>("offset");

    // A notch of a wheel is 120 and moves 40 points.
    QTest::newRow("wheel notch") << QList<QPoint>{{}} << QList<QPoint>{{0, -120}} << 40.0;
    // Eight smooth steps of 15 add up to one notch: 40 points.
    QTest::newRow("smooth wheel in eighths")
        << QList<QPoint>(8, QPoint()) << QList<QPoint>(8, QPoint(0, -15)) << 40.0;
    // Three steps of 4 make 12, a tenth of a notch: 4 points, though each step alone is 1.33.
    QTest::newRow("smooth wheel, part of a point kept")
        << QList<QPoint>(3, QPoint()) << QList<QPoint>(3, QPoint(0, -4)) << 4.0;
    // Given a pixel delta, it wins over the angle: 7 + 30 = 37.
    QTest::newRow("touchpad pixels")
        << QList<QPoint>{{0, -7}, {0, -30}} << QList<QPoint>{{0, -21}, {0, -90}} << 37.0;
    // Down 50 then up 20 leaves 30.
    QTest::newRow("touchpad back up")
        << QList<QPoint>{{0, -50}, {0, 20}} << QList<QPoint>{{0, -150}, {0, 60}} << 30.0;
}

void TestTableView::wheelAndTouchpadScroll()
{
    QFETCH(QList<QPoint>, pixels);
    QFETCH(QList<QPoint>, angles);
    QFETCH(qreal, offset);

    UiHarness ui;
    Rows rows;
    rows.rowCounts = {100};
    ui::TableView *table = addTable(ui, &rows);
    table->reloadData();
    Gates gates;
    gates.count = 100;
    auto *grid = new ui::CollectionView;
    grid->setFrame(QRectF(0, 0, 300, 180));
    grid->setItemSize(QSizeF(80, 30));
    ui.window()->addSubview(grid);
    grid->setSource(&gates);
    // The table and the grid must scroll alike for each sequence.
    for (ui::ScrollView *view :
         {static_cast<ui::ScrollView *>(table), static_cast<ui::ScrollView *>(grid)}) {
        for (int i = 0; i < pixels.size(); ++i)
            sendWheel(view, pixels.at(i), angles.at(i));
        QCOMPARE(view->contentOffset(), QPointF(0, offset));
    }
}

QTEST_MAIN(TestTableView)
#include "tst_ui_table_view.moc"
