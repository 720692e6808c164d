/*
 * Each test starts three servers: the main TLS server, another TLS server, and a plain HTTP one.
 * answerEverywhere() installs handlers that log each request into m_seen in arrival order and
 * answer 200, except where the test's redirect function makes the main server answer otherwise.
 * Rows name addresses with placeholders that expand() turns into real URLs, and requestTo() builds
 * requests that trust both TLS servers unless told not to. Every test compares m_seen with the row
 * and checks the reply's error, URL, body and signals. probe() stands in for waiting: once it is
 * answered, the client has already sent anything it would send without the caller.
 */
#include "NetworkAccess.h"
#include "TestTlsServer.h"
#include "VirtualScheduler.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslError>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The attribute left unset: the client's default policy.
constexpr int kDefaultPolicy = -1;

// When a caller that verifies redirects itself lets one go on.
enum class Allow {
    AtOnce,     // from its slot on redirected()
    AfterAWait, // once another request to the host has been answered
    Never,      // it aborts instead
};

// How a caller deals with a certificate it does not trust.
enum class Ignore {
    // The untrusted certificate fails the handshake.
    Nothing,
    AllFromSlot,   // ignoreSslErrors() from its slot on sslErrors()
    AllBeforehand, // ignoreSslErrors() before the request goes out
    Lists,         // ignoreSslErrors(list), once per list, before it goes out
};

} // namespace

// Redirects and certificate errors as callers of the app's network meet
// them, through QNetworkAccessManager's API, against TLS servers (and one
// plain HTTP server) on loopback addresses. Every case looks at both ends:
// what each server was sent, in order, and what the caller got.
class TestHttpRedirects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aRedirectFollowsItsPolicyAndStatus_data();
    void aRedirectFollowsItsPolicyAndStatus();
    void redirectsAreCounted_data();
    void redirectsAreCounted();
    void aRedirectTheCallerVerifies_data();
    void aRedirectTheCallerVerifies();
    void aRedirectsOwnBodyIsNotTheAnswer_data();
    void aRedirectsOwnBodyIsNotTheAnswer();
    void certificateErrors_data();
    void certificateErrors();

private:
    // The test's address names made real: {self} the main server, {name} the
    // same by another name, {selfPlain} its host and port in plain HTTP,
    // {other} another host, {otherPort} another port of the same,
    // {otherHost} its host and port alone, {plain} the plain HTTP server and
    // {plainHost} its host and port.
    QString expand(QString text) const;
    // Every server writes what it was sent to m_seen, as "<server> <method>
    // <path>[ <body>]", and answers 200 with "at <path>"; the main server
    // answers what `redirect` makes of the path instead, unless that is a 200.
    void answerEverywhere(const std::function<TestTlsServer::Answer(const QByteArray &)> &redirect);
    // trusted adds both TLS servers' certificates as CAs; untrusted keeps the default
    // configuration.
    QNetworkRequest requestTo(const QString &url, bool trusted = true) const;
    QNetworkReply *send(const QByteArray &verb, const QNetworkRequest &request);
    // Waits up to 20 s of real time.
    static bool finish(QNetworkReply *reply);
    // A read of /probe on the main server, answered: whatever the client
    // would have sent at once has been sent by then.
    bool probe();

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<testsupport::VirtualScheduler> m_clock;
    std::unique_ptr<TestTlsServer> m_server;
    std::unique_ptr<TestTlsServer> m_other;
    std::unique_ptr<TestTlsServer> m_plain;
    std::unique_ptr<platform::NetworkAccess> m_network;
    // Request lines in the order the servers handled them, cleared in init().
    QStringList m_seen;
};

void TestHttpRedirects::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", m_home->path().toUtf8());
    m_clock = std::make_unique<testsupport::VirtualScheduler>();
    m_server = std::make_unique<TestTlsServer>();
    m_other = std::make_unique<TestTlsServer>();
    m_plain = std::make_unique<TestTlsServer>();
    // Set before start(), so the server starts as plain HTTP.
    m_plain->servePlainHttp();
    QVERIFY(m_server->start());
    QVERIFY(m_other->start());
    QVERIFY(m_plain->start());
    m_network = std::make_unique<platform::NetworkAccess>();
    m_seen.clear();
}

