#include "SecureStore.h"

#include "SettingsStore.h"

#include <QStandardPaths>

namespace platform {

namespace {
SecureStore *g_override = nullptr;

QString itemKey(const QString &service, const QString &account)
{
    return service + QLatin1Char('\n') + account;
}
} // namespace

SecureStore &SecureStore::instance()
{
    if (g_override)
        return *g_override;
    static FileSecureStore store(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
        QStringLiteral("/keychain.json"));
    return store;
}

void SecureStore::setInstance(SecureStore *store)
{
    g_override = store;
}

FileSecureStore::FileSecureStore(const QString &path) : m_path(path) {}

QString FileSecureStore::read(const QString &service, const QString &account) const
{
    return readJsonObjectFile(m_path).value(itemKey(service, account)).toString();
}

bool FileSecureStore::write(const QString &service, const QString &account, const QString &value)
{
    QVariantMap items = readJsonObjectFile(m_path);
    items[itemKey(service, account)] = value;
    return writeJsonObjectFileOwnerOnly(m_path, items);
}

void FileSecureStore::remove(const QString &service, const QString &account)
{
    QVariantMap items = readJsonObjectFile(m_path);
    if (items.remove(itemKey(service, account)) > 0)
        writeJsonObjectFileOwnerOnly(m_path, items);
}

} // namespace platform
