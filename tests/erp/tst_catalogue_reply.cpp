/*
 * Tests what each ERP request reports depending on whether the QObject passed as its receiver
 * still exists. A read whose receiver is deleted is aborted at once and reports nothing. A change
 * keeps running after its receiver goes, and the app delegate (f.env.delegate) then tells the
 * staff member its outcome, unless the session has ended first. The helpers outcome and start map
 * an op name to one request call with one free text argument, and turn every reply into a
 * formatted "flag | code | 'message'" string for a Done callback. Each test sets the fake
 * transport's answer, starts requests, deletes or keeps the receiver, waits until no replies are
 * pending, then pumps events before it compares.
 */
#include "CatalogueFixture.h"
#include "IDNetWorking.h"
#include "KMCheckTicketReq.h"
#include "KMCustomerReq.h"
#include "KMLoginReq.h"
#include "KMMapReq.h"
#include "KMVisitReq.h"

#include <QNetworkReply>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Done = std::function<void(QString)>;

// The flag, code and message of any reply.
auto outcome(Done done)
{
    // Generic lambda, so one adaptor fits every reply type that has ok, code and message. done is
    // captured by value because the reply arrives after start has returned. The replyCode rows
    // show the result, e.g. a refusal with code 3 and msg "no" gives "NO | 3 | 'no'".
    return [done](const auto &reply) { done(completion(reply.ok, reply.code, reply.message)); };
}

// One operation of each completion shape, `text` as its one free parameter.
void start(const QString &op, const QString &text, QObject *receiver, Done done)
{
    // An op name not in this chain starts no request, so done is never called. "turn" and
    // "turn_lookup" share ticketRefundWithParamer and differ only in "get": "0" for turn, which
    // the tests count as a change, and "1" for the look-up, which they count as a read. Every
    // other argument is fixed, so the rows vary only by text.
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

// Starts one change with `receiver`, its completion unread.
using Change = void (*)(QObject *receiver);

// A completion nobody reads.
constexpr auto ignore = [](const auto &) {};

} // namespace

// Registers the function-pointer type so it can be a QTest data column (addColumn<Change>) and be
// read back with QFETCH.
Q_DECLARE_METATYPE(Change)

class TestCatalogueReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replyOnlyWhileTheReceiverLives_data();
    void replyOnlyWhileTheReceiverLives();
    void receiverGoingStopsOnlyItsReads_data();
    void receiverGoingStopsOnlyItsReads();
    void failureAfterItsScreenNamesTheChange_data();
    void failureAfterItsScreenNamesTheChange();
    void changeOfAnEndedSessionTellsNothing_data();
    void changeOfAnEndedSessionTellsNothing();
    void replyCode_data();
    void replyCode();
};

