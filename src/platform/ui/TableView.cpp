/*
 * Implements table cells, the heights a table source gets by default, and the table's selection,
 * scrolling to rows, pull-to-refresh header and load-more footer. TableView is a ScrollView: it
 * keeps per-section row heights in m_sections, hands out pooled cells by reuse identifier, and
 * reports taps to its TableViewSource. Pull to refresh runs through the ScrollView hooks. pullRoom
 * lets a drag go past the top, updateRefreshText relabels the header against kRefreshTrigger, and
 * dragEnded either begins refreshing or checks whether the load-more footer has come into sight.
 * Callers end each cycle with endRefreshing or endLoadingMore.
 */
#include "TableView.h"

#include "Animation.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "TableViewParts.h"

#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace ui {

namespace {
constexpr qreal kAccessoryWidth = 33;
constexpr qreal kRefreshTrigger = 60;
const QColor kGroupedBackground(0xef, 0xef, 0xf4);
} // namespace

// ---- cell ----

TableViewCell::TableViewCell(Style style, const QString &reuseIdentifier)
    : View(QRectF(0, 0, 320, 44)), m_style(style), m_reuseIdentifier(reuseIdentifier)
{
    setBackgroundColor(Qt::white);
    // The selected background is added before the content view, so it draws beneath the content.
    // It ignores input and stays hidden until the cell is selected.
    m_selectedBackground = new View(bounds(), this);
    m_selectedBackground->setBackgroundColor(QColor(0xd9, 0xd9, 0xd9));
    m_selectedBackground->setUserInteractionEnabled(false);
    m_selectedBackground->hide();
    m_content = new View(bounds(), this);
    m_content->setObjectName(QStringLiteral("contentView"));
}

Label *TableViewCell::textLabel()
{
    // Created on first use inside the content view; layout runs again so the label gets a frame at
    // once.
    if (!m_text) {
        m_text = new Label({}, m_content);
        m_text->setObjectName(QStringLiteral("textLabel"));
        layoutSubviews();
    }
    return m_text;
}

Label *TableViewCell::detailTextLabel()
{
    if (!m_detail) {
        m_detail = new Label({}, m_content);
        m_detail->setObjectName(QStringLiteral("detailTextLabel"));
        // In Subtitle style the detail is a small line under the text; in other styles it is grey
        // and right-aligned beside the text.
        if (m_style == Style::Subtitle) {
            m_detail->setFont(systemFont(12));
        } else {
            m_detail->setTextColor(QColor(0x8e, 0x8e, 0x93));
            m_detail->setTextAlignment(Qt::AlignRight);
        }
        layoutSubviews();
    }
    return m_detail;
}

ImageView *TableViewCell::imageView()
{
    if (!m_image) {
        m_image = new ImageView({}, m_content);
        m_image->setContentMode(ImageView::ContentMode::Center);
        layoutSubviews();
    }
    return m_image;
}

void TableViewCell::setAccessory(Accessory accessory)
{
    // Any accessory takes 33 points off the content width at the right edge.
    m_accessory = accessory;
    layoutSubviews();
    update();
}

void TableViewCell::setSelected(bool selected, bool animated)
{
    m_selected = selected;
    // With no selection style the background stays hidden whatever the selected state.
    if (m_selectionStyle == SelectionStyle::None) {
        m_selectedBackground->hide();
        return;
    }
    if (selected) {
        // Cancelling a running fade-out keeps it from hiding the background after it has just been
        // shown again.
        Animation::cancelAll(m_selectedBackground);
        m_selectedBackground->setAlpha(1);
        m_selectedBackground->show();
        return;
    }
    if (!animated) {
        Animation::cancelAll(m_selectedBackground);
        m_selectedBackground->hide();
        return;
    }
    QPointer<View> background(m_selectedBackground);
    // Fades out over 250 ms, then hides and restores alpha 1 so the next selection shows opaque. A
    // fade that did not finish leaves the background alone.
    Animation::alpha(m_selectedBackground, 0, 250, [background](bool finished) {
        if (background && finished) {
            background->hide();
            background->setAlpha(1);
        }
    });
}

