/*
 * Tests the scan screen's gift and turn-to-cash modes against a scripted fake ERP transport and a
 * simulated clock. Each test builds a GiftFixture, which opens the screen through ScanScreenWorld.
 * It scripts answers, delays and refusals per ERP method key, then drives taps and typing and
 * advances world time. It then checks the HUD text and image, the recorded sounds, the parameters
 * of the last call and whether the camera is scanning. A typical step is advance(delay) to let an
 * answer arrive, then advance(0) so that work queued by that answer runs before the checks.
 * cleanup resets ui::Screen after each row so that no views carry over.
 */
#include "AppTestWorld.h"
#include "ScanScreenWorld.h"

#include "KMCodeScanController.h"
#include "KMGiftDistributionController.h"
#include "KMGiftInputPhoneView.h"
#include "KMGiftMultiSelectView.h"
#include "KMMoneyLabel.h"
#include "KMTurnCashTipView.h"
#include "UIView+KMHUD.h"
#include "ZRScanner.h"

#include "Button.h"
#include "Label.h"
#include "NavigationController.h"
#include "Screen.h"
#include "TextField.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// ERP method names: the fake transport keys its scripted answers, delays, call counts and recorded
// calls by these strings.
const QString kGifts = u"sorvan.erp.appgift.getUserGifts"_s;
const QString kGrant = u"sorvan.erp.appgift.grant_gifts"_s;
const QString kSmsCode = u"sorvan.erp.appgift.app_gift_code"_s;
const QString kRefund = u"sorvan.erp.scene.ticket_refund"_s;
// Sound names as the fixture records them: one for a read that matched, one for a failed or
// refused read.
const QString kMatch = u"scannedCodeBeep"_s;
const QString kMismatch = u"scannedCodeMismatch"_s;
// Toast text the tests expect whenever the transport itself fails rather than the server refusing.
const QString kTimeout = u"请求超时，请稍后重试"_s;
// Typed into the phone card; on the phone road it also travels as gift_code in the look-up and the
// grant.
const QString kPhone = u"13900000012"_s;

using Mode = KMCodeScanFromType;

// One gift entry as the look-up returns it. Status 0 is a gift still to hand out, and 1 one
// already handed out, which the list labels "已发放".
QJsonObject gift(const QString &prizeId, const QString &name, int status)
{
    return QJsonObject{{u"prizes_id"_s, prizeId},
                       {u"gifts_name"_s, name},
                       {u"gifts_num"_s, u"1"_s},
                       {u"gifts_img"_s, QString()},
                       {u"status"_s, status},
                       {u"get_time"_s, QString()},
                       {u"end_time"_s, u"2026-03-22 18:00"_s}};
}

// The gift look-up's answer by name: "gifts" (one to hand out, one handed
// out), "empty", "missing" (no list at all), a refusal code or "transport".
void scriptGifts(FakeErpTransport &erp, const QString &answer)
{
    // Any other word is read as a refusal code with a matching message: "40" gives code 40 and
    // "拒绝40", and a non-numeric word gives code 0.
    if (answer == "gifts"_L1)
        erp.answerOk(kGifts, QJsonArray{gift(u"8001"_s, u"不锈钢炒锅"_s, 0),
                                        gift(u"8003"_s, u"保温杯"_s, 1)});
    else if (answer == "empty"_L1)
        erp.answerOk(kGifts, QJsonArray());
    else if (answer == "missing"_L1)
        erp.answerOk(kGifts);
    else if (answer == "transport"_L1)
        erp.failTransport(kGifts);
    else
        erp.refuse(kGifts, answer.toInt(), u"拒绝%1"_s.arg(answer));
}

// The turn-to-cash query's data. A ticket_price of 50 shows as "¥50". The ticket_num is the number
// the server confirms, which the later turn call sends back.
QJsonObject refundData(const QString &ticketNum)
{
    return QJsonObject{{u"fair_name"_s, u"2026春季杭州家博会"_s},
                       {u"contacts_mobile"_s, kPhone},
                       {u"ticket_price"_s, 50},
                       {u"refund_note"_s, u"押金可转现金"_s},
                       {u"ticket_num"_s, ticketNum}};
}

