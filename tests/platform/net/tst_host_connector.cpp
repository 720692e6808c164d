/*
 * Tests of HostConnector's address racing: the order it tries addresses in, which loopback address
 * wins and when, host name checks on a TLS winner, and what cancel() leaves behind. LoopbackPlaces
 * opens one listener per row address, all on a single port, and setTestAddresses() makes a name
 * resolve to those addresses in row order. Outcome records each connected, failed and sslErrors
 * signal together with the time on the VirtualScheduler. settle() moves that virtual clock one
 * connector step at a time, and only after a short real wait has gone unanswered. Before counting
 * sockets, deleteDropped() flushes deferred deletes so that sockets dropped with deleteLater() are
 * gone.
 */
#include "HostConnector.h"
#include "TestTlsServer.h"
#include "VirtualScheduler.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using platform::HostConnector;
using testsupport::VirtualScheduler;

namespace {

// The name the tests' addresses are given under.
const QString kDualHost = QStringLiteral("dual.test");

// A row's places or addresses, written "a, b, c".
QStringList listed(const QString &text)
{
    // SkipEmptyParts makes an empty row give an empty list, so the "unknown name" row resolves to
    // no addresses at all.
    return text.split(u", "_s, Qt::SkipEmptyParts);
}

// Reports whether this machine can bind the IPv6 loopback.
bool hasIpv6Loopback()
{
    QTcpServer probe;
    // Port 0 takes any free port, and the probe server closes again when it goes out of scope.
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

// Loopback addresses on one port, each doing what a row says of it:
//   "serves"  accepts connections (and says nothing on them);
//   "tls"     the TLS test server, its certificate for 127.0.0.1 and localhost;
//   "silent"  never answers: its accept queue is full, so the kernel drops
//             every SYN and the connecting side hears nothing;
//   "refuses" nothing listens, so a connection is refused at once.
class LoopbackPlaces
{
public:
    bool open(const QStringList &places)
    {
        // Keeps the port for the rows whose addresses all refuse.
        if (!m_keeper.listen(QHostAddress(QStringLiteral("127.0.0.254")), 0))
            return false;
        // Every later listener binds this same port, so the connector needs one port for all of a
        // name's addresses.
        const quint16 port = m_keeper.serverPort();
        for (const QString &place : places) {
            const QHostAddress address(place.section(u' ', 0, 0));
            const QString role = place.section(u' ', 1);
            // Every place is appended, "refuses" ones too, so addresses() follows the row's order.
            m_addresses.append(address);
            if (role == QLatin1String("serves")) {
                m_servers.push_back(std::make_unique<QTcpServer>());
                // Different loopback addresses can each listen on the shared port.
                if (!m_servers.back()->listen(address, port))
                    return false;
            } else if (role == QLatin1String("tls")) {
                // start() runs before close() and listen() move the server onto the row's address
                // and the shared port; its certificate() stays the one the tests trust.
                m_tls = std::make_unique<TestTlsServer>();
                if (!m_tls->start())
                    return false;
                m_tls->close();
                if (!m_tls->listen(address, port))
                    return false;
            } else if (role == QLatin1String("silent")) {
                auto server = std::make_unique<QTcpServer>();
                // With a backlog of 0 the kernel queues one connection, and the filler below takes
                // that place.
                server->setListenBacklogSize(0);
                if (!server->listen(address, port))
                    return false;
                // Paused, the server never accepts the filler, so the queue stays full.
                server->pauseAccepting();
                // A backlog of 0 holds one connection nobody takes; with it
                // there, the queue is full.
                auto filler = std::make_unique<QTcpSocket>();
                filler->connectToHost(address, port);
                // This waits up to 5 s of real time, not of the virtual clock.
                if (!filler->waitForConnected(5000))
                    return false;
                // Both are kept for the object's lifetime: dropping the filler would free the
                // queue and let the address answer.
                m_servers.push_back(std::move(server));
                m_fillers.push_back(std::move(filler));
            } else if (role != QLatin1String("refuses")) {
                return false;
            }
        }
        // Set only after every place opened.
        m_port = port;
        return true;
    }
    quint16 port() const { return m_port; }
    QList<QHostAddress> addresses() const { return m_addresses; }
    TestTlsServer *tlsServer() const { return m_tls.get(); }
    // The first "serves" or "silent" server in row order; a "tls" server is not counted here. Null
    // when there is none.
    QTcpServer *firstServer() const { return m_servers.empty() ? nullptr : m_servers[0].get(); }

private:
    QTcpServer m_keeper;
    quint16 m_port = 0;
    QList<QHostAddress> m_addresses;
    std::vector<std::unique_ptr<QTcpServer>> m_servers;
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
    std::unique_ptr<TestTlsServer> m_tls;
};

// What the connector told, and when on the test's clock.
struct Outcome
{
    // Counts connected and failed together; the tests expect exactly 1.
    int told = 0;
    // Takes ownership of the socket handed over by connected.
    std::unique_ptr<QAbstractSocket> socket;
    bool encryptedWhenTold = false;
    // -1 means no failure was told.
    int error = -1;
    QString text;
    // -1 means nothing was told.
    qint64 atMs = -1;
    // Every error from every sslErrors emission, in order.
    QList<QSslError::SslError> sslErrors;

    // The connector is the context of each connection, so the lambdas are disconnected once it is
    // destroyed. They capture this and the clock by reference, so both must stay alive while the
    // connector can still emit.
    void watch(HostConnector &connector, const VirtualScheduler &clock, bool ignoreMismatch)
    {
        QObject::connect(&connector, &HostConnector::connected, &connector,
                         [this, &clock](QAbstractSocket *connected) {
                             ++told;
                             socket.reset(connected);
                             // A plain socket leaves encryptedWhenTold false.
                             auto *tls = qobject_cast<QSslSocket *>(connected);
                             encryptedWhenTold = tls && tls->isEncrypted();
                             atMs = clock.nowMs();
                         });
        QObject::connect(&connector, &HostConnector::failed, &connector,
                         [this, &clock](QAbstractSocket::SocketError code, const QString &why) {
                             ++told;
                             error = int(code);
                             text = why;
                             atMs = clock.nowMs();
                         });
        QObject::connect(&connector, &HostConnector::sslErrors, &connector,
                         [this, ignoreMismatch](QSslSocket *tls, const QList<QSslError> &errors) {
                             // True for an empty list. The errors are ignored only when the test
                             // allows it and every error is HostNameMismatch: [HostNameMismatch]
                             // passes, while [SelfSignedCertificate, HostNameMismatch] does not.
                             bool onlyMismatch = true;
                             for (const QSslError &e : errors) {
                                 sslErrors.append(e.error());
                                 onlyMismatch =
                                     onlyMismatch && e.error() == QSslError::HostNameMismatch;
                             }
                             if (ignoreMismatch && onlyMismatch)
                                 tls->ignoreSslErrors();
                         });
    }
};

// Loopback answers within moments: an attempt still waiting after a moment
// is silent, and only then does the connector's clock move on to its next
// step. At the step where the outcome is due, the wait is as long as it
// takes.
void settle(VirtualScheduler &clock, const Outcome &outcome, qint64 dueAtMs, qint64 untilMs)
{
    // Returns once something was told, once no step is pending (nextDelay() below zero), or once
    // the next step would land past untilMs.
    for (;;) {
        // Before dueAtMs the real wait is 100 ms; from dueAtMs on it is 5 s. With dueAtMs 250: at
        // 0 the 100 ms wait passes, runNext() moves to 250, and from there the outcome gets up to
        // 5 s.
        if (QTest::qWaitFor([&outcome] { return outcome.told > 0; },
                            clock.nowMs() >= dueAtMs ? 5000 : 100) ||
            clock.nextDelay() < 0 || clock.nowMs() + clock.nextDelay() > untilMs)
            return;
        // Runs the connector's next scheduled step, moving the virtual clock to it.
        clock.runNext();
    }
}

// The connector's attempts under way (a TLS socket has a socket of its own
// inside, which goes with it).
QList<QPointer<QAbstractSocket>> attemptsOf(const HostConnector &connector)
{
    // QPointer turns null once a socket is deleted, so a list taken before cancel() shows
    // afterwards what was freed.
    QList<QPointer<QAbstractSocket>> sockets;
    for (QAbstractSocket *socket :
         connector.findChildren<QAbstractSocket *>(Qt::FindDirectChildrenOnly))
        sockets.append(socket);
    return sockets;
}

void deleteDropped()
{
    // Delivers pending DeferredDelete events for every object, so a socket passed to deleteLater()
    // is destroyed before the next count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// QTest runs each test function once per row of its _data function, and runs cleanup() after each
// test function.
class TestHostConnector : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void ordersIpv6FirstThenTakingTurns_data();
    void ordersIpv6FirstThenTakingTurns();
    void racesTheAddresses_data();
    void racesTheAddresses();
    void tlsVerifiesTheHostNameOnTheWinner_data();
    void tlsVerifiesTheHostNameOnTheWinner();
    void cancelLeavesNothingBehind_data();
    void cancelLeavesNothingBehind();
};

void TestHostConnector::cleanup()
{
    // Clears the name-to-address table so that addresses one test sets are not seen by the next.
    HostConnector::clearTestAddresses();
}

void TestHostConnector::ordersIpv6FirstThenTakingTurns_data()
{
    // Documentation addresses: only their order is looked at, none is
    // ever contacted.
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("tried");

    // Each row gives the addresses as resolved and the order attemptOrder() must return.
    QTest::newRow("IPv4 alone keeps its order")
        << u"192.0.2.2, 192.0.2.1"_s << u"192.0.2.2, 192.0.2.1"_s;
    QTest::newRow("IPv6 alone keeps its order")
        << u"2001:db8::2, 2001:db8::1"_s << u"2001:db8::2, 2001:db8::1"_s;
    QTest::newRow("IPv6 first though listed last")
        << u"192.0.2.1, 2001:db8::1"_s << u"2001:db8::1, 192.0.2.1"_s;
    QTest::newRow("families take turns, the longer one finishing")
        << u"192.0.2.1, 192.0.2.2, 192.0.2.3, 2001:db8::1, 2001:db8::2"_s
        << u"2001:db8::1, 192.0.2.1, 2001:db8::2, 192.0.2.2, 192.0.2.3"_s;
    // Once the single IPv4 address is used up, the remaining IPv6 addresses follow in order.
    QTest::newRow("more IPv6 than IPv4") << u"2001:db8::1, 2001:db8::2, 2001:db8::3, 192.0.2.1"_s
                                         << u"2001:db8::1, 192.0.2.1, 2001:db8::2, 2001:db8::3"_s;
}

// Only the static attemptOrder() is called here; no socket is opened.
void TestHostConnector::ordersIpv6FirstThenTakingTurns()
{
    QFETCH(QString, given);
    QFETCH(QString, tried);

    QList<QHostAddress> addresses;
    for (const QString &address : listed(given))
        addresses.append(QHostAddress(address));
    QStringList order;
    for (const QHostAddress &address : HostConnector::attemptOrder(addresses))
        order.append(address.toString());
    // Compared as text so that a failure prints both orders.
    QCOMPARE(order.join(u", "_s), tried);
}

void TestHostConnector::racesTheAddresses_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("places"); // in the order the name resolves to
    // An empty winner means the row expects no connection.
    QTest::addColumn<QString>("winner"); // empty: no connection
    QTest::addColumn<int>("error");      // -1: none reported
    QTest::addColumn<qint64>("atMs");    // when the outcome comes; -1: never

    const int none = -1;
    QTest::newRow("one address") << kDualHost << u"127.0.0.1 serves"_s << u"127.0.0.1"_s << none
                                 << qint64(0);
    QTest::newRow("address given as such, no look-up")
        << u"127.0.0.1"_s << u"127.0.0.1 serves"_s << u"127.0.0.1"_s << none << qint64(0);
    // The rows take one connector step to be 250 ms on the test clock.
    QTest::newRow("first silent: the second after one step")
        << kDualHost << u"127.0.0.2 silent, 127.0.0.1 serves"_s << u"127.0.0.1"_s << none
        << qint64(250);
    QTest::newRow("two silent: the third after two steps")
        << kDualHost << u"127.0.0.2 silent, 127.0.0.3 silent, 127.0.0.1 serves"_s << u"127.0.0.1"_s
        << none << qint64(500);
    QTest::newRow("first refuses: the second at once")
        << kDualHost << u"127.0.0.2 refuses, 127.0.0.1 serves"_s << u"127.0.0.1"_s << none
        << qint64(0);
    QTest::newRow("a refusal while another waits: the next at once")
        << kDualHost << u"127.0.0.2 silent, 127.0.0.3 refuses, 127.0.0.1 serves"_s << u"127.0.0.1"_s
        << none << qint64(250);
    QTest::newRow("first answers: the rest never tried")
        << kDualHost << u"127.0.0.1 serves, 127.0.0.2 silent"_s << u"127.0.0.1"_s << none
        << qint64(0);
    // ::1 is tried first even though it is listed second, and it wins at 0.
    QTest::newRow("IPv6 first, whatever the order it came in")
        << kDualHost << u"127.0.0.2 silent, ::1 serves"_s << u"::1"_s << none << qint64(0);
    // Each refusal starts the next address at once, and the last refusal's error is the one
    // reported, all at 0.
    QTest::newRow("all refuse: the last error")
        << kDualHost << u"127.0.0.2 refuses, 127.0.0.3 refuses"_s << QString()
        << int(QAbstractSocket::ConnectionRefusedError) << qint64(0);
    QTest::newRow("the last address refuses: the silent one is still waited for")
        << kDualHost << u"127.0.0.2 silent, 127.0.0.3 refuses"_s << QString() << none << qint64(-1);
    QTest::newRow("all silent: nothing until the caller gives up")
        << kDualHost << u"127.0.0.2 silent, 127.0.0.3 silent"_s << QString() << none << qint64(-1);
    // An empty address list for the name gives HostNotFoundError.
    QTest::newRow("unknown name") << kDualHost << u""_s << QString()
                                  << int(QAbstractSocket::HostNotFoundError) << qint64(0);
}

void TestHostConnector::racesTheAddresses()
{
    QFETCH(QString, host);
    QFETCH(QString, places);
    QFETCH(QString, winner);
    QFETCH(int, error);
    QFETCH(qint64, atMs);

    // Skipped only when the row uses ::1 and the machine cannot bind it.
    if (places.contains(u"::1"_s) && !hasIpv6Loopback())
        QSKIP("this machine has no IPv6 loopback");
    VirtualScheduler clock;
    LoopbackPlaces loopback;
    QVERIFY(loopback.open(listed(places)));
    // A host given as an address is not mapped, so the connector has to connect to it without a
    // look-up.
    if (host == kDualHost)
        HostConnector::setTestAddresses(host, loopback.addresses());

    HostConnector connector;
    Outcome outcome;
    outcome.watch(connector, clock, false);
    connector.connectToHost(host, loopback.port());
    // A signal sent inside connectToHost() would already show in told.
    QCOMPARE(outcome.told, 0); // never from inside the call
    // The longest a caller is taken to wait, on the virtual clock.
    const qint64 giveUpMs = 60 * 1000;
    // Rows that expect nothing settle up to the give-up time.
    settle(clock, outcome, atMs < 0 ? giveUpMs : atMs, giveUpMs);

    if (atMs < 0) {
        clock.advance(giveUpMs);
        QVERIFY(!QTest::qWaitFor([&outcome] { return outcome.told > 0; }, 100));
        deleteDropped();
        QCOMPARE(attemptsOf(connector).size(), places.count(u"silent"_s));
        return;
    }
    // From here the row expects an outcome at atMs.
    QCOMPARE(outcome.told, 1);
    QCOMPARE(outcome.atMs, atMs);
    QCOMPARE(outcome.error, error);
    if (winner.isEmpty()) {
        QVERIFY(!outcome.socket);
        QVERIFY(!outcome.text.isEmpty());
    } else {
        QVERIFY(outcome.socket);
        QCOMPARE(outcome.socket->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(outcome.socket->peerAddress(), QHostAddress(winner));
        // The socket has been handed to the caller with no parent, and Outcome's unique_ptr owns
        // it.
        QCOMPARE(outcome.socket->parent(), nullptr);
    }
    // Nothing else is left running: no step to come, no other attempt.
    QCOMPARE(clock.pendingCount(), 0);
    deleteDropped();
    // The losing attempts are freed once their deferred deletes run.
    QVERIFY(attemptsOf(connector).isEmpty());
}

void TestHostConnector::tlsVerifiesTheHostNameOnTheWinner_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("places");
    QTest::addColumn<bool>("ignoreMismatch"); // the caller lets a name mismatch pass
    QTest::addColumn<bool>("connects");
    QTest::addColumn<bool>("mismatchReported");
    QTest::addColumn<qint64>("atMs");

    // The certificate names 127.0.0.1 and localhost.
    QTest::newRow("name in the certificate, address not")
        << u"localhost"_s << u"127.0.0.3 silent, 127.0.0.2 tls"_s << false << true << false
        << qint64(250);
    QTest::newRow("address in the certificate, name not")
        << kDualHost << u"127.0.0.1 tls"_s << false << false << true << qint64(0);
    QTest::newRow("name not in the certificate, the caller lets it pass")
        << kDualHost << u"127.0.0.2 refuses, 127.0.0.1 tls"_s << true << true << true << qint64(0);
}

void TestHostConnector::tlsVerifiesTheHostNameOnTheWinner()
{
    QFETCH(QString, host);
    QFETCH(QString, places);
    QFETCH(bool, ignoreMismatch);
    QFETCH(bool, connects);
    QFETCH(bool, mismatchReported);
    QFETCH(qint64, atMs);

    VirtualScheduler clock;
    LoopbackPlaces loopback;
    QVERIFY(loopback.open(listed(places)));
    HostConnector::setTestAddresses(host, loopback.addresses());
    // Only the test server's certificate is trusted as a CA.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({loopback.tlsServer()->certificate()});

    HostConnector connector;
    Outcome outcome;
    outcome.watch(connector, clock, ignoreMismatch);
    connector.connectToHostEncrypted(host, loopback.port(), tls);
    // The due time is the row's atMs, and a minute is the bound.
    settle(clock, outcome, atMs, 60 * 1000);

    QCOMPARE(outcome.told, 1);
    QCOMPARE(outcome.atMs, atMs);
    // A mismatch must be reported exactly when the row says so, whether or not the caller let it
    // pass.
    QCOMPARE(outcome.sslErrors.contains(QSslError::HostNameMismatch), mismatchReported);
    QCOMPARE(bool(outcome.socket), connects);
    if (connects) {
        auto *socket = qobject_cast<QSslSocket *>(outcome.socket.get());
        QVERIFY(socket);
        // Told once the request may be written, not at the bare TCP connect.
        QVERIFY(outcome.encryptedWhenTold);
        // Verified against the host name asked for, not against the address that won.
        QCOMPARE(socket->peerVerifyName(), host);
        // The caller's TLS configuration reaches the winning socket unchanged.
        QCOMPARE(socket->sslConfiguration().caCertificates(),
                 QList<QSslCertificate>{loopback.tlsServer()->certificate()});
        QCOMPARE(socket->peerCertificate(), loopback.tlsServer()->certificate());
    } else {
        // A handshake refused over the mismatch ends in SslHandshakeFailedError.
        QCOMPARE(outcome.error, int(QAbstractSocket::SslHandshakeFailedError));
    }
    deleteDropped();
    QVERIFY(attemptsOf(connector).isEmpty());
}

void TestHostConnector::cancelLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("places");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("attempts"); // sockets under way when cancelled

