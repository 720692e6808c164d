#include "SVCustomSourceListController.h"

#include "KMCustomerReq.h"
#include "SVCustomChannelListController.h"
#include "UIView+KMHUD.h"

#include "NavigationController.h"

SVCustomSourceListController::SVCustomSourceListController(QObject *parent)
    : SVCustomListController(parent)
{}

void SVCustomSourceListController::viewDidLoad()
{
    setTitle(QStringLiteral("客户来源"));
    view()->setBackgroundColor(Qt::white);
    setupViews();
    sv_showActivity(view());
    loadData();
}

void SVCustomSourceListController::requestPage(quint64 request, bool loadMore)
{
    KMBaseReq::getChannelTypesWithParamer(
        pageKeys(), this, [this, request, loadMore](const KMReply<QList<SVSourceItem>> &reply) {
            if (!isCurrent(request))
                return;
            if (!reply.ok) {
                pageFailed(loadMore, reply.message);
                return;
            }
            if (loadMore)
                m_sourceItems += reply.value;
            else
                m_sourceItems = reply.value;
            pageArrived(int(reply.value.size()));
        });
}

void SVCustomSourceListController::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    table->deselectRow(path, true);
    if (path.row < 0 || path.row >= m_sourceItems.size() || !navigationController())
        return;
    auto *channels = new SVCustomChannelListController(m_sourceItems.at(path.row));
    connect(channels, &SVCustomChannelListController::customSourceChannelSelect, this,
            &SVCustomSourceListController::customSourceChannelSelect);
    navigationController()->pushViewController(channels, true);
}
