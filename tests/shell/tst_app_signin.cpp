/*
 * Tests the sign-in screen: fixed layout and colours, the checks made before any request, the
 * account field's digit filter, and the SMS code request with its outcomes. The 60-second window
 * between code requests is also covered. Each test uses its own AppTestWorld, scripts the code
 * endpoint on the fake transport and submits the form with submitSignIn. Results are read from the
 * HUD, the transport's recorded calls, the in-memory user and the screen on top.
 */
#include "AppTestWorld.h"

#include "KMLoginVC.h"
#include "KMVerifyCodeVC.h"
#include "UIView+KMHUD.h"

#include "KMSecurityHelper.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"

#include "Images.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "TextField.h"
#include "UiDriver.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>

using namespace testsupport;

namespace {
// The endpoint that sends the login SMS code, used both to script answers and to count calls.
const QString kCodeEndpoint = QStringLiteral("/kmapi/send_login_smscode");

// Looks a field up by object name. The result is null when no object has that name or when it is
// not a TextField.
ui::TextField *field(const char *name)
{
    return qobject_cast<ui::TextField *>(findByName(QLatin1String(name)));
}
} // namespace

// The sign-in screen: its checks, the account field, the SMS request and
// the 60-second window.
class TestAppSignIn : public QObject
{
    Q_OBJECT

private slots:
    void looksAsDrawn();
    void checksBeforeAnythingIsSent_data();
    void checksBeforeAnythingIsSent();
    void accountFieldTakesElevenDigits_data();
    void accountFieldTakesElevenDigits();
    void codeRequestOpensCodeEntry();
    void refusedCodeRequestSaysWhy_data();
    void refusedCodeRequestSaysWhy();
    void noNewCodeWithinSixtySeconds_data();
    void noNewCodeWithinSixtySeconds();
    void freshLoginNotificationRefillsTheForm();
    void boxesHaveThePlatformLightGreyBorder();
};

void TestAppSignIn::looksAsDrawn()
{
    AppTestWorld world;
    world.launch();
    auto *screen = qobject_cast<KMLoginVC *>(world.topScreen());
    QVERIFY(screen);
    QVERIFY(world.navigation()->isNavigationBarHidden() ||
            !world.navigation()->navigationBar()->isShownOnScreen());
    QCOMPARE(screen->bgImageView()->imageName(), QStringLiteral("KM_Login_bg"));
    QVERIFY(!screen->bgImageView()->image().isNull() ||
            !ui::Images::named(QStringLiteral("KM_Login_bg")).isNull());
    // Frames are in points on a 375-wide layout. The head view is centred: 375 / 2 − 25 = 162.5
    // gives its x for a width of 50.
    QCOMPARE(screen->headView()->frame(), QRectF(375 / 2.0 - 25, 100, 50, 50));
    QCOMPARE(screen->headLabel()->frame(), QRectF(20, 160, 335, 35));
    QCOMPARE(screen->countInputView()->frame(), QRectF(24, 205, 327, 85));
    QCOMPARE(screen->loginBtn()->frame(), QRectF(24, 308, 327, 43));
    QCOMPARE(screen->countInputView()->accountField()->frame(), QRectF(15, 0, 297, 42));
    QCOMPARE(screen->countInputView()->passwordField()->frame(), QRectF(15, 43, 297, 42));
    QVERIFY(screen->countInputView()->passwordField()->isSecureEntry());
    QCOMPARE(screen->loginBtn()->titleColor(), QColor(0xBF, 0x15, 0x3D));
    for (const char *name : {"KM_Login_bg", "KeMo_Icon_head"})
        QVERIFY2(!ui::Images::named(QLatin1String(name)).isNull(), name);
    // First start: nothing to pre-fill.
    QCOMPARE(field("accountField")->text(), QString());
    QCOMPARE(field("passwordField")->text(), QString());
    renderToPng(world.app->window(), QStringLiteral("sign_in"));
}

