/*
 * Drives the deposit screen KMPayTicketMoneyVC inside a simulated shell: a scripted ERP backend, a
 * push channel, a payment client and a virtual clock. The tests check what the screen requests,
 * shows and schedules. PayWorld builds the scene. It launches the fixture, scripts a first prepay
 * order and an unpaid pay-state answer, then pushes the screen and runs the queued work. Each test
 * then rescripts answers, taps controls, delivers pushes and advances time, and reads back the
 * recorded ERP calls and the visible alerts and HUDs. An answer must be scripted before the step
 * that advances the clock, because requests go out and are answered only when the fixture
 * advances.
 */
#include "ShellFixture.h"

#include "CKAlertViewController.h"
#include "KMMainVC.h"
#include "KMPayHelper.h"
#include "KMPayTicketMoneyVC.h"
#include "UIView+KMHUD.h"

#include "Button.h"
#include "NavigationController.h"
#include "Window.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// ERP method names the screen calls. Tests script answers, delays and refusals for each method by
// these keys, and count the recorded calls by them too.
const QString kPrepay = u"sorvan.erp.appticket.owner_prepay"_s;
const QString kRefresh = u"sorvan.erp.appticket.refresh_qrcode"_s;
const QString kState = u"sorvan.erp.appticket.get_order_pay_state"_s;
const QString kSettle = u"sorvan.erp.super.super_settlement"_s;
const QString kCancel = u"sorvan.erp.super.super_cancel_pay"_s;

// Answer to a prepay or refresh: a QR code URL that carries the order id, plus the numeric order
// id. For example, codeAnswer(600002) is what makes the screen's oderId() read "600002" in
// refreshLine.
QJsonObject codeAnswer(qint64 orderId)
{
    return QJsonObject{{u"qr_code"_s, u"https://127.0.0.1/pay/qr/%1"_s.arg(orderId)},
                       {u"order_id"_s, orderId}};
}

// Pay-state answers are a one-element array keyed by the order id as a string. The tests treat
// pay_state "1" as paid and "0" as not yet: paidPollEndsTheDeposit switches to "1" and expects the
// success alert.
QJsonArray stateAnswer(const QString &orderId, const QString &payState)
{
    return QJsonArray{
        QJsonObject{{u"oid"_s, orderId}, {u"pay_state"_s, payState}, {u"pay_time"_s, u""_s}}};
}

// Settlement answer for paying on behalf. Its ali_param becomes the payment client's order text,
// and its order_id 600009 is added to the screen's order ids, giving "600001,600009," in
// payOnBehalfResults.
QJsonObject settlementAnswer()
{
    return QJsonObject{{u"ali_param"_s, u"pay?order=600009"_s},
                       {u"order_id"_s, 600009},
                       {u"ali_my_no"_s, u"SBX600009"_s}};
}

