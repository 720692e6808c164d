/*
 * Drives the app's ERP client end to end against a sandbox server process over HTTPS: sign-in with
 * an SMS code, refused sign-ins, session end, sign-out, forced password change, push id upload,
 * and refusal of servers whose CA the client is not given. initTestCase starts the sandbox and
 * installs in-memory settings and secure stores plus a recording delegate as process-wide
 * instances. init gives each case a fresh ERP state, network manager and server config, and
 * cleanup tears those down again. Helpers either sign in through the app's request catalogue or
 * talk to the server directly with a WireTestClient to act as another device. Callbacks fill
 * Outcome records captured by reference, and each case waits on their done flag.
 */
#include "CoreFakes.h"
#include "IDConstStrings.h"
#include "IDNetWorking.h"
#include "KMAppConfig.h"
#include "KMAppDelegate.h"
#include "KMErpState.h"
#include "KMLoginReq.h"
#include "KMSecurityHelper.h"
#include "KMUser.h"
#include "SandboxProcess.h"
#include "SettingsStore.h"
#include "WireTestClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// An account and password the sandbox accepts for sign-in, as the cases show; kWaitMs bounds every
// wait on a reply.
const QString kPassword = QStringLiteral("Kemo2024a");
const QString kAccount = QStringLiteral("13800000001");
constexpr int kWaitMs = 10000;

// Does what the app shell does when the server ends the session.
class RecordingDelegate : public KMAppDelegate
{
public:
    // Keeps each alert title so sessionEnd can check that exactly one alert with the expected text
    // was shown.
    void showSessionEndAlert(const QString &title) override { alerts << title; }
    // Counts the switch to the login screen, then cancels requests in flight and removes the
    // stored session; sessionEnd relies on the cancel, since the pending version check must never
    // report back.
    void setupLoginViewController() override
    {
        ++loginSwitches;
        IDNetWorking::cancelAllRequest();
        // After this, sessionEnd expects the sid to be empty while the account name is kept.
        kemoUser()->kemoAccountRemove();
    }
    void showChangeOutcome(const QString &, bool) override {}

    QStringList alerts;
    int loginSwitches = 0;
};

// Result of one asynchronous request as its callback writes it: done marks that the callback ran,
// ok and msg come from the reply, and result holds whatever value the caller picks out.
struct Outcome
{
    bool done = false;
    bool ok = false;
    QString msg;
    QString result;
};

} // namespace

// The app's ERP client against the sandbox process over real HTTPS.
class TestSandboxEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signInWithSmsCodeAndCallSigned();
    void refusedSignInTellsWhy();
    void sessionEnd_data();
    void sessionEnd();
    void signOutEndsTheSessionOnTheServer();
    void forcedPasswordChange();
    void pushIdUpload();
    void serverWithAnotherCaIsRefused_data();
    void serverWithAnotherCaIsRefused();

private:
    void useServer(const QString &host, const QString &caPath);
    // Sign-in through the catalogue, the code read from the sandbox's log.
    std::optional<QString> signIn(const QString &account, const QString &password);
    Outcome versionCheck();
    int wireCall(const testsupport::WireTestClient &client, const QString &endpoint,
                 const testsupport::WireParams &params);

    // Working directory for the sandbox's state, kept for the whole run.
    QTemporaryDir m_state;
    SandboxProcess m_sandbox;
    platform::MemorySettingsStore m_settings;
    testsupport::MemorySecureStore m_secure;
    RecordingDelegate m_delegate;
    // Replaced in every init and dropped in cleanup; IDNetWorking is pointed at it, so the app's
    // requests and wireCall share one manager.
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// The sandbox starts before any global instance is installed, so a failed start stops the run
// early; cleanupTestCase removes the instances and expects the sandbox to exit with 0.
void TestSandboxEndToEnd::initTestCase()
{
    QVERIFY(m_state.isValid());
    QVERIFY2(m_sandbox.start(m_state.path()), qPrintable(m_sandbox.error()));
    platform::SettingsStore::setInstance(&m_settings);
    platform::SecureStore::setInstance(&m_secure);
    setKemoDelegate(&m_delegate);
}

void TestSandboxEndToEnd::init()
{
    // A manager per case, so no pooled connection carries one case's TLS into the next.
    resetErpState();
    m_network = std::make_unique<QNetworkAccessManager>();
    IDNetWorking::setNetworkAccessManager(m_network.get());
    useServer(m_sandbox.host(), m_sandbox.caPath());
    // Assigning a fresh delegate empties alerts and zeroes loginSwitches, while the registered
    // object, which was passed by address, stays the same.
    m_delegate = RecordingDelegate();
}

