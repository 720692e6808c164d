/*
 * Checks, for every request entry point in the ERP catalogue, what happens when the object that
 * receives its answer is destroyed right after the call, and checks that the catalogue covers
 * exactly the methods the ERP serves. operations() lists one Operation per entry point, pairing a
 * label, the expected Kind and a Start lambda that issues the call under a given receiver. The
 * data function turns each Operation into a QTest row. receiverGoneRightAfterTheCall starts it,
 * deletes the receiver, and checks aborts, pending replies, the completion counter and the
 * delegate's outcomes against the Kind. everyErpCallHasARow starts every operation once against a
 * refusing fixture and compares what was sent with methodTable() plus kOtherEndpoints.
 */
#include "CatalogueFixture.h"
#include "ErpMethods.h"
#include "KMActivityArchive.h"
#include "KMCheckTicketReq.h"
#include "KMCustomerReq.h"
#include "KMLoginReq.h"
#include "KMMapReq.h"
#include "KMVisitReq.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What the going of the receiver does to an operation already sent.
enum class Kind {
    Read,        // aborted at once; nothing handed on, nothing told
    Change,      // answered; its refusal told on the window
    QuietChange, // answered; nobody asked for it, so nothing is told
    AppRead,     // asked for the app, not for the screen: answered, nothing told
};

using Done = std::function<void()>;
// Starts one operation under `receiver`; `done` runs if its completion does.
using Start = std::function<void(QObject *receiver, Done done)>;

// One catalogue row, pairing a QTest row label with the expected behaviour once the receiver is
// gone and the lambda that issues the request.
struct Operation
{
    const char *row; // the wire method, or the endpoint of a call without one
    Kind kind;
    // Receives the receiver and the callback. Each row wraps the callback with reached() so the
    // test can count completions that get through.
    Start start;
};

// Adapts a Done into a completion handler. The generic lambda accepts whatever reply type an entry
// point passes and ignores it, so one helper serves every row. The Done is captured by copy, so
// the handler stays valid after the Start lambda returns.
auto reached(Done done)
{
    return [done](const auto &) { done(); };
}

