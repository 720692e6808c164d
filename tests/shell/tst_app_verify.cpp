/*
 * Qt Test cases for the sign-in code-entry screen (KMVerifyCodeVC), run inside a simulated app
 * world that has a fake clock and a scripted server. Each test builds its own AppTestWorld and
 * launches it. It then reaches the screen either by pushing it directly with openCodeEntry or by
 * going through the password step with submitSignIn. Time is moved in milliseconds with
 * world.advance, and the tests check button titles, HUD text, the calls recorded on world.erp, the
 * stored settings and the kemoUser() session. Server answers must be scripted on world.erp before
 * the request they should affect, which is why some tests script a refusal only after the first
 * code request has gone out.
 */
#include "AppTestWorld.h"

#include "KMLoginVC.h"
#include "KMMainVC.h"
#include "KMUpdatePwVC.h"
#include "KMVerifyCodeVC.h"

#include "KMLoginReq.h"
#include "KMSecurityHelper.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"

#include "NavigationController.h"
#include "TextField.h"
#include "UiDriver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>

using namespace testsupport;

namespace {
// Paths of the code request and the sign-in request, used both to script answers and to count the
// calls recorded on the fake server.
const QString kCodeEndpoint = QStringLiteral("/kmapi/send_login_smscode");
const QString kLoginEndpoint = QStringLiteral("/kmapi/login");

// Counts how many times the screen asks its delegate for a fresh code. It sends nothing itself, so
// any server call seen in a test comes from the screen's own buttons.
class CountingDelegate : public QObject, public KMVerifyCodeVCDelegate
{
public:
    void didUserRequestedSmscode() override { ++told; }
    int told = 0;
};
} // namespace

// The code-entry screen: countdown, resend, code field and the sign-in.
class TestAppVerify : public QObject
{
    Q_OBJECT

private slots:
    void countdownStartsFromWhatTheOpenerSays_data();
    void countdownStartsFromWhatTheOpenerSays();
    void codeFieldKeepsEightCharacters_data();
    void codeFieldKeepsEightCharacters();
    void emptyCodeSendsNothing();
    void signInGoesWhereTheAnswerSays_data();
    void signInGoesWhereTheAnswerSays();
    void refusedSignInKeepsTheScreen();
    void unusableSignInAnswerIsAFailedSignIn_data();
    void unusableSignInAnswerIsAFailedSignIn();
    void resendRestartsTheCountdown();
    void refusedResendKeepsTheButtonReady();
    void noSecretReachesTheLog();
};

namespace {
// The delegate and count are set before the push, so the title read right after the push already
// reflects countTime. settle() lets the pending events from the push run.
KMVerifyCodeVC *openCodeEntry(AppTestWorld &world, int countTime, CountingDelegate *delegate)
{
    auto *screen = new KMVerifyCodeVC;
    screen->setDelegate(delegate);
    screen->setCountTime(countTime);
    world.navigation()->pushViewController(screen, false);
    settle();
    return screen;
}
} // namespace

void TestAppVerify::countdownStartsFromWhatTheOpenerSays_data()
{
    QTest::addColumn<int>("countTime");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("toldOnOpen");
    QTest::addColumn<int>("secondsToReady");
    // A count of 0 means a fresh request: the screen asks its delegate once and counts the full 60
    // seconds.
    QTest::newRow("fresh request") << 0 << "60S" << 1 << 60;
    QTest::newRow("25 s left") << 25 << "25S" << 0 << 25;
    QTest::newRow("1 s left") << 1 << "1S" << 0 << 1;
    // A count above the 60-second window is clamped: 75 starts at "60S" just like a fresh request.
    QTest::newRow("more than the window is cut to 60") << 75 << "60S" << 0 << 60;
}

