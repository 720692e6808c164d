/*
 * Drives platform::NetworkAccess against local TLS test servers to check how it reuses, opens and
 * limits connections. It checks that a change (a POST) is written once whatever became of the
 * connection it was about to use, and that a read (a GET) meeting a closed kept connection is sent
 * once more. It also checks that no more than kMaxPerOrigin requests per origin are in flight,
 * with the rest waiting in order. The remaining tests cover AnswerLimits pacing, a silent first
 * address, redirects and client certificates. Each test gives TestTlsServer a handler that builds
 * an Answer for each Request, then inspects the requests and connection numbers the server
 * recorded. Time is moved with VirtualScheduler::advance, while short qWaits let socket events
 * through.
 */
#include "AnswerLimits.h"
#include "ConnectionPool.h"
#include "HostConnector.h"
#include "HttpReply.h"
#include "NetworkAccess.h"
#include "TestTlsServer.h"
#include "VirtualScheduler.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What happens to the connection a change is about to go out on.
enum class Before {
    KeptAlive,      // the host keeps it open after the first answer
    ClosedByHost,   // the host answers "Connection: close"
    IdleClosed,     // the host closes the kept connection while it is idle
    IdleReset,      // ... or resets it
    PastAnnounced,  // idle past what the host announced it keeps
    PastSeenClose,  // idle past when the host was seen to close one before
    Aborted,        // the first request was aborted mid-answer
    AnswerCutShort, // the first answer's connection ended before its body did
    ErrorAnswer,    // the first answer was an error (500), read whole
};

// What becomes of the change itself.
enum class Then { Answered, ClosedUnanswered, CutMidAnswer };

} // namespace

class TestConnectionPool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aChangeGoesOutOnce_data();
    void aChangeGoesOutOnce();
    void aReadMeetingAKeptConnectionClosedGoesOnceMore();
    void sixAtOnceAndTheRestWaitInOrder_data();
    void sixAtOnceAndTheRestWaitInOrder();
    void aHostsAnswersKeepThePaceTogether();
    void aWaitingRequestHasNoPaceYet();
    void aHostWhoseFirstAddressIsSilent_data();
    void aHostWhoseFirstAddressIsSilent();
    void redirectsOfAChange_data();
    void redirectsOfAChange();
    void theClientCertificateStaysWithItsHost();

private:
    QNetworkRequest requestTo(const QString &path, const TestTlsServer &server) const;
    QNetworkReply *get(const QString &path);
    QNetworkReply *post(const QString &path);
    static bool finish(QNetworkReply *reply);

    // The server each test talks to; m_other is a second origin, made only by the redirect and
    // certificate tests.
    std::unique_ptr<TestTlsServer> m_server;
    std::unique_ptr<TestTlsServer> m_other;
    std::unique_ptr<platform::NetworkAccess> m_network;
    // Virtual clock, made first in init and dropped last in cleanup.
    std::unique_ptr<testsupport::VirtualScheduler> m_clock;
};

void TestConnectionPool::init()
{
    // The clock is made before the server and the network, so it exists before anything that is
    // created after it.
    m_clock = std::make_unique<testsupport::VirtualScheduler>();
    m_server = std::make_unique<TestTlsServer>();
    // A server that fails to start ends init, and QtTest then skips the test function.
    QVERIFY(m_server->start());
    m_network = std::make_unique<platform::NetworkAccess>();
}

void TestConnectionPool::cleanup()
{
    // The network goes first, while both servers still listen, and the clock goes last.
    m_network.reset();
    m_other.reset();
    m_server.reset();
    m_clock.reset();
}

