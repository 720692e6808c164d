// Round trips over a slow network: the app's client (NetworkAccess, through
// its QNetworkAccessManager API) against one kept-alive connection doing the
// same calls, through a relay on 127.0.0.1 that delays every piece 20 ms
// each way (a 40 ms round trip, and one more for a new connection's TCP
// handshake). Each iteration runs the client's round and then the kept
// connection's, both after one round not timed (which lets the client open
// what it keeps, and the kept connection make its handshake). About 15 s:
//
//   build/default/bench/bench_round_trips [--benchmark_filter=ThreeIcons]
//
// - BM_ErpCallsInARow: five ERP calls (a POST each, the next sent when the
//   answer to the last has come) to a small keep-alive HTTPS server of the
//   benchmark's own. The kept connection costs one round trip a call; a
//   connection opened per call costs three (TCP, TLS, the call).
//   Goal: vsKept at most 1.2.
// - BM_ListThenThreeIcons: a list (a POST), then its three icons asked at
//   once (three GETs of small pictures); the kept connection sends the three
//   one behind the other without waiting (pipelined), one round trip as
//   three connections already open would take. Goal: vsKept at most 1.3.
// - BM_ThirtyPicturesAtOnce: thirty pictures asked at once by a client that
//   has no connection yet (a new NetworkAccess each iteration).
//   `connections` is how many the relay accepted for them, against the
//   kept connection's one. Goal: at most 6. No time is compared here: six
//   connections take five round trips for thirty pictures, one connection
//   sending them all without waiting takes one, and neither is the goal.
// - BM_ErpCallsInARow_Sandbox: the five calls against the erp-sandbox
//   started as a process and signed in, to show that its side keeps
//   connections as the test server does (the kept connection fails the
//   run if the sandbox closes it).
//
// Counters: client_ms and kept_ms, one round each (client_ms is also the
// iteration's time); vsKept, the client's total time over the kept
// connection's; connections (and connections_max), what the relay accepted
// in a client round: a client that keeps its connections opens none once
// the round not timed has opened them.
//
// The stale kept connection (a change that meets a connection the server
// has just closed) is measured by measure_stale_connections (see its top
// comment), not here: it takes minutes of idle gaps around the sandbox's
// 30 s time-out.
#include "DelayRelay.h"
#include "ErpCall.h"
#include "HttpResponseParser.h"
#include "NetworkAccess.h"
#include "SandboxServer.h"
#include "SandboxSession.h"
#include "TestTlsServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

constexpr int kDelayMs = 20;
constexpr int kCallsInARow = 5;
constexpr int kPictures = 30;
// Anything not done in this time is a failed iteration, never a hang.
constexpr int kWaitMs = 10000;

