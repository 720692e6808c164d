/*
 * Qt Test cases for FakeErpTransport. Each case scripts answers, posts bodies built by
 * WireTestClient or by the app's own request layer, then checks both the reply and the call the
 * fake recorded. init gives every case a fresh VirtualScheduler and fake, so scripts, recorded
 * calls and virtual time never carry over. Replies finish from the event loop, so most cases wait
 * with QTRY or a signal spy. Where a delay is scripted it runs on the virtual clock, and the case
 * advances that clock by hand.
 */
#include "CoreFakes.h"
#include "FakeErpTransport.h"
#include "IDNetWorking.h"
#include "KMAppDelegate.h"
#include "KMErpState.h"
#include "KMLoginReq.h"
#include "KMRequestContext.h"
#include "KMUser.h"
#include "SettingsStore.h"
#include "VirtualScheduler.h"
#include "WireTestClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

using testsupport::FakeErpTransport;
using testsupport::RecordedErpCall;
using testsupport::WireParams;
using testsupport::WireTestClient;

namespace {

// The method name sent in the "method" parameter; scripts keyed by it match calls to the common
// endpoint.
const QString kIsOpen = QStringLiteral("sorvan.erp.scene.is_open");
// kCommon's path "/kmapi/" is the endpoint recorded for method calls. kSignIn is the path that
// signatureChecks expects to be accepted unsigned.
const QUrl kCommon(QStringLiteral("https://erp.test/kmapi/"));
const QUrl kSignIn(QStringLiteral("https://erp.test/kmapi/login"));

// Every post here declares a URL-encoded form body, which is what WireTestClient produces.
QNetworkRequest formRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    return request;
}

// Reads the whole body and returns its JSON "code", or -1 when there is no numeric code. Reading
// consumes the body, so call it once per reply.
int answerCode(QNetworkReply *reply)
{
    return QJsonDocument::fromJson(reply->readAll()).object().value(u"code"_s).toInt(-1);
}

} // namespace

class TestFakeErpTransport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void recordsAndAnswersLikeAServer();
    void answersArriveLater();
    void scriptOrder();
    void delayRunsOnTheScheduler();
    void transportFailureAndHttpError();
    void abortFinishesAtOnce();
    void signatureChecks_data();
    void signatureChecks();
    void sessionEndAnswersEverySessionCall();
    void undecodableAndUnscriptedCalls();
    void mapLookupsByPath();
    void servesTheAppsClient();
    void valuesKeepEqualsAndLineBreaks_data();
    void valuesKeepEqualsAndLineBreaks();

private:
    QNetworkReply *post(const QUrl &url, const WireTestClient &client, const WireParams &params);
    std::unique_ptr<testsupport::VirtualScheduler> m_clock;
    std::unique_ptr<FakeErpTransport> m_fake;
};

// The clock is made before the fake, and cleanup drops the fake first, so no fake reply outlives
// the clock its delay runs on.
void TestFakeErpTransport::init()
{
    m_clock = std::make_unique<testsupport::VirtualScheduler>();
    m_fake = std::make_unique<FakeErpTransport>();
}

void TestFakeErpTransport::cleanup()
{
    m_fake.reset();
    m_clock.reset();
}

// The client encrypts and, with a key, signs the parameters. The caller owns the returned reply.
QNetworkReply *TestFakeErpTransport::post(const QUrl &url, const WireTestClient &client,
                                          const WireParams &params)
{
    return m_fake->post(formRequest(url), client.body(params));
}

