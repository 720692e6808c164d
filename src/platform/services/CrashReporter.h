#pragma once

#include "Installable.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Keeps what a crash report would name (application id, version, user) and
// reports uncaught exceptions.
class CrashReporter : public Installable<CrashReporter>
{
public:
    virtual ~CrashReporter() = default;

    virtual void start(const QString &applicationId) = 0;
    virtual void setAppVersion(const QString &version) = 0;
    // An empty text: no user.
    virtual void setUserIdentifier(const QString &user) = 0;
    virtual void reportException(const QString &type, const QString &reason,
                                 const QStringList &callStack) = 0;

    // The logging reporter.
    static CrashReporter &defaultInstance();
};

// Writes every report through the error log (journal and standard error); the
// user it keeps is left out.
class LoggingCrashReporter : public CrashReporter
{
public:
    void start(const QString &applicationId) override { m_applicationId = applicationId; }
    void setAppVersion(const QString &version) override { m_version = version; }
    void setUserIdentifier(const QString &user) override { m_user = user; }
    void reportException(const QString &type, const QString &reason,
                         const QStringList &callStack) override;

    QString applicationId() const { return m_applicationId; }
    QString appVersion() const { return m_version; }
    QString userIdentifier() const { return m_user; }

private:
    QString m_applicationId;
    QString m_version;
    QString m_user;
};

using UncaughtExceptionHandler =
    std::function<void(const QString &type, const QString &reason, const QStringList &callStack)>;

// Runs `handler`, then the crash reporter, for an exception nothing caught,
// just before the process ends. A later call replaces the handler.
void installUncaughtExceptionHandler(UncaughtExceptionHandler handler);
// What the terminate hook does with the exception in flight; for tests.
void reportUncaughtException(std::exception_ptr exception);

} // namespace platform