void TestHttpRedirects::cleanup()
{
    m_network.reset();
    m_plain.reset();
    m_other.reset();
    m_server.reset();
    m_clock.reset();
    m_home.reset();
}

QString TestHttpRedirects::expand(QString text) const
{
    // Ports are read from the running servers, so init() must have started them.
    const QString port = QString::number(m_server->serverPort());
    const QString otherPort = QString::number(m_other->serverPort());
    const QString plainPort = QString::number(m_plain->serverPort());
    return text.replace(u"{self}"_s, u"https://127.0.0.1:"_s + port)
        .replace(u"{name}"_s, u"https://localhost:"_s + port)
        .replace(u"{selfPlain}"_s, u"http://127.0.0.1:"_s + port)
        .replace(u"{otherPort}"_s, u"https://127.0.0.1:"_s + otherPort)
        .replace(u"{other}"_s, u"https://localhost:"_s + otherPort)
        .replace(u"{otherHost}"_s, u"localhost:"_s + otherPort)
        .replace(u"{plainHost}"_s, u"127.0.0.1:"_s + plainPort)
        .replace(u"{plain}"_s, u"http://127.0.0.1:"_s + plainPort);
}

void TestHttpRedirects::answerEverywhere(
    const std::function<TestTlsServer::Answer(const QByteArray &)> &redirect)
{
    const auto serve = [this, redirect](TestTlsServer &server, const QString &who) {
        // main is true only for m_server, and only the main server asks the redirect function.
        server.setHandler([this, redirect, who, main = &server == m_server.get()](
                              const TestTlsServer::Request &request) {
            // For example "self POST /dir/start param=change", or "other GET /x" when there is no
            // body.
            QString line = who + u' ' + QString::fromLatin1(request.method + ' ' + request.path);
            if (!request.body.isEmpty())
                line += u' ' + QString::fromLatin1(request.body);
            m_seen.append(line);
            // An empty redirect function leaves every server answering 200.
            if (main && redirect) {
                TestTlsServer::Answer answer = redirect(request.path);
                // Any answer whose status is 200 falls through to the usual one.
                if (answer.status != 200)
                    return answer;
            }
            // Status 200 with the body "at <path>", the path including any query.
            return TestTlsServer::Answer{200, "text/plain", "at " + request.path};
        });
    };
    serve(*m_server, u"self"_s);
    serve(*m_other, u"other"_s);
    serve(*m_plain, u"plain"_s);
}