// A registered ticket's deposit screen pushed over the main screen, as the
// new-owner form pushes it; every pay-state answer says "not paid" unless
// the test says otherwise.
struct PayWorld
{
    // Launching first gives the fixture a main screen to push over. The prepay and pay-state
    // answers are scripted before open(), so the screen's first request finds them. Passing false
    // lets a test rescript the first order or add delays before calling open() itself.
    explicit PayWorld(bool show = true)
    {
        f.launch();
        f.world.erp.answerOk(kPrepay, codeAnswer(600001));
        f.world.erp.answerOk(kState, stateAnswer(u"600001"_s, u"0"_s));
        if (show)
            open();
    }
    void open()
    {
        // The ticket fields are set before the push because the prepay sent on appearing carries
        // ticket_id and fair_id. The price "50" shows as "¥50.00" in the remind text, and
        // ticket_num is sent as ticket_no when cancelling.
        screen = new KMPayTicketMoneyVC;
        screen->setTicket_num(u"KM26035001"_s);
        screen->setTicket_id(u"88"_s);
        screen->setFair_id(u"301"_s);
        screen->setTicket_price(u"50"_s);
        // The push is not animated, and advance(0) runs the work it queued. So when open()
        // returns, the first order id, QR image and remind text are already in place, as
        // opensWithTheFirstOrder checks.
        f.world.navigation()->pushViewController(screen, false);
        f.world.advance(0);
    }
    // Every parameter but the method, in sent order, per call.
    QStringList sent(const QString &method) const
    {
        QStringList calls;
        for (const RecordedErpCall &call : f.world.erp.callsTo(method)) {
            QStringList keys;
            // Pairs keep their recorded order, so an expected string such as
            // "channel=1&fair_id=301&pay_party=0&ticket_id=88" also pins down the order of the
            // keys.
            for (const auto &[key, value] : call.params.pairs) {
                if (key != u"method"_s)
                    keys << key + u'=' + value;
            }
            calls << keys.join(u'&');
        }
        return calls;
    }
    // Counts pay-state requests only; prepay, refresh, settlement and cancel calls never move this
    // number.
    int polls() const { return f.world.erp.callCount(kState); }
    // Virtual time in steps of one second, as the timers would run.
    void wait(qint64 seconds)
    {
        // Each one-second step lets every timer fire at its own due time. For example, wait(35)
        // after the first order runs the polls due at 30 s and 35 s, giving the two polls that
        // pollingSchedule expects.
        for (qint64 s = 0; s < seconds; ++s)
            f.world.advance(1000);
    }
    void push(const QString &orderId)
    {
        // The order id is set into a JSON payload whose pay_state "1" and party "0" are fixed.
        // pushIsAHint shows the screen treats a push only as a cue to send its own pay-state
        // request and then trusts that answer. advance(0) delivers both the push and that
        // follow-up request with its answer.
        f.world.ui.push().deliverMessage(
            {{u"payload"_s, uR"({"order_id":"%1","pay_state":"1","party":"0"})"_s.arg(orderId)}});
        f.world.advance(0);
    }
    // Counts on-screen texts equal to "支付成功！". A count of 1 means exactly one success alert is
    // visible, and 0 means none is, for example after it has been dismissed.
    int successAlerts() const { return screenTexts().count(u"支付成功！"_s); }
    // The screen's progress and toasts show on the window.
    QString hud() const { return f.world.hudText(f.world.app->window()); }
    QList<ui::View *> shownHuds() const
    {
        // Only HUDs whose isFinished() is false count. A HUD that has finished but still exists as
        // a view is therefore ignored by the one-HUD checks.
        return findAll([](ui::View *view) {
            auto *hud = qobject_cast<KMHUDView *>(view);
            return hud && !hud->isFinished();
        });
    }
    // The widget a finger meets at the middle of `view`.
    static QWidget *hitAt(ui::View *view)
    {
        ui::Window *window = view->hostWindow();
        // Maps the view's centre into window coordinates and asks the window for its topmost child
        // there. Anything lying over the view is returned instead of the view itself.
        return window->childAt(view->mapTo(window, view->rect().center()));
    }
    // "支付成功！" is what a finger meets there: nothing lies over it.
    bool successOnTop() const
    {
        // The success alert must be the controller the screen presents. With no screen, or with
        // anything else presented, the check fails at once.
        auto *alert = screen
                          ? qobject_cast<CKAlertViewController *>(screen->presentedViewController())
                          : nullptr;
        if (!alert)
            return false;
        ui::View *message = findByText(u"支付成功！"_s, alert->view());
        QWidget *hit = message ? hitAt(message) : nullptr;
        // The hit is often a label or another descendant inside the alert, so any widget within
        // the alert's view counts. A HUD or a second alert lying over the message makes the hit
        // land outside it.
        return hit && (hit == alert->view() || alert->view()->isAncestorOf(hit));
    }
    void startSettlement()
    {
        // Taps the pay-on-behalf button and confirms with "付款". Unless a delay is set, advance(0)
        // sends the settlement and hands its answer to the payment client before this returns.
        QVERIFY(tap(screen->payOnBehalfBtn()));
        QVERIFY(answerAlert(u"付款"_s));
        f.world.advance(0);
    }
    void paidBy(bool push)
    {
        // The paid answer is scripted first so that both paths find it. A push makes the screen
        // ask at once. Waiting 30 s reaches the first scheduled poll when no time has passed since
        // the order id came.
        f.world.erp.answerOk(kState, stateAnswer(u"600001"_s, u"1"_s));
        if (push)
            this->push(u"600001"_s);
        else
            wait(30);
    }
    // True once the deposit screen is gone and the main screen is on top again.
    bool onRoot() const { return qobject_cast<KMMainVC *>(f.world.topScreen()); }

    ShellFixture f;
    // Guarded pointer: it reads null once the screen is deleted after leaving, which tests check
    // with !w.screen.
    QPointer<KMPayTicketMoneyVC> screen;
};

} // namespace

// Each slot builds its own PayWorld or fixture, so no state carries over from one test or data row
// to the next.
class TestPayTicketMoney : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheFirstOrder();
    void pollingSchedule_data();
    void pollingSchedule();
    void newOrderIdDoesNotDoubleTheChain();
    void emptyOrderIsNotPolled();
    void paidPollEndsTheDeposit();
    void pushIsAHint_data();
    void pushIsAHint();
    void successShowsOnceThenReturnsToRoot();
    void payPartySwitch();
    void refreshLine_data();
    void refreshLine();
    void payOnBehalfResults_data();
    void payOnBehalfResults();
    void settlementRefused();
    void cancelling_data();
    void cancelling();
    void leavingStopsPolling();
    void coveredScreenStopsPollingButHearsPushes();
    void paymentClosesOpenQuestions_data();
    void paymentClosesOpenQuestions();
    void answersAfterPaymentDoNothing_data();
    void answersAfterPaymentDoNothing();
    void paymentClientFailureAfterSuccess_data();
    void paymentClientFailureAfterSuccess();
    void oneHudAtATime_data();
    void oneHudAtATime();
};