void TableViewCell::setSeparator(bool visible, const QColor &color, const EdgeInsets &insets)
{
    if (!visible) {
        if (m_separator)
            m_separator->hide();
        return;
    }
    if (!m_separator) {
        m_separator = new View({}, this);
        m_separator->setUserInteractionEnabled(false);
    }
    m_separator->setBackgroundColor(color);
    m_separatorInsets = insets;
    m_separator->show();
    // Raised above the selected background and content so the line is not covered.
    bringSubviewToFront(m_separator);
    layoutSubviews();
}

void TableViewCell::layoutSubviews()
{
    const qreal w = frame().width();
    const qreal h = frame().height();
    m_selectedBackground->setFrame(QRectF(0, 0, w, h));
    // With width 320 and an accessory, content is 287 wide and the text area ends at 272.
    const qreal contentWidth = m_accessory == Accessory::None ? w : w - kAccessoryWidth;
    m_content->setFrame(QRectF(0, 0, qMax<qreal>(0, contentWidth), h));
    if (m_separator) {
        m_separator->setFrame(QRectF(m_separatorInsets.left(), h - 0.5,
                                     w - m_separatorInsets.left() - m_separatorInsets.right(),
                                     0.5));
    }
    qreal left = 15;
    if (m_image && !m_image->image().isNull()) {
        const QSizeF size = m_image->sizeThatFits({});
        m_image->setFrame(QRectF(15, (h - size.height()) / 2, size.width(), size.height()));
        // An image shifts the text to start 15 points after it.
        left = 15 + size.width() + 15;
    }
    const qreal right = contentWidth - 15;
    if (m_style == Style::Subtitle && m_detail) {
        if (m_text)
            m_text->setFrame(QRectF(left, h / 2 - 21, right - left, 21));
        m_detail->setFrame(QRectF(left, h / 2 + 1, right - left, 16));
        return;
    }
    if (m_style == Style::Value1 && m_detail) {
        // The detail takes at most half the text area: with left 15 and right 305, at most 145.
        // The text stops 8 points before it.
        const qreal detailWidth = qMin((right - left) / 2, m_detail->sizeThatFits({}).width());
        m_detail->setFrame(QRectF(right - detailWidth, 0, detailWidth, h));
        if (m_text)
            m_text->setFrame(QRectF(left, 0, right - detailWidth - 8 - left, h));
        return;
    }
    if (m_text)
        m_text->setFrame(QRectF(left, 0, right - left, h));
}

void TableViewCell::draw(QPainter &painter)
{
    if (m_accessory == Accessory::None)
        return;
    // The mark sits 12 points into the accessory area: x is 299 in a 320-wide cell. Any accessory
    // other than the disclosure indicator draws the blue check.
    const qreal x = width() - kAccessoryWidth + 12;
    const qreal mid = height() / 2.0;
    painter.setBrush(Qt::NoBrush);
    if (m_accessory == Accessory::DisclosureIndicator) {
        painter.setPen(QPen(QColor(0xc7, 0xc7, 0xcc), 2));
        painter.drawPolyline(
            QPolygonF({QPointF(x, mid - 6), QPointF(x + 6, mid), QPointF(x, mid + 6)}));
    } else {
        painter.setPen(QPen(QColor(0x00, 0x7a, 0xff), 2));
        painter.drawPolyline(
            QPolygonF({QPointF(x - 2, mid), QPointF(x + 2, mid + 5), QPointF(x + 10, mid - 6)}));
    }
}

// ---- source defaults ----

qreal TableViewSource::heightForRow(TableView *table, const IndexPath &)
{
    // These defaults return the table's shared heights, so a source that overrides none of them
    // gets uniform rows, headers and footers.
    return table->rowHeight();
}

qreal TableViewSource::heightForHeader(TableView *table, int)
{
    return table->sectionHeaderHeight();
}

qreal TableViewSource::heightForFooter(TableView *table, int)
{
    return table->sectionFooterHeight();
}

// ---- table ----

