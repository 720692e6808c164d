#pragma once

#include "CrashReporter.h"
#include "ImageLoader.h"
#include "LocationService.h"
#include "PaymentClient.h"
#include "PushClient.h"
#include "UrlOpener.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace testsupport {

// One fake per service. Each answers only when the test says so.

// Records every URL the app asks to open; answers as the real opener's rule would.
class FakeUrlOpener : public platform::UrlOpener
{
public:
    bool open(const QUrl &url) override;
    QList<QUrl> requested() const { return m_requested; }
    // Only those the rule let through.
    QList<QUrl> opened() const { return m_opened; }
    // false: a desktop without a browser or dialler, where nothing opens.
    void setCanOpen(bool canOpen) { m_canOpen = canOpen; }

private:
    QList<QUrl> m_requested;
    QList<QUrl> m_opened;
    bool m_canOpen = true;
};

class FakePushClient : public platform::PushClient
{
    Q_OBJECT
public:
    void registerApp() override { m_registered = true; }
    QString registrationId() const override { return m_id; }
    void handleRemoteNotification(const QVariantMap &userInfo) override;

    bool isRegistered() const { return m_registered; }
    void completeRegistration(const QString &registrationId);
    void failRequest(const QString &operation, int code, const QVariantMap &data = {});
    void deliverMessage(const QVariantMap &message) { emit messageReceived(message); }
    QList<QVariantMap> handedNotifications() const { return m_notifications; }

private:
    bool m_registered = false;
    QString m_id;
    QList<QVariantMap> m_notifications;
};

class FakePaymentClient : public platform::PaymentClient
{
    Q_OBJECT
public:
    struct Payment
    {
        QString orderText;
        QString returnScheme;
    };

    void pay(const QString &orderText, const QString &returnScheme) override;

    QList<Payment> payments() const { return m_payments; }
    // Answers the last payment as the payment app's return would.
    bool finishLastPayment(const QVariantMap &result);

private:
    QList<Payment> m_payments;
};

class FakeCrashReporter : public platform::CrashReporter
{
public:
    struct Report
    {
        QString type;
        QString reason;
        QStringList stack;
    };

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

// Fixes and failures come when the test hands them over.
class FakeLocationService : public platform::LocationService
{
    Q_OBJECT
public:
    void startUserLocationService() override;
    void stopUserLocationService() override;
    bool isRunning() const override { return m_running; }

    void fix(double latitude, double longitude) { emit didUpdateUserLocation(latitude, longitude); }
    void fail(Failure failure = Failure::Unavailable)
    {
        emit didFailToLocateUser(QStringLiteral("定位失败"), failure);
    }
    // Whether anyone listens to fixes now.
    bool hasListener() const;

    int starts() const { return m_starts; }
    int stops() const { return m_stops; }

private:
    bool m_running = false;
    int m_starts = 0;
    int m_stops = 0;
};

// Picture requests wait until the test answers their address. Addresses the
// real loader refuses are refused here too.
class FakeImageLoader : public platform::ImageLoader
{
public:
    Ticket load(const QUrl &url, QObject *receiver, Done done, Kind kind = Kind::Picture,
                const QSize &shownSize = {}) override;
    void cancel(Ticket ticket) override;

    // Hands `image` to every live request for `url`; returns how many got it.
    int answer(const QUrl &url, const QImage &image);
    // Every live request for `url` fails; returns how many were told.
    int fail(const QUrl &url) { return answer(url, QImage()); }
    // Every accepted request, in order, and what each was for.
    QList<QUrl> requested() const { return m_requested; }
    QList<Kind> requestedKinds() const { return m_kinds; }
    QList<QSize> requestedSizes() const { return m_shownSizes; }
    // The addresses of requests neither answered, cancelled nor left by their receiver.
    QList<QUrl> waiting() const;
    QList<QUrl> cancelled() const { return m_cancelled; }

private:
    struct Request
    {
        QUrl url;
        QPointer<QObject> receiver;
        bool hadReceiver = false;
        Done done;
    };
    bool isLive(const Request &request) const;

    Ticket m_next = 1;
    QMap<Ticket, Request> m_open;
    QList<QUrl> m_requested;
    QList<Kind> m_kinds;
    QList<QSize> m_shownSizes;
    QList<QUrl> m_cancelled;
};

} // namespace testsupport
