/*
 * Tests KMRequestHelper::setRegid, which uploads the user's regid with the appticket.setregid call
 * and retries on a virtual clock until the server accepts it. useServer points a fresh ErpTestEnv
 * at the shared TLS server with one canned answer. uploads() counts the server's recorded requests
 * whose decrypted param names that method. The tests check the retry delays, that nothing is
 * uploaded without a password typed in this run or without a regid, that a second call while one
 * is running adds nothing, and that a session end leaves one scheduled attempt which then sends
 * nothing.
 */
#include "ErpTestEnv.h"
#include "KMCipher.h"
#include "KMRequestHelper.h"
#include "KMUser.h"
#include "TestTlsServer.h"
#include "VirtualScheduler.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPushUpload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void retrySchedule();
    void noPasswordNoUpload();
    void missingIdIsLoggedAndNotRetried();
    void oneUploadAtATime();
    void sessionEndRetriesOnceThenStops();

private:
    void useServer(ErpTestEnv &env, QByteArray body);
    int uploads() const;
    // Started once for the whole test case, so it keeps requests from earlier tests, and every
    // count is taken relative to a starting value.
    TestTlsServer m_server;
};

void TestPushUpload::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestPushUpload::useServer(ErpTestEnv &env, QByteArray body)
{
    env.useServer(m_server.hostAndPort(), m_server.caPath());
    // The body is captured by value because the handler runs later, when a request arrives.
    m_server.setHandler([body](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "application/json", body};
    });
}

int TestPushUpload::uploads() const
{
    int count = 0;
    for (const auto &request : m_server.requests()) {
        // Requests whose param cannot be decrypted are skipped rather than counted.
        const auto text = kmcipher::decryptParamText(request.form.value(u"param"_s).toLatin1());
        if (text && text->contains("method=sorvan.erp.appticket.setregid"))
            ++count;
    }
    return count;
}

void TestPushUpload::retrySchedule()
{
    ErpTestEnv env;
    testsupport::VirtualScheduler clock;
    useServer(env, R"({"code":5,"msg":"稍后"})");
    kemoUser()->setPassword(QStringLiteral("typed"));
    KMRequestHelper *helper = KMRequestHelper::sharedInstance();
    kemoUser()->setRegid(QStringLiteral("REG"));
    // Baseline taken after setup; the server still holds requests from earlier tests.
    const int before = uploads();

    helper->setRegid();
    QList<qint64> delays;
    for (int attempt = 1; attempt <= 14; ++attempt) {
        // A request out has a deadline of its own pending.
        QTRY_VERIFY_WITH_TIMEOUT(!helper->isRequesting(), 10000);
        QCOMPARE(clock.pendingCount(), 1);
        QCOMPARE(uploads(), before + attempt);
        QVERIFY(!helper->isRequesting());
        // Records the pending delay, then fires it, which starts the next attempt.
        delays << clock.nextDelay();
        clock.runNext();
    }
    // Delays are three of 1000 ms, then seven of 2000 ms; from the eleventh attempt on, each is a
    // whole number of seconds from 3000 to 10000 ms.
    const QList<qint64> fixed{1000, 1000, 1000, 2000, 2000, 2000, 2000, 2000, 2000, 2000};
    QCOMPARE(delays.mid(0, 10), fixed);
    for (qint64 d : delays.mid(10)) {
        QVERIFY2(d >= 3000 && d <= 10000 && d % 1000 == 0, QByteArray::number(d).constData());
    }
    // syncRandomTime equals the number of refused attempts, 14 here.
    QCOMPARE(helper->syncRandomTime(), 14);

    // Success ends the retries; the count is never reset.
    useServer(env, R"({"code":0})");
    QTRY_COMPARE_WITH_TIMEOUT(uploads(), before + 15, 10000);
    QTRY_VERIFY(!helper->isRequesting());
    QCOMPARE(clock.pendingCount(), 0);
    QCOMPARE(helper->syncRandomTime(), 14);
}

void TestPushUpload::noPasswordNoUpload()
{
    ErpTestEnv env;
    testsupport::VirtualScheduler clock;
    useServer(env, R"({"code":0})");
    KMRequestHelper *helper = KMRequestHelper::sharedInstance();
    kemoUser()->setRegid(QStringLiteral("REG"));
    // Preset so the test can see setRegid clear the flag when it gives up without sending.
    helper->setIsRequesting(true);
    const int before = uploads();
    helper->setRegid(); // a restored session: no password typed in this run
    QVERIFY(!helper->isRequesting());
    // Leaves time for a stray request to reach the server before counting.
    QTest::qWait(50);
    QCOMPARE(uploads(), before);
    QCOMPARE(clock.pendingCount(), 0);
}

void TestPushUpload::missingIdIsLoggedAndNotRetried()
{
    ErpTestEnv env;
    testsupport::VirtualScheduler clock;
    testsupport::RecordingLogger log;
    kemoUser()->setPassword(QStringLiteral("typed"));
    KMRequestHelper::sharedInstance()->setRegid();
    // Without a regid, setRegid writes exactly one log line and schedules no retry.
    QCOMPARE(log.lines(), QStringList{QStringLiteral("regid为空")});
    QCOMPARE(clock.pendingCount(), 0);
}

void TestPushUpload::oneUploadAtATime()
{
    ErpTestEnv env;
    testsupport::VirtualScheduler clock;
    useServer(env, R"({"code":0})");
    kemoUser()->setPassword(QStringLiteral("typed"));
    KMRequestHelper *helper = KMRequestHelper::sharedInstance();
    kemoUser()->setRegid(QStringLiteral("REG"));
    const int before = uploads();
    helper->setRegid();
    // The second call arrives while the first upload is running and must add no request.
    helper->setRegid();
    QVERIFY(helper->isRequesting());
    QTRY_VERIFY_WITH_TIMEOUT(!helper->isRequesting(), 10000);
    QCOMPARE(uploads(), before + 1);
}

void TestPushUpload::sessionEndRetriesOnceThenStops()
{
    ErpTestEnv env;
    testsupport::VirtualScheduler clock;
    useServer(env, R"({"code":1007,"msg":"别处登录"})");
    KMUser *user = kemoUser();
    user->setPassword(QStringLiteral("typed"));
    user->setSid(QStringLiteral("sid-push"));
    KMRequestHelper *helper = KMRequestHelper::sharedInstance();
    kemoUser()->setRegid(QStringLiteral("REG"));
    const int before = uploads();
    helper->setRegid();
    QTRY_VERIFY_WITH_TIMEOUT(!helper->isRequesting(), 10000);
    // After the session-ending answer one retry is still pending.
    QCOMPARE(clock.pendingCount(), 1);
    QCOMPARE(env.delegate.loginSwitches, 1);
    // The pending retry now meets the no-password rule: it fires, sends nothing and schedules
    // nothing more.
    QVERIFY(user->password().isEmpty()); // the session end forgot it
    clock.runNext();
    QVERIFY(!helper->isRequesting());
    QTest::qWait(50);
    QCOMPARE(uploads(), before + 1);
    QCOMPARE(clock.pendingCount(), 0);
}

QTEST_GUILESS_MAIN(TestPushUpload)
#include "tst_push_upload.moc"
