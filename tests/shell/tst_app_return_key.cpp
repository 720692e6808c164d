/*
 * Drives two screens from the keyboard alone. The first test goes through sign-in and code entry
 * with Tab and Return, with both endpoints scripted to succeed, and expects to reach the main
 * screen. The second presses Return on the confirmation row of the change-password screen and
 * expects the same check as the done button.
 */
#include "AppTestWorld.h"

#include "KMMainVC.h"
#include "KMUpdatePwVC.h"
#include "KMVerifyCodeVC.h"

#include "KMUser.h"

#include "NavigationController.h"
#include "TextField.h"
#include "UiDriver.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>

using namespace testsupport;

// Return in the last field does what the screen's one button does, with the
// typed text, as a desktop user expects; Tab reaches the next field.
class TestAppReturnKey : public QObject
{
    Q_OBJECT

private slots:
    void signInAndCodeByKeyboard();
    void changePasswordByReturn();
};

void TestAppReturnKey::signInAndCodeByKeyboard()
{
    AppTestWorld world;
    // The code request answers with a life of 300. The login answer's "0" leads to the main screen
    // rather than a forced password change.
    world.erp.answerOk(QStringLiteral("/kmapi/send_login_smscode"),
                       QJsonObject{{QStringLiteral("life"), 300}});
    world.erp.answerOk(
        QStringLiteral("/kmapi/login"),
        AppTestWorld::signInAnswer(QStringLiteral("SID-RETURN"), QStringLiteral("0")));
    world.launch();
    auto *account = qobject_cast<ui::TextField *>(findByName(QStringLiteral("accountField")));
    auto *password = qobject_cast<ui::TextField *>(findByName(QStringLiteral("passwordField")));
    QVERIFY(account && password);
    QVERIFY(typeText(account, AppTestWorld::kAccount));
    // Tab goes to the account field's editor widget, and the password field must then be first
    // responder.
    QTest::keyClick(account->editor(), Qt::Key_Tab);
    QVERIFY(password->isFirstResponder());
    QVERIFY(typeText(password, AppTestWorld::kPassword));
    QVERIFY(pressReturn(password));
    world.advance();

    auto *code = qobject_cast<ui::TextField *>(findByName(QStringLiteral("codeTextField")));
    QVERIFY2(code, "the code-entry screen is not shown");
    QVERIFY(typeText(code, QStringLiteral("482913")));
    QVERIFY(pressReturn(code));
    world.advance();
    QVERIFY(qobject_cast<KMMainVC *>(world.topScreen()));
}

void TestAppReturnKey::changePasswordByReturn()
{
    AppTestWorld world;
    world.storeSession(AppTestWorld::kAccount, QStringLiteral("SID-RETURN-PW"),
                       QStringLiteral("SKEY-PW"));
    world.launch();
    kemoUser()->setPassword(AppTestWorld::kPassword);
    // Opens the screen the same way the password tests do from settings: stored session, launch,
    // password, then a push with from-type 1.
    auto *screen = new KMUpdatePwVC;
    screen->setFromType(1);
    world.navigation()->pushViewController(screen, false);
    settle();
    // Nothing typed: the same check as "完成" answers.
    QVERIFY(pressReturn(screen->surePassCell()->inputTextView()));
    world.advance();
    QCOMPARE(world.hudText(screen->view()), QStringLiteral("原始密码不能为空"));
}

QTEST_MAIN(TestAppReturnKey)
#include "tst_app_return_key.moc"