QNetworkRequest TestHttpRedirects::requestTo(const QString &url, bool trusted) const
{
    QNetworkRequest request(QUrl(expand(url)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (trusted)
        tls.setCaCertificates({m_server->certificate(), m_other->certificate()});
    request.setSslConfiguration(tls);
    return request;
}

QNetworkReply *TestHttpRedirects::send(const QByteArray &verb, const QNetworkRequest &request)
{
    // Any verb other than HEAD, POST or PUT is sent as a GET.
    if (verb == "HEAD")
        return m_network->head(request);
    if (verb == "POST")
        return m_network->post(request, QByteArray("param=change"));
    if (verb == "PUT")
        return m_network->put(request, QByteArray("param=change"));
    return m_network->get(request);
}

bool TestHttpRedirects::finish(QNetworkReply *reply)
{
    // isFinished() comes first because a spy made after finished() was emitted would wait in vain.
    return reply->isFinished() || QSignalSpy(reply, &QNetworkReply::finished).wait(20000);
}

bool TestHttpRedirects::probe()
{
    // The probe trusts both servers and is freed once answered.
    const std::unique_ptr<QNetworkReply> reply(m_network->get(requestTo(u"{self}/probe"_s)));
    return finish(reply.get()) && reply->error() == QNetworkReply::NoError;
}

void TestHttpRedirects::aRedirectFollowsItsPolicyAndStatus_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<int>("status"); // the main server's answer to /dir/start
    QTest::addColumn<QString>("location");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<QStringList>("seen");
    // What the caller got: the answer's address, status and body, and the
    // redirect's own target where the redirect itself is the answer.
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("answerStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("target");

    // Policies are held as ints so that kDefaultPolicy can mean leaving the attribute unset.
    const int manual = QNetworkRequest::ManualRedirectPolicy;
    const int noLessSafe = QNetworkRequest::NoLessSafeRedirectPolicy;
    const int sameOrigin = QNetworkRequest::SameOriginRedirectPolicy;
    const auto refused = QNetworkReply::InsecureRedirectError;
    const auto ok = QNetworkReply::NoError;
    const QString start = u"{self}/dir/start"_s;
    const QString atStart = u"self GET /dir/start"_s;
    const QString postAtStart = u"self POST /dir/start param=change"_s;

    // Manual: the redirect is the answer.
    QTest::newRow("manual: a 302 within the origin reaches the caller")
        << manual << QByteArray("GET") << 302 << u"/dir/next"_s << ok << QStringList{atStart}
        << start << 302 << QByteArray("moved") << u"/dir/next"_s;
    QTest::newRow("manual: a 301 to another host reaches the caller")
        << manual << QByteArray("GET") << 301 << u"{other}/x"_s << ok << QStringList{atStart}
        << start << 301 << QByteArray("moved") << u"{other}/x"_s;
    QTest::newRow("manual: a POST's 303 is not followed")
        << manual << QByteArray("POST") << 303 << u"/dir/next"_s << ok << QStringList{postAtStart}
        << start << 303 << QByteArray("moved") << u"/dir/next"_s;

    // No less safe, the default: anywhere but from https to http.
    QTest::newRow("default: to another https host, followed")
        << kDefaultPolicy << QByteArray("GET") << 302 << u"{other}/x"_s << ok
        << QStringList{atStart, u"other GET /x"_s} << u"{other}/x"_s << 200 << QByteArray("at /x")
        << QString();
    // Refused redirects have no body or status to check, because only rows without an error look
    // at them.
    QTest::newRow("default: to http, refused")
        << kDefaultPolicy << QByteArray("GET") << 302 << u"{plain}/x"_s << refused
        << QStringList{atStart} << start << 0 << QByteArray() << QString();
    QTest::newRow("no less safe: to http, refused")
        << noLessSafe << QByteArray("GET") << 301 << u"{plain}/x"_s << refused
        << QStringList{atStart} << start << 0 << QByteArray() << QString();
    QTest::newRow("no less safe: to another https port, followed")
        << noLessSafe << QByteArray("GET") << 307 << u"{otherPort}/x"_s << ok
        << QStringList{atStart, u"other GET /x"_s} << u"{otherPort}/x"_s << 200
        << QByteArray("at /x") << QString();

    // Same origin: scheme, host as named and port.
    QTest::newRow("same origin: within the origin, followed")
        << sameOrigin << QByteArray("GET") << 302 << u"{self}/dir/next"_s << ok
        << QStringList{atStart, u"self GET /dir/next"_s} << u"{self}/dir/next"_s << 200
        << QByteArray("at /dir/next") << QString();
    QTest::newRow("same origin: another port, refused")
        << sameOrigin << QByteArray("GET") << 302 << u"{otherPort}/x"_s << refused
        << QStringList{atStart} << start << 0 << QByteArray() << QString();
    QTest::newRow("same origin: the same server by another name, refused")
        << sameOrigin << QByteArray("GET") << 302 << u"{name}/dir/next"_s << refused
        << QStringList{atStart} << start << 0 << QByteArray() << QString();
    QTest::newRow("same origin: http on the same host and port, refused")
        << sameOrigin << QByteArray("GET") << 302 << u"{selfPlain}/dir/next"_s << refused
        << QStringList{atStart} << start << 0 << QByteArray() << QString();

    // The status decides the method: a POST goes on as a GET without its
    // body after 301, 302 and 303, any method but HEAD after 303, and 307
    // and 308 keep the method and the body.
    const auto method = [&](const char *name, const QByteArray &verb, int status,
                            const QString &first, const QString &then) {
        QTest::newRow(name) << kDefaultPolicy << verb << status << u"next"_s << ok
                            << QStringList{first, then} << u"{self}/dir/next"_s << 200
                            << QByteArray(verb == "HEAD" ? "" : "at /dir/next") << QString();
    };
    const QString getNext = u"self GET /dir/next"_s;
    const QString postNext = u"self POST /dir/next param=change"_s;
    method("POST, 301: a GET without the body", "POST", 301, postAtStart, getNext);
    method("POST, 302: a GET without the body", "POST", 302, postAtStart, getNext);
    method("POST, 303: a GET without the body", "POST", 303, postAtStart, getNext);
    method("POST, 307: the POST again with its body", "POST", 307, postAtStart, postNext);
    method("POST, 308: the POST again with its body", "POST", 308, postAtStart, postNext);
    method("HEAD, 301: still a HEAD", "HEAD", 301, u"self HEAD /dir/start"_s,
           u"self HEAD /dir/next"_s);
    method("HEAD, 303: still a HEAD", "HEAD", 303, u"self HEAD /dir/start"_s,
           u"self HEAD /dir/next"_s);
    method("PUT, 302: the PUT again with its body", "PUT", 302,
           u"self PUT /dir/start param=change"_s, u"self PUT /dir/next param=change"_s);
    method("PUT, 303: a GET without the body", "PUT", 303, u"self PUT /dir/start param=change"_s,
           getNext);

    // Only http and https are followed.
    QTest::newRow("to ftp, refused")
        << kDefaultPolicy << QByteArray("GET") << 302 << u"ftp://{plainHost}/x"_s
        << QNetworkReply::ProtocolUnknownError << QStringList{atStart} << start << 0 << QByteArray()
        << QString();
    QTest::newRow("to a file, refused")
        << kDefaultPolicy << QByteArray("GET") << 302 << u"file:///etc/hostname"_s
        << QNetworkReply::ProtocolUnknownError << QStringList{atStart} << start << 0 << QByteArray()
        << QString();

    // A relative Location is resolved against the address that was asked.
    const auto relative = [&](const char *name, const QString &location, const QString &seen,
                              const QString &url, const QByteArray &body) {
        QTest::newRow(name) << kDefaultPolicy << QByteArray("GET") << 302 << location << ok
                            << QStringList{atStart, seen} << url << 200 << body << QString();
    };
    relative("relative: a sibling", u"next"_s, getNext, u"{self}/dir/next"_s, "at /dir/next");
    relative("relative: up, with a query", u"../up?q=1"_s, u"self GET /up?q=1"_s,
             u"{self}/up?q=1"_s, "at /up?q=1");
    relative("relative: from the root", u"/top"_s, u"self GET /top"_s, u"{self}/top"_s, "at /top");
    // A query alone keeps the path and replaces the query.
    relative("relative: a query alone", u"?page=2"_s, u"self GET /dir/start?page=2"_s,
             u"{self}/dir/start?page=2"_s, "at /dir/start?page=2");
    // A scheme-relative Location keeps https and goes to the other server.
    relative("relative: another host, the scheme kept", u"//{otherHost}/x"_s, u"other GET /x"_s,
             u"{other}/x"_s, "at /x");
}

void TestHttpRedirects::aRedirectFollowsItsPolicyAndStatus()
{
    QFETCH(int, policy);
    QFETCH(QByteArray, verb);
    QFETCH(int, status);
    QFETCH(QString, location);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(QStringList, seen);
    QFETCH(QString, url);
    QFETCH(int, answerStatus);
    QFETCH(QByteArray, body);
    QFETCH(QString, target);

    // Only /dir/start is redirected; every other path gets a default Answer.
    answerEverywhere([&](const QByteArray &path) {
        if (path != "/dir/start")
            return TestTlsServer::Answer{};
        TestTlsServer::Answer answer{status, "text/plain", "moved"};
        // expand() makes placeholders in the Location real, and a relative Location is sent as
        // written.
        answer.location = expand(location).toUtf8();
        return answer;
    });
    QNetworkRequest request = requestTo(u"{self}/dir/start"_s);
    // The attribute is set only when the row names a policy.
    if (policy != kDefaultPolicy)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policy);
    const std::unique_ptr<QNetworkReply> reply(send(verb, request));
    // Made before the event loop runs, so it sees every redirected() emission.
    QSignalSpy redirected(reply.get(), &QNetworkReply::redirected);
    QVERIFY(finish(reply.get()));

    QCOMPARE(m_seen, seen);
    QCOMPARE(reply->error(), error);
    // The final URL after the redirects followed, or the start URL when none was followed.
    QCOMPARE(reply->url(), QUrl(expand(url)));
    if (error == QNetworkReply::NoError) {
        QCOMPARE(reply->readAll(), body);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), answerStatus);
    }
    // RedirectionTargetAttribute holds the Location as the server wrote it, so "/dir/next" is
    // compared unresolved.
    if (!target.isEmpty())
        QCOMPARE(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl(),
                 QUrl(expand(target)));
    // Told of every redirect followed, and of no other.
    QCOMPARE(redirected.size(), seen.size() - 1);
    if (!redirected.isEmpty())
        QCOMPARE(redirected.last().at(0).toUrl(), QUrl(expand(url)));
}