void TestFakeErpTransport::recordsAndAnswersLikeAServer()
{
    // Scripted by method name. answerOk puts the object under "data", where the check below reads
    // "is_open".
    m_fake->answerOk(kIsOpen, QJsonObject{{u"is_open"_s, 1}});
    WireTestClient client;
    client.sid = QStringLiteral("sid-1");
    client.skey = QStringLiteral("key-1");
    client.regid = QStringLiteral("reg-1");
    // The fake checks with the same key as the client, so the recorded signature must come out
    // Valid.
    m_fake->setSigningKey(client.skey);

    std::unique_ptr<QNetworkReply> reply(
        post(kCommon, client, {{u"method"_s, kIsOpen}, {u"b"_s, u"2"_s}}));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 2000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
             QByteArray("application/json"));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    QCOMPARE(answer.value(u"data"_s).toObject().value(u"is_open"_s).toInt(), 1);

    // The endpoint is recorded as the path only. sid, regid and devid travel as plain form fields
    // beside the encrypted param. answeredBy names the script key that matched.
    QCOMPARE(m_fake->calls().size(), 1);
    const RecordedErpCall &call = m_fake->lastCall();
    QCOMPARE(call.httpMethod, QByteArray("POST"));
    QCOMPARE(call.endpoint, QStringLiteral("/kmapi/"));
    QCOMPARE(call.method(), kIsOpen);
    QCOMPARE(call.param(u"b"_s), QStringLiteral("2"));
    QCOMPARE(call.form.value(u"sid"_s), client.sid);
    QCOMPARE(call.form.value(u"regid"_s), client.regid);
    QCOMPARE(call.form.value(u"devid"_s), client.devid);
    QCOMPARE(call.signature, RecordedErpCall::Signature::Valid);
    QCOMPARE(call.answeredBy, kIsOpen);
    QCOMPARE(m_fake->callCount(kIsOpen), 1);
}

void TestFakeErpTransport::answersArriveLater()
{
    // answerOk with no data still answers with code 0.
    m_fake->answerOk(kIsOpen);
    std::unique_ptr<QNetworkReply> reply(post(kCommon, {}, {{u"method"_s, kIsOpen}}));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // Never inside post(): callers connect their slots after it returns.
    QVERIFY(!reply->isFinished());
    // The reply counts as pending from post() until it finishes from the event loop.
    QCOMPARE(m_fake->pendingReplies(), 1);
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_fake->pendingReplies(), 0);
}

void TestFakeErpTransport::scriptOrder()
{
    // Precedence traced by the loop below. The two once() answers for the method are used first,
    // in order (codes 5 and 6). After them the standing refusal answers every later call to that
    // method (7, 7). A method with no script of its own falls back to the endpoint script (0,
    // answered by "/kmapi/").
    m_fake->answerOk(QStringLiteral("/kmapi/"), {}, u"by endpoint"_s);
    m_fake->refuse(kIsOpen, 7, u"standing"_s);
    m_fake->once(kIsOpen, FakeErpTransport::json({{u"code"_s, 5}}));
    m_fake->once(kIsOpen, FakeErpTransport::json({{u"code"_s, 6}}));

    QList<int> codes;
    // Each reply is finished and read before the next post, so the codes come in call order.
    for (const QString &method : {kIsOpen, kIsOpen, kIsOpen, kIsOpen, QStringLiteral("other")}) {
        std::unique_ptr<QNetworkReply> reply(post(kCommon, {}, {{u"method"_s, method}}));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 2000);
        codes.append(answerCode(reply.get()));
    }
    QCOMPARE(codes, (QList<int>{5, 6, 7, 7, 0}));
    QCOMPARE(m_fake->calls().last().answeredBy, QStringLiteral("/kmapi/"));
}

void TestFakeErpTransport::delayRunsOnTheScheduler()
{
    m_fake->answerOk(kIsOpen);
    // A 30-second delay for this method that elapses only on the virtual clock, never in real
    // time.
    m_fake->setDelay(kIsOpen, 30000);
    std::unique_ptr<QNetworkReply> reply(post(kCommon, {}, {{u"method"_s, kIsOpen}}));
    // Lets the fake take up the request before the clock moves. Advancing 29999 ms leaves the
    // reply open. The last 1 ms finishes it within advance() itself, with no further waiting.
    QCoreApplication::processEvents();
    m_clock->advance(29999);
    QVERIFY(!reply->isFinished());
    m_clock->advance(1);
    QVERIFY(reply->isFinished());
    QCOMPARE(answerCode(reply.get()), 0);
}