void TestPayTicketMoney::opensWithTheFirstOrder()
{
    PayWorld w;
    // The first prepay is sent on appearing with pay_party 0. The empty hud() shows that no
    // progress or toast is left on the window once the order has arrived.
    QCOMPARE(w.screen->title(), u"收取押金"_s);
    QVERIFY(!w.screen->isBackSwipeEnabled());
    QCOMPARE(w.sent(kPrepay), QStringList{u"channel=1&fair_id=301&pay_party=0&ticket_id=88"_s});
    QCOMPARE(w.screen->oderId(), u"600001"_s);
    QVERIFY(!w.screen->codeImageView()->image().isNull());
    QCOMPARE(w.screen->remindLabel()->text(), u"正在使用支付宝收款:押金¥50.00"_s);
    QCOMPARE(w.screen->payTypeImageView()->imageName(), u"KM_PayCoe_ZFB"_s);
    QCOMPARE(w.hud(), QString());
    // "取消" instead of a back item.
    const auto left = w.screen->navigationItem()->leftItems();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().title, u"取消"_s);
}

void TestPayTicketMoney::pollingSchedule_data()
{
    // The rows trace the schedule. The first poll comes at 30 s, then one every 5 s up to the 11th
    // at 80 s (30 + 10 × 5). After that, one every 10 s up to the 51st at 480 s (90 + 39 × 10),
    // and then no more.
    QTest::addColumn<int>("elapsed"); // seconds since the order id came
    QTest::addColumn<int>("polls");
    QTest::newRow("before the first") << 29 << 0;
    QTest::newRow("first at 30 s") << 30 << 1;
    QTest::newRow("second 5 s later") << 35 << 2;
    QTest::newRow("not yet the third") << 39 << 2;
    QTest::newRow("11th at 80 s") << 80 << 11;
    QTest::newRow("then 10 s apart") << 89 << 11;
    QTest::newRow("12th at 90 s") << 90 << 12;
    QTest::newRow("51st at 480 s") << 480 << 51;
    QTest::newRow("none after the 51st") << 1200 << 51;
}

void TestPayTicketMoney::pollingSchedule()
{
    QFETCH(int, elapsed);
    QFETCH(int, polls);
    PayWorld w;
    w.wait(elapsed);
    QCOMPARE(w.polls(), polls);
    // Only the first order exists here, so each poll names just "600001".
    if (polls > 0)
        QCOMPARE(w.sent(kState).last(), u"order_id=600001"_s);
}

void TestPayTicketMoney::newOrderIdDoesNotDoubleTheChain()
{
    PayWorld w;
    w.wait(30);
    QCOMPARE(w.polls(), 1);
    // A refresh while a poll's successor waits, and one while a poll is
    // still on its way: each restarts the one chain.
    w.f.world.erp.answerOk(kRefresh, codeAnswer(600002));
    tap(w.screen->refreshLabel());
    w.f.world.advance(0);
    // The 3 s delay keeps the poll sent at 60 s in flight when the second refresh lands at 60 s;
    // its answer arrives at 63 s.
    w.f.world.erp.setDelay(kState, 3000);
    w.wait(30);
    QCOMPARE(w.polls(), 2);
    w.f.world.erp.answerOk(kRefresh, codeAnswer(600003));
    tap(w.screen->refreshLabel());
    w.f.world.advance(0);
    w.f.world.erp.setDelay(kState, 0);
    // If the late answer at 63 s had scheduled its own 5 s successor, a poll would show up in
    // these 29 s. None does, and the next poll comes exactly 30 s after the second refresh.
    w.wait(29);
    QCOMPARE(w.polls(), 2);
    w.wait(1);
    QCOMPARE(w.polls(), 3);
    w.wait(50);
    QCOMPARE(w.polls(), 13); // 3 + ten polls at 5 s, one chain only
    // Polls name every order the screen has had, oldest first and comma-separated, so a payment on
    // any earlier code is still found.
    QCOMPARE(w.sent(kState).last(), u"order_id=600001,600002,600003"_s);
}