// Adds views and helpers for the gift screens on top of the scan-screen world. The accessors read
// the screen each time, so they follow whatever the screen currently holds.
struct GiftFixture : ScanScreenWorld
{
    // Lets a toast run out and hide.
    void waitToast()
    {
        // Adds 2200 ms of simulated time in two steps, then a zero step so that work queued by the
        // hide runs before the caller checks.
        world.advance(1200);
        world.advance(1000);
        world.advance(0);
    }

    // The list and the card exist before they are shown, so "shown" is asked of isShownOnScreen
    // rather than read from a null pointer.
    KMGiftMultiSelectView *list() const { return screen->multiSelectView(); }
    bool listShown() const { return list()->isShownOnScreen(); }
    KMGiftInputPhoneView *card() const { return screen->giftInputView(); }
    bool cardShown() const { return card()->isShownOnScreen(); }
    KMGiftDistributionController *distribution() const
    {
        // qobject_cast yields null when nothing is presented or the presented controller is
        // another kind. Tests use that null to check that the confirmation was dismissed.
        return qobject_cast<KMGiftDistributionController *>(screen->presentedViewController());
    }

    // "输入手机号", the phone typed and "发送验证码" answered.
    void askSmsCode()
    {
        // A failing QVERIFY here returns only from this helper; QtTest still records the failure,
        // and the calling test goes on.
        QVERIFY2(tap(screen->phoneButton()), qPrintable(lastError()));
        QVERIFY(typeText(card()->phoneField(), kPhone));
        QVERIFY2(tapText(u"发送验证码"_s, card()), qPrintable(lastError()));
        // Two zero steps send the request and, when no delay is scripted for the key, deliver its
        // answer.
        world.advance(0);
        world.advance(0);
    }
};

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows for the slot of the same
// name without it.
class TestScanGifts : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every row, so each row starts with a fresh screen state.
    void cleanup() { ui::Screen::reset(); }

    void bottomBarByMode_data();
    void bottomBarByMode();
    void giftLookupByCode_data();
    void giftLookupByCode();
    void handOut_data();
    void handOut();
    void handOutGrantsOnce();
    void phoneRoad();
    void phoneRoadFailures_data();
    void phoneRoadFailures();
    void phoneCardClosedRestartsScanning();
    void turnCashQuery_data();
    void turnCashQuery();
    void turnCashTurn_data();
    void turnCashTurn();
    void turnCashCancel();
    void lateAnswersAfterLeaving_data();
    void lateAnswersAfterLeaving();
};

void TestScanGifts::bottomBarByMode_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("phone");
    // Gift mode adds a phone button beside the torch; turn-to-cash keeps only the torch.
    QTest::newRow("gift") << Mode::KMCodeScanFromTypeGift << true;
    QTest::newRow("turn to cash") << Mode::KMCodeScanFromTypeTurnCash << false;
}

void TestScanGifts::bottomBarByMode()
{
    QFETCH(Mode, mode);
    QFETCH(bool, phone);

    GiftFixture f;
    f.open(mode);
    ui::View *bar = f.screen->bottomView();
    // The bar is 375 wide: its centre is at 187.5.
    QCOMPARE(f.screen->torchButton()->frame(),
             phone ? QRectF(227.5, 10, 40, 40) : QRectF(167.5, 10, 40, 40));
    // With the phone button, the torch spans 227.5–267.5 with its centre at 247.5, and the phone
    // button's centre is at 127.5. Both sit 60 from 187.5. Without it, the torch's centre is
    // exactly 187.5.
    ui::View *torchLabel = findByText(u"开灯"_s, bar);
    QVERIFY(torchLabel);
    QCOMPARE(torchLabel->frame().center().x(), f.screen->torchButton()->frame().center().x());
    // The phone label and the phone button appear together or not at all.
    QCOMPARE(bool(findByText(u"输入手机号"_s, bar)), phone);
    QCOMPARE(bool(f.screen->phoneButton()), phone);
    if (!phone)
        return;
    ui::Button *button = f.screen->phoneButton();
    QCOMPARE(button->frame(), QRectF(107.5, 10, 40, 40));
    // The phone button shows its pressed image even at rest.
    QCOMPARE(button->backgroundImageName(), u"icon_homepage_phone_pressed"_s);
    QCOMPARE(findByText(u"输入手机号"_s, bar)->frame().center().x(), 127.5);
}

