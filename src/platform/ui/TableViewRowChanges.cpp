// The table's row changes: reloads, and rows inserted or removed sliding the
// rows after them into their new places.

#include "TableView.h"

#include "Animation.h"
#include "TableViewParts.h"

#include <algorithm>
#include <utility>

namespace ui {

namespace {
constexpr qint64 kRowSlideMs = 300;

// Where a row that was at `row` is after rows were inserted at (or removed
// from) `changed`, sorted: -1 for a row removed.
int rowAfterChange(int row, const QList<int> &changed, bool inserted)
{
    // `changed` must be sorted. For an insertion, the indices are where the new rows end up, so
    // each one is compared with the running position: row 3 with {1, 3} gives 4, then 5. For a
    // removal, they are old indices, compared with the old row: row 3 with {1, 2} gives 1, and
    // with {3} gives -1.
    int moved = row;
    for (int at : changed) {
        if (inserted) {
            if (at <= moved)
                ++moved;
        } else if (at == row) {
            return -1;
        } else if (at < row) {
            --moved;
        }
    }
    return moved;
}
} // namespace

// The QPointer skips views that are already destroyed. Clearing both maps makes the next layout
// build new headers and footers.
void TableView::dropSupplementaryViews()
{
    for (auto *views : {&m_headers, &m_footers}) {
        for (const QPointer<View> &view : std::as_const(*views)) {
            if (view) {
                view->hide();
                view->deleteLater();
            }
        }
        views->clear();
    }
}

// Callers set m_reloading first, and it stays true through the whole relayout. The order matters:
// the metrics feed the content size, re-setting the current offset applies it against that new
// size, and only then are the visible rows laid out.
void TableView::finishReload()
{
    computeMetrics();
    updateContentSize();
    setContentOffset(contentOffset());
    layoutVisible();
    m_reloading = false;
}

// Every visible cell is recycled, every header and footer is dropped, and the selection is
// cleared.
void TableView::reloadData()
{
    recycleVisible([](const IndexPath &) { return true; });
    m_reloading = true;
    dropSupplementaryViews();
    m_selected.reset();
    finishReload();
}

// Only the listed sections lose their cells, header and footer. The selection survives unless it
// is in one of them.
void TableView::reloadSections(const QList<int> &sections)
{
    recycleVisible([&sections](const IndexPath &path) { return sections.contains(path.section); });
    m_reloading = true;
    for (int section : sections) {
        for (auto *views : {&m_headers, &m_footers}) {
            if (QPointer<View> view = views->take(section)) {
                view->hide();
                view->deleteLater();
            }
        }
    }
    if (m_selected && sections.contains(m_selected->section))
        m_selected.reset();
    finishReload();
}

// Only visible cells at the listed paths are recycled. Headers, footers and the selection stay.
void TableView::reloadRows(const QList<IndexPath> &paths)
{
    recycleVisible([&paths](const IndexPath &path) { return paths.contains(path); });
    m_reloading = true;
    finishReload();
}

void TableView::insertRows(const QList<IndexPath> &paths, bool animated)
{
    changeRows(paths, true, animated);
}

void TableView::deleteRows(const QList<IndexPath> &paths, bool animated)
{
    changeRows(paths, false, animated);
}

// The order matters. Old tops are read before the metrics change, the metrics change before
// finishReload() lays out again, cells are re-keyed so layoutVisible() puts them at their new
// paths, and the slide comes last because it reads each cell's new frame.
void TableView::changeRows(QList<IndexPath> paths, bool inserted, bool animated)
{
    const SectionRows changed = rowsBySection(paths);
    if (!inserted)
        endEditingInRemovedRows(paths);
    // Where each item showed, for the slide to its new place.
    const QHash<quint64, qreal> tops = rowTopsByItem();
    // The rows keep their items and measured heights in their new places.
    if (inserted)
        insertRowMetrics(changed);
    else
        removeRowMetrics(changed);
    const QList<TableViewCell *> leaving = moveVisibleCells(changed, inserted);
    moveSelection(changed, inserted);
    m_reloading = true;
    finishReload();
    slideRows(leaving, tops, animated);
}

TableView::SectionRows TableView::rowsBySection(QList<IndexPath> paths) const
{
    // Duplicates are removed so that no row is inserted or removed twice. Paths in a section the
    // table lacks are dropped, but their rows are not checked here.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    SectionRows rows;
    for (const IndexPath &path : std::as_const(paths)) {
        if (path.section >= 0 && path.section < numberOfSections())
            rows[path.section].append(path.row);
    }
    return rows;
}

// Items move with their rows as the metric vectors shift, so a row's item still finds its old top
// after the change.
QHash<quint64, qreal> TableView::rowTopsByItem() const
{
    QHash<quint64, qreal> tops;
    for (const Section &section : m_sections) {
        for (size_t r = 0; r < section.items.size(); ++r)
            tops.insert(section.items[r], section.rowTops[r]);
    }
    return tops;
}

void TableView::insertRowMetrics(const SectionRows &inserted)
{
    for (auto it = inserted.cbegin(); it != inserted.cend(); ++it) {
        Section &section = m_sections[size_t(it.key())];
        for (int row : it.value()) {
            // Rows go in ascending order, so each insertion lands at its final index: {1, 3} into
            // [a,b,c] gives [a,N,b,c] and then [a,N,b,N,c]. A row past the end appends. New rows
            // start with the estimated height and a fresh item.
            const auto at = qBound(0, row, int(section.items.size()));
            section.heights.insert(section.heights.begin() + at, m_estimatedRowHeight);
            section.heightKinds.insert(section.heightKinds.begin() + at, RowHeight::Estimated);
            section.items.insert(section.items.begin() + at, newTableItem());
        }
    }
}

void TableView::removeRowMetrics(const SectionRows &removed)
{
    for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
        Section &section = m_sections[size_t(it.key())];
        const QList<int> &rows = it.value();
        // Rows are erased from last to first, so no erase shifts a row still to go: {1, 3} from
        // [a,b,c,d] gives [a,b,c] and then [a,c]. Rows out of range are skipped.
        for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
            if (*row < 0 || *row >= int(section.items.size()))
                continue;
            section.heights.erase(section.heights.begin() + *row);
            section.heightKinds.erase(section.heightKinds.begin() + *row);
            section.items.erase(section.items.begin() + *row);
        }
    }
}

