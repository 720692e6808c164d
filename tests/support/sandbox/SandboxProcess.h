#pragma once

#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

// The built erp-sandbox as a child process on a free port, with its state
// in a folder the test owns.
class SandboxProcess
{
public:
    ~SandboxProcess();

    // Waits (bounded) for the ready line; false with the reason in `error()`.
    bool start(const QString &stateDir, const QStringList &extraArguments = {});
    // SIGTERM, then waits for the exit; the exit code, or -1.
    int stop();

    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString caPath() const { return m_caPath; }
    QString readyLine() const { return m_readyLine; }
    QString error() const { return m_error; }
    // Everything the sandbox logged so far.
    QString log();
    // A mark in the log, for `smsCode`.
    qsizetype logMark();
    // The newest code "sent" to the account after `since`, waiting for the
    // log line; empty when none comes.
    QString smsCode(const QString &account, qsizetype since = 0, int timeoutMs = 5000);
    // TLS that trusts only the sandbox's CA.
    QSslConfiguration trustingTls() const;
    // The built binary, for a second invocation (`--pay`).
    static QString binary();

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_caPath;
    QString m_readyLine;
    QString m_error;
    QByteArray m_log;
};
