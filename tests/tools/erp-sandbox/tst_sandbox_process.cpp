/*
 * Starts one sandbox per test run in a temporary state folder and drives it over HTTPS. The client
 * only builds wire bodies, and the tests check ERP replies, map lookups, pictures, tiles, refused
 * HTTP, restarts and the log. send reduces each reply to an Answer, and post builds the form
 * request for an endpoint. signIn runs the two-step SMS login, reading the code from the sandbox
 * log after a mark, and records each sid and skey in m_secrets. logKeepsSecretsOut needs those
 * secrets collected, so it has to run after the sign-in tests; Qt Test runs slots in declaration
 * order. cleanupTestCase stops the shared sandbox and expects 0 from stop.
 */
#include "KMSecurityHelper.h"
#include "SandboxProcess.h"
#include "WireTestClient.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

using testsupport::WireParams;
using testsupport::WireTestClient;

namespace {

const QString kAccount = QStringLiteral("13800000002");
const QString kPassword = QStringLiteral("Kemo2024b");
const QString kMapKey = QStringLiteral("SandboxMapKey0000000000000000001");

// One reply reduced to what the tests compare. json stays an empty object when the body is not a
// JSON object. TimeoutError with status 0 marks a reply that never finished within send's limit.
struct Answer
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int httpStatus = 0;
    QByteArray contentType;
    QJsonObject json;
    QByteArray body;
};

} // namespace

// The sandbox as a process, spoken to over real HTTPS by a client that knows
// only the wire.
class TestSandboxProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void readyLineAndTlsFiles();
    void wireOnlyClientSignsInAndCallsSigned();
    void wrongSignAndUnknownSid();
    void serverIsTrustedOnlyThroughItsCa();
    void mapLookups_data();
    void mapLookups();
    void giftPicturesComeFromTheRunningSandbox();
    void ticketIconsComeFromTheRunningSandbox_data();
    void ticketIconsComeFromTheRunningSandbox();
    void giftPictureRefusals_data();
    void giftPictureRefusals();
    void mapTiles_data();
    void mapTiles();
    void malformedHttpIsRefused_data();
    void malformedHttpIsRefused();
    void restartReusesTheCertificates();
    void restartKeepsStateWhenAsked_data();
    void restartKeepsStateWhenAsked();
    void logKeepsSecretsOut();
    void paymentOptionsRefused_data();
    void paymentOptionsRefused();

private:
    // Takes ownership of the reply and deletes it on every return path, so callers must not keep
    // the pointer.
    Answer send(QNetworkReply *reply);
    // Targets the shared m_sandbox; the overload below takes any sandbox, which the restart tests
    // need for their own processes.
    Answer post(const QString &endpoint, const WireTestClient &client, const WireParams &params);
    Answer post(SandboxProcess &sandbox, const QString &endpoint, const WireTestClient &client,
                const WireParams &params);
    // When the SMS step does not answer code 0, the client comes back with an empty sid, which
    // callers check.
    WireTestClient signIn();
    WireTestClient signIn(SandboxProcess &sandbox);

    // Declared before m_sandbox, so members are destroyed in reverse order and the state folder
    // outlives the sandbox process using it.
    QTemporaryDir m_state;
    SandboxProcess m_sandbox;
    QNetworkAccessManager m_network;
    // Every sid and skey handed out during the run; logKeepsSecretsOut requires that none of them
    // appears in the log.
    QStringList m_secrets;
};

void TestSandboxProcess::initTestCase()
{
    QVERIFY(m_state.isValid());
    // On failure, the sandbox's own error text becomes the test message.
    QVERIFY2(m_sandbox.start(m_state.path()), qPrintable(m_sandbox.error()));
}

void TestSandboxProcess::cleanupTestCase()
{
    QCOMPARE(m_sandbox.stop(), 0);
    // The shutdown line proves the process ended through its own stop path rather than by being
    // killed.
    QVERIFY(m_sandbox.log().contains(QStringLiteral("erp-sandbox stopped")));
}

