/*
 * Lays out a single-section grid. The width decides how many fixed-size items fit per row, and
 * rectForItem places each item. reloadData recomputes the item count and content height from the
 * source, then layoutVisible shows only the cells whose rects meet the visible area. Cells leaving
 * view are hidden and pooled by reuse identifier, or deleted later if they have none, and
 * dequeueReusableCell hands pooled cells back before making new ones. Selection is one optional
 * index, applied to cells as they are laid out.
 */
#include "CollectionView.h"

#include <cmath>

namespace ui {

CollectionViewCell::CollectionViewCell(const QString &reuseIdentifier)
    : View(QRectF(0, 0, 50, 50)), m_reuseIdentifier(reuseIdentifier)
{
    // The content view starts at the cell's bounds and follows the cell's size in layoutSubviews.
    m_content = new View(bounds(), this);
    m_content->setObjectName(QStringLiteral("contentView"));
}

void CollectionViewCell::layoutSubviews()
{
    m_content->setFrame(QRectF(QPointF(), frame().size()));
}

CollectionView::CollectionView(View *superview) : ScrollView(superview)
{}

void CollectionView::setSource(CollectionViewSource *source)
{
    m_source = source;
    reloadData();
}

void CollectionView::setItemSize(const QSizeF &size)
{
    m_itemSize = size;
    reloadData();
}

void CollectionView::setLineSpacing(qreal spacing)
{
    m_lineSpacing = spacing;
    reloadData();
}

void CollectionView::setMinimumItemSpacing(qreal spacing)
{
    m_itemSpacing = spacing;
    reloadData();
}

void CollectionView::setSectionInsets(const EdgeInsets &insets)
{
    m_insets = insets;
    reloadData();
}

void CollectionView::registerCell(const QString &identifier,
                                  std::function<CollectionViewCell *()> factory)
{
    m_factories.insert(identifier, std::move(factory));
}

CollectionViewCell *CollectionView::dequeueReusableCell(const QString &identifier)
{
    auto it = m_pool.find(identifier);
    if (it != m_pool.end() && !it->isEmpty()) {
        CollectionViewCell *cell = it->takeLast();
        // Pooled cells are reset to unselected and get prepareForReuse before the source fills
        // them; layoutVisible applies the real selection afterwards.
        cell->setSelected(false);
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_factories.value(identifier);
    // Without a registered factory, a plain cell carrying this identifier is made.
    return factory ? factory() : new CollectionViewCell(identifier);
}

int CollectionView::itemsPerRow() const
{
    const qreal available = frame().width() - m_insets.left() - m_insets.right();
    // Example: available 300, item width 90 and spacing 10 gives floor(310.001 / 100) = 3. The
    // small epsilon keeps an exact fit, such as 290 available, from dropping to 2 through
    // floating-point error. Each row holds at least one item, even when it overflows.
    const int fit =
        int(std::floor((available + m_itemSpacing + 0.001) / (m_itemSize.width() + m_itemSpacing)));
    return qMax(1, fit);
}

QRectF CollectionView::rectForItem(int item) const
{
    if (item < 0 || item >= m_count)
        return {};
    const int perRow = itemsPerRow();
    const int row = item / perRow;
    const int column = item % perRow;
    const qreal available = frame().width() - m_insets.left() - m_insets.right();
    // Leftover width is spread evenly between columns. With 300 available and 3 items of 90, the
    // gap is 15, so columns start at 0, 105 and 210 past the left inset. A single column sits at
    // the left inset.
    const qreal gap = perRow > 1 ? (available - perRow * m_itemSize.width()) / (perRow - 1) : 0;
    return QRectF(m_insets.left() + column * (m_itemSize.width() + gap),
                  m_insets.top() + row * (m_itemSize.height() + m_lineSpacing), m_itemSize.width(),
                  m_itemSize.height());
}

void CollectionView::reloadData()
{
    // Every visible cell is released first so the source can dequeue it again. Cells without an
    // identifier cannot be pooled and are deleted later.
    for (CollectionViewCell *cell : std::as_const(m_visible)) {
        cell->hide();
        if (cell->reuseIdentifier().isEmpty())
            cell->deleteLater();
        else
            m_pool[cell->reuseIdentifier()].append(cell);
    }
    m_visible.clear();
    // A negative count from the source counts as zero, and a selection at or past the new count is
    // dropped.
    m_count = m_source ? qMax(0, m_source->numberOfItems(this)) : 0;
    if (m_selected && *m_selected >= m_count)
        m_selected.reset();
    // Example: 7 items at 3 per row gives 3 rows. The height then adds both insets, 3 item heights
    // and 2 line spacings.
    const int rows = (m_count + itemsPerRow() - 1) / itemsPerRow();
    const qreal height = rows > 0 ? m_insets.top() + rows * m_itemSize.height() +
                                        (rows - 1) * m_lineSpacing + m_insets.bottom()
                                  : 0;
    setContentSize(QSizeF(frame().width(), height));
    setContentOffset(contentOffset());
    layoutVisible();
}

void CollectionView::layoutSubviews()
{
    // Any layout pass reloads everything, because items per row depend on the width.
    reloadData();
}

void CollectionView::contentOffsetChanged()
{
    layoutVisible();
}

void CollectionView::layoutVisible()
{
    // The visible area is in content coordinates: the content offset with the view's own size.
    const QRectF visible(contentOffset(), frame().size());
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        // Items past a reduced count get an empty rect, which meets nothing, so their cells are
        // released here too.
        if (!rectForItem(it.key()).intersects(visible)) {
            it.value()->hide();
            if (it.value()->reuseIdentifier().isEmpty())
                it.value()->deleteLater();
            else
                m_pool[it.value()->reuseIdentifier()].append(it.value());
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    if (!m_source)
        return;
    for (int item = 0; item < m_count; ++item) {
        const QRectF rect = rectForItem(item);
        // Items come in row order, so the scan stops at the first rect starting below the visible
        // area. Items above it are skipped one by one.
        if (rect.top() > visible.bottom())
            break;
        if (!rect.intersects(visible))
            continue;
        CollectionViewCell *cell = m_visible.value(item, nullptr);
        if (!cell) {
            // Only items without a cell ask the source; a null cell leaves that item blank. A cell
            // that is already a subview is not added again.
            cell = m_source->cellForItem(this, item);
            if (!cell)
                continue;
            m_visible.insert(item, cell);
            if (cell->superview() != this)
                addSubview(cell);
        }
        cell->setFrame(rect);
        // Frame, selection and visibility are set on every pass, for both kept and newly obtained
        // cells.
        cell->setSelected(m_selected && *m_selected == item);
        cell->show();
    }
}

void CollectionView::selectItem(int item)
{
    // Out-of-range items are ignored. Only the old and new cells that are currently visible are
    // updated now; the others get their state when laid out.
    if (item < 0 || item >= m_count)
        return;
    if (m_selected) {
        if (CollectionViewCell *old = cellForItem(*m_selected))
            old->setSelected(false);
    }
    m_selected = item;
    if (CollectionViewCell *cell = cellForItem(item))
        cell->setSelected(true);
}

void CollectionView::tappedAt(const QPointF &point)
{
    for (int item = 0; item < m_count; ++item) {
        if (rectForItem(item).contains(point)) {
            // If showsAt is false for this point and the item's cell, the tap is dropped and
            // nothing is selected or reported.
            if (!showsAt(point, cellForItem(item)))
                return;
            selectItem(item);
            if (m_source)
                m_source->didSelectItem(this, item);
            return;
        }
    }
}

} // namespace ui
