/*
 * Exercises IDNetWorking, the HTTP layer under the request functions, against three local TLS
 * servers. m_server's CA comes from the bundle file, m_publicServer's CA only through
 * setSystemCaSource, and m_certServer asks every client for a certificate. post and plainGet start
 * an ERP form POST or a plain GET and count callbacks into an Outcome. LimitedCall starts a real
 * sign-in or place search and tracks bytes received. Tests cover how statuses, media types,
 * time-outs and closed connections map to error kinds, certificate trust, what is logged, which
 * form fields go out, cancellation, size and time limits, resending reads versus changes, and
 * memory held while a host streams.
 */
#include "CatalogueOperations.h"
#include "ErpTestEnv.h"
#include "HttpReply.h"
#include "HttpResponseParser.h"
#include "IDConstStrings.h"
#include "IDNetWorking.h"
#include "KMCipher.h"
#include "KMLoginReq.h"
#include "KMMapReq.h"
#include "KMRequestContext.h"
#include "KMSecurityHelper.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"
#include "NetworkAccess.h"
#include "ProcessMeters.h"
#include "TestTlsServer.h"
#include "VirtualScheduler.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Both counters are kept so a test can prove exactly one callback ran, and which one.
struct Outcome
{
    int successes = 0;
    int failures = 0;
    QByteArray body;
    IDNetWorkingError error;
};

// Returns the running reply, or nullptr when the call is refused before sending. The failure
// callback still runs afterwards.
QNetworkReply *post(const QString &url, const QVariantMap &params, Outcome *out)
{
    return IDNetWorking::postWithUrl(
        KMRequestContext::erp(url), false, params,
        [out](const QByteArray &body, const QString &) {
            ++out->successes;
            out->body = body;
        },
        [out](const IDNetWorkingError &error) {
            ++out->failures;
            out->error = error;
        });
}

// The plain context sends none of the app's fields. Returns out so a caller can chain on it.
Outcome *plainGet(const QString &url, Outcome *out)
{
    IDNetWorking::normalGetWithUrl(
        KMRequestContext::plain(url), false,
        [out](const QByteArray &body, const QString &) {
            ++out->successes;
            out->body = body;
        },
        [out](const IDNetWorkingError &error) {
            ++out->failures;
            out->error = error;
        });
    return out;
}

// A staff member's sign-in or place search, as its screen sees it, and how
// much of its answer came in.
struct LimitedCall
{
    int replies = 0;
    bool ok = false;
    QString message;
    qint64 received = 0;
    // Guarded pointer because the reply is deleted once it finishes; tests treat a null reply as
    // finished.
    QPointer<QNetworkReply> reply;
    // Receiver of the completion and progress connections, destroyed with the LimitedCall so no
    // callback runs into a dead object.
    QObject context;

    void start(bool map)
    {
        if (map) {
            KMBaseReq::other_requestforSearchWithCity(
                u"杭州市"_s, u"翠苑"_s, 15, &context, [this](const KMReply<QList<KMPoiInfo>> &r) {
                    take(r.ok && !r.value.isEmpty(), r.message);
                });
        } else {
            KMBaseReq::loginReqForLoginWithParamer(
                {{u"account"_s, u"13800000000"_s},
                 {u"password"_s, MD5Hash(u"Kemo2024a"_s)},
                 {u"smscode"_s, u"604217"_s}},
                &context, [this](const KMReply<QString> &r) { take(r.ok, r.message); });
        }
        // Relies on this call's reply being the only running task right after the start.
        reply = IDNetWorking::allTasks().value(0);
        if (reply)
            QObject::connect(reply, &QNetworkReply::downloadProgress, &context,
                             [this](qint64 bytes, qint64) { received = qMax(received, bytes); });
    }
    void take(bool succeeded, const QString &text)
    {
        ++replies;
        ok = succeeded;
        message = text;
    }
};

// An answer of `size` bytes that the call reads as a success: a session for
// the sign-in, one place for the search, padded with blanks.
QByteArray paddedAnswer(bool map, qint64 size)
{
    // Neither head closes the outer object: the padding plus a final '}' does. For a size of 1000
    // and a 200-byte head, that is 799 blanks and the brace, exactly 1000 bytes.
    const QByteArray head = map ? R"({"status":0,"message":"ok","results":[{"name":"翠苑一区",)"
                                  R"("address":"文一路","location":{"lat":30.28,"lng":120.12}}])"
                                : R"({"code":0,"msg":"成功","data":{"sid":"SID-9","device":"d",)"
                                  R"("user_info":{"skey":"SKEY-9"}})";
    return head + QByteArray(size - head.size() - 1, ' ') + '}';
}