TableView::TableView(Style style, View *superview)
    : ScrollView(superview), m_style(style), m_headerHeight(kAutomaticHeight),
      m_footerHeight(kAutomaticHeight)
{
    // Grouped tables get the grey background and plain tables get white.
    setBackgroundColor(style == Style::Grouped ? kGroupedBackground : QColor(Qt::white));
}

TableView::~TableView()
{
    // The source is usually the screen, already half destroyed by now: nothing
    // that happens while the children go may call it.
    m_source = nullptr;
}

void TableView::setSource(TableViewSource *source)
{
    // Setting a source reloads at once, so the source must be ready to answer.
    m_source = source;
    reloadData();
}

void TableView::setRowHeight(qreal height)
{
    // Only stores the value; unlike the separator setters it does not lay out again.
    m_rowHeight = height;
}

void TableView::setSeparatorStyle(SeparatorStyle style)
{
    m_separatorStyle = style;
    layoutVisible();
}

void TableView::setSeparatorColor(const QColor &color)
{
    m_separatorColor = color;
    layoutVisible();
}

void TableView::setSeparatorInsets(const EdgeInsets &insets)
{
    m_separatorInsets = insets;
    layoutVisible();
}

void TableView::setTableHeaderView(View *view)
{
    // The old header is deleted later unless the same view is passed again; passing null removes
    // the header.
    if (m_tableHeader && m_tableHeader != view)
        m_tableHeader->deleteLater();
    m_tableHeader = view;
    if (view)
        addSubview(view);
    recomputeTops(0);
    updateContentSize();
    layoutVisible();
}

void TableView::setTableFooterView(View *view)
{
    if (m_tableFooter && m_tableFooter != view)
        m_tableFooter->deleteLater();
    m_tableFooter = view;
    if (view)
        addSubview(view);
    updateContentSize();
    layoutVisible();
}

void TableView::registerCell(const QString &identifier, std::function<TableViewCell *()> factory)
{
    m_factories.insert(identifier, std::move(factory));
}

TableViewCell *TableView::dequeueReusableCell(const QString &identifier)
{
    auto it = m_pool.find(identifier);
    // Returns null when nothing is pooled for the identifier.
    if (it == m_pool.end() || it->isEmpty())
        return nullptr;
    TableViewCell *cell = it->takeLast();
    // Selection is cleared without animation before prepareForReuse, so a reused cell never starts
    // highlighted.
    cell->setSelected(false, false);
    cell->prepareForReuse();
    // Out of the pool it shows again unless its source hides it; the layout
    // leaves a hidden cell hidden.
    cell->show();
    return cell;
}

TableViewCell *TableView::dequeueReusableCell(const QString &identifier, const IndexPath &)
{
    if (TableViewCell *cell = dequeueReusableCell(identifier))
        return cell;
    auto factory = m_factories.value(identifier);
    // Order: a pooled cell, then the registered factory, then a Default-style cell with this
    // identifier.
    return factory ? factory() : new TableViewCell(TableViewCell::Style::Default, identifier);
}

int TableView::numberOfRows(int section) const
{
    // Out-of-range sections count as empty.
    if (section < 0 || section >= numberOfSections())
        return 0;
    return int(m_sections[size_t(section)].heights.size());
}

void TableView::scrollToRow(const IndexPath &path, ScrollPosition position, bool animated)
{
    const QRectF rect = rectForRow(path);
    // A null rectangle means no such row, and nothing scrolls.
    if (rect.isNull())
        return;
    const qreal h = frame().height();
    qreal y = contentOffset().y();
    switch (position) {
    case ScrollPosition::Top:
        y = rect.top();
        break;
    case ScrollPosition::Middle:
        // For a row spanning 400 to 444 in a 600-point view, Middle gives y 122. setContentOffset
        // clamps, so rows near either end may not reach the asked position.
        y = rect.center().y() - h / 2;
        break;
    case ScrollPosition::Bottom:
        y = rect.bottom() - h;
        break;
    case ScrollPosition::None:
        // None scrolls only when the row is partly out of sight, and only as far as needed.
        if (rect.top() < y)
            y = rect.top();
        else if (rect.bottom() > y + h)
            y = rect.bottom() - h;
        break;
    }
    setContentOffset(QPointF(contentOffset().x(), y), animated);
}

