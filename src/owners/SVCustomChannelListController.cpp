/*
 * Lists the channels of one source. viewDidLoad titles the screen after the source and loads the
 * first page under a spinner. requestPage adds the source id to the shared paging keys. A tap
 * sends the chosen channel and pops back past the source list.
 */
#include "SVCustomChannelListController.h"

#include "KMCustomerReq.h"
#include "UIView+KMHUD.h"

#include "NavigationController.h"

SVCustomChannelListController::SVCustomChannelListController(const SVSourceItem &sourceItem,
                                                             QObject *parent)
    : SVCustomListController(parent), m_sourceItem(sourceItem)
{}

void SVCustomChannelListController::viewDidLoad()
{
    setTitle(m_sourceItem.name);
    view()->setBackgroundColor(Qt::white);
    setupViews();
    sv_showActivity(view());
    loadData();
}

void SVCustomChannelListController::requestPage(QObject *receiver)
{
    QVariantMap keys = pageKeys();
    keys.insert(QStringLiteral("type_id"), m_sourceItem.sourceId);
    KMBaseReq::getChannelItemsWithParamer(keys, receiver, pageCompletion(m_channelItems));
}

void SVCustomChannelListController::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    table->deselectRow(path, true);
    // A row outside the loaded items only deselects.
    if (path.row < 0 || path.row >= m_channelItems.size())
        return;
    SVChannelItem channel = m_channelItems.at(path.row);
    // The channel is copied and given its source's name before it is sent, so the stored item is
    // left unchanged.
    channel.sourceName = m_sourceItem.name;
    emit customSourceChannelSelect(channel);
    ui::NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    // This list and the source list under it.
    QList<ui::ViewController *> stack = navigation->viewControllers();
    // Drops the top two controllers. A stack of form, source list and channel list leaves only the
    // form; a stack of fewer than two becomes empty.
    stack.resize(qMax<qsizetype>(0, stack.size() - 2));
    navigation->setViewControllers(stack, true);
}
