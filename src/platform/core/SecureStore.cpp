/*
 * Keeps every secret in one in-memory map, loaded from a JSON file when the store is built and
 * keyed by service and account. Each change rewrites the whole file owner-only through the
 * settings file helpers.
 */
#include "SecureStore.h"

#include "SettingsStore.h"

#include <QStandardPaths>

namespace platform {

namespace {
QString itemKey(const QString &service, const QString &account)
{
    // For example, service "svc" and account "acct" give the key "svc\nacct".
    return service + QLatin1Char('\n') + account;
}
} // namespace

SecureStore &SecureStore::defaultInstance()
{
    static FileSecureStore store(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                 QStringLiteral("/keychain.json"));
    return store;
}

FileSecureStore::FileSecureStore(const QString &path)
    : m_path(path), m_items(readJsonObjectFile(path, kSettingsFileMaxBytes))
{}

QString FileSecureStore::read(const QString &service, const QString &account) const
{
    return m_items.value(itemKey(service, account)).toString();
}

bool FileSecureStore::write(const QString &service, const QString &account, const QString &value)
{
    m_items[itemKey(service, account)] = value;
    return writeJsonObjectFileOwnerOnly(m_path, m_items);
}

void FileSecureStore::remove(const QString &service, const QString &account)
{
    // Rewrites only when an item was there, so removing an absent item leaves the file untouched.
    if (m_items.remove(itemKey(service, account)) > 0)
        writeJsonObjectFileOwnerOnly(m_path, m_items);
}

} // namespace platform