void TableView::selectRow(const IndexPath &path, bool animated, ScrollPosition position)
{
    if (m_selected && *m_selected != path) {
        // The old row loses its highlight without animation; a row off screen has no cell, but the
        // stored selection still moves.
        if (TableViewCell *old = cellForRow(*m_selected))
            old->setSelected(false, false);
    }
    m_selected = path;
    if (TableViewCell *cell = cellForRow(path))
        cell->setSelected(true, animated);
    if (position != ScrollPosition::None)
        scrollToRow(path, position, animated);
}

void TableView::deselectRow(const IndexPath &path, bool animated)
{
    // The stored selection is cleared only when it is this row; the cell is unhighlighted in any
    // case.
    if (m_selected && *m_selected == path)
        m_selected.reset();
    if (TableViewCell *cell = cellForRow(path))
        cell->setSelected(false, animated);
}

void TableView::tappedAt(const QPointF &point)
{
    if (!m_allowsSelection || !m_source)
        return;
    const std::optional<IndexPath> path = indexPathForRow(point);
    // A point over a view covering the cell, such as an empty-state overlay, selects nothing.
    if (!path || !showsAt(point, cellForRow(*path)))
        return;
    selectRow(*path, false, ScrollPosition::None);
    // The row is selected before the source hears of it, so didSelectRow may deselect it again.
    m_source->didSelectRow(this, *path);
}

// ---- pull to refresh ----

void TableView::addRefreshHeader()
{
    // Built once and reused; later calls only refit the frames to the current width and show the
    // header again.
    if (!m_refreshHeader) {
        m_refreshHeader = new View({}, this);
        m_refreshHeader->setObjectName(QStringLiteral("refreshHeader"));
        m_refreshLabel = new Label({}, m_refreshHeader);
        m_refreshLabel->setFont(systemFont(13));
        m_refreshLabel->setTextColor(QColor(0x66, 0x66, 0x66));
        m_refreshLabel->setTextAlignment(Qt::AlignHCenter);
        m_refreshLabel->setAutoresizing(View::FlexibleWidth);
    }
    // The header sits above the content at negative y, so it shows only while the offset is below
    // zero.
    m_refreshHeader->setFrame(
        QRectF(0, -kTableRefreshHeight, frame().width(), kTableRefreshHeight));
    m_refreshLabel->setFrame(QRectF(0, 0, frame().width(), kTableRefreshHeight));
    m_refreshHeader->show();
    updateRefreshText();
}

void TableView::removeRefreshHeader()
{
    // Ending a refresh first puts the top inset back to 0 before the header goes.
    endRefreshing();
    if (m_refreshHeader) {
        m_refreshHeader->deleteLater();
        m_refreshHeader = nullptr;
        m_refreshLabel = nullptr;
    }
}

qreal TableView::pullRoom() const
{
    // A drag may pull 120 points past the top, twice the trigger, but not during a refresh.
    return hasRefreshHeader() && !m_refreshing ? kRefreshTrigger * 2 : 0;
}

void TableView::updateRefreshText()
{
    if (!m_refreshLabel)
        return;
    // Three states: refreshing; pulled at least kRefreshTrigger (60 points); and pulled less than
    // that.
    if (m_refreshing)
        m_refreshLabel->setText(QStringLiteral("正在刷新数据中..."));
    else if (contentOffset().y() <= -kRefreshTrigger)
        m_refreshLabel->setText(QStringLiteral("松开立即刷新"));
    else
        m_refreshLabel->setText(QStringLiteral("下拉可以刷新"));
}

void TableView::dragEnded()
{
    // Released at -75 a refresh begins; released at -40 the header is relabelled in checkLoadMore,
    // and the ScrollView release springs the content back.
    if (hasRefreshHeader() && !m_refreshing && contentOffset().y() <= -kRefreshTrigger) {
        beginRefreshing();
        return;
    }
    checkLoadMore();
}

