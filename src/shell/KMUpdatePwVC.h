#pragma once

#include "KMTextInputCell.h"

#include "TableView.h"
#include "ViewController.h"

#include <QPointer>
#include <QStringList>

// Posted after a successful password change; the sign-in screen then reloads
// its pre-filled fields.
inline const QString KMUserNotificationKeyForFreshLogin =
    QStringLiteral("KMUserNotificationKeyForFreshLogin");

// Changes the ERP password: the old one once, the new one twice.
// fromType 0: opened after a sign-in that demands a change, goes back to the
// sign-in screen afterwards; 1: opened from settings, ends the session.
class KMUpdatePwVC : public ui::ViewController, public ui::TableViewSource
{
    Q_OBJECT

public:
    explicit KMUpdatePwVC(QObject *parent = nullptr);

    uint fromType() const { return m_fromType; }
    void setFromType(uint type) { m_fromType = type; }
    ui::TableView *mTableView() const { return m_tableView; }
    KMTextInputCell *oldPassCell() const { return m_oldPassCell; }
    KMTextInputCell *passCell() const { return m_passCell; }
    KMTextInputCell *surePassCell() const { return m_surePassCell; }

    void configNavigationItem();
    void createUI();
    void didTapView();
    void doneHandle();

    int numberOfSections(ui::TableView *) override;
    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForHeader(ui::TableView *table, int section) override;
    qreal heightForFooter(ui::TableView *table, int section) override;
    ui::View *viewForHeader(ui::TableView *table, int section) override;
    void didSelectRow(ui::TableView *table, const ui::IndexPath &path) override;

protected:
    void viewDidLoad() override;

private:
    void changeSucceeded();

    uint m_fromType = 0;
    ui::TableView *m_tableView = nullptr;
    QList<QStringList> m_dataSource;
    QList<QStringList> m_placeholderArray;
    // What was typed, by row: the cells are handed out again on a reload.
    QList<QStringList> m_values;
    QPointer<KMTextInputCell> m_oldPassCell;
    QPointer<KMTextInputCell> m_passCell;
    QPointer<KMTextInputCell> m_surePassCell;
};
