/*
 * Tests drive the ERP service in-process, posting form bodies built by WireTestClient and reading
 * the JSON answers, while time moves only when a test advances the virtual scheduler. Before each
 * test, init and startService build a fresh DemoStore with one ordinary account and one that must
 * change its password, a SessionBook with short limits, and an ErpService whose log lines go into
 * m_log. requestCode reads each SMS code back out of that log, and signIn chains it into the
 * sign-in call, copying sid and skey into the client that later calls send with. restart saves the
 * kept state, rebuilds store, sessions and service, and restores the state into them, so tests can
 * check what survives.
 */
#include "ErpService.h"
#include "KMCipher.h"
#include "KMSecurityHelper.h"
#include "SandboxState.h"
#include "VirtualScheduler.h"
#include "WireTestClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

using testsupport::WireParams;
using testsupport::WireTestClient;

namespace {

// The shared endpoint: the "method" parameter in the body picks the operation, and unknown or
// missing methods answer 1002 (see sessionGate).
const QString kCommon = QStringLiteral("/kmapi/");
const QString kSendCode = QStringLiteral("/kmapi/send_login_smscode");
const QString kSignIn = QStringLiteral("/kmapi/login");
const QString kSignOut = QStringLiteral("/kmapi/login_out");
// Used throughout as the plainest signed method, to probe whether a session is still accepted; it
// is also allowed while a forced password change is pending.
const QString kVersion = QStringLiteral("sorvan.erp.appticket.lastest_version");

// kStaff's row has must_chpwd "0" and kNewcomer's "1" (see startService), so only the newcomer is
// held to a password change after signing in.
const QString kStaff = QStringLiteral("13800000001");
const QString kStaffPassword = QStringLiteral("Kemo2024a");
const QString kNewcomer = QStringLiteral("13800000003");
const QString kNewcomerPassword = QStringLiteral("Change2024a");

// The row stores the MD5Hash of the plain password, the same hash the tests send as "password", so
// sign-in and code requests match on hashes. mustChange is passed through as a string and comes
// back unchanged in the sign-in answer's user_info, as do employee_name and chkey.
QJsonObject accountRow(const QString &account, const QString &password, const QString &mustChange)
{
    return QJsonObject{{u"account"_s, account},
                       {u"password_md5"_s, MD5Hash(password)},
                       {u"employee_name"_s, u"测试员"_s},
                       {u"city_name"_s, u"杭州市"_s},
                       {u"company_id"_s, u"11"_s},
                       {u"must_chpwd"_s, mustChange},
                       {u"chkey"_s, 7301}};
}

} // namespace

// The ERP endpoints driven in-process: sign-in codes, sessions, signature,
// and the method table, with time moved by the virtual scheduler.
class TestErpService : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function and every data row, so each row starts with a
    // new clock, store, sessions and service.
    void init();
    // Frees the service first, because it holds references to the store and session book, and the
    // clock last.
    void cleanup();

    void signInLifeCycle();
    void signInAnswerCarriesTheAccount();
    void codeRequestChecksThePassword();
    void codeRules_data();
    void codeRules();
    void sessionGate_data();
    void sessionGate();
    void signingInElsewhereReplacesTheSession();
    void idleSessionExpires();
    void passwordChange();
    void forcedChangeGatesOtherMethods();
    void codeSentBeforeAForcedChangeSignsInAfterIt_data();
    void codeSentBeforeAForcedChangeSignsInAfterIt();
    void regidIsKept();
    void keptStateSurvivesARestart();
    void keptStateTimeCounts_data();
    void keptStateTimeCounts();
    void unreadableKeptStateIsIgnored_data();
    void unreadableKeptStateIsIgnored();
    void undecodableBodies_data();
    void undecodableBodies();
    void nothingSecretInTheLog();

