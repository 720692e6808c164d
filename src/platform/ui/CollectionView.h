/*
 * Declares the grid view, its cell type and the data-source interface. The source reports the item
 * count, returns a cell per item (usually via dequeueReusableCell) and hears selections. The view
 * owns placement, visibility and the pool of reusable cells. A cell carries a reuse identifier
 * fixed at construction and a content view kept at its size.
 */
#pragma once

#include "ScrollView.h"

#include <QHash>
#include <QMap>

#include <optional>

namespace ui {

class CollectionView;

class CollectionViewCell : public View
{
    Q_OBJECT
public:
    explicit CollectionViewCell(const QString &reuseIdentifier = {});
    QString reuseIdentifier() const { return m_reuseIdentifier; }
    View *contentView() const { return m_content; }
    bool isSelected() const { return m_selected; }
    // Virtual so subclasses can restyle on selection. The view calls it when laying out, reusing
    // and selecting cells.
    virtual void setSelected(bool selected) { m_selected = selected; }
    // Called on a pooled cell just before dequeueReusableCell returns it.
    virtual void prepareForReuse() {}

protected:
    void layoutSubviews() override;

private:
    QString m_reuseIdentifier;
    View *m_content;
    bool m_selected = false;
};

class CollectionViewSource
{
public:
    virtual ~CollectionViewSource() = default;
    virtual int numberOfItems(CollectionView *view) = 0;
    // May return null, which leaves the item blank. A returned cell is made a subview of the view
    // if it is not one already.
    virtual CollectionViewCell *cellForItem(CollectionView *view, int item) = 0;
    virtual void didSelectItem(CollectionView *, int) {}
};

// A grid of equal items in one section, filled row by row and scrolling
// vertically. Items of a row are spread so the row fills the width inside
// the insets, at least minimumItemSpacing apart. Cells are reused like a
// table's.
class CollectionView : public ScrollView
{
    Q_OBJECT
public:
    explicit CollectionView(View *superview = nullptr);

    void setSource(CollectionViewSource *source);
    void setItemSize(const QSizeF &size);
    void setLineSpacing(qreal spacing);
    void setMinimumItemSpacing(qreal spacing);
    void setSectionInsets(const EdgeInsets &insets);

    void registerCell(const QString &identifier, std::function<CollectionViewCell *()> factory);
    CollectionViewCell *dequeueReusableCell(const QString &identifier);

    void reloadData();
    int numberOfItems() const { return m_count; }
    int itemsPerRow() const;
    QRectF rectForItem(int item) const;
    CollectionViewCell *cellForItem(int item) const { return m_visible.value(item, nullptr); }
    QList<CollectionViewCell *> visibleCells() const { return m_visible.values(); }
    std::optional<int> selectedItem() const { return m_selected; }
    void selectItem(int item);

protected:
    void layoutSubviews() override;
    void contentOffsetChanged() override;
    void tappedAt(const QPointF &point) override;

private:
    void layoutVisible();

    // Not owned by the view; a null source shows no items.
    CollectionViewSource *m_source = nullptr;
    QSizeF m_itemSize = QSizeF(50, 50);
    qreal m_lineSpacing = 10;
    qreal m_itemSpacing = 10;
    EdgeInsets m_insets;
    int m_count = 0;
    // Visible cells keyed by item index. As a map, it keeps them in item order, so visibleCells
    // lists them that way.
    QMap<int, CollectionViewCell *> m_visible;
    // Hidden cells waiting for reuse, listed per identifier; dequeue takes the last one added.
    QHash<QString, QList<CollectionViewCell *>> m_pool;
    QHash<QString, std::function<CollectionViewCell *()>> m_factories;
    // Empty when nothing is selected.
    std::optional<int> m_selected;
};

} // namespace ui