void TestPayTicketMoney::emptyOrderIsNotPolled()
{
    PayWorld w(false);
    // An order answer with an empty order_id adds nothing to allOrderIds, so the screen never has
    // anything to poll.
    w.f.world.erp.answerOk(kPrepay, QJsonObject{{u"qr_code"_s, u"x"_s}, {u"order_id"_s, u""_s}});
    w.open();
    w.f.world.erp.refuse(kPrepay, 1, u"该票无需支付押金"_s);
    // With no order id, the refresh tap sends a new prepay instead of a refresh, which the count
    // of 2 shows. The refused answer adds no id either.
    QVERIFY(tap(w.screen->refreshLabel()));
    w.f.world.advance(0);
    QCOMPARE(w.f.world.erp.callCount(kPrepay), 2);
    QVERIFY(w.screen->allOrderIds().isEmpty());
    w.wait(600);
    QCOMPARE(w.polls(), 0);
}

void TestPayTicketMoney::paidPollEndsTheDeposit()
{
    PayWorld w;
    w.wait(35);
    QCOMPARE(w.polls(), 2);
    // Switched after two polls (30 s and 35 s). The third poll at 40 s finds the order paid, and
    // over the next 600 s no poll and no second alert follow.
    w.f.world.erp.answerOk(kState, stateAnswer(u"600001"_s, u"1"_s));
    w.wait(5);
    QCOMPARE(w.polls(), 3);
    QCOMPARE(w.successAlerts(), 1);
    QVERIFY(w.screen->isPaid());
    w.wait(600);
    QCOMPARE(w.polls(), 3);
    QCOMPARE(w.successAlerts(), 1);
}

void TestPayTicketMoney::pushIsAHint_data()
{
    QTest::addColumn<QString>("pushed");
    QTest::addColumn<QString>("serverSays");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("paid");
    // A push starts a pay-state request only when its order id exactly matches one of the
    // screen's. A foreign id, a suffix of ours such as "00001" and an empty id are all ignored.
    QTest::newRow("our order, paid") << "600001"
                                     << "1" << true << true;
    QTest::newRow("our order, server says not yet") << "600001"
                                                    << "0" << true << false;
    QTest::newRow("another screen's order") << "700001"
                                            << "1" << false << false;
    QTest::newRow("a part of our id") << "00001"
                                      << "1" << false << false;
    QTest::newRow("no order id") << ""
                                 << "1" << false << false;
}

void TestPayTicketMoney::pushIsAHint()
{
    QFETCH(QString, pushed);
    QFETCH(QString, serverSays);
    QFETCH(bool, asks);
    QFETCH(bool, paid);
    PayWorld w;
    w.f.world.erp.answerOk(kState, stateAnswer(u"600001"_s, serverSays));
    w.push(pushed);
    // The request names the screen's orders, not the pushed id. It also decides the outcome: with
    // "0", no alert and isPaid() stays false.
    QCOMPARE(w.polls(), asks ? 1 : 0);
    if (asks)
        QCOMPARE(w.sent(kState).first(), u"order_id=600001"_s);
    QCOMPARE(w.successAlerts(), paid ? 1 : 0);
    QCOMPARE(w.screen->isPaid(), paid);
}

void TestPayTicketMoney::successShowsOnceThenReturnsToRoot()
{
    PayWorld w;
    w.f.world.erp.answerOk(kState, stateAnswer(u"600001"_s, u"1"_s));
    w.push(u"600001"_s);
    // The second push comes after payment is known. Neither it nor 60 s of timers sends another
    // request, so the poll count stays at 1 and one alert shows.
    w.push(u"600001"_s);
    w.wait(60);
    QCOMPARE(w.successAlerts(), 1);
    QCOMPARE(w.polls(), 1);
    QVERIFY(tapText(u"确定"_s));
    // One second of virtual time after "确定" is enough for the screen to pop and be deleted.
    w.f.world.advance(1000);
    QVERIFY(w.onRoot());
    QVERIFY(!w.screen);
    QCOMPARE(w.successAlerts(), 0);
}

void TestPayTicketMoney::payPartySwitch()
{
    PayWorld w;
    w.f.world.erp.answerOk(kPrepay, codeAnswer(600002));
    // Each segment switch sends a new prepay carrying that segment's pay_party rather than a
    // refresh. Segment 1 gives pay_party 1, payMoneyType() 1 and the "KM_PayCoe_WX" image.
    QVERIFY(tap(w.screen->payTypeControl()->segments().at(1)));
    w.f.world.advance(0);
    QCOMPARE(w.screen->payMoneyType(), 1u);
    QCOMPARE(w.screen->payTypeImageView()->imageName(), u"KM_PayCoe_WX"_s);
    QCOMPARE(w.screen->remindLabel()->text(), u"正在使用微信收款:押金¥50.00"_s);
    w.f.world.erp.answerOk(kPrepay, codeAnswer(600003));
    QVERIFY(tap(w.screen->payTypeControl()->segments().at(0)));
    w.f.world.advance(0);
    QCOMPARE(w.sent(kPrepay), (QStringList{u"channel=1&fair_id=301&pay_party=0&ticket_id=88"_s,
                                           u"channel=1&fair_id=301&pay_party=1&ticket_id=88"_s,
                                           u"channel=1&fair_id=301&pay_party=0&ticket_id=88"_s}));
    QCOMPARE(w.screen->payTypeImageView()->imageName(), u"KM_PayCoe_ZFB"_s);
    // The first order is still one of the screen's: polled, and its push counts.
    w.wait(30);
    // Thirty seconds after the last switch, one poll names all three orders, so the first order's
    // push still counts.
    QCOMPARE(w.sent(kState), QStringList{u"order_id=600001,600002,600003"_s});
    w.f.world.erp.answerOk(kState, stateAnswer(u"600001"_s, u"1"_s));
    w.push(u"600001"_s);
    QCOMPARE(w.successAlerts(), 1);
}

