/*
 * Drives the scan screen through a scripted test world and checks what it does. Each test opens a
 * KMCodeScanController in one KMCodeScanFromType mode, scripts the fake ERP transport's answer and
 * feeds codes or frames through the camera rig. It then advances the simulated clock and checks
 * the requests sent, the sounds played, the top screen, and the cards, alerts, tips and HUD text.
 * ScanFixture adds to ScanScreenWorld a record of every code the screen emits through
 * scannedHandle, and scriptAnswer turns a short answer name into a scripted gate reply.
 * Data-driven tests pair a name_data table with the slot of the same name.
 */
#include "AppTestWorld.h"
#include "ScanScreenWorld.h"

#include "KMCarmenTipView.h"
#include "KMCheckTicketAlertView.h"
#include "KMCheckTicketResultVC.h"
#include "KMCodeScanController.h"
#include "KMNewCustomerVC.h"
#include "KMRefundDepositTipView.h"
#include "ZRScanner.h"
#include "ZRScanningLineAnimation.h"
#include "ZRScanPreviewView.h"

#include "Button.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationController.h"
#include "Screen.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// ERP method keys. The owner and card gates call kReview and the merchant gate calls kSeller;
// tests count calls and read recorded parameters by these keys.
const QString kReview = u"sorvan.erp.scene.tickets_review"_s;
const QString kSeller = u"sorvan.erp.appticket.checkSellerExhibitorCode"_s;
// Sound names compared against f.sounds(): kMatch follows a passing answer and kMismatch every
// refusal or failure in these tests.
const QString kMatch = u"scannedCodeBeep"_s;
const QString kMismatch = u"scannedCodeMismatch"_s;
// Toast text every gate is expected to show when the transport gives no answer at all.
const QString kTimeout = u"请求超时，请稍后重试"_s;
// Tag the problem-ticket alert is looked up by; ScanFixture::alert() returns null when no view
// carries it.
constexpr qint64 kOverlayTag = 201708030;

using Mode = KMCodeScanFromType;

// Builds the data payload of a gate answer: a ticket_info record plus an empty history_list, as
// the refund card and result screen read it.
QJsonObject ticketData(const QString &ticketNum)
{
    QJsonObject info{{u"contacts_name"_s, u"王先生"_s}, {u"contacts_mobile"_s, u"13800000002"_s},
                     {u"ticket_price"_s, u"50"_s},      {u"fair_name"_s, u"春季家装展"_s},
                     {u"fairtype_id"_s, u"1"_s},        {u"ticket_state"_s, u"1"_s}};
    // A null ticketNum leaves the ticket_num key out entirely, which
    // refundWithoutTicketNumberUsesScannedCode relies on; an empty but non-null string would still
    // insert the key.
    if (!ticketNum.isNull())
        info.insert(u"ticket_num"_s, ticketNum);
    return QJsonObject{{u"ticket_info"_s, info}, {u"history_list"_s, QJsonArray()}};
}

// The gate's answer by name: a code, "transport" (no answer) or "broken"
// (a code that is not the success text though it reads as 0).
void scriptAnswer(FakeErpTransport &erp, const QString &key, const QString &answer,
                  const QString &ticketNum = u"T-100"_s)
{
    // Checked in order: the two named failures, then the success code 0 and the deposit code 97,
    // which carry a ticket payload. Any other text becomes a refusal with that number and a
    // message built from it, so "98" is refused with 拒绝98, the text the tests compare against.
    if (answer == "transport"_L1) {
        erp.failTransport(key);
    } else if (answer == "broken"_L1) {
        // The code is the string "00" rather than the number 0; the msg is what the failure toast
        // or tip must show.
        erp.answerJson(key, QJsonObject{{u"code"_s, u"00"_s}, {u"msg"_s, u"坏的回答"_s}});
    } else if (answer == "0"_L1) {
        // Passing answer whose ticket number defaults to T-100 and can be overridden, so refund
        // tests can tell the answer's number from the scanned code.
        erp.answerOk(key, ticketData(ticketNum), u"扫描成功"_s);
    } else if (answer == "97"_L1) {
        // 97 is built by hand because it needs both a message and ticket data: the owner gate
        // shows the refund card for it, while the card gate shows its message as a toast.
        erp.answerJson(key, QJsonObject{{u"code"_s, 97},
                                        {u"msg"_s, u"押金待退"_s},
                                        {u"data"_s, ticketData(ticketNum)}});
    } else {
        erp.refuse(key, answer.toInt(), u"拒绝%1"_s.arg(answer));
    }
}

// The entrance passed by the gate tests; its entranceId "12" is what ownerGateRequestKeys,
// refundRoad and merchantGateAnswers expect as entrance_id.
KMTicketEntrance gate()
{
    KMTicketEntrance entrance;
    entrance.entranceId = u"12"_s;
    entrance.fairId = u"301"_s;
    entrance.name = u"2号门"_s;
    return entrance;
}

