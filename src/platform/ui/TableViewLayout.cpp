// The table's row layout: the sections' metrics, and placing the rows, the
// section headers and footers and the table's own header and footer.

#include "TableView.h"

#include "Font.h"
#include "Label.h"
#include "TableViewParts.h"

#include <algorithm>
#include <utility>

namespace ui {

quint64 newTableItem()
{
    static quint64 next = 1;
    return next++;
}

void TableView::computeMetrics()
{
    // Starts from an empty list so that, with no source, the table has no sections; the old
    // sections stay in `previous` so items and measured heights can carry over.
    const std::vector<Section> previous = std::exchange(m_sections, {});
    if (!m_source)
        return;
    // Negative counts from the source are read as zero, here and for rows below.
    const int sections = qMax(0, m_source->numberOfSections(this));
    m_sections.resize(size_t(sections));
    const bool sameSections = previous.size() == size_t(sections);
    for (int s = 0; s < sections; ++s) {
        Section &section = m_sections[size_t(s)];
        const int rows = qMax(0, m_source->numberOfRows(this, s));
        section.header = headerHeightFor(s);
        section.footer = footerHeightFor(s);
        const Section *before = size_t(s) < previous.size() ? &previous[size_t(s)] : nullptr;
        // When the section count is unchanged, `before` is never null, because each index s lies
        // within `previous`; headers and footers then keep their items, otherwise every section
        // gets fresh ones.
        section.headerItem = sameSections ? before->headerItem : newTableItem();
        section.footerItem = sameSections ? before->footerItem : newTableItem();
        // As many rows as before: the same items, shown again.
        if (before && before->items.size() == size_t(rows)) {
            section.items = before->items;
        } else {
            section.items.resize(size_t(rows));
            for (quint64 &item : section.items)
                item = newTableItem();
        }
        // Runs after the items are settled; the heights are matched to the old section by row
        // index, the same as the items.
        setRowHeights(section, s, rows, before);
    }
    recomputeTops(0);
}

qreal TableView::headerHeightFor(int section)
{
    // A negative height from the source means automatic: 28 when the section has a title, else 18
    // in Grouped style and 0 in Plain.
    qreal height = m_source->heightForHeader(this, section);
    if (height < 0) {
        const bool titled = !m_source->titleForHeader(this, section).isEmpty();
        height = titled ? 28 : (m_style == Style::Grouped ? 18 : 0);
    }
    return height;
}

qreal TableView::footerHeightFor(int section)
{
    // Same rule as headers, without the title case: a negative height gives 18 when Grouped, 0
    // when Plain.
    qreal height = m_source->heightForFooter(this, section);
    if (height < 0)
        height = m_style == Style::Grouped ? 18 : 0;
    return height;
}

void TableView::setRowHeights(Section &section, int s, int rows, const Section *before)
{
    // An automatic row keeps the height it was measured at through a reload:
    // against the estimate, every row measured above the ones on screen would
    // move them (a page appended to a list of tall rows jumped by many rows).
    section.heights.resize(size_t(rows));
    // Every row starts as Measured, the kind kept for heights the source gives; only automatic
    // rows are changed below.
    section.heightKinds.assign(size_t(rows), RowHeight::Measured);
    for (int r = 0; r < rows; ++r) {
        qreal h = m_source->heightForRow(this, {s, r});
        if (h < 0) {
            const size_t row = size_t(r);
            // A row measured before the reload (Measured or Remembered) at the same index keeps
            // that height as Remembered, so it is checked again when it shows; otherwise it takes
            // the estimate, or 44 when no positive estimate is set.
            if (before && row < before->heights.size() &&
                before->heightKinds[row] != RowHeight::Estimated) {
                h = before->heights[row];
                section.heightKinds[row] = RowHeight::Remembered;
            } else {
                h = m_estimatedRowHeight > 0 ? m_estimatedRowHeight : 44;
                section.heightKinds[row] = RowHeight::Estimated;
            }
        }
        section.heights[size_t(r)] = h;
    }
}

void TableView::recomputeTops(int fromSection)
{
    // Sections start below the table header; a later start reuses the end of the section before
    // it, and an out-of-range start falls back to 0.
    qreal y = m_tableHeader ? m_tableHeader->frame().height() : 0;
    if (fromSection > 0 && fromSection <= int(m_sections.size())) {
        const Section &previous = m_sections[size_t(fromSection - 1)];
        y = previous.rowTops.back() + previous.footer;
    } else {
        fromSection = 0;
    }
    for (size_t s = size_t(fromSection); s < m_sections.size(); ++s) {
        Section &section = m_sections[s];
        section.top = y;
        // One extra entry holds the rows' bottom. For example, y = 100, header 20 and rows of 44
        // and 30 give rowTops {120, 164, 194}, and the next section starts at 194 plus the footer.
        section.rowTops.resize(section.heights.size() + 1);
        qreal rowY = y + section.header;
        for (size_t r = 0; r < section.heights.size(); ++r) {
            section.rowTops[r] = rowY;
            rowY += section.heights[r];
        }
        section.rowTops.back() = rowY;
        y = rowY + section.footer;
    }
}

qreal TableView::rowsBottom() const
{
    // With no sections the rows end where the table header does.
    if (m_sections.empty())
        return m_tableHeader ? m_tableHeader->frame().height() : 0;
    return m_sections.back().rowTops.back() + m_sections.back().footer;
}

void TableView::updateContentSize()
{
    // For example, rows ending at 500 with a 60-high table footer give 560, plus
    // kTableLoadMoreHeight while a load-more footer is present and not hidden.
    qreal height = rowsBottom();
    if (m_tableFooter)
        height += m_tableFooter->frame().height();
    if (m_loadMoreFooter && !m_loadMoreHidden)
        height += kTableLoadMoreHeight;
    setContentSize(QSizeF(frame().width(), height));
}

QRectF TableView::rectForRow(const IndexPath &path) const
{
    // Any path outside the current metrics gives an empty rect rather than reading past the
    // vectors.
    if (path.section < 0 || path.section >= numberOfSections() || path.row < 0 ||
        path.row >= numberOfRows(path.section))
        return {};
    const Section &section = m_sections[size_t(path.section)];
    return QRectF(0, section.rowTops[size_t(path.row)], frame().width(),
                  section.heights[size_t(path.row)]);
}

QRectF TableView::rectForHeader(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section &s = m_sections[size_t(section)];
    return QRectF(0, s.top, frame().width(), s.header);
}

QRectF TableView::rectForFooter(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section &s = m_sections[size_t(section)];
    // The footer sits at the bottom of the last row, the extra rowTops entry.
    return QRectF(0, s.rowTops.back(), frame().width(), s.footer);
}

std::optional<IndexPath> TableView::indexPathForRow(const QPointF &point) const
{
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections[s];
        // Points on a section header or footer, and sections without rows, match no row.
        if (section.heights.empty() || point.y() < section.rowTops.front() ||
            point.y() >= section.rowTops.back())
            continue;
        // upper_bound finds the first top below the point, so the row is one before it: with
        // rowTops {120, 164, 194}, y = 170 finds 194 at index 2 and gives row 1.
        const auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), point.y());
        return IndexPath{int(s), int(it - section.rowTops.begin()) - 1};
    }
    return std::nullopt;
}

