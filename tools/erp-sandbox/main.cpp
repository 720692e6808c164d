#include "DemoStore.h"
#include "ErpService.h"
#include "GiftPictures.h"
#include "MapService.h"
#include "PaymentDesk.h"
#include "SandboxRouter.h"
#include "SandboxServer.h"
#include "SandboxState.h"
#include "SessionBook.h"
#include "TlsMaterial.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Socket pair for signals: index 1 is written by the handler and index 0 is watched by the event
// loop. Both stay -1 until installSignalPipe creates them.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // write is among the few calls allowed inside a signal handler. Its result is ignored because
    // nothing useful can be done about a failure there, and the byte's value carries no meaning.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Stop cleanly on SIGINT/SIGTERM: the handler only writes to a pipe that the
// event loop watches.
bool installSignalPipe(QCoreApplication &app)
{
    // SOCK_CLOEXEC keeps these descriptors out of any child process; on failure no handler has
    // been installed yet.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return false;
    // Parented to the application so it lives as long as the event loop that serves it.
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        // Reading the byte drains it, so the read notifier does not fire again for the same
        // signal; quit then makes app.exec() return, and main closes the server and saves.
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// Writes one timestamped line to stderr and flushes at once, so lines appear immediately even when
// stderr is a pipe. It also serves as the log callback of ErpService and the server.
void logLine(const QString &text)
{
    const QByteArray line =
        QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")).toUtf8() +
        text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QString defaultDataDir()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    // The folder beside the executable is used only when it holds accounts.json, one of the tables
    // DemoStore::load requires; otherwise the build-time default applies.
    if (QFileInfo::exists(beside + QStringLiteral("/accounts.json")))
        return beside;
    return QStringLiteral(ERP_SANDBOX_DATA_DIR);
}

QString defaultStateDir()
{
    // GenericCacheLocation is the per-user cache folder, usually ~/.cache on Linux, so every run
    // by the same user shares this default state folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/erp-sandbox");
}

int die(const QString &message)
{
    logLine(QStringLiteral("erp-sandbox: ") + message);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("erp-sandbox"));

    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("A local ERP web service for the staff app, on 127.0.0.1 only."));
    options.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port; 0 picks a free one."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Demo data folder."),
                                  QStringLiteral("DIR"), defaultDataDir());
    const QCommandLineOption state(
        QStringLiteral("state-dir"),
        QStringLiteral("Folder of the generated CA and certificate, and of the kept state."),
        QStringLiteral("DIR"), defaultStateDir());
    const QCommandLineOption keepState(
        QStringLiteral("keep-state"),
        QStringLiteral("Keep changed data and sessions in the state folder across restarts."));
    const QCommandLineOption mapKey(QStringLiteral("map-key"),
                                    QStringLiteral("Access key of the map look-ups (default: "
                                                   "map_key of app.json)."),
                                    QStringLiteral("KEY"));
    const QCommandLineOption codeLife(QStringLiteral("code-life"),
                                      QStringLiteral("Seconds a sign-in code lives."),
                                      QStringLiteral("SECONDS"), QStringLiteral("300"));
    const QCommandLineOption payDelay(
        QStringLiteral("pay-delay"),
        QStringLiteral("Seconds after which an owner pays a deposit QR order; \"off\": never."),
        QStringLiteral("SECONDS"), QStringLiteral("20"));
    const QCommandLineOption pushInbox(
        QStringLiteral("push-inbox"),
        QStringLiteral("Folder the app's push messages are dropped into; \"off\": none."),
        QStringLiteral("DIR"), PaymentDesk::defaultPushInbox());
    const QCommandLineOption pay(
        QStringLiteral("pay"),
        QStringLiteral("Pay this deposit order in the sandbox running on the same state folder, "
                       "then exit."),
        QStringLiteral("ORDER_ID"));
    options.addOptions({port, data, state, keepState, mapKey, codeLife, payDelay, pushInbox, pay});
    // process() handles --help and ends the process on unknown options.
    options.process(app);

    // Both modes use the same pay-requests folder: --pay drops a request there, and a server
    // started with the same --state-dir watches it.
    const QString payRequests =
        QDir(options.value(state)).absoluteFilePath(QStringLiteral("pay-requests"));
    // The --pay mode returns before any data, TLS material or port is touched.
    if (options.isSet(pay)) {
        QString error;
        if (!PaymentDesk::requestPayment(payRequests, options.value(pay), 5000, &error))
            return die(error);
        return 0;
    }

    bool ok = false;
    // toUInt fails on negative or non-numeric text; 0 is accepted and lets the system pick a free
    // port.
    const uint portNumber = options.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535)
        return die(QStringLiteral("bad --port"));
    const int codeLifeSeconds = options.value(codeLife).toInt(&ok);
    // Allowed range is 1 to 24 * 3600 = 86400 seconds.
    if (!ok || codeLifeSeconds < 1 || codeLifeSeconds > 24 * 3600)
        return die(QStringLiteral("bad --code-life"));
    // "off" keeps kNever; otherwise 0 to 86400 seconds become milliseconds, so the default 20
    // gives 20000.
    qint64 payDelayMs = PaymentDesk::kNever;
    if (options.value(payDelay) != QLatin1String("off")) {
        const int seconds = options.value(payDelay).toInt(&ok);
        if (!ok || seconds < 0 || seconds > 24 * 3600)
            return die(QStringLiteral("bad --pay-delay"));
        payDelayMs = qint64(seconds) * 1000;
    }
    // Checked before the demo data loads, so a missing TLS backend fails early.
    if (!QSslSocket::supportsSsl())
        return die(QStringLiteral("no TLS backend"));

    DemoStore store;
    QString error;
    if (!store.load(options.value(data), &error))
        return die(error);
    TlsFiles tlsFiles;
    if (!ensureTlsMaterial(QDir(options.value(state)).absoluteFilePath(QStringLiteral("tls")),
                           &tlsFiles, &error))
        return die(error);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> serverChain =
        QSslCertificate::fromPath(tlsFiles.serverCertificate);
    QFile keyFile(tlsFiles.serverKey);
    // fromPath gives an empty list for a missing or unreadable certificate file.
    if (serverChain.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        return die(QStringLiteral("cannot read the server certificate"));
    tls.setLocalCertificateChain(serverChain);
    // The key is read as an elliptic-curve PEM key; a key of any other kind yields a null QSslKey.
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setProtocol(QSsl::TlsV1_2OrLater);

    SessionBook::Limits limits;
    limits.codeLifeMs = qint64(codeLifeSeconds) * 1000;
    SessionBook sessions(limits);
    ErpService erp(store, sessions);
    erp.setLog(logLine);
    erp.payments().setPayDelayMs(payDelayMs);
    if (options.value(pushInbox) != QLatin1String("off"))
        erp.payments().setPushInbox(options.value(pushInbox));
    erp.payments().watchRequests(payRequests);
    // A --map-key given on the command line wins even when empty; otherwise a missing map_key in
    // the app table gives an empty key.
    const QString key =
        options.isSet(mapKey)
            ? options.value(mapKey)
            : store.object(QStringLiteral("app")).value(QStringLiteral("map_key")).toString();
    MapService map(store, key);
    const GiftPictures pictures(
        QDir(options.value(data)).absoluteFilePath(QStringLiteral("gifts")));

    // The SandboxState exists only with --keep-state; a failed restore is logged, and the freshly
    // loaded demo data is served instead.
    std::optional<SandboxState> kept;
    if (options.isSet(keepState)) {
        kept.emplace(
            store, sessions,
            QDir(options.value(state)).absoluteFilePath(QStringLiteral("demo-state.json")));
        if (!kept->restore(&error))
            logLine(QStringLiteral("erp-sandbox: %1; starting from the demo data").arg(error));
    }
    // Does nothing without --keep-state, and save errors are only logged. It is called with false
    // after each request and with true once at shutdown.
    const auto keep = [&kept](bool force) {
        QString error;
        if (kept && !kept->save(force, &error))
            logLine(QStringLiteral("erp-sandbox: ") + error);
    };

    // The callback captures locals by reference; all of them outlive the server, which is closed
    // before main returns.
    SandboxServer server(tls, [&](const HttpRequest &request) {
        HttpReply reply = routeRequest(erp, map, pictures, request);
        keep(false);
        return reply;
    });
    server.setRequestLog(logLine);
    // Installed before listening, so signals are already handled by the time the first request can
    // arrive.
    if (!installSignalPipe(app))
        return die(QStringLiteral("cannot watch signals"));
    if (!server.listen(QHostAddress::LocalHost, quint16(portNumber)))
        return die(QStringLiteral("cannot listen: ") + server.errorString());
    erp.setOrigin(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));

    // The ready line goes to stdout and is flushed at once, so a launcher reading stdout learns
    // the chosen port and the CA certificate to trust.
    const QByteArray ready =
        QStringLiteral("erp-sandbox listening on https://127.0.0.1:%1/kmapi/ ca=%2\n")
            .arg(server.serverPort())
            .arg(QFileInfo(tlsFiles.caCertificate).absoluteFilePath())
            .toUtf8();
    std::fwrite(ready.constData(), 1, size_t(ready.size()), stdout);
    std::fflush(stdout);

    const int status = app.exec();
    // Closing the server first keeps new requests from running during the forced save.
    server.close();
    keep(true);
    logLine(QStringLiteral("erp-sandbox stopped"));
    return status;
}