// An empty toast means the row passes the local checks and the code request goes out. An empty
// account is reported before an empty password. The values 9999 and 0 are refused locally, while
// 10000 passes. A leading-zero form of 10000 passes as well, and so does an eleven-digit value
// above the 32-bit range.
void TestAppSignIn::checksBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("toast"); // empty: the code is asked for
    QTest::newRow("both empty: account first") << ""
                                               << ""
                                               << "请输入ID号";
    QTest::newRow("no password") << "13800000001"
                                 << ""
                                 << "请输入密码";
    QTest::newRow("9999") << "9999"
                          << "Kemo2024a"
                          << "帐号不存在";
    QTest::newRow("zero") << "0"
                          << "Kemo2024a"
                          << "帐号不存在";
    QTest::newRow("10000 passes") << "10000"
                                  << "Kemo2024a"
                                  << "";
    QTest::newRow("00010000 is 10000") << "00010000"
                                       << "Kemo2024a"
                                       << "";
    QTest::newRow("beyond 32 bits is clamped") << "99999999999"
                                               << "Kemo2024a"
                                               << "";
}

// A refused row shows its toast with the failed icon and makes no request, and the toast stays
// exactly 1200 ms. A passing row sends the account exactly as typed with the MD5 of the password.
// Both values are also copied into the in-memory user.
void TestAppSignIn::checksBeforeAnythingIsSent()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, toast);
    AppTestWorld world;
    world.erp.answerOk(kCodeEndpoint, QJsonObject{{QStringLiteral("life"), 300}});
    world.launch();
    ui::View *signInView = world.topScreen()->view();
    world.submitSignIn(account, password);

    if (!toast.isEmpty()) {
        QCOMPARE(world.hudText(signInView), toast);
        QCOMPARE(world.hudImage(signInView), QStringLiteral("icon_hud_failed"));
        QCOMPARE(world.erp.calls().size(), 0);
        world.advance(1199);
        QCOMPARE(world.hudText(signInView), toast);
        world.advance(1);
        QCOMPARE(world.hudText(signInView), QString());
        return;
    }
    const auto calls = world.erp.callsTo(kCodeEndpoint);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().param(QStringLiteral("account")), account);
    QCOMPARE(calls.first().param(QStringLiteral("password")), MD5Hash(password));
    QCOMPARE(kemoUser()->account(), account);
    QCOMPARE(kemoUser()->password(), password);
}

// Each row gives the starting text, a selection (length 0 is a plain caret), the input and whether
// it is pasted or typed. For example, pasting 99 at position 3 of 1380000000 keeps only one 9,
// because the field has room for one digit. The result is 138 + 9 + 0000000 = 13890000000. A paste
// with spaces such as 138 0000 keeps its digits and becomes 1380000.
void TestAppSignIn::accountFieldTakesElevenDigits_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("expected");
    QTest::newRow("twelfth digit typed")
        << "13800000001" << 11 << 0 << "5" << false << "13800000001";
    QTest::newRow("15 digits pasted") << "" << 0 << 0 << "123456789012345" << true << "12345678901";
    QTest::newRow("letters refused") << "138" << 3 << 0 << "a" << false << "138";
    // A number copied in groups keeps its digits; anything else is refused whole.
    QTest::newRow("paste in groups keeps the digits")
        << "" << 0 << 0 << "138 0000" << true << "1380000";
    QTest::newRow("paste with a letter refused") << "" << 0 << 0 << "138 0000a" << true << "";
    QTest::newRow("full-width digits refused") << "" << 0 << 0 << "１３８" << true << "";
    QTest::newRow("paste over a selection")
        << "13800000001" << 0 << 11 << "13900000002" << true << "13900000002";
    // Only what fits of the new digits is kept; the account's own end stays.
    QTest::newRow("paste into the middle is cut")
        << "1380000000" << 3 << 0 << "99" << true << "13890000000";
    QTest::newRow("digit typed at the start of a full account")
        << "13800000001" << 0 << 0 << "9" << false << "13800000001";
}

