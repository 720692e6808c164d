#pragma once

#include "KMCustomerModels.h"
#include "KMListPager.h"

#include "TableView.h"
#include "ViewController.h"

#include <QPointer>
#include <QString>

// The owners of one expo who will not attend, 30 a page, each with a call
// button. Opened by the follow-up hub; it only reads.
class KMUnAttendController : public ui::ViewController, public ui::TableViewSource
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;

    explicit KMUnAttendController(const QString &fairId, QObject *parent = nullptr);

    QString fairId() const { return m_fairId; }
    int curIndexPage() const { return m_pager.page(); }
    QList<KMCustomerModel> customers() const { return m_customers; }
    ui::TableView *tableView() const { return m_tableView; }

    void loadData();
    void loadMoreData();
    void callCustomer(const KMCustomerModel &customer);

    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();
    void requestPage(QObject *receiver);

    QString m_fairId;
    QList<KMCustomerModel> m_customers;
    QPointer<ui::TableView> m_tableView;
    KMListPager m_pager{this, kPageSize};
};