// A signed-in app on its main screen, with a scan screen pushed on top.
struct ScanFixture : ScanScreenWorld
{
    // Every code the screen emitted through scannedHandle, in order; it stays empty when a code is
    // refused before being handed on.
    QStringList handled;

    // Opens the screen through the base world and only then connects scannedHandle. The screen is
    // the connection's context, so the lambda is disconnected when that screen is destroyed and
    // never runs after it.
    KMCodeScanController *open(Mode mode, const std::optional<KMTicketEntrance> &entrance = {})
    {
        ScanScreenWorld::open(mode, entrance);
        QObject::connect(screen, &ZRScanController::scannedHandle, screen,
                         [this](const QString &code) { handled << code; });
        return screen;
    }

    // True while the refund-deposit card is visible on screen; tests use it to tell the deposit
    // path from the others.
    bool cardShown() const { return screen->refundTipView()->isShownOnScreen(); }
    KMCheckTicketAlertView *alert() const
    {
        // Null when no view carries the overlay tag, or when the view that does is not a
        // KMCheckTicketAlertView.
        return qobject_cast<KMCheckTicketAlertView *>(findByTag(kOverlayTag));
    }
};

} // namespace

// Qt Test class. Each private slot is one test, and QTest runs a name_data slot first to supply
// the rows its twin fetches with QFETCH.
class TestScanScreen : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test row and resets ui::Screen, so state left by one row cannot leak into
    // the next fixture.
    void cleanup() { ui::Screen::reset(); }

    void oneRequestPerScan_data();
    void oneRequestPerScan();
    void codeHeldAtTheGateIsSentOnce_data();
    void codeHeldAtTheGateIsSentOnce();
    void ownerGateRequestKeys_data();
    void ownerGateRequestKeys();
    void ownerGateAnswers_data();
    void ownerGateAnswers();
    void problemTicketAlertRestartsScanning_data();
    void problemTicketAlertRestartsScanning();
    void refundRoad_data();
    void refundRoad();
    void secondRefundRoundKeepsScannedCode();
    void refundWithoutTicketNumberUsesScannedCode();
    void cardGateAnswers_data();
    void cardGateAnswers();
    void gateTipTimerRestartsOnNewAnswer();
    void merchantGateAnswers_data();
    void merchantGateAnswers();
    void codeTypesByMode_data();
    void codeTypesByMode();
    void ampersandRefused_data();
    void ampersandRefused();
    void returnCodeModes_data();
    void returnCodeModes();
    void newTicketModeReplacesScreen();
    void lateAnswerAfterLeaving();
    void noRestartWhileRequestRuns();
    void viewfinderAndBottomBar();
    void torchSwitchIsIndependent();
    void darkFrameShowsTorchHint();
};

// Only the merchant gate calls the seller method; the owner and card gates share the review
// method.
void TestScanScreen::oneRequestPerScan_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("method");

    QTest::newRow("owner gate") << Mode::KMCodeScanFromTypeOwnerGate << kReview;
    QTest::newRow("card gate") << Mode::KMCodeScanFromTypeCardGate << kReview;
    QTest::newRow("merchant gate") << Mode::KMCodeScanFromTypeMerchantGate << kSeller;
}

// A refusal held back 500 ms keeps the first request out while the same code is shown again, so
// the test can prove no second request goes out. After the answer, the still-visible code is
// ignored until the scanner has seen it leave the view.
void TestScanScreen::oneRequestPerScan()
{
    QFETCH(Mode, mode);
    QFETCH(QString, method);

    ScanFixture f;
    f.open(mode, gate());
    f.world.erp.refuse(method, 5, u"拒绝"_s);
    f.world.erp.setDelay(method, 500);
    // Bar codes are read in every gate mode.
    QVERIFY(f.scan(u"6901234567892"_s, platform::CodeFormat::EAN13, 4));
    // Shown again during the pending request; the call count checked 100 ms later must still be
    // one.
    f.rig.showCode(f.screen, u"6901234567892"_s, platform::CodeFormat::EAN13, 3);
    f.world.advance(100);
    QCOMPARE(f.world.erp.callCount(method), 1);

    // Answered: the code still in view is not sent again; taken away and
    // shown again, it is, once.
    f.world.advance(500);
    QVERIFY(f.scanning());
    QVERIFY(f.scan(u"6901234567892"_s, platform::CodeFormat::EAN13, 3));
    QCOMPARE(f.world.erp.callCount(method), 1);
    // Exactly kFramesToLeaveView bright frames without a code let the scanner treat the code as
    // gone, so the next sighting counts as a new scan and sends the second request.
    for (int i = 0; i < ZRScanner::kFramesToLeaveView; ++i)
        f.rig.showBrightness(f.screen, 200);
    QVERIFY(f.scan(u"6901234567892"_s, platform::CodeFormat::EAN13, 3));
    QCOMPARE(f.world.erp.callCount(method), 2);
}

