#pragma once

#include "KMGiftModels.h"
#include "SVCustomListController.h"

// The channels of one customer source. Picking one hands it, named after its
// source, to whoever opened the source list, and takes both lists off the
// navigation stack in one step.
class SVCustomChannelListController : public SVCustomListController
{
    Q_OBJECT
public:
    explicit SVCustomChannelListController(const SVSourceItem &sourceItem,
                                           QObject *parent = nullptr);

    SVSourceItem sourceItem() const { return m_sourceItem; }
    QList<SVChannelItem> channelItems() const { return m_channelItems; }

    void didSelectRow(ui::TableView *table, const ui::IndexPath &path) override;

signals:
    // Emitted before the lists leave the stack, with sourceName set.
    void customSourceChannelSelect(const SVChannelItem &channel);

protected:
    void viewDidLoad() override;
    void requestPage(QObject *receiver) override;
    int rowCount() const override { return int(m_channelItems.size()); }
    QString rowTitle(int row) const override { return m_channelItems.value(row).name; }

private:
    SVSourceItem m_sourceItem;
    QList<SVChannelItem> m_channelItems;
};
