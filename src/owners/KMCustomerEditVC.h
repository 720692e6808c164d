#pragma once

#include "IDDayTimePicker.h"
#include "KMCustomerEditCellModel.h"
#include "KMCustomerEditInputView.h"
#include "KMCustomerModels.h"
#include "KMSinglePickerView.h"

#include "TableView.h"
#include "ViewController.h"

#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The record of one home owner, corrected row by row. Every change goes to
// the server at once, and a row shows the new value only once the server has
// accepted it; there is no save button.
class KMCustomerEditVC : public ui::ViewController, public ui::TableViewSource
{
    Q_OBJECT
public:
    // The rows, in order; the value is a row's `editType`.
    enum EditType : quint64 {
        Name = 0,
        Phone,
        Sex,
        Age,
        Marry,
        Lover,
        GetHouse,
        Car,
        Garden,
        Floor,
        Stage,
        Residence,
        SubmitHouseTime,
        Urgent,
        PlanTime,
        ZhuTime,
        MailAddr,
        Progress,
        RowCount
    };

    explicit KMCustomerEditVC(QObject *parent = nullptr);
    ~KMCustomerEditVC() override;

    // The owner's "contacts_id"; set before the push.
    QString customer_id() const { return m_customer_id; }
    void setCustomer_id(const QString &id) { m_customer_id = id; }

    ui::TableView *mTableView() const { return m_tableView; }
    // The rows shown: all of them but "有无对象" for a married owner.
    QList<KMCustomerEditCellModelPtr> dataSource() const { return m_dataSource; }
    // The row of that kind, shown or not.
    KMCustomerEditCellModelPtr item(EditType type) const { return m_items.value(type); }
    std::optional<KMCustomerEditModel> customerInfo() const { return m_customerInfo; }
    KMCustomerEditInputView *editInputView() const { return m_editInputView; }
    KMSinglePickerView *singlePickerView() const { return m_singlePickerView; }
    IDDayTimePicker *datePickerView() const { return m_datePickerView; }
    // The stages as one-entry objects {key: name}, in key order.
    QJsonArray progressList() const { return m_progressList; }
    // A chosen community the server has not accepted yet.
    std::optional<KMGardenModel> pendingGarden() const { return m_pendingGarden; }

    void didChooseGarden(const KMGardenModel &garden);

    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForRow(ui::TableView *table, const ui::IndexPath &path) override;
    void didSelectRow(ui::TableView *table, const ui::IndexPath &path) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    struct RowKind;
    static const RowKind &rowKind(quint64 editType);

    void createUI();
    void initData();
    void reqForInfoConfig();
    void reqForCustoemrInfo();
    void refreshCustomerInfoData(const KMCustomerEditModel &info);
    void applyLoverRowRule();
    void refreshFooter();
    // Sends the row's change: `valueS` under the row's key; for the
    // residence `contentS` too, its point. False when nothing was sent.
    bool reqForSetCustomerInfo(const KMCustomerEditCellModelPtr &item, const QString &valueS,
                               const QString &contentS);
    // The handler of a refusal of the row's change: its error, and for a
    // community or residence the offer to send it again.
    std::function<void(const QString &)> refusalHandler(const KMCustomerEditCellModelPtr &item,
                                                        const QString &valueS,
                                                        const QString &contentS);
    void changeAccepted(const KMCustomerEditCellModelPtr &item, const QString &valueS,
                        const QString &contentS);
    void offerResend(const QString &message, const KMCustomerEditCellModelPtr &item,
                     const QString &valueS, const QString &contentS);

    void openEditBox(const KMCustomerEditCellModelPtr &item);
    void openPicker(const KMCustomerEditCellModelPtr &item);
    void openDayPicker(const KMCustomerEditCellModelPtr &item);
    void openGardenSearch();
    void openLocationChooser();
    void openProgress();
    void pickerDone(const QString &text, const KMCustomerEditCellModelPtr &item);
    void dayPicked(const QString &seconds, const KMCustomerEditCellModelPtr &item);

    QString m_customer_id;
    ui::TableView *m_tableView = nullptr;
    QList<KMCustomerEditCellModelPtr> m_dataSource;
    QList<KMCustomerEditCellModelPtr> m_items;
    std::optional<KMCustomerEditModel> m_customerInfo;
    QPointer<KMCustomerEditInputView> m_editInputView;
    QPointer<KMSinglePickerView> m_singlePickerView;
    QPointer<IDDayTimePicker> m_datePickerView;

    QStringList m_marryList;
    QStringList m_loverList;
    QStringList m_subHouseList;
    QStringList m_carList;
    QStringList m_sexList;
    QStringList m_ageList;
    QStringList m_houseTermList;
    QStringList m_urgentList;
    QJsonArray m_progressList;

    std::optional<KMGardenModel> m_pendingGarden;
};