void TestAppVerify::countdownStartsFromWhatTheOpenerSays()
{
    QFETCH(int, countTime);
    QFETCH(QString, first);
    QFETCH(int, toldOnOpen);
    QFETCH(int, secondsToReady);
    AppTestWorld world;
    world.launch();
    CountingDelegate delegate;
    KMVerifyCodeVC *screen = openCodeEntry(world, countTime, &delegate);
    ui::Button *button = screen->verifyInputView()->timeCountBtn();
    QCOMPARE(button->currentTitle(), first);
    QVERIFY(!button->isEnabled());
    QCOMPARE(delegate.told, toldOnOpen);

    // Trace for the 25-second row: after 1 s the title is "24S", after 23 s more it is "1S", and
    // one more second makes the button ready. The 1-second row skips the block, because its first
    // second already ends the count.
    world.advance(1000);
    if (secondsToReady > 1) {
        QCOMPARE(button->currentTitle(), QStringLiteral("%1S").arg(secondsToReady - 1));
        QVERIFY(!button->isEnabled());
        world.advance(1000 * (secondsToReady - 2));
        QCOMPARE(button->currentTitle(), QStringLiteral("1S"));
        world.advance(1000);
    }
    // Once the count runs out, the button shows the resend label and can be tapped.
    QCOMPARE(button->currentTitle(), QStringLiteral("重新获取验证码"));
    QVERIFY(button->isEnabled());
    QVERIFY(!screen->verifyInputView()->isCounting());
    // The count running out does not ask the delegate again, so the total stays at what opening
    // the screen produced.
    QCOMPARE(delegate.told, toldOnOpen);
    // Only the fresh-request row saves a picture, so the file is written once per run.
    if (countTime == 0)
        renderToPng(world.app->window(), QStringLiteral("code_entry_ready"));
}

void TestAppVerify::codeFieldKeepsEightCharacters_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nine typed") << "" << 0 << 0 << "123456789" << false << "12345678";
    QTest::newRow("nine pasted") << "" << 0 << 0 << "123456789" << true << "12345678";
    QTest::newRow("eight kept") << "" << 0 << 0 << "12345678" << true << "12345678";
    // With all eight old characters selected, six pasted ones replace them rather than being
    // refused for going past the limit (8 + 6 = 14).
    QTest::newRow("new code pasted over the old")
        << "12345678" << 0 << 8 << "654321" << true << "654321";
}

void TestAppVerify::codeFieldKeepsEightCharacters()
{
    QFETCH(QString, start);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(QString, input);
    QFETCH(bool, paste);
    QFETCH(QString, expected);
    AppTestWorld world;
    world.launch();
    CountingDelegate delegate;
    KMVerifyCodeVC *screen = openCodeEntry(world, 0, &delegate);
    ui::TextField *code = screen->verifyInputView()->codeTextField();
    code->setText(start);
    // The field is focused by a tap before the selection is made, so the typing or paste goes into
    // it.
    QVERIFY(tap(code));
    code->editor()->setSelection(selectFrom, selectLength);
    if (paste)
        pasteText(code, input);
    else
        typeText(code, input);
    QCOMPARE(code->text(), expected);
}

// Confirming with an empty field must show the prompt on the HUD and reach no endpoint at all. The
// counting delegate sends nothing, so any recorded call would come from the confirm tap.
void TestAppVerify::emptyCodeSendsNothing()
{
    AppTestWorld world;
    world.launch();
    CountingDelegate delegate;
    KMVerifyCodeVC *screen = openCodeEntry(world, 0, &delegate);
    QVERIFY(tapText(QStringLiteral("确认登录")));
    world.advance();
    QCOMPARE(world.hudText(screen->view()), QStringLiteral("请输入验证码"));
    QCOMPARE(world.erp.calls().size(), 0);
}

void TestAppVerify::signInGoesWhereTheAnswerSays_data()
{
    // A null QString and an empty text are separate rows: the key missing from the answer versus
    // present but empty.
    QTest::addColumn<QString>("mustChange"); // null: the key is missing
    QTest::addColumn<bool>("changePassword");
    // Only the text "1" demands a password change. "0", empty text and a missing value all lead to
    // the main screen.
    QTest::newRow("must change") << "1" << true;
    QTest::newRow("no change") << "0" << false;
    QTest::newRow("empty text") << "" << false;
    QTest::newRow("no value") << QString() << false;
}

