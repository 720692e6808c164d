#pragma once

#include "TableView.h"
#include "ViewController.h"

#include <QPointer>
#include <QStringList>

namespace ui {
class ImageView;
class Label;
} // namespace ui

// A settings row: a text, an optional disclosure arrow, an optional bottom line.
class KMCommenTypeCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMCommenTypeCell");

    explicit KMCommenTypeCell(const QString &reuseIdentifier = kIdentifier);

    void configCommenTypeCell(const QString &text, bool isIndicatorViewShow, bool isLineViewShow);

    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::Label *redLabel() const { return m_redLabel; }
    ui::View *lineView() const { return m_lineView; }
    ui::ImageView *cellIndicatorView() const { return m_cellIndicatorView; }

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_titleLabel;
    ui::Label *m_redLabel;
    ui::View *m_lineView;
    ui::ImageView *m_cellIndicatorView;
};

// Settings: who is signed in, the owner list, the password change, the
// version check and signing out. The texts are fixed when the screen loads.
class KMSetMainVC : public ui::ViewController, private ui::TableViewSource
{
    Q_OBJECT
public:
    explicit KMSetMainVC(QObject *parent = nullptr);
    ~KMSetMainVC() override;

    ui::TableView *mTableView() const { return m_tableView; }
    QList<QStringList> dataSource() const { return m_dataSource; }

    void existAccount();

protected:
    void viewDidLoad() override;

private:
    int numberOfSections(ui::TableView *) override;
    int numberOfRows(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForHeader(ui::TableView *, int) override;
    qreal heightForFooter(ui::TableView *, int) override;
    ui::View *viewForHeader(ui::TableView *, int) override;
    void didSelectRow(ui::TableView *table, const ui::IndexPath &path) override;
    void createUI();
    void checkVersion();
    void askToSignOut();

    QPointer<ui::TableView> m_tableView;
    QList<QStringList> m_dataSource;
};
