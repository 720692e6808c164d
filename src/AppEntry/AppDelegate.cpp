#include "AppDelegate.h"

#include "KMAlertView.h"
#include "KMAppConfig.h"
#include "KMErpState.h"
#include "KMLoginVC.h"
#include "KMMainVC.h"
#include "KMNavigationController.h"
#include "KMPayHelper.h"
#include "KMRequestHelper.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"

#include "CrashReporter.h"
#include "Logger.h"
#include "PaymentClient.h"
#include "PushClient.h"
#include "SettingsStore.h"
#include "UrlOpener.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(KEMO_VERSION) : version;
}

// The platform names an exception by its C++ type and what(); the app's own
// colour error carries the name and reason its log entry is read by.
void logUncaughtException(const QString &type, const QString &reason, const QStringList &stack)
{
    // The terminate hook runs while the exception counts as handled, so it
    // is still the current one here.
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const KMInvalidColorException &error) {
            UncaughtExceptionHandler(error.name(), error.reason(), stack);
            return;
        } catch (...) {
        }
    }
    UncaughtExceptionHandler(type, reason, stack);
}

} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{}

AppDelegate::~AppDelegate()
{
    if (kemoDelegate() == this)
        setKemoDelegate(nullptr);
    if (appShell() == this)
        setAppShell(nullptr);
    platform::AppUrls::setHandler({});
    // Gone while this delegate is whole, and null meanwhile: an outcome
    // waiting for a window HUD to go (showChangeOutcome) is called as the
    // window deletes that HUD.
    m_window.reset();
}

bool AppDelegate::application(const LaunchOptions &)
{
    setKemoDelegate(this);
    setAppShell(this);
    // Cleared again when the delegate goes.
    platform::AppUrls::setHandler([this](const QUrl &url) { return application(url, {}); });

    m_window = std::make_unique<ui::Window>();
    m_window->setBackgroundColor(Qt::white);

    const QString version = appVersion();
    platform::CrashReporter &crashes = platform::CrashReporter::instance();
    crashes.start(KMAppConfig::current().crashAppId);
    crashes.setAppVersion(version);
    // No user for the reports: they go to the log, and an account is a
    // phone number.

    platform::PushClient &push = platform::PushClient::instance();
    connect(&push, &platform::PushClient::requestSucceeded, this,
            &AppDelegate::pushRequestSucceeded, Qt::UniqueConnection);
    connect(&push, &platform::PushClient::requestFailed, this, &AppDelegate::pushRequestFailed,
            Qt::UniqueConnection);
    connect(&push, &platform::PushClient::messageReceived, this, &AppDelegate::pushMessageReceived,
            Qt::UniqueConnection);
    connect(&platform::PaymentClient::instance(), &platform::PaymentClient::paymentFinished, this,
            &AppDelegate::paymentFinished, Qt::UniqueConnection);
    push.registerApp();
    // The client's answer comes later, after the first screen's requests; an
    // id it already holds (made in an earlier run) goes with those at once.
    const QString knownRegid = platform::PushClient::instance().registrationId();
    if (!knownRegid.isEmpty())
        kemoUser()->setRegid(knownRegid);

    bool signedIn = false;
    const QVariant stored =
        platform::SettingsStore::instance().value(KMUserDefaultsKeyOfUserAccount);
    const QString account = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    if (!account.isEmpty()) {
        kemoUser()->setAccount(account);
        kemoUser()->kemoAccountRead();
        signedIn = !kemoUser()->sid().isEmpty();
    }

    if (signedIn)
        setupMainViewController();
    else
        setupLoginViewController();

    platform::installUncaughtExceptionHandler(&logUncaughtException);
    return true;
}

void AppDelegate::application(const QVariantMap &userInfo)
{
    platform::PushClient::instance().handleRemoteNotification(userInfo);
}

bool AppDelegate::application(const QUrl &url, const QVariantMap &)
{
    return applicationOpenUrl(url);
}

void AppDelegate::userNotificationCenter(const Notification &notification)
{
    if (notification.pushTrigger)
        platform::PushClient::instance().handleRemoteNotification(notification.userInfo);
}

void AppDelegate::userNotificationCenter(const Notification &notification,
                                         const std::function<void()> &completionHandler)
{
    if (notification.pushTrigger)
        platform::PushClient::instance().handleRemoteNotification(notification.userInfo);
    if (completionHandler)
        completionHandler();
}