TableViewCell *TableView::cellForRow(const IndexPath &path) const
{
    return m_visible.value(path, nullptr);
}

QList<TableViewCell *> TableView::visibleCells() const
{
    return m_visible.values();
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    return m_visible.keys();
}

View *TableView::headerView(int section) const
{
    return m_headers.value(section);
}

View *TableView::footerView(int section) const
{
    return m_footers.value(section);
}

void TableView::layoutSubviews()
{
    // The table header is stretched to the width before the tops are computed, since its height
    // offsets every section.
    if (m_tableHeader)
        m_tableHeader->setFrame(QRectF(0, 0, frame().width(), m_tableHeader->frame().height()));
    recomputeTops(0);
    updateContentSize();
    layoutVisible();
}

void TableView::contentOffsetChanged()
{
    layoutVisible();
    // Load-more is not checked while a reload is in progress.
    if (!m_reloading)
        checkLoadMore();
}

void TableView::layoutVisible()
{
    // Guards against entering again while a pass is placing views or changing the content size.
    if (m_inLayout)
        return;
    m_inLayout = true;
    // Measuring automatic rows may change offsets below them; a few passes settle it.
    for (int pass = 0; pass < 4 && placeRows(); ++pass) {
    }
    if (m_tableFooter)
        m_tableFooter->setFrame(
            QRectF(0, rowsBottom(), frame().width(), m_tableFooter->frame().height()));
    // Table footer, load-more footer and refresh header are placed after the rows have settled,
    // because their positions depend on the final rows' bottom.
    placeLoadMoreFooter();
    if (m_refreshHeader)
        m_refreshHeader->setFrame(
            QRectF(0, -kTableRefreshHeight, frame().width(), kTableRefreshHeight));
    m_inLayout = false;
}

