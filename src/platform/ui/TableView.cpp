#include "TableView.h"

#include "Animation.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace ui {

namespace {
constexpr qreal kAccessoryWidth = 33;
constexpr qreal kRefreshHeight = 50;
constexpr qreal kRefreshTrigger = 60;
constexpr qreal kLoadMoreHeight = 44;
const QColor kGroupedBackground(0xef, 0xef, 0xf4);
constexpr qint64 kRowSlideMs = 300;
// Row items are told apart across every list of the app.
quint64 g_nextRowItem = 1;

// Where a row that was at `row` is after rows were inserted at (or removed
// from) `changed`, sorted: -1 for a row removed.
int rowAfterChange(int row, const QList<int> &changed, bool inserted)
{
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

// ---- cell ----

TableViewCell::TableViewCell(Style style, const QString &reuseIdentifier)
    : View(QRectF(0, 0, 320, 44)), m_style(style), m_reuseIdentifier(reuseIdentifier)
{
    setBackgroundColor(Qt::white);
    m_selectedBackground = new View(bounds(), this);
    m_selectedBackground->setBackgroundColor(QColor(0xd9, 0xd9, 0xd9));
    m_selectedBackground->setUserInteractionEnabled(false);
    m_selectedBackground->hide();
    m_content = new View(bounds(), this);
    m_content->setObjectName(QStringLiteral("contentView"));
}

Label *TableViewCell::textLabel()
{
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
    m_accessory = accessory;
    layoutSubviews();
    update();
}

void TableViewCell::setSelected(bool selected, bool animated)
{
    m_selected = selected;
    if (m_selectionStyle == SelectionStyle::None) {
        m_selectedBackground->hide();
        return;
    }
    if (selected) {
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
    bringSubviewToFront(m_separator);
    layoutSubviews();
}

void TableViewCell::layoutSubviews()
{
    const qreal w = frame().width();
    const qreal h = frame().height();
    m_selectedBackground->setFrame(QRectF(0, 0, w, h));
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
    m_source = source;
    reloadData();
}

void TableView::setRowHeight(qreal height)
{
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
    if (it == m_pool.end() || it->isEmpty())
        return nullptr;
    TableViewCell *cell = it->takeLast();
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
    return factory ? factory() : new TableViewCell(TableViewCell::Style::Default, identifier);
}

int TableView::numberOfRows(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    return int(m_sections[size_t(section)].heights.size());
}

void TableView::computeMetrics()
{
    // An automatic row keeps the height it was measured at through a reload:
    // against the estimate, every row measured above the ones on screen would
    // move them (a page appended to a list of tall rows jumped by many rows).
    const std::vector<Section> previous = std::exchange(m_sections, {});
    if (!m_source)
        return;
    const int sections = qMax(0, m_source->numberOfSections(this));
    m_sections.resize(size_t(sections));
    const bool sameSections = previous.size() == size_t(sections);
    for (int s = 0; s < sections; ++s) {
        Section &section = m_sections[size_t(s)];
        const int rows = qMax(0, m_source->numberOfRows(this, s));
        qreal header = m_source->heightForHeader(this, s);
        if (header < 0) {
            const bool titled = !m_source->titleForHeader(this, s).isEmpty();
            header = titled ? 28 : (m_style == Style::Grouped ? 18 : 0);
        }
        qreal footer = m_source->heightForFooter(this, s);
        if (footer < 0)
            footer = m_style == Style::Grouped ? 18 : 0;
        section.header = header;
        section.footer = footer;
        section.heights.resize(size_t(rows));
        section.heightKinds.assign(size_t(rows), RowHeight::Measured);
        const Section *before = size_t(s) < previous.size() ? &previous[size_t(s)] : nullptr;
        section.headerItem = sameSections ? before->headerItem : g_nextRowItem++;
        section.footerItem = sameSections ? before->footerItem : g_nextRowItem++;
        // As many rows as before: the same items, shown again.
        if (before && before->items.size() == size_t(rows)) {
            section.items = before->items;
        } else {
            section.items.resize(size_t(rows));
            for (quint64 &item : section.items)
                item = g_nextRowItem++;
        }
        for (int r = 0; r < rows; ++r) {
            qreal h = m_source->heightForRow(this, {s, r});
            if (h < 0) {
                const size_t row = size_t(r);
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
    recomputeTops(0);
}

void TableView::recomputeTops(int fromSection)
{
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
    if (m_sections.empty())
        return m_tableHeader ? m_tableHeader->frame().height() : 0;
    return m_sections.back().rowTops.back() + m_sections.back().footer;
}

void TableView::updateContentSize()
{
    qreal height = rowsBottom();
    if (m_tableFooter)
        height += m_tableFooter->frame().height();
    if (m_loadMoreFooter && !m_loadMoreHidden)
        height += kLoadMoreHeight;
    setContentSize(QSizeF(frame().width(), height));
}

QRectF TableView::rectForRow(const IndexPath &path) const
{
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
    return QRectF(0, s.rowTops.back(), frame().width(), s.footer);
}

std::optional<IndexPath> TableView::indexPathForRow(const QPointF &point) const
{
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections[s];
        if (section.heights.empty() || point.y() < section.rowTops.front() ||
            point.y() >= section.rowTops.back())
            continue;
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

void TableView::recycle(TableViewCell *cell)
{
    cell->hide();
    if (cell->reuseIdentifier().isEmpty()) {
        cell->deleteLater();
        return;
    }
    m_pool[cell->reuseIdentifier()].append(cell);
}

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

void TableView::finishReload()
{
    computeMetrics();
    updateContentSize();
    setContentOffset(contentOffset());
    layoutVisible();
    m_reloading = false;
}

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

void TableView::reloadData()
{
    recycleVisible([](const IndexPath &) { return true; });
    m_reloading = true;
    dropSupplementaryViews();
    m_selected.reset();
    finishReload();
}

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

void TableView::changeRows(QList<IndexPath> paths, bool inserted, bool animated)
{
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    QHash<int, QList<int>> changed;
    for (const IndexPath &path : std::as_const(paths)) {
        if (path.section >= 0 && path.section < numberOfSections())
            changed[path.section].append(path.row);
    }
    // A removed row's cell is emptied and handed to another row: what was
    // typed must reach its own row's model first.
    if (const std::optional<IndexPath> path = editingRow();
        !inserted && path && paths.contains(*path))
        View::firstResponder()->resignFirstResponder();
    // Where each item showed, for the slide to its new place.
    QHash<quint64, qreal> tops;
    for (const Section &section : m_sections) {
        for (size_t r = 0; r < section.items.size(); ++r)
            tops.insert(section.items[r], section.rowTops[r]);
    }
    // The rows keep their items and measured heights in their new places.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        Section &section = m_sections[size_t(it.key())];
        const QList<int> &rows = it.value();
        if (inserted) {
            for (int row : rows) {
                const auto at = qBound(0, row, int(section.items.size()));
                section.heights.insert(section.heights.begin() + at, m_estimatedRowHeight);
                section.heightKinds.insert(section.heightKinds.begin() + at, RowHeight::Estimated);
                section.items.insert(section.items.begin() + at, g_nextRowItem++);
            }
            continue;
        }
        for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
            if (*row < 0 || *row >= int(section.items.size()))
                continue;
            section.heights.erase(section.heights.begin() + *row);
            section.heightKinds.erase(section.heightKinds.begin() + *row);
            section.items.erase(section.items.begin() + *row);
        }
    }
    QList<TableViewCell *> leaving;
    QMap<IndexPath, TableViewCell *> kept;
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
        const int row = rowAfterChange(it.key().row, changed.value(it.key().section), inserted);
        if (row < 0)
            leaving.append(it.value());
        else
            kept.insert({it.key().section, row}, it.value());
    }
    m_visible = kept;
    if (m_selected) {
        const int row =
            rowAfterChange(m_selected->row, changed.value(m_selected->section), inserted);
        if (row < 0)
            m_selected.reset();
        else
            m_selected->row = row;
    }
    m_reloading = true;
    finishReload();

    // Each move is a transition of the row: no press acts on it while it
    // moves, nor in the burst of presses it came in.
    AnimationOptions slide;
    slide.transition = true;
    const qint64 duration = animated ? kRowSlideMs : 0;
    for (TableViewCell *cell : std::as_const(leaving)) {
        sendSubviewToBack(cell);
        cell->setUserInteractionEnabled(false);
        QPointer<TableView> self(this);
        Animation::alpha(
            cell, 0, duration,
            [self, cell](bool) {
                cell->setAlpha(1);
                cell->setUserInteractionEnabled(true);
                if (self)
                    self->recycle(cell);
            },
            slide);
    }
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

void TableView::layoutSubviews()
{
    if (m_tableHeader)
        m_tableHeader->setFrame(QRectF(0, 0, frame().width(), m_tableHeader->frame().height()));
    recomputeTops(0);
    updateContentSize();
    layoutVisible();
}

void TableView::contentOffsetChanged()
{
    layoutVisible();
    if (!m_reloading)
        checkLoadMore();
}

void TableView::layoutVisible()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    // Measuring automatic rows may change offsets below them; a few passes settle it.
    for (int pass = 0; pass < 4 && placeRows(); ++pass) {
    }
    if (m_tableFooter)
        m_tableFooter->setFrame(
            QRectF(0, rowsBottom(), frame().width(), m_tableFooter->frame().height()));
    placeLoadMoreFooter();
    if (m_refreshHeader)
        m_refreshHeader->setFrame(QRectF(0, -kRefreshHeight, frame().width(), kRefreshHeight));
    m_inLayout = false;
}

bool TableView::placeRows()
{
    const qreal top = contentOffset().y();
    const qreal bottom = top + frame().height();
    const qreal width = frame().width();
    QList<IndexPath> needed;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections[s];
        const qreal sectionBottom = section.rowTops.back() + section.footer;
        const bool sectionVisible = sectionBottom > top && section.top < bottom;
        placeSupplementary(true, int(s), section.top, section.header,
                           sectionVisible && section.top + section.header > top);
        placeSupplementary(false, int(s), section.rowTops.back(), section.footer,
                           sectionVisible && section.rowTops.back() < bottom);
        if (!sectionVisible || section.heights.empty())
            continue;
        auto first = std::upper_bound(section.rowTops.begin(), section.rowTops.end() - 1, top);
        size_t r =
            first == section.rowTops.begin() ? 0 : size_t(first - section.rowTops.begin() - 1);
        for (; r < section.heights.size() && section.rowTops[r] < bottom; ++r) {
            if (section.rowTops[r] + section.heights[r] > top)
                needed.append(IndexPath{int(s), int(r)});
        }
    }
    // The row being edited keeps its cell while it is scrolled away, so the
    // typing goes on into that row and no other row's cell is taken over.
    if (const std::optional<IndexPath> editing = editingRow();
        editing && !needed.contains(*editing) && editing->section < int(m_sections.size()) &&
        editing->row < int(m_sections[size_t(editing->section)].heights.size()))
        needed.append(*editing);
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!needed.contains(it.key())) {
            recycle(it.value());
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    bool heightsChanged = false;
    for (const IndexPath &path : needed) {
        TableViewCell *cell = m_visible.value(path, nullptr);
        if (!cell) {
            if (!m_source)
                break;
            cell = m_source->cellForRow(this, path);
            if (!cell)
                continue;
            m_visible.insert(path, cell);
            if (cell->superview() != this)
                addSubview(cell);
        }
        Section &section = m_sections[size_t(path.section)];
        const size_t r = size_t(path.row);
        // A remembered height is checked too: the row's content may have
        // changed with the reload.
        if (section.heightKinds[r] != RowHeight::Measured) {
            cell->setFrame(QRectF(0, section.rowTops[r], width, section.heights[r]));
            const qreal fitted = cell->sizeThatFits(QSizeF(width, 0)).height();
            section.heightKinds[r] = RowHeight::Measured;
            if (fitted > 0 && !qFuzzyCompare(fitted, section.heights[r])) {
                section.heights[r] = fitted;
                heightsChanged = true;
            }
        }
        cell->setFrame(QRectF(0, section.rowTops[r], width, section.heights[r]));
        cell->setListItem(section.items[r]);
        cell->setSelected(m_selected && *m_selected == path, false);
        cell->setSeparator(m_separatorStyle == SeparatorStyle::SingleLine, m_separatorColor,
                           m_separatorInsets);
        // A new cell is shown here; one its source hid stays hidden.
        if (!cell->isHidden() || !cell->testAttribute(Qt::WA_WState_ExplicitShowHide))
            cell->show();
    }
    if (heightsChanged) {
        recomputeTops(0);
        updateContentSize();
    }
    return heightsChanged;
}

void TableView::placeSupplementary(bool header, int section, qreal top, qreal height, bool visible)
{
    auto &views = header ? m_headers : m_footers;
    QPointer<View> view = views.value(section);
    if (!visible || height <= 0) {
        if (view)
            view->hide();
        return;
    }
    if (!view && m_source) {
        View *made = header ? m_source->viewForHeader(this, section)
                            : m_source->viewForFooter(this, section);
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

void TableView::scrollToRow(const IndexPath &path, ScrollPosition position, bool animated)
{
    const QRectF rect = rectForRow(path);
    if (rect.isNull())
        return;
    const qreal h = frame().height();
    qreal y = contentOffset().y();
    switch (position) {
    case ScrollPosition::Top:
        y = rect.top();
        break;
    case ScrollPosition::Middle:
        y = rect.center().y() - h / 2;
        break;
    case ScrollPosition::Bottom:
        y = rect.bottom() - h;
        break;
    case ScrollPosition::None:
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
    if (!path || !showsAt(point, cellForRow(*path)))
        return;
    selectRow(*path, false, ScrollPosition::None);
    m_source->didSelectRow(this, *path);
}

// ---- pull to refresh ----

void TableView::addRefreshHeader()
{
    if (!m_refreshHeader) {
        m_refreshHeader = new View({}, this);
        m_refreshHeader->setObjectName(QStringLiteral("refreshHeader"));
        m_refreshLabel = new Label({}, m_refreshHeader);
        m_refreshLabel->setFont(systemFont(13));
        m_refreshLabel->setTextColor(QColor(0x66, 0x66, 0x66));
        m_refreshLabel->setTextAlignment(Qt::AlignHCenter);
        m_refreshLabel->setAutoresizing(View::FlexibleWidth);
    }
    m_refreshHeader->setFrame(QRectF(0, -kRefreshHeight, frame().width(), kRefreshHeight));
    m_refreshLabel->setFrame(QRectF(0, 0, frame().width(), kRefreshHeight));
    m_refreshHeader->show();
    updateRefreshText();
}

void TableView::removeRefreshHeader()
{
    endRefreshing();
    if (m_refreshHeader) {
        m_refreshHeader->deleteLater();
        m_refreshHeader = nullptr;
        m_refreshLabel = nullptr;
    }
}

qreal TableView::pullRoom() const
{
    return hasRefreshHeader() && !m_refreshing ? kRefreshTrigger * 2 : 0;
}

void TableView::updateRefreshText()
{
    if (!m_refreshLabel)
        return;
    if (m_refreshing)
        m_refreshLabel->setText(QStringLiteral("正在刷新数据中..."));
    else if (contentOffset().y() <= -kRefreshTrigger)
        m_refreshLabel->setText(QStringLiteral("松开立即刷新"));
    else
        m_refreshLabel->setText(QStringLiteral("下拉可以刷新"));
}

void TableView::dragEnded()
{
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
    insets.setTop(kRefreshHeight);
    setContentInsets(insets);
    updateRefreshText();
    setContentOffset(QPointF(contentOffset().x(), -kRefreshHeight), Animation::isEnabled());
    emit refreshTriggered();
}

void TableView::endRefreshing()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    EdgeInsets insets = contentInsets();
    insets.setTop(0);
    setContentInsets(insets);
    updateRefreshText();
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
    setContentOffset(contentOffset());
}

void TableView::setLoadMoreHidden(bool hidden)
{
    m_loadMoreHidden = hidden;
    updateContentSize();
    setContentOffset(contentOffset());
    layoutVisible();
}

void TableView::endLoadingMore()
{
    m_loadingMore = false;
    if (m_loadMoreLabel)
        m_loadMoreLabel->setText(QStringLiteral("上拉加载更多"));
}

void TableView::placeLoadMoreFooter()
{
    if (!m_loadMoreFooter)
        return;
    const qreal top = rowsBottom() + (m_tableFooter ? m_tableFooter->frame().height() : 0);
    m_loadMoreFooter->setFrame(QRectF(0, top, frame().width(), kLoadMoreHeight));
    m_loadMoreLabel->setFrame(QRectF(0, 0, frame().width(), kLoadMoreHeight));
    m_loadMoreFooter->setHidden(m_loadMoreHidden);
}

void TableView::checkLoadMore()
{
    updateRefreshText();
    if (!m_loadMoreFooter || m_loadMoreHidden || m_loadingMore || m_refreshing)
        return;
    int rows = 0;
    for (const Section &section : m_sections)
        rows += int(section.heights.size());
    if (rows == 0 || !m_loadMoreFooter)
        return;
    if (contentOffset().y() + frame().height() < m_loadMoreFooter->frame().top())
        return;
    m_loadingMore = true;
    m_loadMoreLabel->setText(QStringLiteral("正在加载更多的数据..."));
    emit loadMoreTriggered();
}

} // namespace ui
