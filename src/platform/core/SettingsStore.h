#pragma once

#include "Installable.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace platform {

// The app's small key-value defaults (signed-in account, prefill, city).
class SettingsStore : public Installable<SettingsStore>
{
public:
    virtual ~SettingsStore() = default;

    virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual bool contains(const QString &key) const { return value(key).isValid(); }

    // The file store at defaultPath().
    static SettingsStore &defaultInstance();
    // Where the default file store lives: the app's data folder.
    static QString defaultPath();
};

// A JSON file, rewritten atomically on every change and kept owner-only
// (0600): it holds the session id and signing key.
class JsonSettingsStore : public SettingsStore
{
public:
    explicit JsonSettingsStore(const QString &path);

    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

    QString path() const { return m_path; }

private:
    void write();

    QString m_path;
    QVariantMap m_values;
};

class MemorySettingsStore : public SettingsStore
{
public:
    QVariant value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) override { m_values[key] = value; }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QVariantMap m_values;
};

// The settings and the secure store hold an account, a session and a device
// id: a few kilobytes.
constexpr qint64 kSettingsFileMaxBytes = 1024 * 1024;

// Reads a JSON object file of the app's, or an empty map when it is missing
// or cannot be read (which is then reported): only a regular file of at most
// maxBytes (readRegularFile()). The file, and its folders in the app's data
// folder, are put back to owner-only when found open to others.
QVariantMap readJsonObjectFile(const QString &path, qint64 maxBytes);
// Writes atomically, owner-only, in an owner-only folder (made when
// missing). Returns false when the file could not be written.
bool writeJsonObjectFileOwnerOnly(const QString &path, const QVariantMap &values);
// Logs that a stored file is there but cannot be read, so that what it held
// is lost when it is next written: once, until it is written again. By the
// file's name alone, as its folder may name the account.
void reportUnreadableStoredFile(const QString &path, const QString &why);

} // namespace platform