void TestPayTicketMoney::refreshLine_data()
{
    QTest::addColumn<bool>("firstOrderFails");
    QTest::addColumn<QString>("expectedMethod");
    QTest::newRow("with an order: refresh it") << false << kRefresh;
    QTest::newRow("after a failed order: order anew") << true << kPrepay;
}

void TestPayTicketMoney::refreshLine()
{
    QFETCH(bool, firstOrderFails);
    QFETCH(QString, expectedMethod);
    // Built without PayWorld so that the first prepay can fail in transport before the screen ever
    // appears.
    ShellFixture f;
    f.launch();
    if (firstOrderFails)
        f.world.erp.failTransport(kPrepay);
    else
        f.world.erp.answerOk(kPrepay, codeAnswer(600001));
    auto *screen = new KMPayTicketMoneyVC;
    screen->setTicket_id(u"88"_s);
    screen->setFair_id(u"301"_s);
    f.world.navigation()->pushViewController(screen, false);
    f.world.advance(0);
    // A failed first order leaves no QR image and shows the timeout text as a toast on the window.
    QCOMPARE(screen->codeImageView()->image().isNull(), firstOrderFails);
    if (firstOrderFails)
        QCOMPARE(f.world.hudText(f.world.app->window()), u"请求超时，请稍后重试"_s);
    f.world.advance(2000);

    // With the calls cleared, the single recorded call is the refresh tap's own request.
    f.world.erp.clearCalls();
    f.world.erp.answerOk(kPrepay, codeAnswer(600002));
    f.world.erp.answerOk(kRefresh, codeAnswer(600002));
    QVERIFY(tap(screen->refreshLabel()));
    f.world.advance(0);
    // Both methods are scripted, so the row alone decides which one is sent. With an order, it is
    // a refresh naming the current order and pay party. After a failure, it is a new prepay.
    QCOMPARE(f.world.erp.calls().size(), 1);
    QCOMPARE(f.world.erp.lastCall().method(), expectedMethod);
    if (expectedMethod == kRefresh) {
        QCOMPARE(f.world.erp.lastCall().param(u"order_id"_s), u"600001"_s);
        QCOMPARE(f.world.erp.lastCall().param(u"pay_party"_s), u"0"_s);
    }
    // Either way, the new answer's 600002 becomes the current order id.
    QVERIFY(!screen->codeImageView()->image().isNull());
    QCOMPARE(screen->oderId(), u"600002"_s);
}

void TestPayTicketMoney::payOnBehalfResults_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("result");
    // The rows show the expected outcomes. Status "9000" with a result and no memo asks the
    // server. A memo is shown as the toast even beside "9000", and for "6001". Status "6002" shows
    // "付款失败" despite its memo, as does "4000" with no memo.
    QTest::addColumn<QString>("toast"); // empty: the server is asked
    QTest::newRow("paid") << "9000"
                          << ""
                          << "paid:order"
                          << "";
    QTest::newRow("cancelled") << "6001"
                               << "用户中途取消"
                               << ""
                               << "用户中途取消";
    QTest::newRow("network, with a memo") << "6002"
                                          << "网络连接出错"
                                          << ""
                                          << "付款失败";
    QTest::newRow("failed without a memo") << "4000"
                                           << ""
                                           << ""
                                           << "付款失败";
    QTest::newRow("a memo beside a proof") << "9000"
                                           << "处理中"
                                           << "paid:order"
                                           << "处理中";
}