void TestHttpRedirects::redirectsAreCounted_data()
{
    QTest::addColumn<int>("allowed"); // -1: Qt's default
    QTest::addColumn<int>("hops");    // redirects before the answer; -1: without end
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<int>("requests"); // what the server was sent

    // With 0 allowed, the first redirect is refused after a single request.
    QTest::newRow("none allowed: the first refused")
        << 0 << 1 << QNetworkReply::TooManyRedirectsError << 1;
    QTest::newRow("two allowed, two met: followed") << 2 << 2 << QNetworkReply::NoError << 3;
    QTest::newRow("two allowed, three met: refused after two")
        << 2 << 3 << QNetworkReply::TooManyRedirectsError << 3;
    // 51 requests: the first one plus 50 redirects followed.
    QTest::newRow("the default, without end: refused after 50")
        << -1 << -1 << QNetworkReply::TooManyRedirectsError << 51;
}

void TestHttpRedirects::redirectsAreCounted()
{
    QFETCH(int, allowed);
    QFETCH(int, hops);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(int, requests);

    // /hop/<n> sends on to /hop/<n + 1> until `hops`.
    answerEverywhere([&](const QByteArray &path) {
        // "/hop/3" gives 3.
        const int at = path.mid(int(qstrlen("/hop/"))).toInt();
        // Paths outside /hop/ are answered normally. A hops of -1 never stops redirecting, and
        // otherwise /hop/<hops> is the answer.
        if (!path.startsWith("/hop/") || (hops >= 0 && at >= hops))
            return TestTlsServer::Answer{};
        TestTlsServer::Answer answer{302, "text/plain", "moved"};
        // A path-only Location resolved against the same server.
        answer.location = "/hop/" + QByteArray::number(at + 1);
        return answer;
    });
    QNetworkRequest request = requestTo(u"{self}/hop/0"_s);
    if (allowed >= 0)
        request.setMaximumRedirectsAllowed(allowed);
    const std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    QVERIFY(finish(reply.get()));

    QStringList seen;
    // The server must have seen /hop/0 up to /hop/<requests - 1>, in order.
    for (int hop = 0; hop < requests; ++hop)
        seen.append(u"self GET /hop/%1"_s.arg(hop));
    QCOMPARE(m_seen, seen);
    QCOMPARE(reply->error(), error);
    if (error == QNetworkReply::NoError)
        QCOMPARE(reply->readAll(), "at /hop/" + QByteArray::number(hops));
}

