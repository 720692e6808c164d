/*
 * Runs the scanning screen for several gate modes. A scanned code is rejected if it contains "&";
 * otherwise it is announced through scannedHandle and routed by m_codeScanFromType to a ticket
 * check, a card-gate check, a merchant check, a gift lookup, a refund lookup or a new-owner form.
 * Every request is bracketed by requestStarted and requestFinished, and restartScanning will not
 * start the camera while a request runs or the screen is off, so each answer decides when the next
 * code is read. Result cards are added to the view and brought to the front to show: four are
 * created on first use, and the refund tip card is made anew for each lookup.
 */
#include "KMCodeScanController.h"

#include "IDConstStrings.h"
#include "KMAppShell.h"
#include "KMCarmenTipView.h"
#include "KMCheckTicketAlertView.h"
#include "KMCheckTicketReq.h"
#include "KMCheckTicketResultVC.h"
#include "KMGiftDistributionController.h"
#include "KMGiftInputPhoneView.h"
#include "KMGiftMultiSelectView.h"
#include "KMRefundDepositTipView.h"
#include "KMTicketsReviewCode.h"
#include "KMTurnCashTipView.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"
#include "ZRScanner.h"
#include "ZRScanningLineAnimation.h"
#include "ZRScanPreviewView.h"

#include "Button.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationController.h"
#include "Screen.h"
#include "SoundPlayer.h"

#include <QEvent>

using namespace Qt::StringLiterals;

namespace {

// The first sound follows a match or success, the second any refusal or failure.
const QString kMatchSound = u"scannedCodeBeep"_s;
const QString kMismatchSound = u"scannedCodeMismatch"_s;
constexpr qint64 kGateTipMs = 1000;
// Bottom bar height; addBottomLabel places its labels from this value.
constexpr qreal kBottomBarHeight = 85;

using CheckReply = KMReply<std::optional<KMCheckTicketResultModel>>;

// The merchant check's business refusals are numbered up to 999 (the
// transport failure's -1 counts among them): the gate tip shows them. A code
// above is a system error, shown as an error toast.
constexpr qint64 kLastMerchantRefusalCode = 999;

// E.g. a refusal with code 1001 is a system error and gets an error toast, while 999 or -1 goes to
// the gate tip; a successful reply never counts, whatever its code.
bool isMerchantSystemError(const CheckReply &reply)
{
    return !reply.ok && reply.code > kLastMerchantRefusalCode;
}

ui::Label *addBottomLabel(const QString &text, qreal centreX, ui::View *bar)
{
    ui::Label *label = initLabelWithFont(ui::systemFont(14), Qt::white, bar, text);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setUserInteractionEnabled(false);
    // A 100-wide label centred on centreX with its bottom 10 above the bar's bottom, e.g. centreX
    // 187.5 gives x 137.5 and y 55.
    label->setFrame(QRectF(centreX - 50, kBottomBarHeight - 10 - 20, 100, 20));
    return label;
}

} // namespace

KMCodeScanController::KMCodeScanController(QObject *parent) : ZRScanController(parent)
{
    // The configuration object stays the overlay's own: what is changed here
    // shows at its next layout.
    const auto configuration = preivewView()->configuration();
    auto line =
        std::dynamic_pointer_cast<ZRScanningLineAnimation>(configuration->scanningAnimationItem);
    // An existing line animation is kept; otherwise the default is installed, so the settings
    // below always reach the configuration's item.
    if (!line) {
        line = ZRScanningLineAnimation::defaultScanningLineAnimation();
        configuration->scanningAnimationItem = line;
    }
    line->setLineAnimationType(1);
    auto *lineView = new ui::ImageView(u"Scanner_line"_s);
    lineView->setBackgroundColor(Qt::transparent);
    // The line spans the screen width less 130, e.g. 245 on a 375-wide screen.
    lineView->setFrame(QRectF(0, 0, ui::Screen::width() - 130, 4));
    line->setLineView(lineView);
    configuration->angleLineColor = QColor(24, 180, 237);
    configuration->scanCropXMargin = 50;
    configuration->scanCropAspectRatio = 5.0 / 3.0;
    preivewView()->setConfiguration(configuration);
}

