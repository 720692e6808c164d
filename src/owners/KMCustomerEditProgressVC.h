#pragma once

#include "Controls.h"
#include "ImageView.h"
#include "Label.h"
#include "TableView.h"
#include "ViewController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

// One renovation stage with its tick mark: "key、name".
class KMCustomerEditProgressSelectCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMCustomerEditProgressSelectCell");

    KMCustomerEditProgressSelectCell();

    ui::ImageView *stateView() const { return m_stateView; }
    ui::Label *titleLabel() const { return m_titleLabel; }
    // `stage`: a one-entry object {key: name}.
    void configProgressSelectCell(const QJsonObject &stage, bool isSelect);

protected:
    void layoutSubviews() override;

private:
    ui::ImageView *m_stateView = nullptr;
    ui::Label *m_titleLabel = nullptr;
};

// Ticks the renovation stages of an owner's home that are done. "完成" saves
// the selection as "progress_str" and hands the saved text back; the back
// button drops the changes.
class KMCustomerEditProgressVC : public ui::ViewController, public ui::TableViewSource
{
    Q_OBJECT
public:
    explicit KMCustomerEditProgressVC(QObject *parent = nullptr);

    // The stages as one-entry objects {key: name}, in the order shown.
    QJsonArray dataSource() const { return m_dataSource; }
    void setDataSource(const QJsonArray &stages) { m_dataSource = stages; }
    QString customer_id() const { return m_customer_id; }
    void setCustomer_id(const QString &id) { m_customer_id = id; }
    QString xiaoqu_id() const { return m_xiaoqu_id; }
    void setXiaoqu_id(const QString &id) { m_xiaoqu_id = id; }
    // The ticked keys: the preset ones first, then taps in their order.
    QStringList selectedList() const { return m_selectedList; }
    void configSelectedList(const QStringList &keys);
    void configProgressView(int ticked, int total);
    void doneHandle();

    ui::TableView *listTabel() const { return m_listTabel; }
    ui::View *bottomView() const { return m_bottomView; }
    ui::ProgressView *progressView() const { return m_progressView; }
    ui::Label *progressLabel() const { return m_progressLabel; }

    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForRow(ui::TableView *table, const ui::IndexPath &path) override;
    void didSelectRow(ui::TableView *table, const ui::IndexPath &path) override;

signals:
    // The saved "progress_str", after the server accepted it.
    void didUpdateProgressDoneBlock(const QString &progressStr);

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void createBottomView();
    void showCount();
    void reqForSetCustomerInfo();

    QJsonArray m_dataSource;
    QString m_customer_id;
    QString m_xiaoqu_id;
    QStringList m_selectedList;
    ui::TableView *m_listTabel = nullptr;
    ui::View *m_bottomView = nullptr;
    ui::ProgressView *m_progressView = nullptr;
    ui::Label *m_progressLabel = nullptr;
};