void TestScanGifts::giftLookupByCode_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("sounds");
    QTest::addColumn<QString>("toast"); // empty: the list shows
    QTest::addColumn<QString>("image");

    // A found list plays no sound and shows no toast. An empty or absent list gets a
    // success-styled toast, while refusals and transport failures use the failed image; all
    // failures play the mismatch sound.
    QTest::newRow("gifts") << "gifts" << QStringList{} << QString() << QString();
    QTest::newRow("empty list") << "empty" << QStringList{kMismatch} << u"暂无可领取的礼品"_s
                                << u"icon_hud_success"_s;
    QTest::newRow("no list") << "missing" << QStringList{kMismatch} << u"暂无可领取的礼品"_s
                             << u"icon_hud_success"_s;
    QTest::newRow("refused") << "40" << QStringList{kMismatch} << u"拒绝40"_s
                             << u"icon_hud_failed"_s;
    QTest::newRow("transport") << "transport" << QStringList{kMismatch} << kTimeout
                               << u"icon_hud_failed"_s;
}

void TestScanGifts::giftLookupByCode()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, sounds);
    QFETCH(QString, toast);
    QFETCH(QString, image);

    GiftFixture f;
    f.open(Mode::KMCodeScanFromTypeGift);
    scriptGifts(f.world.erp, answer);
    // The 300 ms delay leaves room to check the loading HUD and the outgoing call before the
    // answer arrives.
    f.world.erp.setDelay(kGifts, 300);
    QVERIFY(f.scan(u"GIFT-77"_s));
    QCOMPARE(f.hud(), u"礼品数据加载中"_s);
    QCOMPARE(f.world.erp.callCount(kGifts), 1);
    const RecordedErpCall call = f.world.erp.lastCall();
    // The text read by the camera is sent as gift_code; sms_code is added only on the phone road.
    QCOMPARE(call.param(u"gift_code"_s), u"GIFT-77"_s);
    QVERIFY(!call.hasParam(u"sms_code"_s));
    // The camera pauses as soon as a code is read and stays paused while the look-up is out.
    QVERIFY(!f.scanning());

    f.world.advance(300);
    f.world.advance(0);
    QCOMPARE(f.sounds(), sounds);
    QCOMPARE(f.listShown(), toast.isEmpty());
    if (!toast.isEmpty()) {
        QCOMPARE(f.hud(), toast);
        QCOMPARE(f.world.hudImage(f.screen->view()), image);
        // After any failed look-up, scanning resumes at once with the toast still up.
        QVERIFY(f.scanning());
        return;
    }
    QCOMPARE(f.hud(), QString());
    QCOMPARE(f.list()->currentCode(), u"GIFT-77"_s);
    QCOMPARE(f.list()->giftItems().size(), 2);
    // The list fills the screen view's bounds.
    QCOMPARE(f.list()->frame(), f.screen->view()->bounds());
    // The list covers the bar; the camera rests until it is closed.
    QVERIFY(!f.scanning());
    QVERIFY(!tap(f.screen->torchButton()));
    QVERIFY2(tap(f.list()->closeButton()), qPrintable(lastError()));
    f.world.advance(0);
    QVERIFY(!f.listShown());
    QVERIFY(f.scanning());
    // Closing the list grants nothing.
    QCOMPARE(f.world.erp.callCount(kGrant), 0);
}

void TestScanGifts::handOut_data()
{
    QTest::addColumn<bool>("granted");
    // The refused row answers the grant with code 12 and "礼品已领完".
    QTest::newRow("granted") << true;
    QTest::newRow("refused") << false;
}

