#include "KMPayTicketMoneyVC.h"

#include "CKAlertAction.h"
#include "CKAlertViewController.h"
#include "KMAlertView.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"

#include "IDConstStrings.h"
#include "KMCustomerReq.h"
#include "KMPayHelper.h"
#include "KMQRScannerHelper.h"

#include "Button.h"
#include "Font.h"
#include "NavigationController.h"
#include "PaymentClient.h"
#include "Scheduler.h"
#include "Window.h"

namespace {
const QString kPayMoneyRed = QStringLiteral("FF3B2F");
constexpr qreal kCodeSide = 250;

QString partyText(uint payMoneyType)
{
    return QString::number(payMoneyType);
}
} // namespace

KMPayTicketMoneyVC::KMPayTicketMoneyVC(QObject *parent) : ui::ViewController(parent)
{}

void KMPayTicketMoneyVC::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    setBackSwipeEnabled(false);
    configNavigationItem();
    createUI();
    requestForTicketCode();
    // Payment news is for the screen on its stack only.
    connect(KMPayHelper::sharedInstance(), &KMPayHelper::codePayHelperBlock, requestReceiver(),
            [this](const QString &orderId, const QString &payState, const QString &party) {
                pushArrived(orderId, payState, party);
            });
}

void KMPayTicketMoneyVC::configNavigationItem()
{
    setTitle(QStringLiteral("收取押金"));
    // Leaving is cancelling the order: there is no back item.
    navigationItem()->setLeftItem(
        {.title = QStringLiteral("取消"), .action = [this] { cancelHandle(); }, .receiver = this});
}

void KMPayTicketMoneyVC::createUI()
{
    const QRectF bounds = view()->bounds();
    const qreal width = bounds.width();

    m_payTypeControl = new ui::SegmentedControl(
        {QStringLiteral("支付宝支付"), QStringLiteral("微信支付")}, view());
    m_payTypeControl->setFrame(QRectF(20, 20, width - 40, 40));
    m_payTypeControl->setSelectedIndex(0);
    m_payTypeControl->setTintColor(colorWithHexString(kPayMoneyRed));
    connect(m_payTypeControl, &ui::SegmentedControl::valueChanged, this,
            &KMPayTicketMoneyVC::didChangePayType);

    m_remindLabel = new ui::Label(QString(), view());
    m_remindLabel->setFrame(QRectF(20, m_payTypeControl->frame().bottom() + 30, width - 40, 30));
    m_remindLabel->setFont(ui::systemFont(16));
    m_remindLabel->setTextColor(Qt::black);
    m_remindLabel->setTextAlignment(Qt::AlignHCenter);
    configRemindeLabel();

    auto *holder = new ui::View(QRectF(), view());
    holder->setFrame(QRectF(bounds.center().x() - 140, bounds.center().y() - 30 - 140, 280, 280));
    m_codeImageView = new ui::ImageView(QString(), holder);
    m_codeImageView->setFrame(QRectF(15, 15, kCodeSide, kCodeSide));
    m_codeImageView->setBackgroundColor(QColor(248, 248, 248));
    m_codeImageView->setBorder(0.5, km_lineColor());
    m_codeImageView->setClipsToBounds(true);
    m_payTypeImageView = new ui::ImageView(QString(), holder);
    m_payTypeImageView->setFrame(QRectF(120, 120, 40, 40));
    m_payTypeImageView->setImageName(QStringLiteral("KM_PayCoe_ZFB"));

    m_payOnBehalfBtn = new ui::Button(ui::Button::Type::System, view());
    m_payOnBehalfBtn->setFrame(QRectF(20, bounds.height() - 50 - 42, width - 40, 42));
    m_payOnBehalfBtn->setBackgroundColor(colorWithHexString(kPayMoneyRed));
    addCornerWithCornerRadius(m_payOnBehalfBtn, 5, colorWithHexString(kPayMoneyRed));
    m_payOnBehalfBtn->setTitle(QStringLiteral("推广人使用支付宝代业主付款"));
    m_payOnBehalfBtn->setTitleColor(Qt::white);
    m_payOnBehalfBtn->setTitleFont(ui::systemFont(16));
    connect(m_payOnBehalfBtn, &ui::View::tapped, this, &KMPayTicketMoneyVC::payOnBehalfBtnClick);

    m_refreshLabel = new ui::Label(QString(), view());
    m_refreshLabel->setFrame(QRectF(20, m_payOnBehalfBtn->frame().top() - 20 - 30, width - 40, 30));
    m_refreshLabel->setTextAlignment(Qt::AlignHCenter);
    if (const auto text = attributedStringWithString(QStringLiteral("如果二维码失效，点击刷新"), 16,
                                                     Qt::black, QColor(24, 180, 237), 8, 4))
        text->applyTo(m_refreshLabel);
    km_tapHandle(m_refreshLabel, [this] { didTapRefresh(); });
}

