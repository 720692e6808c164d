#include "ProcessMeters.h"

#include <QByteArray>
#include <QFile>
#include <QThread>

#include <ctime>
#include <pthread.h>

namespace testsupport {

qint64 peakMemoryBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool resetPeakMemory()
{
    // "5" resets the peak resident size (VmHWM) to the present one.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

namespace {

qint64 clockNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

qint64 threadCpuNs()
{
    return clockNs(CLOCK_THREAD_CPUTIME_ID);
}

ThreadCpuMeter::ThreadCpuMeter(QThread *thread)
{
    const auto read = [this] { m_valid = pthread_getcpuclockid(pthread_self(), &m_clock) == 0; };
    if (thread == QThread::currentThread()) {
        read();
        return;
    }
    if (!thread || !thread->isRunning())
        return;
    QObject probe;
    probe.moveToThread(thread);
    QMetaObject::invokeMethod(&probe, read, Qt::BlockingQueuedConnection);
}

qint64 ThreadCpuMeter::ns() const
{
    return m_valid ? clockNs(m_clock) : -1;
}

} // namespace testsupport