bool AppDelegate::applicationOpenUrl(const QUrl &url)
{
    KMPayHelper::sharedInstance()->openUrl(url);
    return true;
}

void AppDelegate::paymentFinished(const QVariantMap &result)
{
    KMPayHelper::sharedInstance()->paymentFinished(result);
}

void AppDelegate::setupLoginViewController()
{
    m_isLoginState = false;
    endErpSession();
    if (!m_window)
        return;
    m_window->removeSubviewsTaggedAbove(KMOverlayViewTag - 1);
    closeWhatTheOldRootLeftOpen();
    m_window->setRootViewController(new KMNavigationController(new KMLoginVC));
    m_window->makeKeyAndVisible();
}

// Nothing of the ended session may stay over the sign-in screen: not a
// "注销中" spinner, not an option pop-up or a sheet, not a presented screen.
// The session-end alert, made just before this switch, stays.
void AppDelegate::closeWhatTheOldRootLeftOpen()
{
    while (KMHUDView *hud = currentHUD(m_window.get()))
        hud->hide(false);
    for (ui::View *view : m_window->subviewsIn(ui::Window::Layer::Hud) +
                              m_window->subviewsIn(ui::Window::Layer::Popup)) {
        view->removeFromSuperview();
        view->deleteLater();
    }
    for (ui::SystemAlert *alert : ui::SystemAlert::visibleAlerts()) {
        if (alert != m_currentAlertView)
            alert->dismiss();
    }
    if (ui::ViewController *root = m_window->rootViewController();
        root && root->presentedViewController())
        root->dismissViewController(false);
}

void AppDelegate::setupMainViewController()
{
    m_isLoginState = true;
    if (m_window) {
        m_window->setRootViewController(new KMNavigationController(new KMMainVC));
        m_window->makeKeyAndVisible();
    }
    KMRequestHelper::sharedInstance()->setRegid();
}

void AppDelegate::showSessionEndAlert(const QString &title)
{
    auto *alert = new KMAlertView(title, QString(), nullptr, {}, QStringLiteral("确定"));
    alert->show();
}

void AppDelegate::showChangeOutcome(const QString &message, bool succeeded)
{
    if (!m_window)
        return;
    // A spinner on the window holds the staff member on a screen until its
    // own answer: a toast there would take its place and end it early, and
    // one on a view below would lie under it, unread. The outcome waits for
    // that HUD to go (the spinner, or the toast of its own answer), unless
    // the session ends meanwhile: "注销中" goes as the sign-in screen comes.
    if (KMHUDView *held = currentHUD(m_window.get());
        held && held->mode() == KMHUDView::Mode::Indeterminate) {
        connect(held, &QObject::destroyed, this,
                [this, message, succeeded, session = erpSession()] {
                    if (session == erpSession())
                        showChangeOutcome(message, succeeded);
                });
        return;
    }
    if (succeeded)
        sv_showSuccess(m_window.get(), message, kToastSeconds);
    else
        sv_showError(m_window.get(), message, kToastSeconds);
}

ui::ViewController *AppDelegate::makeNewOwnerForm(const QString &ticketNumber)
{
    return KMMainVC::newOwnerForm(ticketNumber);
}

void AppDelegate::pushRequestSucceeded(const QString &operation, const QVariantMap &data)
{
    if (operation != QLatin1String("registerApp"))
        return;
    // The id addresses pushes to this phone: it is never logged.
    const QString regid = data.value(QStringLiteral("regid")).toString();
    kemoUser()->setRegid(regid);
    if (m_isLoginState)
        KMRequestHelper::sharedInstance()->setRegid();
}

void AppDelegate::pushRequestFailed(const QString &operation, int code, const QVariantMap &data)
{
    QVariantMap shown = data;
    shown.remove(QStringLiteral("regid"));
    const QString dataText = QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(shown)).toJson(QJsonDocument::Compact));
    platform::Logger::error(
        QStringLiteral("error =%1,%2,error =%3").arg(dataText, operation).arg(code));
}

void AppDelegate::pushMessageReceived(const QVariantMap &message)
{
    KMPayHelper::sharedInstance()->pushMessageReceived(message);
}

void UncaughtExceptionHandler(const QString &name, const QString &reason,
                              const QStringList &callStackSymbols)
{
    platform::Logger::error(
        QStringLiteral("exception type : %1 \n crash reason : %2 \n call stack info : %3")
            .arg(name, reason, callStackSymbols.join(QLatin1Char('\n'))));
}