private:
    // Builds the store, sessions and service; also used by restart, so it must work while older
    // objects still exist.
    void startService();
    // Saves the kept state, starts a new service over fresh demo data and
    // restores it there, as a restarted sandbox does.
    bool restart(const QString &stateFile);
    // Every reply's summary is recorded, whatever its status; only a 200 reply is parsed, and any
    // other status, or a body that is not a JSON object, yields an empty object.
    QJsonObject post(const QString &path, const QByteArray &body);
    QJsonObject call(const WireTestClient &client, const QString &path, const WireParams &params);
    // Returns the six-digit code logged for account, or an empty string when the request is
    // refused or no matching log line is found.
    QString requestCode(const QString &account, const QString &password);
    WireTestClient signIn(const QString &account, const QString &password);

    // The service is built over *m_store and *m_sessions, so these three must be replaced and
    // freed together, service first.
    std::unique_ptr<testsupport::VirtualScheduler> m_clock;
    std::unique_ptr<DemoStore> m_store;
    std::unique_ptr<SessionBook> m_sessions;
    std::unique_ptr<ErpService> m_service;
    QStringList m_log;
    // One entry per post, taken from HttpReply::summary; nothingSecretInTheLog checks these as
    // well as m_log.
    QStringList m_summaries;
};

void TestErpService::init()
{
    m_clock = std::make_unique<testsupport::VirtualScheduler>();
    startService();
}

void TestErpService::startService()
{
    // The old service refers to the old store and sessions, so it is freed before they are
    // replaced; the clock is left untouched, so virtual time runs on across a restart.
    m_service.reset();
    m_sessions.reset();
    m_store = std::make_unique<DemoStore>();
    // Read back by the version method (client_version 12) and copied into the sign-in answer
    // (client_download, client_upremark).
    m_store->setTable(u"app"_s, QJsonObject{{u"client_version"_s, 12},
                                            {u"client_download"_s, u"https://127.0.0.1/dl"_s},
                                            {u"client_upremark"_s, u"说明"_s}});
    m_store->setTable(u"accounts"_s, QJsonArray{accountRow(kStaff, kStaffPassword, u"0"_s),
                                                accountRow(kNewcomer, kNewcomerPassword, u"1"_s)});
    // Values the tests depend on: a code lives 60000 ms (sent as "life" 60), three wrong tries
    // drop it, and a session idle for 600000 ms expires.
    SessionBook::Limits limits;
    limits.codeLifeMs = 60 * 1000;
    limits.codeAttempts = 3;
    limits.sessionIdleMs = 10 * 60 * 1000;
    m_sessions = std::make_unique<SessionBook>(limits);
    m_service = std::make_unique<ErpService>(*m_store, *m_sessions);
    m_log.clear();
    m_summaries.clear();
    // Captures this; requestCode parses the "SMS to ..." lines this collects.
    m_service->setLog([this](const QString &line) { m_log.append(line); });
}

// Returns false without rebuilding anything when saving fails. After startService the store and
// sessions are new, so restore fills them from the file just written; m_log is cleared on the way,
// so codes must be read from the log before calling this.
bool TestErpService::restart(const QString &stateFile)
{
    QString error;
    if (!SandboxState(*m_store, *m_sessions, stateFile).save(false, &error)) {
        qWarning() << error;
        return false;
    }
    startService();
    return SandboxState(*m_store, *m_sessions, stateFile).restore(&error);
}

void TestErpService::cleanup()
{
    m_service.reset();
    m_sessions.reset();
    m_store.reset();
    m_clock.reset();
}

QJsonObject TestErpService::post(const QString &path, const QByteArray &body)
{
    const HttpReply reply = m_service->post(path, body);
    // Appended before the status check, so failed requests are recorded too.
    m_summaries.append(reply.summary);
    if (reply.status != 200)
        return {};
    // An unparsable body gives a null document, whose object() is empty.
    return QJsonDocument::fromJson(reply.body).object();
}

QJsonObject TestErpService::call(const WireTestClient &client, const QString &path,
                                 const WireParams &params)
{
    return post(path, client.body(params));
}

QString TestErpService::requestCode(const QString &account, const QString &password)
{
    WireTestClient client;
    const QJsonObject answer =
        call(client, kSendCode, {{u"account"_s, account}, {u"password"_s, MD5Hash(password)}});
    // A nonzero answer means no SMS was sent, and searching the log anyway could return an older
    // code for the same account.
    if (answer.value(u"code"_s).toInt() != 0)
        return {};
    // Scanning from the newest line finds the latest code for the account, which matters once a
    // newer code replaces an older one.
    static const QRegularExpression sms(QStringLiteral("^SMS to (\\d+): code (\\d{6})$"));
    for (qsizetype i = m_log.size() - 1; i >= 0; --i) {
        const auto match = sms.match(m_log.at(i));
        if (match.hasMatch() && match.captured(1) == account)
            return match.captured(2);
    }
    return {};
}