void TestScanGifts::handOut()
{
    QFETCH(bool, granted);

    GiftFixture f;
    f.open(Mode::KMCodeScanFromTypeGift);
    scriptGifts(f.world.erp, u"gifts"_s);
    QVERIFY(f.scan(u"GIFT-77"_s));
    QVERIFY(f.listShown());
    if (granted)
        f.world.erp.answerOk(kGrant);
    else
        f.world.erp.refuse(kGrant, 12, u"礼品已领完"_s);

    // The handed-out gift's button does nothing; the other one asks first.
    QVERIFY2(tapText(u"发放"_s, f.list()), qPrintable(lastError()));
    f.world.advance(0);
    // Only the gift with status 0, prize 8001, opens the confirmation; the list stays underneath.
    KMGiftDistributionController *distribution = f.distribution();
    QVERIFY(distribution);
    QCOMPARE(distribution->giftItem().prizeId, u"8001"_s);
    QVERIFY(f.list()->isShownOnScreen());
    QVERIFY2(tapText(u"确定"_s, distribution->view()), qPrintable(lastError()));
    f.world.advance(0);
    // The first zero step sends the grant; the second delivers its answer, since no delay is
    // scripted.
    f.world.advance(0);

    QCOMPARE(f.world.erp.callCount(kGrant), 1);
    const RecordedErpCall call = f.world.erp.lastCall();
    QCOMPARE(call.param(u"prizes_id_str"_s), u"8001"_s);
    QCOMPARE(call.param(u"gift_code"_s), u"GIFT-77"_s);
    // A grant plays the match sound; a refused grant plays the mismatch sound.
    QCOMPARE(f.sounds(), QStringList{granted ? kMatch : kMismatch});
    const qint64 status = f.list()->giftItems().constFirst().status;
    // The first item's status becomes 1 only when the grant succeeds; on refusal it stays 0.
    QCOMPARE(status, granted ? 1 : 0);

    // Either way the list stays and the camera keeps resting.
    f.waitToast();
    QVERIFY(f.listShown());
    QVERIFY(!f.scanning());
    // After a success the confirmation dismisses itself once the toast ends; after a refusal it
    // stays for another try.
    QCOMPARE(bool(f.distribution()), !granted);
    if (granted)
        QCOMPARE(findAllByText(u"已发放"_s, f.list()).size(), 2);
}

void TestScanGifts::handOutGrantsOnce()
{
    GiftFixture f;
    f.open(Mode::KMCodeScanFromTypeGift);
    scriptGifts(f.world.erp, u"gifts"_s);
    f.world.erp.answerOk(kGrant);
    QVERIFY(f.scan(u"GIFT-77"_s));
    QVERIFY(tapText(u"发放"_s, f.list()));
    f.world.advance(0);
    KMGiftDistributionController *distribution = f.distribution();
    QVERIFY(distribution);
    // The button is kept so that it can be tapped again after the first tap.
    ui::View *sure = findByText(u"确定"_s, distribution->view());
    QVERIFY(sure);
    // Tapped twice while the grant is out, then again under the success HUD.
    QVERIFY(tap(sure));
    // The result of this second tap is not checked. The single grant call checked below shows that
    // it sent nothing.
    tap(sure);
    f.world.advance(0);
    f.world.advance(0);
    // The success HUD sits on the confirmation's own view, not on the scan screen's.
    QCOMPARE(f.world.hudText(distribution->view()), u"发放成功"_s);
    tap(sure);
    f.world.advance(0);
    f.waitToast();
    // Neither the tap during the request nor the tap under the HUD produced another grant or
    // another sound.
    QCOMPARE(f.world.erp.callCount(kGrant), 1);
    QCOMPARE(f.sounds(), QStringList{kMatch});
    QVERIFY(!f.distribution());
}