// Builds an https URL from the server's host and port followed directly by `path`, so a path must
// begin with '/'. The default CA list is replaced by this server's certificate alone.
QNetworkRequest TestConnectionPool::requestTo(const QString &path,
                                              const TestTlsServer &server) const
{
    QNetworkRequest request(QUrl(u"https://%1%2"_s.arg(server.hostAndPort(), path)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({server.certificate()});
    request.setSslConfiguration(tls);
    return request;
}

QNetworkReply *TestConnectionPool::get(const QString &path)
{
    return m_network->get(requestTo(path, *m_server));
}

QNetworkReply *TestConnectionPool::post(const QString &path)
{
    // A form-encoded POST with a small body: this is the "change" the tests distinguish from a GET
    // read.
    QNetworkRequest request = requestTo(path, *m_server);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/x-www-form-urlencoded"));
    return m_network->post(request, QByteArray("param=change"));
}

// Waits up to 20 s for the reply to finish. Returns false on timeout and leaves the reply alive.
bool TestConnectionPool::finish(QNetworkReply *reply)
{
    // isFinished is checked first, because a spy made after finished was emitted would wait the
    // full 20 s for nothing.
    if (!reply->isFinished() && !QSignalSpy(reply, &QNetworkReply::finished).wait(20000))
        return false;
    // deleteLater only schedules the delete, so callers can still read error() straight after
    // finish returns.
    reply->deleteLater();
    return true;
}

void TestConnectionPool::aChangeGoesOutOnce_data()
{
    // `before` shapes the connection the change is about to use; `then` shapes the change's own
    // answer.
    QTest::addColumn<Before>("before");
    QTest::addColumn<Then>("then");
    // Whether the change went out on the first request's connection.
    QTest::addColumn<bool>("sameConnection");
    // `ok` is whether the change ends with NoError; it is false whenever the change's answer does
    // not arrive whole.
    QTest::addColumn<bool>("ok");

    // Only rows that keep the first connection alive expect the change on that same connection.
    QTest::newRow("kept alive: one round trip")
        << Before::KeptAlive << Then::Answered << true << true;
    QTest::newRow("kept alive, closed unanswered: fails")
        << Before::KeptAlive << Then::ClosedUnanswered << true << false;
    QTest::newRow("kept alive, cut mid-answer: fails")
        << Before::KeptAlive << Then::CutMidAnswer << true << false;
    QTest::newRow("host closes after each answer")
        << Before::ClosedByHost << Then::Answered << false << true;
    QTest::newRow("host closes after each answer, change closed unanswered")
        << Before::ClosedByHost << Then::ClosedUnanswered << false << false;
    QTest::newRow("closed while idle: a new connection")
        << Before::IdleClosed << Then::Answered << false << true;
    QTest::newRow("reset while idle: a new connection")
        << Before::IdleReset << Then::Answered << false << true;
    QTest::newRow("closed while idle, change closed unanswered")
        << Before::IdleClosed << Then::ClosedUnanswered << false << false;
    QTest::newRow("idle past the announced time-out")
        << Before::PastAnnounced << Then::Answered << false << true;
    QTest::newRow("idle past the time the host closed one before")
        << Before::PastSeenClose << Then::Answered << false << true;
    QTest::newRow("first request aborted") << Before::Aborted << Then::Answered << false << true;
    QTest::newRow("first answer cut short")
        << Before::AnswerCutShort << Then::Answered << false << true;
    QTest::newRow("first answer an error")
        << Before::ErrorAnswer << Then::Answered << false << true;
}

// The handler shapes answers from `before` and `then`, then the test checks that exactly one POST
// reached the server, on which connection, and with what result.
void TestConnectionPool::aChangeGoesOutOnce()
{
    QFETCH(Before, before);
    QFETCH(Then, then);
    QFETCH(bool, sameConnection);
    QFETCH(bool, ok);

    // Captures the fetched values by reference; the handler only runs while this function waits in
    // finish.
    m_server->setHandler([&](const TestTlsServer::Request &request) {
        TestTlsServer::Answer answer;
        answer.body = "{}";
        answer.keepAlive = before != Before::ClosedByHost;
        if (before == Before::PastAnnounced)
            answer.keepAliveSeconds = 10;
        if (request.method == "GET" && before == Before::Aborted)
            answer.held = true;
        if (request.method == "GET" && before == Before::ErrorAnswer)
            answer.status = 500;
        if (request.method == "GET" && before == Before::AnswerCutShort) {
            // 100 bytes announced but a two-byte body and no keep-alive: the connection ends 98
            // bytes short of the body.
            answer.announcedLength = 100;
            answer.keepAlive = false;
        }
        if (request.method == "POST" && then == Then::ClosedUnanswered)
            answer.closeUnanswered = true;
        if (request.method == "POST" && then == Then::CutMidAnswer) {
            answer.announcedLength = 100;
            answer.keepAlive = false;
        }
        return answer;
    });

    // The host is first seen to close an idle connection after 10 s of virtual time. The change's
    // connection is later left idle only 8 s, yet a new one is expected.
    if (before == Before::PastSeenClose) {
        // The host is seen to close a connection idle for 10 s.
        QVERIFY(finish(get(u"/seen"_s)));
        m_clock->advance(10000);
        m_server->closeKeptConnections();
        // Waits until the pool holds no idle connection for this origin. The origin key is scheme,
        // host, port and TLS configuration, so the change cannot reuse the connection the host
        // closed.
        QTRY_COMPARE(
            m_network->pool()->idleCount({u"https"_s, u"127.0.0.1"_s, int(m_server->serverPort()),
                                          requestTo({}, *m_server).sslConfiguration()}),
            0);
    }
    // Taken after the /seen round trip, so only the first request's connection and the change's
    // are counted.
    const int connectionsBefore = m_server->connections();
    QNetworkReply *first = get(u"/first"_s);
    if (before == Before::Aborted) {
        // Aborts only once the server has the GET, so the abort lands mid-answer and not before
        // sending.
        QTRY_COMPARE(m_server->requests().size(), 1);
        first->abort();
    }
    QVERIFY(finish(first));
    switch (before) {
    case Before::PastAnnounced:
        m_clock->advance(9500);
        break;
    case Before::PastSeenClose:
        m_clock->advance(8000);
        break;
    default:
        break;
    }
    // Also an index: the request just before it, postsBefore - 1, is /first, whose connection the
    // change is compared against.
    const qsizetype postsBefore = m_server->requests().size();
    QNetworkReply *change = post(u"/change"_s);
    // The host ends the idle connection as the change is asked for: by the
    // time the change would go out the close is in the socket, and the
    // event loop has not seen it.
    if (before == Before::IdleClosed || before == Before::IdleReset)
        m_server->closeKeptConnections(before == Before::IdleReset);
    QVERIFY(finish(change));

    QList<TestTlsServer::Request> posts = m_server->requests().mid(postsBefore);
    // Keeps only POSTs, so a failed change written twice would show here as two.
    posts.removeIf([](const auto &request) { return request.method != "POST"; });
    QCOMPARE(posts.size(), 1);
    QCOMPARE(change->error() == QNetworkReply::NoError, ok);
    const int firstConnection = m_server->requests()[postsBefore - 1].connection;
    QCOMPARE(posts[0].connection == firstConnection, sameConnection);
    // One new connection when the change rode the first one, two when it needed its own.
    QCOMPARE(m_server->connections() - connectionsBefore, sameConnection ? 1 : 2);
}

// Handler: connection 1 answers /first and then closes on /again unanswered. Expected: three
// requests, with /again seen once on connection 1 and once more on connection 2.
void TestConnectionPool::aReadMeetingAKeptConnectionClosedGoesOnceMore()
{
    // The host closes every kept connection as the next request arrives on
    // it: a read goes once more, on a new connection, and is answered there.
    m_server->setHandler([](const TestTlsServer::Request &request) {
        TestTlsServer::Answer answer;
        answer.body = "{}";
        answer.keepAlive = true;
        answer.closeUnanswered = request.path == "/again" && request.connection == 1;
        return answer;
    });
    QVERIFY(finish(get(u"/first"_s)));
    QNetworkReply *read = get(u"/again"_s);
    QVERIFY(finish(read));
    QCOMPARE(read->error(), QNetworkReply::NoError);
    // /first and /again went on connection 1, and /again went once more on connection 2.
    QCOMPARE(m_server->requests().size(), 3);
    QCOMPARE(m_server->requests()[1].connection, 1);
    QCOMPARE(m_server->requests()[2].connection, 2);
}

void TestConnectionPool::sixAtOnceAndTheRestWaitInOrder_data()
{
    QTest::addColumn<bool>("changes");
    QTest::newRow("reads") << false;
    QTest::newRow("changes") << true;
}

// Nine requests whose answers are held: only kMaxPerOrigin reach the server, and the rest wait.
void TestConnectionPool::sixAtOnceAndTheRestWaitInOrder()
{
    QFETCH(bool, changes);
    m_server->setHandler([](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.body = QByteArray(1000, 'x');
        answer.keepAlive = true;
        answer.held = true;
        return answer;
    });
    QList<QNetworkReply *> replies;
    for (int i = 0; i < 9; ++i)
        replies.append(changes ? post(u"/%1"_s.arg(i)) : get(u"/%1"_s.arg(i)));
    QTRY_COMPARE(m_server->requests().size(), platform::ConnectionPool::kMaxPerOrigin);
    // The count is checked again after 100 ms, so a request arriving late still fails the test.
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), platform::ConnectionPool::kMaxPerOrigin);
    // Each answer lets the next waiting request go, in the order they came.
    while (m_server->requests().size() < replies.size() || !replies.last()->isFinished()) {
        m_server->release(1000);
        QTest::qWait(20);
    }
    for (QNetworkReply *reply : replies) {
        QVERIFY(finish(reply));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
    }
    // The waiting requests go out on the connections already open; no extra connection is opened
    // for them.
    QCOMPARE(m_server->connections(), platform::ConnectionPool::kMaxPerOrigin);
    QStringList order;
    for (const auto &request : m_server->requests())
        order.append(QString::fromLatin1(request.path));
    // The server saw the paths in the order they were asked for, for reads and changes alike.
    QCOMPARE(order, QStringList({u"/0"_s, u"/1"_s, u"/2"_s, u"/3"_s, u"/4"_s, u"/5"_s, u"/6"_s,
                                 u"/7"_s, u"/8"_s}));
}