void KMPayTicketMoneyVC::configRemindeLabel()
{
    m_remindLabel->setText(
        QStringLiteral("正在使用%1收款:押金¥%2")
            .arg(m_payMoneyType == 0 ? QStringLiteral("支付宝") : QStringLiteral("微信"))
            .arg(m_ticket_price.toDouble(), 0, 'f', 2));
}

void KMPayTicketMoneyVC::didChangePayType(int index)
{
    m_payMoneyType = index != 0 ? 1 : 0;
    m_payTypeImageView->setImageName(index == 1 ? QStringLiteral("KM_PayCoe_WX")
                                                : QStringLiteral("KM_PayCoe_ZFB"));
    configRemindeLabel();
    requestForTicketCode();
}

// Every spinner and toast of the screen shows on the window, over the bar
// too: with a spinner on the screen's view only, "取消" in the bar stayed free,
// so a cancel could start beside a running request (two spinners, one over
// the other) or beside a settlement that then opened the payment app for a
// cancelled ticket.
ui::View *KMPayTicketMoneyVC::hudView() const
{
    return ui::Window::keyWindow();
}

// A question is asked only while the deposit is unpaid, and the payment
// closes it unanswered: what its answer starts (paying on the owner's behalf,
// cancelling) never starts once the deposit is paid.
void KMPayTicketMoneyVC::showAlert(KMAlertView *alert)
{
    connect(this, &KMPayTicketMoneyVC::orderPaid, alert, &ui::SystemAlert::dismiss);
    alert->show();
}

void KMPayTicketMoneyVC::didTapRefresh()
{
    if (m_oderId.isEmpty())
        requestForTicketCode();
    else
        requestForTicketCodeRefresh();
}

void KMPayTicketMoneyVC::showCode(const QString &text, int side)
{
    m_codeImageView->setImage(
        text.isEmpty() ? QImage() : KMQRScannerHelper::createQRWithString(text, QSize(side, side)));
}

void KMPayTicketMoneyVC::requestForTicketCode()
{
    if (m_paid)
        return;
    setOderId(QString());
    sv_showActivityMessage(hudView(), IDConstStringRequesting);
    const QVariantMap params{
        {QStringLiteral("method"), QStringLiteral("sorvan.erp.appticket.owner_prepay")},
        {QStringLiteral("fair_id"), m_fair_id},
        {QStringLiteral("ticket_id"), m_ticket_id},
        {QStringLiteral("pay_party"), partyText(m_payMoneyType)},
        {QStringLiteral("channel"), QStringLiteral("1")}};
    KMBaseReq::customerReqForTicketPrepayCodeWithParamer(
        params, requestReceiver(), [this](const KMReply<std::pair<QString, QString>> &reply) {
            if (m_paid)
                return;
            if (!reply.ok) {
                showCode(QString(), 0);
                sv_showError(hudView(), reply.message, kToastSeconds);
                return;
            }
            setOderId(reply.value.second);
            showCode(reply.value.first, int(kCodeSide));
            sv_hideHUD(hudView());
        });
}

