/*
 * Implements the shared paged list. setupViews builds the table, registers its one cell type,
 * connects pull-to-refresh and load-more to loadData and loadMoreData, and makes the controller
 * the table's source. Each load takes a receiver from the pager and passes it to the subclass's
 * requestPage. The subclass sends pageCompletion with the request; that completion feeds the rows
 * into the pager or reports the failure. Row counts and titles come from the subclass.
 */
#include "SVCustomListController.h"

#include "SVCustomChannelCell.h"
#include "UIView+KMHUD.h"

SVCustomListController::SVCustomListController(QObject *parent) : ui::ViewController(parent)
{}

void SVCustomListController::setupViews()
{
    m_tableView = new ui::TableView(ui::TableView::Style::Plain, view());
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    m_tableView->setRowHeight(55);
    m_tableView->setTableFooterView(new ui::View(QRectF()));
    m_tableView->registerCell(SVCustomChannelCell::kIdentifier,
                              [] { return new SVCustomChannelCell; });
    m_tableView->addRefreshHeader();
    m_pager.setTableView(m_tableView);
    connect(m_tableView, &ui::TableView::refreshTriggered, this, &SVCustomListController::loadData);
    connect(m_tableView, &ui::TableView::loadMoreTriggered, this,
            &SVCustomListController::loadMoreData);
    m_tableView->setSource(this);
    // Sizes the table to the view at once, before any layout pass has run.
    viewDidLayoutSubviews();
}

void SVCustomListController::viewDidLayoutSubviews()
{
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void SVCustomListController::loadData()
{
    // reload() supplies the receiver for a fresh first page, and the answer goes to that receiver.
    requestPage(m_pager.reload());
}

void SVCustomListController::loadMoreData()
{
    // A null receiver means the pager declines another page, and then nothing is sent.
    if (QObject *receiver = m_pager.loadMore())
        requestPage(receiver);
}

QVariantMap SVCustomListController::pageKeys() const
{
    // Page and size are sent as strings. For example, the second page sends current "2" and
    // rowCount "30".
    return {{QStringLiteral("current"), QString::number(m_pager.page())},
            {QStringLiteral("rowCount"), QString::number(kPageSize)}};
}

void SVCustomListController::pageArrived()
{
    // Hides the spinner that viewDidLoad shows for the first load.
    sv_hideHUD(view());
}

void SVCustomListController::pageFailed(const QString &message)
{
    // The next load-more asks the failed page again.
    m_pager.failed();
    sv_showError(view(), message, kToastSeconds);
}

int SVCustomListController::numberOfRows(ui::TableView *, int)
{
    return rowCount();
}

ui::TableViewCell *SVCustomListController::cellForRow(ui::TableView *table,
                                                      const ui::IndexPath &path)
{
    // The cast holds because setupViews registers only SVCustomChannelCell under this identifier.
    auto *cell = static_cast<SVCustomChannelCell *>(
        table->dequeueReusableCell(SVCustomChannelCell::kIdentifier, path));
    cell->configTitle(rowTitle(path.row));
    // The accessory is set on every reuse, so a reused cell never keeps the previous row's
    // setting.
    cell->setAccessory(rowsDisclose() ? ui::TableViewCell::Accessory::DisclosureIndicator
                                      : ui::TableViewCell::Accessory::None);
    return cell;
}