// The start text is set directly, so the filter does not apply to it. The tap gives the field
// focus before the selection is set on its editor.
void TestAppSignIn::accountFieldTakesElevenDigits()
{
    QFETCH(QString, start);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(QString, input);
    QFETCH(bool, paste);
    QFETCH(QString, expected);
    AppTestWorld world;
    world.launch();
    ui::TextField *account = field("accountField");
    account->setText(start);
    QVERIFY(tap(account));
    account->editor()->setSelection(selectFrom, selectLength);
    if (paste)
        pasteText(account, input);
    else
        typeText(account, input);
    QCOMPARE(account->text(), expected);
}

// A 500 ms delay on the transport keeps the in-progress HUD visible before the answer arrives.
// Once the answer is in, code entry is on top with a countdown of 0 and the HUD is cleared. The
// sign-in screen's request time equals the fake clock's current time.
void TestAppSignIn::codeRequestOpensCodeEntry()
{
    AppTestWorld world;
    world.erp.answerOk(kCodeEndpoint, QJsonObject{{QStringLiteral("life"), 300}});
    world.launch();
    auto *signIn = qobject_cast<KMLoginVC *>(world.topScreen());
    world.erp.setDelay(kCodeEndpoint, 500);
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    QCOMPARE(world.hudText(signIn->view()), QStringLiteral("正在请求，请稍后"));
    world.advance(500);
    auto *codeEntry = qobject_cast<KMVerifyCodeVC *>(world.topScreen());
    QVERIFY(codeEntry);
    QCOMPARE(codeEntry->countTime(), 0);
    QCOMPARE(world.hudText(signIn->view()), QString());
    // The code-entry screen reported the request back when it opened.
    QVERIFY(signIn->smsReqDate().has_value());
    QCOMPARE(*signIn->smsReqDate(), world.ui.clock().nowMs());
    // The stored account is written by the sign-in answer, not here.
    QVERIFY(!world.ui.settings().contains(KMUserDefaultsKeyOfUserAccount));
}

// Four ways the code request can fail. A server refusal shows the server's message, and a
// transport failure shows the time-out text. A truncated body and a non-integer code both show the
// generic failure text.
void TestAppSignIn::refusedCodeRequestSaysWhy_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("toast");
    QTest::newRow("server refuses") << "refuse"
                                    << "密码错误";
    QTest::newRow("transport time-out") << "timeout"
                                        << "请求超时，请稍后重试";
    QTest::newRow("truncated JSON") << "truncated"
                                    << "请求失败，请稍后重试";
    QTest::newRow("code of the wrong type") << "wrongtype"
                                            << "请求失败，请稍后重试";
}

void TestAppSignIn::refusedCodeRequestSaysWhy()
{
    QFETCH(QString, how);
    QFETCH(QString, toast);
    AppTestWorld world;
    if (how == QLatin1String("refuse")) {
        world.erp.refuse(kCodeEndpoint, 1001, QStringLiteral("密码错误"));
    } else if (how == QLatin1String("timeout")) {
        world.erp.failTransport(kCodeEndpoint);
    } else {
        testsupport::FakeErpTransport::Answer answer;
        // One body is cut off inside a string; the other carries the code as a JSON array instead
        // of a number.
        answer.body = how == QLatin1String("truncated") ? QByteArray(R"({"code":0,"msg":"成)")
                                                        : QByteArray(R"({"code":[0],"msg":""})");
        world.erp.answer(kCodeEndpoint, answer);
    }
    world.launch();
    ui::View *signInView = world.topScreen()->view();
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
    QCOMPARE(world.hudText(signInView), toast);
    // Already copied for the code-entry screen, whatever the answer.
    QCOMPARE(kemoUser()->account(), AppTestWorld::kAccount);
}