// Each row pairs an answer with the one sound it must play. A pass is checked only at the card
// gate, because an owner-gate pass leaves the scan screen for the result screen.
void TestScanScreen::codeHeldAtTheGateIsSentOnce_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("sound");

    QTest::newRow("card gate, refused")
        << Mode::KMCodeScanFromTypeCardGate << kReview << "5" << kMismatch;
    QTest::newRow("card gate, passed")
        << Mode::KMCodeScanFromTypeCardGate << kReview << "0" << kMatch;
    QTest::newRow("owner gate, refused")
        << Mode::KMCodeScanFromTypeOwnerGate << kReview << "5" << kMismatch;
    QTest::newRow("merchant gate, refused")
        << Mode::KMCodeScanFromTypeMerchantGate << kSeller << "5" << kMismatch;
}

// Every gate scans again as soon as an answer is in; a code the staff
// member keeps holding at the camera must not be sent at every frame.
void TestScanScreen::codeHeldAtTheGateIsSentOnce()
{
    QFETCH(Mode, mode);
    QFETCH(QString, method);
    QFETCH(QString, answer);
    QFETCH(QString, sound);

    ScanFixture f;
    f.open(mode, gate());
    scriptAnswer(f.world.erp, method, answer);
    // holdCode keeps the same code in every frame; watching 2900 ms stays under the 3 s after
    // which a held code is asked about again.
    f.rig.holdCode(f.screen, u"6901234567892"_s, platform::CodeFormat::EAN13);
    f.rig.watch(f.screen, 2900);
    QCOMPARE(f.world.erp.callCount(method), 1);
    QCOMPARE(f.sounds(), QStringList{sound});
    QVERIFY(f.scanning());

    // Still there after 3 s: asked once more.
    f.rig.watch(f.screen, 400);
    QCOMPARE(f.world.erp.callCount(method), 2);
    QCOMPARE(f.sounds(), (QStringList{sound, sound}));
}

void TestScanScreen::ownerGateRequestKeys_data()
{
    QTest::addColumn<bool>("withGate");
    QTest::newRow("with gate") << true;
    QTest::newRow("without gate") << false;
}

// The 500 ms delay keeps the request pending, so the checking HUD is still up when it is read just
// after the scan.
void TestScanScreen::ownerGateRequestKeys()
{
    QFETCH(bool, withGate);

    ScanFixture f;
    // Both rows use the owner gate; only one passes an entrance, so entrance_id must be present
    // exactly when a gate was given.
    f.open(Mode::KMCodeScanFromTypeOwnerGate, withGate ? std::optional(gate()) : std::nullopt);
    f.world.erp.setDelay(kReview, 500);
    scriptAnswer(f.world.erp, kReview, u"0"_s);
    QVERIFY(f.scan(u"TK-0001"_s));
    QCOMPARE(f.world.hudText(f.screen->view()), u"正在检票"_s);

    QCOMPARE(f.world.erp.callCount(kReview), 1);
    const RecordedErpCall call = f.world.erp.lastCall();
    QCOMPARE(call.param(u"ticket_num"_s), u"TK-0001"_s);
    QCOMPARE(call.hasParam(u"entrance_id"_s), withGate);
    if (withGate)
        QCOMPARE(call.param(u"entrance_id"_s), u"12"_s);
    // A plain owner-gate check carries none of the card gate's source flag or the refund fields.
    QVERIFY(!call.hasParam(u"source"_s));
    QVERIFY(!call.hasParam(u"refund_deposit"_s));
    QVERIFY(!call.hasParam(u"unique_code"_s));
}

// The shows column selects the expected outcome. "result" means the result screen, "card" the
// refund card and "alert" the problem-ticket alert; any other value is the failure toast's text.
// restarted says whether the camera must already be reading again.
void TestScanScreen::ownerGateAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("sounds");
    QTest::addColumn<QString>("shows"); // "result", "card", "alert" or the toast's text
    QTest::addColumn<bool>("restarted");

    QTest::newRow("0 passes") << "0" << QStringList{kMatch} << "result" << false;
    QTest::newRow("97 deposit") << "97" << QStringList{} << "card" << false;
    QTest::newRow("100 problem ticket") << "100" << QStringList{kMismatch} << "alert" << false;
    // Refusal codes 98, 999 and 1000 and the transport and broken cases all end in a failure toast
    // and an immediate restart, unlike 0, 97 and 100.
    QTest::newRow("98") << "98" << QStringList{kMismatch} << "拒绝98" << true;
    QTest::newRow("999") << "999" << QStringList{kMismatch} << "拒绝999" << true;
    QTest::newRow("1000") << "1000" << QStringList{kMismatch} << "拒绝1000" << true;
    QTest::newRow("transport") << "transport" << QStringList{kMismatch} << kTimeout << true;
    QTest::newRow("broken answer") << "broken" << QStringList{kMismatch} << "坏的回答" << true;
}