void TableView::beginRefreshing()
{
    if (!hasRefreshHeader() || m_refreshing)
        return;
    m_refreshing = true;
    EdgeInsets insets = contentInsets();
    // The top inset equal to the header height makes -kTableRefreshHeight the new minimum offset,
    // so the header stays in sight while refreshing.
    insets.setTop(kTableRefreshHeight);
    setContentInsets(insets);
    updateRefreshText();
    setContentOffset(QPointF(contentOffset().x(), -kTableRefreshHeight), Animation::isEnabled());
    emit refreshTriggered();
}

void TableView::endRefreshing()
{
    // Without a running refresh nothing changes, so calling this again is harmless.
    if (!m_refreshing)
        return;
    m_refreshing = false;
    EdgeInsets insets = contentInsets();
    insets.setTop(0);
    setContentInsets(insets);
    updateRefreshText();
    // The offset returns to 0 only if it is still above the content.
    if (contentOffset().y() < 0)
        setContentOffset(QPointF(contentOffset().x(), 0), Animation::isEnabled());
}

// ---- load more ----

void TableView::addLoadMoreFooter()
{
    if (!m_loadMoreFooter) {
        m_loadMoreFooter = new View({}, this);
        m_loadMoreFooter->setObjectName(QStringLiteral("loadMoreFooter"));
        m_loadMoreLabel = new Label({}, m_loadMoreFooter);
        m_loadMoreLabel->setFont(systemFont(13));
        m_loadMoreLabel->setTextColor(QColor(0x66, 0x66, 0x66));
        m_loadMoreLabel->setTextAlignment(Qt::AlignHCenter);
    }
    // Adding the footer again resets its state and label, then the content size and layout are
    // recomputed to include it.
    m_loadingMore = false;
    m_loadMoreLabel->setText(QStringLiteral("上拉加载更多"));
    updateContentSize();
    layoutVisible();
}

void TableView::removeLoadMoreFooter()
{
    m_loadingMore = false;
    if (m_loadMoreFooter) {
        m_loadMoreFooter->deleteLater();
        m_loadMoreFooter = nullptr;
        m_loadMoreLabel = nullptr;
    }
    updateContentSize();
    // Setting the current offset again clamps it into the smaller range left once the footer is
    // gone.
    setContentOffset(contentOffset());
}

void TableView::setLoadMoreHidden(bool hidden)
{
    // Hiding the footer shrinks the range as well, so the offset is clamped again the same way.
    m_loadMoreHidden = hidden;
    updateContentSize();
    setContentOffset(contentOffset());
    layoutVisible();
}

void TableView::endLoadingMore()
{
    // Until this is called, m_loadingMore blocks further loadMoreTriggered signals.
    m_loadingMore = false;
    if (m_loadMoreLabel)
        m_loadMoreLabel->setText(QStringLiteral("上拉加载更多"));
}

void TableView::placeLoadMoreFooter()
{
    if (!m_loadMoreFooter)
        return;
    // The footer sits below the last row and below the table footer, if there is one.
    const qreal top = rowsBottom() + (m_tableFooter ? m_tableFooter->frame().height() : 0);
    m_loadMoreFooter->setFrame(QRectF(0, top, frame().width(), kTableLoadMoreHeight));
    m_loadMoreLabel->setFrame(QRectF(0, 0, frame().width(), kTableLoadMoreHeight));
    m_loadMoreFooter->setHidden(m_loadMoreHidden);
}

void TableView::checkLoadMore()
{
    updateRefreshText();
    // Only one load at a time, and none during a refresh or while the footer is hidden.
    if (!m_loadMoreFooter || m_loadMoreHidden || m_loadingMore || m_refreshing)
        return;
    int rows = 0;
    for (const Section &section : m_sections)
        rows += int(section.heights.size());
    if (rows == 0 || !m_loadMoreFooter)
        return;
    // Triggers once the bottom of the visible area reaches the footer's top: with the footer at
    // 1200 and a 600-point frame, an offset of 600 or more.
    if (contentOffset().y() + frame().height() < m_loadMoreFooter->frame().top())
        return;
    m_loadingMore = true;
    m_loadMoreLabel->setText(QStringLiteral("正在加载更多的数据..."));
    emit loadMoreTriggered();
}

} // namespace ui
