/*
 * Drives KMBaseReq request functions against a scripted fake network and checks which completions
 * reach a Done callback, depending on whether the receiver object passed in still exists. start
 * maps an op name to one request call, and outcome turns each reply into a completion string. Each
 * test builds a CatalogueFixture, scripts the answer with answerWith, starts the op, waits until
 * the fake has no pending replies and then pumps events. The rows split ops into reads, which are
 * aborted when their receiver is deleted, and changes, which run to their end and report any
 * outcome through the app delegate.
 */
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
    // The generic lambda fits each reply type that has ok, code and message members, so one
    // adapter serves every op below, and it holds its own copy of done.
    return [done](const auto &reply) { done(completion(reply.ok, reply.code, reply.message)); };
}

// One operation of each completion shape, `text` as its one free parameter.
void start(const QString &op, const QString &text, QObject *receiver, Done done)
{
    // An unknown op name starts nothing, so done never runs and a test waiting on it would time
    // out. turn and turn_lookup send the same ticket_num and differ only in get, 0 or 1. The rows
    // treat turn_lookup as a read that stops with its receiver and turn as a change that runs on.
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
    else if (op == u"password"_s)
        KMBaseReq::loginReqForResetPasswordWithParamer(
            {{u"method"_s, u"sorvan.erp.appticket.reset_pwd"_s}, {u"oldpwd"_s, text}}, receiver,
            outcome(done));
    else if (op == u"unassign"_s)
        KMBaseReq::deletePatchedMemberWithMemberId(text, receiver, outcome(done));
    else if (op == u"turn"_s || op == u"turn_lookup"_s)
        KMBaseReq::ticketRefundWithParamer(
            {{u"ticket_num"_s, text}, {u"get"_s, op == u"turn"_s ? u"0"_s : u"1"_s}}, receiver,
            outcome(done));
}

} // namespace

class TestCatalogueReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replyOnlyWhileTheReceiverLives_data();
    void replyOnlyWhileTheReceiverLives();
    void receiverGoingStopsOnlyItsReads_data();
    void receiverGoingStopsOnlyItsReads();
    void replyCode_data();
    void replyCode();
};

void TestCatalogueReply::replyOnlyWhileTheReceiverLives_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("answer");
    // With receiverLives false, the receiver is deleted straight after the request starts, before
    // any event has been processed.
    QTest::addColumn<bool>("receiverLives");

    const QByteArray ok = R"({"code":0,"msg":"ok","data":{}})";
    const QByteArray refused = R"({"code":3,"msg":"no"})";
    // Every case appears twice, once for each receiver state, giving row names such as "result,
    // receiver gone". The same op must give one completion in the first row and none in the
    // second.
    for (const bool lives : {true, false}) {
        const char *who = lives ? "receiver lives" : "receiver gone";
        // Returns the QTestData so the four columns can be streamed onto the new row.
        auto row = [who](const char *what) -> QTestData & {
            return QTest::newRow(
                qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(what), QLatin1String(who))));
        };
        row("result") << "is_open"
                      << "" << ok << lives;
        row("command refused") << "categorize"
                               << "T1" << refused << lives;
        // An ampersand in the ticket text is refused before sending, so the scripted ok answer
        // goes unused. The rule that a gone receiver hears nothing holds on this local path too.
        row("command refused locally") << "categorize"
                                       << "T1&x=1" << ok << lives;
        // Code 97 arrives with data, and it still counts as exactly one completion.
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
        // The map search answers with status and results instead of code, so it covers the other
        // reply shape.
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
    // This runs synchronously after start with no event loop in between, so no answer can have
    // been handled yet.
    if (!receiverLives)
        delete receiver;
    QVERIFY(QTest::qWaitFor([&] { return f.fake.pendingReplies() == 0; }, 5000));
    // A local refusal and a completion queued behind the answer.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // While the receiver lives there is exactly one completion, including refusals and transport
    // failures. Once it is gone there is none, whatever the answer.
    QCOMPARE(replies, receiverLives ? 1 : 0);
    // The receiver is deleted only after the count, so it stays valid while its completion runs.
    if (receiverLives)
        delete receiver;
}

