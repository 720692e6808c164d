#pragma once

#include "Installable.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace platform {

// The push-notification client: registration gives the app an id that the
// server sends messages to; answers and messages come as signals.
class PushClient : public QObject, public Installable<PushClient>
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The answer comes later (from the scheduler), never inside this call.
    virtual void registerApp() = 0;
    virtual QString registrationId() const = 0;
    // What the system hands the app for a push (its user info).
    virtual void handleRemoteNotification(const QVariantMap &userInfo) = 0;

    // The local client on the default inbox.
    static PushClient &defaultInstance();

signals:
    // Operation "registerApp" carries {"regid": id}.
    void requestSucceeded(const QString &operation, const QVariantMap &data);
    void requestFailed(const QString &operation, int code, const QVariantMap &data);
    void messageReceived(const QVariantMap &message);
};

// Without a push service on this machine, messages are delivered by hand: a
// JSON object file dropped into the inbox folder is delivered as one message
// and removed (for a manual run:
// echo '{"payload":"{\"order_id\":\"1\",\"pay_state\":\"1\",\"party\":\"0\"}"}' > inbox/1.json).
// The registration id is made once and kept in the settings store.
class LocalPushClient : public PushClient
{
    Q_OBJECT
public:
    explicit LocalPushClient(const QString &inboxFolder, QObject *parent = nullptr);

    void registerApp() override;
    QString registrationId() const override { return m_registrationId; }
    void handleRemoteNotification(const QVariantMap &userInfo) override;

    void deliverMessage(const QVariantMap &message);
    // Delivers what lies in the inbox now; the folder watcher calls it too.
    int checkInbox();
    QString inboxFolder() const { return m_inbox; }

    static QString defaultInboxFolder();

private:
    QString m_inbox;
    QString m_registrationId;
    QFileSystemWatcher m_watcher;
};

} // namespace platform