void TestScanScreen::ownerGateAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, sounds);
    QFETCH(QString, shows);
    QFETCH(bool, restarted);

    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeOwnerGate, gate());
    scriptAnswer(f.world.erp, kReview, answer);
    QVERIFY(f.scan(u"TK-0001"_s));

    QCOMPARE(f.world.erp.callCount(kReview), 1);
    QCOMPARE(f.sounds(), sounds);
    // Only the passing row leaves the scan screen; every other row keeps the controller on top.
    QCOMPARE(f.topClass(),
             shows == "result"_L1 ? u"KMCheckTicketResultVC"_s : u"KMCodeScanController"_s);
    QCOMPARE(f.cardShown(), shows == "card"_L1);
    QCOMPARE(bool(f.alert()), shows == "alert"_L1);
    if (shows == "alert"_L1)
        QCOMPARE(f.alert()->contentS(), u"拒绝100"_s);
    // A row counts as a toast row when its shows value is not one of the three named outcomes.
    const bool toast = !QStringList{u"result"_s, u"card"_s, u"alert"_s}.contains(shows);
    if (toast) {
        QCOMPARE(f.world.hudText(f.screen->view()), shows);
        QCOMPARE(f.world.hudImage(f.screen->view()), u"icon_hud_failed"_s);
    } else if (shows != "result"_L1) {
        QCOMPARE(f.world.hudText(f.screen->view()), QString());
    }
    QCOMPARE(f.scanning(), restarted);
    if (shows == "result"_L1) {
        // Back from the result screen, the camera reads again.
        f.world.navigation()->popViewController(false);
        f.world.advance(0);
        QVERIFY(f.scanning());
    }
}

void TestScanScreen::problemTicketAlertRestartsScanning_data()
{
    QTest::addColumn<bool>("done");
    QTest::newRow("确定") << true;
    QTest::newRow("close") << false;
}

// Answer 100 opens the alert under its fixed heading and stops scanning. Either button must close
// it and restart scanning within 400 ms.
void TestScanScreen::problemTicketAlertRestartsScanning()
{
    QFETCH(bool, done);

    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeOwnerGate, gate());
    scriptAnswer(f.world.erp, kReview, u"100"_s);
    QVERIFY(f.scan(u"TK-0001"_s));
    KMCheckTicketAlertView *alert = f.alert();
    QVERIFY(alert);
    QCOMPARE(alert->titleS(), u"疑似问题票原因"_s);
    QVERIFY(!f.scanning());

    // tap returns false when the button cannot be tapped, and lastError's text then becomes the
    // failure message.
    QVERIFY2(tap(done ? alert->doneBtn() : alert->cancelBtn()), qPrintable(lastError()));
    f.world.advance(400);
    QVERIFY(f.scanning());
    QVERIFY(!f.alert());
}

void TestScanScreen::refundRoad_data()
{
    QTest::addColumn<bool>("refund");
    QTest::newRow("refund") << true;
    QTest::newRow("keep") << false;
}

// The 97 answer carries ticket number T-REC while the scanned code is SCAN-1, so each request
// parameter shows which of the two it came from. The deposit path plays no sound until the final
// pass.
void TestScanScreen::refundRoad()
{
    QFETCH(bool, refund);

    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeOwnerGate, gate());
    scriptAnswer(f.world.erp, kReview, u"97"_s, u"T-REC"_s);
    QVERIFY(f.scan(u"SCAN-1"_s));
    QVERIFY(f.cardShown());
    KMRefundDepositTipView *card = f.screen->refundTipView();
    QCOMPARE(card->barCode(), u"SCAN-1"_s);
    QCOMPARE(card->nameLabel()->text(), u"王先生"_s);
    QVERIFY(f.sounds().isEmpty());
    // The card is sized for the record it shows: its buttons stay whole.
    card->layoutIfNeeded();
    // The card is laid out for the record first. Its keep button must end exactly at the card's
    // bottom edge with a 43-point height, and the card must sit at the centre of the screen's
    // view.
    QCOMPARE(card->keepButton()->frame().bottom(), card->bounds().height());
    QCOMPARE(card->keepButton()->frame().height(), 43.0);
    QCOMPARE(card->center(), f.screen->view()->bounds().center());

    // The next answer is a pass delayed 300 ms, so the submitting HUD can be read after a refund
    // tap before the answer arrives.
    f.world.erp.setDelay(kReview, 300);
    scriptAnswer(f.world.erp, kReview, u"0"_s, u"T-REC"_s);
    QVERIFY2(tapText(refund ? u"退还押金"_s : u"不退还"_s), qPrintable(lastError()));
    f.world.advance(0);
    QVERIFY(!f.cardShown());
    // Keeping the deposit opens the result screen from the first answer's record, without a second
    // request and without any sound.
    if (!refund) {
        auto *result = qobject_cast<KMCheckTicketResultVC *>(f.world.topScreen());
        QVERIFY(result);
        QCOMPARE(result->resultModel().ticket_num, u"T-REC"_s);
        QCOMPARE(f.world.erp.callCount(kReview), 1);
        QVERIFY(f.sounds().isEmpty());
        return;
    }
    QCOMPARE(f.world.hudText(f.screen->view()), u"退押金提交中"_s);
    QCOMPARE(f.world.erp.callCount(kReview), 2);
    const RecordedErpCall call = f.world.erp.lastCall();
    QCOMPARE(call.param(u"ticket_num"_s), u"T-REC"_s);
    // The refund request adds refund_deposit "1" and the scanned code as unique_code, while
    // ticket_num comes from the answer and entrance_id from the gate.
    QCOMPARE(call.param(u"refund_deposit"_s), u"1"_s);
    QCOMPARE(call.param(u"unique_code"_s), u"SCAN-1"_s);
    QCOMPARE(call.param(u"entrance_id"_s), u"12"_s);
    // 300 ms lets the delayed pass arrive, and advance(0) then runs what it queued, after which
    // the result screen is on top with the match sound.
    f.world.advance(300);
    f.world.advance(0);
    QCOMPARE(f.topClass(), u"KMCheckTicketResultVC"_s);
    QCOMPARE(f.sounds(), QStringList{kMatch});
}

