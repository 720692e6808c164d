/*
 * Implements the local push client. registerApp loads a random id from the settings store, or
 * makes and stores one, then starts watching an inbox folder. Each change of that folder runs
 * checkInbox, which reads every *.json file there, removes it, and turns each JSON object into a
 * messageReceived signal. handleRemoteNotification reaches the same signal through deliverMessage.
 */
#include "PushClient.h"

#include "Logger.h"
#include "Scheduler.h"
#include "SettingsStore.h"
#include "StoredFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <memory>

namespace platform {

namespace {
const QString kRegistrationKey = QStringLiteral("push.registrationId");
// A payment push is a hundred bytes; a push service carries a few kilobytes.
constexpr qint64 kPushMessageMaxBytes = 64 * 1024;
} // namespace

PushClient &PushClient::defaultInstance()
{
    // Made on the first call, on the default inbox folder, and kept until the program ends; later
    // calls return the same object.
    static std::unique_ptr<LocalPushClient> fallback;
    if (!fallback)
        fallback = std::make_unique<LocalPushClient>(LocalPushClient::defaultInboxFolder());
    return *fallback;
}

LocalPushClient::LocalPushClient(const QString &inboxFolder, QObject *parent)
    : PushClient(parent), m_inbox(inboxFolder)
{
    // The watcher is given a path only in registerApp, so before that call no folder change
    // reaches checkInbox.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { checkInbox(); });
}

QString LocalPushClient::defaultInboxFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/push-inbox");
}

void LocalPushClient::registerApp()
{
    m_registrationId = SettingsStore::instance().value(kRegistrationKey).toString();
    if (m_registrationId.isEmpty()) {
        // With no id stored yet, four random 32-bit words are each written as eight lowercase hex
        // digits with leading zeros, making a 32-character id; a word 0x1f becomes "0000001f".
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        for (quint32 word : words)
            m_registrationId += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
        SettingsStore::instance().setValue(kRegistrationKey, m_registrationId);
    }
    // The folder is watched only when its path is set and makeOwnerOnlyFolder succeeds; otherwise
    // registration still answers, but files dropped there are not delivered by the watcher.
    if (!m_inbox.isEmpty() && makeOwnerOnlyFolder(m_inbox))
        m_watcher.addPath(m_inbox);
    // Queued with no delay rather than emitted here, so the answer reaches handlers only after
    // registerApp has returned; `this` is the task's context object.
    Scheduler::instance().schedule(0, this, [this] {
        emit requestSucceeded(QStringLiteral("registerApp"),
                              {{QStringLiteral("regid"), m_registrationId}});
    });
}

void LocalPushClient::handleRemoteNotification(const QVariantMap &userInfo)
{
    deliverMessage(userInfo);
}

void LocalPushClient::deliverMessage(const QVariantMap &message)
{
    emit messageReceived(message);
}

int LocalPushClient::checkInbox()
{
    QDir inbox(m_inbox);
    // Whatever stands under a message's name is taken, and what is not a
    // message is said and dropped.
    const QStringList files =
        inbox.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::System, QDir::Name);
    int delivered = 0;
    for (const QString &name : files) {
        const QString path = inbox.filePath(name);
        const FileContent file = readRegularFile(path, kPushMessageMaxBytes);
        // The file is gone since the listing: nothing is removed, logged or delivered.
        if (file.outcome == FileContent::Outcome::Missing)
            continue;
        // A message is taken once, whatever it holds: one that cannot be
        // read would otherwise be tried again at every change of the folder.
        QFile::remove(path);
        if (!file.isRead()) {
            // The file is already removed, so an unreadable message is lost after its reason is
            // logged.
            Logger::error(QStringLiteral("push inbox: %1 cannot be read (%2)").arg(name, file.why));
            continue;
        }
        // Text that is not JSON, and JSON that is an array or a scalar, both fail the object test
        // below and are dropped.
        const QJsonDocument document = QJsonDocument::fromJson(file.bytes);
        if (!document.isObject()) {
            Logger::error(QStringLiteral("push inbox: %1 is not a JSON object").arg(name));
            continue;
        }
        deliverMessage(document.object().toVariantMap());
        ++delivered;
    }
    // Counts only objects delivered, not files skipped or refused.
    return delivered;
}

} // namespace platform