void KMCodeScanController::viewDidLoad()
{
    ZRScanController::viewDidLoad();
    // The navigation bar stays hidden here; the title still names the screen.
    setTitle(topBarTitle());
    // The card gate reads bar codes only.
    setScanCodeType(m_codeScanFromType == KMCodeScanFromType::KMCodeScanFromTypeCardGate
                        ? ZRScanCodeType::ZRScanCodeTypeBarCode
                        : ZRScanCodeType::ZRScanCodeTypeAll);
    // The bar reads the view's bounds and the mode, so the mode has to be set before the view
    // loads for the bar and code type to match it.
    configBottomView();
}

void KMCodeScanController::viewWillAppear(bool animated)
{
    ZRScanController::viewWillAppear(animated);
    if (isRequestRunning()) {
        // Back on screen while a check is still out: its answer decides
        // when the next code is read.
        scanner()->stopScanning();
        return;
    }
    // Only a stopped scanner is started; a scanner in any other state is left as it is.
    if (scanner()->status() == ZRScannerStatus::ZRScannerStatusStopped)
        scanner()->startScanning();
}

void KMCodeScanController::configBottomView()
{
    const QRectF bounds = view()->bounds();
    m_bottomView = new ui::View(
        QRectF(0, bounds.height() - kBottomBarHeight, bounds.width(), kBottomBarHeight), view());
    m_bottomView->setObjectName(u"scanBottomView"_s);
    m_bottomView->setBackgroundColor(QColor(0, 0, 0, qRound(0.7 * 255)));
    // The flexible top margin keeps the bar pinned to the bottom when the view resizes.
    m_bottomView->setAutoresizing(ui::View::FlexibleTopMargin | ui::View::FlexibleWidth);

    const qreal middle = bounds.width() / 2;
    // The gift mode puts the phone road left of the centre and the torch right of it.
    const bool gift = m_codeScanFromType == KMCodeScanFromType::KMCodeScanFromTypeGift;
    if (gift) {
        m_phoneButton = new ui::Button(ui::Button::Type::Custom, m_bottomView);
        m_phoneButton->setObjectName(u"phoneButton"_s);
        m_phoneButton->setBackgroundImage(u"icon_homepage_phone_pressed"_s);
        // With middle 187.5 the phone button spans 107.5 to 147.5 and, in gift mode, the torch
        // spans 227.5 to 267.5; in other modes the torch is centred at 167.5 to 207.5.
        m_phoneButton->setFrame(QRectF(middle - 40 - 40, 10, 40, 40));
        connect(m_phoneButton, &ui::View::tapped, this, &KMCodeScanController::inputPhoneClicked);
        addBottomLabel(u"输入手机号"_s, m_phoneButton->frame().center().x(), m_bottomView);
    }

    m_torchButton = new ui::Button(ui::Button::Type::Custom, m_bottomView);
    m_torchButton->setObjectName(u"torchButton"_s);
    m_torchButton->setBackgroundImage(u"Sanner_Open"_s);
    m_torchButton->setFrame(QRectF(gift ? middle + 40 : middle - 20, 10, 40, 40));
    connect(m_torchButton, &ui::View::tapped, this, &KMCodeScanController::torchSwitch);
    addBottomLabel(u"开灯"_s, m_torchButton->frame().center().x(), m_bottomView);
}

void KMCodeScanController::torchSwitch()
{
    // The flag holds the requested state; the scanner receives 1 for on and 0 for off.
    m_isTorchOpen = !m_isTorchOpen;
    scanner()->setTorchMode(m_isTorchOpen ? 1 : 0);
}

void KMCodeScanController::didScanCode(const QString &code)
{
    didFinishScan(code);
}