// The 97 answer stays scripted, so the refund submission is answered 97 again and the card
// returns. The second round must still send SCAN-1 and T-REC, not values taken from the
// intervening answer.
void TestScanScreen::secondRefundRoundKeepsScannedCode()
{
    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeOwnerGate, gate());
    scriptAnswer(f.world.erp, kReview, u"97"_s, u"T-REC"_s);
    QVERIFY(f.scan(u"SCAN-1"_s));
    QVERIFY(tapText(u"退还押金"_s));
    f.world.advance(0);
    f.world.advance(0);
    // Still pending: the card comes back with the code scanned first.
    QVERIFY(f.cardShown());
    QCOMPARE(f.screen->refundTipView()->barCode(), u"SCAN-1"_s);
    QVERIFY(tapText(u"退还押金"_s));
    f.world.advance(0);
    // Three calls in all: the first scan and two refund submissions; the camera is not reading
    // after the third.
    QCOMPARE(f.world.erp.callCount(kReview), 3);
    QCOMPARE(f.world.erp.lastCall().param(u"unique_code"_s), u"SCAN-1"_s);
    QCOMPARE(f.world.erp.lastCall().param(u"ticket_num"_s), u"T-REC"_s);
    QVERIFY(!f.scanning());
}

// When the answer has no ticket_num, the refund request sends the scanned code for both ticket_num
// and unique_code.
void TestScanScreen::refundWithoutTicketNumberUsesScannedCode()
{
    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeOwnerGate, gate());
    scriptAnswer(f.world.erp, kReview, u"97"_s, QString());
    QVERIFY(f.scan(u"SCAN-2"_s));
    QVERIFY(tapText(u"退还押金"_s));
    f.world.advance(0);
    QCOMPARE(f.world.erp.callCount(kReview), 2);
    QCOMPARE(f.world.erp.lastCall().param(u"ticket_num"_s), u"SCAN-2"_s);
    QCOMPARE(f.world.erp.lastCall().param(u"unique_code"_s), u"SCAN-2"_s);
}

// Each row expects either a tip (a brief message shown over the viewfinder) or a toast, never
// both. Answers 0 and 98 use the tip; 97, 100, transport and broken use a toast.
void TestScanScreen::cardGateAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("tip");   // the tip's message, or empty
    QTest::addColumn<QString>("toast"); // the toast's text, or empty

    QTest::newRow("0") << "0" << kMatch << "扫描成功"
                       << "";
    QTest::newRow("98") << "98" << kMismatch << "拒绝98"
                        << "";
    QTest::newRow("97") << "97" << kMismatch << ""
                        << "押金待退";
    QTest::newRow("100") << "100" << kMismatch << ""
                         << "拒绝100";
    QTest::newRow("transport") << "transport" << kMismatch << "" << kTimeout;
    QTest::newRow("broken") << "broken" << kMismatch << ""
                            << "坏的回答";
}

