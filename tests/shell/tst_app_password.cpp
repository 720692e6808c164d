/*
 * Drives the change-password screen through AppTestWorld, its fake ERP transport and a fake clock.
 * Each test opens the screen in one of two ways: from a stored session with openFromSettings, or
 * through a sign-in whose answer ends on this screen. The test then fills the three rows with
 * fill, taps the done button and advances the clock so queued work and HUD timers run. The
 * transport records every request, so tests assert on call counts, MD5-hashed parameters,
 * signatures and the screen left on top. Refusals and session ends are scripted on the transport
 * before the screen is opened.
 */
#include "AppTestWorld.h"

#include "KMLoginVC.h"
#include "KMMainVC.h"
#include "KMUpdatePwVC.h"
#include "KMVerifyCodeVC.h"
#include "UIView+KMHUD.h"

#include "KMSecurityHelper.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"

#include "NavigationController.h"
#include "NotificationCenter.h"
#include "TextField.h"
#include "UiDriver.h"

#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {
// The transport is scripted and queried by this method name: answerOk, refuse, endSession,
// callCount and callsTo all take it.
const QString kResetMethod = QStringLiteral("sorvan.erp.appticket.reset_pwd");

// Sets the old, new and confirmation rows in that order. Each row is cleared directly before
// anything is typed, so a value from an earlier step never mixes into the new one. An empty string
// leaves the row empty. A failing QVERIFY here returns from this helper only, and the calling test
// keeps running.
void fill(KMUpdatePwVC *screen, const QString &old, const QString &fresh, const QString &again)
{
    const QList<QPair<KMTextInputCell *, QString>> rows{
        {screen->oldPassCell(), old}, {screen->passCell(), fresh}, {screen->surePassCell(), again}};
    for (const auto &[cell, text] : rows) {
        QVERIFY(cell);
        cell->inputTextView()->setText(QString());
        if (!text.isEmpty())
            QVERIFY(typeText(cell->inputTextView(), text));
    }
}
} // namespace

// The change-password screen: its checks, the request, and where it goes.
class TestAppPassword : public QObject
{
    Q_OBJECT

private slots:
    void looksAsDrawn();
    void onlyTheFirstRowShowsItsLine();
    void aTappedRowDoesNotStaySelected();
    void checksBeforeAnythingIsSent_data();
    void checksBeforeAnythingIsSent();
    void changeFromSettingsEndsTheSession();
    void forcedChangeReturnsToAnUnsignedSignIn();
    void backingOutOfTheForcedChangeDropsTheSession_data();
    void backingOutOfTheForcedChangeDropsTheSession();
    void refusedChangeKeepsTheFields();
    void sessionEndDuringTheChange();
    void typedPasswordsSurviveAReload();
};

namespace {
// Stores a session, launches, sets the in-memory password and pushes a new screen with from-type 1
// without animation, then lets layout settle. The session is stored before launch so that launch
// finds it. The static counter gives each call its own session id, SID-PW-1 then SID-PW-2 and so
// on, so data rows run in one process never share an id.
KMUpdatePwVC *openFromSettings(AppTestWorld &world)
{
    static int session = 0;
    world.storeSession(AppTestWorld::kAccount, QStringLiteral("SID-PW-%1").arg(++session),
                       QStringLiteral("SKEY-PW"));
    world.launch();
    kemoUser()->setPassword(AppTestWorld::kPassword);
    auto *screen = new KMUpdatePwVC;
    screen->setFromType(1);
    world.navigation()->pushViewController(screen, false);
    settle();
    return screen;
}
} // namespace