void KMCodeScanController::didFinishScan(const QString &code)
{
    // "&" would split the request's parameter text at the peer, so such a
    // code goes nowhere, not even to the handle.
    if (code.contains(u'&')) {
        playSound(kMismatchSound);
        sv_showError(view(), IDConstStringIllegalParameter, kToastSeconds);
        // No request was started, so scanning resumes at once.
        restartScanning();
        return;
    }
    // Emitted before routing, for every code that passed the check above.
    emit scannedHandle(code);

    switch (m_codeScanFromType) {
    case KMCodeScanFromType::KMCodeScanFromTypeNewTicket:
        // The form replaces this screen in the stack, so backing out of it does not come here.
        // With no shell nothing happens.
        if (KMAppShell *shell = appShell())
            navigationController()->replaceCurrentWithController(shell->makeNewOwnerForm(code),
                                                                 true);
        break;
    case KMCodeScanFromType::KMCodeScanFromTypeOwnerGate:
        checkTicketReq(code, QString(), false);
        break;
    case KMCodeScanFromType::KMCodeScanFromTypeCardGate:
        carmenChectStatusForBarcode(code);
        break;
    case KMCodeScanFromType::KMCodeScanFromTypeMerchantGate:
        checkSellerExhibitorCode(code);
        break;
    case KMCodeScanFromType::KMCodeScanFromTypeGift:
        loadGiftsForCode(code, QString());
        break;
    case KMCodeScanFromType::KMCodeScanFromTypeTurnCash:
        tickRefund(code, false);
        break;
    default:
        // Any mode without a route here leaves the screen.
        if (ui::NavigationController *navigation = navigationController())
            navigation->popViewController(true);
        break;
    }
}

void KMCodeScanController::checkTicketReq(const QString &ticketNumber, const QString &barCode,
                                          bool refund)
{
    sv_showActivityMessage(view(), refund ? u"退押金提交中"_s : u"正在检票"_s);
    // While this request runs, restartScanning and viewWillAppear keep the camera stopped, until
    // requestFinished in the answer.
    requestStarted();
    KMBaseReq::ticketsReviewReqForTicketNumber(
        ticketNumber, m_ticketEntrance.value_or(KMTicketEntrance()), QString(), barCode, refund,
        requestReceiver(), [this, ticketNumber, barCode](const CheckReply &reply) {
            requestFinished();
            if (reply.ok) {
                sv_hideHUD(view());
                playSound(kMatchSound);
                pushResult(reply.value.value_or(KMCheckTicketResultModel()));
                return;
            }
            // A pending refund that comes with a record opens the refund card instead of a result.
            // The same code without a record falls through to the error toast.
            if (reply.code == KMTicketsReviewCodeRefundPending && reply.value) {
                sv_hideHUD(view());
                KMRefundDepositTipView *card = refundTipView();
                card->configTicket(*reply.value);
                placeRefundCard();
                // A refund round answered so again keeps the code scanned first.
                card->setBarCode(barCode.isEmpty() ? ticketNumber : barCode);
                view()->bringSubviewToFront(card);
                card->setHidden(false);
                return;
            }
            playSound(kMismatchSound);
            if (reply.code == KMTicketsReviewCodeProblemTicket) {
                sv_hideHUD(view());
                // The alert covers the screen, and either of its buttons restarts scanning, so the
                // camera waits until the staff member closes it.
                auto *alert = new KMCheckTicketAlertView(
                    QRectF(QPointF(), ui::Screen::size()),
                    KMCheckTicketAlertContentType::KMCheckTicketAlertContentTypeText);
                alert->setTitleS(u"疑似问题票原因"_s);
                alert->setContentS(reply.message);
                connect(alert, &KMCheckTicketAlertView::didAlertViewDoneBlock, this,
                        &KMCodeScanController::restartScanning);
                connect(alert, &KMCheckTicketAlertView::didAlertViewCancelBlock, this,
                        &KMCodeScanController::restartScanning);
                alert->showAlertView();
                return;
            }
            // Any other refusal shows as a toast, and scanning resumes at once.
            sv_showError(view(), reply.message, kToastSeconds);
            restartScanning();
        });
}