// A 23 x 18 point ticket icon at three pixels a point, as the owner list shows.
QByteArray iconPng(int index)
{
    QImage image(69, 54, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv(index * 37 % 360, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString iconPath(int index)
{
    return QStringLiteral("/icons/%1.png").arg(index);
}

// A server working in a thread of its own, as a host would: the client's
// work and the server's never wait for each other.
class ServerThread
{
public:
    ServerThread(QObject *server, const std::function<bool()> &start)
    {
        server->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, server, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(
            server, [&] { m_started = start(); }, Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    bool started() const { return m_started; }

private:
    QThread m_thread;
    bool m_started = false;
};

// The relay in front of a port, in its own thread.
class SlowLine
{
public:
    explicit SlowLine(quint16 target)
        : m_relay(new DelayRelay(target, kDelayMs)), m_thread(m_relay, [this] {
              if (!m_relay->start())
                  return false;
              m_port = m_relay->serverPort();
              return true;
          })
    {}
    bool started() const { return m_thread.started(); }
    quint16 port() const { return m_port; }
    int accepted() const { return m_relay->acceptedConnections(); }

private:
    DelayRelay *m_relay;
    quint16 m_port = 0;
    ServerThread m_thread;
};

// The benchmark's own HTTPS host: the sandbox's keep-alive server (which
// closes a connection after 30 s of quiet) answering every POST with a
// short ERP answer and GET /icons/<n>.png with an icon.
class TestHost
{
public:
    TestHost()
    {
        QSslCertificate certificate;
        QSslKey key;
        if (!makeSelfSignedCertificate(&certificate, &key))
            return;
        QSslConfiguration served = QSslConfiguration::defaultConfiguration();
        served.setLocalCertificate(certificate);
        served.setPrivateKey(key);
        served.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls.setCaCertificates({certificate});
        QHash<QString, QByteArray> icons;
        for (int i = 0; i < kPictures; ++i)
            icons.insert(iconPath(i), iconPng(i));
        auto *server = new SandboxServer(served, [icons](const HttpRequest &request) {
            if (request.method == "POST")
                return HttpReply{200, R"({"code":0,"msg":"提交成功","data":{}})", {}};
            if (request.method == "GET" && icons.contains(request.path))
                return HttpReply{200, icons.value(request.path), {}, "image/png"};
            return HttpReply{404, R"({"code":404,"msg":"Not Found","data":{}})", {}};
        });
        m_thread = std::make_unique<ServerThread>(server, [this, server] {
            if (!server->listen(QHostAddress::LocalHost, 0))
                return false;
            m_port = server->serverPort();
            return true;
        });
    }
    bool started() const { return m_thread && m_thread->started(); }
    quint16 port() const { return m_port; }
    QSslConfiguration tls() const { return m_tls; }

private:
    QSslConfiguration m_tls;
    quint16 m_port = 0;
    std::unique_ptr<ServerThread> m_thread;
};

// Where a benchmark's calls go: the relay's port, the TLS that trusts the
// host behind it, and the form body of the n-th call.
struct Route
{
    quint16 port = 0;
    QSslConfiguration tls;
    std::function<QByteArray(int)> body;
};

QUrl urlAt(quint16 port, const QString &path)
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(path));
}

// Runs the event loop until every reply has finished; false after kWaitMs.
bool waitForAll(const QList<QNetworkReply *> &replies)
{
    QEventLoop loop;
    qsizetype left = replies.size();
    for (QNetworkReply *reply : replies)
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
            if (--left == 0)
                loop.quit();
        });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    if (left > 0)
        loop.exec();
    return left == 0;
}

// Reads every reply; false unless each came whole, with status 200 and a
// body `good` accepts. The replies are deleted.
bool takeAll(const QList<QNetworkReply *> &replies,
             const std::function<bool(const QByteArray &)> &good)
{
    const bool finished = waitForAll(replies);
    bool ok = finished;
    for (QNetworkReply *reply : replies) {
        ok = ok && reply->error() == QNetworkReply::NoError &&
             reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
             good(reply->readAll());
        if (finished)
            reply->deleteLater();
        else
            delete reply;
    }
    return ok;
}

bool isErpSuccess(const QByteArray &body)
{
    return erpAnswerCode(body) == 0;
}

bool isPicture(const QByteArray &body)
{
    return body.startsWith("\x89PNG");
}

// The app's client, one round of each kind.
class ClientRounds
{
public:
    explicit ClientRounds(const Route &route) : m_route(route) {}

    bool callsInARow(int calls)
    {
        for (int i = 0; i < calls; ++i) {
            QNetworkReply *reply = m_network.post(
                erpCallRequest(urlAt(m_route.port, QStringLiteral("/kmapi/")), m_route.tls),
                m_route.body(m_serial++));
            if (!takeAll({reply}, isErpSuccess))
                return false;
        }
        return true;
    }
    bool picturesAtOnce(int count)
    {
        QList<QNetworkReply *> replies;
        for (int i = 0; i < count; ++i) {
            QNetworkRequest request(urlAt(m_route.port, iconPath(i)));
            request.setTransferTimeout(kWaitMs);
            request.setSslConfiguration(m_route.tls);
            replies.append(m_network.get(request));
        }
        return takeAll(replies, isPicture);
    }

private:
    Route m_route;
    platform::NetworkAccess m_network;
    int m_serial = 0;
};

// The baseline: one QSslSocket kept open, HTTP/1.1 requests written to it
// one behind the other, the answers read in their order.
class KeptConnection
{
public:
    explicit KeptConnection(const Route &route) : m_route(route)
    {
        m_socket.setSslConfiguration(route.tls);
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), route.port);
        m_open = m_socket.waitForEncrypted(kWaitMs);
    }
    bool callsInARow(int calls)
    {
        for (int i = 0; i < calls; ++i) {
            const QByteArray body = m_route.body(m_serial++);
            const QByteArray request =
                "POST /kmapi/ HTTP/1.1\r\nHost: " + host() +
                "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body;
            if (!exchange({request}, isErpSuccess))
                return false;
        }
        return true;
    }
    bool picturesAtOnce(int count)
    {
        QList<QByteArray> requests;
        for (int i = 0; i < count; ++i)
            requests.append("GET " + iconPath(i).toLatin1() + " HTTP/1.1\r\nHost: " + host() +
                            "\r\n\r\n");
        return exchange(requests, isPicture);
    }