// The sign-in answer is not checked: on failure sid and skey stay empty, which callers test with
// isEmpty.
WireTestClient TestErpService::signIn(const QString &account, const QString &password)
{
    WireTestClient client;
    const QString code = requestCode(account, password);
    const QJsonObject answer = call(client, kSignIn,
                                    {{u"account"_s, account},
                                     {u"password"_s, MD5Hash(password)},
                                     {u"smscode"_s, code},
                                     {u"ip"_s, u"192.168.1.20"_s}});
    const QJsonObject data = answer.value(u"data"_s).toObject();
    client.sid = data.value(u"sid"_s).toString();
    // The sid sits in data but the signing key is nested inside user_info.
    client.skey = data.value(u"user_info"_s).toObject().value(u"skey"_s).toString();
    return client;
}

void TestErpService::signInLifeCycle()
{
    // Covers sign-in, one signed call, sign-out, and that the sid is refused afterwards.
    WireTestClient client = signIn(kStaff, kStaffPassword);
    QVERIFY(!client.sid.isEmpty());
    QVERIFY(!client.skey.isEmpty());

    const QJsonObject version = call(client, kCommon, {{u"method"_s, kVersion}});
    QCOMPARE(version.value(u"code"_s).toInt(), 0);
    QCOMPARE(version.value(u"data"_s).toObject().value(u"client_version"_s).toInt(), 12);

    // Sign-out is signed and carries an empty parameter text.
    QCOMPARE(call(client, kSignOut, {}).value(u"code"_s).toInt(), 0);
    // After sign-out the sid answers 1005, the same as an unknown sid in sessionGate, and a second
    // sign-out is refused the same way.
    QCOMPARE(call(client, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), 1005);
    QCOMPARE(call(client, kSignOut, {}).value(u"code"_s).toInt(), 1005);
}

void TestErpService::signInAnswerCarriesTheAccount()
{
    // Signs in by hand to inspect the full answer: the client's devid is echoed as data.device,
    // and an empty ip is accepted.
    const QString code = requestCode(kNewcomer, kNewcomerPassword);
    WireTestClient client;
    client.devid = QStringLiteral("device-42");
    const QJsonObject answer = call(client, kSignIn,
                                    {{u"account"_s, kNewcomer},
                                     {u"password"_s, MD5Hash(kNewcomerPassword)},
                                     {u"smscode"_s, code},
                                     {u"ip"_s, u""_s}});
    QCOMPARE(answer.value(u"code"_s).toInt(), 0);
    const QJsonObject data = answer.value(u"data"_s).toObject();
    QCOMPARE(data.value(u"device"_s).toString(), client.devid);
    QCOMPARE(data.value(u"client_download"_s).toString(), QStringLiteral("https://127.0.0.1/dl"));
    QVERIFY(data.contains(u"client_upremark"_s));
    const QJsonObject info = data.value(u"user_info"_s).toObject();
    QCOMPARE(info.value(u"must_chpwd"_s).toString(), QStringLiteral("1"));
    QCOMPARE(info.value(u"employee_name"_s).toString(), QStringLiteral("测试员"));
    QCOMPARE(info.value(u"chkey"_s).toInt(), 7301);
    QVERIFY(!info.value(u"last_login_time"_s).toString().isEmpty());
    // The stored hash never leaves the service in the sign-in answer.
    QVERIFY(!info.contains(u"password_md5"_s));
    // Two sign-ins never share a sid or key.
    const WireTestClient again = signIn(kNewcomer, kNewcomerPassword);
    QVERIFY(again.sid != data.value(u"sid"_s).toString());
    QVERIFY(again.skey != info.value(u"skey"_s).toString());
}

