#pragma once

#include "KMAppDelegate.h"
#include "KMAppShell.h"

#include "Alerts.h"
#include "Window.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

// Owns the app's one window and is the only place that switches between the
// sign-in stack and the signed-in stack. It also receives what the system and
// the push and payment clients hand the app. The services themselves (push,
// payment, crash reports, settings, log sink) are chosen by whoever makes
// the delegate: main() installs the real ones, tests install fakes.
class AppDelegate : public QObject, public KMAppDelegate, public KMAppShell
{
    Q_OBJECT

public:
    // What the system passes at launch; nothing on this platform yet.
    struct LaunchOptions
    {
    };
    // A notification as the notification centre hands it over.
    struct Notification
    {
        QVariantMap userInfo;
        bool pushTrigger = true; // false: a local notification
    };

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Start-up; returns true.
    bool application(const LaunchOptions &options);
    // A remote notification's user info: handed to the push client.
    void application(const QVariantMap &userInfo);
    // A URL on the app's own scheme; always true.
    bool application(const QUrl &url, const QVariantMap &options);
    // While the app is in front: handed to the push client, never presented.
    void userNotificationCenter(const Notification &notification);
    // A tapped notification: handed to the push client, then `completionHandler`.
    void userNotificationCenter(const Notification &notification,
                                const std::function<void()> &completionHandler);
    bool applicationOpenUrl(const QUrl &url);

    void setupLoginViewController() override;
    void setupMainViewController() override;
    void showSessionEndAlert(const QString &title) override;
    void showChangeOutcome(const QString &message, bool succeeded) override;

    // The push client's call-backs.
    void pushRequestSucceeded(const QString &operation, const QVariantMap &data);
    void pushRequestFailed(const QString &operation, int code, const QVariantMap &data);
    void pushMessageReceived(const QVariantMap &message);
    void paymentFinished(const QVariantMap &result);

    ui::Window *window() const { return m_window.get(); }
    // The alert made last by KMAlertView; null once it has gone.
    ui::AlertView *currentAlertView() const override { return m_currentAlertView; }
    void setCurrentAlertView(ui::AlertView *alert) override { m_currentAlertView = alert; }
    ui::ViewController *makeNewOwnerForm(const QString &ticketNumber) override;
    bool isLoginState() const { return m_isLoginState; }

private:
    void closeWhatTheOldRootLeftOpen();

    std::unique_ptr<ui::Window> m_window;
    QPointer<ui::AlertView> m_currentAlertView;
    bool m_isLoginState = false;
};

// Logs an exception nothing caught, with its name, reason and call stack.
void UncaughtExceptionHandler(const QString &name, const QString &reason,
                              const QStringList &callStackSymbols);