private:
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(m_route.port); }

    bool exchange(const QList<QByteArray> &requests,
                  const std::function<bool(const QByteArray &)> &good)
    {
        if (!m_open)
            return false;
        m_socket.write(requests.join());
        qsizetype answered = 0;
        bool failed = false;
        QEventLoop loop;
        const auto read = [&] {
            m_unread += m_socket.readAll();
            while (!failed && answered < requests.size() && !m_unread.isEmpty()) {
                const qsizetype used = m_parser.feed(m_unread.constData(), m_unread.size(), m_body);
                m_unread.remove(0, used);
                if (m_parser.state() == platform::HttpResponseParser::State::Failed)
                    failed = true;
                if (m_parser.state() != platform::HttpResponseParser::State::Done)
                    break;
                failed = m_parser.status() != 200 || !m_parser.keepAlive() || !good(m_body);
                ++answered;
                m_parser = platform::HttpResponseParser();
                m_body.clear();
            }
            if (failed || answered == requests.size())
                loop.quit();
        };
        QObject::connect(&m_socket, &QIODevice::readyRead, &loop, read);
        QObject::connect(&m_socket, &QAbstractSocket::disconnected, &loop, [&] {
            failed = true;
            loop.quit();
        });
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_open = m_open && !failed && answered == requests.size();
        return m_open;
    }

    Route m_route;
    QSslSocket m_socket;
    bool m_open = false;
    int m_serial = 0;
    QByteArray m_unread;
    platform::HttpResponseParser m_parser;
    QByteArray m_body;
};

// What a benchmark adds up over its iterations.
class Tally
{
public:
    void add(qint64 clientNs, qint64 keptNs, int connections)
    {
        m_clientNs += clientNs;
        m_keptNs += keptNs;
        m_connections += connections;
        m_maxConnections = qMax(m_maxConnections, connections);
        ++m_rounds;
    }
    void report(benchmark::State &state) const
    {
        if (m_rounds == 0)
            return;
        state.counters["client_ms"] = double(m_clientNs) / 1e6 / m_rounds;
        state.counters["connections"] = double(m_connections) / m_rounds;
        state.counters["connections_max"] = m_maxConnections;
        if (m_keptNs > 0) {
            state.counters["kept_ms"] = double(m_keptNs) / 1e6 / m_rounds;
            state.counters["vsKept"] = double(m_clientNs) / double(m_keptNs);
        }
    }

private:
    qint64 m_clientNs = 0;
    qint64 m_keptNs = 0;
    int m_connections = 0;
    int m_maxConnections = 0;
    int m_rounds = 0;
};

// Times one round: its nanoseconds, or -1 when it failed.
qint64 timed(const std::function<bool()> &round)
{
    QElapsedTimer clock;
    clock.start();
    const bool ok = round();
    return ok ? clock.nsecsElapsed() : -1;
}