void TestErpService::codeRequestChecksThePassword()
{
    // A wrong password and an unknown account both answer 1003 and log no SMS, so the two cases
    // look alike to a caller.
    WireTestClient client;
    const QJsonObject answer =
        call(client, kSendCode, {{u"account"_s, kStaff}, {u"password"_s, MD5Hash(u"wrong"_s)}});
    QCOMPARE(answer.value(u"code"_s).toInt(), 1003);
    QCOMPARE(call(client, kSendCode,
                  {{u"account"_s, u"19999999999"_s}, {u"password"_s, MD5Hash(u"x"_s)}})
                 .value(u"code"_s)
                 .toInt(),
             1003);
    QVERIFY(m_log.isEmpty());

    const QJsonObject sent =
        call(client, kSendCode, {{u"account"_s, kStaff}, {u"password"_s, MD5Hash(kStaffPassword)}});
    QCOMPARE(sent.value(u"code"_s).toInt(), 0);
    // life is codeLifeMs in seconds: 60000 ms gives 60.
    QCOMPARE(sent.value(u"data"_s).toObject().value(u"life"_s).toInt(), 60);
    QCOMPARE(m_log.size(), 1);
}

void TestErpService::codeRules_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("code");

    // Each row: what happens between the code request and the sign-in.
    QTest::newRow("used at once") << "none" << 0;
    QTest::newRow("just before expiry") << "wait 59999" << 0;
    QTest::newRow("expired") << "wait 60000" << 1004;
    QTest::newRow("wrong code") << "wrong" << 1004;
    // "wrong N" makes N failed tries first: with codeAttempts 3, two leave the code usable and the
    // third drops it.
    QTest::newRow("right after two wrong tries") << "wrong 2" << 0;
    QTest::newRow("dropped after three wrong tries") << "wrong 3" << 1004;
    QTest::newRow("used once already") << "reuse" << 1004;
    QTest::newRow("replaced by a newer code") << "newer" << 1004;
    QTest::newRow("other account's code") << "other account" << 1004;
}

void TestErpService::codeRules()
{
    QFETCH(QString, step);
    QFETCH(int, code);
    const QString sent = requestCode(kStaff, kStaffPassword);
    QVERIFY(!sent.isEmpty());
    WireTestClient client;
    auto signInWith = [&](const QString &account, const QString &password, const QString &sms) {
        return call(client, kSignIn,
                    {{u"account"_s, account},
                     {u"password"_s, MD5Hash(password)},
                     {u"smscode"_s, sms},
                     {u"ip"_s, u""_s}})
            .value(u"code"_s)
            .toInt();
    };
    // Any six-digit value different from the real code.
    const QString wrong = sent == QLatin1String("000000") ? u"000001"_s : u"000000"_s;
    if (step.startsWith(u"wait"_s)) {
        m_clock->advance(step.section(u' ', 1).toLongLong());
    } else if (step.startsWith(u"wrong"_s)) {
        // A bare "wrong" row only checks that one wrong try answers 1004, so it returns without a
        // final sign-in.
        const int tries = step == QLatin1String("wrong") ? 1 : step.section(u' ', 1).toInt();
        for (int i = 0; i < tries; ++i)
            QCOMPARE(signInWith(kStaff, kStaffPassword, wrong), 1004);
        if (step == QLatin1String("wrong"))
            return;
    } else if (step == QLatin1String("reuse")) {
        // The first use succeeds; the final sign-in with the same code must then fail.
        QCOMPARE(signInWith(kStaff, kStaffPassword, sent), 0);
    } else if (step == QLatin1String("newer")) {
        // The newer request replaces the first code; if both random codes are equal the row cannot
        // tell them apart, so it is skipped.
        const QString newer = requestCode(kStaff, kStaffPassword);
        if (newer == sent)
            QSKIP("the two random codes happened to be equal");
    } else if (step == QLatin1String("other account")) {
        const QString theirs = requestCode(kNewcomer, kNewcomerPassword);
        if (theirs == sent)
            QSKIP("the two random codes happened to be equal");
        // The newcomer now has a code of its own, yet the staff code must not sign the newcomer
        // in.
        QCOMPARE(signInWith(kNewcomer, kNewcomerPassword, sent), code);
        return;
    }
    QCOMPARE(signInWith(kStaff, kStaffPassword, sent), code);
}

