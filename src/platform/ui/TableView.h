#pragma once

#include "ScrollView.h"

#include <QHash>
#include <QMap>

#include <compare>
#include <optional>
#include <vector>

namespace ui {

class ImageView;
class Label;
class TableView;

struct IndexPath
{
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath &) const = default;
};

// One row of a table. Screens add their views to contentView(); the three
// standard views are made on first use.
class TableViewCell : public View
{
    Q_OBJECT
public:
    enum class Style { Default, Value1, Subtitle };
    enum class SelectionStyle { None, Default };
    enum class Accessory { None, DisclosureIndicator, Checkmark };

    explicit TableViewCell(Style style = Style::Default, const QString &reuseIdentifier = {});

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    View *contentView() const { return m_content; }
    Label *textLabel();
    Label *detailTextLabel();
    ImageView *imageView();
    Accessory accessory() const { return m_accessory; }
    void setAccessory(Accessory accessory);
    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);
    // Runs when the table takes the cell back for another row.
    virtual void prepareForReuse() {}

    // Set by the table.
    void setSeparator(bool visible, const QColor &color, const EdgeInsets &insets);

protected:
    void layoutSubviews() override;
    void draw(QPainter &painter) override;

private:
    Style m_style;
    QString m_reuseIdentifier;
    View *m_selectedBackground;
    View *m_content;
    View *m_separator = nullptr;
    EdgeInsets m_separatorInsets;
    Label *m_text = nullptr;
    Label *m_detail = nullptr;
    ImageView *m_image = nullptr;
    Accessory m_accessory = Accessory::None;
    SelectionStyle m_selectionStyle = SelectionStyle::Default;
    bool m_selected = false;
};

// What a table shows; the screen implements it and keeps it alive as long as
// the table.
class TableViewSource
{
public:
    virtual ~TableViewSource() = default;
    virtual int numberOfSections(TableView *) { return 1; }
    virtual int numberOfRows(TableView *table, int section) = 0;
    virtual TableViewCell *cellForRow(TableView *table, const IndexPath &path) = 0;
    // TableView::kAutomaticHeight: the cell's sizeThatFits() decides.
    virtual qreal heightForRow(TableView *table, const IndexPath &path);
    virtual qreal heightForHeader(TableView *table, int section);
    virtual qreal heightForFooter(TableView *table, int section);
    // A new view each time (the table keeps it until the next reload); or a
    // title, shown in a plain label; or nothing.
    virtual View *viewForHeader(TableView *, int) { return nullptr; }
    virtual View *viewForFooter(TableView *, int) { return nullptr; }
    virtual QString titleForHeader(TableView *, int) { return {}; }
    virtual void didSelectRow(TableView *, const IndexPath &) {}
};

// A list of rows in sections. Only the rows on screen have cells: cells that
// scroll out are kept by reuse identifier and handed out again by
// dequeueReusableCell(), so a list of any length costs a screenful of widgets.
class TableView : public ScrollView
{
    Q_OBJECT
public:
    enum class Style { Plain, Grouped };
    enum class ScrollPosition { None, Top, Middle, Bottom };
    enum class SeparatorStyle { None, SingleLine };
    static constexpr qreal kAutomaticHeight = -1;

    explicit TableView(Style style = Style::Plain, View *superview = nullptr);
    ~TableView() override;

