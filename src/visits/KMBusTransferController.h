#pragma once

#include "KMFairModels.h"
#include "KMListPager.h"
#include "KMVisitModels.h"
#include "QVBOptionSelectView.h"

#include "Label.h"
#include "TableView.h"
#include "TextField.h"
#include "ViewController.h"

#include <memory>

namespace ui {
class ImageView;
} // namespace ui

// The owners booked on the staff member's pick-up bus, per expo and pick-up
// date, 30 a page; an owner who has not arrived yet can be called through a
// virtual number. Opened by the main menu (its bar reads like the owner list).
class KMBusTransferController : public ui::ViewController, public ui::TableViewSource
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;

    explicit KMBusTransferController(QObject *parent = nullptr);
    ~KMBusTransferController() override;

    ui::TextField *activityField() const { return m_activityField; }
    ui::TextField *dateField() const { return m_dateField; }
    ui::Label *tipLabel() const { return m_tipLabel; }
    ui::TableView *aTableView() const { return m_aTableView; }
    // Made on the first tap of their field.
    QVBOptionSelectView *activityListView() const { return m_activityListView.get(); }
    QVBOptionSelectView *dateListView() const { return m_dateListView.get(); }

    QList<KMFairItem> fairItems() const { return m_fairItems; }
    // Empty fairId until an expo is chosen; empty value for an expo without dates.
    KMFairItem selectedFairItem() const { return m_selectedFairItem; }
    KMFairDateItem selectedDateItem() const { return m_selectedDateItem; }
    int curIndexPage() const { return m_pager.page(); }
    QList<KMBusCustomer> customers() const { return m_customers; }

    void requestFairList();
    void loadData();
    void loadMoreData();
    void displayActivityListIfNeeded();
    void displayDateListIfNeeded();
    void callCustomer(const KMBusCustomer &customer);

    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();
    // A field that opens a list, with the list's arrow (`arrow`) at its right end.
    ui::TextField *makeDropDownField(ui::ImageView *&arrow);
    void showChoice(ui::TextField *field, const QString &text);
    // For a row of fields that wide.
    qreal dateFieldWidth(qreal rowWidth) const;
    QVBOptionSelectView *makeOptionView(std::function<QString(int)> title,
                                        std::function<int()> count);
    // Drops the list from the field, wide enough for `texts` (its rows).
    void showBelow(QVBOptionSelectView *list, ui::TextField *field, const QStringList &texts);
    void chooseFair(int row);
    void chooseDate(int row);
    void requestPage(QObject *receiver);
    void pageArrived(int page, const QList<KMBusCustomer> &rows, const QString &pickName);
    void pageFailed(int page, const QString &message);
    void showNoData(bool withInset);
    // The expo and date the owners shown belong to.
    QString selectionKey() const;

    ui::TextField *m_activityField = nullptr;
    ui::TextField *m_dateField = nullptr;
    ui::ImageView *m_activityArrow = nullptr;
    ui::ImageView *m_dateArrow = nullptr;
    ui::Label *m_tipLabel = nullptr;
    ui::TableView *m_aTableView = nullptr;
    std::unique_ptr<QVBOptionSelectView> m_activityListView;
    std::unique_ptr<QVBOptionSelectView> m_dateListView;

    QList<KMFairItem> m_fairItems;
    KMFairItem m_selectedFairItem;
    KMFairDateItem m_selectedDateItem;
    QList<KMBusCustomer> m_customers;
    QString m_customersKey;
    // One page request at a time: an older page of another expo or date must
    // not land in this one.
    KMListPager m_pager{this, kPageSize};
    bool m_fairsLoading = false;
};