Answer TestSandboxProcess::send(QNetworkReply *reply)
{
    // Wrapping the reply first means the early timeout return also deletes it.
    std::unique_ptr<QNetworkReply> owned(reply);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Checking isFinished first covers a reply that finished before the spy was connected, where
    // wait would run out the full 10 seconds.
    if (!reply->isFinished() && !finished.wait(10000))
        return Answer{QNetworkReply::TimeoutError, 0, {}, {}, {}};
    const QByteArray body = reply->readAll();
    // The status attribute is invalid when no HTTP response arrived, and toInt then gives 0.
    return Answer{reply->error(),
                  reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                  QJsonDocument::fromJson(body).object(), body};
}

Answer TestSandboxProcess::post(const QString &endpoint, const WireTestClient &client,
                                const WireParams &params)
{
    return post(m_sandbox, endpoint, client, params);
}

Answer TestSandboxProcess::post(SandboxProcess &sandbox, const QString &endpoint,
                                const WireTestClient &client, const WireParams &params)
{
    QNetworkRequest request(
        QUrl(QStringLiteral("https://%1/kmapi/%2").arg(sandbox.host(), endpoint)));
    request.setSslConfiguration(sandbox.trustingTls());
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    return send(m_network.post(request, client.body(params)));
}

WireTestClient TestSandboxProcess::signIn()
{
    return signIn(m_sandbox);
}

WireTestClient TestSandboxProcess::signIn(SandboxProcess &sandbox)
{
    WireTestClient client;
    // The mark is taken before the request, so smsCode only looks at log text written after it and
    // never returns a code from an earlier sign-in.
    const qsizetype mark = sandbox.logMark();
    const Answer sent = post(sandbox, u"send_login_smscode"_s, client,
                             {{u"account"_s, kAccount}, {u"password"_s, MD5Hash(kPassword)}});
    if (sent.json.value(u"code"_s).toInt(-1) != 0)
        return client;
    const QString code = sandbox.smsCode(kAccount, mark);
    const Answer answer = post(sandbox, u"login"_s, client,
                               {{u"account"_s, kAccount},
                                {u"password"_s, MD5Hash(kPassword)},
                                {u"smscode"_s, code},
                                {u"ip"_s, u"10.0.0.8"_s}});
    const QJsonObject data = answer.json.value(u"data"_s).toObject();
    // A failed login leaves data empty, so sid and skey become empty strings rather than failing
    // here.
    client.sid = data.value(u"sid"_s).toString();
    client.skey = data.value(u"user_info"_s).toObject().value(u"skey"_s).toString();
    // Recorded even when empty; an empty string would make the log check's contains() trivially
    // true, so sign-ins are expected to succeed.
    m_secrets << client.sid << client.skey;
    return client;
}

