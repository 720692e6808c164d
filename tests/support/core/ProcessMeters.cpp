/*
 * Reads the process's memory sizes from /proc/self/status and thread processor time from POSIX
 * clocks, for tests and benchmarks on Linux. Memory readers return -1 when the file or field is
 * missing. ThreadCpuMeter obtains another thread's clock id by running a lambda on that thread,
 * then reads it from any thread. runProbe launches a child program in a throwaway home directory
 * and returns its printed words.
 */
#include "ProcessMeters.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <ctime>
#include <pthread.h>

namespace testsupport {

namespace {

// A size line of /proc/self/status ("VmHWM:  1234 kB"), in bytes.
qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The prefix includes the colon, so a field whose name merely starts with the same letters
        // does not match. For "VmHWM:  1234 kB" the rest trims to "1234 kB", its first word 1234
        // gives 1234 * 1024 = 1263616 bytes.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

qint64 peakMemoryBytes()
{
    return statusBytes("VmHWM");
}

qint64 residentMemoryBytes()
{
    return statusBytes("VmRSS");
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
    // Seconds and nanoseconds are combined in 64 bits, so 2 s and 500 ns give 2000000500.
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

qint64 threadCpuNs()
{
    return clockNs(CLOCK_THREAD_CPUTIME_ID);
}

ThreadCpuMeter::ThreadCpuMeter(QThread *thread)
{
    // pthread_self() names whichever thread runs the lambda, so it must run on the measured thread
    // to get that thread's clock.
    const auto read = [this] { m_valid = pthread_getcpuclockid(pthread_self(), &m_clock) == 0; };
    if (thread == QThread::currentThread()) {
        read();
        return;
    }
    if (!thread || !thread->isRunning())
        return;
    // The probe object is moved to the target thread so that a blocking queued call runs `read`
    // there; the caller waits until that thread's event loop handles it.
    QObject probe;
    probe.moveToThread(thread);
    QMetaObject::invokeMethod(&probe, read, Qt::BlockingQueuedConnection);
}

qint64 ThreadCpuMeter::ns() const
{
    return m_valid ? clockNs(m_clock) : -1;
}

QStringList runProbe(const QString &program, const QStringList &arguments, int limitMs)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The temporary home lives until this function returns, which is after the probe has finished
    // or the wait ran out.
    QTemporaryDir home;
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(program, arguments);
    // A timeout and a nonzero exit code both give an empty list, so a caller cannot tell them
    // apart.
    if (!probe.waitForFinished(limitMs) || probe.exitCode() != 0)
        return {};
    // Output is read as Latin-1 and split on single spaces with empty parts dropped, so "12  34\n"
    // gives ["12", "34"].
    return QString::fromLatin1(probe.readAllStandardOutput())
        .trimmed()
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace testsupport