QList<TableViewCell *> TableView::moveVisibleCells(const SectionRows &changed, bool inserted)
{
    QList<TableViewCell *> leaving;
    QMap<IndexPath, TableViewCell *> kept;
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        // A section with no changes gets an empty list, so its rows keep their places. Cells whose
        // rows were removed leave m_visible and are returned for the fade-out.
        const int row = rowAfterChange(it.key().row, changed.value(it.key().section), inserted);
        if (row < 0)
            leaving.append(it.value());
        else
            kept.insert({it.key().section, row}, it.value());
    }
    m_visible = kept;
    return leaving;
}

void TableView::moveSelection(const SectionRows &changed, bool inserted)
{
    if (!m_selected)
        return;
    // A selected row that was removed clears the selection. Otherwise the selection follows its
    // row.
    const int row = rowAfterChange(m_selected->row, changed.value(m_selected->section), inserted);
    if (row < 0)
        m_selected.reset();
    else
        m_selected->row = row;
}

void TableView::slideRows(const QList<TableViewCell *> &leaving, const QHash<quint64, qreal> &tops,
                          bool animated)
{
    // Each move is a transition of the row: no press acts on it while it
    // moves, nor in the burst of presses it came in.
    AnimationOptions slide;
    slide.transition = true;
    const qint64 duration = animated ? kRowSlideMs : 0;
    // Leaving cells go behind the rows sliding over them and take no input while they fade.
    for (TableViewCell *cell : leaving) {
        sendSubviewToBack(cell);
        cell->setUserInteractionEnabled(false);
        QPointer<TableView> self(this);
        Animation::alpha(
            cell, 0, duration,
            [self, cell](bool) {
                // Alpha and input are restored before the cell is recycled, so a reused cell
                // starts visible and live. The table may be gone by the time the animation ends.
                cell->setAlpha(1);
                cell->setUserInteractionEnabled(true);
                if (self)
                    self->recycle(cell);
            },
            slide);
    }
    // A cell whose item had no old top is a new row and fades in. A moved cell is put back at its
    // old top and animated to its new frame: if the item was at 100 and is now at 144, the frame
    // shifts by -44 and then slides.
    for (TableViewCell *cell : std::as_const(m_visible)) {
        const QRectF to = cell->frame();
        const auto from = tops.constFind(cell->listItem());
        if (from == tops.cend()) {
            cell->setAlpha(0);
            Animation::alpha(cell, 1, duration, {}, slide);
        } else if (*from != to.top()) {
            cell->setFrame(to.translated(0, *from - to.top()));
            Animation::frame(cell, to, duration, {}, slide);
        }
    }
}

} // namespace ui
