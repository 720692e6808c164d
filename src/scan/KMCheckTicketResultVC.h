#pragma once

#include "KMCustomerInputCell.h"

#include "KMCheckTicketModels.h"

#include "TableView.h"
#include "ViewController.h"

#include <QPointer>

#include <memory>

class QVBOptionSelectView;
class KMCheckTkResultHead;

namespace ui {
class Button;
}

// The outcome of a passed (or refund-declined) check at an owner gate: the
// result head over a small form where the staff member may put the ticket in
// a category, say how many people it let in and write a note. "继续检票"
// sends what was entered and goes back to the scanner.
class KMCheckTicketResultVC : public ui::ViewController, private ui::TableViewSource
{
    Q_OBJECT
public:
    explicit KMCheckTicketResultVC(QObject *parent = nullptr);
    ~KMCheckTicketResultVC() override;

    // Set by the opener before the push.
    KMCheckTicketResultModel resultModel() const { return m_resultModel; }
    void setResultModel(const KMCheckTicketResultModel &model) { m_resultModel = model; }

    // The head's height: one 25-pt history row each for up to four entries
    // (one when there are none) over the banners, rows and box.
    static qreal headHeight(const KMCheckTicketResultModel &model);

    KMCustomerInputModelPtr kmTypeItem() const { return m_kmTypeItem; }
    KMCustomerInputModelPtr kmVoteCountItem() const { return m_kmVoteCountItem; }
    KMCustomerInputModelPtr kmMarkItem() const { return m_kmMarkItem; }
    QList<KMCheckTicketBlackListModel> typeList() const { return m_typeList; }
    QList<KMCheckTicketCountModel> countList();

    ui::TableView *mTableView() const { return m_tableView; }
    ui::View *bottomView() const { return m_bottomView; }
    KMCheckTkResultHead *resultHead() const { return m_head; }
    // Null until a list was first shown.
    QVBOptionSelectView *optionSelectView() const { return m_optionSelectView.get(); }
    // 0 while the categories are up, 1 while the counts are.
    uint selectViewType() const { return m_selectViewType; }

    void showErrorAlertView();
    void showGiftListAlertView();
    void didClickNextBnt();

protected:
    void viewDidLoad() override;

private:
    int numberOfRows(ui::TableView *, int) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForRow(ui::TableView *, const ui::IndexPath &path) override;

    void initData();
    void createUI();
    void didClickRowAction(KMRowAction methodS, const ui::IndexPath &indexPath);
    void didClickTypeListBtn();
    void didClickVoteCountBtn();
    void showOptionView(uint type);
    QVBOptionSelectView *makeOptionSelectView();
    int optionCount() const;
    void didSelectOption(const ui::IndexPath &path);
    void animateCellWithNormal(bool normal);
    void goOnCheckTicket();

    KMCheckTicketResultModel m_resultModel;
    KMCustomerInputModelPtr m_kmTypeItem;
    KMCustomerInputModelPtr m_kmVoteCountItem;
    KMCustomerInputModelPtr m_kmMarkItem;
    QList<KMCustomerInputModelPtr> m_dataSource;
    QList<KMCheckTicketBlackListModel> m_typeList;
    QList<KMCheckTicketCountModel> m_countList;
    // What the pop-up shows now: the categories or the counts, by m_selectViewType.
    QList<KMCheckTicketBlackListModel> m_optionTypes;
    QList<KMCheckTicketCountModel> m_optionCounts;
    std::unique_ptr<QVBOptionSelectView> m_optionSelectView;
    ui::IndexPath m_operateIndexPath;
    uint m_selectViewType = 0;

    QPointer<ui::TableView> m_tableView;
    ui::View *m_bottomView = nullptr;
    ui::Button *m_nextButton = nullptr;
    KMCheckTkResultHead *m_head = nullptr;
};