void TestSandboxEndToEnd::cleanup()
{
    // ERP state is reset before the manager is destroyed; the next init installs a new manager
    // before any request is sent.
    resetErpState();
    m_network.reset();
}

void TestSandboxEndToEnd::cleanupTestCase()
{
    setKemoDelegate(nullptr);
    platform::SecureStore::setInstance(nullptr);
    platform::SettingsStore::setInstance(nullptr);
    QCOMPARE(m_sandbox.stop(), 0);
}

// Makes the client trust only the given CA bundle for the given host; serverWithAnotherCaIsRefused
// passes an empty path or a second sandbox's CA and expects the connection to fail.
void TestSandboxEndToEnd::useServer(const QString &host, const QString &caPath)
{
    KMAppConfig config;
    config.erpHost = host;
    config.caBundlePath = caPath;
    KMAppConfig::setCurrent(config);
}

std::optional<QString> TestSandboxEndToEnd::signIn(const QString &account, const QString &password)
{
    kemoUser()->setAccount(account);
    kemoUser()->setPassword(password);
    // The log position is taken before the code is requested, so smsCode reads only the code this
    // request produced and not one from an earlier case.
    const qsizetype mark = m_sandbox.logMark();
    Outcome code;
    KMBaseReq::loginReqForPhoneCodeWithAccount(account, password, qApp, [&](const auto &reply) {
        code = {true, reply.ok, reply.message, reply.value};
    });
    // A timeout or a refused code request ends sign-in with nullopt, and the login request is
    // never sent.
    if (!QTest::qWaitFor([&] { return code.done; }, kWaitMs) || !code.ok)
        return std::nullopt;
    const QString sms = m_sandbox.smsCode(account, mark);
    Outcome signedIn;
    // The password goes out as its MD5 hash together with the SMS code; the reply value is
    // returned, and the cases treat it as the must-change flag, "0" or "1".
    KMBaseReq::loginReqForLoginWithParamer(
        {{u"account"_s, account},
         {u"password"_s, MD5Hash(password)},
         {u"smscode"_s, sms},
         {u"ip"_s, KMBaseReq::getIPAddress()}},
        qApp, [&](const auto &reply) {
            signedIn = {true, reply.ok, reply.message, reply.value};
        });
    if (!QTest::qWaitFor([&] { return signedIn.done; }, kWaitMs) || !signedIn.ok)
        return std::nullopt;
    return signedIn.result;
}

Outcome TestSandboxEndToEnd::versionCheck()
{
    Outcome outcome;
    KMBaseReq::loginReqForCheckNewVersionFinishRequest(qApp, [&](const auto &reply) {
        outcome = {true, reply.ok, reply.message, reply.value.first};
    });
    return outcome;
}