// Every operation of the catalogue, one row per entry point and per
// argument that changes its wire method or its kind.
const QList<Operation> &operations()
{
    using namespace KMBaseReq;
    // Built on each call, but only the first call's copy is captured, because the static list
    // below is initialised once. The three rows that capture it all take a default-constructed
    // gate.
    const KMTicketEntrance gate;
    // Static, so the data function, everyErpCallHasARow and its size check all see the same list.
    // The entries' order is the order in which everyErpCallHasARow issues the calls.
    static const QList<Operation> all = {
        // Sign-in life cycle
        {"/kmapi/send_login_smscode", Kind::Change,
         [](QObject *r, Done d) {
             // The tests check which method or endpoint goes out and what follows the receiver's
             // deletion, not the values of these arguments.
             loginReqForPhoneCodeWithAccount(u"13800000001"_s, u"pw"_s, r, reached(d));
         }},
        {"/kmapi/login", Kind::Change,
         [](QObject *r, Done d) {
             loginReqForLoginWithParamer({{u"account"_s, u"13800000001"_s}}, r, reached(d));
         }},
        {"sorvan.erp.appticket.reset_pwd", Kind::Change,
         [](QObject *r, Done d) {
             // The method travels inside the parameters. keyOf reads it back from the recorded
             // call, so this row is keyed by the reset method.
             loginReqForResetPasswordWithParamer(
                 {{u"method"_s, u"sorvan.erp.appticket.reset_pwd"_s}, {u"oldpwd"_s, u"a"_s}}, r,
                 reached(d));
         }},
        {"/kmapi/login_out", Kind::Change,
         [](QObject *r, Done d) { loginReqForExistAcccountFinishRequest(r, reached(d)); }},
        {"sorvan.erp.appticket.lastest_version", Kind::Read,
         [](QObject *r, Done d) { loginReqForCheckNewVersionFinishRequest(r, reached(d)); }},
        {"sorvan.erp.appticket.setregid", Kind::QuietChange,
         [](QObject *r, Done d) { loginReqForSetRegid(u"R1"_s, r, reached(d)); }},
        // Gates, tickets and gifts
        {"sorvan.erp.scene.is_open", Kind::Read,
         [](QObject *r, Done d) { checkTicketReqForIsOpenStateFinishRequest(r, reached(d)); }},
        {"sorvan.erp.appticket.ticket_entrance_list", Kind::Read,
         [](QObject *r, Done d) { ticketEntranceListRequest(r, reached(d)); }},
        {"sorvan.erp.scene.tickets_review", Kind::Change,
         [gate](QObject *r, Done d) {
             // The tests key their checks on what the recorded call sent, not on the row label.
             // The label suffix on the row below only keeps QTest row names apart.
             ticketsReviewReqForTicketNumber(u"T1"_s, gate, {}, {}, false, r, reached(d));
         }},
        {"sorvan.erp.scene.tickets_review (deposit back)", Kind::Change,
         [gate](QObject *r, Done d) {
             // This is the deposit-back form, with a non-empty fourth argument and true as the
             // fifth. It shares both the wire method and the Kind of the plain review above.
             ticketsReviewReqForTicketNumber(u"T1"_s, gate, {}, u"B1"_s, true, r, reached(d));
         }},
        {"sorvan.erp.appticket.checkSellerExhibitorCode", Kind::Change,
         [gate](QObject *r, Done d) { checkSellerExhibitorCode(u"SJ1"_s, gate, r, reached(d)); }},
        {"sorvan.erp.scene.blacklist_type", Kind::Read,
         [](QObject *r, Done d) { checkTicketReqForBlackListFinishRequest(r, reached(d)); }},
        {"sorvan.erp.scene.tickets_review_categorize", Kind::Change,
         [](QObject *r, Done d) {
             checkTicketReqForCategorizeWithTicket_num(u"T1"_s, u"1"_s, u"2"_s, {}, r, reached(d));
         }},
        {"sorvan.erp.scene.ticket_refund (turn)", Kind::Change,
         [](QObject *r, Done d) {
             // A 'get' of 0 turns the refund and counts as a change. The next row sends the same
             // method with 'get' set to 1, a look-up, and expects it to be aborted like a read.
             ticketRefundWithParamer({{u"ticket_num"_s, u"T1"_s}, {u"get"_s, u"0"_s}}, r,
                                     reached(d));
         }},
        {"sorvan.erp.scene.ticket_refund (look-up)", Kind::Read,
         [](QObject *r, Done d) {
             ticketRefundWithParamer({{u"ticket_num"_s, u"T1"_s}, {u"get"_s, u"1"_s}}, r,
                                     reached(d));
         }},
        {"sorvan.erp.scene.ticket_refund_list", Kind::Read,
         [](QObject *r, Done d) {
             ticketRefundListWithParamer({{u"fair_id"_s, u"12"_s}}, r, reached(d));
         }},
        {"sorvan.erp.appgift.app_gift_code", Kind::Change,
         [](QObject *r, Done d) { appGiftSmsCodeReqFor(u"139"_s, r, reached(d)); }},
        {"sorvan.erp.appgift.getUserGifts", Kind::Read,
         [](QObject *r, Done d) { userGiftsReqForCode(u"G1"_s, u"1234"_s, r, reached(d)); }},
        {"sorvan.erp.appgift.grant_gifts", Kind::Change,
         [](QObject *r, Done d) { grantGiftsReqPrizeIds(u"P1"_s, u"G1"_s, r, reached(d)); }},
        {"sorvan.erp.appticket.get_member", Kind::Read,
         [](QObject *r, Done d) { getMemberForPhoneNumber(u"138"_s, r, reached(d)); }},
        // Ticket sales, deposits, channels, virtual numbers
        {"sorvan.erp.appticket.get_fair", Kind::Read,
         [](QObject *r, Done d) { cutomerReqForActivity(false, r, reached(d)); }},
        {"sorvan.erp.appticket.get_fair (limited)", Kind::Read,
         [](QObject *r, Done d) { cutomerReqForActivity(true, r, reached(d)); }},
        {"sorvan.erp.appticket.get_fair (archive)", Kind::AppRead,
         [](QObject *r, Done d) { KMActivityArchive::request(true, r, reached(d)); }},
        {"sorvan.erp.appticket.ticket_fair_info", Kind::Read,
         [](QObject *r, Done d) {
             customerReqForTicket_fair_infoWithTicketNum(u"WX1"_s, r, reached(d));
         }},
        {"sorvan.erp.appticket.my_ticket_list", Kind::Read,
         [](QObject *r, Done d) {
             customerReqForMyTicketListWithFair_id(u"12"_s, {}, 1, r, reached(d));
         }},
        {"sorvan.erp.super.add_super_ticket", Kind::Change,
         [](QObject *r, Done d) {
             // This row and the next put the same method in their parameters. The sent set in
             // everyErpCallHasARow therefore holds that key once for the two entry points.
             customerReqForTicketAddWithParamer(
                 {{u"method"_s, u"sorvan.erp.super.add_super_ticket"_s}}, r, reached(d));
         }},
        {"sorvan.erp.super.add_super_ticket (new owner)", Kind::Change,
         [](QObject *r, Done d) {
             customerReqForNewCustomerWithParamer(
                 {{u"method"_s, u"sorvan.erp.super.add_super_ticket"_s}}, r, reached(d));
         }},
        {"sorvan.erp.appticket.owner_prepay", Kind::Change,
         [](QObject *r, Done d) {
             customerReqForTicketPrepayCodeWithParamer(
                 {{u"method"_s, u"sorvan.erp.appticket.owner_prepay"_s}}, r, reached(d));
         }},
        {"sorvan.erp.appticket.refresh_qrcode", Kind::Change,
         [](QObject *r, Done d) {
             customerReqForTicketPrepayCodeRefreshWithParamer(
                 {{u"method"_s, u"sorvan.erp.appticket.refresh_qrcode"_s}}, r, reached(d));
         }},
        {"sorvan.erp.appticket.get_order_pay_state", Kind::Read,
         [](QObject *r, Done d) {
             customerReqForOrderPayStateWithOrder_ids(u"1,2"_s, r, reached(d));
         }},
        {"sorvan.erp.super.super_settlement", Kind::Change,
         [](QObject *r, Done d) {
             customerReqForTicketSettlementWithFair_id(u"12"_s, u"5"_s, r, reached(d));
         }},
        {"sorvan.erp.super.super_cancel_pay", Kind::Change,
         [](QObject *r, Done d) {
             customerReqForCancelTicketWithTicket_no(u"WX1"_s, r, reached(d));
         }},
        {"sorvan.erp.super.get_channel", Kind::Read,
         [](QObject *r, Done d) { customerReqForChannelFinishRequest(r, reached(d)); }},
        {"sorvan.erp.channel.sel_channel_type", Kind::Read,
         [](QObject *r, Done d) { getChannelTypesWithParamer({}, r, reached(d)); }},
        {"sorvan.erp.channel.sel_channel_list", Kind::Read,
         [](QObject *r, Done d) { getChannelItemsWithParamer({}, r, reached(d)); }},
        {"sorvan.erp.super.getVirtualNum", Kind::Change,
         [](QObject *r, Done d) { getVirtualNumForPhone(u"137"_s, r, reached(d)); }},
        {"sorvan.erp.super.delVirtualNum", Kind::Change,
         [](QObject *r, Done d) { unBindVirtualNumForId(u"B1"_s, u"ax"_s, r, reached(d)); }},
        // Owner records and communities
        {"sorvan.erp.xiaoqu.get_owner_main_info", Kind::Read,
         [](QObject *r, Done d) { customerReqForGetUserInfo(u"C1"_s, r, reached(d)); }},
        {"sorvan.erp.xiaoqu.set_owner_info", Kind::Change,
         [](QObject *r, Done d) {
             customerReqForUpdateUserInfo({{u"contacts_id"_s, u"C1"_s}}, r, reached(d));
         }},
        {"sorvan.erp.xiaoqu.get_pub_data", Kind::Read,
         [](QObject *r, Done d) {
             customerReqForUserInfoPublicConfigWithFinishBlock(r, reached(d));
         }},
        {"sorvan.erp.xiaoqu.get_sel_list", Kind::Read,
         [](QObject *r, Done d) { customerReqForGardenSearch(u"xf"_s, 1, r, reached(d)); }},
        {"sorvan.erp.xiaoqu.add", Kind::Change,
         [](QObject *r, Done d) {
             customerReqForGardenAdd(u"幸福小区"_s, u"文二路"_s, u"120.1,30.2"_s, r, reached(d));
         }},
        // Follow-ups and buses
        {"sorvan.erp.appvisit.get_locker", Kind::Read,
         [](QObject *r, Done d) { getVisitInfoWithWithParamer({}, true, r, reached(d)); }},
        {"sorvan.erp.appvisit.get_locker_new", Kind::Read,
         [](QObject *r, Done d) { getVisitInfoWithWithParamer({}, false, r, reached(d)); }},
        {"sorvan.erp.appvisit.add", Kind::Change,
         [](QObject *r, Done d) { addVisitResultWithParamer({}, r, reached(d)); }},
        {"sorvan.erp.appvisit.get_msg_content", Kind::Read,
         [](QObject *r, Done d) { getVisitSMSWithParamer({}, r, reached(d)); }},
        {"sorvan.erp.appvisit.get_all_pick_car", Kind::Read,
         [](QObject *r, Done d) { getBusLinesWithFairId(u"12"_s, r, reached(d)); }},
        {"sorvan.erp.appvisit.getlist_other", Kind::Read,
         [](QObject *r, Done d) { getOtherVisitMembersWithFairId(u"12"_s, r, reached(d)); }},
        {"sorvan.erp.appvisit.getlist_visit_userid", Kind::Read,
         [](QObject *r, Done d) { getOwnPatchedMembersWithFairId(u"12"_s, r, reached(d)); }},
        {"sorvan.erp.appvisit.add_visit_userid", Kind::Change,
         [](QObject *r, Done d) { addPatchMemberWithParamer({}, r, reached(d)); }},
        {"sorvan.erp.appvisit.del_visit_userid", Kind::Change,
         [](QObject *r, Done d) { deletePatchedMemberWithMemberId(u"9"_s, r, reached(d)); }},
        {"sorvan.erp.appvisit.getlist_no_come", Kind::Read,
         [](QObject *r, Done d) { getUnAttendCustomersWithParamer({}, r, reached(d)); }},
        {"sorvan.erp.appvisit.get_fair_order_win_user_random_new", Kind::Read,
         [](QObject *r, Done d) { randomWinUserInfoWithFairId(u"12"_s, r, reached(d)); }},
        {"sorvan.erp.appvisit.set_fair_order_win_user_new", Kind::Change,
         [](QObject *r, Done d) { setFairWinWithParamer({}, r, reached(d)); }},
        {"sorvan.erp.appmypickcar.fairList", Kind::Read,
         [](QObject *r, Done d) { getPickCarFairListWithParamer({}, r, reached(d)); }},
        {"sorvan.erp.appmypickcar.mypickCarOwnerList", Kind::Read,
         [](QObject *r, Done d) { getBusCustomersWithParamer({}, r, reached(d)); }},
        {"sorvan.erp.appmypickcar.getPhoneVirtualNum", Kind::Change,
         [](QObject *r, Done d) { getCustomerVirtualNumWithParamer({}, r, reached(d)); }},
        // The map look-ups
        {"/geocoder/v2/", Kind::Read,
         [](QObject *r, Done d) {
             // Goes to a map endpoint rather than to an ERP method, so its key is the endpoint
             // path that kOtherEndpoints lists.
             other_requestForPoiSearchWithLocationCoorDinate({30.2, 120.1}, r, reached(d));
         }},
        {"/place/v2/search", Kind::Read,
         [](QObject *r, Done d) {
             other_requestforSearchWithCity(u"杭州"_s, u"花园"_s, 10, r, reached(d));
         }},
    };
    return all;
}