void TestScanGifts::phoneRoad()
{
    GiftFixture f;
    f.open(Mode::KMCodeScanFromTypeGift);
    QVERIFY(f.scanning());
    // The answer carries the code the owner was sent; it must not reach the card.
    f.world.erp.answerOk(kSmsCode, QJsonObject{{u"code"_s, u"123456"_s}}, u"验证码已发送"_s);
    // The 200 ms delay leaves the "验证码获取中" HUD visible for the check below.
    f.world.erp.setDelay(kSmsCode, 200);
    QVERIFY2(tap(f.screen->phoneButton()), qPrintable(lastError()));
    QVERIFY(f.cardShown());
    QCOMPARE(f.card()->frame().width(), 260.0);
    // The card is 260 wide and centred on the screen view; the camera stops while it is up.
    QCOMPARE(f.card()->center(), f.screen->view()->bounds().center());
    QVERIFY(!f.scanning());
    QVERIFY(typeText(f.card()->phoneField(), kPhone));
    QVERIFY(tapText(u"发送验证码"_s, f.card()));
    f.world.advance(0);
    QCOMPARE(f.hud(), u"验证码获取中"_s);
    QCOMPARE(f.world.erp.callCount(kSmsCode), 1);
    // The typed phone number is sent as send_phone.
    QCOMPARE(f.world.erp.lastCall().param(u"send_phone"_s), kPhone);
    f.world.advance(200);
    f.world.advance(0);
    // The answer's message tells the staff member the code is on its way,
    // shown over the card.
    QCOMPARE(f.hud(), u"验证码已发送"_s);
    // A hit-test at the card's centre, in window coordinates, lands on the toast or one of its
    // children, which proves that the toast is drawn over the card.
    KMHUDView *toast = currentHUD(f.screen->view());
    QVERIFY(toast);
    const QPoint middle = f.card()->convertToWindow(f.card()->bounds().center()).toPoint();
    QWidget *hit = f.screen->view()->window()->childAt(middle);
    QVERIFY(hit && (hit == toast || toast->isAncestorOf(hit)));
    f.waitToast();
    QCOMPARE(f.hud(), QString());
    QCOMPARE(f.card()->codeField()->text(), QString());
    // After a successful send, the send button stays disabled for as long as the card is up.
    QVERIFY(!f.card()->sendBtn()->isEnabled());
    // The SMS step plays no sound, and the camera still rests.
    QVERIFY(f.sounds().isEmpty());
    QVERIFY(!f.scanning());

    scriptGifts(f.world.erp, u"gifts"_s);
    f.world.erp.answerOk(kGrant);
    // The staff member types the code the owner received, not the one in the answer.
    QVERIFY(typeText(f.card()->codeField(), u"654321"_s));
    QVERIFY(tapText(u"确定"_s, f.card()));
    f.world.advance(0);
    f.world.advance(0);
    QCOMPARE(f.world.erp.callCount(kGifts), 1);
    const RecordedErpCall lookup = f.world.erp.lastCall();
    // The look-up goes out once, with the phone number as gift_code and the typed code as
    // sms_code.
    QCOMPARE(lookup.param(u"gift_code"_s), kPhone);
    QCOMPARE(lookup.param(u"sms_code"_s), u"654321"_s);
    QVERIFY(!f.cardShown());
    QVERIFY(f.listShown());
    // The card closes and the list opens with the phone number as its current code.
    QCOMPARE(f.list()->currentCode(), kPhone);
    QVERIFY(!f.scanning());

    // The phone number stands for the code in the hand-out as well.
    QVERIFY(tapText(u"发放"_s, f.list()));
    f.world.advance(0);
    QVERIFY(tapText(u"确定"_s, f.distribution()->view()));
    f.world.advance(0);
    f.world.advance(0);
    QCOMPARE(f.world.erp.callCount(kGrant), 1);
    QCOMPARE(f.world.erp.lastCall().param(u"gift_code"_s), kPhone);
    QCOMPARE(f.world.erp.lastCall().param(u"prizes_id_str"_s), u"8001"_s);

    f.waitToast();
    QVERIFY(tap(f.list()->closeButton()));
    f.world.advance(0);
    // Closing the list after a hand-out restarts the camera.
    QVERIFY(f.scanning());
}

void TestScanGifts::phoneRoadFailures_data()
{
    QTest::addColumn<QString>("failing"); // "sms" or "lookup"
    QTest::addColumn<bool>("transport");
    QTest::newRow("sms code refused") << "sms" << false;
    QTest::newRow("sms code transport") << "sms" << true;
    QTest::newRow("lookup refused") << "lookup" << false;
    QTest::newRow("lookup transport") << "lookup" << true;
}

