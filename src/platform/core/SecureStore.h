#pragma once

#include "Installable.h"

#include <QString>
#include <QVariantMap>

namespace platform {

// One secret per (service, account), like a phone's keychain item.
class SecureStore : public Installable<SecureStore>
{
public:
    virtual ~SecureStore() = default;

    // An empty text when there is no item.
    virtual QString read(const QString &service, const QString &account) const = 0;
    virtual bool write(const QString &service, const QString &account, const QString &value) = 0;
    virtual void remove(const QString &service, const QString &account) = 0;

    // The file store in the app's data folder.
    static SecureStore &defaultInstance();
};

// An owner-only (0600) file in the app's data folder, read once: every
// request asks for the device id, and this store is the file's only writer.
class FileSecureStore : public SecureStore
{
public:
    explicit FileSecureStore(const QString &path);

    QString read(const QString &service, const QString &account) const override;
    bool write(const QString &service, const QString &account, const QString &value) override;
    void remove(const QString &service, const QString &account) override;

private:
    QString m_path;
    QVariantMap m_items;
};

} // namespace platform
