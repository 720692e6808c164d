/*
 * Runs the sandbox as a child process. start launches it on port 0 with a state folder and reads
 * its first stdout line to learn the port and CA path. After that it switches to stderr, which
 * log() accumulates. smsCode scans that log after a mark for the latest code sent to an account,
 * polling until a deadline. stop ends the process with terminate and returns its exit code, and
 * the destructor kills whatever is still running.
 */
#include "SandboxProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QThread>

SandboxProcess::~SandboxProcess()
{
    // Kill, with a 5 s wait, covers a test that never reached stop.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool SandboxProcess::start(const QString &stateDir, const QStringList &extraArguments)
{
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"),
                          QStringLiteral("--state-dir"), stateDir};
    // Payment pushes stay in the test's folder, never in the user's inbox.
    if (!extraArguments.contains(QStringLiteral("--push-inbox")))
        arguments << QStringLiteral("--push-inbox") << stateDir + QStringLiteral("/push-inbox");
    m_process.start(QStringLiteral(ERP_SANDBOX_BINARY), arguments + extraArguments);
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("did not start: ") + m_process.errorString();
        return false;
    }
    static const QRegularExpression ready(
        QStringLiteral("^erp-sandbox listening on https://127\\.0\\.0\\.1:(\\d+)/kmapi/ ca=(.+)$"));
    QDeadlineTimer deadline(20000);
    // readLine needs a whole line, so this waits in slices until one arrives, with the deadline
    // bounding the total wait at 20 s.
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            m_error = QStringLiteral("no ready line; log: ") + log();
            return false;
        }
    }
    m_readyLine = QString::fromUtf8(m_process.readLine()).trimmed();
    const auto match = ready.match(m_readyLine);
    if (!match.hasMatch()) {
        m_error = QStringLiteral("unexpected line: ") + m_readyLine;
        return false;
    }
    // The port is read from the ready line because --port 0 leaves the choice of port to the
    // sandbox.
    m_port = quint16(match.captured(1).toUInt());
    // From here on only the log is read.
    m_process.setReadChannel(QProcess::StandardError);
    m_caPath = match.captured(2);
    return true;
}

QString SandboxProcess::binary()
{
    return QStringLiteral(ERP_SANDBOX_BINARY);
}

int SandboxProcess::stop()
{
    // A process that is not running returns its last exit code without being signalled.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitCode();
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        return -1;
    // Moves the final stderr output into the log for later calls.
    log();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString SandboxProcess::log()
{
    m_log += m_process.readAllStandardError();
    return QString::fromUtf8(m_log);
}

qsizetype SandboxProcess::logMark()
{
    return log().size();
}

QString SandboxProcess::smsCode(const QString &account, qsizetype since, int timeoutMs)
{
    const QRegularExpression line(
        QStringLiteral("SMS to %1: code (\\d{6})\\n").arg(QRegularExpression::escape(account)));
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QString found;
        // Rescans the whole log after `since` on each pass and keeps the last match, so when two
        // codes are logged, the second is returned.
        auto it = line.globalMatch(log().mid(since));
        while (it.hasNext())
            found = it.next().captured(1);
        if (!found.isEmpty() || deadline.hasExpired())
            return found;
        // Waits up to 50 ms for more output before rescanning; the deadline check above ends the
        // loop.
        m_process.waitForReadyRead(50);
    }
}

QSslConfiguration SandboxProcess::trustingTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Only the sandbox's CA is trusted, replacing the default list.
    tls.setCaCertificates(QSslCertificate::fromPath(m_caPath));
    return tls;
}