void KMCodeScanController::refundDeposit(const KMCheckTicketResultModel &model,
                                         const QString &barCode, bool refund)
{
    KMRefundDepositTipView *card = refundTipView();
    // The card is hidden whichever choice was made. A refund sends the record's ticket number, or
    // the bar code when the record has none, back through checkTicketReq with refund set, and that
    // answer is handled like any check.
    view()->sendSubviewToBack(card);
    card->setHidden(true);
    if (refund)
        checkTicketReq(model.ticket_num.isEmpty() ? barCode : model.ticket_num, barCode, true);
    else
        pushResult(model);
}

void KMCodeScanController::carmenChectStatusForBarcode(const QString &code)
{
    sv_showActivity(view());
    requestStarted();
    KMBaseReq::ticketsReviewReqForTicketNumber(
        code, KMTicketEntrance(), u"10"_s, QString(), false, requestReceiver(),
        [this, code](const CheckReply &reply) {
            requestFinished();
            playSound(reply.ok ? kMatchSound : kMismatchSound);
            // A known ticket refused at this gate: the tip says why.
            if (reply.ok || reply.code == KMTicketsReviewCodeCardGateRefused) {
                sv_hideHUD(view());
                showGateTip(reply.message, code);
            } else {
                sv_showError(view(), reply.message, kToastSeconds);
            }
            // Scanning restarts after every answer, tip or toast, since the tip hides itself on a
            // timer.
            restartScanning();
        });
}

void KMCodeScanController::checkSellerExhibitorCode(const QString &code)
{
    sv_showActivityMessage(view(), u"正在检票"_s);
    requestStarted();
    KMBaseReq::checkSellerExhibitorCode(code, m_ticketEntrance.value_or(KMTicketEntrance()),
                                        requestReceiver(), [this, code](const CheckReply &reply) {
                                            requestFinished();
                                            playSound(reply.ok ? kMatchSound : kMismatchSound);
                                            if (isMerchantSystemError(reply)) {
                                                sv_showError(view(), reply.message, kToastSeconds);
                                            } else {
                                                sv_hideHUD(view());
                                                showGateTip(reply.message, code);
                                            }
                                            restartScanning();
                                        });
}

void KMCodeScanController::showGateTip(const QString &message, const QString &code)
{
    KMCarmenTipView *tip = carmenTipView();
    tip->setMessage(message, code);
    view()->bringSubviewToFront(tip);
    tip->setHidden(false);
    // One timer: a newer answer gets its full second.
    platform::Scheduler &scheduler = platform::Scheduler::instance();
    // E.g. answers 0.6 s apart keep the tip up 1.6 s in all, not 1 s.
    if (m_tipHideTask)
        scheduler.cancel(m_tipHideTask);
    m_tipHideTask = scheduler.schedule(kGateTipMs, this, [this] {
        // Cleared first, so a later showGateTip does not cancel a task that has already run.
        m_tipHideTask = 0;
        m_carmenTipView->setHidden(true);
    });
}

void KMCodeScanController::pushResult(const KMCheckTicketResultModel &model)
{
    auto *result = new KMCheckTicketResultVC;
    result->setResultModel(model);
    // Scanning is not restarted here; viewWillAppear starts a stopped scanner when this screen
    // shows again.
    navigationController()->pushViewController(result, true);
}

void KMCodeScanController::playSound(const QString &name)
{
    platform::SoundPlayer::instance().play(name);
}

void KMCodeScanController::restartScanning()
{
    // The on-screen check stops an answer that arrives after a push from starting the camera
    // behind another screen.
    if (isRequestRunning() || !isOnScreen())
        return;
    // The scanner's own start: the viewfinder line keeps running as it is.
    scanner()->startScanning();
}