void TestPayTicketMoney::payOnBehalfResults()
{
    QFETCH(QString, status);
    QFETCH(QString, memo);
    QFETCH(QString, result);
    QFETCH(QString, toast);
    PayWorld w;
    w.f.world.erp.answerOk(kSettle, settlementAnswer());
    QVERIFY(tap(w.screen->payOnBehalfBtn()));
    QVERIFY(answerAlert(u"付款"_s));
    w.f.world.advance(0);
    // The settlement sends the ticket id as super_ids, with the fair id.
    QCOMPARE(w.sent(kSettle), QStringList{u"fair_id=301&super_ids=88"_s});
    const auto payments = w.f.world.ui.payment().payments();
    QCOMPARE(payments.size(), 1);
    QCOMPARE(payments.first().orderText, u"pay?order=600009"_s);
    QCOMPARE(payments.first().returnScheme, KMPayHelper::kAppScheme);
    // The settlement's order id is appended after the first one, each followed by a comma.
    QCOMPARE(w.screen->allOrderIds(), u"600001,600009,"_s);

    w.f.world.erp.answerOk(kState, stateAnswer(u"600009"_s, u"1"_s));
    QVERIFY(w.f.world.ui.payment().finishLastPayment(
        {{u"resultStatus"_s, status}, {u"memo"_s, memo}, {u"result"_s, result}}));
    w.f.world.advance(0);
    if (toast.isEmpty()) {
        // The server is asked once, naming both orders without the trailing comma. Its paid answer
        // for 600009 brings the success alert.
        QCOMPARE(w.sent(kState), QStringList{u"order_id=600001,600009"_s});
        QCOMPARE(w.successAlerts(), 1);
    } else {
        // When the client's result is shown as a toast, no pay-state request is sent and no alert
        // appears.
        QCOMPARE(w.polls(), 0);
        QCOMPARE(w.hud(), toast);
        QCOMPARE(w.successAlerts(), 0);
    }
}

void TestPayTicketMoney::settlementRefused()
{
    PayWorld w;
    w.f.world.erp.refuse(kSettle, 1, u"该票无需支付押金"_s);
    QVERIFY(tap(w.screen->payOnBehalfBtn()));
    QVERIFY(answerAlert(u"付款"_s));
    w.f.world.advance(0);
    // The refusal's message is shown as the toast. No payment is started and the order ids stay as
    // they were.
    QCOMPARE(w.hud(), u"该票无需支付押金"_s);
    QVERIFY(w.f.world.ui.payment().payments().isEmpty());
    QCOMPARE(w.screen->allOrderIds(), u"600001,"_s);
    w.f.world.advance(2000);

    // "取消" on the question asks nothing.
    QVERIFY(tap(w.screen->payOnBehalfBtn()));
    // Answering "取消" to the same question sends no second settlement.
    QVERIFY(answerAlert(u"取消"_s));
    w.f.world.advance(0);
    QCOMPARE(w.f.world.erp.callCount(kSettle), 1);
}

void TestPayTicketMoney::cancelling_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("cancelled") << false;
    QTest::newRow("refused") << true;
}

void TestPayTicketMoney::cancelling()
{
    QFETCH(bool, refused);
    PayWorld w;
    if (refused)
        w.f.world.erp.refuse(kCancel, 1, u"该票押金无法取消"_s);
    else
        w.f.world.erp.answerOk(kCancel, {}, u"已取消"_s);
    // Runs the bar item's action directly; it opens the "是否取消此订单？" question.
    w.screen->navigationItem()->leftItems().first().action();
    QVERIFY(currentAlert());
    QVERIFY(screenTexts().contains(u"是否取消此订单？"_s));
    QVERIFY(answerAlert(u"确定"_s));
    // The spinner text shows as soon as the question is confirmed, before the cancel answer
    // arrives.
    QCOMPARE(w.f.world.hudText(w.f.world.app->window()), u"正在取消订单"_s);
    w.f.world.advance(1000);
    // The cancel request carries the ticket number as ticket_no and nothing else.
    QCOMPARE(w.sent(kCancel), QStringList{u"ticket_no=KM26035001"_s});
    if (refused) {
        QCOMPARE(w.f.world.hudText(w.f.world.app->window()), u"该票押金无法取消"_s);
        // A refused cancel shows the server's message and leaves the screen on top.
        QCOMPARE(w.f.world.topScreen(), w.screen.data());
    } else {
        QVERIFY(w.onRoot());
        // Gone before its first poll: nothing is asked afterwards.
        w.wait(60);
        QCOMPARE(w.polls(), 0);
    }
}

void TestPayTicketMoney::leavingStopsPolling()
{
    PayWorld w;
    // The poll sent at 30 s is answered at 32 s, after the pop.
    w.f.world.erp.setDelay(kState, 2000);
    w.wait(30);
    QCOMPARE(w.polls(), 1);
    // The screen leaves while its poll is on its way; the late answer
    // schedules nothing and shows nothing.
    w.f.world.erp.answerOk(kState, stateAnswer(u"600001"_s, u"1"_s));
    w.f.world.navigation()->popViewController(false);
    // The late paid answer neither schedules a poll nor shows an alert during the next 120 s, and
    // the screen is deleted.
    w.wait(120);
    QCOMPARE(w.polls(), 1);
    QCOMPARE(w.successAlerts(), 0);
    QVERIFY(w.onRoot());
    QVERIFY(!w.screen);
}