void TestSandboxProcess::readyLineAndTlsFiles()
{
    QVERIFY(m_sandbox.port() > 0);
    QCOMPARE(m_sandbox.caPath(), m_state.filePath(u"tls/ca.pem"_s));
    // Qt also reports ReadUser and WriteUser when the current user owns the file. Masking them out
    // of a 0600 key leaves exactly ReadOwner|WriteOwner, so any execute, group or other bit makes
    // the comparison fail.
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    for (const QString &key : {u"tls/ca.key"_s, u"tls/server.key"_s}) {
        const auto permissions = QFile::permissions(m_state.filePath(key));
        QCOMPARE(permissions & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
    }
    // The tls folder must be neither readable by group or others nor enterable by others.
    QVERIFY(!(QFile::permissions(m_state.filePath(u"tls"_s)) &
              (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther)));
}

void TestSandboxProcess::wireOnlyClientSignsInAndCallsSigned()
{
    WireTestClient client = signIn();
    QCOMPARE(client.sid.size(), 32);
    QVERIFY(!client.skey.isEmpty());

    // An empty endpoint posts to /kmapi/, where the method parameter selects the signed call.
    const Answer version =
        post(u""_s, client, {{u"method"_s, u"sorvan.erp.appticket.lastest_version"_s}});
    QCOMPARE(version.error, QNetworkReply::NoError);
    QCOMPARE(version.httpStatus, 200);
    QCOMPARE(version.contentType, QByteArray("application/json"));
    QCOMPARE(version.json.value(u"code"_s).toInt(-1), 0);
    QVERIFY(version.json.value(u"data"_s).toObject().contains(u"client_version"_s));

    // After login_out, the same signed call gets 1005, the code an unknown sid also gets in
    // wrongSignAndUnknownSid.
    QCOMPARE(post(u"login_out"_s, client, {}).json.value(u"code"_s).toInt(-1), 0);
    QCOMPARE(post(u""_s, client, {{u"method"_s, u"sorvan.erp.appticket.lastest_version"_s}})
                 .json.value(u"code"_s)
                 .toInt(-1),
             1005);
}

void TestSandboxProcess::wrongSignAndUnknownSid()
{
    WireTestClient client = signIn();
    const QString skey = client.skey;
    // Only the skey changes here, so the sid is still valid and 1011 comes from the signature
    // check alone.
    client.skey = QStringLiteral("guessed");
    QCOMPARE(post(u""_s, client, {{u"method"_s, u"sorvan.erp.appticket.lastest_version"_s}})
                 .json.value(u"code"_s)
                 .toInt(-1),
             1011);
    // The real skey is restored, so the following 1005 is caused by the sid alone.
    client.skey = skey;
    client.sid = QStringLiteral("ffffffffffffffffffffffffffffffff");
    QCOMPARE(post(u""_s, client, {{u"method"_s, u"sorvan.erp.appticket.lastest_version"_s}})
                 .json.value(u"code"_s)
                 .toInt(-1),
             1005);
}

void TestSandboxProcess::serverIsTrustedOnlyThroughItsCa()
{
    // A manager of its own: a pooled connection would skip the handshake.
    QNetworkAccessManager fresh;
    // No SSL configuration is set, so only the system's trust store applies and the handshake must
    // fail.
    QNetworkRequest systemOnly(QUrl(QStringLiteral("https://%1/kmapi/").arg(m_sandbox.host())));
    systemOnly.setHeader(QNetworkRequest::ContentTypeHeader,
                         u"application/x-www-form-urlencoded"_s);
    const Answer refused = send(fresh.post(systemOnly, QByteArray("param=")));
    QCOMPARE(refused.error, QNetworkReply::SslHandshakeFailedError);

    // The certificate names localhost as well as 127.0.0.1.
    QNetworkRequest byName(
        QUrl(QStringLiteral("https://localhost:%1/kmapi/login").arg(m_sandbox.port())));
    byName.setSslConfiguration(m_sandbox.trustingTls());
    byName.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    const Answer accepted = send(m_network.post(byName, QByteArray("param=")));
    QCOMPARE(accepted.error, QNetworkReply::NoError);
    // The code comes from the login handler, which shows the request got through TLS by host name
    // and was processed.
    QCOMPARE(accepted.json.value(u"code"_s).toInt(-1), 1001);
}

void TestSandboxProcess::mapLookups_data()
{
    QTest::addColumn<QString>("pathAndQuery");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("listKey");

    // Appended to the geocoder and search rows only. "no key" omits it, "wrong key" supplies
    // another value, and "bad location" keeps it but gives a non-numeric location.
    const QString ak = QStringLiteral("&ak=") + kMapKey;
    QTest::newRow("geocoder")
        << u"/geocoder/v2/?location=30.233600,120.236900&output=json&pois=1"_s + ak +
               u"&mcode=app"_s
        << 0 << "result/pois";
    QTest::newRow("search") << u"/place/v2/search?q=%E5%9F%8E&region=%E6%9D%AD%E5%B7%9E%E5%B8%82"_s
                               "&page_size=10&scope=1&output=json" +
                                   ak + u"&mcode=app"_s
                            << 0 << "results";
    QTest::newRow("no key") << u"/geocoder/v2/?location=30.2,120.2"_s << 101 << "";
    QTest::newRow("wrong key") << u"/place/v2/search?q=a&ak=nope"_s << 200 << "";
    QTest::newRow("bad location") << u"/geocoder/v2/?location=north"_s + ak << 2 << "";
}

void TestSandboxProcess::mapLookups()
{
    QFETCH(QString, pathAndQuery);
    QFETCH(int, status);
    QFETCH(QString, listKey);
    QNetworkRequest request(
        QUrl(QStringLiteral("https://%1%2").arg(m_sandbox.host(), pathAndQuery)));
    request.setSslConfiguration(m_sandbox.trustingTls());
    const Answer answer = send(m_network.get(request));
    QCOMPARE(answer.error, QNetworkReply::NoError);
    QCOMPARE(answer.json.value(u"status"_s).toInt(-1), status);
    // Refusal rows have an empty listKey and stop after the status check.
    if (listKey.isEmpty())
        return;
    QJsonValue list = answer.json;
    // Walks nested objects: "result/pois" reads json["result"]["pois"]. A missing key yields an
    // undefined value whose toArray is empty, so the check below fails instead of crashing.
    for (const QString &part : listKey.split(u'/'))
        list = list.toObject().value(part);
    QVERIFY(!list.toArray().isEmpty());
    const QJsonObject first = list.toArray().first().toObject();
    QVERIFY(!first.value(u"name"_s).toString().isEmpty());
}

void TestSandboxProcess::giftPicturesComeFromTheRunningSandbox()
{
    const WireTestClient client = signIn();
    const Answer gifts = post(
        u""_s, client,
        {{u"method"_s, u"sorvan.erp.appgift.getUserGifts"_s}, {u"gift_code"_s, u"KM26030001"_s}});
    const QJsonArray rows = gifts.json.value(u"data"_s).toArray();
    // That gift code answers three rows, each pointing at a picture served by this same process.
    QCOMPARE(rows.size(), 3);
    for (const QJsonValue &row : rows) {
        const QUrl address(row.toObject().value(u"gifts_img"_s).toString());
        QCOMPARE(address.scheme(), u"https"_s);
        QCOMPARE(address.host(), u"127.0.0.1"_s);
        QCOMPARE(address.port(), int(m_sandbox.port()));
        QNetworkRequest request(address);
        request.setSslConfiguration(m_sandbox.trustingTls());
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // Uses its own spy rather than send because the reply's content type is read as a string
        // while the reply is still open.
        QVERIFY(reply->isFinished() || finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), u"image/png"_s);
        const QImage picture = QImage::fromData(reply->readAll(), "PNG");
        QVERIFY2(!picture.isNull(), qPrintable(address.path()));
        QCOMPARE(picture.size(), QSize(96, 96));
    }
}