void TestCatalogueReply::replyOnlyWhileTheReceiverLives_data()
{
    // Nine operations, each listed twice: once with the receiver kept and once with it deleted
    // right after the start, giving 18 rows.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("receiverLives");

    // Code 0 is success and code 3 a refusal; the replyCode rows show how each is formatted.
    const QByteArray ok = R"({"code":0,"msg":"ok","data":{}})";
    const QByteArray refused = R"({"code":3,"msg":"no"})";
    for (const bool lives : {true, false}) {
        const char *who = lives ? "receiver lives" : "receiver gone";
        // Builds tags such as "result, receiver gone" so that the two halves of the table stay
        // apart.
        auto row = [who](const char *what) -> QTestData & {
            return QTest::newRow(
                qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(what), QLatin1String(who))));
        };
        row("result") << "is_open"
                      << "" << ok << lives;
        row("command refused") << "categorize"
                               << "T1" << refused << lives;
        // An "&" in the ticket number is refused before anything is sent (replyCode gives "NO | -1
        // | '不能包含字符&'"), so the ok body is never used. The local refusal must still stay silent
        // once the receiver is gone.
        row("command refused locally") << "categorize"
                                       << "T1&x=1" << ok << lives;
        // For a gate check, code 97 is a refusal even though data is present.
        row("gate check 97") << "review"
                             << "T1" << QByteArray(R"({"code":97,"data":{}})") << lives;
        // The rows use "!transport" as the answer that makes the request fail in transport,
        // reported with the timeout message.
        row("member transport") << "member"
                                << "138" << QByteArray("!transport") << lives;
        row("triple") << "pay_state"
                      << "7" << ok << lives;
        row("records") << "bus_owners"
                       << "12" << ok << lives;
        row("push id") << "regid"
                       << "R" << refused << lives;
        // Map answers carry "status" rather than "code"; status 0 is the success case.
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
    // Heap-allocated, so it can be deleted between the start and the answer.
    auto *receiver = new QObject;
    int replies = 0;
    start(op, text, receiver, [&replies](const QString &) { ++replies; });
    // The delete happens before any event is processed, so no answer can have been delivered yet.
    // This is the case that must suppress the completion.
    if (!receiverLives)
        delete receiver;
    // Waits up to 5 s for the fake transport to have no outstanding replies. For a local refusal
    // nothing was sent, so this holds at once.
    QVERIFY(QTest::qWaitFor([&] { return f.fake.pendingReplies() == 0; }, 5000));
    // A local refusal and a completion queued behind the answer.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // One completion when the receiver lives and none when it is gone. This covers every shape,
    // the local refusal and the transport failure included.
    QCOMPARE(replies, receiverLives ? 1 : 0);
    // A live receiver is deleted only after the count, so its deletion cannot affect the result.
    if (receiverLives)
        delete receiver;
}