void TestErpService::sessionGate_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("code");

    QTest::newRow("signed") << "signed" << 0;
    QTest::newRow("no sid") << "no sid" << 1005;
    QTest::newRow("unknown sid") << "unknown sid" << 1005;
    QTest::newRow("missing sign") << "unsigned" << 1012;
    QTest::newRow("wrong sign") << "wrong key" << 1011;
    QTest::newRow("unknown sid, unsigned") << "unknown sid unsigned" << 1005;
    QTest::newRow("no method") << "no method" << 1002;
    QTest::newRow("unknown method") << "unknown method" << 1002;
}

void TestErpService::sessionGate()
{
    QFETCH(QString, variant);
    QFETCH(int, code);
    WireTestClient client = signIn(kStaff, kStaffPassword);
    // Variants combine: "unknown sid unsigned" matches both the sid and the unsigned branch, and
    // its 1005 shows an unknown sid is reported ahead of a missing signature (1012).
    WireParams params{{u"method"_s, kVersion}};
    if (variant == QLatin1String("no sid"))
        client.sid.clear();
    if (variant.startsWith(QLatin1String("unknown sid")))
        client.sid = QStringLiteral("0123456789abcdef0123456789abcdef");
    if (variant.endsWith(QLatin1String("unsigned")))
        client.skey.clear();
    if (variant == QLatin1String("wrong key"))
        client.skey = QStringLiteral("not-the-key");
    if (variant == QLatin1String("no method"))
        params = {{u"ticket_num"_s, u"1"_s}};
    if (variant == QLatin1String("unknown method"))
        params = {{u"method"_s, u"sorvan.erp.nothing.here"_s}};
    QCOMPARE(call(client, kCommon, params).value(u"code"_s).toInt(), code);
}

void TestErpService::signingInElsewhereReplacesTheSession()
{
    const WireTestClient first = signIn(kStaff, kStaffPassword);
    const WireTestClient second = signIn(kStaff, kStaffPassword);
    // A second sign-in for the same account turns the first sid into 1007, distinct from the 1005
    // of an unknown sid, so replaced sessions are told apart.
    QCOMPARE(call(first, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), 1007);
    QCOMPARE(call(second, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), 0);
    // Another account's session is untouched.
    const WireTestClient other = signIn(kNewcomer, kNewcomerPassword);
    QCOMPARE(call(second, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), 0);
    QCOMPARE(call(other, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), 0);
}

void TestErpService::idleSessionExpires()
{
    const WireTestClient client = signIn(kStaff, kStaffPassword);
    // 599999 ms idle is still accepted and the call resets the idle time; a full 600000 ms then
    // expires the session, so expiry is at idle >= sessionIdleMs.
    m_clock->advance(10 * 60 * 1000 - 1);
    // Each call restarts the idle time.
    QCOMPARE(call(client, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), 0);
    m_clock->advance(10 * 60 * 1000 - 1);
    QCOMPARE(call(client, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), 0);
    m_clock->advance(10 * 60 * 1000);
    QCOMPARE(call(client, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), 1005);
}