void TestAppVerify::signInGoesWhereTheAnswerSays()
{
    QFETCH(QString, mustChange);
    QFETCH(bool, changePassword);
    AppTestWorld world;
    AppDelegate &app = world.launch();
    world.signInToMain(mustChange);
    // A failure inside the helper only ends the helper, so the test stops here rather than
    // checking a half-finished sign-in.
    if (QTest::currentTestFailed())
        return;

    const auto signIns = world.erp.callsTo(kLoginEndpoint);
    QCOMPARE(signIns.size(), 1);
    const RecordedErpCall &call = signIns.first();
    QCOMPARE(call.param(QStringLiteral("account")), AppTestWorld::kAccount);
    // The password goes out as its MD5 hash, never as typed.
    QCOMPARE(call.param(QStringLiteral("password")), MD5Hash(AppTestWorld::kPassword));
    // 482913 is the code the sign-in helper enters; it is also typed by hand in the
    // unusable-answer test.
    QCOMPARE(call.param(QStringLiteral("smscode")), QStringLiteral("482913"));
    QCOMPARE(call.param(QStringLiteral("ip")), KMBaseReq::getIPAddress());
    QVERIFY(!call.hasParam(QStringLiteral("method")));

    if (changePassword) {
        QVERIFY(qobject_cast<KMUpdatePwVC *>(world.topScreen()));
        // The change-password screen opened from sign-in is expected with fromType 0.
        QCOMPARE(static_cast<KMUpdatePwVC *>(world.topScreen())->fromType(), 0u);
        QVERIFY(!app.isLoginState());
        // Only the account is stored for a sign-in that demands a change.
        QVERIFY(!world.ui.settings().contains(KMUserDefaultsKeyOfUserInfo + QLatin1Char('_') +
                                              AppTestWorld::kAccount));
    } else {
        QVERIFY(qobject_cast<KMMainVC *>(world.topScreen()));
        // The main screen replaces the whole stack, so nothing is left to go back to.
        QCOMPARE(world.navigation()->viewControllers().size(), 1);
        QVERIFY(app.isLoginState());
        QVERIFY(world.ui.settings().contains(KMUserDefaultsKeyOfUserInfo + QLatin1Char('_') +
                                             AppTestWorld::kAccount));
    }
    // The account name is stored in both branches, even when the rest of the user info is not.
    QCOMPARE(world.ui.settings().value(KMUserDefaultsKeyOfUserAccount).toString(),
             AppTestWorld::kAccount);
}

void TestAppVerify::refusedSignInKeepsTheScreen()
{
    AppTestWorld world;
    // A code answer with a life of 300 lets submitSignIn reach the code screen. The sign-in itself
    // is scripted to be refused with code 1003.
    world.erp.answerOk(kCodeEndpoint, QJsonObject{{QStringLiteral("life"), 300}});
    world.erp.refuse(kLoginEndpoint, 1003, QStringLiteral("验证码错误"));
    world.launch();
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    auto *screen = qobject_cast<KMVerifyCodeVC *>(world.topScreen());
    QVERIFY(screen);
    // Three seconds pass before confirming, so the countdown reads 57 when the refusal arrives.
    world.advance(3000);
    QVERIFY(typeText(screen->verifyInputView()->codeTextField(), QStringLiteral("111111")));
    QVERIFY(tapText(QStringLiteral("确认登录")));
    world.advance();
    QCOMPARE(world.topScreen(), screen);
    QCOMPARE(world.hudText(screen->view()), QStringLiteral("验证码错误"));
    // The refusal neither resets nor stops the countdown: it still reads "57S" and goes on to
    // "56S".
    QCOMPARE(screen->verifyInputView()->timeCountBtn()->currentTitle(), QStringLiteral("57S"));
    world.advance(1000);
    QCOMPARE(screen->verifyInputView()->timeCountBtn()->currentTitle(), QStringLiteral("56S"));
}