// The catalogue's operations that only read; every other one changes
// something at the ERP.
const QSet<QByteArray> kReadCalls = {
    "sorvan.erp.scene.is_open",
    "sorvan.erp.appticket.ticket_entrance_list",
    "sorvan.erp.scene.blacklist_type",
    "sorvan.erp.scene.ticket_refund",
    "sorvan.erp.scene.ticket_refund_list",
    "sorvan.erp.appgift.getUserGifts",
    "sorvan.erp.appticket.get_member",
    "sorvan.erp.appticket.get_fair",
    "sorvan.erp.appticket.ticket_fair_info",
    "sorvan.erp.appticket.my_ticket_list",
    "sorvan.erp.appticket.get_order_pay_state",
    "sorvan.erp.super.get_channel",
    "sorvan.erp.channel.sel_channel_type",
    "sorvan.erp.channel.sel_channel_list",
    "sorvan.erp.xiaoqu.get_owner_main_info",
    "sorvan.erp.xiaoqu.get_pub_data",
    "sorvan.erp.xiaoqu.get_sel_list",
    "sorvan.erp.appticket.lastest_version",
    "/geocoder/v2/",
    "/place/v2/search",
    "sorvan.erp.appvisit.get_locker",
    "sorvan.erp.appvisit.get_locker_new",
    "sorvan.erp.appvisit.get_msg_content",
    "sorvan.erp.appvisit.get_all_pick_car",
    "sorvan.erp.appvisit.getlist_other",
    "sorvan.erp.appvisit.getlist_visit_userid",
    "sorvan.erp.appvisit.getlist_no_come",
    "sorvan.erp.appvisit.get_fair_order_win_user_random_new",
    "sorvan.erp.appmypickcar.fairList",
    "sorvan.erp.appmypickcar.mypickCarOwnerList",
};

QString decodedParam(const TestTlsServer::Request &request)
{
    const auto plain = kmcipher::decryptParamText(request.form.value(u"param"_s).toLatin1());
    return plain ? QString::fromUtf8(*plain) : QStringLiteral("<undecodable>");
}

} // namespace

class TestTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void outcomes_data();
    void outcomes();
    void unknownCertificateAuthorityIsRefused();
    void systemAndBundleAuthoritiesAreTrusted_data();
    void systemAndBundleAuthoritiesAreTrusted();
    void clientCertificateGoesToErpCallsOnly();
    void failuresAreLoggedWithoutSecrets_data();
    void failuresAreLoggedWithoutSecrets();
    void timeOutDoesNotStallTheNextCall();
    void fieldsBeforeSignIn();
    void fieldsAfterSignIn();
    void plainGetSendsNothingOfTheApp();
    void cancelAllFailsEachRunningTaskOnce();
    void unsafeParameterIsNeverSent();
    void unknownMethodDoesNothing();
    void formFieldsComeFromTheRequest();
    void answersOverTheSizeLimitAreStopped_data();
    void answersOverTheSizeLimitAreStopped();
    void steadySenderIsStoppedByTheTimeLimit_data();
    void steadySenderIsStoppedByTheTimeLimit();
    void changeGoesOutOnceWhenItsConnectionClosesUnanswered_data();
    void changeGoesOutOnceWhenItsConnectionClosesUnanswered();
    void whatAHostSendsIsHeldInMemory_data();
    void whatAHostSendsIsHeldInMemory();

private:
    TestTlsServer m_server;
    // Certified by a CA that only the stand-in system store holds.
    TestTlsServer m_publicServer;
    // Asks every client for a certificate.
    TestTlsServer m_certServer;
    // ERP endpoint on m_server; the port is taken after start.
    QString url() const { return QStringLiteral("https://%1/kmapi/").arg(m_server.hostAndPort()); }
};

void TestTransport::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_publicServer.start());
    QVERIFY(m_certServer.start());
}

void TestTransport::outcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hang");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("errorKind");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("unanswered");

    QTest::newRow("json") << 200 << QByteArray("application/json") << QByteArray("{\"code\":0}")
                          << false << true << 0 << 30000 << false;
    // A media type with a parameter, as in text/html with a charset, is still accepted.
    QTest::newRow("html with charset") << 200 << QByteArray("text/html; charset=utf-8")
                                       << QByteArray("{}") << false << true << 0 << 30000 << false;
    // Any status other than 200 fails as HttpStatus even with a valid body, and a 302 counts as
    // such a failure too.
    QTest::newRow("status 500") << 500 << QByteArray("application/json")
                                << QByteArray("{\"code\":0}") << false << false
                                << int(IDNetWorkingError::HttpStatus) << 30000 << false;
    QTest::newRow("status 302") << 302 << QByteArray("text/html") << QByteArray() << false << false
                                << int(IDNetWorkingError::HttpStatus) << 30000 << false;
    // An unlisted or absent media type fails as ContentType.
    QTest::newRow("wrong media type")
        << 200 << QByteArray("application/octet-stream") << QByteArray("{\"code\":0}") << false
        << false << int(IDNetWorkingError::ContentType) << 30000 << false;
    QTest::newRow("no media type")
        << 200 << QByteArray() << QByteArray("{\"code\":0}") << false << false
        << int(IDNetWorkingError::ContentType) << 30000 << false;
    // An empty body passes even under an unlisted media type.
    QTest::newRow("wrong media type, empty body")
        << 200 << QByteArray("application/octet-stream") << QByteArray() << false << true << 0
        << 30000 << false;
    // A hanging server with a 400 ms limit fails as TimedOut.
    QTest::newRow("time-out") << 200 << QByteArray() << QByteArray() << true << false
                              << int(IDNetWorkingError::TimedOut) << 400 << false;
    // The request was written whole; the connection closed before any answer.
    QTest::newRow("closed unanswered") << 200 << QByteArray() << QByteArray() << false << false
                                       << int(IDNetWorkingError::Transport) << 30000 << true;
}