void KMPayTicketMoneyVC::requestForTicketCodeRefresh()
{
    if (m_paid)
        return;
    sv_showActivityMessage(hudView(), IDConstStringRequesting);
    const QVariantMap params{
        {QStringLiteral("method"), QStringLiteral("sorvan.erp.appticket.refresh_qrcode")},
        {QStringLiteral("order_id"), m_oderId},
        {QStringLiteral("pay_party"), partyText(m_payMoneyType)}};
    KMBaseReq::customerReqForTicketPrepayCodeRefreshWithParamer(
        params, requestReceiver(), [this](const KMReply<std::pair<QString, QString>> &reply) {
            if (m_paid)
                return;
            if (!reply.ok) {
                showCode(QString(), 0);
                sv_showError(hudView(), reply.message, kToastSeconds);
                return;
            }
            setOderId(reply.value.second);
            // Made smaller than its view, which stretches it.
            showCode(reply.value.first, 230);
            sv_hideHUD(hudView());
        });
}

void KMPayTicketMoneyVC::setOderId(const QString &orderId)
{
    m_oderId = orderId;
    if (!orderId.isEmpty())
        m_allOrderIds += orderId + QLatin1Char(',');
    // Every order id, and the start of every new order, restarts the one
    // chain; with no order known there is nothing to ask.
    stopPolling();
    m_reqCount = 0;
    if (!m_paid && !m_allOrderIds.isEmpty())
        schedulePoll(m_pollChain.next(requestReceiver()), kFirstPollMs);
}

void KMPayTicketMoneyVC::stopPolling()
{
    m_pollChain.cancel();
}

void KMPayTicketMoneyVC::schedulePoll(QObject *chain, qint64 delayMs)
{
    platform::Scheduler::instance().schedule(delayMs, chain, [this] { requestForOrderPayState(); });
}

void KMPayTicketMoneyVC::requestForOrderPayState()
{
    if (m_paid || m_allOrderIds.isEmpty() || m_reqCount >= kMaxPolls)
        return;
    ++m_reqCount;
    // Any answer may tell that the deposit is paid, so the poll goes to the
    // screen's receiver; only an answer of the chain still running schedules
    // the next poll.
    const QPointer<QObject> chain = m_pollChain.current();
    KMBaseReq::customerReqForOrderPayStateWithOrder_ids(
        m_allOrderIds.chopped(1), requestReceiver(),
        [this, chain](const KMReply<KMTextTriple> &reply) {
            if (reply.ok && reply.value.second == QLatin1String("1")) {
                payOrderSuccess();
                return;
            }
            if (!chain || m_reqCount >= kMaxPolls)
                return;
            schedulePoll(chain, m_reqCount <= kShortPolls ? kShortPollMs : kLongPollMs);
        });
}

// A push or a payment-client result only says that something happened; the
// server is asked at once whether the screen's orders are paid.
void KMPayTicketMoneyVC::askPayState()
{
    if (m_paid || m_allOrderIds.isEmpty())
        return;
    KMBaseReq::customerReqForOrderPayStateWithOrder_ids(
        m_allOrderIds.chopped(1), requestReceiver(), [this](const KMReply<KMTextTriple> &reply) {
            if (reply.ok && reply.value.second == QLatin1String("1"))
                payOrderSuccess();
        });
}

void KMPayTicketMoneyVC::pushArrived(const QString &orderId, const QString &, const QString &)
{
    // Whole ids only: a push for order "1" is not one for "21".
    if (orderId.isEmpty() ||
        !m_allOrderIds.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(orderId))
        return;
    askPayState();
}

void KMPayTicketMoneyVC::payOnBehalfBtnClick()
{
    if (m_paid)
        return;
    auto *alert = new KMAlertView(QString(), QString(), this,
                                  [this](KMAlertView *, bool, int buttonIndex) {
                                      if (buttonIndex == 1)
                                          didAgreePayOnBehalf();
                                  },
                                  QStringLiteral("取消"), {QStringLiteral("付款")});
    showAlert(alert);
}