bool TableView::placeRows()
{
    const qreal top = contentOffset().y();
    const qreal bottom = top + frame().height();
    const qreal width = frame().width();
    placeSectionViews(top, bottom);
    // The visible range is taken from the offset and frame as they are now, so a pass after
    // heights change picks up the moved rows.
    QList<IndexPath> needed = rowsBetween(top, bottom);
    addEditingRow(needed);
    // Cells of rows no longer needed go back to the pool before new ones are asked for, so the
    // source can dequeue them for the rows coming into view.
    recycleCellsBut(needed);
    bool heightsChanged = false;
    for (const IndexPath &path : needed) {
        TableViewCell *cell = cellToShow(path);
        if (!cell) {
            // Without a source no row can get a cell, so the rest are skipped; a row the source
            // gives no cell for is just left empty.
            if (!m_source)
                break;
            continue;
        }
        heightsChanged |= measureRow(cell, path, width);
        placeCell(cell, path, width);
    }
    if (heightsChanged) {
        // All tops are recomputed, because a changed row moves every row and section below it.
        recomputeTops(0);
        updateContentSize();
    }
    return heightsChanged;
}

void TableView::placeSectionViews(qreal top, qreal bottom)
{
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections[s];
        const qreal sectionBottom = section.rowTops.back() + section.footer;
        // A header shows while its bottom is below the visible top; a footer while its top is
        // above the visible bottom.
        const bool sectionVisible = sectionBottom > top && section.top < bottom;
        placeSupplementary(true, int(s), section.top, section.header,
                           sectionVisible && section.top + section.header > top);
        placeSupplementary(false, int(s), section.rowTops.back(), section.footer,
                           sectionVisible && section.rowTops.back() < bottom);
    }
}

QList<IndexPath> TableView::rowsBetween(qreal top, qreal bottom) const
{
    QList<IndexPath> rows;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections[s];
        const qreal sectionBottom = section.rowTops.back() + section.footer;
        const bool sectionVisible = sectionBottom > top && section.top < bottom;
        if (!sectionVisible || section.heights.empty())
            continue;
        // The search leaves out the extra bottom entry, so `first` minus one is the row containing
        // `top`; for top = 170 and rowTops {120, 164, 194} that is row 1.
        auto first = std::upper_bound(section.rowTops.begin(), section.rowTops.end() - 1, top);
        size_t r =
            first == section.rowTops.begin() ? 0 : size_t(first - section.rowTops.begin() - 1);
        for (; r < section.heights.size() && section.rowTops[r] < bottom; ++r) {
            // Rows ending exactly at the visible top are skipped.
            if (section.rowTops[r] + section.heights[r] > top)
                rows.append(IndexPath{int(s), int(r)});
        }
    }
    return rows;
}

void TableView::recycleCellsBut(const QList<IndexPath> &needed)
{
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!needed.contains(it.key())) {
            recycle(it.value());
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
}

