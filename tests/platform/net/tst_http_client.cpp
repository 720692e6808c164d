/*
 * Each test gets, from init(), a fresh temporary HOME, a TestTlsServer and a
 * platform::NetworkAccess, and cleanup() tears them down in reverse order. A test sets the
 * server's handler to shape its answer (chunking, pace, silence, or how the connection ends),
 * sends a request with send(), and polls the reply with QTRY macros in real time.
 * AnswerLimits::watch() reports overruns through a callback. The pace test moves a
 * VirtualScheduler one second at a time and expects AnswerLimits to act on that clock.
 */
#include "AnswerLimits.h"
#include "NetworkAccess.h"
#include "ProcessMeters.h"
#include "TestTlsServer.h"
#include "VirtualScheduler.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using platform::AnswerLimits;
using namespace Qt::StringLiterals;

namespace {

// 2 MiB, which is 2,097,152 bytes.
constexpr qint64 kLimitBytes = 2 * 1024 * 1024;
constexpr qint64 kMegabyte = 1024 * 1024;

// How the server ends a request it leaves unanswered: a close, a reset, or a TLS alert.
enum class Cut { Close, Reset, Alert };

} // namespace

// The app's HTTP client as its callers use it, through the app's network and
// AnswerLimits, against a TLS server on 127.0.0.1: how an answer's framing,
// its pace and its silences are held, and when a request goes out again.
class TestHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void chunkedAnswerWithinItsLimit_data();
    void chunkedAnswerWithinItsLimit();
    void endlessOneByteChunksAreHeldInMemory();
    void silenceTimeOutCountsOnlySilence_data();
    void silenceTimeOutCountsOnlySilence();
    void onlyAReadGoesAgainAfterItsConnectionEnds_data();
    void onlyAReadGoesAgainAfterItsConnectionEnds();
    void paceIsMeasuredOverASlidingWindow_data();
    void paceIsMeasuredOverASlidingWindow();

private:
    // A transferTimeoutMs of 0 leaves QNetworkRequest's transfer timeout off.
    QNetworkReply *send(const QByteArray &verb, int transferTimeoutMs = 0);

    // A fresh directory for every test, set as HOME.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<TestTlsServer> m_server;
    std::unique_ptr<platform::NetworkAccess> m_network;
};

void TestHttpClient::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Anything the client writes under HOME lands in this test's directory.
    qputenv("HOME", m_home->path().toUtf8());
    m_server = std::make_unique<TestTlsServer>();
    QVERIFY(m_server->start());
    m_network = std::make_unique<platform::NetworkAccess>();
}

void TestHttpClient::cleanup()
{
    // The network goes first, so no reply outlives the server it talks to.
    m_network.reset();
    m_server.reset();
    m_home.reset();
}

QNetworkReply *TestHttpClient::send(const QByteArray &verb, int transferTimeoutMs)
{
    // The URL uses the server's own host and port, with the path /answer.
    QNetworkRequest request(QUrl(u"https://"_s + m_server->hostAndPort() + u"/answer"_s));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Only the test server's certificate is trusted.
    tls.setCaCertificates({m_server->certificate()});
    request.setSslConfiguration(tls);
    request.setTransferTimeout(transferTimeoutMs);
    // POST sends a form body, and any other verb is sent as a GET.
    if (verb == "POST") {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        return m_network->post(request, QByteArray("note=paid"));
    }
    return m_network->get(request);
}

void TestHttpClient::chunkedAnswerWithinItsLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qsizetype>("chunkBytes");
    QTest::addColumn<QByteArray>("extension");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<bool>("overLimit"); // the limit tells it was passed
    QTest::addColumn<QString>("cause");  // in the error's text

    // 1,572,864 bytes, below the 2 MiB limit.
    const qint64 halfAgain = 3 * kMegabyte / 2;
    QTest::newRow("1.5 MB in 8-byte chunks") << halfAgain << qsizetype(8) << QByteArray()
                                             << QNetworkReply::NoError << false << QString();
    // 2,097,153 bytes: one overrun, and the reply ends canceled.
    QTest::newRow("a byte over the limit in 8-byte chunks")
        << kLimitBytes + 1 << qsizetype(8) << QByteArray() << QNetworkReply::OperationCanceledError
        << true << QString();
    QTest::newRow("1.5 MB in 1-byte chunks") << halfAgain << qsizetype(1) << QByteArray()
                                             << QNetworkReply::NoError << false << QString();
    // A chunk-size line carrying ";x=" and 2048 bytes is refused as a protocol failure before any
    // limit applies.
    QTest::newRow("a chunk-size line of 2 KB")
        << qint64(64) << qsizetype(0) << ";x=" + QByteArray(2048, 'y')
        << QNetworkReply::ProtocolFailure << false << u"chunk-size line too long"_s;
}