    Style style() const { return m_style; }
    void setSource(TableViewSource *source);
    TableViewSource *source() const { return m_source; }

    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);
    // Used for automatic rows until their cell has been measured.
    void setEstimatedRowHeight(qreal height) { m_estimatedRowHeight = height; }
    qreal sectionHeaderHeight() const { return m_headerHeight; }
    void setSectionHeaderHeight(qreal height) { m_headerHeight = height; }
    qreal sectionFooterHeight() const { return m_footerHeight; }
    void setSectionFooterHeight(qreal height) { m_footerHeight = height; }
    void setSeparatorStyle(SeparatorStyle style);
    void setSeparatorColor(const QColor &color);
    void setSeparatorInsets(const EdgeInsets &insets);
    void setTableHeaderView(View *view);
    View *tableHeaderView() const { return m_tableHeader; }
    void setTableFooterView(View *view);
    View *tableFooterView() const { return m_tableFooter; }

    void registerCell(const QString &identifier, std::function<TableViewCell *()> factory);
    // A free cell of that identifier, or nullptr.
    TableViewCell *dequeueReusableCell(const QString &identifier);
    // A free cell, or a new one from the registration.
    TableViewCell *dequeueReusableCell(const QString &identifier, const IndexPath &path);

    // Every row of a reloaded section keeps the item it shows (for the touch
    // rules, View::listItem()) when the section has as many rows as before;
    // its rows show new items otherwise. Section headers and footers, made
    // anew, keep theirs while the list has as many sections.
    void reloadData();
    void reloadSections(const QList<int> &sections);
    void reloadRows(const QList<IndexPath> &paths);
    // Rows the source has just inserted (their paths as they are now) or
    // removed (as they were): the rows after them move, sliding into their
    // new places with the row animation when `animated`, and keep their items.
    void insertRows(const QList<IndexPath> &paths, bool animated);
    void deleteRows(const QList<IndexPath> &paths, bool animated);

    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRows(int section) const;
    QRectF rectForRow(const IndexPath &path) const;
    QRectF rectForHeader(int section) const;
    QRectF rectForFooter(int section) const;
    std::optional<IndexPath> indexPathForRow(const QPointF &contentPoint) const;
    // Only rows on screen have a cell.
    TableViewCell *cellForRow(const IndexPath &path) const;
    QList<TableViewCell *> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    View *headerView(int section) const;
    View *footerView(int section) const;
    void scrollToRow(const IndexPath &path, ScrollPosition position, bool animated);

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    std::optional<IndexPath> selectedRow() const { return m_selected; }
    // From code: no didSelectRow.
    void selectRow(const IndexPath &path, bool animated, ScrollPosition position);
    void deselectRow(const IndexPath &path, bool animated);

    // Pull-to-refresh: dragging the list down past its top reports refreshTriggered().
    void addRefreshHeader();
    bool hasRefreshHeader() const { return m_refreshHeader != nullptr; }
    void removeRefreshHeader();
    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return m_refreshing; }

    // Load-more: scrolling the end of the list into view reports
    // loadMoreTriggered() once, until endLoadingMore().
    void addLoadMoreFooter();
    bool hasLoadMoreFooter() const { return m_loadMoreFooter != nullptr; }
    void removeLoadMoreFooter();
    void setLoadMoreHidden(bool hidden);
    bool isLoadMoreHidden() const { return m_loadMoreHidden; }
    bool isLoadingMore() const { return m_loadingMore; }
    void endLoadingMore();

signals:
    void refreshTriggered();
    void loadMoreTriggered();

protected:
    void layoutSubviews() override;
    void contentOffsetChanged() override;
    void tappedAt(const QPointF &point) override;
    qreal pullRoom() const override;
    void dragEnded() override;