// The owner list shows each ticket's type icon beside its number; the new
// owner form's ticket look-up names it too.
void TestSandboxProcess::ticketIconsComeFromTheRunningSandbox_data()
{
    QTest::addColumn<QString>("ticket");
    QTest::newRow("spring") << "KM26030015";
    QTest::newRow("summer") << "KM26060099";
    QTest::newRow("VIP") << "VIP2600001";
    QTest::newRow("no deposit") << "KMF26030001";
}

void TestSandboxProcess::ticketIconsComeFromTheRunningSandbox()
{
    QFETCH(QString, ticket);
    const WireTestClient client = signIn();
    const Answer type =
        post(u""_s, client,
             {{u"method"_s, u"sorvan.erp.appticket.ticket_fair_info"_s}, {u"ticket_no"_s, ticket}});
    QCOMPARE(type.json.value(u"code"_s).toInt(-1), 0);
    // The icon URL must point back at the running sandbox, not at an outside host.
    const QUrl address(type.json.value(u"data"_s).toObject().value(u"ico_url"_s).toString());
    QCOMPARE(address.scheme(), u"https"_s);
    QCOMPARE(address.host(), u"127.0.0.1"_s);
    QCOMPARE(address.port(), int(m_sandbox.port()));
    QNetworkRequest request(address);
    request.setSslConfiguration(m_sandbox.trustingTls());
    const Answer icon = send(m_network.get(request));
    QCOMPARE(icon.httpStatus, 200);
    QCOMPARE(icon.contentType, QByteArray("image/png"));
    const QImage picture = QImage::fromData(icon.body, "PNG");
    QVERIFY2(!picture.isNull(), qPrintable(address.path()));
    // Shown unscaled in a 23 x 18 box.
    QCOMPARE(picture.size(), QSize(23, 18));
    // Pixel (11, 3) must not be fully transparent, so a blank 23 x 18 image does not pass.
    QVERIFY(picture.pixelColor(11, 3).alpha() > 0);

    // Only one row also checks my_ticket_list, which must name the same icon URL for that ticket.
    if (ticket == QLatin1String("KM26030015")) {
        // The owner list names the same picture for the promoter's ticket.
        const Answer mine = post(u""_s, client,
                                 {{u"method"_s, u"sorvan.erp.appticket.my_ticket_list"_s},
                                  {u"fair_id"_s, u"301"_s},
                                  {u"ticket_no"_s, ticket},
                                  {u"page"_s, u"1"_s}});
        const QJsonArray rows = mine.json.value(u"data"_s).toObject().value(u"list"_s).toArray();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(QUrl(rows.first().toObject().value(u"ico_url"_s).toString()), address);
    }
}

