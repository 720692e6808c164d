/*
 * Keeps secure-store items in memory under the service and account joined by a newline, counting
 * each write, and makes a recording logger the global log sink from its construction to its
 * destruction.
 */
#include "CoreFakes.h"

namespace testsupport {

bool MemorySecureStore::write(const QString &service, const QString &account, const QString &value)
{
    m_items.insert(service + u'\n' + account, value);
    ++m_writes;
    return true;
}

void MemorySecureStore::remove(const QString &service, const QString &account)
{
    m_items.remove(service + u'\n' + account);
}

RecordingLogger::RecordingLogger()
{
    platform::Logger::setSink(this);
}

RecordingLogger::~RecordingLogger()
{
    platform::Logger::setSink(nullptr);
}

} // namespace testsupport
