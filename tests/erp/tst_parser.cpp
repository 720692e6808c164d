/*
 * Checks how a raw answer body is judged in two places that must agree on state, code and message.
 * KMBaseParser::parserUtilityWithData calls its callback exactly once per body and never reaches
 * the app delegate. kmreq::judge returns the same triple and, for codes 1005, 1007, 1011 and 1012,
 * also raises one alert, one login switch and clears the stored sid. Each test builds an
 * ErpTestEnv whose delegate records alerts and login switches. The last two tests show that judge
 * ends a given sid only once, and that a fresh ErpTestEnv forgets which sids already ended.
 */
#include "ErpTestEnv.h"
#include "KMBaseParser.h"
#include "KMBaseReqSupport.h"
#include "KMUser.h"

#include <QTest>

class TestParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void sessionEndsOncePerSession();
    void endedSessionIsForgottenByTheNextWorld();
};

void TestParser::answers_data()
{
    QTest::addColumn<QByteArray>("body");
    // Expected state as the rows use it: 0 for success, 1 for any refusal or unreadable answer, 2
    // for a session end.
    QTest::addColumn<uint>("state");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("msg");
    // Alert text the request layer must show; the parser itself never shows it.
    QTest::addColumn<QString>("alert"); // empty: no session end

    // failed is the message every body without a usable code gets. signature is the alert that
    // replaces the server's message for 1011 and 1012, even when msg is absent.
    const QString failed = QStringLiteral("请求失败，请稍后重试");
    const QString signature = QStringLiteral("签名错误，请重新登录");
    // Code 0 is success whether it comes as a number or as text.
    QTest::newRow("number 0") << QByteArray(R"({"code":0,"msg":"ok","data":{}})") << 0u << qint64(0)
                              << "ok" << QString();
    QTest::newRow("text 0") << QByteArray(R"({"code":"0","msg":"ok"})") << 0u << qint64(0) << "ok"
                            << QString();
    // Any other non-zero code, text or number, is a plain refusal that keeps the server's code and
    // message and ends no session.
    QTest::newRow("refusal") << QByteArray(R"({"code":"97","msg":"押金票"})") << 1u << qint64(97)
                             << "押金票" << QString();
    QTest::newRow("numeric refusal") << QByteArray(R"({"code":2001,"msg":"无此票"})") << 1u
                                     << qint64(2001) << "无此票" << QString();
    // 1005 and 1007 end the session, and the alert repeats the server's own message.
    QTest::newRow("1005") << QByteArray(R"({"code":1005,"msg":"登录已过期"})") << 2u << qint64(1005)
                          << "登录已过期"
                          << "登录已过期";
    QTest::newRow("1007 as text") << QByteArray(R"({"code":"1007","msg":"已在别处登录"})") << 2u
                                  << qint64(1007) << "已在别处登录"
                                  << "已在别处登录";
    // 1011 and 1012 end the session too, but their alert is the fixed signature text whatever msg
    // says.
    QTest::newRow("1011") << QByteArray(R"({"code":1011,"msg":"sign error"})") << 2u << qint64(1011)
                          << "sign error" << signature;
    QTest::newRow("1012") << QByteArray(R"({"code":"1012"})") << 2u << qint64(1012) << QString()
                          << signature;
    // Empty, non-JSON, truncated or array bodies, and objects whose code is missing, null or
    // boolean, all give code -1, state 1 and the fixed failure message.
    QTest::newRow("empty body") << QByteArray() << 1u << qint64(-1) << failed << QString();
    QTest::newRow("not JSON") << QByteArray("<html>502</html>") << 1u << qint64(-1) << failed
                              << QString();
    QTest::newRow("truncated JSON")
        << QByteArray(R"({"code":0,"msg":"o)") << 1u << qint64(-1) << failed << QString();
    QTest::newRow("array") << QByteArray("[0]") << 1u << qint64(-1) << failed << QString();
    QTest::newRow("missing code") << QByteArray(R"({"msg":"x","data":{}})") << 1u << qint64(-1)
                                  << failed << QString();
    QTest::newRow("null code") << QByteArray(R"({"code":null})") << 1u << qint64(-1) << failed
                               << QString();
    QTest::newRow("bool code") << QByteArray(R"({"code":false})") << 1u << qint64(-1) << failed
                               << QString();
    // Text "00" reads as code 0 but is still not success, so only an exact 0 counts.
    QTest::newRow("code 00 is not 0")
        << QByteArray(R"({"code":"00","msg":"m"})") << 1u << qint64(0) << "m" << QString();
    // A numeric msg is handed on as its text, here "12".
    QTest::newRow("numeric msg") << QByteArray(R"({"code":5,"msg":12})") << 1u << qint64(5) << "12"
                                 << QString();
}