// Checks the title, done button, back image, hint text, row titles, placeholder and secure entry
// of the new password. Section header heights must be exactly 10 and 25. It then renders the
// window to a PNG for a visual check.
void TestAppPassword::looksAsDrawn()
{
    AppTestWorld world;
    KMUpdatePwVC *screen = openFromSettings(world);
    QCOMPARE(world.navigation()->navigationBar()->titleLabel()->text(), QStringLiteral("修改密码"));
    QVERIFY(findByText(QStringLiteral("完成")));
    QVERIFY(findByImageName(QStringLiteral("KM_Navbar_back_normal")));
    QVERIFY(findByText(QStringLiteral("新密码长度至少8位，必须由大小写字母和数字组合")));
    QCOMPARE(screen->oldPassCell()->titleLabel()->text(), QStringLiteral("原始密码"));
    QCOMPARE(screen->passCell()->inputTextView()->placeholder(), QStringLiteral("填写新密码"));
    QCOMPARE(screen->surePassCell()->titleLabel()->text(), QStringLiteral("确认密码"));
    // Only the first row's separator is on screen; the other two rows hide theirs.
    QVERIFY(screen->oldPassCell()->lineView()->isShownOnScreen());
    QVERIFY(!screen->passCell()->lineView()->isShownOnScreen());
    QVERIFY(!screen->surePassCell()->lineView()->isShownOnScreen());
    QVERIFY(screen->passCell()->inputTextView()->isSecureEntry());
    QCOMPARE(screen->mTableView()->rectForHeader(0).height(), 10.0);
    QCOMPARE(screen->mTableView()->rectForHeader(1).height(), 25.0);
    renderToPng(world.app->window(), QStringLiteral("change_password"));
}

// The line is a 0.5-pt hairline on the cell's bottom edge: it must be drawn
// inside the cell, in the separator colour, and only under the first row.
void TestAppPassword::onlyTheFirstRowShowsItsLine()
{
    AppTestWorld world;
    KMUpdatePwVC *screen = openFromSettings(world);
    // The separator colour is compared exactly, channel by channel, against the grabbed pixels.
    const QColor lineColour(222, 223, 225);
    const QList<QPair<KMTextInputCell *, bool>> rows{{screen->oldPassCell(), true},
                                                     {screen->passCell(), false},
                                                     {screen->surePassCell(), false}};
    for (const auto &[cell, lined] : rows) {
        QVERIFY(cell);
        ui::View *content = cell->contentView();
        QVERIFY(content->height() > 0);
        QVERIFY(content->rect().contains(cell->lineView()->geometry()));
        // The sampled pixels lie on the bottom row of the grabbed content, at x = 12, 100 and the
        // last column. On the first row all three must be the line colour, and on the other rows
        // none may be.
        const QImage picture = content->grab().toImage();
        const int bottom = picture.height() - 1;
        for (int x : {12, 100, picture.width() - 1}) {
            const QColor seen = picture.pixelColor(x, bottom);
            QCOMPARE(seen == lineColour, lined);
        }
        // Left of the line's 12-pt inset the row's own background shows.
        QVERIFY(picture.pixelColor(5, bottom) != lineColour);
    }
}

// Taps the first and third rows by their titles and lets one simulated second pass. Neither the
// cell nor the table may still hold a selection afterwards.
void TestAppPassword::aTappedRowDoesNotStaySelected()
{
    AppTestWorld world;
    KMUpdatePwVC *screen = openFromSettings(world);
    for (KMTextInputCell *cell : {screen->oldPassCell(), screen->surePassCell()}) {
        QVERIFY(tap(cell->titleLabel()));
        world.advance(1000);
        QVERIFY(!cell->isSelected());
        QVERIFY(!screen->mTableView()->selectedRow());
    }
}

// Each row gives the three typed values, the expected HUD text and how long it stays. The
// empty-old-password message wins even when every field is empty. A 7-character confirmation fails
// the length check rather than the match check. A difference only in letter case counts as a
// mismatch. The two composition rows use matching entries so the earlier checks pass, and their
// toast lasts 1000 ms instead of 1200.
void TestAppPassword::checksBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("toastMs");
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "原始密码不能为空" << 1200;
    QTest::newRow("new password empty") << "Kemo2024a"
                                        << ""
                                        << ""
                                        << "新密码至少为8位" << 1200;
    QTest::newRow("confirmation of 7") << "Kemo2024a"
                                       << "Abcdefg1"
                                       << "Abcdefg"
                                       << "新密码至少为8位" << 1200;
    QTest::newRow("confirmation differs") << "Kemo2024a"
                                          << "Abcdefg1"
                                          << "Abcdefg2"
                                          << "两次输入新密码不同" << 1200;
    QTest::newRow("differs only in case") << "Kemo2024a"
                                          << "Abcdefg1"
                                          << "abcdefg1"
                                          << "两次输入新密码不同" << 1200;
    QTest::newRow("no upper-case letter")
        << "Kemo2024a"
        << "abcdefg1"
        << "abcdefg1"
        << "新密码长度至少8位，必须由大小写字母和数字组合" << 1000;
    QTest::newRow("no digit") << "Kemo2024a"
                              << "Abcdefgh"
                              << "Abcdefgh"
                              << "新密码长度至少8位，必须由大小写字母和数字组合" << 1000;
}