// The card gate opens without an entrance. It sends the code as ticket_num with source "10" and no
// entrance_id, and it stays on the scan screen reading again whatever the answer.
void TestScanScreen::cardGateAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, sound);
    QFETCH(QString, tip);
    QFETCH(QString, toast);

    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeCardGate);
    scriptAnswer(f.world.erp, kReview, answer);
    QVERIFY(f.scan(u"6901234567892"_s, platform::CodeFormat::EAN13));

    QCOMPARE(f.world.erp.callCount(kReview), 1);
    const RecordedErpCall call = f.world.erp.lastCall();
    QCOMPARE(call.param(u"ticket_num"_s), u"6901234567892"_s);
    QCOMPARE(call.param(u"source"_s), u"10"_s);
    QVERIFY(!call.hasParam(u"entrance_id"_s));
    QVERIFY(!call.hasParam(u"refund_deposit"_s));

    QCOMPARE(f.sounds(), QStringList{sound});
    QCOMPARE(f.topClass(), u"KMCodeScanController"_s);
    QVERIFY(!f.cardShown());
    QVERIFY(f.scanning());
    KMCarmenTipView *tipView = f.screen->carmenTipView();
    QCOMPARE(tipView->isShownOnScreen(), !tip.isEmpty());
    if (!tip.isEmpty()) {
        QCOMPARE(tipView->messageLabel()->text(), tip);
        QCOMPARE(tipView->barcodeLabel()->text(), u"票号 : 6901234567892"_s);
        // The tip sits in the viewfinder's column, 50 from the left and 275 wide. It stays 999 ms
        // and is gone at exactly 1000 ms.
        QCOMPARE(tipView->frame(), QRectF(50, 100, 275, 70));
        f.world.advance(999);
        QVERIFY(tipView->isShownOnScreen());
        f.world.advance(1);
        QVERIFY(!tipView->isShownOnScreen());
    } else {
        QCOMPARE(f.world.hudText(f.screen->view()), toast);
    }
}

// The second answer arrives 600 ms into the first tip's second, and its display must run a full
// 1000 ms from then. So the tip is still up at 1100 ms after the first scan and gone at 1600 ms.
void TestScanScreen::gateTipTimerRestartsOnNewAnswer()
{
    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeCardGate);
    scriptAnswer(f.world.erp, kReview, u"0"_s);
    QVERIFY(f.scan(u"6901234567892"_s, platform::CodeFormat::EAN13));
    f.world.advance(600);
    scriptAnswer(f.world.erp, kReview, u"98"_s);
    QVERIFY(f.scan(u"9780201379624"_s, platform::CodeFormat::EAN13));
    KMCarmenTipView *tip = f.screen->carmenTipView();
    QCOMPARE(tip->messageLabel()->text(), u"拒绝98"_s);
    // The first answer's second is over, the second answer's is not.
    f.world.advance(500);
    QVERIFY(tip->isShownOnScreen());
    f.world.advance(500);
    QVERIFY(!tip->isShownOnScreen());
}

// Unlike the card gate, the merchant gate shows a tip for refusals up to 999 and for the transport
// and broken cases, while 1000 falls back to a toast.
void TestScanScreen::merchantGateAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("toast");

    QTest::newRow("0") << "0" << kMatch << "扫描成功"
                       << "";
    QTest::newRow("5") << "5" << kMismatch << "拒绝5"
                       << "";
    QTest::newRow("999") << "999" << kMismatch << "拒绝999"
                         << "";
    QTest::newRow("1000") << "1000" << kMismatch << ""
                          << "拒绝1000";
    QTest::newRow("transport") << "transport" << kMismatch << kTimeout << "";
    QTest::newRow("broken") << "broken" << kMismatch << "坏的回答"
                            << "";
}

// The seller check sends the scanned code as unique_code with the gate's entrance_id and no
// ticket_num, and scanning resumes after every answer.
void TestScanScreen::merchantGateAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, sound);
    QFETCH(QString, tip);
    QFETCH(QString, toast);

    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeMerchantGate, gate());
    scriptAnswer(f.world.erp, kSeller, answer);
    QVERIFY(f.scan(u"SELLER-7"_s));

    QCOMPARE(f.world.erp.callCount(kSeller), 1);
    const RecordedErpCall call = f.world.erp.lastCall();
    QCOMPARE(call.param(u"unique_code"_s), u"SELLER-7"_s);
    QCOMPARE(call.param(u"entrance_id"_s), u"12"_s);
    QVERIFY(!call.hasParam(u"ticket_num"_s));

    QCOMPARE(f.sounds(), QStringList{sound});
    QVERIFY(f.scanning());
    KMCarmenTipView *tipView = f.screen->carmenTipView();
    QCOMPARE(tipView->isShownOnScreen(), !tip.isEmpty());
    if (!tip.isEmpty()) {
        QCOMPARE(tipView->messageLabel()->text(), tip);
        QCOMPARE(tipView->barcodeLabel()->text(), u"票号 : SELLER-7"_s);
        // When a tip shows, no HUD text may appear alongside it.
        QCOMPARE(f.world.hudText(f.screen->view()), QString());
    } else {
        QCOMPARE(f.world.hudText(f.screen->view()), toast);
    }
}

// QR codes are ignored at the card gate but read at the owner gate; Code 128 is read at both.
void TestScanScreen::codeTypesByMode_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<platform::CodeFormat>("format");
    QTest::addColumn<bool>("read");

    QTest::newRow("card gate, QR")
        << Mode::KMCodeScanFromTypeCardGate << platform::CodeFormat::QRCode << false;
    QTest::newRow("card gate, Code 128")
        << Mode::KMCodeScanFromTypeCardGate << platform::CodeFormat::Code128 << true;
    QTest::newRow("owner gate, QR")
        << Mode::KMCodeScanFromTypeOwnerGate << platform::CodeFormat::QRCode << true;
    QTest::newRow("owner gate, Code 128")
        << Mode::KMCodeScanFromTypeOwnerGate << platform::CodeFormat::Code128 << true;
}