void TestErpService::keptStateSurvivesARestart()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"state/demo-state.json"_s);
    // replaced is superseded by newcomer; pending is requested after both sign-ins, while m_log
    // still holds its SMS line.
    const WireTestClient replaced = signIn(kNewcomer, kNewcomerPassword);
    const WireTestClient newcomer = signIn(kNewcomer, kNewcomerPassword);
    const WireTestClient client = signIn(kStaff, kStaffPassword);
    const QString pending = requestCode(kNewcomer, kNewcomerPassword);
    // Already a hash here, sent as-is in newpwd and later as the code-request password.
    const QString newPassword = MD5Hash(u"Newpass2024"_s);
    QCOMPARE(call(client, kCommon,
                  {{u"method"_s, u"sorvan.erp.appticket.reset_pwd"_s},
                   {u"oldpwd"_s, MD5Hash(kStaffPassword)},
                   {u"newpwd"_s, newPassword}})
                 .value(u"code"_s)
                 .toInt(),
             0);

    QVERIFY(restart(file));
    // ReadUser and WriteUser are masked off; what remains must be owner read and write only, so
    // the saved file is not readable by group or others.
    QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(call(client, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), 0);
    // The newcomer still has must_chpwd "1" after the restart, so a method other than the version
    // and password-change methods answers 1006.
    QCOMPARE(call(newcomer, kCommon, {{u"method"_s, u"sorvan.erp.scene.is_open"_s}})
                 .value(u"code"_s)
                 .toInt(),
             1006);
    // The record that this sid was replaced also survives the restart.
    QCOMPARE(call(replaced, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), 1007);
    // The changed password is the one that counts.
    WireTestClient fresh;
    QCOMPARE(
        call(fresh, kSendCode, {{u"account"_s, kStaff}, {u"password"_s, MD5Hash(kStaffPassword)}})
            .value(u"code"_s)
            .toInt(),
        1003);
    QCOMPARE(call(fresh, kSendCode, {{u"account"_s, kStaff}, {u"password"_s, newPassword}})
                 .value(u"code"_s)
                 .toInt(),
             0);
    // A code sent before the restart still signs in.
    QCOMPARE(call(fresh, kSignIn,
                  {{u"account"_s, kNewcomer},
                   {u"password"_s, MD5Hash(kNewcomerPassword)},
                   {u"smscode"_s, pending},
                   {u"ip"_s, u""_s}})
                 .value(u"code"_s)
                 .toInt(),
             0);
}

void TestErpService::keptStateTimeCounts_data()
{
    // Virtual ms passed before and after the restart; the session expires once their sum reaches
    // ten minutes.
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<int>("code");
    // The idle limit of these tests is ten minutes, wherever the time passed.
    QTest::newRow("little idle") << qint64(60 * 1000) << qint64(60 * 1000) << 0;
    QTest::newRow("idle before the restart") << qint64(10 * 60 * 1000) << qint64(0) << 1005;
    // 6 + 4 minutes = 600000 ms, exactly the idle limit, so idle time kept before the save still
    // counts after the restore.
    QTest::newRow("idle across the restart")
        << qint64(6 * 60 * 1000) << qint64(4 * 60 * 1000) << 1005;
}

void TestErpService::keptStateTimeCounts()
{
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    QFETCH(int, code);
    QTemporaryDir dir;
    const WireTestClient client = signIn(kStaff, kStaffPassword);
    m_clock->advance(before);
    // The session is saved after before ms idle, and the clock is not reset by restart.
    QVERIFY(restart(dir.filePath(u"demo-state.json"_s)));
    m_clock->advance(after);
    QCOMPARE(call(client, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), code);
}

void TestErpService::unreadableKeptStateIsIgnored_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("truncated") << QByteArray("{\"format\":1,\"tables\":{\"accounts\":[");
    // Well-formed JSON that still must be refused because its format is 2.
    QTest::newRow("another format") << QByteArray("{\"format\":2,\"tables\":{\"accounts\":[]}}");
    QTest::newRow("an array") << QByteArray("[1,2]");
    QTest::newRow("binary") << QByteArray("\x00\xff\x01", 3);
}

void TestErpService::unreadableKeptStateIsIgnored()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"demo-state.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QString error;
    // restore is run over the live store and sessions; it must fail, name the file in the error,
    // and leave sign-in working with the data already loaded.
    QVERIFY(!SandboxState(*m_store, *m_sessions, file.fileName()).restore(&error));
    QVERIFY(error.contains(file.fileName()));
    QVERIFY(!signIn(kStaff, kStaffPassword).sid.isEmpty());
}

