#include "SettingsStore.h"

#include "Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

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

QVariantMap readJsonObjectFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap();
}

bool writeJsonObjectFileOwnerOnly(const QString &path, const QVariantMap &values)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file starts owner-only; say so explicitly before any byte
    // lands, whatever the umask or an older file's mode.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact));
    return file.commit();
}

JsonSettingsStore::JsonSettingsStore(const QString &path)
    : m_path(path), m_values(readJsonObjectFile(path))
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
    if (m_values.remove(key) > 0)
        write();
}

void JsonSettingsStore::write()
{
    if (!writeJsonObjectFileOwnerOnly(m_path, m_values))
        Logger::error(QStringLiteral("settings could not be written"));
}

} // namespace platform
