#include "CatalogueFixture.h"
#include "IDNetWorking.h"
#include "KMCheckTicketReq.h"
#include "KMCustomerReq.h"
#include "KMLoginReq.h"
#include "KMMapReq.h"
#include "KMVisitReq.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Done = std::function<void(QString)>;

// The flag, code and message of any reply.
auto outcome(Done done)
{
    return [done](const auto &reply) { done(completion(reply.ok, reply.code, reply.message)); };
}

// One operation of each completion shape, `text` as its one free parameter.
void start(const QString &op, const QString &text, QObject *receiver, Done done)
{
    if (op == u"is_open"_s)
        KMBaseReq::checkTicketReqForIsOpenStateFinishRequest(receiver, outcome(done));
    else if (op == u"categorize"_s)
        KMBaseReq::checkTicketReqForCategorizeWithTicket_num(text, u"1"_s, u"2"_s, QString(),
                                                             receiver, outcome(done));
    else if (op == u"review"_s)
        KMBaseReq::ticketsReviewReqForTicketNumber(text, {}, QString(), QString(), false, receiver,
                                                   outcome(done));
    else if (op == u"member"_s)
        KMBaseReq::getMemberForPhoneNumber(text, receiver, outcome(done));
    else if (op == u"pay_state"_s)
        KMBaseReq::customerReqForOrderPayStateWithOrder_ids(text, receiver, outcome(done));
    else if (op == u"bus_owners"_s)
        KMBaseReq::getBusCustomersWithParamer({{u"fair_id"_s, text}}, receiver, outcome(done));
    else if (op == u"regid"_s)
        KMBaseReq::loginReqForSetRegid(text, receiver, outcome(done));
    else if (op == u"search"_s)
        KMBaseReq::other_requestforSearchWithCity(text, u"花园"_s, 10, receiver, outcome(done));
}

} // namespace

class TestCatalogueReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replyOnlyWhileTheReceiverLives_data();
    void replyOnlyWhileTheReceiverLives();
    void receiverGoingStopsItsReply_data();
    void receiverGoingStopsItsReply();
    void replyCode_data();
    void replyCode();
};

void TestCatalogueReply::replyOnlyWhileTheReceiverLives_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("receiverLives");

    const QByteArray ok = R"({"code":0,"msg":"ok","data":{}})";
    const QByteArray refused = R"({"code":3,"msg":"no"})";
    for (const bool lives : {true, false}) {
        const char *who = lives ? "receiver lives" : "receiver gone";
        auto row = [who](const char *what) -> QTestData & {
            return QTest::newRow(
                qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(what), QLatin1String(who))));
        };
        row("result") << "is_open"
                      << "" << ok << lives;
        row("command refused") << "categorize"
                               << "T1" << refused << lives;
        row("command refused locally") << "categorize"
                                       << "T1&x=1" << ok << lives;
        row("gate check 97") << "review"
                             << "T1" << QByteArray(R"({"code":97,"data":{}})") << lives;
        row("member transport") << "member"
                                << "138" << QByteArray("!transport") << lives;
        row("triple") << "pay_state"
                      << "7" << ok << lives;
        row("records") << "bus_owners"
                       << "12" << ok << lives;
        row("push id") << "regid"
                       << "R" << refused << lives;
        row("map") << "search"
                   << "杭州" << QByteArray(R"({"status":0,"results":[]})") << lives;
    }
}

void TestCatalogueReply::replyOnlyWhileTheReceiverLives()
{
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(QByteArray, answer);
    QFETCH(bool, receiverLives);

    CatalogueFixture f;
    f.answerWith(answer);
    auto *receiver = new QObject;
    int replies = 0;
    start(op, text, receiver, [&replies](const QString &) { ++replies; });
    if (!receiverLives)
        delete receiver;
    QVERIFY(QTest::qWaitFor([&] { return f.fake.pendingReplies() == 0; }, 5000));
    // A local refusal and a completion queued behind the answer.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(replies, receiverLives ? 1 : 0);
    if (receiverLives)
        delete receiver;
}