void TestScanGifts::phoneRoadFailures()
{
    QFETCH(QString, failing);
    QFETCH(bool, transport);

    GiftFixture f;
    f.open(Mode::KMCodeScanFromTypeGift);
    // The failing key is the SMS method for "sms" rows and the look-up for "lookup" rows.
    const QString key = failing == "sms"_L1 ? kSmsCode : kGifts;
    // Look-up rows need the SMS step to succeed first, so its answer is scripted.
    if (failing == "lookup"_L1)
        f.world.erp.answerOk(kSmsCode, QJsonObject{{u"code"_s, u"123456"_s}});
    if (transport)
        f.world.erp.failTransport(key);
    else
        f.world.erp.refuse(key, 30, u"验证码错误"_s);

    f.askSmsCode();
    if (failing == "lookup"_L1) {
        // The message of the code's answer goes first.
        f.waitToast();
        QVERIFY(typeText(f.card()->codeField(), u"000000"_s));
        QVERIFY(tapText(u"确定"_s, f.card()));
        f.world.advance(0);
        f.world.advance(0);
    }
    // A transport failure shows the timeout text; a refusal shows the server's message. Both use
    // the failed image.
    QCOMPARE(f.hud(), transport ? kTimeout : u"验证码错误"_s);
    QCOMPARE(f.world.hudImage(f.screen->view()), u"icon_hud_failed"_s);
    // The SMS code plays nothing; a failed look-up the mismatch sound.
    QCOMPARE(f.sounds(), failing == "sms"_L1 ? QStringList{} : QStringList{kMismatch});
    // A failed SMS request re-enables the send button. A successful one, as on the look-up rows,
    // leaves it disabled.
    QCOMPARE(f.card()->sendBtn()->isEnabled(), failing == "sms"_L1);
    // The card stays with its texts for another try; the camera rests.
    f.waitToast();
    QVERIFY(f.cardShown());
    // The phone number stays typed, and no list appears.
    QCOMPARE(f.card()->phoneField()->text(), kPhone);
    QVERIFY(!f.listShown());
    QVERIFY(!f.scanning());
}

void TestScanGifts::phoneCardClosedRestartsScanning()
{
    GiftFixture f;
    f.open(Mode::KMCodeScanFromTypeGift);
    f.world.erp.answerOk(kSmsCode, QJsonObject{{u"code"_s, u"123456"_s}});
    f.askSmsCode();
    // A successful send disables the button, and the camera still rests.
    QVERIFY(!f.card()->sendBtn()->isEnabled());
    QVERIFY(!f.scanning());
    f.waitToast();
    QVERIFY2(tap(f.card()->closeButton()), qPrintable(lastError()));
    f.world.advance(0);
    QVERIFY(!f.cardShown());
    // Closing the card restarts the camera.
    QVERIFY(f.scanning());

    // Shown anew, the card is empty and may ask again.
    QVERIFY(tap(f.screen->phoneButton()));
    QVERIFY(!f.scanning());
    QCOMPARE(f.card()->phoneField()->text(), QString());
    // Reopening the card resets it: the phone field is empty and the send button is enabled again.
    QVERIFY(f.card()->sendBtn()->isEnabled());

    // A look-up that finds nothing closes the card and reads again at once.
    scriptGifts(f.world.erp, u"empty"_s);
    QVERIFY(typeText(f.card()->phoneField(), kPhone));
    // The code is typed without asking for an SMS first; "确定" sends the look-up with what is in
    // the fields.
    QVERIFY(typeText(f.card()->codeField(), u"654321"_s));
    QVERIFY(tapText(u"确定"_s, f.card()));
    f.world.advance(0);
    f.world.advance(0);
    QVERIFY(!f.cardShown());
    QCOMPARE(f.hud(), u"暂无可领取的礼品"_s);
    // Unlike a failure, an empty answer closes the card and the camera reads again while the toast
    // is still up.
    QVERIFY(f.scanning());
}

void TestScanGifts::turnCashQuery_data()
{
    QTest::addColumn<QString>("answer"); // "ok", "refused" or "transport"
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("toast");

    // Only the answered row opens the tip card and shows no toast; refusals and transport failures
    // toast and play the mismatch sound.
    QTest::newRow("answered") << "ok" << kMatch << QString();
    QTest::newRow("refused") << "refused" << kMismatch << u"无可转金额"_s;
    QTest::newRow("transport") << "transport" << kMismatch << kTimeout;
}