void TestSandboxProcess::giftPictureRefusals_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    // Each refusal row uses a path the picture routes reject. The posted rows use existing picture
    // names, so 405 comes from the method alone.
    QTest::newRow("no such gift") << QByteArray("GET") << "/gifts/99.png" << 404;
    QTest::newRow("not a picture name") << QByteArray("GET") << "/gifts/1.json" << 404;
    QTest::newRow("the folder") << QByteArray("GET") << "/gifts/" << 404;
    QTest::newRow("posted") << QByteArray("POST") << "/gifts/1.png" << 405;
    QTest::newRow("no such ticket icon") << QByteArray("GET") << "/icons/ticket-none.png" << 404;
    QTest::newRow("ticket icon folder") << QByteArray("GET") << "/icons/" << 404;
    QTest::newRow("ticket icon posted") << QByteArray("POST") << "/icons/ticket-vip.png" << 405;
}

void TestSandboxProcess::giftPictureRefusals()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QNetworkRequest request(QUrl(QStringLiteral("https://%1%2").arg(m_sandbox.host(), path)));
    request.setSslConfiguration(m_sandbox.trustingTls());
    const Answer answer = send(m_network.sendCustomRequest(request, method));
    QCOMPARE(answer.httpStatus, status);
    // Refusals still answer with a JSON body, not an empty or HTML one.
    QCOMPARE(answer.contentType, QByteArray("application/json"));
}

void TestSandboxProcess::mapTiles_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("neighbour"); // a tile beside it, drawn differently
    QTest::newRow("zoom 18") << QByteArray("GET") << "/tiles/18/218625/107957.png" << 200
                             << "/tiles/18/218626/107957.png";
    QTest::newRow("the whole world")
        << QByteArray("GET") << "/tiles/0/0/0.png" << 200 << "/tiles/1/0/0.png";
    // At zoom 3 there are 2^3 = 8 columns, numbered 0 to 7, so x = 8 lies outside and gives 404.
    QTest::newRow("east of the world") << QByteArray("GET") << "/tiles/3/8/0.png" << 404 << "";
    QTest::newRow("too deep") << QByteArray("GET") << "/tiles/23/0/0.png" << 404 << "";
    QTest::newRow("not numbers") << QByteArray("GET") << "/tiles/a/b/c.png" << 404 << "";
    QTest::newRow("posted") << QByteArray("POST") << "/tiles/3/1/1.png" << 405 << "";
}

