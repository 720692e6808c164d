#pragma once

#include "KMCustomerInputCell.h"
#include "KMCustomerModels.h"
#include "KMListPager.h"
#include "KMReply.h"

#include "TableView.h"
#include "ViewController.h"

#include <QStringList>

#include <memory>

class QVBOptionSelectView;

namespace ui {
class View;
} // namespace ui

// The owners (outreach tickets) the signed-in staff member registered for one
// activity, optionally narrowed to a ticket number, page by page. Opened by
// the main menu and settings. The activities come from the account's
// "LimitActivityList" archive, shared with the turn-to-cash records.
class KMMyCustomerVC : public ui::ViewController, public ui::TableViewSource
{
    Q_OBJECT
public:
    explicit KMMyCustomerVC(QObject *parent = nullptr);
    ~KMMyCustomerVC() override;

    ui::TableView *topTableView() const { return m_topTableView; }
    ui::TableView *bottomTableView() const { return m_bottomTableView; }
    // Row 0 "输入票号" (its text is the ticket-number filter), row 1 "活动名称"
    // (its activityItem is the chosen activity).
    KMCustomerInputModelPtr kmTicketItem() const { return m_kmTicketItem; }
    KMCustomerInputModelPtr kmTicketListItem() const { return m_kmTicketListItem; }
    QList<KMCustomerModel> bottomDataSource() const { return m_bottomDataSource; }
    // The page a load-more asks for next.
    int currentPage() const { return m_pager.nextPage(); }
    // Made on first use.
    QVBOptionSelectView *optionSelectView() const { return m_optionSelectView.get(); }
    QVBOptionSelectView *operateCustomerView() const { return m_operateCustomerView.get(); }
    QList<KMActivityListModel> optionDataSource() const { return m_optionDataSource; }
    KMCustomerModel operateCustomer() const { return m_operateCustomer; }

    // The search button: page 1 of the chosen activity and ticket number.
    void searchBtnClick();
    void didClickSannerBtn();
    void didClickActivityListBtn();

    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForHeader(ui::TableView *table, int section) override;
    ui::View *viewForHeader(ui::TableView *table, int section) override;
    void didSelectRow(ui::TableView *table, const ui::IndexPath &path) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void configNavigationItem();
    void setupTables();
    void setupRowModels();
    void autoLoadData();
    void chooseActivity(const KMActivityListModel &activity);
    void requestForActivityListWithShowHud(bool showHud, bool isAutoSearch);
    void activityListArrived(const KMReply<QList<KMActivityListModel>> &reply, bool showHud,
                             bool isAutoSearch);
    void startSearchListWithIsAdd(bool isAdd);
    void pageArrived(const KMPage<KMCustomerModel> &page);
    void pageFailed(const QString &message);
    void performRowAction(KMRowAction action);
    void ticketNumberEndEditing(const KMCustomerInputModelPtr &model, const QString &text);
    void showOptionView(const QList<KMActivityListModel> &activities);
    void animateActivityArrow(bool normal);
    QVBOptionSelectView *makeOptionSelectView();
    void showOperateView(const KMCustomerModel &customer, ui::View *operateBtn);
    QVBOptionSelectView *makeOperateCustomerView();
    void operateCustomerForCustomerEidt();
    void pushNewCustomer();

    ui::TableView *m_topTableView = nullptr;
    ui::TableView *m_bottomTableView = nullptr;
    QList<KMCustomerInputModelPtr> m_topDataSource;
    QList<KMCustomerModel> m_bottomDataSource;
    KMCustomerInputModelPtr m_kmTicketItem;
    KMCustomerInputModelPtr m_kmTicketListItem;
    std::unique_ptr<QVBOptionSelectView> m_optionSelectView;
    QList<KMActivityListModel> m_optionDataSource;
    std::unique_ptr<QVBOptionSelectView> m_operateCustomerView;
    QStringList m_operateCustomerDataSource;
    KMCustomerModel m_operateCustomer;
    // One owner request at a time: a late page of an earlier search never
    // lands in the list of a later one. The page size comes with each answer.
    KMListPager m_pager{this, 0};
};