void TestTransport::outcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, hang);
    QFETCH(bool, ok);
    QFETCH(int, errorKind);
    QFETCH(int, timeoutMs);
    QFETCH(bool, unanswered);
    ErpTestEnv env;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    // Only the time-out row gets a short limit: a slow handshake (sanitizers,
    // a busy machine) must not fail the others.
    IDNetWorking::setTimeoutMs(timeoutMs);
    // Captures the row's values by copy, since the handler runs on a later request.
    m_server.setHandler([=](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer{status, contentType, body, hang};
        answer.closeUnanswered = unanswered;
        return answer;
    });
    const int before = m_server.requests().size();

    Outcome out;
    QVERIFY(post(url(), {{u"method"_s, u"x"_s}}, &out));
    // The running call is listed as a task until it finishes, and then it is removed.
    QCOMPARE(IDNetWorking::allTasks().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(out.successes + out.failures, 1, 20000);
    QCOMPARE(out.successes, ok ? 1 : 0);
    if (ok)
        QCOMPARE(out.body, body);
    else
        QCOMPARE(int(out.error.kind), errorKind);
    QVERIFY(IDNetWorking::allTasks().isEmpty());
    // Every row, the closed one included, puts exactly one request on the server.
    QCOMPARE(m_server.requests().size(), before + 1);
}

void TestTransport::unknownCertificateAuthorityIsRefused()
{
    ErpTestEnv env;
    // An empty CA path leaves the test CA untrusted.
    env.useServer(m_server.hostAndPort(), QString()); // the test CA is not trusted
    const int before = m_server.requests().size();
    Outcome out;
    post(url(), {{u"method"_s, u"x"_s}}, &out);
    QTRY_COMPARE_WITH_TIMEOUT(out.failures, 1, 10000);
    QCOMPARE(int(out.error.kind), int(IDNetWorkingError::Transport));
    // The handshake fails, so no HTTP request is recorded.
    QCOMPARE(m_server.requests().size(), before); // nothing reached the server
}

void TestTransport::systemAndBundleAuthoritiesAreTrusted_data()
{
    QTest::addColumn<bool>("publicServer");
    QTest::addColumn<bool>("mapLookUp");
    QTest::newRow("bundle CA, ERP call") << false << false;
    QTest::newRow("system CA, ERP call") << true << false;
    QTest::newRow("system CA, map look-up") << true << true;
    QTest::newRow("bundle CA, map look-up") << false << true;
}

void TestTransport::systemAndBundleAuthoritiesAreTrusted()
{
    QFETCH(bool, publicServer);
    QFETCH(bool, mapLookUp);
    ErpTestEnv env;
    const QSslCertificate systemCa = m_publicServer.certificate();
    // System CA source holds only m_publicServer's CA, and the bundle only m_server's. All four
    // rows must succeed, so both sources are trusted for ERP calls and plain look-ups alike.
    IDNetWorking::setSystemCaSource([systemCa] { return QList<QSslCertificate>{systemCa}; });
    // The bundle holds only m_server's CA.
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    TestTlsServer &server = publicServer ? m_publicServer : m_server;
    // A default Answer is a success.
    server.setHandler([](const TestTlsServer::Request &) { return TestTlsServer::Answer{}; });
    const QString target = QStringLiteral("https://%1/kmapi/").arg(server.hostAndPort());

    Outcome out;
    if (mapLookUp)
        plainGet(target, &out);
    else
        post(target, {{u"method"_s, u"x"_s}}, &out);
    QTRY_COMPARE_WITH_TIMEOUT(out.successes + out.failures, 1, 20000);
    QVERIFY2(out.successes == 1, qPrintable(out.error.detail));
}

void TestTransport::clientCertificateGoesToErpCallsOnly()
{
    ErpTestEnv env;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString p12 = dir.filePath(QStringLiteral("client.p12"));
    const QByteArray passphrase = "expo gate 2026";
    QSslCertificate clientCertificate;
    QVERIFY(makePkcs12File(p12, passphrase, &clientCertificate));
    // The server demands exactly this certificate.
    m_certServer.requireClientCertificate({clientCertificate});
    m_certServer.setHandler([](const TestTlsServer::Request &) { return TestTlsServer::Answer{}; });
    KMAppConfig config;
    config.erpHost = m_certServer.hostAndPort();
    config.caBundlePath = m_certServer.caPath();
    config.clientCertificatePath = p12;
    config.clientCertificatePassphrase = QString::fromUtf8(passphrase);
    // Client certificate path and passphrase come from the current KMAppConfig, set globally here.
    KMAppConfig::setCurrent(config);
    const QString target = QStringLiteral("https://%1/kmapi/").arg(m_certServer.hostAndPort());

    // A map look-up presents nothing, so this server turns it away.
    Outcome map;
    plainGet(QStringLiteral("https://%1/place/v2/search").arg(m_certServer.hostAndPort()), &map);
    QTRY_COMPARE_WITH_TIMEOUT(map.successes + map.failures, 1, 20000);
    QCOMPARE(map.failures, 1);
    // Refused during the handshake, so no request was recorded.
    QVERIFY(m_certServer.requests().isEmpty());
    // Qt keeps one connection set-up per host and port, whatever the TLS
    // settings of the request that made it; the ERP call must start afresh.
    IDNetWorking::networkAccessManager()->clearConnectionCache();

    Outcome erp;
    post(target, {{u"method"_s, u"x"_s}}, &erp);
    QTRY_COMPARE_WITH_TIMEOUT(erp.successes + erp.failures, 1, 20000);
    QVERIFY2(erp.successes == 1, qPrintable(erp.error.detail));
    // The ERP call presented the configured certificate.
    QCOMPARE(m_certServer.requests().last().clientCertificate, clientCertificate);
}

