// How often a change fails because the kept connection it went out on turned
// out to be closed: the erp-sandbox closes a connection after 30 s of quiet,
// and a client that keeps its connections may send a change on one just as
// the sandbox closes it. Not a benchmark and not run by CI; about nine
// minutes of real time:
//
//   build/default/bench/measure_stale_connections
//       [--clients 8] [--calls 128] [--gap-from 25] [--gap-to 35]
//
// It starts the sandbox as a process (127.0.0.1 only), signs in, and has
// `clients` independent clients (a NetworkAccess each, all in one session)
// make `calls` changes between them (a ticket categorised, a POST): each
// client's first at a random moment within 5 s, each next one after an idle
// gap drawn evenly from gap-from to gap-to seconds, counted from the answer
// to its last. The whole run stops after 10 minutes at the latest.
//
// It prints the calls made; those that succeeded; those that failed with the
// transport failure (the connection failed under the request: no HTTP status,
// no time-out), by Qt's error name; those that failed otherwise (a time-out,
// an HTTP status, an ERP refusal); and any not finished when the run
// stopped. A client that opens a connection per request never meets a
// closed one: it shows no transport failure.
#include "ConnectionPool.h"
#include "ErpCall.h"
#include "NetworkAccess.h"
#include "SandboxSession.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kFirstCallWithinMs = 5000;
constexpr int kRunLimitMs = 10 * 60 * 1000;

struct Tally
{
    int calls = 0;
    int succeeded = 0;
    // Calls that went out on a connection kept from an earlier one.
    int onKept = 0;
    QMap<QString, int> transport;
    QMap<QString, int> other;
};

// One client: its own network access (so its own connections), `calls`
// changes one after another with idle gaps between them.
class Caller : public QObject
{
    Q_OBJECT

public:
    Caller(const SandboxSession &sandbox, int calls, int gapFromMs, int gapToMs, Tally &tally)
        : m_sandbox(sandbox), m_left(calls), m_gapFromMs(gapFromMs), m_gapToMs(gapToMs),
          m_tally(tally)
    {
        m_next.setSingleShot(true);
        connect(&m_next, &QTimer::timeout, this, &Caller::call);
    }
    void start(int firstAfterMs) { m_next.start(firstAfterMs); }
    bool done() const { return m_left == 0; }

signals:
    void finished();

private:
    void call()
    {
        static int serial = 0;
        const QUrl url(QStringLiteral("https://127.0.0.1:%1/kmapi/").arg(m_sandbox.port()));
        const int opened = m_network.pool()->openedCount();
        QNetworkReply *reply = m_network.post(erpCallRequest(url, m_sandbox.tls()),
                                              m_sandbox.callBody(categorizeParams(++serial)));
        ++m_tally.calls;
        connect(reply, &QNetworkReply::finished, this, [this, reply, opened] {
            if (m_network.pool()->openedCount() == opened)
                ++m_tally.onKept;
            answered(reply);
        });
    }
    void answered(QNetworkReply *reply)
    {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString name = QString::fromLatin1(
            QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error()));
        // As the app's request layer sorts them: a time-out and an HTTP
        // status are failures of their own; any other error of the reply
        // is the transport's.
        if (reply->error() == QNetworkReply::OperationCanceledError)
            ++m_tally.other[QStringLiteral("time-out")];
        else if (status != 0 && (status < 200 || status > 299))
            ++m_tally.other[QStringLiteral("HTTP status %1").arg(status)];
        else if (reply->error() != QNetworkReply::NoError)
            ++m_tally.transport[name];
        else if (const int code = erpAnswerCode(reply->readAll()); code != 0)
            ++m_tally.other[QStringLiteral("ERP code %1").arg(code)];
        else
            ++m_tally.succeeded;
        if (reply->error() != QNetworkReply::NoError)
            std::fprintf(stderr, "call failed: %s (%s)\n", qPrintable(name),
                         qPrintable(reply->errorString()));
        if (--m_left == 0) {
            emit finished();
            return;
        }
        m_next.start(int(QRandomGenerator::global()->bounded(m_gapFromMs, m_gapToMs + 1)));
    }

    const SandboxSession &m_sandbox;
    platform::NetworkAccess m_network;
    QTimer m_next;
    int m_left;
    int m_gapFromMs;
    int m_gapToMs;
    Tally &m_tally;
};