    // No wait at all: cancel() comes before any attempt has started.
    QTest::newRow("while the name resolves") << u"127.0.0.1 serves"_s << false << 0;
    // Same places as the next row: with 1 attempt no step is run before cancel(), with 2 attempts
    // one step is.
    QTest::newRow("while the first attempt waits for its step")
        << u"127.0.0.2 silent, 127.0.0.3 silent"_s << false << 1;
    QTest::newRow("while two silent attempts wait")
        << u"127.0.0.2 silent, 127.0.0.3 silent"_s << false << 2;
    // A host that takes the connection and never answers the handshake.
    QTest::newRow("during the winner's handshake") << u"127.0.0.1 serves"_s << true << 1;
}

void TestHostConnector::cancelLeavesNothingBehind()
{
    QFETCH(QString, places);
    QFETCH(bool, tls);
    QFETCH(int, attempts);

    VirtualScheduler clock;
    LoopbackPlaces loopback;
    QVERIFY(loopback.open(listed(places)));
    HostConnector::setTestAddresses(kDualHost, loopback.addresses());

    HostConnector connector;
    Outcome outcome;
    outcome.watch(connector, clock, false);
    if (tls)
        connector.connectToHostEncrypted(kDualHost, loopback.port(), QSslConfiguration());
    else
        connector.connectToHost(kDualHost, loopback.port());
    if (tls) {
        // Polls until exactly one direct TLS child exists and it is in client mode, which means
        // the winner's handshake has begun.
        QTRY_VERIFY([&connector] {
            const auto sockets = connector.findChildren<QSslSocket *>(Qt::FindDirectChildrenOnly);
            return sockets.size() == 1 && sockets[0]->mode() == QSslSocket::SslClientMode;
        }());
    } else if (attempts > 0) {
        // Settles until (attempts - 1) steps: 1 attempt gives 0 ms and no step run, 2 attempts
        // give one kAttemptDelayMs step.
        settle(clock, outcome, qint64(60 * 1000), (attempts - 1) * HostConnector::kAttemptDelayMs);
    }
    // Taken before cancel() so that the deletions can be checked afterwards.
    const QList<QPointer<QAbstractSocket>> sockets = attemptsOf(connector);
    QCOMPARE(sockets.size(), attempts);

    connector.cancel();
    // After cancel() and the deferred deletes, every socket taken above must be null and no step
    // may remain pending.
    deleteDropped();
    for (const QPointer<QAbstractSocket> &socket : sockets)
        QVERIFY(!socket);
    QCOMPARE(clock.pendingCount(), 0);
    clock.advance(60 * 1000);
    // A full minute of the clock must bring neither connected nor failed.
    QVERIFY(!QTest::qWaitFor([&outcome] { return outcome.told > 0; }, 100));
    QCOMPARE(outcome.told, 0);
    QVERIFY(attemptsOf(connector).isEmpty());
    if (attempts == 0) // never reached
        QVERIFY(!loopback.firstServer()->hasPendingConnections());
    if (tls) {
        // The host sees the connection it took closed.
        std::unique_ptr<QTcpSocket> taken(loopback.firstServer()->nextPendingConnection());
        QVERIFY(taken);
        // Polls until the server side sees the close.
        QTRY_COMPARE(taken->state(), QAbstractSocket::UnconnectedState);
    }
}

QTEST_GUILESS_MAIN(TestHostConnector)
#include "tst_host_connector.moc"