// The calls that go elsewhere than the common endpoint's methods.
const QStringList kOtherEndpoints = {u"/kmapi/send_login_smscode"_s, u"/kmapi/login"_s,
                                     u"/kmapi/login_out"_s, u"/geocoder/v2/"_s,
                                     u"/place/v2/search"_s};

// The message of every refusal. A Change's reported outcome must end with it.
const QString kRefusal = u"拒绝"_s;

// A refusal for every call, so a change's aftermath has something to tell.
void refuseEverything(CatalogueFixture &f)
{
    // One refusal body, with code 3 and kRefusal as its message, is reused for every answer.
    const auto refusal =
        testsupport::FakeErpTransport::json({{u"code"_s, 3}, {u"msg"_s, kRefusal}});
    // Answers the common endpoint's methods. The three sign-in paths are separate endpoints, so
    // the loop below answers each of them on its own.
    f.answerWith(refusal.body);
    for (const char *path : {"/kmapi/send_login_smscode", "/kmapi/login", "/kmapi/login_out"})
        f.fake.answer(QLatin1String(path), refusal);
}

QString keyOf(const testsupport::RecordedErpCall &call)
{
    // A call without a method is keyed by its endpoint. For example, the sign-in call gives
    // '/kmapi/login', while a ticket review gives its method name; this matches both the row
    // labels and kOtherEndpoints.
    return call.method().isEmpty() ? call.endpoint : call.method();
}