void TestAppVerify::unusableSignInAnswerIsAFailedSignIn_data()
{
    // Each row is the data of an answer whose code is 0, broken in one way: the session id is not
    // a non-empty text, user_info is not an object, the signing key is missing or not a text, or
    // the data is not an object.
    QTest::addColumn<QByteArray>("data"); // of a code-0 answer

    QTest::newRow("session id a list") << QByteArray(R"({"sid":[1],"user_info":{"skey":"K"}})");
    QTest::newRow("session id an object")
        << QByteArray(R"({"sid":{"id":"S1"},"user_info":{"skey":"K"}})");
    QTest::newRow("session id empty") << QByteArray(R"({"sid":"","user_info":{"skey":"K"}})");
    QTest::newRow("user_info a text") << QByteArray(R"({"sid":"S1","user_info":"x"})");
    QTest::newRow("no user_info") << QByteArray(R"({"sid":"S1","device":"d"})");
    QTest::newRow("no signing key") << QByteArray(R"({"sid":"S1","user_info":{"job":"1"}})");
    QTest::newRow("signing key a list") << QByteArray(R"({"sid":"S1","user_info":{"skey":[2]}})");
    QTest::newRow("data a list") << QByteArray(R"([{"sid":"S1","user_info":{"skey":"K"}}])");
    QTest::newRow("data a text") << QByteArray(R"("S1")");
}

// A code-0 answer that brings no session the app could use (an id and the
// key every later request is signed with) is a failed sign-in: nothing is
// stored, and the code-entry screen says so as for any failure.
void TestAppVerify::unusableSignInAnswerIsAFailedSignIn()
{
    QFETCH(QByteArray, data);
    AppTestWorld world;
    AppDelegate &app = world.launch();
    world.erp.answerOk(kCodeEndpoint, QJsonObject{{QStringLiteral("life"), 300}});
    // Wrapping the row in brackets makes every row, including the bare text "S1", parse as an
    // array whose first element is the data value. The success message is attached on purpose, and
    // it must not be what the HUD shows.
    world.erp.answerOk(kLoginEndpoint, QJsonDocument::fromJson("[" + data + "]").array().first(),
                       QStringLiteral("登录成功"));
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    // QPointer becomes null if the screen is deleted, so the check at 267 cannot touch a freed
    // object.
    QPointer<KMVerifyCodeVC> screen = qobject_cast<KMVerifyCodeVC *>(world.topScreen());
    QVERIFY(screen);
    QVERIFY(typeText(screen->verifyInputView()->codeTextField(), QStringLiteral("482913")));
    QVERIFY(tapText(QStringLiteral("确认登录")));
    world.advance();

    QCOMPARE(world.erp.callCount(kLoginEndpoint), 1);
    QVERIFY(!app.isLoginState());
    QVERIFY(screen && world.topScreen() == screen);
    QCOMPARE(world.hudText(screen->view()), QStringLiteral("请求失败，请稍后重试"));
    QCOMPARE(world.hudImage(screen->view()), QStringLiteral("icon_hud_failed"));
    // No part of the broken answer may reach the shared user session.
    QVERIFY(kemoUser()->sid().isEmpty());
    QVERIFY(kemoUser()->skey().isEmpty());
    QVERIFY(!world.ui.settings().contains(KMUserDefaultsKeyOfUserInfo + QLatin1Char('_') +
                                          AppTestWorld::kAccount));
}

