/*
 * Declares test doubles for the URL opener, push client, payment client, crash reporter and
 * logger. Each overrides its platform interface and exposes what it received through getters that
 * return copies of its lists. Nothing answers on its own: a test plays the service's side with
 * completeRegistration(), failRequest(), deliverMessage() or finishLastPayment(), after the code
 * under test has handed over its delegate or completion.
 */
#pragma once

#include "CrashReporter.h"
#include "Logger.h"
#include "PaymentClient.h"
#include "PushClient.h"
#include "UrlOpener.h"

#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace testsupport {

// Records every URL the app asks to open; answers as the real opener's rule would.
class FakeUrlOpener : public platform::UrlOpener
{
public:
    bool open(const QUrl &url) override;
    QList<QUrl> requested() const { return m_requested; }
    // Only those the rule let through.
    QList<QUrl> opened() const { return m_opened; }

private:
    QList<QUrl> m_requested;
    QList<QUrl> m_opened;
};

// Registration answers only when the test says so.
class FakePushClient : public platform::PushClient
{
public:
    // Sets isRegistered() and keeps the delegate; the test decides later whether registration
    // succeeds or fails.
    void registerApp(Delegate delegate) override;
    QString registrationId() const override { return m_id; }
    // Records the notification for handedNotifications(), then passes it to the delegate's
    // messageReceived, as deliverMessage() does.
    void handleRemoteNotification(const QVariantMap &userInfo) override;

    bool isRegistered() const { return m_registered; }
    // Reports success as operation "registerApp" with the id under the key "regid".
    void completeRegistration(const QString &registrationId);
    // Passes operation, code and data straight to requestFailed when the delegate set one;
    // otherwise it does nothing.
    void failRequest(const QString &operation, int code, const QVariantMap &data = {});
    void deliverMessage(const QVariantMap &message);
    QList<QVariantMap> handedNotifications() const { return m_notifications; }

private:
    Delegate m_delegate;
    // Stays true once registerApp() has run; nothing here resets it.
    bool m_registered = false;
    QString m_id;
    QList<QVariantMap> m_notifications;
};

class FakePaymentClient : public platform::PaymentClient
{
public:
    // One pay() call as received; the completion is kept so that finishLastPayment() can answer it
    // later.
    struct Payment
    {
        QString orderText;
        QString returnScheme;
        ResultHandler completion;
    };

    void pay(const QString &orderText, const QString &returnScheme,
             ResultHandler completion) override;
    bool handlePaymentReturn(const QUrl &url, ResultHandler handler) override;
    // Claims a URL whose host is "platformapi" but never calls the handler.
    bool handleAuthReturn(const QUrl &url, ResultHandler handler) override;

    QList<Payment> payments() const { return m_payments; }
    // Answers the last payment through its completion.
    bool finishLastPayment(const QVariantMap &result);

private:
    QList<Payment> m_payments;
};

class FakeCrashReporter : public platform::CrashReporter
{
public:
    // One reportException() call, in the order the reports arrive.
    struct Report
    {
        QString type;
        QString reason;
        QStringList stack;
    };

    // Each setter keeps only its latest value, for the getters below.
    void start(const QString &applicationId) override { m_applicationId = applicationId; }
    void setAppVersion(const QString &version) override { m_version = version; }
    void setUserIdentifier(const QString &user) override { m_user = user; }
    void reportException(const QString &type, const QString &reason,
                         const QStringList &stack) override;

    QString applicationId() const { return m_applicationId; }
    QString appVersion() const { return m_version; }
    QString userIdentifier() const { return m_user; }
    QList<Report> reports() const { return m_reports; }

private:
    QString m_applicationId;
    QString m_version;
    QString m_user;
    QList<Report> m_reports;
};

class RecordingLogger : public platform::Logger
{
public:
    // Lines are kept in the order they were written.
    void write(const QString &line) override { m_lines.append(line); }
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

} // namespace testsupport