void TestHttpRedirects::aRedirectTheCallerVerifies_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("location");
    QTest::addColumn<Allow>("allow");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<QByteArray>("body");

    const QString atStart = u"self GET /dir/start"_s;
    const QString probed = u"self GET /probe"_s;
    QTest::newRow("allowed from its slot: followed")
        << QByteArray("GET") << 302 << u"next"_s << Allow::AtOnce << u"{self}/dir/next"_s
        << QStringList{atStart, u"self GET /dir/next"_s} << QNetworkReply::NoError
        << QByteArray("at /dir/next");
    // The probe is answered before /dir/next is asked, so the redirect waited for the caller.
    QTest::newRow("allowed after a wait: followed only then")
        << QByteArray("GET") << 302 << u"next"_s << Allow::AfterAWait << u"{self}/dir/next"_s
        << QStringList{atStart, probed, u"self GET /dir/next"_s} << QNetworkReply::NoError
        << QByteArray("at /dir/next");
    // Aborting while the redirect waits ends the reply canceled, and /dir/next is never asked.
    QTest::newRow("never allowed: not followed")
        << QByteArray("GET") << 302 << u"next"_s << Allow::Never << u"{self}/dir/next"_s
        << QStringList{atStart, probed} << QNetworkReply::OperationCanceledError << QByteArray();
    QTest::newRow("another host, allowed after a wait: followed there")
        << QByteArray("GET") << 301 << u"{other}/x"_s << Allow::AfterAWait << u"{other}/x"_s
        << QStringList{atStart, probed, u"other GET /x"_s} << QNetworkReply::NoError
        << QByteArray("at /x");
    QTest::newRow("a POST's 307, allowed after a wait: the POST again with its body")
        << QByteArray("POST") << 307 << u"next"_s << Allow::AfterAWait << u"{self}/dir/next"_s
        << QStringList{u"self POST /dir/start param=change"_s, probed,
                       u"self POST /dir/next param=change"_s}
        << QNetworkReply::NoError << QByteArray("at /dir/next");
}