QStringList sorted(const QSet<QString> &set)
{
    // A QSet has no order, so the list is sorted to keep failure messages stable.
    QStringList list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Registers both types so QTest::addColumn and QFETCH can carry them as row data.
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Kind)

class TestCatalogueKinds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void receiverGoneRightAfterTheCall_data();
    void receiverGoneRightAfterTheCall();
    void everyErpCallHasARow();
};

void TestCatalogueKinds::receiverGoneRightAfterTheCall_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<Kind>("kind");
    // Each row is named by its label. The Start lambda and the expected Kind fill its two columns.
    for (const Operation &op : operations())
        QTest::newRow(op.row) << op.start << op.kind;
}

// Whether an operation is a read or a change is decided once per operation,
// in the catalogue: a read marked a change keeps a departed screen's request
// running, a change marked a read stops what the staff member confirmed.
void TestCatalogueKinds::receiverGoneRightAfterTheCall()
{
    QFETCH(Start, start);
    QFETCH(Kind, kind);

    // A fresh fixture per row, so call counts, aborts and outcomes start from zero.
    CatalogueFixture f;
    // Every answer is a refusal, so a Change whose reply still gets handled has something to
    // report to the delegate.
    refuseEverything(f);
    int handedOn = 0;
    auto *receiver = new QObject;
    // The counter is captured by reference and must stay 0, because no operation may hand its
    // reply on once the receiver is gone.
    start(receiver, [&handedOn] { ++handedOn; });
    // Deleted synchronously, before any event-loop turn, so the reply is still pending at this
    // point.
    delete receiver;

    QCOMPARE(f.callCount(), 1);
    const QString key = keyOf(f.fake.lastCall());
    // Only a Read is aborted. For a Read, aborts is 1 and no reply stays pending; for each other
    // kind, aborts is 0 and one reply still waits.
    const int aborts = kind == Kind::Read ? 1 : 0;
    QCOMPARE(f.fake.abortCount(key), aborts);
    QCOMPARE(f.fake.pendingReplies(), 1 - aborts);

    // Waits up to five seconds for the pending reply to be delivered. For a Read nothing is
    // pending, so this returns at once.
    QVERIFY(QTest::qWaitFor([&] { return f.fake.pendingReplies() == 0; }, 5000));
    // Two more event passes let work queued by the reply's delivery, and whatever that work queues
    // in turn, run before the outcomes are read.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // No second call may follow delivery, and the abort count must not grow.
    QCOMPARE(f.callCount(), 1);
    QCOMPARE(f.fake.abortCount(key), aborts);
    QCOMPARE(handedOn, 0);
    const QStringList told = f.env.delegate.outcomes;
    // A Change reports exactly one outcome, which starts with '-' and ends with the refusal
    // message. Read, QuietChange and AppRead report nothing.
    if (kind == Kind::Change) {
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(u'-') && told.first().endsWith(kRefusal),
                 qPrintable(told.first()));
    } else {
        QCOMPARE(told, QStringList());
    }
}

