/*
 * Runs the KMBaseReq request functions end to end against a local TLS server, checking what each
 * sends and what its completion receives. init gives every test a fresh ErpTestEnv pointed at
 * m_server, and cleanup destroys it so no user or settings state leaks between tests. answerWith
 * fixes the answer for every following request. decodedParam decrypts the param form field so a
 * test can compare the exact plain or signed text. A Reply collects a completion's call count, ok
 * flag, message and value. The tests cover phone code, sign-in and what it stores, password reset,
 * sign-out, version check, regid upload, session-end cancellation, local refusal of a bad
 * parameter, and the choice of IP address.
 */
#include "ErpTestEnv.h"
#include "IDNetWorking.h"
#include "KMCipher.h"
#include "KMLoginReq.h"
#include "KMSecurityHelper.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"
#include "TestTlsServer.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Message that a request cancelled by a session end reports to its completion.
const QString kTimeout = QStringLiteral("请求超时，请稍后重试");

QString decodedParam(const TestTlsServer::Request &request)
{
    const auto plain = kmcipher::decryptParamText(request.form.value(u"param"_s).toLatin1());
    // The placeholder matches no expected text, so a param that fails to decrypt fails the
    // comparison instead of passing as empty.
    return plain ? QString::fromUtf8(*plain) : QStringLiteral("<undecodable>");
}

// msg is compared both by text and by isNull, because success passes a null message and a session
// end passes an empty, non-null one.
struct Reply
{
    int calls = 0;
    bool ok = false;
    QString msg;
    QString result;
};

} // namespace

class TestRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void phoneCode_data();
    void phoneCode();
    void signIn_data();
    void signIn();
    void signInWithoutUserInfo();
    void resetPassword();
    void signOutSendsSignedEmptyText();
    void versionCheck_data();
    void versionCheck();
    void setRegidReportsSessionEnd();
    void sessionEndSilencesTheCompletionAndCancelsTheRest();
    void illegalParameterIsRefusedLocally();
    void pickIPAddress();

private:
    void answerWith(const QByteArray &body);
    TestTlsServer m_server;
    // Held by pointer so init can build a new environment and cleanup can destroy it before the
    // next test.
    std::unique_ptr<ErpTestEnv> m_env;
};

void TestRequests::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestRequests::init()
{
    m_env = std::make_unique<ErpTestEnv>();
    m_env->useServer(m_server.hostAndPort(), m_server.caPath());
}

void TestRequests::cleanup()
{
    m_env.reset();
}

void TestRequests::answerWith(const QByteArray &body)
{
    // Captured by value; the handler outlives this call.
    m_server.setHandler([body](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "application/json", body};
    });
}

void TestRequests::phoneCode_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("result");
    // A numeric life comes back as its text; a missing life yields the text "(null)".
    QTest::newRow("sent") << QByteArray(R"({"code":0,"msg":"已发送","data":{"life":60}})") << true
                          << QString() << "60";
    QTest::newRow("no life") << QByteArray(R"({"code":0,"data":{}})") << true << QString()
                             << "(null)";
    QTest::newRow("refused") << QByteArray(R"({"code":3,"msg":"帐号不存在"})") << false
                             << "帐号不存在" << QString();
    // Truncated JSON fails with the generic message even though code 0 appears in it.
    QTest::newRow("broken") << QByteArray(R"({"code":0,"data":)") << false << "请求失败，请稍后重试"
                            << QString();
}