void printKinds(const QMap<QString, int> &kinds)
{
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        std::printf("  %s: %d\n", qPrintable(it.key()), it.value());
}

int sum(const QMap<QString, int> &kinds)
{
    int total = 0;
    for (const int count : kinds)
        total += count;
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Counts changes that fail on a kept connection the erp-sandbox closed."));
    options.addHelpOption();
    const QCommandLineOption clientsOption(QStringLiteral("clients"),
                                           QStringLiteral("Independent clients (1 to 32)."),
                                           QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption callsOption(QStringLiteral("calls"),
                                         QStringLiteral("Changes made in all (1 to 1000)."),
                                         QStringLiteral("N"), QStringLiteral("128"));
    const QCommandLineOption gapFromOption(QStringLiteral("gap-from"),
                                           QStringLiteral("Shortest idle gap, seconds."),
                                           QStringLiteral("S"), QStringLiteral("25"));
    const QCommandLineOption gapToOption(QStringLiteral("gap-to"),
                                         QStringLiteral("Longest idle gap, seconds."),
                                         QStringLiteral("S"), QStringLiteral("35"));
    options.addOptions({clientsOption, callsOption, gapFromOption, gapToOption});
    options.process(app);
    const int clients = options.value(clientsOption).toInt();
    const int calls = options.value(callsOption).toInt();
    const double gapFrom = options.value(gapFromOption).toDouble();
    const double gapTo = options.value(gapToOption).toDouble();
    if (clients < 1 || clients > 32 || calls < clients || calls > 1000 || gapFrom < 0 ||
        gapTo < gapFrom || gapTo > 120) {
        std::fprintf(stderr, "clients 1 to 32, calls from clients to 1000, "
                             "0 <= gap-from <= gap-to <= 120\n");
        return 2;
    }

    SandboxSession sandbox;
    QString error;
    {
        platform::NetworkAccess signIn;
        if (!sandbox.start(signIn, &error)) {
            std::fprintf(stderr, "no sandbox: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("%d clients, %d changes, idle gaps of %g to %g s, at most %d minutes\n", clients,
                calls, gapFrom, gapTo, kRunLimitMs / 60000);
    std::fflush(stdout);

    Tally tally;
    QEventLoop loop;
    int running = clients;
    std::vector<std::unique_ptr<Caller>> callers;
    for (int i = 0; i < clients; ++i) {
        const int share = calls / clients + (i < calls % clients ? 1 : 0);
        callers.push_back(std::make_unique<Caller>(sandbox, share, int(gapFrom * 1000),
                                                   int(gapTo * 1000), tally));
        QObject::connect(callers.back().get(), &Caller::finished, &loop, [&] {
            if (--running == 0)
                loop.quit();
        });
        callers.back()->start(int(QRandomGenerator::global()->bounded(kFirstCallWithinMs)));
    }
    QTimer::singleShot(kRunLimitMs, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    loop.exec();
    const qint64 elapsedMs = clock.elapsed();
    // Whatever is still out is left unfinished, its reply going with its client.
    const int transport = sum(tally.transport);
    const int other = sum(tally.other);
    const int unfinished = tally.calls - tally.succeeded - transport - other;
    callers.clear();
    sandbox.stop();

    std::printf("calls: %d (in %.1f minutes)\n", tally.calls, double(elapsedMs) / 60000);
    std::printf("on a kept connection: %d\n", tally.onKept);
    std::printf("succeeded: %d\n", tally.succeeded);
    std::printf("failed with the transport failure: %d\n", transport);
    printKinds(tally.transport);
    std::printf("failed otherwise: %d\n", other);
    printKinds(tally.other);
    if (unfinished > 0 || tally.calls < calls)
        std::printf("not finished when the run stopped: %d (and %d never made)\n", unfinished,
                    calls - tally.calls);
    return 0;
}

#include "measure_stale_connections.moc"
