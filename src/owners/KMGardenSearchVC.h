#pragma once

#include "KMCustomerModels.h"
#include "KMListPager.h"

#include "TableView.h"
#include "ViewController.h"

#include <QList>

namespace ui {
class Button;
class Label;
} // namespace ui
class KMTopSearchView;

// Finds the community of an owner's handed-over house and hands it back to
// the record form.
class KMGardenSearchVC : public ui::ViewController, public ui::TableViewSource
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    explicit KMGardenSearchVC(QObject *parent = nullptr);

    // The page to ask for next.
    int page() const { return m_pager.nextPage(); }
    QString searchKeyS() const { return m_searchKeyS; }
    QList<KMGardenModel> searchResultList() const { return m_searchResultList; }
    KMTopSearchView *topSearchView() const { return m_topSearchView; }
    ui::TableView *searchResultTable() const { return m_searchResultTable; }
    // Made by the first answer.
    ui::Label *noResultLable() const { return m_noResultLable; }
    ui::Button *addGardenBtn() const { return m_addGardenBtn; }

    void didClickAddBtn();

    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    void didSelectRow(ui::TableView *table, const ui::IndexPath &path) override;

signals:
    void didChooseGarden(const KMGardenModel &garden);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void search(const QString &text);
    void reqForGardenSearch(const QString &text, bool isAdd);
    void showNoResult(bool show);

    QString m_searchKeyS;
    QList<KMGardenModel> m_searchResultList;
    KMTopSearchView *m_topSearchView = nullptr;
    ui::TableView *m_searchResultTable = nullptr;
    ui::Label *m_noResultLable = nullptr;
    ui::Button *m_addGardenBtn = nullptr;
    // Only the newest search or load-more is answered.
    KMListPager m_pager{this, kPageSize};
};