void TestSandboxProcess::mapTiles()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, neighbour);
    // Uses the row's method for the neighbour too; only GET rows reach that fetch, since the test
    // returns early on any status but 200.
    auto fetch = [&](const QString &tilePath) {
        QNetworkRequest request(
            QUrl(QStringLiteral("https://%1%2").arg(m_sandbox.host(), tilePath)));
        request.setSslConfiguration(m_sandbox.trustingTls());
        return send(m_network.sendCustomRequest(request, method));
    };
    const Answer answer = fetch(path);
    QCOMPARE(answer.httpStatus, status);
    if (status != 200)
        return;
    QCOMPARE(answer.contentType, QByteArray("image/png"));
    const QImage tile = QImage::fromData(answer.body, "PNG");
    QCOMPARE(tile.size(), QSize(256, 256));
    // Each tile carries its own numbers.
    const Answer beside = fetch(neighbour);
    QCOMPARE(beside.httpStatus, 200);
    // The neighbour must decode to a different image, so the sandbox cannot serve one shared
    // picture for every tile.
    QVERIFY(QImage::fromData(beside.body, "PNG") != tile);
}

void TestSandboxProcess::malformedHttpIsRefused_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("statusLine");

    QTest::newRow("garbage") << QByteArray("HELLO\r\n\r\n") << QByteArray("HTTP/1.1 400 ");
    // A chunked body is refused with 501; the request is otherwise well formed.
    QTest::newRow("chunked") << QByteArray(
                                    "POST /kmapi/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                             << QByteArray("HTTP/1.1 501 ");
    QTest::newRow("unknown path") << QByteArray(
                                         "GET /etc/passwd HTTP/1.1\r\nConnection: close\r\n\r\n")
                                  << QByteArray("HTTP/1.1 404 ");
    QTest::newRow("GET on the ERP")
        << QByteArray("GET /kmapi/ HTTP/1.1\r\nConnection: close\r\n\r\n")
        << QByteArray("HTTP/1.1 405 ");
}

void TestSandboxProcess::malformedHttpIsRefused()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, statusLine);
    // A raw socket is used because QNetworkAccessManager would not send these malformed requests.
    QSslSocket socket;
    socket.setSslConfiguration(m_sandbox.trustingTls());
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_sandbox.port());
    QVERIFY(socket.waitForEncrypted(10000));
    socket.write(raw);
    QByteArray received;
    // Each poll appends whatever has arrived, then asks whether the server has closed the
    // connection. The test thus requires the server to close by itself within 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(
        (received += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState), 10000);
    // Picks up bytes that arrived between the last poll and the close.
    received += socket.readAll();
    QVERIFY2(received.startsWith(statusLine), received.constData());
    QVERIFY(received.contains("\r\nContent-Type: application/json\r\n"));
}

void TestSandboxProcess::restartReusesTheCertificates()
{
    QFile ca(m_sandbox.caPath());
    QVERIFY(ca.open(QIODevice::ReadOnly));
    const QByteArray before = ca.readAll();
    // Started on the same state folder while the shared sandbox is still running, so it must take
    // another port and read the certificates already there.
    SandboxProcess second;
    QVERIFY2(second.start(m_state.path()), qPrintable(second.error()));
    QVERIFY(second.port() != m_sandbox.port());
    QFile again(second.caPath());
    QVERIFY(again.open(QIODevice::ReadOnly));
    // Identical CA bytes mean the second start reused the stored CA instead of generating a new
    // one.
    QCOMPARE(again.readAll(), before);
    QCOMPARE(second.stop(), 0);
}

void TestSandboxProcess::restartKeepsStateWhenAsked_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("sessionCode");
    QTest::addColumn<int>("secondPassCode");
    // With kept state, the old session still answers 0 and a second pass through the same gate
    // gets 98. Without it, the session is unknown (1005) and a new sign-in passes the gate with 0.
    QTest::newRow("kept") << true << 0 << 98;
    QTest::newRow("not kept") << false << 1005 << 0;
}