void TestConnectionPool::aHostsAnswersKeepThePaceTogether()
{
    // Six tiles share the host's link, a seventh waits its turn: each of the
    // six is under the pace alone, the host's answers together keep it.
    m_server->setHandler([](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.body = QByteArray(48 * 1024, 't');
        answer.keepAlive = true;
        answer.held = true;
        return answer;
    });
    // One AnswerLimits watches all seven replies with a 1 MiB cap and a 30 s grace; every overrun
    // it reports is counted.
    platform::AnswerLimits limits;
    limits.maxBytes = 1 << 20;
    limits.graceMs = 30000;
    QList<QNetworkReply *> replies;
    int overruns = 0;
    for (int i = 0; i < 7; ++i) {
        replies.append(get(u"/tile%1"_s.arg(i)));
        limits.watch(replies.last(), [&overruns](platform::AnswerLimits::Overrun) { ++overruns; });
    }
    // Six are in flight and the seventh waits for a free connection.
    QTRY_COMPARE(m_server->requests().size(), 6);
    // 72 kbit/s shared by six: 1.5 KB/s each, 9 KB/s for the host; the
    // seventh alone has all of it.
    for (int second = 0; second < 200 && !replies.last()->isFinished(); ++second) {
        // The last reply is left out, so while any of the first six is still open the slow shared
        // rate is used.
        const bool shared = std::any_of(replies.begin(), replies.end() - 1,
                                        [](QNetworkReply *reply) { return !reply->isFinished(); });
        m_server->release(shared ? 1536 : 9216);
        QTest::qWait(5);
        // One virtual second per round, with up to 200 rounds.
        m_clock->advance(1000);
    }
    for (QNetworkReply *reply : replies) {
        QVERIFY(finish(reply));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
    }
    // No overruns: the host's answers are judged together, not each tile alone.
    QCOMPARE(overruns, 0);
}