void TestErpService::passwordChange()
{
    const WireTestClient client = signIn(kStaff, kStaffPassword);
    const QString reset = QStringLiteral("sorvan.erp.appticket.reset_pwd");
    const QString newPassword = QStringLiteral("Newpass2024");
    auto change = [&](const QString &oldPwd, const QString &newPwd) {
        return call(client, kCommon,
                    {{u"method"_s, reset}, {u"oldpwd"_s, oldPwd}, {u"newpwd"_s, newPwd}})
            .value(u"code"_s)
            .toInt();
    };
    // Refused with 1: a wrong old password, a new password that is not a hash, and a new password
    // equal to the old.
    QCOMPARE(change(MD5Hash(u"wrong"_s), MD5Hash(newPassword)), 1);
    QCOMPARE(change(MD5Hash(kStaffPassword), QStringLiteral("plain")), 1);
    QCOMPARE(change(MD5Hash(kStaffPassword), MD5Hash(kStaffPassword)), 1);
    QCOMPARE(change(MD5Hash(kStaffPassword), MD5Hash(newPassword)), 0);

    // After the change, a code request with the old password is refused, so requestCode returns
    // empty.
    QVERIFY(requestCode(kStaff, kStaffPassword).isEmpty());
    const WireTestClient again = signIn(kStaff, newPassword);
    QVERIFY(!again.sid.isEmpty());
}

void TestErpService::forcedChangeGatesOtherMethods()
{
    const WireTestClient client = signIn(kNewcomer, kNewcomerPassword);
    // Even with a change pending, an unknown method still answers 1002 rather than the
    // forced-change answer.
    QCOMPARE(call(client, kCommon, {{u"method"_s, u"sorvan.erp.nothing.here"_s}})
                 .value(u"code"_s)
                 .toInt(),
             1002);
    // What the change-password screen needs works before the change.
    QCOMPARE(call(client, kCommon, {{u"method"_s, kVersion}}).value(u"code"_s).toInt(), 0);
    const QJsonObject changed = call(client, kCommon,
                                     {{u"method"_s, u"sorvan.erp.appticket.reset_pwd"_s},
                                      {u"oldpwd"_s, MD5Hash(kNewcomerPassword)},
                                      {u"newpwd"_s, MD5Hash(u"Changed2024b"_s)}});
    QCOMPARE(changed.value(u"code"_s).toInt(), 0);
    // Signing in again after the change only works with the new password.
    const WireTestClient later = signIn(kNewcomer, QStringLiteral("Changed2024b"));
    QVERIFY(!later.sid.isEmpty());
}

void TestErpService::codeSentBeforeAForcedChangeSignsInAfterIt_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("code");

    // Each row: what happens between the sign-in that demands the change
    // and the next sign-in with the code sent before it.
    QTest::newRow("password changed") << QStringList{u"change"_s} << 0;
    QTest::newRow("not changed yet") << QStringList{} << 0;
    QTest::newRow("changed, then signed in with it already")
        << QStringList{u"change"_s, u"sign in"_s} << 1004;
    QTest::newRow("changed, then a newer code") << QStringList{u"change"_s, u"newer"_s} << 1004;
    QTest::newRow("changed, then expired") << QStringList{u"change"_s, u"wait 60000"_s} << 1004;
    QTest::newRow("changed, then three wrong tries")
        << QStringList{u"change"_s, u"wrong"_s, u"wrong"_s, u"wrong"_s} << 1004;
}

void TestErpService::codeSentBeforeAForcedChangeSignsInAfterIt()
{
    QFETCH(QStringList, steps);
    QFETCH(int, code);
    const QString sent = requestCode(kNewcomer, kNewcomerPassword);
    QVERIFY(!sent.isEmpty());
    // signInWith hashes whatever this holds when called, so after the "change" step it sends the
    // new password.
    QString password = kNewcomerPassword;
    WireTestClient client;
    auto signInWith = [&](const QString &sms) {
        const QJsonObject answer = call(client, kSignIn,
                                        {{u"account"_s, kNewcomer},
                                         {u"password"_s, MD5Hash(password)},
                                         {u"smscode"_s, sms},
                                         {u"ip"_s, u""_s}});
        const QJsonObject data = answer.value(u"data"_s).toObject();
        // Overwritten on every sign-in; a failed try leaves sid and skey empty.
        client.sid = data.value(u"sid"_s).toString();
        client.skey = data.value(u"user_info"_s).toObject().value(u"skey"_s).toString();
        return answer.value(u"code"_s).toInt();
    };
    QCOMPARE(signInWith(sent), 0);
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("change")) {
            const QString changed = u"Changed2024b"_s;
            QCOMPARE(call(client, kCommon,
                          {{u"method"_s, u"sorvan.erp.appticket.reset_pwd"_s},
                           {u"oldpwd"_s, MD5Hash(password)},
                           {u"newpwd"_s, MD5Hash(changed)}})
                         .value(u"code"_s)
                         .toInt(),
                     0);
            password = changed;
        } else if (step == QLatin1String("sign in")) {
            QCOMPARE(signInWith(sent), 0);
        } else if (step == QLatin1String("newer")) {
            // The newer code is requested with the current password, which is the changed one in
            // these rows.
            if (requestCode(kNewcomer, password) == sent)
                QSKIP("the two random codes happened to be equal");
        } else if (step == QLatin1String("wrong")) {
            QCOMPARE(signInWith(sent == QLatin1String("000000") ? u"000001"_s : u"000000"_s), 1004);
        } else {
            // Any other step is taken to be "wait N".
            m_clock->advance(step.section(u' ', 1).toLongLong());
        }
    }
    // Expiry in the wait row counts from the original request, 60000 ms earlier.
    QCOMPARE(signInWith(sent), code);
}