void TestScanScreen::codeTypesByMode()
{
    QFETCH(Mode, mode);
    QFETCH(platform::CodeFormat, format);
    QFETCH(bool, read);

    ScanFixture f;
    f.open(mode, gate());
    scriptAnswer(f.world.erp, kReview, u"5"_s);
    // The scan's own result is not checked; the call count alone shows whether the format was
    // read.
    f.scan(u"TK12345"_s, format);
    QCOMPARE(f.world.erp.callCount(kReview), read ? 1 : 0);
}

void TestScanScreen::ampersandRefused_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::newRow("return code") << Mode::KMCodeScanFromTypeReturnCode;
    QTest::newRow("owner gate") << Mode::KMCodeScanFromTypeOwnerGate;
    QTest::newRow("merchant gate") << Mode::KMCodeScanFromTypeMerchantGate;
    QTest::newRow("gift") << Mode::KMCodeScanFromTypeGift;
    QTest::newRow("turn to cash") << Mode::KMCodeScanFromTypeTurnCash;
}

// In each listed mode, a code containing & is refused before any request or scannedHandle
// emission. The refusal plays the mismatch sound and shows a toast, and scanning resumes on the
// same screen.
void TestScanScreen::ampersandRefused()
{
    QFETCH(Mode, mode);

    ScanFixture f;
    f.open(mode, gate());
    QVERIFY(f.scan(u"T1&method=x"_s));
    QCOMPARE(f.world.erp.calls().size(), 0);
    QVERIFY(f.handled.isEmpty());
    QCOMPARE(f.sounds(), QStringList{kMismatch});
    QCOMPARE(f.world.hudText(f.screen->view()), u"不能包含字符&"_s);
    QCOMPARE(f.topClass(), u"KMCodeScanController"_s);
    QVERIFY(f.scanning());
}

void TestScanScreen::returnCodeModes_data()
{
    // Raw numbers are cast straight into the mode enum; every row must behave as return-code mode.
    QTest::addColumn<qint64>("mode");
    QTest::newRow("0") << qint64(0);
    QTest::newRow("7") << qint64(7);
    QTest::newRow("-1") << qint64(-1);
}

// In these modes the screen hands the code back once through scannedHandle and leaves for the main
// screen, sending no request and playing no sound.
void TestScanScreen::returnCodeModes()
{
    QFETCH(qint64, mode);

    ScanFixture f;
    f.open(Mode(mode));
    QVERIFY(f.scan(u"TK-0042"_s));
    // The camera keeps showing the code while the screen goes.
    for (int i = 0; i < 3 && f.screen; ++i)
        f.scan(u"TK-0042"_s);
    f.world.advance(500);
    QCOMPARE(f.handled, QStringList{u"TK-0042"_s});
    QCOMPARE(f.topClass(), u"KMMainVC"_s);
    QCOMPARE(f.world.erp.calls().size(), 0);
    QVERIFY(f.sounds().isEmpty());
}

// New-ticket mode replaces the scan screen with the customer form, so the stack holds two screens
// with the main screen under the form. The form looks the ticket up once with the code as
// ticket_no, and the code is also handed on through scannedHandle.
void TestScanScreen::newTicketModeReplacesScreen()
{
    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeNewTicket);
    QVERIFY(f.scan(u"TK-0043"_s));
    f.world.advance(500);
    auto *form = qobject_cast<KMNewCustomerVC *>(f.world.topScreen());
    QVERIFY(form);
    QCOMPARE(form->qrScanCodeS(), u"TK-0043"_s);
    // The form shows the code in its ticket row and looks the ticket up.
    QVERIFY(form->kmTicketItem());
    QCOMPARE(form->kmTicketItem()->text(), u"TK-0043"_s);
    const QList<RecordedErpCall> lookups =
        f.world.erp.callsTo(u"sorvan.erp.appticket.ticket_fair_info"_s);
    QCOMPARE(lookups.size(), 1);
    QCOMPARE(lookups.first().param(u"ticket_no"_s), u"TK-0043"_s);
    const QList<ui::ViewController *> stack = f.world.navigation()->viewControllers();
    QCOMPARE(stack.size(), 2);
    QCOMPARE(QString::fromLatin1(stack.first()->metaObject()->className()), u"KMMainVC"_s);
    QCOMPARE(f.handled, QStringList{u"TK-0043"_s});
}