// Each reply gets its own AnswerLimits. The first six have a 120 s grace and the seventh a 30 s
// one.
void TestConnectionPool::aWaitingRequestHasNoPaceYet()
{
    // Six calls with a long grace hold every connection for 40 s in
    // silence; a tile with a 30 s grace waits behind them, then is answered
    // at once.
    m_server->setHandler([](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.body = QByteArray(1024, 'c');
        answer.keepAlive = true;
        answer.held = true;
        return answer;
    });
    int overruns = 0;
    const auto count = [&overruns](platform::AnswerLimits::Overrun) { ++overruns; };
    QList<QNetworkReply *> replies;
    for (int i = 0; i < 7; ++i) {
        replies.append(get(u"/%1"_s.arg(i)));
        platform::AnswerLimits limits;
        limits.maxBytes = 1 << 20;
        limits.graceMs = i < 6 ? 120000 : 30000;
        limits.watch(replies.last(), count);
    }
    // The seventh is still waiting for a connection here, so no bytes for it have been asked of
    // the server.
    QTRY_COMPARE(m_server->requests().size(), 6);
    // 40 s of silence: past the seventh's 30 s grace, yet it must not overrun, since it had not
    // gone out.
    m_clock->advance(40000);
    // Releases 1 KB per round, with up to 500 rounds, until the seventh has finished.
    for (int round = 0; round < 500 && !replies.last()->isFinished(); ++round) {
        m_server->release(1024);
        QTest::qWait(10);
    }
    for (QNetworkReply *reply : replies) {
        QVERIFY(finish(reply));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
    }
    QCOMPARE(overruns, 0);
}