void TestFakeErpTransport::transportFailureAndHttpError()
{
    // A scripted transport failure surfaces as TimeoutError, with exactly one errorOccurred.
    m_fake->failTransport(kIsOpen);
    std::unique_ptr<QNetworkReply> failed(post(kCommon, {}, {{u"method"_s, kIsOpen}}));
    QSignalSpy errors(failed.get(), &QNetworkReply::errorOccurred);
    QTRY_VERIFY_WITH_TIMEOUT(failed->isFinished(), 2000);
    QCOMPARE(failed->error(), QNetworkReply::TimeoutError);
    QCOMPARE(errors.size(), 1);

    // An HTTP 500 with a non-JSON body maps to InternalServerError, and the status stays readable
    // as an attribute.
    FakeErpTransport::Answer broken;
    broken.httpStatus = 500;
    broken.body = "oops";
    // Scripted by path, so it matches the sign-in URL whatever the parameters are.
    m_fake->answer(QStringLiteral("/kmapi/login"), broken);
    std::unique_ptr<QNetworkReply> status(post(kSignIn, {}, {{u"account"_s, u"a"_s}}));
    QTRY_VERIFY_WITH_TIMEOUT(status->isFinished(), 2000);
    QCOMPARE(status->error(), QNetworkReply::InternalServerError);
    QCOMPARE(status->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 500);
}

void TestFakeErpTransport::abortFinishesAtOnce()
{
    m_fake->answerOk(kIsOpen);
    // The default delay covers scripts that have no delay of their own. It keeps the reply open
    // long enough to abort.
    m_fake->setDefaultDelay(1000);
    std::unique_ptr<QNetworkReply> reply(post(kCommon, {}, {{u"method"_s, kIsOpen}}));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // abort() emits finished synchronously and exactly once. Advancing past the delay afterwards
    // must not finish the reply a second time.
    reply->abort();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    m_clock->advance(5000);
    QCOMPARE(finished.size(), 1);
}

void TestFakeErpTransport::signatureChecks_data()
{
    // Columns: the client's signing key, the URL posted to, the expected answer code, and the
    // recorded Signature as an int.
    QTest::addColumn<QString>("clientKey");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("signature");

    const QString key = QStringLiteral("skey-9");
    QTest::newRow("valid") << key << kCommon << 0 << int(RecordedErpCall::Signature::Valid);
    // A key other than the fake's gives code 1011 and Wrong.
    QTest::newRow("wrong") << "other" << kCommon << 1011 << int(RecordedErpCall::Signature::Wrong);
    // With an empty key no "&sign=" is sent, so the signature is None and the fake refuses with
    // 1012.
    QTest::newRow("missing") << "" << kCommon << 1012 << int(RecordedErpCall::Signature::None);
    // The sign-in path is answered even without a signature.
    QTest::newRow("sign-in goes unsigned")
        << "" << kSignIn << 0 << int(RecordedErpCall::Signature::None);
}

void TestFakeErpTransport::signatureChecks()
{
    QFETCH(QString, clientKey);
    QFETCH(QUrl, url);
    QFETCH(int, code);
    QFETCH(int, signature);
    // The fake's key is the same for every row; only the client's key and the URL change.
    m_fake->setSigningKey(QStringLiteral("skey-9"));
    m_fake->answerOk(kIsOpen);
    // Both URLs are scripted, so every row gets an answer whichever URL it posts to.
    m_fake->answerOk(QStringLiteral("/kmapi/login"));
    WireTestClient client;
    client.skey = clientKey;
    std::unique_ptr<QNetworkReply> reply(post(url, client, {{u"method"_s, kIsOpen}}));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 2000);
    QCOMPARE(answerCode(reply.get()), code);
    QCOMPARE(int(m_fake->lastCall().signature), signature);
}