void TestTransport::failuresAreLoggedWithoutSecrets_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("hang");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("cause");
    // cause is the text the single log line must contain for each failure kind.
    QTest::newRow("time-out") << 200 << QByteArray("application/json") << true << true
                              << "no answer within 400 ms";
    QTest::newRow("status 500") << 500 << QByteArray("application/json") << false << true
                                << "HTTP status 500";
    QTest::newRow("wrong content type")
        << 200 << QByteArray("application/octet-stream") << false << true
        << "content type \"application/octet-stream\" refused";
    QTest::newRow("TLS refused") << 200 << QByteArray("application/json") << false << false
                                 << "SslHandshakeFailedError (TLS: ";
}

void TestTransport::failuresAreLoggedWithoutSecrets()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, hang);
    QFETCH(bool, trusted);
    QFETCH(QString, cause);
    ErpTestEnv env;
    testsupport::RecordingLogger log;
    // An empty system source, so the untrusted row cannot be rescued by it.
    IDNetWorking::setSystemCaSource([] { return QList<QSslCertificate>(); });
    env.useServer(m_server.hostAndPort(), trusted ? m_server.caPath() : QString());
    IDNetWorking::setTimeoutMs(hang ? 400 : 30000);
    m_server.setHandler([=](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{status, contentType, "{\"code\":0}", hang};
    });
    KMUser *user = kemoUser();
    user->setAccount(QStringLiteral("13800000000"));
    user->setSid(QStringLiteral("SID-SECRET-7"));
    user->setSkey(QStringLiteral("SKEY-SECRET-7"));
    user->setPassword(QStringLiteral("Pass-Secret-7"));
    const QVariantMap params{{u"method"_s, u"sorvan.erp.appticket.login"_s},
                             {u"code"_s, u"SMS-604217"_s},
                             {u"password"_s, MD5Hash(QStringLiteral("Pass-Secret-7"))}};

    Outcome out;
    // The sid is also put in the URL query; the log line must still show the bare endpoint without
    // it.
    post(url() + QStringLiteral("?sid=SID-SECRET-7"), params, &out);
    QTRY_COMPARE_WITH_TIMEOUT(out.failures, 1, 20000);
    // Exactly one log line per failure.
    QCOMPARE(log.lines().size(), 1);
    const QString line = log.lines().first();
    QVERIFY2(line.contains(cause), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("https://%1/kmapi/").arg(m_server.hostAndPort())),
             qPrintable(line));
    // None of the session, key, password, hash or code values may appear, and neither may the
    // method name or the word param.
    const QStringList secrets{
        QStringLiteral("SID-SECRET-7"),  QStringLiteral("SKEY-SECRET-7"),
        QStringLiteral("Pass-Secret-7"), MD5Hash(QStringLiteral("Pass-Secret-7")),
        QStringLiteral("SMS-604217"),    QStringLiteral("sorvan.erp.appticket.login"),
        QStringLiteral("param")};
    for (const QString &secret : secrets)
        QVERIFY2(!line.contains(secret), qPrintable(line));
}

void TestTransport::timeOutDoesNotStallTheNextCall()
{
    ErpTestEnv env;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    // A short limit for the first call only.
    IDNetWorking::setTimeoutMs(400);
    bool hang = true;
    // hang is captured by reference, so switching it later changes the answer to the next request.
    m_server.setHandler([&hang](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.hang = hang;
        return answer;
    });
    Outcome first;
    post(url(), {{u"method"_s, u"a"_s}}, &first);
    QTRY_COMPARE_WITH_TIMEOUT(first.failures, 1, 5000);
    hang = false;
    IDNetWorking::setTimeoutMs(30000);
    Outcome second;
    post(url(), {{u"method"_s, u"b"_s}}, &second);
    // The earlier time-out must not hold up a new call on the same host.
    QTRY_COMPARE_WITH_TIMEOUT(second.successes, 1, 20000);
}

void TestTransport::fieldsBeforeSignIn()
{
    ErpTestEnv env;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    m_server.setHandler([](const TestTlsServer::Request &) { return TestTlsServer::Answer{}; });
    Outcome out;
    post(url(), {{u"method"_s, u"sorvan.erp.scene.is_open"_s}}, &out);
    QTRY_COMPARE_WITH_TIMEOUT(out.successes, 1, 10000);
    const TestTlsServer::Request request = m_server.requests().last();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/kmapi/"));
    QCOMPARE(request.headers.value("content-type"),
             QByteArray("application/x-www-form-urlencoded"));
    // Before sign-in only devid and param are sent.
    QCOMPARE(request.form.keys(), (QStringList{u"devid"_s, u"param"_s}));
    QCOMPARE(request.form.value(u"devid"_s), KMSecurityHelper::get_uuid());
    // No skey, so the text goes unsigned.
    QCOMPARE(decodedParam(request), QStringLiteral("method=sorvan.erp.scene.is_open"));
    // No agent suffix is added before getUserAgent has run.
    QVERIFY(!request.headers.value("user-agent").contains("KMIOS"));
}