void TestCatalogueReply::receiverGoingStopsOnlyItsReads_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("answer");
    // delayMs sets the fake's default answer delay. Rows use 0 or 50000, and the test advances the
    // fake clock by the same amount.
    QTest::addColumn<qint64>("delayMs");
    // runsOn true marks a change that keeps running after its receiver is deleted. False marks a
    // read that is aborted at once.
    QTest::addColumn<bool>("runsOn");
    QTest::addColumn<QStringList>("told");  // what the app then tells the staff member
    QTest::addColumn<int>("loginSwitches"); // back to sign-in
    QTest::addColumn<int>("logged");        // failures the requests log

    const QByteArray ok = R"({"code":0,"msg":"ok","data":{}})";
    const QByteArray refused = R"({"code":3,"msg":"no"})";
    const QStringList none;
    // Late answers come well inside the whole-request time limit (60 s).
    QTest::newRow("read: result, answer queued")
        << "is_open"
        << "" << ok << qint64(0) << false << none << 0 << 0;
    // logged is 1 here because the deleted receiver's read is aborted, so only the other
    // receiver's request fails. The categorize transport row below logs 2 because both of its
    // requests run on.
    QTest::newRow("read: transport failure queued")
        << "member"
        << "138" << QByteArray("!transport") << qint64(0) << false << none << 0 << 1;
    QTest::newRow("read: map, answer 50 s away")
        << "search"
        << "杭州" << QByteArray(R"({"status":0,"results":[]})") << qint64(50000) << false << none
        << 0 << 0;
    // turn_lookup sends get=1 and is treated as a read, unlike the turn row further down.
    QTest::newRow("read: turn-to-cash look-up")
        << "turn_lookup"
        << "T1" << ok << qint64(50000) << false << none << 0 << 0;
    QTest::newRow("change: command, answer 50 s away")
        << "categorize"
        << "T1" << ok << qint64(50000) << true << none << 0 << 0;
    // Both requests are refused, yet told holds one entry. The other receiver's refusal only
    // reaches its done callback.
    QTest::newRow("change: refused, told wherever the staff member is")
        << "categorize"
        << "T1" << refused << qint64(50000) << true << QStringList{u"-no"_s} << 0 << 0;
    // Both categorize requests fail and both are logged, while told still holds a single entry
    // carrying the transport-failure text.
    QTest::newRow("change: transport failure, told")
        << "categorize"
        << "T1" << QByteArray("!transport") << qint64(0) << true
        << QStringList{u"-请求超时，请稍后重试"_s} << 0 << 2;
    QTest::newRow("change: refused before sending, told")
        << "categorize"
        << "T1&x=1" << ok << qint64(0) << true << QStringList{u"-不能包含字符&"_s} << 0 << 0;
    QTest::newRow("change: turn to cash") << "turn"
                                          << "T1" << ok << qint64(50000) << true << none << 0 << 0;
    // Code 0 is a success, yet data.ret 0 makes the message get told. The next row, with ret 1,
    // tells nothing.
    QTest::newRow("change: hand-over the answer keeps, told")
        << "unassign"
        << "9" << QByteArray(R"({"code":0,"msg":"仍有待回访","data":{"ret":0}})") << qint64(50000)
        << true << QStringList{u"-仍有待回访"_s} << 0 << 0;
    QTest::newRow("change: hand-over deleted")
        << "unassign"
        << "9" << QByteArray(R"({"code":0,"msg":"ok","data":{"ret":1}})") << qint64(50000) << true
        << none << 0 << 0;
    // This is the only row with a "+" entry and the only one with a login switch, which
    // FakeAppDelegate::setupLoginViewController counts.
    QTest::newRow("change: password, back to sign-in")
        << "password"
        << "old" << ok << qint64(50000) << true << QStringList{u"+密码已修改，请重新登录"_s} << 1
        << 0;
    QTest::newRow("change: password refused, told")
        << "password"
        << "old" << refused << qint64(50000) << true << QStringList{u"-no"_s} << 0 << 0;
    QTest::newRow("change nobody asked for: push id, nothing told")
        << "regid"
        << "R" << refused << qint64(50000) << true << none << 0 << 0;
}