void TestScanGifts::turnCashQuery()
{
    QFETCH(QString, answer);
    QFETCH(QString, sound);
    QFETCH(QString, toast);

    GiftFixture f;
    f.open(Mode::KMCodeScanFromTypeTurnCash);
    if (answer == "ok"_L1)
        f.world.erp.answerOk(kRefund, refundData(u"KM26030012"_s));
    else if (answer == "refused"_L1)
        f.world.erp.refuse(kRefund, 20, u"无可转金额"_s);
    else
        f.world.erp.failTransport(kRefund);
    f.world.erp.setDelay(kRefund, 300);
    QVERIFY(f.scan(u"KM26030012"_s));
    QCOMPARE(f.hud(), u"门票信息获取中"_s);
    QCOMPARE(f.world.erp.callCount(kRefund), 1);
    const RecordedErpCall call = f.world.erp.lastCall();
    QCOMPARE(call.param(u"ticket_num"_s), u"KM26030012"_s);
    // get=1 marks the query. The turn uses the same method with get=0, which is why the call count
    // reaches 2 there.
    QCOMPARE(call.param(u"get"_s), u"1"_s);
    f.world.advance(300);
    f.world.advance(0);

    QCOMPARE(f.sounds(), QStringList{sound});
    KMTurnCashTipView *card = f.screen->turnCashTipView();
    QCOMPARE(bool(card), toast.isEmpty());
    if (card) {
        QVERIFY(card->isShownOnScreen());
        QCOMPARE(card->frame(), f.screen->view()->bounds());
        QCOMPARE(card->ticketNum(), u"KM26030012"_s);
        QCOMPARE(card->titleLabel()->text(), u"2026春季杭州家博会"_s);
        QCOMPARE(card->phoneLabel()->text(), kPhone);
        // A price of 50 shows as "¥50".
        QCOMPARE(card->moneyLabel()->text(), u"¥50"_s);
        QCOMPARE(card->descLabel()->text(), u"押金可转现金"_s);
        QCOMPARE(f.hud(), QString());
        // The card has no time limit: 3000 ms later it is still up and the camera still rests.
        f.world.advance(3000);
        QVERIFY(!f.scanning());
        return;
    }
    QCOMPARE(f.hud(), toast);
    // The camera waits for the toast to go.
    QVERIFY(!f.scanning());
    f.waitToast();
    // The camera resumes only after the toast ends, unlike a failed gift look-up, which resumes at
    // once.
    QVERIFY(f.scanning());
}

void TestScanGifts::turnCashTurn_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("turned") << true;
    QTest::newRow("refused") << false;
}

void TestScanGifts::turnCashTurn()
{
    QFETCH(bool, ok);

    GiftFixture f;
    f.open(Mode::KMCodeScanFromTypeTurnCash);
    // The server confirms another number than the one read: that one is turned.
    f.world.erp.answerOk(kRefund, refundData(u"KM-CONFIRMED"_s));
    QVERIFY(f.scan(u"KM26030012"_s));
    QPointer<KMTurnCashTipView> card = f.screen->turnCashTipView();
    QVERIFY(card);
    // This second script for the same key serves the turn call, which follows the query.
    if (ok)
        f.world.erp.answerOk(kRefund, QJsonValue(), u"转现金成功"_s);
    else
        f.world.erp.refuse(kRefund, 21, u"已转过现金"_s);
    f.world.erp.setDelay(kRefund, 300);
    QVERIFY2(tapText(u"转现金"_s, card), qPrintable(lastError()));
    f.world.advance(0);
    QCOMPARE(f.hud(), u"提交中"_s);
    // Two calls in all: the query and the turn.
    QCOMPARE(f.world.erp.callCount(kRefund), 2);
    const RecordedErpCall call = f.world.erp.lastCall();
    // The turn sends the number from the query's answer, not the scanned one, with get=0.
    QCOMPARE(call.param(u"ticket_num"_s), u"KM-CONFIRMED"_s);
    QCOMPARE(call.param(u"get"_s), u"0"_s);
    f.world.advance(300);
    f.world.advance(0);

    QCOMPARE(f.hud(), ok ? u"转现金成功"_s : u"已转过现金"_s);
    // A successful turn shows its toast with no image; a refusal uses the failed image.
    QCOMPARE(f.world.hudImage(f.screen->view()), ok ? QString() : u"icon_hud_failed"_s);
    // Only the query played a sound.
    QCOMPARE(f.sounds(), QStringList{kMatch});
    QVERIFY(card);
    QVERIFY(!f.scanning());
    f.waitToast();
    // Either way the card is destroyed once the toast ends, which nulls the QPointer, and the
    // camera resumes.
    QVERIFY(!card);
    QVERIFY(!f.screen->turnCashTipView());
    QVERIFY(f.scanning());

    // The next ticket gets a card of its own.
    f.world.erp.answerOk(kRefund, refundData(u"KM26030013"_s));
    QVERIFY(f.scan(u"KM26030013"_s));
    // The 300 ms delay set earlier still holds for this key, hence the advance of 300.
    f.world.advance(300);
    f.world.advance(0);
    QVERIFY(f.screen->turnCashTipView());
    QCOMPARE(f.screen->turnCashTipView()->ticketNum(), u"KM26030013"_s);
}

