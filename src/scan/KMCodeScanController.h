#pragma once

#include "KMCheckTicketModels.h"
#include "KMGiftModels.h"
#include "KMReply.h"
#include "ZRScanController.h"

#include "Scheduler.h"

#include <QPointer>

#include <optional>

class KMCarmenTipView;
class KMGiftInputPhoneView;
class KMGiftMultiSelectView;
class KMRefundDepositTipView;
class KMTurnCashTipView;

namespace ui {
class Button;
class Label;
class View;
} // namespace ui

// What a scanned code is for.
enum class KMCodeScanFromType : qint64 {
    KMCodeScanFromTypeReturnCode = 0,   // handed back through scannedHandle
    KMCodeScanFromTypeNewTicket = 1,    // opens the new-owner form with it
    KMCodeScanFromTypeOwnerGate = 2,    // checked at an owner gate
    KMCodeScanFromTypeCardGate = 3,     // checked at the card gate
    KMCodeScanFromTypeMerchantGate = 4, // checked at a merchant gate
    KMCodeScanFromTypeGift = 5,         // the owner's gifts
    KMCodeScanFromTypeTurnCash = 6,     // the ticket's balance to cash
};

// The camera screen. Openers set the mode, the gate and the title before it
// loads; every code read is first handed to scannedHandle, then checked or
// passed on by mode.
class KMCodeScanController : public ZRScanController
{
    Q_OBJECT
public:
    explicit KMCodeScanController(QObject *parent = nullptr);

    KMCodeScanFromType codeScanFromType() const { return m_codeScanFromType; }
    void setCodeScanFromType(KMCodeScanFromType type) { m_codeScanFromType = type; }
    // The gate of the owner- and merchant-gate modes; none when the expo has none.
    std::optional<KMTicketEntrance> ticketEntrance() const { return m_ticketEntrance; }
    void setTicketEntrance(const std::optional<KMTicketEntrance> &gate) { m_ticketEntrance = gate; }

    // The bottom bar's torch switch; independent of the base's flash button.
    bool isTorchOpen() const { return m_isTorchOpen; }
    ui::View *bottomView() const { return m_bottomView; }
    ui::Button *torchButton() const { return m_torchButton; }
    // "输入手机号" of the gift mode; none in the other modes.
    ui::Button *phoneButton() const { return m_phoneButton; }
    // Made on first use.
    KMCarmenTipView *carmenTipView();
    KMRefundDepositTipView *refundTipView();
    KMGiftInputPhoneView *giftInputView();
    KMGiftMultiSelectView *multiSelectView();
    // The turn-to-cash card while one is up: each answered query gets a new one.
    KMTurnCashTipView *turnCashTipView() const { return m_turnCashTipView; }
    // A request of this screen is waiting for its answer.
    bool isRequestRunning() const { return m_runningRequests > 0; }

    void torchSwitch();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didScanCode(const QString &code) override;

private:
    void placeRefundCard();
    void didFinishScan(const QString &code);
    void configBottomView();
    void checkTicketReq(const QString &ticketNumber, const QString &barCode, bool refund);
    void refundDeposit(const KMCheckTicketResultModel &model, const QString &barCode, bool refund);
    void carmenChectStatusForBarcode(const QString &code);
    void checkSellerExhibitorCode(const QString &code);
    void showGateTip(const QString &message, const QString &code);
    void pushResult(const KMCheckTicketResultModel &model);

    // The gift mode.
    void inputPhoneClicked();
    void sendCodeForPhone(const QString &phone);
    void loadGiftsForCode(const QString &code, const QString &verifyCode);
    void distributeGift(const KMGiftItem &gift, const QString &sourceBarCode);
    void closeGiftDistribution();
    void hideGiftInputView();
    void placeGiftInputView();
    // The turn-to-cash mode: a query (turn false) or the turn itself.
    void tickRefund(const QString &ticketNumber, bool turn);
    void removeTurnCashTipView();
    KMTurnCashTipView *makeTurnCashTipView();

    void playSound(const QString &name);
    // Reads the next code, unless a request of this screen is still out or
    // the screen is not showing.
    void restartScanning();
    void requestStarted() { ++m_runningRequests; }
    void requestFinished() { --m_runningRequests; }

    KMCodeScanFromType m_codeScanFromType = KMCodeScanFromType::KMCodeScanFromTypeReturnCode;
    std::optional<KMTicketEntrance> m_ticketEntrance;
    bool m_isTorchOpen = false;
    ui::View *m_bottomView = nullptr;
    ui::Button *m_torchButton = nullptr;
    ui::Button *m_phoneButton = nullptr;
    KMCarmenTipView *m_carmenTipView = nullptr;
    KMRefundDepositTipView *m_refundTipView = nullptr;
    KMGiftInputPhoneView *m_giftInputView = nullptr;
    KMGiftMultiSelectView *m_multiSelectView = nullptr;
    KMTurnCashTipView *m_turnCashTipView = nullptr;
    // Set while the screen itself hides the phone card after a lookup: only
    // the card's own close button hands the camera back.
    bool m_hidingGiftInputView = false;
    platform::Scheduler::TaskId m_tipHideTask = 0;
    int m_runningRequests = 0;
};
