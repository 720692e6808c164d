#pragma once

#include "KMCustomerInputCell.h"

#include "KMCustomerModels.h"
#include "KMGiftModels.h"
#include "KMPayTypeModel.h"
#include "KMRegisteredTicket.h"

#include "Controls.h"
#include "LatestRequest.h"
#include "TableView.h"
#include "ViewController.h"

#include <QPointer>

#include <memory>
#include <optional>

class QVBOptionSelectView;

// Registers an owner with an outreach ticket. The main screen opens it with
// an empty ticket row; the scanner hands it the scanned ticket code first.
// "完成" checks the rows, asks whether the phone belongs to a suspect owner,
// lets the promoter confirm, registers the ticket and then goes back or on
// to the deposit screen, by the pay state and the ticket's price.
class KMNewCustomerVC : public ui::ViewController, private ui::TableViewSource
{
    Q_OBJECT
public:
    // The lists the pop-up shows.
    enum SelectViewType : uint { SelectActivities = 0, SelectPayTypes = 1, SelectGifts = 4 };

    explicit KMNewCustomerVC(QObject *parent = nullptr);
    ~KMNewCustomerVC() override;

    QString qrScanCodeS() const { return m_qrScanCodeS; }
    // Read when the view loads: a code becomes the ticket row's text.
    void setQrScanCodeS(const QString &code) { m_qrScanCodeS = code; }

    ui::SegmentedControl *segmentCtl() const { return m_segmentCtl; }
    ui::TableView *mTableView() const { return m_tableView; }
    QList<QList<KMCustomerInputModelPtr>> dataSource() const { return m_dataSource; }
    KMCustomerInputModelPtr kmTicketListItem() const { return m_kmTicketListItem; }
    KMCustomerInputModelPtr kmTicketItem() const { return m_kmTicketItem; }
    KMCustomerInputModelPtr kmNameItem() const { return m_kmNameItem; }
    KMCustomerInputModelPtr kmPhoneItem() const { return m_kmPhoneItem; }
    KMCustomerInputModelPtr kmLocItem() const { return m_kmLocItem; }
    KMCustomerInputModelPtr kmMarkItem() const { return m_kmMarkItem; }
    KMCustomerInputModelPtr kmPayTypeItem() const { return m_kmPayTypeItem; }
    KMCustomerInputModelPtr kmGiftItem() const { return m_kmGiftItem; }
    QList<KMPayTypeModel> payTypeArray() const { return m_payTypeArray; }
    // Null until a list was first opened.
    QVBOptionSelectView *optionSelectView() const { return m_optionSelectView.get(); }
    uint selectViewType() const { return m_selectViewType; }
    ui::IndexPath operateIndexPath() const { return m_operateIndexPath; }
    // The ticket type found for the ticket number, or why none was found.
    QString ticket_name() const { return m_ticket_name; }
    // Nothing until the gift activities were loaded.
    std::optional<QList<KMGiftActivityModel>> gifActivityList() const { return m_gifActivityList; }
    std::optional<SVChannelItem> selectedChannelItem() const { return m_selectedChannelItem; }
    bool isGiftOn() const { return m_isGiftOn; }
    // From the member check until the registration's answer.
    bool isRegistering() const { return m_isRegistering; }

    void cancelHandle();
    void doneHandle();
    void segmentChangeHandle();
    void switchAction(bool on);
    void didSelectSourceChannelHandle(const SVChannelItem &channel);

    void didClickActivityListBtn();
    void didClickSannerBtn();
    void didClickLocationBtn();
    void didClickPayTypeBtn();
    void didClickGiftSelectBtn();

    void requestForActivityListWithShowHud(bool showHud);
    void showOptionView(const QList<KMActivityListModel> &activities);
    void requestGiftAndChannelData(bool quiet, bool isGift);
    void requestTicketInfo(const QString &ticketNumber);

protected:
    void viewDidLoad() override;

private:
    // TableViewSource
    int numberOfSections(ui::TableView *) override { return 5; }
    int numberOfRows(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    qreal heightForRow(ui::TableView *, const ui::IndexPath &path) override;
    qreal heightForHeader(ui::TableView *, int section) override;
    qreal heightForFooter(ui::TableView *, int section) override;
    ui::View *viewForHeader(ui::TableView *, int section) override;
    ui::View *viewForFooter(ui::TableView *, int section) override;
    void didSelectRow(ui::TableView *table, const ui::IndexPath &path) override;

    void initData();
    void createUI();
    ui::TableViewCell *sourceCell(ui::TableView *table);
    void didClickRowAction(KMRowAction methodS, const ui::IndexPath &indexPath);
    void didInputEndEditing(const KMCustomerInputModelPtr &model, const QString &text);
    void openOptionList(uint type, uint direction);
    QVBOptionSelectView *makeOptionSelectView();
    int optionCount() const;
    void didSelectOption(const ui::IndexPath &path);
    void animateCellWithNormal(bool normal);

    void verifyUserInfo();
    void addTicket();
    void didAddTicket(const KMRegisteredTicket &ticket, const QString &payState);
    // Where the registration's spinner and outcome show.
    static ui::View *registrationHUDView();

    QString m_qrScanCodeS;
    QPointer<ui::SegmentedControl> m_segmentCtl;
    QPointer<ui::TableView> m_tableView;
    QList<QList<KMCustomerInputModelPtr>> m_dataSource;
    KMCustomerInputModelPtr m_kmTicketListItem;
    KMCustomerInputModelPtr m_kmTicketItem;
    KMCustomerInputModelPtr m_kmNameItem;
    KMCustomerInputModelPtr m_kmPhoneItem;
    KMCustomerInputModelPtr m_kmLocItem;
    KMCustomerInputModelPtr m_kmMarkItem;
    KMCustomerInputModelPtr m_kmPayTypeItem;
    KMCustomerInputModelPtr m_kmGiftItem;
    QList<KMPayTypeModel> m_payTypeArray;
    std::unique_ptr<QVBOptionSelectView> m_optionSelectView;
    // What the pop-up shows now, by m_selectViewType.
    QList<KMActivityListModel> m_optionActivities;
    QList<KMPayTypeModel> m_optionPayTypes;
    QList<KMGiftActivityModel> m_optionGifts;
    ui::IndexPath m_operateIndexPath;
    // The arrow of the row at m_operateIndexPath points up while its list is open.
    bool m_actBtnTurned = false;
    uint m_selectViewType = SelectActivities;
    QString m_ticket_name;
    std::optional<QList<KMGiftActivityModel>> m_gifActivityList;
    std::optional<SVChannelItem> m_selectedChannelItem;
    bool m_isGiftOn = false;
    bool m_isRegistering = false;
    // Only the latest ticket look-up may set the ticket type.
    platform::LatestRequest m_ticketLookup;
};
