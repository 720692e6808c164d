#pragma once

#include "KMGiftModels.h"
#include "SVCustomListController.h"

// The customer sources ("客户来源"); a source opens the list of its channels.
// The new-owner form opens it and hears the picked channel from it.
class SVCustomSourceListController : public SVCustomListController
{
    Q_OBJECT
public:
    explicit SVCustomSourceListController(QObject *parent = nullptr);

    QList<SVSourceItem> sourceItems() const { return m_sourceItems; }

    void didSelectRow(ui::TableView *table, const ui::IndexPath &path) override;

signals:
    // The channel picked on a channel list opened from here.
    void customSourceChannelSelect(const SVChannelItem &channel);

protected:
    void viewDidLoad() override;
    void requestPage(QObject *receiver) override;
    int rowCount() const override { return int(m_sourceItems.size()); }
    QString rowTitle(int row) const override { return m_sourceItems.value(row).name; }
    bool rowsDisclose() const override { return true; }

private:
    QList<SVSourceItem> m_sourceItems;
};