KMCarmenTipView *KMCodeScanController::carmenTipView()
{
    if (!m_carmenTipView) {
        // Created on first use, 50 in from each side and 100 from the top, 70 high, and hidden
        // until an answer shows it.
        m_carmenTipView =
            new KMCarmenTipView(QRectF(50, 100, view()->bounds().width() - 100, 70), view());
        m_carmenTipView->setHidden(true);
    }
    return m_carmenTipView;
}

// The card's height follows its texts, so it is sized again for every record.
void KMCodeScanController::placeRefundCard()
{
    const QRectF bounds = view()->bounds();
    // Width is the view less 100 and height whatever the card needs at that width, centred
    // vertically: a 300-high card on a 667-high view starts at y 183.5.
    const QSizeF size = m_refundTipView->sizeThatFits(QSizeF(bounds.width() - 100, 0));
    m_refundTipView->setFrame(QRectF(QPointF(50, bounds.center().y() - size.height() / 2), size));
}

KMRefundDepositTipView *KMCodeScanController::refundTipView()
{
    if (!m_refundTipView) {
        m_refundTipView = new KMRefundDepositTipView(QRectF(), view());
        // placeRefundCard reads m_refundTipView, so it may run only after the pointer is set.
        placeRefundCard();
        m_refundTipView->setHidden(true);
        // The card reports the choice, its bar code and its record; refundDeposit hides the card
        // before acting on them.
        connect(m_refundTipView, &KMRefundDepositTipView::opreateHandle, this,
                [this](bool refund, const QString &barCode, const KMCheckTicketResultModel &model) {
                    refundDeposit(model, barCode, refund);
                });
    }
    return m_refundTipView;
}

// The phone road. The camera rests while the card is up, so a code read
// meanwhile cannot open a second lookup under the staff member's hands.
void KMCodeScanController::inputPhoneClicked()
{
    KMGiftInputPhoneView *card = giftInputView();
    // Reset on each opening, so an earlier phone number or code does not linger.
    card->resetToDefault();
    placeGiftInputView();
    view()->bringSubviewToFront(card);
    card->setHidden(false);
    scanner()->stopScanning();
}

void KMCodeScanController::sendCodeForPhone(const QString &phone)
{
    sv_showActivityMessage(view(), u"验证码获取中"_s);
    requestStarted();
    KMBaseReq::appGiftSmsCodeReqFor(
        phone, requestReceiver(), [this](const KMReply<QString> &reply) {
            requestFinished();
            KMGiftInputPhoneView *card = giftInputView();
            if (reply.ok) {
                // The owner reads the code from the owner's own phone: a code
                // in the answer is never shown to the staff member. The answer's
                // message tells the staff member that a code went out.
                card->sendBtn()->setEnabled(false);
                // With no message the activity indicator simply goes away.
                if (reply.message.isEmpty())
                    sv_hideHUD(view());
                else
                    sv_showMessage(view(), reply.message, kToastSeconds);
                return;
            }
            card->sendBtn()->setEnabled(true);
            sv_showError(view(), reply.message, kToastSeconds);
        });
}

void KMCodeScanController::loadGiftsForCode(const QString &code, const QString &verifyCode)
{
    sv_showActivityMessage(view(), u"礼品数据加载中"_s);
    requestStarted();
    KMBaseReq::userGiftsReqForCode(
        code, verifyCode, requestReceiver(), [this, code](const KMReply<QList<KMGiftItem>> &reply) {
            requestFinished();
            if (!reply.ok) {
                playSound(kMismatchSound);
                sv_showError(view(), reply.message, kToastSeconds);
                // A failed phone lookup keeps the card and its texts for another try.
                if (!m_giftInputView || m_giftInputView->isHidden())
                    restartScanning();
                return;
            }
            sv_hideHUD(view());
            // A successful lookup closes the phone card through hideGiftInputView, whose flag
            // stops eventFilter from restarting the camera.
            hideGiftInputView();
            // An empty list counts as a miss: mismatch sound, a notice, and scanning resumes.
            if (reply.value.isEmpty()) {
                playSound(kMismatchSound);
                sv_showSuccess(view(), u"暂无可领取的礼品"_s, kToastSeconds);
                restartScanning();
                return;
            }
            // The list stays up with the camera stopped; only closeGiftDistribution restarts
            // scanning.
            KMGiftMultiSelectView *list = multiSelectView();
            list->setCurrentCode(code);
            list->setGiftItems(reply.value);
            view()->bringSubviewToFront(list);
            list->setHidden(false);
        });
}