void TestCatalogueReply::receiverGoingStopsOnlyItsReads_data()
{
    // runsOn marks a change, which keeps running after its receiver goes, as opposed to a read,
    // which is aborted. delayMs holds the answer back on the fake clock, so the deletion lands
    // while the request is still in flight.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint64>("delayMs");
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
    // logged is 1, not 2. Only the copy started with `other` runs to its transport failure; the
    // aborted read adds no log line.
    QTest::newRow("read: transport failure queued")
        << "member"
        << "138" << QByteArray("!transport") << qint64(0) << false << none << 0 << 1;
    QTest::newRow("read: map, answer 50 s away")
        << "search"
        << "杭州" << QByteArray(R"({"status":0,"results":[]})") << qint64(50000) << false << none
        << 0 << 0;
    // The same refund request as "turn", but with "get"=1 it is a read, and so it is aborted.
    QTest::newRow("read: turn-to-cash look-up")
        << "turn_lookup"
        << "T1" << ok << qint64(50000) << false << none << 0 << 0;
    // A change whose answer is a success tells the delegate nothing; told stays empty.
    QTest::newRow("change: command, answer 50 s away")
        << "categorize"
        << "T1" << ok << qint64(50000) << true << none << 0 << 0;
    // Both copies run and both are refused, yet told holds one entry. Only the change whose
    // receiver went reports to the delegate; the other reports to its own callback.
    QTest::newRow("change: refused, told wherever the staff member is")
        << "categorize"
        << "T1" << refused << qint64(50000) << true << QStringList{u"-备注信息提交失败：no"_s} << 0
        << 0;
    // logged is 2 because neither change is aborted, so both reach the transport failure.
    QTest::newRow("change: transport failure, told")
        << "categorize"
        << "T1" << QByteArray("!transport") << qint64(0) << true
        << QStringList{u"-备注信息提交失败：请求超时，请稍后重试"_s} << 0 << 2;
    // The refusal happens before sending, so it is told but logged 0 times.
    QTest::newRow("change: refused before sending, told")
        << "categorize"
        << "T1&x=1" << ok << qint64(0) << true << QStringList{u"-备注信息提交失败：不能包含字符&"_s}
        << 0 << 0;
    QTest::newRow("change: turn to cash") << "turn"
                                          << "T1" << ok << qint64(50000) << true << none << 0 << 0;
    // Code 0 alone is not success here. data.ret 0 makes the hand-over a failure told with the
    // server's msg, while ret 1 in the next row tells nothing.
    QTest::newRow("change: hand-over the answer keeps, told")
        << "unassign"
        << "9" << QByteArray(R"({"code":0,"msg":"仍有待回访","data":{"ret":0}})") << qint64(50000)
        << true << QStringList{u"-取消分配失败：仍有待回访"_s} << 0 << 0;
    QTest::newRow("change: hand-over deleted")
        << "unassign"
        << "9" << QByteArray(R"({"code":0,"msg":"ok","data":{"ret":1}})") << qint64(50000) << true
        << none << 0 << 0;
    // A successful password change is told with a "+" outcome and switches back to sign-in once.
    QTest::newRow("change: password, back to sign-in")
        << "password"
        << "old" << ok << qint64(50000) << true << QStringList{u"+密码已修改，请重新登录"_s} << 1
        << 0;
    QTest::newRow("change: password refused, told")
        << "password"
        << "old" << refused << qint64(50000) << true << QStringList{u"-修改密码失败：no"_s} << 0
        << 0;
    // A refused push-id change runs on but is never told.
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
    f.fake.setDefaultDelay(delayMs);
    // The receiver is deleted mid-test; other is on the stack and lives to the end. Every op is
    // started once for each.
    auto *receiver = new QObject;
    QObject other;
    int replies = 0;
    int otherReplies = 0;
    start(op, text, receiver, [&replies](const QString &) { ++replies; });
    start(op, text, &other, [&otherReplies](const QString &) { ++otherReplies; });
    // Snapshot of the fixture's call count after both starts, reused below to check that nothing
    // is sent after the deletion.
    const int sent = f.callCount();

    delete receiver;
    // At once: a read is aborted, not left to run to an answer nobody takes.
    QCOMPARE(f.fake.pendingReplies(), runsOn ? sent : sent - 1);
    // The task registry also shrinks by one for a read, so an aborted read leaves no task behind.
    QCOMPARE(IDNetWorking::allTasks().size(), runsOn ? sent : sent - 1);

    // Releases the delayed answers. With delay 0 they are already due.
    f.clock.advance(delayMs);
    QVERIFY(QTest::qWaitFor([&] { return f.fake.pendingReplies() == 0; }, 5000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The call count is unchanged: the deletion does not resend or retry anything.
    QCOMPARE(f.callCount(), sent);
    // The deleted receiver's callback never runs, not even for a change that ran on. other sees
    // exactly one completion.
    QCOMPARE(replies, 0);
    QCOMPARE(otherReplies, 1);
    QCOMPARE(f.env.delegate.outcomes, told);
    QCOMPARE(f.env.delegate.loginSwitches, loginSwitches);
    // Stopping is no failure of the request.
    QCOMPARE(log.lines().size(), logged);
}

void TestCatalogueReply::failureAfterItsScreenNamesTheChange_data()
{
    // change is a plain function pointer. Each row's lambda is capture-less and turned into one
    // with unary +, so it fits the column type.
    QTest::addColumn<Change>("change");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("told");

    const QByteArray refused = R"({"code":3,"msg":"no"})";
    // Every row except the last two is answered with the same refusal, so told differs only by the
    // operation's own prefix before "：no".
    const auto row = [&refused](const char *name, Change change, const QString &told) {
        QTest::newRow(name) << change << refused << told;
    };
    // The sign-in code, sign-in and sign-out rows are answered by path in the test body rather
    // than by answerWith alone.
    row(
        "sign-in code",
        +[](QObject *r) {
            KMBaseReq::loginReqForPhoneCodeWithAccount(u"13800000001"_s, u"pw"_s, r, ignore);
        },
        u"-验证码获取失败：no"_s);
    row(
        "sign-in",
        +[](QObject *r) {
            KMBaseReq::loginReqForLoginWithParamer({{u"account"_s, u"13800000001"_s}}, r, ignore);
        },
        u"-登录失败：no"_s);
    row(
        "password",
        +[](QObject *r) {
            KMBaseReq::loginReqForResetPasswordWithParamer(
                {{u"method"_s, u"sorvan.erp.appticket.reset_pwd"_s}}, r, ignore);
        },
        u"-修改密码失败：no"_s);
    row(
        "sign-out",
        +[](QObject *r) { KMBaseReq::loginReqForExistAcccountFinishRequest(r, ignore); },
        u"-退出登录失败：no"_s);
    row(
        "gate check",
        +[](QObject *r) {
            KMBaseReq::ticketsReviewReqForTicketNumber(u"T1"_s, {}, {}, {}, false, r, ignore);
        },
        u"-检票失败：no"_s);
    // The same request as "gate check", but with a deposit id and true it is told under a
    // different prefix. The name depends on the arguments as well as on the request.
    row(
        "gate check with the deposit refund",
        +[](QObject *r) {
            KMBaseReq::ticketsReviewReqForTicketNumber(u"T1"_s, {}, {}, u"B1"_s, true, r, ignore);
        },
        u"-退还押金失败：no"_s);
    row(
        "merchant gate check",
        +[](QObject *r) { KMBaseReq::checkSellerExhibitorCode(u"SJ1"_s, {}, r, ignore); },
        u"-商家检票失败：no"_s);
    row(
        "ticket category, count and note",
        +[](QObject *r) {
            KMBaseReq::checkTicketReqForCategorizeWithTicket_num(u"T1"_s, u"1"_s, u"2"_s, {}, r,
                                                                 ignore);
        },
        u"-备注信息提交失败：no"_s);
    row(
        "turn to cash",
        +[](QObject *r) {
            KMBaseReq::ticketRefundWithParamer({{u"ticket_num"_s, u"T1"_s}, {u"get"_s, u"0"_s}}, r,
                                               ignore);
        },
        u"-转现金失败：no"_s);
    row(
        "gift SMS code", +[](QObject *r) { KMBaseReq::appGiftSmsCodeReqFor(u"139"_s, r, ignore); },
        u"-礼品验证码获取失败：no"_s);
    row(
        "gift hand-out",
        +[](QObject *r) { KMBaseReq::grantGiftsReqPrizeIds(u"P1"_s, u"139"_s, r, ignore); },
        u"-礼品发放失败：no"_s);
    row(
        "outreach ticket",
        +[](QObject *r) {
            KMBaseReq::customerReqForTicketAddWithParamer(
                {{u"method"_s, u"sorvan.erp.super.add_super_ticket"_s}}, r, ignore);
        },
        u"-新增外推票失败：no"_s);
    row(
        "deposit QR code",
        +[](QObject *r) {
            KMBaseReq::customerReqForTicketPrepayCodeWithParamer(
                {{u"method"_s, u"sorvan.erp.appticket.owner_prepay"_s}}, r, ignore);
        },
        u"-收款二维码获取失败：no"_s);
    row(
        "deposit QR code refresh",
        +[](QObject *r) {
            KMBaseReq::customerReqForTicketPrepayCodeRefreshWithParamer(
                {{u"method"_s, u"sorvan.erp.appticket.refresh_qrcode"_s}}, r, ignore);
        },
        u"-收款二维码刷新失败：no"_s);
    row(
        "deposit paid on the owner's behalf",
        +[](QObject *r) {
            KMBaseReq::customerReqForTicketSettlementWithFair_id(u"301"_s, u"88"_s, r, ignore);
        },
        u"-代付失败：no"_s);
    row(
        "deposit order cancelled",
        +[](QObject *r) {
            KMBaseReq::customerReqForCancelTicketWithTicket_no(u"KM1"_s, r, ignore);
        },
        u"-取消订单失败：no"_s);
    row(
        "virtual number",
        +[](QObject *r) { KMBaseReq::getVirtualNumForPhone(u"137"_s, r, ignore); },
        u"-虚拟号码获取失败：no"_s);
    row(
        "virtual number released",
        +[](QObject *r) { KMBaseReq::unBindVirtualNumForId(u"B1"_s, u"ax"_s, r, ignore); },
        u"-虚拟号码解绑失败：no"_s);
    row(
        "community",
        +[](QObject *r) {
            KMBaseReq::customerReqForGardenAdd(u"幸福小区"_s, u"文二路"_s, u"120.1,30.2"_s, r,
                                               ignore);
        },
        u"-新增小区失败：no"_s);
    row(
        "visit result", +[](QObject *r) { KMBaseReq::addVisitResultWithParamer({}, r, ignore); },
        u"-回访结果提交失败：no"_s);
    row(
        "colleague assigned",
        +[](QObject *r) { KMBaseReq::addPatchMemberWithParamer({}, r, ignore); },
        u"-分配失败：no"_s);
    row(
        "colleague unassigned",
        +[](QObject *r) { KMBaseReq::deletePatchedMemberWithMemberId(u"9"_s, r, ignore); },
        u"-取消分配失败：no"_s);
    row(
        "prize-winner result", +[](QObject *r) { KMBaseReq::setFairWinWithParamer({}, r, ignore); },
        u"-中奖回访结果提交失败：no"_s);

    // A transport failure tells the prefix followed by the timeout text.
    QTest::newRow("no answer") << Change(+[](QObject *r) {
        KMBaseReq::addPatchMemberWithParamer({}, r, ignore);
    }) << QByteArray("!transport")
                               << u"-分配失败：请求超时，请稍后重试"_s;
    // A refusal with no msg tells the bare prefix, without the "：" separator.
    QTest::newRow("refused without a message")
        << Change(+[](QObject *r) { KMBaseReq::addVisitResultWithParamer({}, r, ignore); })
        << QByteArray(R"({"code":3})") << u"-回访结果提交失败"_s;
}

// A failure told over whatever screen the staff member is on now says which
// change it was, with the server's message as it came.
void TestCatalogueReply::failureAfterItsScreenNamesTheChange()
{
    QFETCH(Change, change);
    QFETCH(QByteArray, answer);
    QFETCH(QString, told);

    CatalogueFixture f;
    f.answerWith(answer);
    // The three sign-in paths get the row's body by path. The transport row sets a TimeoutError
    // there instead of relying on the body.
    testsupport::FakeErpTransport::Answer signIn;
    signIn.body = answer;
    if (answer == "!transport")
        signIn.transportError = QNetworkReply::TimeoutError;
    for (const char *path : {"/kmapi/send_login_smscode", "/kmapi/login", "/kmapi/login_out"})
        f.fake.answer(QLatin1String(path), signIn);
    auto *receiver = new QObject;
    // The change starts and its receiver is deleted at once, so only the delegate can report the
    // outcome.
    change(receiver);
    delete receiver;
    QVERIFY(QTest::qWaitFor([&] { return f.fake.pendingReplies() == 0; }, 5000));
    QCoreApplication::processEvents();
    // Exactly one request reached the transport, and exactly one outcome is told.
    QCOMPARE(f.callCount(), 1);
    QCOMPARE(f.env.delegate.outcomes, QStringList{told});
}

void TestCatalogueReply::changeOfAnEndedSessionTellsNothing_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("answer");

    // The local refusal is already known before sending, but it is queued and reaches the delegate
    // only after the session has ended, so it must still be dropped.
    QTest::newRow("refused before sending, told after the end")
        << "categorize"
        << "T1&x=1" << QByteArray(R"({"code":0})");
    QTest::newRow("refusal cut off") << "categorize"
                                     << "T1" << QByteArray(R"({"code":3,"msg":"no"})");
    QTest::newRow("hand-over kept, cut off")
        << "unassign"
        << "9" << QByteArray(R"({"code":0,"msg":"仍有待回访","data":{"ret":0}})");
    // A successful password change would normally add a "+" outcome and a second sign-in switch.
    // Here loginSwitches must stay at the one switch made by the test.
    QTest::newRow("password change cut off") << "password"
                                             << "old" << QByteArray(R"({"code":0,"msg":"ok"})");
}

// A change whose screen has gone, and whose session ends (a sign-out, the
// ERP ending it) before its outcome is known, tells nothing on the sign-in
// screen that follows.
void TestCatalogueReply::changeOfAnEndedSessionTellsNothing()
{
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(QByteArray, answer);

    CatalogueFixture f;
    f.answerWith(answer);
    // A 50 s delay makes the answer arrive only after the session has ended below.
    f.fake.setDefaultDelay(50000);
    auto *receiver = new QObject;
    start(op, text, receiver, [](const QString &) {});
    delete receiver;
    // Ends the session by switching to the sign-in screen. This is the single switch the final
    // check expects.
    f.env.delegate.setupLoginViewController();
    f.clock.advance(50000);
    QVERIFY(QTest::qWaitFor([&] { return f.fake.pendingReplies() == 0; }, 5000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(f.env.delegate.outcomes, QStringList());
    QCOMPARE(f.env.delegate.loginSwitches, 1);
}

void TestCatalogueReply::replyCode_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("result");

    // The code may come as the string "0" and is read as the number 0.
    QTest::newRow("success") << "is_open"
                             << "" << QByteArray(R"({"code":"0","msg":"ok"})") << "YES | 0 | 'ok'";
    QTest::newRow("refusal: the answer's code")
        << "categorize"
        << "T1" << QByteArray(R"({"code":"3","msg":"no"})") << "NO | 3 | 'no'";
    QTest::newRow("gate check with a pending refund")
        << "review"
        << "T1" << QByteArray(R"({"code":97,"msg":"押金","data":{}})") << "NO | 97 | '押金'";
    // With no code field the answer counts as broken: -1 with the generic failure message.
    QTest::newRow("broken answer")
        << "member"
        << "138" << QByteArray(R"({"msg":"x"})") << "NO | -1 | '请求失败，请稍后重试'";
    QTest::newRow("transport failure")
        << "pay_state"
        << "7" << QByteArray("!transport") << "NO | -1 | '请求超时，请稍后重试'";
    // A local refusal reports -1 and the refusal text, whatever the answer would have been.
    QTest::newRow("refused before sending")
        << "categorize"
        << "T1&x=1" << QByteArray(R"({"code":0})") << "NO | -1 | '不能包含字符&'";
    // Code 1005 without msg reports the empty message '' rather than nil.
    QTest::newRow("push id: session end")
        << "regid"
        << "R" << QByteArray(R"({"code":1005})") << "NO | 1005 | ''";
    // A successful map search reports code 0 with a nil message.
    QTest::newRow("map found") << "search"
                               << "杭州" << QByteArray(R"({"status":0,"results":[]})")
                               << "YES | 0 | nil";
    // A non-zero map status reports -1 with the map's own failure message instead of the server
    // text.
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
    // qApp is never deleted during the test, so the completion always arrives. "none" is a
    // sentinel that no formatted result takes, and it shows when the completion has come.
    start(op, text, qApp, [&seen](const QString &reply) { seen = reply; });
    QVERIFY(QTest::qWaitFor([&] { return seen != QLatin1String("none"); }, 5000));
    QCOMPARE(seen, result);
}

// Runs without a GUI. The .moc include is needed because the Q_OBJECT class is declared in this
// .cpp.
QTEST_GUILESS_MAIN(TestCatalogueReply)
#include "tst_catalogue_reply.moc"