void TestScanGifts::turnCashCancel()
{
    GiftFixture f;
    f.open(Mode::KMCodeScanFromTypeTurnCash);
    f.world.erp.answerOk(kRefund, refundData(u"KM26030012"_s));
    QVERIFY(f.scan(u"KM26030012"_s));
    QPointer<KMTurnCashTipView> card = f.screen->turnCashTipView();
    QVERIFY(card);
    QVERIFY(!f.scanning());
    QVERIFY2(tapText(u"取消"_s, card), qPrintable(lastError()));
    f.world.advance(0);
    // Cancelling removes the card at once, restarts the camera and sends no turn call.
    QVERIFY(!card);
    QVERIFY(f.scanning());
    QCOMPARE(f.world.erp.callCount(kRefund), 1);
}

void TestScanGifts::lateAnswersAfterLeaving_data()
{
    QTest::addColumn<QString>("road"); // "gifts", "sms" or "refund"
    QTest::newRow("gift look-up") << "gifts";
    QTest::newRow("sms code") << "sms";
    QTest::newRow("turn-to-cash query") << "refund";
}

void TestScanGifts::lateAnswersAfterLeaving()
{
    QFETCH(QString, road);

    GiftFixture f;
    // The refund road opens turn-to-cash mode; the other roads use gift mode.
    f.open(road == "refund"_L1 ? Mode::KMCodeScanFromTypeTurnCash : Mode::KMCodeScanFromTypeGift);
    scriptGifts(f.world.erp, u"gifts"_s);
    f.world.erp.answerOk(kSmsCode, QJsonObject{{u"code"_s, u"123456"_s}});
    f.world.erp.answerOk(kRefund, refundData(u"KM26030012"_s));
    // Every answer takes 500 ms, so each answer arrives only after the screen has been left.
    for (const QString &key : {kGifts, kSmsCode, kRefund})
        f.world.erp.setDelay(key, 500);
    if (road == "sms"_L1) {
        f.askSmsCode();
        QCOMPARE(f.world.erp.callCount(kSmsCode), 1);
    } else {
        QVERIFY(f.scan(u"KM26030012"_s));
        // One call only: the scan goes to the look-up in gift mode and to the query in
        // turn-to-cash mode.
        QCOMPARE(f.world.erp.calls().size(), 1);
    }
    // The scan screen is popped without animation while the request is still out.
    f.world.navigation()->popViewController(false);
    // 600 ms passes the 500 ms delay, so the answer arrives after the screen has been left.
    f.world.advance(600);
    f.world.advance(0);
    QCOMPARE(f.world.navigation()->viewControllers().size(), 1);
    // Late answers play no sound.
    QVERIFY(f.sounds().isEmpty());
    // If the screen object still exists, the late answer must not have opened the card or shown
    // the list.
    if (f.screen) {
        QVERIFY(!f.screen->turnCashTipView());
        QVERIFY(!f.screen->multiSelectView()->isVisible());
    }
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestScanGifts)
#include "tst_views_scan_gifts.moc"
