#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace platform {

// The push-notification client: registration gives the app an id that the
// server sends messages to; messages reach the delegate.
class PushClient
{
public:
    struct Delegate
    {
        // Operation "registerApp" carries {"regid": id}.
        std::function<void(const QString &operation, const QVariantMap &data)> requestSucceeded;
        std::function<void(const QString &operation, int code, const QVariantMap &data)>
            requestFailed;
        std::function<void(const QVariantMap &message)> messageReceived;
    };

    virtual ~PushClient() = default;
    // The answer comes later (from the scheduler), never inside this call.
    virtual void registerApp(Delegate delegate) = 0;
    virtual QString registrationId() const = 0;
    // What the system hands the app for a push (its user info).
    virtual void handleRemoteNotification(const QVariantMap &userInfo) = 0;

    static PushClient &instance();
    // nullptr restores the default client. The caller keeps ownership.
    static void setInstance(PushClient *client);
};

// Without a push service on this machine, messages are delivered by hand: a
// JSON object file dropped into the inbox folder is delivered as one message
// and removed (for a manual run:
// echo '{"payload":"{\"order_id\":\"1\",\"pay_state\":\"1\",\"party\":\"0\"}"}' > inbox/1.json).
// The registration id is made once and kept in the settings store.
class LocalPushClient : public QObject, public PushClient
{
    Q_OBJECT
public:
    explicit LocalPushClient(const QString &inboxFolder, QObject *parent = nullptr);

    void registerApp(Delegate delegate) override;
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
    Delegate m_delegate;
    QFileSystemWatcher m_watcher;
};

} // namespace platform
