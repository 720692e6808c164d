/*
 * Sends error lines to one installed sink under a mutex, falling back to a standard-error logger
 * when none is installed. Both concrete sinks write UTF-8 lines to standard error; the system
 * logger also sends each line to syslog.
 */
#include "Logger.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <syslog.h>

namespace platform {

namespace {
QMutex g_lock;
Logger *g_sink = nullptr;
} // namespace

void Logger::error(const QString &line)
{
    // The lock is held through the write, so lines from different threads do not interleave and
    // setSink cannot swap the sink in mid-write.
    QMutexLocker locker(&g_lock);
    if (g_sink) {
        g_sink->write(line);
        return;
    }
    // The fallback is built only the first time an error is logged with no sink installed.
    static StderrLogger fallback;
    fallback.write(line);
}

void Logger::setSink(Logger *sink)
{
    QMutexLocker locker(&g_lock);
    g_sink = sink;
}

void StderrLogger::write(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    std::fprintf(stderr, "%s\n", utf8.constData());
    std::fflush(stderr);
}

SystemLogger::SystemLogger(const char *ident)
{
    // LOG_PID adds the process id to each entry, and openlog keeps the ident pointer, so that
    // string must stay valid while the logger lives.
    openlog(ident, LOG_PID, LOG_USER);
}

SystemLogger::~SystemLogger()
{
    closelog();
}

void SystemLogger::write(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    // The line goes in as the argument to "%s", so percent signs in it are not read as format
    // directives.
    syslog(LOG_ERR, "%s", utf8.constData());
    std::fprintf(stderr, "%s\n", utf8.constData());
    std::fflush(stderr);
}

} // namespace platform