void TestRequests::phoneCode()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(QString, msg);
    QFETCH(QString, result);
    answerWith(answer);
    Reply r;
    KMBaseReq::loginReqForPhoneCodeWithAccount(
        QStringLiteral("13800000001"), QStringLiteral("Abc12345"), qApp, [&r](const auto &reply) {
            ++r.calls;
            r.ok = reply.ok;
            r.msg = reply.message;
            r.result = reply.value;
        });
    QTRY_COMPARE_WITH_TIMEOUT(r.calls, 1, 10000);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.msg, msg);
    QCOMPARE(r.result, result);
    // Success passes a null message; every failure row has text.
    QCOMPARE(r.msg.isNull(), ok); // success passes no message at all
    const TestTlsServer::Request request = m_server.requests().last();
    QCOMPARE(request.path, QByteArray("/kmapi/send_login_smscode"));
    // The password field carries a fixed 32-character value rather than the typed password.
    QCOMPARE(decodedParam(request),
             QStringLiteral("account=13800000001&password=1a81b6235e4b07fa2b851210dd1cf7f3"));
    // Before sign-in no sid field is sent.
    QVERIFY(!request.form.contains(u"sid"_s));
}

void TestRequests::signIn_data()
{
    QTest::addColumn<QByteArray>("mustChange");
    QTest::addColumn<bool>("storesSession");
    // must_chpwd "0" stores the session. "1", as text or as a number, does not, and the
    // completion's value is must_chpwd as text.
    QTest::newRow("no change") << QByteArray("\"0\"") << true;
    QTest::newRow("change as text") << QByteArray("\"1\"") << false;
    QTest::newRow("change as number") << QByteArray("1") << false;
}

