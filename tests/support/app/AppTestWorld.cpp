/*
 * Builds and tears down the shared app state around each test. The constructor installs the secure
 * store, clears ERP state and payment listeners, sets a test config and routes IDNetWorking
 * through the scripted erp manager. Tests then store a session, launch an AppDelegate and drive
 * sign-in through fields and taps found by name, with advance delivering scripted replies. The
 * destructor cancels requests, drops the app, settles and clears the same state again before
 * unsetting the store.
 */
#include "AppTestWorld.h"

#include "UIView+KMHUD.h"

#include "IDNetWorking.h"
#include "KMAppConfig.h"
#include "KMErpState.h"
#include "KMPayHelper.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"

#include "NavigationController.h"
#include "SecureStore.h"
#include "TextField.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Gives each signInToMain a new sid, for example SID-APP-1 and then SID-APP-2. It is never reset,
// so the numbers keep growing across the whole run.
int g_sessions = 0;

// Runs both when a world is constructed and when it is destroyed.
void firstStart()
{
    resetErpState();
    // No listener of an earlier test case hears this one's payment news.
    QObject::disconnect(KMPayHelper::sharedInstance(), nullptr, nullptr, nullptr);
}
} // namespace

const QString AppTestWorld::kAccount = QStringLiteral("13800000001");
const QString AppTestWorld::kPassword = QStringLiteral("Kemo2024a");

AppTestWorld::AppTestWorld()
{
    // Qt's warnings of broken connections (a null sender or receiver, an
    // unknown signal) point at real faults of object lifetimes.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^QObject::(dis)?connect")));
    // Every picture a screen names must be in the app.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^ui::Images: no picture named")));
    // The store is installed before anything else is set up, and the destructor unsets it only
    // after the app is gone.
    platform::SecureStore::setInstance(&secure);
    firstStart();
    KMAppConfig config;
    config.erpHost = QStringLiteral("erp.test");
    config.crashAppId = QStringLiteral("0a1b2c3d4e");
    KMAppConfig::setCurrent(config);
    // Every request that IDNetWorking sends goes to the scripted erp manager.
    IDNetWorking::setNetworkAccessManager(&erp);
}

AppTestWorld::~AppTestWorld()
{
    // Requests are cancelled before the app is destroyed, and settle runs before state is cleared
    // and the store unset.
    IDNetWorking::cancelAllRequest();
    app.reset();
    testsupport::settle();
    firstStart();
    platform::SecureStore::setInstance(nullptr);
}

// The account is always stored. With an empty sid no user info is written, so a launch finds an
// account but no session.
void AppTestWorld::storeSession(const QString &account, const QString &sid, const QString &skey)
{
    ui.settings().setValue(KMUserDefaultsKeyOfUserAccount, account);
    if (sid.isEmpty())
        return;
    ui.settings().setValue(
        KMUserDefaultsKeyOfUserInfo + QLatin1Char('_') + account,
        QVariantMap{{QStringLiteral("sid"), sid},
                    {QStringLiteral("skey"), skey},
                    {QStringLiteral("employee_name"), QStringLiteral("王小明")}});
}

AppDelegate &AppTestWorld::launch()
{
    // A new AppDelegate replaces any earlier one, and settle runs afterwards so the first screen
    // is in place on return.
    app = std::make_unique<AppDelegate>();
    app->application(AppDelegate::LaunchOptions{});
    testsupport::settle();
    return *app;
}

AppDelegate &AppTestWorld::launchOnMainScreen(const QString &sid, const QString &skey)
{
    storeSession(kAccount, sid, skey);
    // Both replies are scripted before launch, since the main screen sends these requests as it
    // appears.
    erp.answerOk(QStringLiteral("sorvan.erp.scene.is_open"),
                 QJsonObject{{QStringLiteral("is_open"), 1}});
    erp.answerOk(QStringLiteral("sorvan.erp.appticket.lastest_version"),
                 QJsonObject{{QStringLiteral("client_version"), QStringLiteral("0.9.0")}});
    launch();
    // The main screen's own two requests, answered.
    advance(0);
    advance(0);
    return *app;
}

ui::NavigationController *AppTestWorld::navigation() const
{
    // Returns null before launch, without a window, or when the root is not a navigation
    // controller.
    if (!app || !app->window())
        return nullptr;
    return qobject_cast<ui::NavigationController *>(app->window()->rootViewController());
}

ui::ViewController *AppTestWorld::topScreen() const
{
    ui::NavigationController *nav = navigation();
    return nav ? nav->topViewController() : nullptr;
}

QString AppTestWorld::hudText(ui::View *view) const
{
    // A null view means the top screen's view. If there is no top screen either, currentHUD
    // receives null.
    if (!view && topScreen())
        view = topScreen()->view();
    KMHUDView *hud = currentHUD(view);
    return hud ? hud->detailsText() : QString();
}

QString AppTestWorld::hudImage(ui::View *view) const
{
    if (!view && topScreen())
        view = topScreen()->view();
    KMHUDView *hud = currentHUD(view);
    return hud ? hud->customImageName() : QString();
}

void AppTestWorld::submitSignIn(const QString &account, const QString &password)
{
    auto *accountField = qobject_cast<ui::TextField *>(testsupport::findByName(u"accountField"_s));
    auto *passwordField =
        qobject_cast<ui::TextField *>(testsupport::findByName(u"passwordField"_s));
    QVERIFY(accountField && passwordField);
    // Both fields are cleared first so typed text replaces anything left over. An empty account or
    // password leaves its field blank.
    accountField->setText(QString());
    passwordField->setText(QString());
    if (!account.isEmpty())
        QVERIFY2(testsupport::typeText(accountField, account),
                 qPrintable(testsupport::lastError()));
    if (!password.isEmpty())
        QVERIFY2(testsupport::typeText(passwordField, password),
                 qPrintable(testsupport::lastError()));
    QVERIFY2(testsupport::tapText(QStringLiteral("登录")), qPrintable(testsupport::lastError()));
    advance();
}

QJsonObject AppTestWorld::signInAnswer(const QString &sid, const QString &mustChange)
{
    QJsonObject user{{QStringLiteral("employee_name"), QStringLiteral("王小明")},
                     {QStringLiteral("skey"), QStringLiteral("SKEY-%1").arg(sid)}};
    // must_chpwd is sent only when mustChange is not null, so an empty but non-null string is
    // still sent. The skey is built from the sid, so SID-APP-1 gives SKEY-SID-APP-1.
    if (!mustChange.isNull())
        user.insert(QStringLiteral("must_chpwd"), mustChange);
    return QJsonObject{{QStringLiteral("sid"), sid},
                       {QStringLiteral("device"), QStringLiteral("dev")},
                       {QStringLiteral("user_info"), user}};
}

void AppTestWorld::signInToMain(const QString &mustChange)
{
    // The SMS-code and login replies are scripted before submitting. A code is then typed on the
    // code screen and confirmed.
    const QString sid = QStringLiteral("SID-APP-%1").arg(++g_sessions);
    erp.answerOk(QStringLiteral("/kmapi/send_login_smscode"),
                 QJsonObject{{QStringLiteral("life"), 300}});
    erp.answerOk(QStringLiteral("/kmapi/login"), signInAnswer(sid, mustChange));
    submitSignIn(kAccount, kPassword);
    auto *code = qobject_cast<ui::TextField *>(testsupport::findByName(u"codeTextField"_s));
    QVERIFY2(code, "the code-entry screen is not shown");
    QVERIFY(testsupport::typeText(code, QStringLiteral("482913")));
    QVERIFY(testsupport::tapText(QStringLiteral("确认登录")));
    advance();
}