void TestPayTicketMoney::coveredScreenStopsPollingButHearsPushes()
{
    PayWorld w;
    w.f.world.erp.setDelay(kState, 2000);
    w.wait(30);
    QCOMPARE(w.polls(), 1);
    // Covering the screen while its poll is in flight stops the chain: 300 s pass with no request.
    w.f.world.navigation()->pushViewController(new ui::ViewController, false);
    w.wait(300);
    QCOMPARE(w.polls(), 1);
    w.f.world.navigation()->popViewController(false);
    w.wait(300);
    // Uncovering also starts nothing; only the push below sends the second request, which finds
    // the order paid.
    QCOMPARE(w.polls(), 1); // not restarted by reappearing
    w.f.world.erp.setDelay(kState, 0);
    w.f.world.erp.answerOk(kState, stateAnswer(u"600001"_s, u"1"_s));
    w.push(u"600001"_s);
    QCOMPARE(w.polls(), 2);
    QCOMPARE(w.successAlerts(), 1);
}

void TestPayTicketMoney::paymentClosesOpenQuestions_data()
{
    QTest::addColumn<bool>("cancelQuestion"); // else "付款"
    QTest::addColumn<bool>("byPush");         // else found by the screen's poll
    QTest::newRow("付款, push") << false << true;
    QTest::newRow("付款, poll") << false << false;
    QTest::newRow("是否取消此订单？, push") << true << true;
    QTest::newRow("是否取消此订单？, poll") << true << false;
}

void TestPayTicketMoney::paymentClosesOpenQuestions()
{
    QFETCH(bool, cancelQuestion);
    QFETCH(bool, byPush);
    PayWorld w;
    w.f.world.erp.answerOk(kSettle, settlementAnswer());
    w.f.world.erp.answerOk(kCancel, {}, u"已取消"_s);
    w.f.world.erp.answerOk(kRefresh, codeAnswer(600002));
    // The bar's "取消" opens the cancel question; the other rows open the "付款" question.
    QVERIFY(cancelQuestion ? tapText(u"取消"_s) : tap(w.screen->payOnBehalfBtn()));
    QVERIFY(currentAlert());
    QStringList answers = currentAlert()->buttonTitles();
    std::reverse(answers.begin(), answers.end()); // the go-on button first

    // Payment is found while the question is still open.
    w.paidBy(byPush);
    QCOMPARE(w.successAlerts(), 1);
    // The open question is dismissed, and the success alert alone lies on top at its message.
    QVERIFY(!currentAlert());
    QVERIFY(w.successOnTop());

    // Whatever a finger still finds acts on the paid order no more.
    for (const QString &answer : answers)
        answerAlert(answer);
    tap(w.screen->payOnBehalfBtn());
    answerAlert(u"付款"_s);
    tap(w.screen->refreshLabel());
    tap(w.screen->payTypeControl()->segments().at(1));
    tapText(u"取消"_s);
    answerAlert(u"确定"_s);
    w.f.world.advance(1000);
    // None of the later taps sends a request. The single prepay is the one from open(), and no
    // payment is started.
    QCOMPARE(w.f.world.erp.callCount(kSettle), 0);
    QCOMPARE(w.f.world.erp.callCount(kCancel), 0);
    QCOMPARE(w.f.world.erp.callCount(kRefresh), 0);
    QCOMPARE(w.f.world.erp.callCount(kPrepay), 1);
    QVERIFY(w.f.world.ui.payment().payments().isEmpty());
    QCOMPARE(w.f.world.topScreen(), w.screen.data());
    QVERIFY(w.successOnTop());
}

void TestPayTicketMoney::answersAfterPaymentDoNothing_data()
{
    QTest::addColumn<QString>("pending");
    QTest::newRow("settlement") << kSettle;
    QTest::newRow("cancel") << kCancel;
}

void TestPayTicketMoney::answersAfterPaymentDoNothing()
{
    QFETCH(QString, pending);
    PayWorld w;
    w.f.world.erp.answerOk(kSettle, settlementAnswer());
    w.f.world.erp.answerOk(kCancel, {}, u"已取消"_s);
    // The delay holds the answer to this request in flight until after the push has shown success.
    w.f.world.erp.setDelay(pending, 2000);
    if (pending == kSettle) {
        w.startSettlement();
    } else {
        QVERIFY(tapText(u"取消"_s));
        QVERIFY(answerAlert(u"确定"_s));
        w.f.world.advance(0);
    }
    QCOMPARE(w.f.world.erp.callCount(pending), 1);
    w.paidBy(true);
    QCOMPARE(w.successAlerts(), 1);
    QVERIFY(w.successOnTop());

    // The answer to a question about the unpaid order comes too late.
    w.f.world.advance(3000);
    QVERIFY(w.screen);
    QCOMPARE(w.f.world.topScreen(), w.screen.data());
    QVERIFY(w.f.world.ui.payment().payments().isEmpty());
    QCOMPARE(w.screen->allOrderIds(), u"600001,"_s);
    QVERIFY(w.shownHuds().isEmpty());
    QVERIFY(w.successOnTop());
    // Only the success alert's "确定" leads back to the main screen.
    QVERIFY(tapText(u"确定"_s));
    w.f.world.advance(1000);
    QVERIFY(w.onRoot());
}