void TestSandboxProcess::restartKeepsStateWhenAsked()
{
    QFETCH(bool, keep);
    QFETCH(int, sessionCode);
    QFETCH(int, secondPassCode);
    const QStringList arguments = keep ? QStringList{u"--keep-state"_s} : QStringList{};
    QTemporaryDir state;
    const WireParams cardGate{{u"method"_s, u"sorvan.erp.scene.tickets_review"_s},
                              {u"ticket_num"_s, u"KM26030002"_s},
                              {u"source"_s, u"10"_s}};
    WireTestClient client;
    {
        SandboxProcess first;
        QVERIFY2(first.start(state.path(), arguments), qPrintable(first.error()));
        client = signIn(first);
        QVERIFY(!client.sid.isEmpty());
        QCOMPARE(post(first, u""_s, client, cardGate).json.value(u"code"_s).toInt(-1), 0);
        QCOMPARE(first.stop(), 0);
    }
    SandboxProcess second;
    QVERIFY2(second.start(state.path(), arguments), qPrintable(second.error()));
    const WireParams version{{u"method"_s, u"sorvan.erp.appticket.lastest_version"_s}};
    QCOMPARE(post(second, u""_s, client, version).json.value(u"code"_s).toInt(-1), sessionCode);
    // Without kept state the old sid is dead, so a fresh sign-in on the second process is needed.
    const WireTestClient again = keep ? client : signIn(second);
    QCOMPARE(post(second, u""_s, again, cardGate).json.value(u"code"_s).toInt(-1), secondPassCode);
    QCOMPARE(second.stop(), 0);
    // The state file is left only when --keep-state is given.
    QCOMPARE(QFile::exists(state.filePath(u"demo-state.json"_s)), keep);
    m_secrets << client.sid << client.skey << again.sid << again.skey;
}

void TestSandboxProcess::logKeepsSecretsOut()
{
    const QString log = m_sandbox.log();
    // The SMS line itself is expected; only the code after it may appear, and that code is not in
    // m_secrets.
    QVERIFY(log.contains(QStringLiteral("SMS to %1: code ").arg(kAccount)));
    QVERIFY(log.contains(QStringLiteral("POST /kmapi/ sorvan.erp.appticket.lastest_version -> 0")));
    // Fails if no earlier test signed in, which would make the loop below check nothing.
    QVERIFY(!m_secrets.isEmpty());
    // The plain and MD5-hashed password are checked along with every sid and skey.
    for (const QString &secret : m_secrets + QStringList{MD5Hash(kPassword), kPassword})
        QVERIFY2(!log.contains(secret), qPrintable(secret));
}

void TestSandboxProcess::paymentOptionsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("negative delay") << QStringList{u"--pay-delay"_s, u"-1"_s} << "bad --pay-delay";
    QTest::newRow("delay not a number")
        << QStringList{u"--pay-delay"_s, u"soon"_s} << "bad --pay-delay";
    QTest::newRow("order id not a number")
        << QStringList{u"--pay"_s, u"../demo-state.json"_s} << "an order id is decimal digits";
    // A well-formed order id, but nothing runs on this fresh state folder to take it.
    QTest::newRow("no sandbox on that state folder")
        << QStringList{u"--pay"_s, u"600001"_s} << "no running sandbox took the request";
}

// Refused with the reason on the log and exit code 1; none of them starts a
// server or leaves a request behind.
void TestSandboxProcess::paymentOptionsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    QTemporaryDir state;
    QProcess sandbox;
    // The binary is run directly, not through SandboxProcess, because these runs must exit instead
    // of starting.
    sandbox.start(SandboxProcess::binary(),
                  QStringList{u"--port"_s, u"0"_s, u"--state-dir"_s, state.path()} + arguments);
    QVERIFY(sandbox.waitForFinished(15000));
    QCOMPARE(sandbox.exitCode(), 1);
    QVERIFY(sandbox.readAllStandardOutput().isEmpty());
    QVERIFY2(QString::fromUtf8(sandbox.readAllStandardError()).contains(reason),
             qPrintable(reason));
    // A refused payment option must leave no file in pay-requests.
    QVERIFY(QDir(state.filePath(u"pay-requests"_s)).isEmpty());
}

// QTEST_GUILESS_MAIN provides the core event loop that the spies' waits and QTRY polling depend
// on.
QTEST_GUILESS_MAIN(TestSandboxProcess)
#include "tst_sandbox_process.moc"