void TestTransport::fieldsAfterSignIn()
{
    ErpTestEnv env;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    KMUser *user = kemoUser();
    user->setAccount(QStringLiteral("13800000000"));
    // A sid with +, / and = tests the form encoding.
    user->setSid(QStringLiteral("S+/=1"));
    user->setSkey(QStringLiteral("key-1"));
    // Builds the user agent with the account, which the request then carries.
    user->getUserAgent();
    user->setRegid(QStringLiteral("reg 9"));
    m_server.setHandler([](const TestTlsServer::Request &) { return TestTlsServer::Answer{}; });

    Outcome out;
    post(url(), {{u"method"_s, u"m"_s}, {u"name"_s, u"张 三+"_s}}, &out);
    QTRY_COMPARE_WITH_TIMEOUT(out.successes, 1, 10000);
    const TestTlsServer::Request request = m_server.requests().last();
    // With a session, regid and sid join the form.
    QCOMPARE(request.form.keys(), (QStringList{u"devid"_s, u"param"_s, u"regid"_s, u"sid"_s}));
    // Form values survive "+", "/", "=" and spaces.
    QCOMPARE(request.form.value(u"sid"_s), QStringLiteral("S+/=1"));
    QCOMPARE(request.form.value(u"regid"_s), QStringLiteral("reg 9"));
    const QString text = QStringLiteral("method=m&name=张 三+");
    // Values sit in the param text as typed, including space and +. The sign is the MD5 of the
    // text with "&key-1" appended.
    QCOMPARE(decodedParam(request), text + u"&sign="_s + MD5Hash(text + QStringLiteral("&key-1")));
    QVERIFY(request.headers.value("user-agent").endsWith("/KMIOS/13800000000"));
}

void TestTransport::plainGetSendsNothingOfTheApp()
{
    ErpTestEnv env;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    kemoUser()->setAccount(QStringLiteral("a1"));
    kemoUser()->getUserAgent();
    // A sid and agent are set only to show that the plain GET sends none of them.
    kemoUser()->setSid(QStringLiteral("sid"));
    m_server.setHandler([](const TestTlsServer::Request &) { return TestTlsServer::Answer{}; });
    Outcome out;
    IDNetWorking::normalGetWithUrl(
        KMRequestContext::plain(
            QStringLiteral("https://%1/place/v2/search?q=a").arg(m_server.hostAndPort())),
        false, [&out](const QByteArray &, const QString &) { ++out.successes; },
        [&out](const IDNetWorkingError &) { ++out.failures; });
    QTRY_COMPARE_WITH_TIMEOUT(out.successes, 1, 10000);
    const TestTlsServer::Request request = m_server.requests().last();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QByteArray("/place/v2/search?q=a"));
    // A plain GET has no body and no form fields.
    QVERIFY(request.body.isEmpty());
    QVERIFY(!request.headers.value("user-agent").contains("KMIOS"));
}

void TestTransport::cancelAllFailsEachRunningTaskOnce()
{
    ErpTestEnv env;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    const int before = m_server.requests().size();
    m_server.setHandler([](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.hang = true;
        return answer;
    });
    Outcome a, b;
    post(url(), {{u"method"_s, u"a"_s}}, &a);
    post(url(), {{u"method"_s, u"b"_s}}, &b);
    // Both requests must have reached the server and be hanging before the cancel.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), before + 2, 10000);
    QCOMPARE(IDNetWorking::allTasks().size(), 2);
    IDNetWorking::cancelAllRequest();
    // The task list is empty as soon as cancelAllRequest returns.
    QVERIFY(IDNetWorking::allTasks().isEmpty());
    QCoreApplication::processEvents();
    // Once queued events have run, each call has exactly one Cancelled failure and no success.
    QCOMPARE(a.failures, 1);
    QCOMPARE(b.failures, 1);
    QCOMPARE(int(a.error.kind), int(IDNetWorkingError::Cancelled));
    QCOMPARE(a.successes + b.successes, 0);
}

void TestTransport::unsafeParameterIsNeverSent()
{
    ErpTestEnv env;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    const int before = m_server.requests().size();
    Outcome out;
    // A & inside a value is refused: post returns nullptr and nothing is sent.
    QCOMPARE(post(url(), {{u"ticket_num"_s, u"1&method=x"_s}}, &out), nullptr);
    QCOMPARE(out.failures, 0); // never inside the call
    // The InvalidParameter failure arrives from the event loop.
    QTRY_COMPARE(out.failures, 1);
    QCOMPARE(int(out.error.kind), int(IDNetWorkingError::InvalidParameter));
    QCOMPARE(m_server.requests().size(), before);
    QVERIFY(IDNetWorking::allTasks().isEmpty());
}

void TestTransport::unknownMethodDoesNothing()
{
    ErpTestEnv env;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    bool called = false;
    // With a method value of 3 the call returns nullptr, and neither callback runs even after
    // events are processed.
    QCOMPARE(IDNetWorking::_requestWithUrl(
                 KMRequestContext::erp(url()), false, 3, {},
                 [&](const QByteArray &, const QString &) { called = true; },
                 [&](const IDNetWorkingError &) { called = true; }),
             nullptr);
    QCoreApplication::processEvents();
    QVERIFY(!called);
}