// A screen that goes stops its reads at once; its changes run to their end,
// and the app, not the screen, tells what the staff member must know.
void TestCatalogueReply::receiverGoingStopsOnlyItsReads()
{
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(QByteArray, answer);
    QFETCH(qint64, delayMs);
    QFETCH(bool, runsOn);
    QFETCH(QStringList, told);
    QFETCH(int, loginSwitches);
    QFETCH(int, logged);

    CatalogueFixture f;
    testsupport::RecordingLogger log;
    f.answerWith(answer);
    // Both starts below share this delay, so the deleted and the surviving requests come due at
    // the same moment.
    f.fake.setDefaultDelay(delayMs);
    auto *receiver = new QObject;
    QObject other;
    int replies = 0;
    int otherReplies = 0;
    start(op, text, receiver, [&replies](const QString &) { ++replies; });
    // A second start of the same op, on a receiver that stays alive, shows that deleting one
    // receiver leaves other requests alone.
    start(op, text, &other, [&otherReplies](const QString &) { ++otherReplies; });
    // Read after both starts, so it counts the requests of both receivers.
    const int sent = f.callCount();

    delete receiver;
    // At once: a read is aborted, not left to run to an answer nobody takes.
    QCOMPARE(f.fake.pendingReplies(), runsOn ? sent : sent - 1);
    // The task list shrinks in step with the pending replies, so an aborted read leaves no task
    // behind.
    QCOMPARE(IDNetWorking::allTasks().size(), runsOn ? sent : sent - 1);

    // Advancing the fake clock by the row's delay brings the 50 s answers due. For 0 it changes
    // nothing.
    f.clock.advance(delayMs);
    QVERIFY(QTest::qWaitFor([&] { return f.fake.pendingReplies() == 0; }, 5000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // No request is retried or added after the receiver goes.
    QCOMPARE(f.callCount(), sent);
    // This is zero even for changes that ran on, because the gone receiver's done is never called.
    // Any outcome goes to the delegate instead.
    QCOMPARE(replies, 0);
    QCOMPARE(otherReplies, 1);
    QCOMPARE(f.env.delegate.outcomes, told);
    QCOMPARE(f.env.delegate.loginSwitches, loginSwitches);
    // Stopping is no failure of the request.
    QCOMPARE(log.lines().size(), logged);
}

void TestCatalogueReply::replyCode_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("result");

    // The code sent as the text "0" is read as the number 0. The result prints the flag, the code
    // and the quoted message.
    QTest::newRow("success") << "is_open"
                             << "" << QByteArray(R"({"code":"0","msg":"ok"})") << "YES | 0 | 'ok'";
    QTest::newRow("refusal: the answer's code")
        << "categorize"
        << "T1" << QByteArray(R"({"code":"3","msg":"no"})") << "NO | 3 | 'no'";
    QTest::newRow("gate check with a pending refund")
        << "review"
        << "T1" << QByteArray(R"({"code":97,"msg":"押金","data":{}})") << "NO | 97 | '押金'";
    // An answer with no code gives -1 and a fixed failure text instead of the answer's msg.
    QTest::newRow("broken answer")
        << "member"
        << "138" << QByteArray(R"({"msg":"x"})") << "NO | -1 | '请求失败，请稍后重试'";
    // A transport failure also gives -1, but with a different fixed text than a broken answer.
    QTest::newRow("transport failure")
        << "pay_state"
        << "7" << QByteArray("!transport") << "NO | -1 | '请求超时，请稍后重试'";
    QTest::newRow("refused before sending")
        << "categorize"
        << "T1&x=1" << QByteArray(R"({"code":0})") << "NO | -1 | '不能包含字符&'";
    // Code 1005 from regid reaches the callback with its code and an empty message. The gate
    // test's is_open row with 1005 gets no completion at all.
    QTest::newRow("push id: session end")
        << "regid"
        << "R" << QByteArray(R"({"code":1005})") << "NO | 1005 | ''";
    // The map reply is judged by status: status 0 succeeds with no message, shown as nil, and
    // status 2 gives -1 with the map's own failure text.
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
    // qApp lives for the whole run, so this completion is never dropped for a gone receiver.
    start(op, text, qApp, [&seen](const QString &reply) { seen = reply; });
    // seen starts as the sentinel "none", and the wait ends at the first completion or after 5000
    // ms.
    QVERIFY(QTest::qWaitFor([&] { return seen != QLatin1String("none"); }, 5000));
    QCOMPARE(seen, result);
}

QTEST_GUILESS_MAIN(TestCatalogueReply)
#include "tst_catalogue_reply.moc"