void TestConnectionPool::aHostWhoseFirstAddressIsSilent_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("a read") << false;
    QTest::newRow("a change") << true;
}

void TestConnectionPool::aHostWhoseFirstAddressIsSilent()
{
    // localhost as a dual-stack host on a broken network: its first
    // address takes no connection and says nothing (a listener whose queue
    // is full drops every SYN), the second serves.
    QFETCH(bool, change);
    const quint16 port = m_server->serverPort();
    m_server->close();
    QVERIFY(m_server->listen(QHostAddress::LocalHost, port));
    QTcpServer silent;
    silent.setListenBacklogSize(0);
    QVERIFY(silent.listen(QHostAddress(u"127.0.0.2"_s), port));
    silent.pauseAccepting();
    QTcpSocket filler;
    filler.connectToHost(QHostAddress(u"127.0.0.2"_s), port);
    QVERIFY(filler.waitForConnected(5000));
    platform::HostConnector::setTestAddresses(
        u"localhost"_s, {QHostAddress(u"127.0.0.2"_s), QHostAddress::LocalHost});
    // Clears the test addresses on every exit from this function, including an early return from a
    // failed QVERIFY.
    const auto forget = qScopeGuard([] { platform::HostConnector::clearTestAddresses(); });
    m_server->setHandler([](const TestTlsServer::Request &) {
        // Aggregate order is status, content type and body, as the 307 answers elsewhere show.
        return TestTlsServer::Answer{200, "application/json", "{}"};
    });

    QNetworkRequest request = requestTo(u"/call"_s, *m_server);
    // The host name is switched to localhost so the connector's test addresses are used; the TLS
    // configuration from requestTo stays.
    request.setUrl(QUrl(u"https://localhost:%1/call"_s.arg(port)));
    QNetworkReply *reply =
        change ? m_network->post(request, QByteArray("param=change")) : m_network->get(request);
    QTest::qWait(100);
    // After 100 ms nothing has reached the server, so the first attempt is still stuck on
    // 127.0.0.2.
    QCOMPARE(m_server->requests().size(), 0);
    // Reached on the second address within a second.
    for (int step = 0; step < 4 && !reply->isFinished(); ++step) {
        m_clock->advance(250);
        QTest::qWait(100);
    }
    QVERIFY(finish(reply));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    // Exactly one request reached the server, however the change was routed.
    QCOMPARE(m_server->requests().size(), 1);
}

void TestConnectionPool::redirectsOfAChange_data()
{
    QTest::addColumn<QByteArray>("verb");
    // "self" redirects to /done on the same server, "loop" to /again over and over, "other" to
    // m_other, and "http" to plain http on the same host and port.
    QTest::addColumn<QString>("where"); // "self", "loop", "other", "http"
    QTest::addColumn<int>("sent");      // how often the server saw the request
    QTest::addColumn<int>("error");

    QTest::newRow("change within its origin")
        << QByteArray("POST") << u"self"_s << 2 << int(QNetworkReply::NoError);
    // The loop is written kMaxChangeRedirects + 1 times, once for the start and once per followed
    // redirect, then refused.
    QTest::newRow("change in a loop: written a few times, then refused")
        << QByteArray("POST") << u"loop"_s << platform::HttpReply::kMaxChangeRedirects + 1
        << int(QNetworkReply::TooManyRedirectsError);
    QTest::newRow("change to another https host: refused, not carried there")
        << QByteArray("POST") << u"other"_s << 1 << int(QNetworkReply::InsecureRedirectError);
    QTest::newRow("change to plain http: refused")
        << QByteArray("POST") << u"http"_s << 1 << int(QNetworkReply::InsecureRedirectError);
    QTest::newRow("read to plain http: refused")
        << QByteArray("GET") << u"http"_s << 1 << int(QNetworkReply::InsecureRedirectError);
    // For a GET, `sent` counts only the first server; the followed request at m_other is not
    // counted.
    QTest::newRow("read to another https host: followed")
        << QByteArray("GET") << u"other"_s << 1 << int(QNetworkReply::NoError);
}