// The countdown is 60 minus the whole seconds elapsed, with the fraction dropped. At 20000 or
// 20900 ms it is 60 − 20 = 40, and at 59900 ms it is 60 − 59 = 1. From 60000 ms on it is 0, and a
// second code request goes out.
void TestAppSignIn::noNewCodeWithinSixtySeconds_data()
{
    QTest::addColumn<qint64>("laterMs");
    QTest::addColumn<int>("countdown"); // 0: a new code is asked for
    QTest::newRow("20 s later") << qint64(20000) << 40;
    QTest::newRow("20.9 s later") << qint64(20900) << 40;
    QTest::newRow("59.9 s later") << qint64(59900) << 1;
    QTest::newRow("60 s later") << qint64(60000) << 0;
    QTest::newRow("5 min later") << qint64(300000) << 0;
}

// After the first request the user goes back and waits laterMs. The second submission then uses a
// different account and password, which are copied anyway. Inside the window there is still only
// one call, and the code-entry button shows the remaining seconds followed by S.
void TestAppSignIn::noNewCodeWithinSixtySeconds()
{
    QFETCH(qint64, laterMs);
    QFETCH(int, countdown);
    AppTestWorld world;
    world.erp.answerOk(kCodeEndpoint, QJsonObject{{QStringLiteral("life"), 300}});
    world.launch();
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    QVERIFY(tapText(QStringLiteral("返回")));
    world.advance(laterMs);
    QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
    QCOMPARE(world.erp.callCount(kCodeEndpoint), 1);

    // Changed in between: copied into the account all the same.
    world.submitSignIn(QStringLiteral("13800000002"), QStringLiteral("Other2024b"));
    QCOMPARE(kemoUser()->account(), QStringLiteral("13800000002"));
    QCOMPARE(kemoUser()->password(), QStringLiteral("Other2024b"));
    auto *codeEntry = qobject_cast<KMVerifyCodeVC *>(world.topScreen());
    QVERIFY(codeEntry);
    if (countdown > 0) {
        QCOMPARE(world.erp.callCount(kCodeEndpoint), 1);
        QCOMPARE(codeEntry->countTime(), countdown);
        QCOMPARE(codeEntry->verifyInputView()->timeCountBtn()->currentTitle(),
                 QStringLiteral("%1S").arg(countdown));
    } else {
        QCOMPARE(world.erp.callCount(kCodeEndpoint), 2);
        QCOMPARE(codeEntry->countTime(), 0);
    }
}

// Posting the notification by its name refills the form. The account comes from the stored
// setting, replacing what was typed, and the password is cleared.
void TestAppSignIn::freshLoginNotificationRefillsTheForm()
{
    AppTestWorld world;
    world.launch();
    field("accountField")->setText(QStringLiteral("12345"));
    field("passwordField")->setText(QStringLiteral("typed"));
    world.ui.settings().setValue(KMUserDefaultsKeyOfUserAccount, AppTestWorld::kAccount);
    platform::NotificationCenter::instance().post(
        QStringLiteral("KMUserNotificationKeyForFreshLogin"));
    QCOMPARE(field("accountField")->text(), AppTestWorld::kAccount);
    QCOMPARE(field("passwordField")->text(), QString());
}

// Code entry is pushed with a 30-second countdown so its input box can be compared with the
// sign-in box. Both need border colour AAAAAA, width 0.5 and corner radius 5.
void TestAppSignIn::boxesHaveThePlatformLightGreyBorder()
{
    AppTestWorld world;
    world.launch();
    auto *signIn = qobject_cast<KMLoginVC *>(world.topScreen());
    QVERIFY(signIn);
    auto *codeEntry = new KMVerifyCodeVC;
    codeEntry->setCountTime(30);
    world.navigation()->pushViewController(codeEntry, false);
    settle();
    for (ui::View *box : {static_cast<ui::View *>(signIn->countInputView()),
                          codeEntry->verifyInputView()->topView()}) {
        QCOMPARE(box->borderColor(), QColor(0xAA, 0xAA, 0xAA));
        QCOMPARE(box->borderWidth(), 0.5);
        QCOMPARE(box->cornerRadius(), 5.0);
    }
}

QTEST_MAIN(TestAppSignIn)
#include "tst_app_signin.moc"