// The client's round against the kept connection's, each iteration, after
// one of each not timed.
void compareRounds(benchmark::State &state, const SlowLine &line,
                   const std::function<bool()> &clientRound, const std::function<bool()> &keptRound)
{
    if (!clientRound() || !keptRound()) {
        state.SkipWithError("the round not timed failed");
        return;
    }
    Tally tally;
    for (auto _ : state) {
        const int before = line.accepted();
        const qint64 clientNs = timed(clientRound);
        const int connections = line.accepted() - before;
        const qint64 keptNs = timed(keptRound);
        if (clientNs < 0 || keptNs < 0) {
            state.SkipWithError(clientNs < 0 ? "a request of the client failed"
                                             : "a request on the kept connection failed");
            return;
        }
        state.SetIterationTime(double(clientNs) / 1e9);
        tally.add(clientNs, keptNs, connections);
    }
    tally.report(state);
}

void callsInARow(benchmark::State &state, const SlowLine &line, const Route &route)
{
    ClientRounds client(route);
    KeptConnection kept(route);
    compareRounds(
        state, line, [&] { return client.callsInARow(kCallsInARow); },
        [&] { return kept.callsInARow(kCallsInARow); });
}

Route testHostRoute(const TestHost &host, const SlowLine &line)
{
    // The test host takes any form; the session is one the ERP could have
    // given, so that the body is as long as a signed call's.
    return {line.port(), host.tls(), [](int serial) {
                return erpCallBody(categorizeParams(serial), QStringLiteral("5f2b8c1e9a7d4e3f"),
                                   QStringLiteral("c0ffee00c0ffee00"));
            }};
}

void BM_ErpCallsInARow(benchmark::State &state)
{
    TestHost host;
    SlowLine line(host.port());
    if (!host.started() || !line.started()) {
        state.SkipWithError("no test server or relay");
        return;
    }
    callsInARow(state, line, testHostRoute(host, line));
}
BENCHMARK(BM_ErpCallsInARow)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ListThenThreeIcons(benchmark::State &state)
{
    TestHost host;
    SlowLine line(host.port());
    if (!host.started() || !line.started()) {
        state.SkipWithError("no test server or relay");
        return;
    }
    const Route route = testHostRoute(host, line);
    ClientRounds client(route);
    KeptConnection kept(route);
    compareRounds(
        state, line, [&] { return client.callsInARow(1) && client.picturesAtOnce(3); },
        [&] { return kept.callsInARow(1) && kept.picturesAtOnce(3); });
}
BENCHMARK(BM_ListThenThreeIcons)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ThirtyPicturesAtOnce(benchmark::State &state)
{
    TestHost host;
    SlowLine line(host.port());
    if (!host.started() || !line.started()) {
        state.SkipWithError("no test server or relay");
        return;
    }
    const Route route = testHostRoute(host, line);
    // The process's first TLS connection loads the system's certificates,
    // whoever makes it: done here, before anything is counted.
    if (!ClientRounds(route).picturesAtOnce(1)) {
        state.SkipWithError("the warm-up round failed");
        return;
    }
    Tally tally;
    for (auto _ : state) {
        const int before = line.accepted();
        qint64 clientNs = 0;
        {
            ClientRounds client(route);
            clientNs = timed([&] { return client.picturesAtOnce(kPictures); });
        }
        const int connections = line.accepted() - before;
        if (clientNs < 0) {
            state.SkipWithError("a picture of the client failed");
            return;
        }
        state.SetIterationTime(double(clientNs) / 1e9);
        tally.add(clientNs, 0, connections);
    }
    tally.report(state);
}
BENCHMARK(BM_ThirtyPicturesAtOnce)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ErpCallsInARow_Sandbox(benchmark::State &state)
{
    SandboxSession sandbox;
    QString error;
    {
        platform::NetworkAccess signIn;
        if (!sandbox.start(signIn, &error)) {
            state.SkipWithError(qPrintable(QStringLiteral("no sandbox: ") + error));
            return;
        }
    }
    SlowLine line(sandbox.port());
    if (!line.started()) {
        state.SkipWithError("no relay");
        return;
    }
    const Route route{line.port(), sandbox.tls(), [&sandbox](int serial) {
                          return sandbox.callBody(categorizeParams(serial));
                      }};
    callsInARow(state, line, route);
    sandbox.stop();
}
BENCHMARK(BM_ErpCallsInARow_Sandbox)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