// Posts form-encoded params, signed by the given client, straight to /kmapi/<endpoint> and
// bypasses the app's catalogue. It returns the JSON "code" field, or -1 on a timeout or when the
// body has no integer code; for example, a signed call after sign-out returns 1005.
int TestSandboxEndToEnd::wireCall(const testsupport::WireTestClient &client,
                                  const QString &endpoint, const testsupport::WireParams &params)
{
    QNetworkRequest request(
        QUrl(QStringLiteral("https://%1/kmapi/%2").arg(m_sandbox.host(), endpoint)));
    request.setSslConfiguration(m_sandbox.trustingTls());
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    // The reply is owned here and deleted on return, whether or not it finished.
    std::unique_ptr<QNetworkReply> reply(m_network->post(request, client.body(params)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(kWaitMs))
        return -1;
    return QJsonDocument::fromJson(reply->readAll()).object().value(u"code"_s).toInt(-1);
}

void TestSandboxEndToEnd::signInWithSmsCodeAndCallSigned()
{
    // The code's lifetime reaches the screen as text.
    Outcome code;
    KMBaseReq::loginReqForPhoneCodeWithAccount(kAccount, kPassword, qApp, [&](const auto &reply) {
        code = {true, reply.ok, reply.message, reply.value};
    });
    QTRY_VERIFY_WITH_TIMEOUT(code.done, kWaitMs);
    QVERIFY(code.ok);
    QCOMPARE(code.result, QStringLiteral("300"));

    // A full sign-in with the must-change flag "0" should leave a 32-character sid and a non-empty
    // key.
    const auto mustChange = signIn(kAccount, kPassword);
    QVERIFY(mustChange);
    QCOMPARE(*mustChange, QStringLiteral("0"));
    QCOMPARE(kemoUser()->sid().size(), 32);
    QVERIFY(!kemoUser()->skey().isEmpty());
    QCOMPARE(kemoUser()->employee_name(), QStringLiteral("王小明"));

    // A signed call made with the new session must succeed and raise no alert.
    Outcome version = versionCheck();
    QTRY_VERIFY_WITH_TIMEOUT(version.done, kWaitMs);
    QVERIFY2(version.ok, qPrintable(version.msg));
    QCOMPARE(version.result, QStringLiteral("1.0.0"));
    QVERIFY(m_delegate.alerts.isEmpty());
}

// A wrong password is refused at the code step with the server's message, and a login with a
// made-up SMS code is refused without storing a sid.
void TestSandboxEndToEnd::refusedSignInTellsWhy()
{
    Outcome code;
    KMBaseReq::loginReqForPhoneCodeWithAccount(
        kAccount, QStringLiteral("wrong-password"), qApp, [&](const auto &reply) {
            code = {true, reply.ok, reply.message, reply.value};
        });
    QTRY_VERIFY_WITH_TIMEOUT(code.done, kWaitMs);
    QVERIFY(!code.ok);
    QCOMPARE(code.msg, QStringLiteral("账号或密码错误"));

    Outcome signedIn;
    KMBaseReq::loginReqForLoginWithParamer({{u"account"_s, kAccount},
                                            {u"password"_s, MD5Hash(kPassword)},
                                            {u"smscode"_s, u"000000"_s},
                                            {u"ip"_s, u""_s}},
                                           qApp, [&](const auto &reply) {
                                               signedIn = {true, reply.ok, reply.message, {}};
                                           });
    QTRY_VERIFY_WITH_TIMEOUT(signedIn.done, kWaitMs);
    QVERIFY(!signedIn.ok);
    QVERIFY(kemoUser()->sid().isEmpty());
}

void TestSandboxEndToEnd::sessionEnd_data()
{
    // Each row names a cause that sessionEnd stages and the alert text it expects; the row name
    // carries the server code.
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("alert");

    QTest::newRow("1011 wrong sign") << "wrong key"
                                     << "签名错误，请重新登录";
    QTest::newRow("1005 session ended") << "ended"
                                        << "登录已过期，请重新登录";
    QTest::newRow("1007 signed in elsewhere") << "elsewhere"
                                              << "您的账号已在其他设备登录，请重新登录";
}

void TestSandboxEndToEnd::sessionEnd()
{
    QFETCH(QString, cause);
    QFETCH(QString, alert);
    QVERIFY(signIn(kAccount, kPassword));
    // A second client holding the same sid and key acts on the server as this very session.
    testsupport::WireTestClient other;
    other.sid = kemoUser()->sid();
    other.skey = kemoUser()->skey();
    if (cause == QLatin1String("wrong key")) {
        // Only the local key changes; the session itself stays open on the server.
        kemoUser()->setSkey(QStringLiteral("0000000000000000"));
    } else if (cause == QLatin1String("ended")) {
        // The server ends the session (here: a sign-out of the same session).
        QCOMPARE(wireCall(other, QStringLiteral("login_out"), {}), 0);
    } else {
        // Another client signs in to the same account over the wire, with its own SMS code read
        // after a fresh log mark.
        testsupport::WireTestClient elsewhere;
        const qsizetype mark = m_sandbox.logMark();
        QCOMPARE(wireCall(elsewhere, QStringLiteral("send_login_smscode"),
                          {{u"account"_s, kAccount}, {u"password"_s, MD5Hash(kPassword)}}),
                 0);
        QCOMPARE(wireCall(elsewhere, QStringLiteral("login"),
                          {{u"account"_s, kAccount},
                           {u"password"_s, MD5Hash(kPassword)},
                           {u"smscode"_s, m_sandbox.smsCode(kAccount, mark)},
                           {u"ip"_s, u""_s}}),
                 0);
    }

    // The version check made with the ended session must lead to exactly one login switch and one
    // alert. processEvents then gives any queued callback a chance to run, and done staying false
    // shows that the cancelled request never reported.
    Outcome version = versionCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_delegate.loginSwitches, 1, kWaitMs);
    QCOMPARE(m_delegate.alerts, QStringList{alert});
    QCoreApplication::processEvents();
    QVERIFY(!version.done);
    QVERIFY(kemoUser()->sid().isEmpty());
    QCOMPARE(kemoUser()->account(), kAccount);
}

