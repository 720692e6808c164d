/*
 * Lists the customer sources page by page through the shared list base, sending the paging keys
 * unchanged. Tapping a source pushes a channel list for it and forwards that list's chosen-channel
 * signal as its own.
 */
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

void SVCustomSourceListController::requestPage(QObject *receiver)
{
    KMBaseReq::getChannelTypesWithParamer(pageKeys(), receiver, pageCompletion(m_sourceItems));
}

void SVCustomSourceListController::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    table->deselectRow(path, true);
    // Without a navigation controller there is nowhere to push, so the tap only deselects.
    if (path.row < 0 || path.row >= m_sourceItems.size() || !navigationController())
        return;
    auto *channels = new SVCustomChannelListController(m_sourceItems.at(path.row));
    // A signal-to-signal connection, so the opener hears the channel without holding the channel
    // list, which pops both lists right after emitting.
    connect(channels, &SVCustomChannelListController::customSourceChannelSelect, this,
            &SVCustomSourceListController::customSourceChannelSelect);
    navigationController()->pushViewController(channels, true);
}