// A method the ERP serves that no row sends fails here, so a new operation
// gets its kind checked above; a row sending what the ERP does not serve
// fails too.
void TestCatalogueKinds::everyErpCallHasARow()
{
    CatalogueFixture f;
    refuseEverything(f);
    for (const Operation &op : operations()) {
        // A stack receiver dies at the end of each pass, so Read calls are aborted. Their calls
        // are still recorded, and recorded calls are all this test counts.
        QObject receiver;
        op.start(&receiver, [] {});
    }
    QSet<QString> sent;
    for (const testsupport::RecordedErpCall &call : f.fake.calls())
        sent << keyOf(call);
    // The served set is the ERP's method table plus the endpoints outside it.
    QSet<QString> served(kOtherEndpoints.cbegin(), kOtherEndpoints.cend());
    for (const MethodEntry &entry : methodTable())
        served << QString::fromLatin1(entry.name);

    // Exactly one recorded call per row, so no entry point sends twice or sends nothing.
    QCOMPARE(f.callCount(), int(operations().size()));
    // The difference is taken both ways: served minus sent names methods no row reaches, and sent
    // minus served names keys the ERP does not serve.
    const QStringList missing = sorted(served - sent);
    QVERIFY2(missing.isEmpty(), qPrintable(u"no row sends "_s + missing.join(u", "_s)));
    const QStringList unknown = sorted(sent - served);
    QVERIFY2(unknown.isEmpty(), qPrintable(u"the ERP serves no "_s + unknown.join(u", "_s)));
}

// Runs without a GUI application object. The moc file is included because the test class is
// declared in this source.
QTEST_GUILESS_MAIN(TestCatalogueKinds)
#include "tst_catalogue_kinds.moc"