void TestSandboxEndToEnd::signOutEndsTheSessionOnTheServer()
{
    // Signing out through the catalogue succeeds with a null message, and afterwards the server
    // answers the old sid and key with 1005.
    QVERIFY(signIn(kAccount, kPassword));
    testsupport::WireTestClient same;
    same.sid = kemoUser()->sid();
    same.skey = kemoUser()->skey();
    Outcome out;
    KMBaseReq::loginReqForExistAcccountFinishRequest(qApp, [&](const auto &reply) {
        out = {true, reply.ok, reply.message, {}};
    });
    QTRY_VERIFY_WITH_TIMEOUT(out.done, kWaitMs);
    QVERIFY2(out.ok, qPrintable(out.msg));
    QVERIFY(out.msg.isNull());
    QCOMPARE(wireCall(same, QString(),
                      {{u"method"_s, QStringLiteral("sorvan.erp.appticket.lastest_version")}}),
             1005);
}

void TestSandboxEndToEnd::forcedPasswordChange()
{
    const QString account = QStringLiteral("13800000003");
    // This account signs in with the must-change flag "1"; after reset_pwd with the hashed old and
    // new passwords, the old password is refused and the new one signs in with "0".
    const auto mustChange = signIn(account, QStringLiteral("Change2024a"));
    QVERIFY(mustChange);
    QCOMPARE(*mustChange, QStringLiteral("1"));

    Outcome reset;
    KMBaseReq::loginReqForResetPasswordWithParamer(
        {{u"method"_s, QStringLiteral("sorvan.erp.appticket.reset_pwd")},
         {u"oldpwd"_s, MD5Hash(u"Change2024a"_s)},
         {u"newpwd"_s, MD5Hash(u"Renewed2024x"_s)}},
        qApp, [&](const auto &reply) {
            reset = {true, reply.ok, reply.message, {}};
        });
    QTRY_VERIFY_WITH_TIMEOUT(reset.done, kWaitMs);
    QVERIFY2(reset.ok, qPrintable(reset.msg));

    // Dropping the local session first makes the next signIn start without the old sid.
    kemoUser()->kemoAccountRemove();
    QVERIFY(!signIn(account, QStringLiteral("Change2024a")));
    const auto after = signIn(account, QStringLiteral("Renewed2024x"));
    QVERIFY(after);
    QCOMPARE(*after, QStringLiteral("0"));
}

void TestSandboxEndToEnd::pushIdUpload()
{
    QVERIFY(signIn(kAccount, kPassword));
    Outcome upload;
    KMBaseReq::loginReqForSetRegid(QStringLiteral("190e35f7e0a"), qApp, [&](const auto &reply) {
        upload = {true, reply.ok, reply.message, {}};
    });
    QTRY_VERIFY_WITH_TIMEOUT(upload.done, kWaitMs);
    QVERIFY2(upload.ok, qPrintable(upload.msg));
}

void TestSandboxEndToEnd::serverWithAnotherCaIsRefused_data()
{
    QTest::addColumn<bool>("anotherCa");
    QTest::newRow("system CAs only") << false;
    QTest::newRow("another sandbox's CA") << true;
}

void TestSandboxEndToEnd::serverWithAnotherCaIsRefused()
{
    QFETCH(bool, anotherCa);
    // Both rows keep the real sandbox host but trust either no extra CA or a second sandbox's CA,
    // so the TLS check fails. The client reports its timeout message, and the log after the mark
    // shows that no SMS was sent.
    QTemporaryDir otherState;
    SandboxProcess other;
    if (anotherCa)
        QVERIFY2(other.start(otherState.path()), qPrintable(other.error()));
    useServer(m_sandbox.host(), anotherCa ? other.caPath() : QString());
    const qsizetype mark = m_sandbox.logMark();
    Outcome code;
    KMBaseReq::loginReqForPhoneCodeWithAccount(kAccount, kPassword, qApp, [&](const auto &reply) {
        code = {true, reply.ok, reply.message, reply.value};
    });
    QTRY_VERIFY_WITH_TIMEOUT(code.done, kWaitMs);
    QVERIFY(!code.ok);
    QCOMPARE(code.msg, IDConstStringRequestTimeout);
    // Nothing reached the service: no code was sent.
    QVERIFY(!m_sandbox.log().mid(mark).contains(QStringLiteral("SMS to")));
    if (anotherCa)
        QCOMPARE(other.stop(), 0);
}

QTEST_GUILESS_MAIN(TestSandboxEndToEnd)
#include "tst_sandbox_e2e.moc"