// Pins the toast's lifetime exactly. With toastMs 1200, the text is still shown after 1199 more ms
// and is empty after one further ms. The reset method must not have been called at all.
void TestAppPassword::checksBeforeAnythingIsSent()
{
    QFETCH(QString, old);
    QFETCH(QString, fresh);
    QFETCH(QString, again);
    QFETCH(QString, toast);
    QFETCH(int, toastMs);
    AppTestWorld world;
    KMUpdatePwVC *screen = openFromSettings(world);
    fill(screen, old, fresh, again);
    QVERIFY(tapText(QStringLiteral("完成")));
    world.advance();
    QCOMPARE(world.hudText(screen->view()), toast);
    QCOMPARE(world.erp.callCount(kResetMethod), 0);
    world.advance(toastMs - 1);
    QCOMPARE(world.hudText(screen->view()), toast);
    world.advance(1);
    QCOMPARE(world.hudText(screen->view()), QString());
}

// A successful change from settings sends the MD5 of the old and new passwords. It posts the
// fresh-login notification once and returns to the sign-in screen outside the login state. It also
// clears the session id and removes the stored user info kept under the info key, an underscore
// and the account.
void TestAppPassword::changeFromSettingsEndsTheSession()
{
    AppTestWorld world;
    world.erp.answerOk(kResetMethod);
    KMUpdatePwVC *screen = openFromSettings(world);
    int notified = 0;
    // The counter is captured by reference and the observer object lives until the test returns,
    // so the count covers the whole flow.
    QObject observer;
    platform::NotificationCenter::instance().addObserver(
        &observer, KMUserNotificationKeyForFreshLogin,
        [&notified](const QVariant &, const QVariantMap &) { ++notified; });
    fill(screen, QStringLiteral("Kemo2024a"), QStringLiteral("Kemo2025b"),
         QStringLiteral("Kemo2025b"));
    QVERIFY(tapText(QStringLiteral("完成")));
    world.advance();

    const auto calls = world.erp.callsTo(kResetMethod);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().param(QStringLiteral("oldpwd")), MD5Hash(QStringLiteral("Kemo2024a")));
    QCOMPARE(calls.first().param(QStringLiteral("newpwd")), MD5Hash(QStringLiteral("Kemo2025b")));
    QCOMPARE(notified, 1);
    QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
    QVERIFY(!world.app->isLoginState());
    // The toast is read from the window, not the password screen's view, because that screen is no
    // longer on top.
    QCOMPARE(world.hudText(world.app->window()), QStringLiteral("密码已修改，请重新登录"));
    renderToPng(world.app->window(), QStringLiteral("password_changed_toast"));
    QVERIFY(kemoUser()->sid().isEmpty());
    QVERIFY(!world.ui.settings().contains(KMUserDefaultsKeyOfUserInfo + QLatin1Char('_') +
                                          AppTestWorld::kAccount));
    // The success toast clears after 1200 ms.
    world.advance(1200);
    QCOMPARE(world.hudText(world.app->window()), QString());
}

