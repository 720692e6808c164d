#include "SVCustomListController.h"

#include "SVCustomChannelCell.h"
#include "UIView+KMHUD.h"

#include "NavigationController.h"

namespace {

constexpr double kToastSeconds = 1.2;

} // namespace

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
    m_tableView->addLoadMoreFooter();
    m_tableView->setLoadMoreHidden(true);
    connect(m_tableView, &ui::TableView::refreshTriggered, this, &SVCustomListController::loadData);
    connect(m_tableView, &ui::TableView::loadMoreTriggered, this,
            &SVCustomListController::loadMoreData);
    m_tableView->setSource(this);
    viewDidLayoutSubviews();
}

void SVCustomListController::viewDidLayoutSubviews()
{
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void SVCustomListController::loadData()
{
    m_curPage = 1;
    startRequest(false);
}

void SVCustomListController::loadMoreData()
{
    ++m_curPage;
    startRequest(true);
}

void SVCustomListController::startRequest(bool loadMore)
{
    // A pull overtaking a load-more (or the other way round) leaves the
    // older answer unread, so pages never mix.
    requestPage(++m_request, loadMore);
}

QVariantMap SVCustomListController::pageKeys() const
{
    return {{QStringLiteral("current"), QString::number(m_curPage)},
            {QStringLiteral("rowCount"), QString::number(kPageSize)}};
}

bool SVCustomListController::isCurrent(quint64 request) const
{
    if (request != m_request)
        return false;
    ui::NavigationController *navigation = navigationController();
    return navigation &&
           navigation->viewControllers().contains(const_cast<SVCustomListController *>(this));
}

void SVCustomListController::pageArrived(int received)
{
    m_tableView->reloadData();
    m_tableView->endRefreshing();
    m_tableView->endLoadingMore();
    m_tableView->setLoadMoreHidden(received < kPageSize);
    sv_hideHUD(view());
}

void SVCustomListController::pageFailed(bool loadMore, const QString &message)
{
    // The next load-more asks the failed page again.
    if (loadMore)
        --m_curPage;
    m_tableView->endRefreshing();
    m_tableView->endLoadingMore();
    sv_showError(view(), message, kToastSeconds);
}

int SVCustomListController::numberOfRows(ui::TableView *, int)
{
    return rowCount();
}

ui::TableViewCell *SVCustomListController::cellForRow(ui::TableView *table,
                                                      const ui::IndexPath &path)
{
    auto *cell = static_cast<SVCustomChannelCell *>(
        table->dequeueReusableCell(SVCustomChannelCell::kIdentifier, path));
    cell->configTitle(rowTitle(path.row));
    cell->setAccessory(rowsDisclose() ? ui::TableViewCell::Accessory::DisclosureIndicator
                                      : ui::TableViewCell::Accessory::None);
    return cell;
}