void KMPayTicketMoneyVC::didAgreePayOnBehalf()
{
    sv_showActivityMessage(hudView(), IDConstStringRequesting);
    KMBaseReq::customerReqForTicketSettlementWithFair_id(
        m_fair_id, m_ticket_id, requestReceiver(), [this](const KMReply<KMTextTriple> &reply) {
            // Paid meanwhile: the payment app must not open for a paid ticket.
            if (m_paid)
                return;
            if (!reply.ok) {
                sv_showError(hudView(), reply.message, kToastSeconds);
                return;
            }
            sv_hideHUD(hudView());
            setOderId(reply.value.second);
            if (!m_payResults) {
                m_payResults = connect(
                    KMPayHelper::sharedInstance(), &KMPayHelper::payHelperBlock, requestReceiver(),
                    [this](const QVariantMap &result) { payResultArrived(result); });
            }
            KMPayHelper::sharedInstance()->payHelperRequestWithOrder_sign(reply.value.first);
        });
}

void KMPayTicketMoneyVC::payResultArrived(const QVariantMap &result)
{
    // The payment app may come back after the server said paid (the owner
    // paid by QR meanwhile): its failure is old news then.
    if (m_paid)
        return;
    const QString memo = result.value(QStringLiteral("memo")).toString();
    const QString proof = result.value(QStringLiteral("result")).toString();
    const QString status = result.value(QStringLiteral("resultStatus")).toString();
    if (memo.isEmpty() && !proof.isEmpty()) {
        askPayState();
        return;
    }
    sv_showError(hudView(),
                 memo.isEmpty() || status == platform::PaymentClient::kNetworkFailure
                     ? QStringLiteral("付款失败")
                     : memo,
                 kToastSeconds);
}

void KMPayTicketMoneyVC::payOrderSuccess()
{
    if (m_paid)
        return;
    m_paid = true;
    stopPolling();
    // Nothing about the unpaid order stays open over the success alert: its
    // questions, the spinner of a request whose answer will now be ignored,
    // an earlier success alert.
    emit orderPaid(QPrivateSignal());
    sv_hideHUD(hudView());
    if (presentedViewController())
        dismissViewController(false);
    CKAlertViewController *alert = CKAlertViewController::alertControllerWithTitle(
        QStringLiteral("支付提示"), QStringLiteral("支付成功！"));
    alert->addAction(
        CKAlertAction::actionWithTitle(QStringLiteral("确定"), this, [this](CKAlertAction *) {
            if (ui::NavigationController *navigation = navigationController())
                navigation->popToRootViewController(true);
        }));
    presentViewController(alert, false);
}

void KMPayTicketMoneyVC::cancelHandle()
{
    if (m_paid)
        return;
    auto *alert = new KMAlertView(QStringLiteral("提示"), QStringLiteral("是否取消此订单？"), this,
                                  [this](KMAlertView *, bool, int buttonIndex) {
                                      if (buttonIndex == 1)
                                          cancelTicket();
                                  },
                                  QStringLiteral("取消"), {QStringLiteral("确定")});
    showAlert(alert);
}

void KMPayTicketMoneyVC::cancelTicket()
{
    sv_showActivityMessage(hudView(), QStringLiteral("正在取消订单"));
    KMBaseReq::customerReqForCancelTicketWithTicket_no(
        m_ticket_num, requestReceiver(), [this](const KMReply<> &reply) {
            // Paid while the cancel was out: the success alert leads to the
            // main screen; going back to the form would invite a second
            // registration of a paid ticket.
            if (m_paid)
                return;
            if (!reply.ok) {
                sv_showError(hudView(), reply.message, kToastSeconds);
                return;
            }
            sv_hideHUD(hudView());
            if (ui::NavigationController *navigation = navigationController();
                navigation && navigation->topViewController() == this)
                navigation->popViewController(true);
        });
}

void KMPayTicketMoneyVC::viewDidDisappear(bool)
{
    // Covered or gone: no further poll, and an answer on its way schedules
    // nothing. Only a new order id starts polling again.
    stopPolling();
}