void TestPayTicketMoney::paymentClientFailureAfterSuccess_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("memo");
    QTest::newRow("cancelled in the payment app") << "6001"
                                                  << "用户中途取消";
    QTest::newRow("network") << "6002"
                             << "网络连接出错";
}

void TestPayTicketMoney::paymentClientFailureAfterSuccess()
{
    QFETCH(QString, status);
    QFETCH(QString, memo);
    PayWorld w;
    w.f.world.erp.answerOk(kSettle, settlementAnswer());
    w.startSettlement();
    QCOMPARE(w.f.world.ui.payment().payments().size(), 1);
    // The server counts the settlement as paid before the payment app returns.
    w.f.world.erp.answerOk(kState, stateAnswer(u"600009"_s, u"1"_s));
    w.push(u"600009"_s);
    QCOMPARE(w.successAlerts(), 1);

    QVERIFY(w.f.world.ui.payment().finishLastPayment(
        {{u"resultStatus"_s, status}, {u"memo"_s, memo}, {u"result"_s, u""_s}}));
    w.f.world.advance(0);
    // A failing client result after success shows no toast and leaves the success alert where it
    // was.
    QVERIFY(w.shownHuds().isEmpty());
    QCOMPARE(w.successAlerts(), 1);
    QVERIFY(w.successOnTop());
}

void TestPayTicketMoney::oneHudAtATime_data()
{
    QTest::addColumn<QString>("running"); // the request whose spinner shows
    QTest::newRow("first order") << kPrepay;
    QTest::newRow("refresh") << kRefresh;
    QTest::newRow("settlement") << kSettle;
}

void TestPayTicketMoney::oneHudAtATime()
{
    QFETCH(QString, running);
    PayWorld w(false);
    w.f.world.erp.answerOk(kRefresh, codeAnswer(600002));
    w.f.world.erp.answerOk(kSettle, settlementAnswer());
    w.f.world.erp.answerOk(kCancel, {}, u"已取消"_s);
    // The request under test is answered 3 s after it is sent, and a cancel 1 s after. In the
    // "first order" row, the delayed request is the prepay sent by open() itself.
    w.f.world.erp.setDelay(kCancel, 1000);
    w.f.world.erp.setDelay(running, 3000);
    w.open();
    if (running == kRefresh) {
        QVERIFY(tap(w.screen->refreshLabel()));
        w.f.world.advance(0);
    } else if (running == kSettle) {
        w.startSettlement();
    }
    // While the request runs, exactly one HUD shows, with the request text.
    QCOMPARE(w.shownHuds().size(), 1);
    QCOMPARE(qobject_cast<KMHUDView *>(w.shownHuds().first())->detailsText(),
             u"正在请求，请稍后"_s);

    // The promoter reaches for "取消" in the bar while the request runs.
    if (tapText(u"取消"_s))
        answerAlert(u"确定"_s);
    w.f.world.advance(0);
    QCOMPARE(w.shownHuds().size(), 1);
    // By 3 s the delayed request has been answered, leaving at most one HUD; 2 s later none is
    // left.
    w.f.world.advance(3000);
    QVERIFY(w.shownHuds().size() <= 1);
    w.f.world.advance(2000);
    QVERIFY(w.shownHuds().isEmpty());

    // With nothing running, cancelling shows its own spinner, alone and on top.
    if (w.f.world.erp.callCount(kCancel) == 0) {
        QVERIFY(tapText(u"取消"_s));
        QVERIFY(answerAlert(u"确定"_s));
        w.f.world.advance(0);
        const QList<ui::View *> huds = w.shownHuds();
        QCOMPARE(huds.size(), 1);
        QCOMPARE(qobject_cast<KMHUDView *>(huds.first())->detailsText(), u"正在取消订单"_s);
        // The cancel spinner must be the only HUD and must lie over the centre of the window.
        QWidget *hit = PayWorld::hitAt(w.f.world.app->window());
        QVERIFY(hit && (hit == huds.first() || huds.first()->isAncestorOf(hit)));
    }
}

QTEST_MAIN(TestPayTicketMoney)
#include "tst_views_pay_ticket_money.moc"