void TestCatalogueReply::receiverGoingStopsItsReply_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint64>("delayMs");
    QTest::addColumn<int>("logged"); // failures the other receiver's request logs

    const QByteArray ok = R"({"code":0,"msg":"ok","data":{}})";
    QTest::newRow("result, answer queued") << "is_open"
                                           << "" << ok << qint64(0) << 0;
    QTest::newRow("command, answer a minute away") << "categorize"
                                                   << "T1" << ok << qint64(60000) << 0;
    QTest::newRow("transport failure queued")
        << "member"
        << "138" << QByteArray("!transport") << qint64(0) << 1;
    QTest::newRow("map, answer a minute away")
        << "search"
        << "杭州" << QByteArray(R"({"status":0,"results":[]})") << qint64(60000) << 0;
}

void TestCatalogueReply::receiverGoingStopsItsReply()
{
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(QByteArray, answer);
    QFETCH(qint64, delayMs);
    QFETCH(int, logged);

    CatalogueFixture f;
    testsupport::RecordingLogger log;
    f.answerWith(answer);
    f.fake.setDefaultDelay(delayMs);
    auto *receiver = new QObject;
    QObject other;
    int replies = 0;
    int otherReplies = 0;
    start(op, text, receiver, [&replies](const QString &) { ++replies; });
    start(op, text, &other, [&otherReplies](const QString &) { ++otherReplies; });
    QCOMPARE(f.fake.pendingReplies(), 2);

    delete receiver;
    // At once: the reply is aborted, not left to run to an answer nobody takes.
    QCOMPARE(f.fake.pendingReplies(), 1);
    QCOMPARE(IDNetWorking::allTasks().size(), 1);

    f.clock.advance(delayMs);
    QVERIFY(QTest::qWaitFor([&] { return f.fake.pendingReplies() == 0; }, 5000));
    QCoreApplication::processEvents();
    QCOMPARE(replies, 0);
    QCOMPARE(otherReplies, 1);
    // Stopping is no failure of the request.
    QCOMPARE(log.lines().size(), logged);
}

void TestCatalogueReply::replyCode_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("result");

    QTest::newRow("success") << "is_open"
                             << "" << QByteArray(R"({"code":"0","msg":"ok"})") << "YES | 0 | 'ok'";
    QTest::newRow("refusal: the answer's code")
        << "categorize"
        << "T1" << QByteArray(R"({"code":"3","msg":"no"})") << "NO | 3 | 'no'";
    QTest::newRow("gate check with a pending refund")
        << "review"
        << "T1" << QByteArray(R"({"code":97,"msg":"押金","data":{}})") << "NO | 97 | '押金'";
    QTest::newRow("broken answer")
        << "member"
        << "138" << QByteArray(R"({"msg":"x"})") << "NO | -1 | '请求失败，请稍后重试'";
    QTest::newRow("transport failure")
        << "pay_state"
        << "7" << QByteArray("!transport") << "NO | -1 | '请求超时，请稍后重试'";
    QTest::newRow("refused before sending")
        << "categorize"
        << "T1&x=1" << QByteArray(R"({"code":0})") << "NO | -1 | '不能包含字符&'";
    QTest::newRow("push id: session end")
        << "regid"
        << "R" << QByteArray(R"({"code":1005})") << "NO | 1005 | ''";
    QTest::newRow("map found") << "search"
                               << "杭州" << QByteArray(R"({"status":0,"results":[]})")
                               << "YES | 0 | nil";
    QTest::newRow("map refused") << "search"
                                 << "杭州" << QByteArray(R"({"status":2})")
                                 << "NO | -1 | '获取周边信息失败，请稍后重试'";
}

void TestCatalogueReply::replyCode()
{
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(QByteArray, answer);
    QFETCH(QString, result);

    CatalogueFixture f;
    f.answerWith(answer);
    QString seen = QStringLiteral("none");
    start(op, text, qApp, [&seen](const QString &reply) { seen = reply; });
    QVERIFY(QTest::qWaitFor([&] { return seen != QLatin1String("none"); }, 5000));
    QCOMPARE(seen, result);
}

QTEST_GUILESS_MAIN(TestCatalogueReply)
#include "tst_catalogue_reply.moc"