// The user leaves while a 500 ms pass is pending. When it arrives after 600 ms, nothing is pushed
// onto the one-screen stack and no sound plays.
void TestScanScreen::lateAnswerAfterLeaving()
{
    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeOwnerGate, gate());
    f.world.erp.setDelay(kReview, 500);
    scriptAnswer(f.world.erp, kReview, u"0"_s);
    QVERIFY(f.scan(u"TK-0001"_s));
    f.world.navigation()->popViewController(false);
    f.world.advance(600);
    f.world.advance(0);
    QCOMPARE(f.topClass(), u"KMMainVC"_s);
    QCOMPARE(f.world.navigation()->viewControllers().size(), 1);
    QVERIFY(f.sounds().isEmpty());
}

// A 500 ms refusal is pending while another screen is presented and dismissed over the scan
// screen. Reappearing must not restart the camera, so a new code sends nothing until the answer
// arrives and scanning resumes.
void TestScanScreen::noRestartWhileRequestRuns()
{
    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeOwnerGate, gate());
    f.world.erp.setDelay(kReview, 500);
    scriptAnswer(f.world.erp, kReview, u"5"_s);
    QVERIFY(f.scan(u"TK-0001"_s));
    // The screen goes away and comes back while its check is out.
    auto *cover = new ui::ViewController;
    f.screen->presentViewController(cover, false);
    f.world.advance(0);
    f.screen->dismissViewController(false);
    f.world.advance(0);
    QVERIFY(!f.scanning());
    f.rig.showCode(f.screen, u"TK-0002"_s);
    QCOMPARE(f.world.erp.callCount(kReview), 1);
    f.world.advance(500);
    f.world.advance(0);
    QVERIFY(f.scanning());
}

void TestScanScreen::viewfinderAndBottomBar()
{
    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeOwnerGate, gate());
    ZRScanPreviewView *preview = f.screen->preivewView();
    // Margin 50 and a 5:3 crop on the 375 x 667 screen.
    QCOMPARE(preview->scanCrop(), QRectF(50, 251, 275, 165));
    QCOMPARE(preview->configuration()->angleLineColor, QColor(24, 180, 237));
    auto line = std::dynamic_pointer_cast<ZRScanningLineAnimation>(
        preview->configuration()->scanningAnimationItem);
    QVERIFY(line);
    QCOMPARE(line->lineAnimationType(), 1);
    auto *lineView = qobject_cast<ui::ImageView *>(line->lineView());
    QVERIFY(lineView);
    QCOMPARE(lineView->imageName(), u"Scanner_line"_s);
    // The scanning line image is 245 wide, 30 narrower than the 275 crop, and 4 high.
    QCOMPARE(lineView->frame().size(), QSizeF(245, 4));

    // The bottom bar is 85 high at the foot of the screen (667 - 85 = 582), and the 40-point torch
    // button is centred in it at (375 - 40) / 2 = 167.5.
    QCOMPARE(f.screen->bottomView()->frame(), QRectF(0, 582, 375, 85));
    QCOMPARE(f.screen->torchButton()->frame(), QRectF(167.5, 10, 40, 40));
    // Drawn above the camera picture and its overlay.
    QCOMPARE(f.screen->view()->subviews().last(), f.screen->bottomView());
}

// The bar's torch button toggles its own flag and asks the media source for on and then off,
// keeping the same background image throughout.
void TestScanScreen::torchSwitchIsIndependent()
{
    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeOwnerGate, gate());
    ui::Button *torch = f.screen->torchButton();
    QCOMPARE(torch->backgroundImageName(), u"Sanner_Open"_s);
    QVERIFY(findByText(u"开灯"_s));
    QVERIFY(!f.screen->isTorchOpen());

    QVERIFY2(tap(torch), qPrintable(lastError()));
    QVERIFY(f.screen->isTorchOpen());
    QCOMPARE(f.world.media.source()->torchRequests(), QList<bool>{true});
    QVERIFY(tap(torch));
    QCOMPARE(f.world.media.source()->torchRequests(), (QList<bool>{true, false}));

    // The base's flash button turns the torch on; the bar's own switch does
    // not look at it and asks for "on" once more.
    f.screen->flashClicked();
    QVERIFY(tap(torch));
    QCOMPARE(f.world.media.source()->torchRequests(), (QList<bool>{true, false, true, true}));
    QCOMPARE(torch->backgroundImageName(), u"Sanner_Open"_s);
}

// A frame with brightness 5 counts as dark at the card gate and shows the tap-to-light hint above
// the bottom bar.
void TestScanScreen::darkFrameShowsTorchHint()
{
    ScanFixture f;
    f.open(Mode::KMCodeScanFromTypeCardGate);
    QVERIFY(f.scanning());
    f.rig.showBrightness(f.screen, 5);
    QVERIFY(f.screen->flashTipLabel()->isShownOnScreen());
    QCOMPARE(f.screen->flashTipLabel()->text(), u"轻触照亮"_s);
    // The bottom bar stays under it, and its torch switch usable.
    QVERIFY(f.screen->bottomView()->isShownOnScreen());
}

QTEST_MAIN(TestScanScreen)
#include "tst_views_scan_screen.moc"