void TestTransport::formFieldsComeFromTheRequest()
{
    ErpTestEnv env;
    KMUser *user = kemoUser();
    user->setSid(QStringLiteral("account-sid"));
    user->setSkey(QStringLiteral("account-key"));
    user->setRegid(QStringLiteral("account-reg"));
    // formBody takes sid, devid and regid from the context passed in, not from the signed-in user.
    KMRequestContext request;
    request.sid = QStringLiteral("S1");
    request.devid = QStringLiteral("D1");
    request.regid = QStringLiteral("R1");

    const QUrlQuery form(
        QString::fromLatin1(IDNetWorking::formBody(request, {{u"method"_s, u"m"_s}})));
    QCOMPARE(form.queryItemValue(QStringLiteral("sid")), QStringLiteral("S1"));
    QCOMPARE(form.queryItemValue(QStringLiteral("devid")), QStringLiteral("D1"));
    QCOMPARE(form.queryItemValue(QStringLiteral("regid")), QStringLiteral("R1"));
    // No signing key in the request: the parameters travel unsigned.
    const auto plain = kmcipher::decryptParamText(
        form.queryItemValue(QStringLiteral("param"), QUrl::FullyDecoded).toLatin1());
    QVERIFY(plain);
    QCOMPARE(QString::fromUtf8(*plain), QStringLiteral("method=m"));
}

// Length sends an exact Content-Length. HugeLengthAnnounced announces far more than is sent.
// NoLength ends the body at close. Chunked uses chunked transfer encoding.
enum class Framing { Length, HugeLengthAnnounced, NoLength, Chunked };

void TestTransport::answersOverTheSizeLimitAreStopped_data()
{
    QTest::addColumn<bool>("map");
    QTest::addColumn<Framing>("framing");
    QTest::addColumn<qint64>("size"); // -1: sent without end
    QTest::addColumn<bool>("ok");
    // The ERP and map calls have separate byte limits.
    const qint64 erp = IDNetWorking::kMaxErpAnswerBytes;
    const qint64 map = IDNetWorking::kMaxMapAnswerBytes;
    for (const bool isMap : {false, true}) {
        const char *call = isMap ? "place search" : "sign-in";
        const qint64 limit = isMap ? map : erp;
        // Row names combine the call kind and the case.
        const auto row = [call](const char *what) -> QTestData & {
            return QTest::addRow("%s, %s", call, what);
        };
        // Endless streams and anything one byte over the limit must fail. An answer of exactly the
        // limit passes under every framing.
        row("1.5 GB announced, sent without end")
            << isMap << Framing::HugeLengthAnnounced << qint64(-1) << false;
        row("no length, sent without end") << isMap << Framing::NoLength << qint64(-1) << false;
        row("chunked, sent without end") << isMap << Framing::Chunked << qint64(-1) << false;
        row("a byte over the limit, no length") << isMap << Framing::NoLength << limit + 1 << false;
        row("at the limit, length announced") << isMap << Framing::Length << limit << true;
        row("at the limit, no length") << isMap << Framing::NoLength << limit << true;
        row("at the limit, chunked") << isMap << Framing::Chunked << limit << true;
    }
}

void TestTransport::answersOverTheSizeLimitAreStopped()
{
    QFETCH(bool, map);
    QFETCH(Framing, framing);
    QFETCH(qint64, size);
    QFETCH(bool, ok);
    const qint64 limit = map ? IDNetWorking::kMaxMapAnswerBytes : IDNetWorking::kMaxErpAnswerBytes;
    ErpTestEnv env;
    testsupport::RecordingLogger log;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    KMAppConfig config = KMAppConfig::current();
    config.mapBase = u"https://"_s + m_server.hostAndPort();
    KMAppConfig::setCurrent(config);
    m_server.setHandler([=](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        // Endless answers repeat 64 KB of blanks; finite ones are a padded answer of exactly size
        // bytes.
        answer.body = size < 0 ? QByteArray(64 * 1024, ' ') : paddedAnswer(map, size);
        answer.endless = size < 0;
        answer.sendLength = framing == Framing::Length || framing == Framing::HugeLengthAnnounced;
        if (framing == Framing::HugeLengthAnnounced)
            answer.announcedLength = 1536LL * 1024 * 1024;
        answer.chunked = framing == Framing::Chunked;
        return answer;
    });

    LimitedCall call;
    call.start(map);
    // The call must have put a task in flight.
    QVERIFY(call.reply);
    // Without a limit the test stops waiting once the client holds several
    // times the limit.
    QTRY_VERIFY_WITH_TIMEOUT(call.replies == 1 || call.received > 8 * limit, 20000);
    QCOMPARE(call.replies, 1);
    QCOMPARE(call.ok, ok);
    if (ok) {
        // An accepted answer is received whole.
        QCOMPARE(call.received, size);
        if (!map)
            QCOMPARE(kemoUser()->sid(), u"SID-9"_s);
        return;
    }
    // Stopped while it streamed: the client holds a byte past the limit,
    // a piece of the stream at most.
    QVERIFY2(call.received <= limit + 64 * 1024, QByteArray::number(call.received).constData());
    // The reply was cancelled, or has already been deleted.
    QVERIFY(!call.reply || call.reply->error() == QNetworkReply::OperationCanceledError);
    // The place search reports its own failure message, and the sign-in reports the timeout text.
    QCOMPARE(call.message, map ? u"获取周边信息失败，请稍后重试"_s : IDConstStringRequestTimeout);
    QVERIFY(kemoUser()->sid().isEmpty());
    // A stopped sign-in stores no user info.
    QVERIFY(!env.settings().value(km_userDefaluts(KMUserDefaultsKeyOfUserInfo)).isValid());
    QCOMPARE(log.lines().size(), 1);
    // One log line naming the limit in bytes.
    QVERIFY2(log.lines().first().contains(u"answer larger than %1 bytes"_s.arg(limit)),
             qPrintable(log.lines().first()));
}