void KMCodeScanController::distributeGift(const KMGiftItem &gift, const QString &sourceBarCode)
{
    auto *distribution = new KMGiftDistributionController(gift);
    distribution->setSourceBarCode(sourceBarCode);
    // Presented over the full screen without animation. Each success sets that prize's status to 1
    // in the list and reloads it; a failure only plays the mismatch sound.
    distribution->setModalPresentationStyle(ui::ViewController::PresentationStyle::OverFullScreen);
    // Copied into the handler by value, since gift is only a reference for the length of this
    // call.
    const QString prizeId = gift.prizeId;
    connect(distribution, &KMGiftDistributionController::distributeResultHandle, this,
            [this, prizeId](bool ok) {
                playSound(ok ? kMatchSound : kMismatchSound);
                if (!ok)
                    return;
                KMGiftMultiSelectView *list = multiSelectView();
                list->setGiftStatus(prizeId, 1);
                list->reloadData();
            });
    presentViewController(distribution, false);
}

void KMCodeScanController::closeGiftDistribution()
{
    KMGiftMultiSelectView *list = multiSelectView();
    view()->sendSubviewToBack(list);
    list->setHidden(true);
    restartScanning();
}

void KMCodeScanController::hideGiftInputView()
{
    if (!m_giftInputView || m_giftInputView->isHidden())
        return;
    // The flag spans the hide, so the HideToParent event it raises is not taken for the card
    // closing itself.
    m_hidingGiftInputView = true;
    m_giftInputView->resignFirstResponder();
    view()->sendSubviewToBack(m_giftInputView);
    m_giftInputView->setHidden(true);
    m_hidingGiftInputView = false;
}

bool KMCodeScanController::eventFilter(QObject *watched, QEvent *event)
{
    // The card closes itself through its own button and reports nothing:
    // hidden without a lookup, it hands the camera back.
    if (watched == m_giftInputView && event->type() == QEvent::HideToParent &&
        !m_hidingGiftInputView)
        restartScanning();
    return ZRScanController::eventFilter(watched, event);
}

void KMCodeScanController::tickRefund(const QString &ticketNumber, bool turn)
{
    // One endpoint serves both steps: turn false fetches the ticket to show, turn true submits the
    // refund, and the get field tells them apart.
    QVariantMap params{{u"ticket_num"_s, ticketNumber}, {u"get"_s, turn ? u"0"_s : u"1"_s}};
    sv_showActivityMessage(view(), turn ? u"提交中"_s : u"门票信息获取中"_s);
    requestStarted();
    KMBaseReq::ticketRefundWithParamer(
        params, requestReceiver(), [this, turn](const KMReply<KMTurnCashTicket> &reply) {
            requestFinished();
            // The submit's answer, good or bad, removes the tip card when its toast ends, and that
            // removal restarts scanning.
            if (turn) {
                auto done = [this] { removeTurnCashTipView(); };
                if (reply.ok)
                    sv_showMessage(view(), reply.message, kToastSeconds, done);
                else
                    sv_showError(view(), reply.message, kToastSeconds, done);
                return;
            }
            if (!reply.ok) {
                playSound(kMismatchSound);
                // After a failed lookup, scanning resumes only when the error toast ends.
                sv_showError(view(), reply.message, kToastSeconds, [this] { restartScanning(); });
                return;
            }
            sv_hideHUD(view());
            playSound(kMatchSound);
            const KMTurnCashTicket &ticket = reply.value;
            // A new card comes with each successful lookup; removeTurnCashTipView deletes it.
            KMTurnCashTipView *card = makeTurnCashTipView();
            view()->bringSubviewToFront(card);
            card->configTitle(ticket.fairName, ticket.contactsMobile, ticket.ticketPrice,
                              ticket.refundNote, ticket.ticketNum);
            card->setHidden(false);
        });
}