void TestHttpRedirects::aRedirectTheCallerVerifies()
{
    QFETCH(QByteArray, verb);
    QFETCH(int, status);
    QFETCH(QString, location);
    QFETCH(Allow, allow);
    QFETCH(QString, target);
    QFETCH(QStringList, seen);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(QByteArray, body);

    answerEverywhere([&](const QByteArray &path) {
        if (path != "/dir/start")
            return TestTlsServer::Answer{};
        TestTlsServer::Answer answer{status, "text/plain", "moved"};
        answer.location = expand(location).toUtf8();
        return answer;
    });
    QNetworkRequest request = requestTo(u"{self}/dir/start"_s);
    // With this policy the reply holds each redirect until redirectAllowed() is emitted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         int(QNetworkRequest::UserVerifiedRedirectPolicy));
    const std::unique_ptr<QNetworkReply> reply(send(verb, request));
    QNetworkReply *const verified = reply.get();
    // Connected before the spy, so the allowing slot runs as soon as redirected() is emitted.
    if (allow == Allow::AtOnce)
        connect(verified, &QNetworkReply::redirected, verified,
                [verified] { emit verified->redirectAllowed(); });
    QSignalSpy redirected(verified, &QNetworkReply::redirected);

    QVERIFY(redirected.wait(20000));
    QCOMPARE(redirected.size(), 1);
    // The redirected() URL is resolved against the start address.
    QCOMPARE(redirected.at(0).at(0).toUrl(), QUrl(expand(target)));
    if (allow != Allow::AtOnce) {
        // An answered probe while the reply is still unfinished shows that the redirect is waiting
        // on the caller.
        QVERIFY(probe());
        QVERIFY(!reply->isFinished());
        // Allowing from outside a slot, after the wait, must work the same way.
        if (allow == Allow::AfterAWait)
            emit reply->redirectAllowed();
        else
            reply->abort();
    }
    QVERIFY(finish(verified));

    QCOMPARE(m_seen, seen);
    QCOMPARE(reply->error(), error);
    // Still exactly one redirected(): the redirect is not reported twice after being allowed.
    QCOMPARE(redirected.size(), 1);
    if (error == QNetworkReply::NoError) {
        QCOMPARE(reply->readAll(), body);
        QCOMPARE(reply->url(), QUrl(expand(target)));
    }
}