void TestAppVerify::resendRestartsTheCountdown()
{
    AppTestWorld world;
    world.erp.answerOk(kCodeEndpoint, QJsonObject{{QStringLiteral("life"), 300}});
    world.launch();
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    // The password screen stays at the bottom of the stack and keeps the time of the last code
    // request.
    auto *signIn = qobject_cast<KMLoginVC *>(world.navigation()->viewControllers().first());
    auto *screen = qobject_cast<KMVerifyCodeVC *>(world.topScreen());
    QVERIFY(screen);
    ui::Button *button = screen->verifyInputView()->timeCountBtn();
    // tap() reports false on a disabled button, so the resend cannot fire while the count runs.
    QVERIFY(!tap(button)); // disabled while counting
    world.advance(60000);
    QVERIFY(tap(button));
    world.advance();
    // Two code calls: the first one made from the password screen, and this resend.
    QCOMPARE(world.erp.callCount(kCodeEndpoint), 2);
    QCOMPARE(world.erp.lastCall().param(QStringLiteral("account")), AppTestWorld::kAccount);
    QCOMPARE(world.hudText(screen->view()), QStringLiteral("请求成功"));
    QCOMPARE(world.hudImage(screen->view()), QStringLiteral("icon_hud_success"));
    // A successful resend moves the stored request time to the current fake-clock time.
    QCOMPARE(*signIn->smsReqDate(), world.ui.clock().nowMs());
    QCOMPARE(button->currentTitle(), QStringLiteral("重新获取验证码"));
    QVERIFY(button->isEnabled());
    // The button stays ready until the first tick one second later. At 999 ms it is still enabled,
    // and at 1000 ms it shows "59S", not "60S".
    world.advance(999);
    QVERIFY(button->isEnabled());
    world.advance(1);
    QCOMPARE(button->currentTitle(), QStringLiteral("59S"));
    QVERIFY(!button->isEnabled());
}

void TestAppVerify::refusedResendKeepsTheButtonReady()
{
    AppTestWorld world;
    world.erp.answerOk(kCodeEndpoint, QJsonObject{{QStringLiteral("life"), 300}});
    world.launch();
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    auto *signIn = qobject_cast<KMLoginVC *>(world.navigation()->viewControllers().first());
    // The time of the first request, kept to show that a refused resend leaves it unchanged.
    const qint64 firstRequest = *signIn->smsReqDate();
    auto *screen = qobject_cast<KMVerifyCodeVC *>(world.topScreen());
    world.advance(60000);
    // The refusal is scripted only after the first code request has been answered, so it hits only
    // the resend.
    world.erp.refuse(kCodeEndpoint, 1009, QStringLiteral("发送太频繁"));
    QVERIFY(tap(screen->verifyInputView()->timeCountBtn()));
    world.advance();
    QCOMPARE(world.hudText(screen->view()), QStringLiteral("发送太频繁"));
    QCOMPARE(screen->verifyInputView()->timeCountBtn()->currentTitle(),
             QStringLiteral("重新获取验证码"));
    QVERIFY(screen->verifyInputView()->timeCountBtn()->isEnabled());
    QCOMPARE(*signIn->smsReqDate(), firstRequest);
}

// The push registration is completed both before and after launch, and the regid upload fails in
// transport, so the log gets lines from those paths as well as from sign-in.
void TestAppVerify::noSecretReachesTheLog()
{
    AppTestWorld world;
    world.ui.push().completeRegistration(QStringLiteral("REGID-LOG"));
    world.launch();
    world.ui.push().completeRegistration(QStringLiteral("REGID-LOG"));
    world.erp.failTransport(QStringLiteral("sorvan.erp.appticket.setregid"));
    world.signInToMain();
    world.advance(5000);
    // A non-empty log keeps the search below from passing just because nothing was written.
    QVERIFY(!world.ui.log().lines().isEmpty());
    const QString log = world.ui.log().lines().join(QLatin1Char('\n'));
    for (const QString &secret :
         {AppTestWorld::kPassword, MD5Hash(AppTestWorld::kPassword), kemoUser()->sid(),
          kemoUser()->skey(), QStringLiteral("482913")}) {
        // An empty secret is rejected first, so each search is for real text. QVERIFY2 names the
        // text that was found on failure.
        QVERIFY(!secret.isEmpty());
        QVERIFY2(!log.contains(secret), qPrintable(secret));
    }
}

// QTEST_MAIN builds the test program's main. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestAppVerify)
#include "tst_app_verify.moc"