void TestErpService::regidIsKept()
{
    WireTestClient client = signIn(kStaff, kStaffPassword);
    const QString setRegid = QStringLiteral("sorvan.erp.appticket.setregid");
    // An empty regid answers 1.
    QCOMPARE(call(client, kCommon, {{u"method"_s, setRegid}, {u"regid"_s, u""_s}})
                 .value(u"code"_s)
                 .toInt(),
             1);
    QCOMPARE(call(client, kCommon, {{u"method"_s, setRegid}, {u"regid"_s, u"1a0018970a"_s}})
                 .value(u"code"_s)
                 .toInt(),
             0);
    // find sets session to the book's own record, which stays valid only while m_sessions holds
    // it.
    SessionBook::Session *session = nullptr;
    QCOMPARE(m_sessions->find(client.sid, &session), SessionBook::Lookup::Active);
    QCOMPARE(session->regid, QStringLiteral("1a0018970a"));
}

void TestErpService::undecodableBodies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");

    // Each body must fail to decode and answer 1001 before any session check; the kCommon rows
    // send no sid at all.
    QTest::newRow("empty body") << kCommon << QByteArray();
    QTest::newRow("bad base64") << kSignIn << QByteArray("param=%40%40%40%40");
    QTest::newRow("short cipher") << kSendCode << QByteArray("param=QUJD");
    QTest::newRow("duplicate key")
        << kCommon << ("param=" + QUrl::toPercentEncoding(kmcipher::encryptParamText("a=1&a=1")));
    // The form field itself appears twice.
    QTest::newRow("form name twice") << kSignOut << QByteArray("param=a&param=b");
}

void TestErpService::undecodableBodies()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    const QJsonObject answer = post(path, body);
    // Even a decode failure answers with a msg and a data object.
    QCOMPARE(answer.value(u"code"_s).toInt(), 1001);
    QVERIFY(answer.contains(u"msg"_s));
    QVERIFY(answer.value(u"data"_s).isObject());
}

void TestErpService::nothingSecretInTheLog()
{
    // Sign-in, one call and sign-out produce both SMS log lines and per-request summaries to
    // search.
    const WireTestClient client = signIn(kStaff, kStaffPassword);
    call(client, kCommon, {{u"method"_s, kVersion}});
    call(client, kSignOut, {});
    const QString everything = m_log.join(u'\n') + u'\n' + m_summaries.join(u'\n');
    // Neither the plain password nor its hash, nor the sid or key, may appear in the log or the
    // summaries.
    for (const QString &secret : {client.sid, client.skey, MD5Hash(kStaffPassword), kStaffPassword})
        QVERIFY2(!everything.contains(secret), qPrintable(everything));
    // A summary has the form "<method> -> <answer code>".
    QVERIFY(m_summaries.contains(QStringLiteral("sorvan.erp.appticket.lastest_version -> 0")));
}

// Runs the tests without a GUI application; the moc include is needed because TestErpService
// declares Q_OBJECT inside this .cpp.
QTEST_GUILESS_MAIN(TestErpService)
#include "tst_erp_service.moc"