// signInToMain with "1" ends on the change-password screen instead of the main screen. The
// transport is given the in-memory signing key so it can mark the reset request's signature as
// Valid.
void TestAppPassword::forcedChangeReturnsToAnUnsignedSignIn()
{
    AppTestWorld world;
    world.erp.answerOk(kResetMethod);
    world.launch();
    world.signInToMain(QStringLiteral("1"));
    auto *screen = qobject_cast<KMUpdatePwVC *>(world.topScreen());
    QVERIFY(screen);
    const QString skey = kemoUser()->skey();
    QVERIFY(!skey.isEmpty());
    world.erp.setSigningKey(skey);
    fill(screen, AppTestWorld::kPassword, QStringLiteral("Kemo2025b"), QStringLiteral("Kemo2025b"));
    QVERIFY(tapText(QStringLiteral("完成")));
    world.advance();
    QCOMPARE(world.erp.lastCall().signature, RecordedErpCall::Signature::Valid);

    // After a forced change, the stack holds only the sign-in screen and no toast is shown. Both
    // session id and key are empty. The account is pre-filled and the password field is blank.
    QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
    QCOMPARE(world.navigation()->viewControllers().size(), 1);
    QCOMPARE(world.hudText(world.app->window()), QString());
    QVERIFY(kemoUser()->sid().isEmpty());
    QVERIFY(kemoUser()->skey().isEmpty());
    auto *account = qobject_cast<ui::TextField *>(findByName(u"accountField"_s));
    auto *password = qobject_cast<ui::TextField *>(findByName(u"passwordField"_s));
    QCOMPARE(account->text(), AppTestWorld::kAccount);
    QCOMPARE(password->text(), QString());

    // Within the 60 s no new code: the code-entry screen opens, and the
    // sign-in goes out unsigned, as a first one does.
    world.erp.setSigningKey(QString());
    QVERIFY(typeText(password, QStringLiteral("Kemo2025b")));
    QVERIFY(tapText(QStringLiteral("登录")));
    world.advance();
    auto *code = qobject_cast<ui::TextField *>(findByName(u"codeTextField"_s));
    QVERIFY(code);
    QVERIFY(typeText(code, QStringLiteral("111222")));
    QVERIFY(tapText(QStringLiteral("确认登录")));
    world.advance();
    // The confirmation goes to the login endpoint with no signature and carries the MD5 of the new
    // password.
    QCOMPARE(world.erp.lastCall().endpoint, QStringLiteral("/kmapi/login"));
    QCOMPARE(world.erp.lastCall().signature, RecordedErpCall::Signature::None);
    QCOMPARE(world.erp.lastCall().param(QStringLiteral("password")),
             MD5Hash(QStringLiteral("Kemo2025b")));
}

// Covers the two ways out after backing off the forced change. One goes back to code entry and
// confirms a code again. The other goes back to sign-in once the 60-second window has passed.
void TestAppPassword::backingOutOfTheForcedChangeDropsTheSession_data()
{
    QTest::addColumn<bool>("toSignIn");
    QTest::newRow("back to the code entry, sign in again") << false;
    QTest::newRow("back to the sign-in screen, new code") << true;
}

// The sign-in that demanded the change left its session id and key in
// memory; whatever goes out next from the sign-in screens is unsigned and
// carries no session id.
void TestAppPassword::backingOutOfTheForcedChangeDropsTheSession()
{
    QFETCH(bool, toSignIn);
    AppTestWorld world;
    world.launch();
    world.signInToMain(QStringLiteral("1"));
    QVERIFY(qobject_cast<KMUpdatePwVC *>(world.topScreen()));
    QVERIFY(!kemoUser()->sid().isEmpty());

    // The back button on the forced-change screen lands on code entry, not on sign-in.
    QVERIFY(tap(findByImageName(QStringLiteral("KM_Navbar_back_normal"))));
    world.advance();
    QVERIFY(qobject_cast<KMVerifyCodeVC *>(world.topScreen()));
    if (toSignIn) {
        QVERIFY(tapText(QStringLiteral("返回")));
        // At 61000 ms the 60-second window is over, so submitting again sends a new code request
        // instead of only reopening code entry.
        world.advance(61000);
        QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
        world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
        QCOMPARE(world.erp.lastCall().endpoint, QStringLiteral("/kmapi/send_login_smscode"));
    } else {
        auto *code = qobject_cast<ui::TextField *>(findByName(u"codeTextField"_s));
        QVERIFY(code);
        // The field is emptied first so the typed digits are its whole content.
        code->setText(QString());
        QVERIFY(typeText(code, QStringLiteral("111222")));
        QVERIFY(tapText(QStringLiteral("确认登录")));
        world.advance();
        QCOMPARE(world.erp.lastCall().endpoint, QStringLiteral("/kmapi/login"));
    }
    // Whichever path ran, the last request must be unsigned and must carry no sid form field.
    QCOMPARE(world.erp.lastCall().signature, RecordedErpCall::Signature::None);
    QVERIFY(!world.erp.lastCall().form.contains(QStringLiteral("sid")));
}