void TestParser::answers()
{
    QFETCH(QByteArray, body);
    QFETCH(uint, state);
    QFETCH(qint64, code);
    QFETCH(QString, msg);
    QFETCH(QString, alert);
    ErpTestEnv env;
    // Gives each data row its own sid. On a session end, judge must clear it.
    kemoUser()->setSid(QStringLiteral("sid-%1").arg(QLatin1String(QTest::currentDataTag())));

    int calls = 0;
    // 99 is no valid state, so a stale value cannot match the expected one by chance.
    uint gotState = 99;
    qint64 gotCode = 0;
    QString gotMsg;
    KMBaseParser::parserUtilityWithData(
        body, [&](uint s, qint64 c, const QJsonObject &, const QString &m) {
            ++calls;
            gotState = s;
            gotCode = c;
            gotMsg = m;
        });
    // The parser reports through the callback exactly once, even for an unreadable body.
    QCOMPARE(calls, 1);
    QCOMPARE(gotState, state);
    QCOMPARE(gotCode, code);
    QCOMPARE(gotMsg, msg);
    // The answer check only judges...
    QVERIFY(env.delegate.alerts.isEmpty());
    QCOMPARE(env.delegate.loginSwitches, 0);

    // ...and the request layer tells the app of a session end.
    const kmreq::Answer judged = kmreq::judge(body, kemoUser()->sid());
    QCOMPARE(judged.state, state);
    QCOMPARE(judged.code, code);
    QCOMPARE(judged.message, msg);
    if (alert.isEmpty()) {
        QVERIFY(env.delegate.alerts.isEmpty());
        QCOMPARE(env.delegate.loginSwitches, 0);
    } else {
        QCOMPARE(env.delegate.alerts, QStringList{alert});
        QCOMPARE(env.delegate.loginSwitches, 1);
        // A session end also empties the stored sid.
        QVERIFY(kemoUser()->sid().isEmpty());
    }
}

void TestParser::sessionEndsOncePerSession()
{
    ErpTestEnv env;
    kemoUser()->setSid(QStringLiteral("session-a"));
    // Two answers to requests sent under the same session.
    kmreq::judge(R"({"code":1005,"msg":"过期"})", QStringLiteral("session-a"));
    // A second session-ending answer under the same sid adds no alert or switch, so only the first
    // message is shown.
    kmreq::judge(R"({"code":1011})", QStringLiteral("session-a"));
    QCOMPARE(env.delegate.loginSwitches, 1);
    QCOMPARE(env.delegate.alerts, QStringList{QStringLiteral("过期")});
    // A later session ends on its own.
    kmreq::judge(R"({"code":1007,"msg":"别处登录"})", QStringLiteral("session-b"));
    QCOMPARE(env.delegate.loginSwitches, 2);
}

void TestParser::endedSessionIsForgottenByTheNextWorld()
{
    // Each world starts as a first start does: a session id that ended in
    // an earlier one ends again.
    for (int world = 0; world < 2; ++world) {
        // A fresh ErpTestEnv per pass: both passes see exactly one switch for the same sid, so the
        // set of ended sids does not outlive the environment.
        ErpTestEnv env;
        kmreq::judge(R"({"code":1005,"msg":"过期"})", QStringLiteral("session-a"));
        QCOMPARE(env.delegate.loginSwitches, 1);
    }
}

QTEST_GUILESS_MAIN(TestParser)
#include "tst_parser.moc"