void TestConnectionPool::redirectsOfAChange()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, where);
    QFETCH(int, sent);
    QFETCH(int, error);

    m_other = std::make_unique<TestTlsServer>();
    QVERIFY(m_other->start());
    m_other->setHandler([](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "application/json", "{}"};
    });
    // The same certificate, another port: another origin.
    const QByteArray other = "https://localhost:" + QByteArray::number(m_other->serverPort());
    m_server->setHandler([&](const TestTlsServer::Request &request) {
        // Every path but /done gets a 307, which keeps the method and body when followed.
        TestTlsServer::Answer answer{307, "text/plain", "moved"};
        if (request.path == "/done")
            return TestTlsServer::Answer{200, "application/json", "{}"};
        if (where == u"self")
            answer.location = "/done";
        else if (where == u"loop")
            answer.location = "/again";
        else if (where == u"other")
            answer.location = other + "/elsewhere";
        else
            answer.location = "http://" + m_server->hostAndPort().toLatin1() + "/done";
        return answer;
    });
    QNetworkRequest request = requestTo(u"/start"_s, *m_server);
    QSslConfiguration tls = request.sslConfiguration();
    // Trusts both servers, so an https redirect fails only on the pool's own rules and not on TLS.
    tls.setCaCertificates({m_server->certificate(), m_other->certificate()});
    request.setSslConfiguration(tls);
    QNetworkReply *reply = verb == "POST" ? m_network->post(request, QByteArray("param=change"))
                                          : m_network->get(request);
    QVERIFY(finish(reply));
    QCOMPARE(int(reply->error()), error);
    const int atOther = int(m_other->requests().size());
    // For a POST the requests at m_other are added in, and the next check requires them to be
    // zero: a change is never carried to another origin.
    QCOMPARE(int(m_server->requests().size()) + (verb == "GET" ? 0 : atOther), sent);
    if (verb == "POST")
        QCOMPARE(atOther, 0);
}

void TestConnectionPool::theClientCertificateStaysWithItsHost()
{
    // A read that the ERP's host sends elsewhere goes there without the
    // certificate that the ERP's connections present.
    QSslCertificate clientCertificate;
    QSslKey clientKey;
    QVERIFY(makeSelfSignedCertificate(&clientCertificate, &clientKey));
    // m_server only accepts connections that present this certificate.
    m_server->requireClientCertificate({clientCertificate});
    m_other = std::make_unique<TestTlsServer>();
    QVERIFY(m_other->start());
    m_other->setHandler([](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "application/json", "{}"};
    });
    const QByteArray other = "https://localhost:" + QByteArray::number(m_other->serverPort());
    m_server->setHandler([&](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer{307, "text/plain", "moved"};
        answer.location = other + "/picture";
        return answer;
    });
    QNetworkRequest request = requestTo(u"/picture"_s, *m_server);
    QSslConfiguration tls = request.sslConfiguration();
    tls.setCaCertificates({m_server->certificate(), m_other->certificate()});
    // The request carries the client certificate and key for its own host.
    tls.setLocalCertificate(clientCertificate);
    tls.setPrivateKey(clientKey);
    request.setSslConfiguration(tls);
    QNetworkReply *reply = m_network->get(request);
    QVERIFY(finish(reply));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(m_server->requests().size(), 1);
    // The first server got the certificate, while the read redirected to m_other arrived without
    // one.
    QVERIFY(!m_server->requests()[0].clientCertificate.isNull());
    QCOMPARE(m_other->requests().size(), 1);
    QVERIFY(m_other->requests()[0].clientCertificate.isNull());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestConnectionPool)
#include "tst_connection_pool.moc"