// A refusal with code 1020 leaves the screen on top and shows the server's message. Every row
// keeps what was typed, so the user can correct only the wrong field.
void TestAppPassword::refusedChangeKeepsTheFields()
{
    AppTestWorld world;
    world.erp.refuse(kResetMethod, 1020, QStringLiteral("原密码错误"));
    KMUpdatePwVC *screen = openFromSettings(world);
    fill(screen, QStringLiteral("Wrong2024a"), QStringLiteral("Kemo2025b"),
         QStringLiteral("Kemo2025b"));
    QVERIFY(tapText(QStringLiteral("完成")));
    world.advance();
    QCOMPARE(world.topScreen(), screen);
    QCOMPARE(world.hudText(screen->view()), QStringLiteral("原密码错误"));
    QCOMPARE(screen->oldPassCell()->getInputText(), QStringLiteral("Wrong2024a"));
    QCOMPARE(screen->surePassCell()->getInputText(), QStringLiteral("Kemo2025b"));
}

// The transport answers the reset with a session end, code 1011. The test expects the sign-in
// screen, an alert with that title and no success toast.
void TestAppPassword::sessionEndDuringTheChange()
{
    AppTestWorld world;
    world.erp.endSession(kResetMethod, 1011);
    KMUpdatePwVC *screen = openFromSettings(world);
    // The QPointer turns null once the screen object is deleted, which is how the test sees that
    // the screen was torn down.
    QPointer<KMUpdatePwVC> guard(screen);
    fill(screen, QStringLiteral("Kemo2024a"), QStringLiteral("Kemo2025b"),
         QStringLiteral("Kemo2025b"));
    QVERIFY(tapText(QStringLiteral("完成")));
    world.advance();
    QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
    QCOMPARE(currentAlert()->title(), QStringLiteral("签名错误，请重新登录"));
    QVERIFY(!guard);
    // No success toast: the completion never ran.
    QCOMPARE(world.hudText(world.app->window()), QString());
}

// The form keeps what was typed in its rows, not in the cells a reload hands
// out again in another order.
void TestAppPassword::typedPasswordsSurviveAReload()
{
    AppTestWorld world;
    world.erp.answerOk(kResetMethod);
    KMUpdatePwVC *screen = openFromSettings(world);
    fill(screen, QStringLiteral("Kemo2024a"), QStringLiteral("Kemo2025b"),
         QStringLiteral("Kemo2025b"));
    // Editing is ended before the reload, so no row is focused while the table hands its cells out
    // again.
    screen->view()->endEditing();
    screen->mTableView()->reloadData();
    settle();
    QCOMPARE(screen->oldPassCell()->inputTextView()->text(), QStringLiteral("Kemo2024a"));
    QCOMPARE(screen->surePassCell()->inputTextView()->text(), QStringLiteral("Kemo2025b"));
    QVERIFY(tapText(QStringLiteral("完成")));
    world.advance();

    // The single request still carries the values typed before the reload.
    const auto calls = world.erp.callsTo(kResetMethod);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().param(QStringLiteral("oldpwd")), MD5Hash(QStringLiteral("Kemo2024a")));
    QCOMPARE(calls.first().param(QStringLiteral("newpwd")), MD5Hash(QStringLiteral("Kemo2025b")));
}

QTEST_MAIN(TestAppPassword)
#include "tst_app_password.moc"