private:
    enum class RowHeight : char {
        Estimated,  // the estimate, until the row shows
        Remembered, // measured before the last reload; measured again when it shows
        Measured,   // measured, or given by the source
    };
    struct Section
    {
        qreal top = 0;
        qreal header = 0;
        qreal footer = 0;
        std::vector<qreal> heights;
        std::vector<RowHeight> heightKinds;
        std::vector<qreal> rowTops; // size rows + 1
        std::vector<quint64> items; // what each row shows (View::listItem())
        quint64 headerItem = 0;
        quint64 footerItem = 0;
    };

    void computeMetrics();
    // The source's height, or the automatic one.
    qreal headerHeightFor(int section);
    qreal footerHeightFor(int section);
    // Each row's height from the source, else as measured before the reload
    // (`before`, the section then), else the estimate.
    void setRowHeights(Section &section, int s, int rows, const Section *before);
    // Measures again and lays out what shows, after the cells were recycled.
    void finishReload();
    void recomputeTops(int fromSection);
    void updateContentSize();
    void layoutVisible();
    // Places what shows; true when a row measured anew changed its height.
    bool placeRows();
    void placeSectionViews(qreal top, qreal bottom);
    // The rows that show between the content's `top` and `bottom`.
    QList<IndexPath> rowsBetween(qreal top, qreal bottom) const;
    void recycleCellsBut(const QList<IndexPath> &needed);
    // The row's cell, from the source when it has none yet; nullptr when
    // the source gives none.
    TableViewCell *cellToShow(const IndexPath &path);
    // Measures an automatic row not measured since the last reload; true
    // when its height changed.
    bool measureRow(TableViewCell *cell, const IndexPath &path, qreal width);
    void placeCell(TableViewCell *cell, const IndexPath &path, qreal width);
    void placeSupplementary(bool header, int section, qreal top, qreal height, bool visible);
    // The row whose cell holds the field being edited.
    std::optional<IndexPath> editingRow() const;
    // Adds the row being edited to the `rows` that get cells.
    void addEditingRow(QList<IndexPath> &rows) const;
    // The row being edited, when a reload of the `affected` rows keeps it; a
    // row the reload takes away ends its editing first.
    std::optional<IndexPath> keepEditingRow(const std::function<bool(const IndexPath &)> &affected);
    // Takes back the cells of the `affected` rows, but the one being edited.
    void recycleVisible(const std::function<bool(const IndexPath &)> &affected);
    // A removed row being edited ends its editing first.
    void endEditingInRemovedRows(const QList<IndexPath> &removed);

    using SectionRows = QHash<int, QList<int>>; // rows by section
    void changeRows(QList<IndexPath> paths, bool inserted, bool animated);
    // Each row once, sorted, by section; a row of a section the table lacks is left out.
    SectionRows rowsBySection(QList<IndexPath> paths) const;
    QHash<quint64, qreal> rowTopsByItem() const;
    void insertRowMetrics(const SectionRows &inserted);
    void removeRowMetrics(const SectionRows &removed);
    // Moves the cells of the rows that stay to their new paths, and returns
    // those of the rows removed.
    QList<TableViewCell *> moveVisibleCells(const SectionRows &changed, bool inserted);
    void moveSelection(const SectionRows &changed, bool inserted);
    // Fades out the `leaving` cells and slides the others from where their
    // items were (`tops`), or fades them in.
    void slideRows(const QList<TableViewCell *> &leaving, const QHash<quint64, qreal> &tops,
                   bool animated);

    void recycle(TableViewCell *cell);
    void dropSupplementaryViews();
    void checkLoadMore();
    void updateRefreshText();
    qreal rowsBottom() const;
    void placeLoadMoreFooter();

    Style m_style;
    TableViewSource *m_source = nullptr;
    qreal m_rowHeight = 44;
    qreal m_estimatedRowHeight = 44;
    qreal m_headerHeight;
    qreal m_footerHeight;
    SeparatorStyle m_separatorStyle = SeparatorStyle::SingleLine;
    QColor m_separatorColor = QColor(0xc8, 0xc7, 0xcc);
    EdgeInsets m_separatorInsets = EdgeInsets(15, 0, 0, 0);
    QPointer<View> m_tableHeader;
    QPointer<View> m_tableFooter;
    std::vector<Section> m_sections;
    QMap<IndexPath, TableViewCell *> m_visible;
    QHash<QString, QList<TableViewCell *>> m_pool;
    QHash<QString, std::function<TableViewCell *()>> m_factories;
    QHash<int, QPointer<View>> m_headers;
    QHash<int, QPointer<View>> m_footers;
    std::optional<IndexPath> m_selected;
    bool m_allowsSelection = true;
    bool m_inLayout = false;
    bool m_reloading = false;

    View *m_refreshHeader = nullptr;
    Label *m_refreshLabel = nullptr;
    bool m_refreshing = false;
    View *m_loadMoreFooter = nullptr;
    Label *m_loadMoreLabel = nullptr;
    bool m_loadMoreHidden = false;
    bool m_loadingMore = false;
};

} // namespace ui