TableViewCell *TableView::cellToShow(const IndexPath &path)
{
    // A row that already has a cell keeps it; the source is asked only for rows newly on screen.
    if (TableViewCell *cell = m_visible.value(path, nullptr))
        return cell;
    if (!m_source)
        return nullptr;
    TableViewCell *cell = m_source->cellForRow(this, path);
    if (!cell)
        return nullptr;
    m_visible.insert(path, cell);
    // A dequeued cell may already be a subview, since recycled cells are only hidden.
    if (cell->superview() != this)
        addSubview(cell);
    return cell;
}

bool TableView::measureRow(TableViewCell *cell, const IndexPath &path, qreal width)
{
    Section &section = m_sections[size_t(path.section)];
    const size_t r = size_t(path.row);
    // A remembered height is checked too: the row's content may have
    // changed with the reload.
    if (section.heightKinds[r] == RowHeight::Measured)
        return false;
    // The cell gets its current frame before sizeThatFits so its subviews measure at the table's
    // width.
    cell->setFrame(QRectF(0, section.rowTops[r], width, section.heights[r]));
    const qreal fitted = cell->sizeThatFits(QSizeF(width, 0)).height();
    section.heightKinds[r] = RowHeight::Measured;
    // A fit of zero or less keeps the old height; an equal height reports no change, so no extra
    // layout pass is made.
    if (fitted > 0 && !qFuzzyCompare(fitted, section.heights[r])) {
        section.heights[r] = fitted;
        return true;
    }
    return false;
}

void TableView::placeCell(TableViewCell *cell, const IndexPath &path, qreal width)
{
    const Section &section = m_sections[size_t(path.section)];
    const size_t r = size_t(path.row);
    cell->setFrame(QRectF(0, section.rowTops[r], width, section.heights[r]));
    // The item comes from the row's slot in the section, so a cell taken for another row shows
    // that row's item.
    cell->setListItem(section.items[r]);
    // Selection is set on every placement, clearing it from a reused cell that showed a selected
    // row before.
    cell->setSelected(m_selected && *m_selected == path, false);
    cell->setSeparator(m_separatorStyle == SeparatorStyle::SingleLine, m_separatorColor,
                       m_separatorInsets);
    // A new cell is shown here; one its source hid stays hidden.
    if (!cell->isHidden() || !cell->testAttribute(Qt::WA_WState_ExplicitShowHide))
        cell->show();
}

void TableView::placeSupplementary(bool header, int section, qreal top, qreal height, bool visible)
{
    auto &views = header ? m_headers : m_footers;
    QPointer<View> view = views.value(section);
    // A hidden header or footer keeps its view, so scrolling back shows the same one without
    // asking the source again.
    if (!visible || height <= 0) {
        if (view)
            view->hide();
        return;
    }
    if (!view && m_source) {
        View *made = header ? m_source->viewForHeader(this, section)
                            : m_source->viewForFooter(this, section);
        // Only headers fall back to a title label; a footer with no view from the source shows
        // nothing.
        if (!made && header) {
            const QString title = m_source->titleForHeader(this, section);
            if (!title.isEmpty()) {
                made = new View(QRectF(0, 0, frame().width(), height));
                auto *label = new Label(title, made);
                label->setFont(systemFont(m_style == Style::Grouped ? 13 : 15));
                label->setTextColor(QColor(0x6d, 0x6d, 0x72));
                label->setFrame(QRectF(15, 0, frame().width() - 30, height));
                label->setAutoresizing(View::FlexibleWidth | View::FlexibleHeight);
                if (m_style == Style::Plain)
                    made->setBackgroundColor(QColor(0xf7, 0xf7, 0xf7));
            }
        }
        // Without a view or a title nothing is stored, so the source is asked again on the next
        // pass that shows the section.
        if (!made)
            return;
        view = made;
        views.insert(section, view);
        addSubview(made);
    }
    if (!view)
        return;
    view->setFrame(QRectF(0, top, frame().width(), height));
    const Section &shown = m_sections[size_t(section)];
    view->setListItem(header ? shown.headerItem : shown.footerItem);
    view->show();
}

} // namespace ui