void TestHttpClient::chunkedAnswerWithinItsLimit()
{
    QFETCH(qint64, size);
    QFETCH(qsizetype, chunkBytes);
    QFETCH(QByteArray, extension);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(bool, overLimit);
    QFETCH(QString, cause);
    testsupport::VirtualScheduler clock;
    const QByteArray body(size, 'k');
    m_server->setHandler([=](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.body = body;
        answer.chunked = true;
        answer.chunkBytes = chunkBytes;
        answer.chunkExtension = extension;
        return answer;
    });

    int overruns = 0;
    const std::unique_ptr<QNetworkReply> reply(send("GET"));
    // watch() is given a temporary AnswerLimits. Its callback counts overruns and checks that each
    // one is TooLarge.
    AnswerLimits{kLimitBytes, 60 * 1000}.watch(reply.get(), [&](AnswerLimits::Overrun why) {
        ++overruns;
        QCOMPARE(why, AnswerLimits::Overrun::TooLarge);
    });
    // Up to 30 s of real time.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 30000);
    QCOMPARE(reply->error(), error);
    QCOMPARE(overruns, overLimit ? 1 : 0);
    // On success the whole body must arrive intact; otherwise the error text must name the row's
    // cause.
    if (error == QNetworkReply::NoError)
        QVERIFY(reply->readAll() == body);
    else
        QVERIFY2(reply->errorString().contains(cause), qPrintable(reply->errorString()));
}

void TestHttpClient::endlessOneByteChunksAreHeldInMemory()
{
    testsupport::VirtualScheduler clock;
    // Endless chunks of one body byte each.
    m_server->setHandler([](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.body = "x";
        answer.chunked = true;
        answer.endless = true;
        return answer;
    });

    // Peak memory is measured relative to the resident size taken here.
    QVERIFY(testsupport::resetPeakMemory());
    const qint64 before = testsupport::residentMemoryBytes();
    std::unique_ptr<QNetworkReply> reply(send("GET"));
    AnswerLimits{kLimitBytes, 60 * 1000}.watch(reply.get(), [](AnswerLimits::Overrun) {});
    // Unbounded, the test stops waiting once the client holds far more than
    // the limit.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished() || reply->bytesAvailable() > 32 * kLimitBytes,
                             60000);
    // The unbounded case stops the wait above without finishing, and fails here.
    QVERIFY(reply->isFinished());
    // Ended by the body's limit, six wire bytes a body byte.
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    const qint64 peak = testsupport::peakMemoryBytes() - before;
    // The reply is freed before the peak is logged.
    reply.reset();
    qInfo("memory: peak %+lld KB", peak / 1024);
    if (testsupport::kAddressSanitizer)
        QSKIP("memory not comparable under the address sanitizer");
    // The bound is 64 MiB, 32 times the 2 MiB limit.
    QVERIFY2(peak <= 64 * kMegabyte, qPrintable(QString::number(peak)));
}

void TestHttpClient::silenceTimeOutCountsOnlySilence_data()
{
    QTest::addColumn<bool>("drips");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    // 25 bytes 80 ms apart: 2 s in all, against 800 ms of silence allowed.
    QTest::newRow("a byte every 80 ms") << true << QNetworkReply::NoError;
    QTest::newRow("the header, then silence") << false << QNetworkReply::OperationCanceledError;
}

void TestHttpClient::silenceTimeOutCountsOnlySilence()
{
    QFETCH(bool, drips);
    QFETCH(QNetworkReply::NetworkError, error);
    const QByteArray body(25, 'd');
    m_server->setHandler([=](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.body = body;
        // Drips send a byte every 80 ms; otherwise the body is held back after the header.
        answer.dripMs = drips ? 80 : 0;
        answer.held = !drips;
        return answer;
    });

    // 800 ms of transfer timeout, which the test expects to count only time with nothing received.
    const std::unique_ptr<QNetworkReply> reply(send("GET", 800));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
    QCOMPARE(reply->error(), error);
    if (drips)
        QCOMPARE(reply->readAll(), body);
}

void TestHttpClient::onlyAReadGoesAgainAfterItsConnectionEnds_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<int>("sends");

    // Each time the request is read whole and the connection ends unanswered.
    // Qt's socket tells a reset as the host closing; the alert is a TLS error.
    QTest::newRow("read, closed") << QByteArray("GET") << Cut::Close << 2;
    QTest::newRow("read, reset") << QByteArray("GET") << Cut::Reset << 2;
    QTest::newRow("change, closed") << QByteArray("POST") << Cut::Close << 1;
    QTest::newRow("change, reset") << QByteArray("POST") << Cut::Reset << 1;
    QTest::newRow("change, TLS alert") << QByteArray("POST") << Cut::Alert << 1;
}

