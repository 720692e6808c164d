/*
 * Reads and writes the app's small JSON object files for the settings store and the secure store,
 * and logs each unreadable file once. Reading first narrows folder modes, then reads a bounded
 * regular file, then parses it. A missing file gives an empty map silently; any other failure
 * gives an empty map and a report. A successful write clears that file's report, so a later
 * failure is logged again. JsonSettingsStore loads its map when built and rewrites the whole file
 * after each change.
 */
#include "SettingsStore.h"

#include "Logger.h"
#include "StoredFiles.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>

namespace platform {

namespace {

// An archive is read again each time a screen wants it, until an answer
// replaces it.
QMutex g_unreadableLock;
// Paths already reported, guarded by g_unreadableLock; an entry stays until a successful write of
// that path removes it.
QSet<QString> g_reportedUnreadable;

} // namespace

SettingsStore &SettingsStore::defaultInstance()
{
    static JsonSettingsStore store(defaultPath());
    return store;
}

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/defaults.json");
}

QVariantMap readJsonObjectFile(const QString &path, qint64 maxBytes)
{
    narrowOwnerOnlyFolder(QFileInfo(path).absolutePath());
    const FileContent file = readRegularFile(path, maxBytes, FileAccess::OwnerOnly);
    if (file.outcome == FileContent::Outcome::Missing)
        return {};
    if (!file.isRead()) {
        reportUnreadableStoredFile(path, file.why);
        return {};
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &parse);
    // A parse error and valid JSON that is not an object, such as an array, both land here;
    // parse.error tells the two apart for the report.
    if (!doc.isObject()) {
        reportUnreadableStoredFile(path, parse.error != QJsonParseError::NoError
                                             ? QStringLiteral("not JSON")
                                             : QStringLiteral("not a JSON object"));
        return {};
    }
    return doc.object().toVariantMap();
}

void reportUnreadableStoredFile(const QString &path, const QString &why)
{
    {
        QMutexLocker locker(&g_unreadableLock);
        if (g_reportedUnreadable.contains(path))
            return;
        g_reportedUnreadable.insert(path);
    }
    Logger::error(QStringLiteral("stored file %1 cannot be read (%2): taken as empty, and "
                                 "replaced when next written")
                      .arg(QFileInfo(path).fileName(), why));
}

bool writeJsonObjectFileOwnerOnly(const QString &path, const QVariantMap &values)
{
    if (!makeOwnerOnlyFolder(QFileInfo(path).absolutePath()))
        return false;
    if (!writeOwnerOnlyFile(
            path,
            QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact)))
        return false;
    QMutexLocker locker(&g_unreadableLock);
    // Cleared only after the file was written, so a failed write keeps the earlier report and does
    // not log it twice.
    g_reportedUnreadable.remove(path);
    return true;
}

JsonSettingsStore::JsonSettingsStore(const QString &path)
    : m_path(path), m_values(readJsonObjectFile(path, kSettingsFileMaxBytes))
{}

QVariant JsonSettingsStore::value(const QString &key) const
{
    return m_values.value(key);
}

void JsonSettingsStore::setValue(const QString &key, const QVariant &value)
{
    m_values[key] = value;
    write();
}

void JsonSettingsStore::remove(const QString &key)
{
    // As in the secure store, only a key that was present causes a rewrite.
    if (m_values.remove(key) > 0)
        write();
}

void JsonSettingsStore::write()
{
    if (!writeJsonObjectFileOwnerOnly(m_path, m_values))
        Logger::error(QStringLiteral("settings could not be written"));
}

} // namespace platform
