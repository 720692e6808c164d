#pragma once

#include "KMVisitModels.h"

#include "Button.h"
#include "LatestRequest.h"
#include "TableView.h"
#include "TextField.h"
#include "ViewController.h"

#include <QPointer>
#include <QString>

class KMAssignOtherCell;

// The colleagues admitted to follow up the staff member's owners of one expo:
// added by their ID number, removed by a row's delete button.
class KMAssignOtherController : public ui::ViewController, public ui::TableViewSource
{
    Q_OBJECT
public:
    explicit KMAssignOtherController(const QString &fairId, QObject *parent = nullptr);

    QString fairId() const { return m_fairId; }
    QList<KMAssignMember> members() const { return m_members; }
    ui::TextField *searchField() const { return m_searchField; }
    ui::Button *addButton() const { return m_addButton; }
    ui::TableView *tableView() const { return m_tableView; }

    void requestForMembers();
    void addMemberHandle();
    void deleteMember(const KMAssignMember &member);

    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();
    void deleteRowOfCell(KMAssignOtherCell *cell);

    QString m_fairId;
    QList<KMAssignMember> m_members;
    QPointer<ui::TextField> m_searchField;
    QPointer<ui::Button> m_addButton;
    QPointer<ui::View> m_lineView;
    QPointer<ui::TableView> m_tableView;
    // Only the newest list answer is read.
    platform::LatestRequest m_membersRequest;
};