void TestTransport::steadySenderIsStoppedByTheTimeLimit_data()
{
    QTest::addColumn<bool>("map");
    QTest::newRow("sign-in") << false;
    QTest::newRow("place search") << true;
}

void TestTransport::steadySenderIsStoppedByTheTimeLimit()
{
    QFETCH(bool, map);
    ErpTestEnv env;
    testsupport::VirtualScheduler clock;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    KMAppConfig config = KMAppConfig::current();
    config.mapBase = u"https://"_s + m_server.hostAndPort();
    KMAppConfig::setCurrent(config);
    // A byte every 20 ms: the line is never silent, and the answer never ends.
    m_server.setHandler([](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.body = "{\"code\":0 ";
        answer.sendLength = false;
        answer.endless = true;
        // A 20 ms drip keeps data flowing, so only a total time limit can stop it.
        answer.dripMs = 20;
        return answer;
    });

    LimitedCall call;
    call.start(map);
    QVERIFY(call.reply);
    // Waits until the stream is clearly flowing.
    QTRY_VERIFY_WITH_TIMEOUT(call.received > 3, 20000);
    // On the virtual clock, one millisecond before kAnswerGraceMs the call is still running with
    // no reply.
    clock.advance(IDNetWorking::kAnswerGraceMs - 1);
    QCoreApplication::processEvents();
    QCOMPARE(call.replies, 0);
    QVERIFY(call.reply->isRunning());
    clock.advance(1);
    // The last millisecond stops the call within advance itself, with no event processing in
    // between.
    QCOMPARE(call.replies, 1);
    QVERIFY(!call.ok);
    QCOMPARE(call.message, map ? u"获取周边信息失败，请稍后重试"_s : IDConstStringRequestTimeout);
    QVERIFY(!call.reply || call.reply->error() == QNetworkReply::OperationCanceledError);
    QVERIFY(kemoUser()->sid().isEmpty());
}

void TestTransport::changeGoesOutOnceWhenItsConnectionClosesUnanswered_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("change");
    // One row per catalogue operation; a call name outside kReadCalls is a change.
    const auto &table = fuzzcatalogue::operations();
    for (size_t i = 0; i < table.size(); ++i) {
        const bool change = !kReadCalls.contains(table[i].call);
        QTest::addRow("%02zu %s, %s", i, table[i].call, change ? "change" : "read")
            << int(i) << change;
    }
}

void TestTransport::changeGoesOutOnceWhenItsConnectionClosesUnanswered()
{
    QFETCH(int, operation);
    QFETCH(bool, change);
    ErpTestEnv env;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    KMAppConfig config = KMAppConfig::current();
    config.mapBase = u"https://"_s + m_server.hostAndPort();
    KMAppConfig::setCurrent(config);
    KMUser *user = kemoUser();
    user->setAccount(u"13800000000"_s);
    user->setSid(u"SID-1"_s);
    user->setSkey(u"SKEY-1"_s);
    // Read whole, then the connection closes: as a proxy or a restarting
    // ERP leaves it, with no telling whether the ERP did the change.
    m_server.setHandler([](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        answer.closeUnanswered = true;
        return answer;
    });
    const int before = m_server.requests().size();

    QObject receiver;
    bool completed = false;
    // Starts the operation with receiver as context; its completion only sets completed.
    fuzzcatalogue::operations()[size_t(operation)].start(&receiver,
                                                         [&completed] { completed = true; });
    const QList<QNetworkReply *> tasks = IDNetWorking::allTasks();
    // Exactly one task per operation.
    QCOMPARE(tasks.size(), 1);
    // The transport knows it for what it is.
    QCOMPARE(platform::NetworkAccess::isRead(tasks[0]->operation(), tasks[0]->request()), !change);
    QTRY_VERIFY_WITH_TIMEOUT(completed, 20000);
    const qsizetype sent = m_server.requests().size() - before;
    // A change reaches the server exactly once, while a read may be sent once more after the
    // unanswered close.
    if (change)
        QCOMPARE(sent, 1);
    else
        QVERIFY2(sent == 1 || sent == 2, qPrintable(QString::number(sent)));
}

// EndlessHeader never ends its header. EndlessOneByteChunks sends one-byte chunks forever.
// OverLimitThenStalled announces limit + 1 bytes and then sends nothing. Steady holds a finite
// body for the test to release at a set rate.
enum class Sent { EndlessHeader, EndlessOneByteChunks, OverLimitThenStalled, Steady };

void TestTransport::whatAHostSendsIsHeldInMemory_data()
{
    QTest::addColumn<bool>("map");
    QTest::addColumn<Sent>("sent");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("bytesPerSecond");
    for (const bool isMap : {false, true}) {
        const char *call = isMap ? "place search" : "sign-in";
        const auto row = [call](const char *what) -> QTestData & {
            return QTest::addRow("%s, %s", call, what);
        };
        row("header without end") << isMap << Sent::EndlessHeader << qint64(0) << qint64(0);
        row("1-byte chunks without end")
            << isMap << Sent::EndlessOneByteChunks << qint64(0) << qint64(0);
        row("a byte over the limit announced, then stalled")
            << isMap << Sent::OverLimitThenStalled << qint64(0) << qint64(0);
    }
    // Both over a minute, within their limits.
    QTest::newRow("sign-in, 2,000,000 bytes at 256 kbit/s")
        << false << Sent::Steady << qint64(2000000) << qint64(32000);
    QTest::newRow("place search, 400 KB at 40 kbit/s")
        << true << Sent::Steady << qint64(400 * 1024) << qint64(5000);
}