void TestHttpClient::onlyAReadGoesAgainAfterItsConnectionEnds()
{
    QFETCH(QByteArray, verb);
    QFETCH(Cut, cut);
    QFETCH(int, sends);
    m_server->setHandler([cut](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.closeUnanswered = cut == Cut::Close;
        answer.resetUnanswered = cut == Cut::Reset;
        answer.alertUnanswered = cut == Cut::Alert;
        return answer;
    });

    const std::unique_ptr<QNetworkReply> reply(send(verb));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
    QVERIFY(reply->error() != QNetworkReply::NoError);
    // The requests the server read whole.
    QCOMPARE(m_server->requests().size(), sends);
    for (const TestTlsServer::Request &request : m_server->requests())
        QCOMPARE(request.method, verb);
}

void TestHttpClient::paceIsMeasuredOverASlidingWindow_data()
{
    QTest::addColumn<int>("fastSeconds");
    QTest::addColumn<qint64>("slowBytesPerSecond");
    QTest::addColumn<qint64>("stoppedAtMs"); // -1: never

    // The default pace: after 60 s of grace, 2 KB/s over the last 30 s.
    QTest::newRow("a trickle from the start") << 0 << qint64(1000) << qint64(60 * 1000);
    // At 60 s the last 30 s still hold five fast seconds of 64 KiB each. By 65 s the window holds
    // only the trickle, 1000 bytes a second against 2 KB.
    QTest::newRow("fast for 35 s, then a trickle") << 35 << qint64(1000) << qint64(65 * 1000);
    // 2560 bytes a second stays above 2 KB a second, so the reply is never stopped.
    QTest::newRow("fast for 35 s, then just over the pace") << 35 << qint64(2560) << qint64(-1);
}

void TestHttpClient::paceIsMeasuredOverASlidingWindow()
{
    QFETCH(int, fastSeconds);
    QFETCH(qint64, slowBytesPerSecond);
    QFETCH(qint64, stoppedAtMs);
    testsupport::VirtualScheduler clock;
    // Without a length and held back, the endless body reaches the client only as fast as
    // release() lets it out.
    m_server->setHandler([](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.body = QByteArray(4096, 'p');
        answer.sendLength = false;
        answer.endless = true;
        answer.held = true;
        return answer;
    });

    qint64 stoppedAt = -1;
    bool headerArrived = false;
    qint64 received = 0;
    const std::unique_ptr<QNetworkReply> reply(send("GET"));
    AnswerLimits limits;
    // Set high enough that size never cuts this reply, leaving pace as the only limit.
    limits.maxBytes = 64 * kMegabyte;
    limits.graceMs = 60 * 1000;
    limits.watch(reply.get(), [&](AnswerLimits::Overrun why) {
        stoppedAt = clock.nowMs();
        QCOMPARE(why, AnswerLimits::Overrun::TooLong);
    });
    // The header must arrive before any release, because the grace and window are counted from the
    // reply's start on the virtual clock.
    connect(reply.get(), &QNetworkReply::metaDataChanged, this, [&] { headerArrived = true; });
    connect(reply.get(), &QNetworkReply::readyRead, this,
            [&] { received += reply->readAll().size(); });
    QTRY_VERIFY_WITH_TIMEOUT(headerArrived, 20000);

    // A second's worth of bytes over the loopback, as fast as it carries
    // them, then a second of the clock.
    qint64 released = 0;
    // Stops at the first overrun, or after 100 seconds of the clock.
    for (int second = 0; stoppedAt < 0 && second < 100; ++second) {
        // 64 KiB a second while fast, the row's rate after that. release() returns how many bytes
        // it let out.
        released += m_server->release(second < fastSeconds ? 64 * 1024 : slowBytesPerSecond);
        // Waits in real time until the client has read everything released, so each second's bytes
        // count within that second.
        QTRY_VERIFY_WITH_TIMEOUT(received >= released || reply->isFinished(), 20000);
        QVERIFY(!reply->isFinished());
        // One second of the virtual clock, during which AnswerLimits may stop the reply and set
        // stoppedAt.
        clock.advance(1000);
    }
    QCOMPARE(stoppedAt, stoppedAtMs);
    if (stoppedAtMs < 0) {
        // Never stopped, the endless reply is still running.
        QVERIFY(reply->isRunning());
        return;
    }
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
