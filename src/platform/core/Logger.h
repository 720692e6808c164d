#pragma once

#include <QString>

namespace platform {

// Error-level logging only, synchronous. The default sink writes to standard
// error; the app adds the system log. Never pass secrets (passwords, their
// hashes, sid, skey, SMS codes, parameter texts) or what names a person or a
// phone (account numbers, push registration ids) to it.
class Logger
{
public:
    virtual ~Logger() = default;
    virtual void write(const QString &line) = 0;

    static void error(const QString &line);
    // nullptr restores the default sink. The caller keeps ownership.
    static void setSink(Logger *sink);
};

class StderrLogger : public Logger
{
public:
    void write(const QString &line) override;
};

// The system log (journal through syslog) and standard error.
class SystemLogger : public Logger
{
public:
    explicit SystemLogger(const char *ident);
    ~SystemLogger() override;
    void write(const QString &line) override;
};

} // namespace platform
