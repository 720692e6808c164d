#pragma once

#include "KMCustomerModels.h"
#include "KMListPager.h"
#include "KMMoneyLabel.h"
#include "KMReply.h"
#include "KMTurnCashRecordPage.h"

#include "ImageView.h"
#include "Label.h"
#include "TableView.h"
#include "ViewController.h"

// The tickets whose deposit was turned into cash, per expo, with the expo's
// total. The expo is picked from a drop-down menu at the top; records come
// 30 a page with pull-to-refresh and load-more. The expo list is kept in the
// account's "LimitActivityList" archive, shared with the owner list.
class KMTurnCashRecordController : public ui::ViewController, public ui::TableViewSource
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;

    explicit KMTurnCashRecordController(QObject *parent = nullptr);

    ui::View *topView() const { return m_topView; }
    ui::Label *topLabel() const { return m_topLabel; }
    ui::ImageView *topIndictorView() const { return m_topIndictorView; }
    ui::View *topMenuContainerView() const { return m_topMenuContainerView; }
    ui::TableView *topMenuTableView() const { return m_topMenuTableView; }
    ui::TableView *tableView() const { return m_tableView; }
    ui::View *bottomView() const { return m_bottomView; }
    KMMoneyLabel *bottomSumLabel() const { return m_bottomSumLabel; }

    // Empty mId until an activity is current.
    KMActivityListModel activityItem() const { return m_activityItem; }
    QList<KMActivityListModel> activityList() const { return m_activityList; }
    QList<KMTurnCashRecordItem> dataList() const { return m_dataList; }
    // The page a load-more asks for next.
    int currentPage() const { return m_pager.nextPage(); }
    bool isTopMenuShow() const { return m_isTopMenuShow; }

    // Opens or closes the activity menu.
    void didTapTopView();

    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    void didSelectRow(ui::TableView *table, const ui::IndexPath &path) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();
    void autoLoadData();
    void requestForActivityListWithShowHud(bool showHud);
    void activityListArrived(const KMReply<QList<KMActivityListModel>> &reply, bool showHud);
    void setupCurrentActivityInfo(const KMActivityListModel &activity);
    void reqForDataList(bool loadMore);
    void pageArrived(const KMTurnCashRecordPage &page);
    void pageFailed(const QString &message);
    void setupCurrentActivityMoney(const QString &total);

    ui::View *m_topView = nullptr;
    ui::Label *m_topLabel = nullptr;
    ui::ImageView *m_topIndictorView = nullptr;
    ui::View *m_topMenuContainerView = nullptr;
    ui::TableView *m_topMenuTableView = nullptr;
    ui::TableView *m_tableView = nullptr;
    ui::View *m_bottomView = nullptr;
    ui::View *m_bottomLine = nullptr;
    ui::Label *m_bottomCaption = nullptr;
    KMMoneyLabel *m_bottomSumLabel = nullptr;

    KMActivityListModel m_activityItem;
    QList<KMActivityListModel> m_activityList;
    QList<KMTurnCashRecordItem> m_dataList;
    // The activity whose records dataList holds.
    QString m_dataFairId;
    bool m_isTopMenuShow = false;
    // The counter moves only when a page arrives, so a failed reload leaves
    // load-more on the page after the rows still shown.
    KMListPager m_pager{this, kPageSize, KMListPager::FailedFirstPage::KeepsPlace};
};