void TestFakeErpTransport::sessionEndAnswersEverySessionCall()
{
    m_fake->answerOk(kIsOpen);
    m_fake->answerOk(QStringLiteral("/kmapi/send_login_smscode"));
    // From here on, session calls are answered with code 1007 whatever is scripted for them.
    // Traced below: the common endpoint and login_out give 1007, while send_login_smscode keeps
    // its scripted 0.
    m_fake->setSessionEnded(1007);
    const QUrl sendCode(QStringLiteral("https://erp.test/kmapi/send_login_smscode"));
    const QUrl signOut(QStringLiteral("https://erp.test/kmapi/login_out"));
    QList<int> codes;
    for (const QUrl &url : {kCommon, signOut, sendCode}) {
        // The same method parameter goes to every URL; only the path decides the answer.
        std::unique_ptr<QNetworkReply> reply(post(url, {}, {{u"method"_s, kIsOpen}}));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 2000);
        codes.append(answerCode(reply.get()));
    }
    QCOMPARE(codes, (QList<int>{1007, 1007, 0}));
}

void TestFakeErpTransport::undecodableAndUnscriptedCalls()
{
    // A raw body whose param is not valid Base64. The fake records BadBase64 and answers with code
    // 1001.
    std::unique_ptr<QNetworkReply> garbage(
        m_fake->post(formRequest(kCommon), QByteArray("param=%21%21")));
    QTRY_VERIFY_WITH_TIMEOUT(garbage->isFinished(), 2000);
    QCOMPARE(answerCode(garbage.get()), 1001);
    QCOMPARE(m_fake->lastCall().decodeError, erpwire::WireError::BadBase64);

    // The warning must match this text exactly. The unscripted call is still answered, with code
    // 1002.
    QTest::ignoreMessage(QtWarningMsg, "FakeErpTransport: no answer scripted for sorvan.erp.x");
    std::unique_ptr<QNetworkReply> unscripted(
        post(kCommon, {}, {{u"method"_s, u"sorvan.erp.x"_s}}));
    QTRY_VERIFY_WITH_TIMEOUT(unscripted->isFinished(), 2000);
    QCOMPARE(answerCode(unscripted.get()), 1002);
}

void TestFakeErpTransport::mapLookupsByPath()
{
    // answerJson sends the object as the whole body, without the code/data wrapper, so "status"
    // sits at the top level. The path matches even though the host is not erp.test.
    m_fake->answerJson(QStringLiteral("/geocoder/v2/"), {{u"status"_s, 0}});
    const QUrl url(QStringLiteral("https://map.test/geocoder/v2/?location=30.1,120.2&ak=k"));
    std::unique_ptr<QNetworkReply> reply(m_fake->get(QNetworkRequest(url)));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 2000);
    QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(u"status"_s).toInt(-1), 0);
    QCOMPARE(m_fake->lastCall().httpMethod, QByteArray("GET"));
    // The query string is kept whole on the recorded URL.
    QCOMPARE(m_fake->lastCall().url.query(), QStringLiteral("location=30.1,120.2&ak=k"));
}

namespace {

// Records each session-end alert title. When asked for the sign-in screen it removes the account,
// and the test later expects the sid to be empty.
class CountingDelegate : public KMAppDelegate
{
public:
    void showSessionEndAlert(const QString &title) override { alerts << title; }
    void setupLoginViewController() override { kemoUser()->kemoAccountRemove(); }
    void showChangeOutcome(const QString &, bool) override {}
    QStringList alerts;
};

} // namespace

