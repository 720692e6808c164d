// The field being edited in a row of the table: its cell is kept through
// reloads and scrolling, and cells are taken back for reuse around it.

#include "TableView.h"

namespace ui {

std::optional<IndexPath> TableView::editingRow() const
{
    View *responder = View::firstResponder();
    if (!responder)
        return std::nullopt;
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        if (responder->isDescendantOf(it.value()))
            return it.key();
    }
    return std::nullopt;
}

void TableView::addEditingRow(QList<IndexPath> &rows) const
{
    // The row being edited keeps its cell while it is scrolled away, so the
    // typing goes on into that row and no other row's cell is taken over.
    if (const std::optional<IndexPath> editing = editingRow();
        editing && !rows.contains(*editing) && editing->section < int(m_sections.size()) &&
        editing->row < int(m_sections[size_t(editing->section)].heights.size()))
        rows.append(*editing);
}

std::optional<IndexPath>
TableView::keepEditingRow(const std::function<bool(const IndexPath &)> &affected)
{
    const std::optional<IndexPath> path = editingRow();
    if (!path || !affected(*path))
        return std::nullopt;
    const bool stays = m_source && path->section < m_source->numberOfSections(this) &&
                       path->row < m_source->numberOfRows(this, path->section);
    if (stays)
        return path;
    // The row goes: what was typed must reach its own row's model before its
    // cell is emptied and handed to another row.
    View::firstResponder()->resignFirstResponder();
    return std::nullopt;
}

void TableView::recycleVisible(const std::function<bool(const IndexPath &)> &affected)
{
    // The row being edited keeps its cell as it is, so the typing goes on
    // into it (text, caret, selection, a composition): its source would make
    // it again from the row's model, which gets the text only when editing
    // ends. An answer that reloads the list while a person types then loses
    // nothing.
    const std::optional<IndexPath> editing = keepEditingRow(affected);
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (affected(it.key()) && it.key() != editing) {
            recycle(it.value());
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
}

void TableView::endEditingInRemovedRows(const QList<IndexPath> &removed)
{
    // A removed row's cell is emptied and handed to another row: what was
    // typed must reach its own row's model first.
    if (const std::optional<IndexPath> path = editingRow(); path && removed.contains(*path))
        View::firstResponder()->resignFirstResponder();
}

void TableView::recycle(TableViewCell *cell)
{
    cell->hide();
    if (cell->reuseIdentifier().isEmpty()) {
        cell->deleteLater();
        return;
    }
    m_pool[cell->reuseIdentifier()].append(cell);
}

} // namespace ui