void KMCodeScanController::removeTurnCashTipView()
{
    if (m_turnCashTipView) {
        m_turnCashTipView->removeFromSuperview();
        // deleteLater, since the removal can run inside the card's own cancel signal.
        m_turnCashTipView->deleteLater();
        m_turnCashTipView = nullptr;
    }
    // Scanning restarts even when there was no card to remove.
    restartScanning();
}

KMGiftInputPhoneView *KMCodeScanController::giftInputView()
{
    if (!m_giftInputView) {
        m_giftInputView = new KMGiftInputPhoneView(QRectF(), view());
        placeGiftInputView();
        m_giftInputView->setHidden(true);
        // The filter lets eventFilter see the card hide itself through its own button.
        m_giftInputView->installEventFilter(this);
        connect(m_giftInputView, &KMGiftInputPhoneView::sendHandle, this,
                &KMCodeScanController::sendCodeForPhone);
        // The card's confirm goes straight to loadGiftsForCode, so the gift lookup can also run
        // from the card instead of from a scanned code.
        connect(m_giftInputView, &KMGiftInputPhoneView::sureHandle, this,
                &KMCodeScanController::loadGiftsForCode);
    }
    return m_giftInputView;
}

// 260 wide, as high as its content, in the middle of the screen.
void KMCodeScanController::placeGiftInputView()
{
    const QRectF bounds = view()->bounds();
    // With the 260 width, a 200-high card on a 375 by 667 view lands at (57.5, 233.5).
    const QSizeF size(
        KMGiftInputPhoneView::kWidth,
        m_giftInputView->sizeThatFits(QSizeF(KMGiftInputPhoneView::kWidth, 0)).height());
    m_giftInputView->setFrame(
        QRectF(bounds.center() - QPointF(size.width(), size.height()) / 2, size));
}

KMGiftMultiSelectView *KMCodeScanController::multiSelectView()
{
    if (!m_multiSelectView) {
        m_multiSelectView = new KMGiftMultiSelectView(QRectF(), view());
        // Covers the whole view and follows its size.
        m_multiSelectView->setFrame(view()->bounds());
        m_multiSelectView->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
        m_multiSelectView->setHidden(true);
        connect(m_multiSelectView, &KMGiftMultiSelectView::opreateHandle, this,
                [this](bool grant, const KMGiftItem &gift, const QString &code) {
                    // Granting opens the distribution screen; the other choice hides the list and
                    // restarts scanning.
                    if (grant)
                        distributeGift(gift, code);
                    else
                        closeGiftDistribution();
                });
    }
    return m_multiSelectView;
}

KMTurnCashTipView *KMCodeScanController::makeTurnCashTipView()
{
    // Made anew on each call; it covers the whole view and follows its size.
    m_turnCashTipView = new KMTurnCashTipView(QRectF(), view());
    m_turnCashTipView->setFrame(view()->bounds());
    m_turnCashTipView->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    m_turnCashTipView->setHidden(true);
    connect(m_turnCashTipView, &KMTurnCashTipView::didClickCancelBtnBlock, this,
            &KMCodeScanController::removeTurnCashTipView);
    // Finish submits the refund for the card's ticket number through the turn step of tickRefund.
    connect(m_turnCashTipView, &KMTurnCashTipView::didClickFinishBtnBlock, this,
            [this](const QString &ticketNumber) { tickRefund(ticketNumber, true); });
    return m_turnCashTipView;
}