void TestFakeErpTransport::servesTheAppsClient()
{
    // Installs in-memory stores, this delegate and the fake as the app's network manager. The end
    // of the case undoes them in reverse.
    platform::MemorySettingsStore settings;
    testsupport::MemorySecureStore secure;
    CountingDelegate delegate;
    platform::SettingsStore::setInstance(&settings);
    platform::SecureStore::setInstance(&secure);
    setKemoDelegate(&delegate);
    resetErpState();
    IDNetWorking::setNetworkAccessManager(m_fake.get());
    kemoUser()->setSid(QStringLiteral("sid-7"));
    kemoUser()->setSkey(QStringLiteral("skey-7"));
    m_fake->setSigningKey(QStringLiteral("skey-7"));
    // The method name is used as the app sends it. client_version 12 reaches the callback as the
    // text "12".
    m_fake->answerOk(QStringLiteral("sorvan.erp.appticket.lastest_version"),
                     QJsonObject{{u"client_version"_s, 12}});

    QString version;
    KMBaseReq::loginReqForCheckNewVersionFinishRequest(qApp, [&](const auto &reply) {
        version = reply.ok ? reply.value.first : QStringLiteral("failed");
    });
    QTRY_COMPARE_WITH_TIMEOUT(version, QStringLiteral("12"), 2000);
    QCOMPARE(m_fake->lastCall().signature, RecordedErpCall::Signature::Valid);
    QCOMPARE(m_fake->lastCall().form.value(u"sid"_s), QStringLiteral("sid-7"));

    // Every session call now ends the session with code 1005. The second request raises the
    // delegate's alert instead of calling back, so version stays "12".
    m_fake->setSessionEnded(1005);
    KMBaseReq::loginReqForCheckNewVersionFinishRequest(
        qApp, [&](const auto &) { version = QStringLiteral("called"); });
    QTRY_COMPARE_WITH_TIMEOUT(delegate.alerts.size(), 1, 2000);
    // Gives a late callback the chance to run before the check that it never did.
    QCoreApplication::processEvents();
    QCOMPARE(version, QStringLiteral("12"));
    QVERIFY(kemoUser()->sid().isEmpty());

    resetErpState();
    setKemoDelegate(nullptr);
    platform::SecureStore::setInstance(nullptr);
    platform::SettingsStore::setInstance(nullptr);
}

void TestFakeErpTransport::valuesKeepEqualsAndLineBreaks_data()
{
    QTest::addColumn<QString>("value");
    // Values that could be split wrongly if '=' or line breaks were taken as separators. "sign=x"
    // looks like the signature field, and the CR LF row also carries non-ASCII text.
    QTest::newRow("equals") << "a=b";
    QTest::newRow("only equals") << "==";
    QTest::newRow("looks like a pair") << "sign=x";
    QTest::newRow("CR LF note") << "第一行\r\n第二行=2\r\n";
    QTest::newRow("LF") << "\nx";
}

// Through the app's request layer, the form and the server's wire decoding.
void TestFakeErpTransport::valuesKeepEqualsAndLineBreaks()
{
    // The value goes through IDNetWorking::postWithUrl and must come back unchanged from the
    // fake's decoded parameters.
    QFETCH(QString, value);
    platform::MemorySettingsStore settings;
    testsupport::MemorySecureStore secure;
    platform::SettingsStore::setInstance(&settings);
    platform::SecureStore::setInstance(&secure);
    resetErpState();
    IDNetWorking::setNetworkAccessManager(m_fake.get());
    kemoUser()->setSid(QStringLiteral("sid-8"));
    kemoUser()->setSkey(QStringLiteral("skey-8"));
    m_fake->setSigningKey(QStringLiteral("skey-8"));
    m_fake->answerOk(kIsOpen);

    // Exactly one of the two callbacks is expected to run, and it must be the success one.
    int successes = 0, failures = 0;
    IDNetWorking::postWithUrl(
        KMRequestContext::erp(kCommon.toString()), false,
        {{u"method"_s, kIsOpen}, {u"note"_s, value}, {u"z"_s, u"last"_s}},
        [&](const QByteArray &, const QString &) { ++successes; },
        [&](const IDNetWorkingError &) { ++failures; });
    QTRY_COMPARE_WITH_TIMEOUT(successes + failures, 1, 2000);
    QCOMPARE(successes, 1);
    const RecordedErpCall &call = m_fake->lastCall();
    QCOMPARE(call.decodeError, erpwire::WireError::None);
    QCOMPARE(call.param(u"note"_s), value);
    QCOMPARE(call.param(u"z"_s), QStringLiteral("last"));
    // Three pairs: method, note and z. The signature isn't among them, and no value was split into
    // extra pairs.
    QCOMPARE(call.params.pairs.size(), 3);
    QCOMPARE(call.signature, RecordedErpCall::Signature::Valid);

    resetErpState();
    platform::SecureStore::setInstance(nullptr);
    platform::SettingsStore::setInstance(nullptr);
}

// QCoreApplication-based main: the cases need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestFakeErpTransport)
#include "tst_fake_erp_transport.moc"