void TestTransport::whatAHostSendsIsHeldInMemory()
{
    QFETCH(bool, map);
    QFETCH(Sent, sent);
    QFETCH(qint64, size);
    QFETCH(qint64, bytesPerSecond);
    const qint64 limit = map ? IDNetWorking::kMaxMapAnswerBytes : IDNetWorking::kMaxErpAnswerBytes;
    ErpTestEnv env;
    testsupport::VirtualScheduler clock;
    testsupport::RecordingLogger log;
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    KMAppConfig config = KMAppConfig::current();
    config.mapBase = u"https://"_s + m_server.hostAndPort();
    KMAppConfig::setCurrent(config);
    m_server.setHandler([=](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer;
        switch (sent) {
        case Sent::EndlessHeader:
            answer.endlessHeader = true;
            break;
        case Sent::EndlessOneByteChunks:
            answer.body = "x";
            answer.chunked = true;
            answer.endless = true;
            break;
        case Sent::OverLimitThenStalled:
            answer.held = true;
            answer.announcedLength = limit + 1;
            break;
        case Sent::Steady:
            answer.held = true;
            answer.body = paddedAnswer(map, size);
            break;
        }
        return answer;
    });

    // Resets the peak so it measures this call only.
    QVERIFY(testsupport::resetPeakMemory());
    const qint64 before = testsupport::residentMemoryBytes();
    LimitedCall call;
    call.start(map);
    QVERIFY(call.reply);
    bool headerArrived = false;
    QObject::connect(call.reply, &QNetworkReply::metaDataChanged, &call.context,
                     [&headerArrived] { headerArrived = true; });
    qint64 wire = -1;
    // On finish, record the bytes read off the wire, which can exceed the body bytes.
    QObject::connect(call.reply, &QNetworkReply::finished, &call.context, [&wire, &call] {
        if (const auto *http = qobject_cast<platform::HttpReply *>(call.reply.data()))
            wire = http->wireBytes();
    });
    if (sent == Sent::Steady) {
        // The host's pace and the client's clock are both virtual: a second
        // of the clock, then a second's worth of bytes over the loopback, as
        // fast as it carries them. A minute of 256 kbit/s takes well under
        // a second.
        QTRY_VERIFY_WITH_TIMEOUT(headerArrived, 20000);
        // Each pass advances the clock by one second, releases one second's worth of bytes and
        // waits until the client holds them. The sign-in row takes 63 passes, since 2,000,000 /
        // 32,000 = 62.5.
        qint64 released = 0;
        while (call.replies == 0 && released < size) {
            clock.advance(1000);
            released += m_server.release(bytesPerSecond);
            QTRY_VERIFY_WITH_TIMEOUT(call.received >= released || call.replies == 1, 20000);
        }
        QTRY_COMPARE(call.replies, 1);
        // The steady answer finished after the clock passed kAnswerGraceMs and still succeeded.
        QVERIFY(clock.nowMs() > IDNetWorking::kAnswerGraceMs);
        QVERIFY2(call.ok, qPrintable(log.lines().join(u'\n')));
        QCOMPARE(call.received, size);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(call.replies == 1, 20000);
        QVERIFY(!call.ok);
        QCOMPARE(call.message,
                 map ? u"获取周边信息失败，请稍后重试"_s : IDConstStringRequestTimeout);
        // The other cases fail with the clock at 0, so a size or header limit ended them, not
        // time.
        QCOMPARE(clock.nowMs(), 0);
    }
    if (sent == Sent::OverLimitThenStalled) {
        // Refused on its header, with nothing read after. The host sends
        // nothing more and the clock stands still, so only the announced
        // length can have ended it: a wall-clock bound here failed on a
        // busy CI host.
        QVERIFY(headerArrived);
        QCOMPARE(call.received, 0);
        const QString cause = u"failed: answer larger than %1 bytes"_s.arg(limit);
        QVERIFY2(log.lines().size() == 1 && log.lines().first().endsWith(cause),
                 qPrintable(log.lines().join(u'\n')));
    }
    if (sent == Sent::EndlessOneByteChunks) {
        // Six bytes on the wire bring one: stopped at the count of chunks or
        // at the limit, whichever comes first, within a piece of the stream.
        const qint64 chunks = qMin(limit, platform::HttpResponseParser::kMaxChunks);
        QVERIFY2(wire >= 0 && wire <= 6 * chunks + 128 * 1024, qPrintable(QString::number(wire)));
    }
    const qint64 peak = testsupport::peakMemoryBytes() - before;
    QTRY_VERIFY(IDNetWorking::allTasks().isEmpty());
    // Runs pending deferred deletes so finished replies are freed before the after measurement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 after = testsupport::residentMemoryBytes() - before;
    qInfo("memory: peak %+lld KB, after %+lld KB", peak / 1024, after / 1024);
    // The measurements are still logged; only the bounds are skipped.
    if (testsupport::kAddressSanitizer)
        QSKIP("memory not comparable under the address sanitizer");
    // Peak growth must stay within 64 MB, and growth left after the call within 16 MB.
    QVERIFY2(peak <= 64 * 1024 * 1024, qPrintable(QString::number(peak)));
    QVERIFY2(after <= 16 * 1024 * 1024, qPrintable(QString::number(after)));
}

QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