void TestHttpRedirects::aRedirectsOwnBodyIsNotTheAnswer_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("allowed"); // redirects allowed; -1: Qt's default
    QTest::addColumn<QString>("location");
    QTest::addColumn<QNetworkReply::NetworkError>("error"); // none: it waits for the caller

    QTest::newRow("refused as less safe")
        << kDefaultPolicy << -1 << u"{plain}/x"_s << QNetworkReply::InsecureRedirectError;
    QTest::newRow("refused as another origin")
        << int(QNetworkRequest::SameOriginRedirectPolicy) << -1 << u"{otherPort}/x"_s
        << QNetworkReply::InsecureRedirectError;
    QTest::newRow("refused as one too many")
        << kDefaultPolicy << 0 << u"next"_s << QNetworkReply::TooManyRedirectsError;
    QTest::newRow("refused for its scheme")
        << kDefaultPolicy << -1 << u"ftp://{plainHost}/x"_s << QNetworkReply::ProtocolUnknownError;
    QTest::newRow("waiting for the caller to verify it")
        << int(QNetworkRequest::UserVerifiedRedirectPolicy) << -1 << u"next"_s
        << QNetworkReply::NoError;
}

void TestHttpRedirects::aRedirectsOwnBodyIsNotTheAnswer()
{
    QFETCH(int, policy);
    QFETCH(int, allowed);
    QFETCH(QString, location);
    QFETCH(QNetworkReply::NetworkError, error);

    answerEverywhere([&](const QByteArray &path) {
        if (path != "/dir/start")
            return TestTlsServer::Answer{};
        TestTlsServer::Answer answer{302, "text/plain", "moved"};
        answer.location = expand(location).toUtf8();
        return answer;
    });
    QNetworkRequest request = requestTo(u"{self}/dir/start"_s);
    if (policy != kDefaultPolicy)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policy);
    if (allowed >= 0)
        request.setMaximumRedirectsAllowed(allowed);
    const std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    // Spies on readyRead from the start, so any of the redirect's body made readable would be
    // counted.
    QSignalSpy readyRead(reply.get(), &QNetworkReply::readyRead);
    // The waiting row never finishes: it waits for redirected(), then for the probe, and must
    // still be unfinished.
    if (error == QNetworkReply::NoError) {
        QVERIFY(QSignalSpy(reply.get(), &QNetworkReply::redirected).wait(20000));
        QVERIFY(probe());
        QVERIFY(!reply->isFinished());
    } else {
        QVERIFY(finish(reply.get()));
        QCOMPARE(reply->error(), error);
    }

    // The redirect itself is sent once, and the waiting row also sees the probe.
    QCOMPARE(m_seen, QStringList{u"self GET /dir/start"_s}
                         << (error == QNetworkReply::NoError ? QStringList{u"self GET /probe"_s}
                                                             : QStringList()));
    // The redirect's body "moved" is never made readable, whether the redirect was refused or is
    // waiting.
    QCOMPARE(readyRead.size(), 0);
    QCOMPARE(reply->bytesAvailable(), 0);
}