void TestRequests::signIn()
{
    QFETCH(QByteArray, mustChange);
    QFETCH(bool, storesSession);
    // The answer mixes numbers, a null company_id and an unknown extra field, so the test can see
    // how each is stored.
    answerWith(R"({"code":0,"data":{"sid":"SID-1","device":7,"client_version":12,
        "client_download":"https://dl.example/app","client_upremark":"修复",
        "user_info":{"employee_name":"张三","skey":"SKEY-1","must_chpwd":)" +
               mustChange + R"(,"chkey":5,"company_id":null,"extra":"x"}}})");
    KMUser *user = kemoUser();
    user->setAccount(QStringLiteral("13800000001"));
    user->setPassword(QStringLiteral("Abc12345"));
    const QVariantMap params{{u"account"_s, u"13800000001"_s},
                             {u"password"_s, MD5Hash(QStringLiteral("Abc12345"))},
                             {u"smscode"_s, u"123456"_s},
                             {u"ip"_s, u"10.0.0.2"_s}};
    Reply r;
    KMBaseReq::loginReqForLoginWithParamer(params, qApp, [&r](const auto &reply) {
        ++r.calls;
        r.ok = reply.ok;
        r.msg = reply.message;
        r.result = reply.value;
    });
    QTRY_COMPARE_WITH_TIMEOUT(r.calls, 1, 10000);
    QVERIFY(r.ok);
    QVERIFY(r.msg.isNull());
    QCOMPARE(r.result, storesSession ? QStringLiteral("0") : QStringLiteral("1"));
    const TestTlsServer::Request request = m_server.requests().last();
    QCOMPARE(request.path, QByteArray("/kmapi/login"));
    // Parameters appear in key order (account, ip, password, smscode), joined by & with no sign,
    // because no skey exists yet.
    QCOMPARE(decodedParam(request),
             QStringLiteral("account=13800000001&ip=10.0.0.2&password=%1&smscode=123456")
                 .arg(MD5Hash(QStringLiteral("Abc12345"))));

    QCOMPARE(user->sid(), QStringLiteral("SID-1"));
    QCOMPARE(user->skey(), QStringLiteral("SKEY-1"));
    // Numeric fields device, client_version and chkey are kept as text.
    QCOMPARE(user->device(), QStringLiteral("7"));
    QCOMPARE(user->client_version(), QStringLiteral("12"));
    QCOMPARE(user->chkey(), QStringLiteral("5"));
    QCOMPARE(user->employee_name(), QStringLiteral("张三"));
    QVERIFY(user->company_id().isNull()); // JSON null counts as missing

    platform::SettingsStore &store = m_env->settings();
    QCOMPARE(store.value(KMUserDefaultsKeyOfUserAccount).toString(), QStringLiteral("13800000001"));
    // The account is stored, the password is not.
    QVERIFY(!store.contains(KMUserDefaultsKeyOfUserPassword));
    // User info is stored per account, under a key that ends with the account.
    const QVariantMap info =
        store.value(QStringLiteral("KMUserDefaultsKeyOfUserInfo_13800000001")).toMap();
    QCOMPARE(info.isEmpty(), !storesSession);
    if (storesSession) {
        QCOMPARE(info.value(u"sid"_s).toString(), QStringLiteral("SID-1"));
        QCOMPARE(info.value(u"skey"_s).toString(), QStringLiteral("SKEY-1"));
        QCOMPARE(info.value(u"extra"_s).toString(), QStringLiteral("x"));
        // Null fields are dropped from the stored info, while unknown fields such as extra are
        // kept.
        QVERIFY(!info.contains(u"company_id"_s));
    }
    // The password itself never reaches the file.
    QFile file(m_env->settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.contains("Abc12345"));
    QVERIFY(!content.contains(MD5Hash(QStringLiteral("Abc12345")).toLatin1()));
    // Besides content, the settings file must grant no read or write to group or others.
    QCOMPARE(file.permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

void TestRequests::signInWithoutUserInfo()
{
    // A code-0 answer without a session id is no sign-in.
    answerWith(R"({"code":0,"data":{"device":"d"}})");
    Reply r;
    KMBaseReq::loginReqForLoginWithParamer({{u"account"_s, u"a"_s}}, qApp, [&r](const auto &reply) {
        ++r.calls;
        r.ok = reply.ok;
        r.msg = reply.message;
    });
    QTRY_COMPARE_WITH_TIMEOUT(r.calls, 1, 10000);
    QVERIFY(!r.ok);
    QCOMPARE(r.msg, QStringLiteral("请求失败，请稍后重试"));
    // A refused sign-in stores no sid.
    QVERIFY(kemoUser()->sid().isEmpty());

    // A session id without user_info brings no key to sign with: nothing
    // after it would be accepted, so it is no sign-in either.
    answerWith(R"({"code":0,"data":{"sid":"S2","user_info":"nope"}})");
    kemoUser()->setAccount(QStringLiteral("a"));
    // Resets the collected reply before the second request.
    r = {};
    KMBaseReq::loginReqForLoginWithParamer({{u"account"_s, u"a"_s}}, qApp, [&r](const auto &reply) {
        ++r.calls;
        r.ok = reply.ok;
        r.msg = reply.message;
        r.result = reply.value;
    });
    QTRY_COMPARE_WITH_TIMEOUT(r.calls, 1, 10000);
    QVERIFY(!r.ok);
    QCOMPARE(r.msg, QStringLiteral("请求失败，请稍后重试"));
    QVERIFY(kemoUser()->sid().isEmpty());
    QVERIFY(r.result.isEmpty());
    // Nothing is stored under the account either.
    QVERIFY(!m_env->settings().contains(QStringLiteral("KMUserDefaultsKeyOfUserInfo_a")));
}

void TestRequests::resetPassword()
{
    answerWith(R"({"code":0,"msg":"修改成功"})");
    kemoUser()->setSid(QStringLiteral("s"));
    kemoUser()->setSkey(QStringLiteral("k"));
    Reply r;
    KMBaseReq::loginReqForResetPasswordWithParamer(
        {{u"method"_s, u"sorvan.erp.appticket.reset_pwd"_s},
         {u"oldpwd"_s, u"o"_s},
         {u"newpwd"_s, u"n"_s}},
        qApp, [&r](const auto &reply) {
            ++r.calls;
            r.ok = reply.ok;
            r.msg = reply.message;
        });
    QTRY_COMPARE_WITH_TIMEOUT(r.calls, 1, 10000);
    QVERIFY(r.ok);
    QVERIFY(r.msg.isNull());
    // Signed text is the sorted parameters, then &sign= and the MD5 of the text followed by & and
    // the skey. Here that is the MD5 of the text with "&k" appended.
    const QString text = QStringLiteral("method=sorvan.erp.appticket.reset_pwd&newpwd=n&oldpwd=o");
    QCOMPARE(decodedParam(m_server.requests().last()),
             text + u"&sign="_s + MD5Hash(text + QStringLiteral("&k")));
    // The sid travels as its own form field, outside the encrypted param.
    QCOMPARE(m_server.requests().last().form.value(u"sid"_s), QStringLiteral("s"));
}

void TestRequests::signOutSendsSignedEmptyText()
{
    answerWith(R"({"code":0,"msg":"bye"})");
    kemoUser()->setSid(QStringLiteral("s"));
    kemoUser()->setSkey(QStringLiteral("k"));
    Reply r;
    KMBaseReq::loginReqForExistAcccountFinishRequest(qApp, [&r](const auto &reply) {
        ++r.calls;
        r.ok = reply.ok;
        r.msg = reply.message;
    });
    QTRY_COMPARE_WITH_TIMEOUT(r.calls, 1, 10000);
    QVERIFY(r.ok);
    QVERIFY(r.msg.isNull());
    QCOMPARE(m_server.requests().last().path, QByteArray("/kmapi/login_out"));
    // With no parameters the text is empty, so param is just "&sign=" plus the MD5 of "&k".
    QCOMPARE(decodedParam(m_server.requests().last()), u"&sign="_s + MD5Hash(QStringLiteral("&k")));
}

void TestRequests::versionCheck_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    // Order the completion's three values and message are packed in for comparison.
    QTest::addColumn<QStringList>("results"); // version, download, remark, msg
    QTest::newRow("numeric version")
        << QByteArray(
               R"({"code":0,"msg":"m","data":{"client_version":12,"client_download":"u","client_upremark":"r"}})")
        << true << QStringList{u"12"_s, u"u"_s, u"r"_s, u"m"_s};
    QTest::newRow("missing fields") << QByteArray(R"({"code":0,"data":{}})") << true
                                    << QStringList{u"(null)"_s, QString(), QString(), QString()};
    QTest::newRow("refused") << QByteArray(R"({"code":9,"msg":"no"})") << false
                             << QStringList{QString(), QString(), QString(), u"no"_s};
}

void TestRequests::versionCheck()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(QStringList, results);
    answerWith(answer);
    int calls = 0;
    // Starts opposite to the expected flag, so a completion that never ran cannot match.
    bool gotOk = !ok;
    QStringList got;
    KMBaseReq::loginReqForCheckNewVersionFinishRequest(qApp, [&](const auto &reply) {
        ++calls;
        gotOk = reply.ok;
        got = {reply.value.first, reply.value.second, reply.value.third, reply.message};
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    QCOMPARE(gotOk, ok);
    QCOMPARE(got, results);
    QCOMPARE(decodedParam(m_server.requests().last()),
             QStringLiteral("method=sorvan.erp.appticket.lastest_version"));
}

void TestRequests::setRegidReportsSessionEnd()
{
    answerWith(R"({"code":1005,"msg":"登录过期"})");
    kemoUser()->setSid(QStringLiteral("sid-regid"));
    kemoUser()->setSkey(QStringLiteral("skey-regid"));
    Reply r;
    KMBaseReq::loginReqForSetRegid(QStringLiteral("R1"), qApp, [&r](const auto &reply) {
        ++r.calls;
        r.ok = reply.ok;
        r.msg = reply.message;
    });
    QTRY_COMPARE_WITH_TIMEOUT(r.calls, 1, 10000);
    QVERIFY(!r.ok);
    // On a session end the completion gets ok false and an empty but non-null message, while the
    // alert goes through the delegate.
    QCOMPARE(r.msg, QStringLiteral(""));
    QVERIFY(!r.msg.isNull());
    // The regid upload is itself judged as a session end, so it raises one login switch.
    QCOMPARE(m_env->delegate.loginSwitches, 1);
    // Signed with the session's key: the upload runs only while signed in.
    const QString text = QStringLiteral("method=sorvan.erp.appticket.setregid&regid=R1");
    QCOMPARE(decodedParam(m_server.requests().last()),
             text + QStringLiteral("&sign=") + MD5Hash(text + QStringLiteral("&skey-regid")));
}

void TestRequests::sessionEndSilencesTheCompletionAndCancelsTheRest()
{
    kemoUser()->setSid(QStringLiteral("sid-end"));
    kemoUser()->setSkey(QStringLiteral("k"));
    // The version check hangs; the sign-out is answered with a session end.
    m_server.setHandler([](const TestTlsServer::Request &request) {
        TestTlsServer::Answer answer;
        if (request.path.endsWith("login_out"))
            answer.body = R"({"code":1011,"msg":"bad sign"})";
        else
            answer.hang = true;
        return answer;
    });
    int versionCalls = 0;
    QString versionMsg;
    KMBaseReq::loginReqForCheckNewVersionFinishRequest(qApp, [&](const auto &reply) {
        ++versionCalls;
        versionMsg = reply.message;
    });
    // Waits until the version check has reached the server, so it is in flight when the session
    // ends.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size() > 0, true, 10000);
    int signOutCalls = 0;
    KMBaseReq::loginReqForExistAcccountFinishRequest(
        qApp, [&signOutCalls](const auto &) { ++signOutCalls; });
    QTRY_COMPARE_WITH_TIMEOUT(m_env->delegate.loginSwitches, 1, 10000);
    // 1011 gives the fixed signature alert, not the server's "bad sign".
    QCOMPARE(m_env->delegate.alerts, QStringList{QStringLiteral("签名错误，请重新登录")});
    // The hanging version check is cancelled, and its completion reports the timeout message.
    QTRY_COMPARE(versionCalls, 1);
    QCOMPARE(versionMsg, kTimeout);
    QTest::qWait(50);
    // The request whose answer ended the session never calls its own completion.
    QCOMPARE(signOutCalls, 0);
    QVERIFY(kemoUser()->sid().isEmpty());
}

void TestRequests::illegalParameterIsRefusedLocally()
{
    const int before = m_server.requests().size();
    Reply r;
    // A value containing & is refused before anything is sent.
    KMBaseReq::loginReqForSetRegid(QStringLiteral("a&b"), qApp, [&r](const auto &reply) {
        ++r.calls;
        r.ok = reply.ok;
        r.msg = reply.message;
    });
    // QTRY because the completion comes later rather than inside the call.
    QTRY_COMPARE(r.calls, 1);
    QVERIFY(!r.ok);
    QCOMPARE(r.msg, QStringLiteral("不能包含字符&"));
    QCOMPARE(m_server.requests().size(), before);
}

void TestRequests::pickIPAddress()
{
    using E = KMBaseReq::InterfaceAddress;
    // No interfaces give an empty string, not a null one.
    QCOMPARE(KMBaseReq::pickIPAddress({}), QStringLiteral(""));
    // An entry whose flag is false is passed over, leaving nothing to pick.
    QCOMPARE(KMBaseReq::pickIPAddress({{u"lo"_s, false, u"127.0.0.1"_s}}), QStringLiteral(""));
    // The last eligible IPv4 entry wins; IPv6 entries are passed over.
    QCOMPARE(KMBaseReq::pickIPAddress({E{u"wlan0"_s, true, u"192.168.1.5"_s},
                                       E{u"wwan0"_s, true, u"10.1.2.3"_s},
                                       E{u"wwan0"_s, true, QString()}}),
             QStringLiteral("10.1.2.3"));
    // On the host running the test, getIPAddress never returns a null string.
    QVERIFY(!KMBaseReq::getIPAddress().isNull());
}

QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
