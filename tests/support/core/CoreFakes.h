/*
 * Declares two core test fakes: a secure store held in a map that counts its writes, and a logger
 * that keeps every line it is given.
 */
#pragma once

#include "Logger.h"
#include "SecureStore.h"

#include <QMap>
#include <QStringList>

namespace testsupport {

class MemorySecureStore : public platform::SecureStore
{
public:
    QString read(const QString &service, const QString &account) const override
    {
        // An item never written, or already removed, reads as an empty QString, since QMap::value
        // returns a default value for a missing key.
        return m_items.value(service + u'\n' + account);
    }
    bool write(const QString &service, const QString &account, const QString &value) override;
    void remove(const QString &service, const QString &account) override;
    // Counts every successful write call, including one that stores the same value again; remove()
    // does not change it.
    int writes() const { return m_writes; }

private:
    QMap<QString, QString> m_items;
    int m_writes = 0;
};

// Collects log lines for the lifetime of the object.
class RecordingLogger : public platform::Logger
{
public:
    RecordingLogger();
    ~RecordingLogger() override;
    void write(const QString &line) override { m_lines << line; }
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

} // namespace testsupport