void TestHttpRedirects::certificateErrors_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<Ignore>("ignore");
    // Each error as "<kind>@<certificate>": the kind SelfSigned or
    // HostNameMismatch, the certificate the server's or a stranger's.
    QTest::addColumn<QList<QStringList>>("lists");
    QTest::addColumn<bool>("through");

    const QStringList met{u"SelfSigned@server"_s};
    const QStringList otherKind{u"HostNameMismatch@server"_s};
    const QStringList otherCertificate{u"SelfSigned@stranger"_s};
    const QStringList more{u"HostNameMismatch@server"_s, u"SelfSigned@server"_s};

    // Each row gives what the caller trusts, how it ignores errors, the lists it passes, and
    // whether the request must reach the server.
    QTest::newRow("trusted: no errors") << true << Ignore::Nothing << QList<QStringList>() << true;
    QTest::newRow("untrusted: refused")
        << false << Ignore::Nothing << QList<QStringList>() << false;
    QTest::newRow("all ignored from the slot: through")
        << false << Ignore::AllFromSlot << QList<QStringList>() << true;
    QTest::newRow("all ignored beforehand: through")
        << false << Ignore::AllBeforehand << QList<QStringList>() << true;
    QTest::newRow("a list of the error met: through")
        << false << Ignore::Lists << QList<QStringList>{met} << true;
    QTest::newRow("a list of more than the error met: through")
        << false << Ignore::Lists << QList<QStringList>{more} << true;
    QTest::newRow("a list of another error: refused")
        << false << Ignore::Lists << QList<QStringList>{otherKind} << false;
    QTest::newRow("a list of the error for another certificate: refused")
        << false << Ignore::Lists << QList<QStringList>{otherCertificate} << false;
    // A later list replaces an earlier one rather than adding to it.
    QTest::newRow("a list replaced by one without the error: refused")
        << false << Ignore::Lists << QList<QStringList>{met, otherKind} << false;
    // An empty list clears the earlier list.
    QTest::newRow("a list cleared by an empty one: refused")
        << false << Ignore::Lists << QList<QStringList>{met, {}} << false;
}

void TestHttpRedirects::certificateErrors()
{
    QFETCH(bool, trusted);
    QFETCH(Ignore, ignore);
    QFETCH(QList<QStringList>, lists);
    QFETCH(bool, through);

    QSslCertificate stranger;
    QSslKey strangerKey;
    QVERIFY(makeSelfSignedCertificate(&stranger, &strangerKey));
    // "SelfSigned@server" becomes SelfSignedCertificate for the server's certificate, and
    // "HostNameMismatch@stranger" becomes HostNameMismatch for the stranger's certificate.
    const auto errorOf = [&](const QString &text) {
        const QStringList parts = text.split(u'@');
        return QSslError(parts[0] == u"SelfSigned" ? QSslError::SelfSignedCertificate
                                                   : QSslError::HostNameMismatch,
                         parts[1] == u"server" ? m_server->certificate() : stranger);
    };
    // An empty function: every server answers 200 "at <path>".
    answerEverywhere({});
    const std::unique_ptr<QNetworkReply> reply(
        m_network->get(requestTo(u"{self}/answer"_s, trusted)));
    QNetworkReply *const caller = reply.get();
    if (ignore == Ignore::AllFromSlot)
        connect(caller, &QNetworkReply::sslErrors, caller, [caller] { caller->ignoreSslErrors(); });
    if (ignore == Ignore::AllBeforehand)
        caller->ignoreSslErrors();
    // ignoreSslErrors(list) is called once per list, in order, before the event loop runs.
    for (const QStringList &list : lists) {
        QList<QSslError> errors;
        for (const QString &text : list)
            errors.append(errorOf(text));
        caller->ignoreSslErrors(errors);
    }
    // Made after the ignore calls but before the event loop runs, so it sees every sslErrors()
    // emission.
    QSignalSpy sslErrors(caller, &QNetworkReply::sslErrors);
    QVERIFY(finish(caller));

    // The server logs the request only when the handshake went through.
    QCOMPARE(m_seen, through ? QStringList{u"self GET /answer"_s} : QStringList());
    QCOMPARE(reply->error(),
             through ? QNetworkReply::NoError : QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(reply->readAll(), through ? QByteArray("at /answer") : QByteArray());
    // The errors met, as they were met, whatever the caller made of them.
    QCOMPARE(sslErrors.size(), trusted ? 0 : 1);
    if (!trusted)
        QCOMPARE(sslErrors.at(0).at(0).value<QList<QSslError>>(),
                 QList<QSslError>{errorOf(u"SelfSigned@server"_s)});
}

QTEST_GUILESS_MAIN(TestHttpRedirects)
#include "tst_http_redirects.moc"
