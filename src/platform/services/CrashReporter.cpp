/*
 * Turns an exception that nothing caught into a report. The terminate hook asks
 * reportUncaughtException to name the exception's type and text and to take a call stack. These go
 * to the installed handler, then to the installed reporter, before the process aborts. The default
 * reporter writes them through the error log.
 */
#include "CrashReporter.h"

#include "Logger.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <exception>
#include <typeinfo>

namespace platform {

namespace {
// Empty until a handler is installed; until then only the reporter runs.
UncaughtExceptionHandler g_handler;

QStringList callStack()
{
    void *frames[64];
    // At most 64 frames, the reporting frames included; backtrace_symbols gives one block to free,
    // or null, which leaves the list empty.
    const int count = backtrace(frames, 64);
    QStringList lines;
    if (char **symbols = backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            lines.append(QString::fromLocal8Bit(symbols[i]));
        free(symbols);
    }
    return lines;
}

QString demangled(const char *name)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // A name that does not demangle is kept raw.
    const QString result = QString::fromLatin1(status == 0 && readable ? readable : name);
    free(readable);
    return result;
}

[[noreturn]] void onTerminate()
{
    // Null when terminate was called with no exception in flight.
    reportUncaughtException(std::current_exception());
    std::abort();
}
} // namespace

CrashReporter &CrashReporter::defaultInstance()
{
    static LoggingCrashReporter reporter;
    return reporter;
}

void LoggingCrashReporter::reportException(const QString &type, const QString &reason,
                                           const QStringList &stack)
{
    // Without the user: the log is read by more people than crash reports.
    Logger::error(
        QStringLiteral("crash report (app %1, version %2): %3: %4\n%5")
            .arg(m_applicationId, m_version, type, reason, stack.join(QLatin1Char('\n'))));
}

void installUncaughtExceptionHandler(UncaughtExceptionHandler handler)
{
    g_handler = std::move(handler);
    std::set_terminate(onTerminate);
}

void reportUncaughtException(std::exception_ptr exception)
{
    QString type = QStringLiteral("unknown");
    QString reason;
    if (exception) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception &error) {
            type = demangled(typeid(error).name());
            reason = QString::fromLocal8Bit(error.what());
        } catch (...) {
            // Not a std::exception: only the type is known, and the reason stays empty.
            if (const std::type_info *info = abi::__cxa_current_exception_type())
                type = demangled(info->name());
        }
    } else {
        type = QStringLiteral("terminate");
        reason = QStringLiteral("terminate called without an exception");
    }
    const QStringList stack = callStack();
    if (g_handler)
        g_handler(type, reason, stack);
    CrashReporter::instance().reportException(type, reason, stack);
}

} // namespace platform
