/*
 * Checks the visit, winner and pick-up-car requests against canned server answers. visitOperation
 * turns an operation name and an input map into a closure that sends one KMBaseReq request and
 * reports the reply through a Done callback as text built by completion. Each data row names the
 * operation, gives the input as JSON, the server's answer, the parameter text expected on the wire
 * and the expected completion text. operations hands the factory to verifyOperationRow, which runs
 * the current row.
 */
#include "CatalogueFixture.h"
#include "KMVisitReq.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Done = std::function<void(QString)>;

// Any reply with a value: (ok, value, message).
auto valued(Done done)
{
    // The lambda copies done, so the callback stays valid after visitOperation has returned. The
    // reply type is left to auto, so one wrapper serves every request whose reply carries ok,
    // value and message.
    return [done](const auto &reply) { done(completion(reply.ok, reply.value, reply.message)); };
}

// Each call reads params and fair from the input once and captures only what its request needs.
// The closure sends nothing until it is called with a Done.
std::function<void(Done)> visitOperation(const QString &op, const QVariantMap &in)
{
    // A missing "params" or "fair" simply leaves the map or text empty. Rows for the fair-based
    // operations supply only "fair", and the others supply only "params" or "id".
    const QVariantMap params = mapArg(in, "params");
    const QString fair = textArg(in, "fair");
    if (op == u"locker"_s)
        return [params, in](Done done) {
            // A missing "own" reads as false. The second locker row shows that with own false the
            // wire carries the get_locker_new method, even though its params name get_locker.
            KMBaseReq::getVisitInfoWithWithParamer(params, in.value(u"own"_s).toBool(), qApp,
                                                   valued(done));
        };
    if (op == u"add"_s)
        return [params](Done done) {
            KMBaseReq::addVisitResultWithParamer(params, qApp, valued(done));
        };
    if (op == u"sms"_s)
        return
            [params](Done done) { KMBaseReq::getVisitSMSWithParamer(params, qApp, valued(done)); };
    if (op == u"bus_lines"_s)
        return [fair](Done done) { KMBaseReq::getBusLinesWithFairId(fair, qApp, valued(done)); };
    if (op == u"others"_s)
        return [fair](Done done) {
            KMBaseReq::getOtherVisitMembersWithFairId(fair, qApp, valued(done));
        };
    if (op == u"patched"_s)
        return [fair](Done done) {
            KMBaseReq::getOwnPatchedMembersWithFairId(fair, qApp, valued(done));
        };
    if (op == u"patch"_s)
        return [params](Done done) {
            KMBaseReq::addPatchMemberWithParamer(params, qApp, valued(done));
        };
    if (op == u"unpatch"_s)
        return [in](Done done) {
            KMBaseReq::deletePatchedMemberWithMemberId(
                textArg(in, "id"), qApp, [done](const auto &reply) {
                    done(completion(reply.ok, reply.value, reply.message));
                });
        };
    if (op == u"no_come"_s)
        return [params](Done done) {
            KMBaseReq::getUnAttendCustomersWithParamer(params, qApp, valued(done));
        };
    if (op == u"winner"_s)
        return
            [fair](Done done) { KMBaseReq::randomWinUserInfoWithFairId(fair, qApp, valued(done)); };
    if (op == u"set_winner"_s)
        return [params](Done done) {
            // This reply is reported without a value, so its completion has two parts (ok and
            // message), as the set winner row expects.
            KMBaseReq::setFairWinWithParamer(params, qApp, [done](const auto &reply) {
                done(completion(reply.ok, reply.message));
            });
        };
    if (op == u"bus_fairs"_s)
        return [params](Done done) {
            KMBaseReq::getPickCarFairListWithParamer(params, qApp, [done](const auto &reply) {
                done(completion(reply.ok, reply.value, reply.message));
            });
        };
    if (op == u"bus_owners"_s)
        return [params](Done done) {
            KMBaseReq::getBusCustomersWithParamer(params, qApp, [done](const auto &reply) {
                // The value here is a pair, and both halves go to completion. The completion
                // therefore has four parts, such as "YES | [...] | nil | 'ok'" when the second
                // half is absent.
                done(completion(reply.ok, reply.value.first, reply.value.second, reply.message));
            });
        };
    if (op == u"bus_virtual"_s)
        return [params](Done done) {
            KMBaseReq::getCustomerVirtualNumWithParamer(params, qApp, valued(done));
        };
    // An unknown operation yields an empty std::function instead of a closure.
    return {};
}

} // namespace

class TestCatalogueVisit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void operations_data();
    void operations();
};

// All five columns are text: input and answer are JSON bytes, and sent and result are compared as
// strings.
void TestCatalogueVisit::operations_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("answer");
    // Expected wire text: keys in sorted order joined as key=value with "&", the method key always
    // included, and values left unescaped (reason=出差).
    QTest::addColumn<QString>("sent");
    // Expected completion: YES or NO for ok, nil for an absent value, quoted text, braces for
    // records and brackets for lists, with parts joined by " | ".
    QTest::addColumn<QString>("result");

    // Two rows share this answer. The count [3,4] shows up both inside the item and as the second
    // element of the result.
    const QByteArray locker = R"({"code":0,"msg":"ok","data":{"data":[{"id":1}],"count":[3,4]}})";
    QTest::newRow("own owners")
        << "locker" << QByteArray(R"({"own":true,"params":{"fair_id":"12","visit_result":"3"}})")
        << locker << "fair_id=12&method=sorvan.erp.appvisit.get_locker&visit_result=3"
        << "YES | {[{'1',nil,nil,0,0,0,[],[3,4]}],[3,4]} | 'ok'";
    QTest::newRow("a colleague's owners: the request's method wins")
        << "locker"
        << QByteArray(
               R"({"own":false,"params":{"method":"sorvan.erp.appvisit.get_locker","fair_id":"12",
              "visit_other":"1","other_user_id":"u5"}})")
        << locker
        << "fair_id=12&method=sorvan.erp.appvisit.get_locker_new&other_user_id=u5&visit_other=1"
        << "YES | {[{'1',nil,nil,0,0,0,[],[3,4]}],[3,4]} | 'ok'";
    // A nonzero code gives NO with an empty value ({[],[]}), and the server's msg is passed
    // through unchanged.
    QTest::newRow("own owners refused")
        << "locker" << QByteArray(R"({"own":true,"params":{"fair_id":"12"}})")
        << QByteArray(R"({"code":3,"msg":"已无待回访业主"})")
        << "fair_id=12&method=sorvan.erp.appvisit.get_locker"
        << "NO | {[],[]} | '已无待回访业主'";
    QTest::newRow("visit result")
        << "add"
        << QByteArray(
               R"({"params":{"fair_id":"12","id":"1","visit_num":"1","is_sms":"0","state":"3","reason":"出差"}})")
        << QByteArray(R"({"code":0,"msg":"已保存","data":[]})")
        << "fair_id=12&id=1&is_sms=0&method=sorvan.erp.appvisit.add&reason=出差&state=3&"
           "visit_num=1"
        << "YES | {[],[]} | '已保存'";
    QTest::newRow("sms text is the first element")
        << "sms"
        << QByteArray(R"({"params":{"fair_id":"12","state":"2","way":"1","pick_car_id":"4"}})")
        << QByteArray(R"({"code":0,"msg":"ok","data":["您好，欢迎参展","x"]})")
        << "fair_id=12&method=sorvan.erp.appvisit.get_msg_content&pick_car_id=4&state=2&way=1"
        << "YES | '您好，欢迎参展' | 'ok'";
    // An empty data list gives nil as the message text, not an empty string.
    QTest::newRow("sms empty list") << "sms" << QByteArray(R"({"params":{"fair_id":"12"}})")
                                    << QByteArray(R"({"code":0,"msg":"ok","data":[]})")
                                    << "fair_id=12&method=sorvan.erp.appvisit.get_msg_content"
                                    << "YES | nil | 'ok'";
    QTest::newRow("bus lines")
        << "bus_lines" << QByteArray(R"({"fair":"12"})")
        << QByteArray(R"({"code":0,"msg":"ok","data":[{"id":4,"pick_name":"1号线"}]})")
        << "fair_id=12&method=sorvan.erp.appvisit.get_all_pick_car"
        << "YES | [{'4','1号线'}] | 'ok'";
    QTest::newRow("colleagues")
        << "others" << QByteArray(R"({"fair":"12"})")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"rows":[{"id":7,"my_userid":"u5","employee_name":"李芳"}]}})")
        << "fair_id=12&method=sorvan.erp.appvisit.getlist_other"
        << "YES | [{'7',nil,'u5',nil,'李芳',nil}] | 'ok'";
    // A data object without "rows" still succeeds, with an empty list.
    QTest::newRow("hand-overs without rows")
        << "patched" << QByteArray(R"({"fair":"12"})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{}})")
        << "fair_id=12&method=sorvan.erp.appvisit.getlist_visit_userid"
        << "YES | [] | 'ok'";
    QTest::newRow("hand over")
        << "patch" << QByteArray(R"({"params":{"fair_id":"12","idno":"E0042"}})")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"one_visit_data":{"id":8,"employee_name":"钱七","idno":"E0042"}}})")
        << "fair_id=12&idno=E0042&method=sorvan.erp.appvisit.add_visit_userid"
        << "YES | {'8',nil,nil,nil,'钱七','E0042'} | 'ok'";
    // The ret flag is accepted both as text and as a number: "1" gives YES here, and the numeric 0
    // in the next row gives NO.
    QTest::newRow("hand-over delete ret 1")
        << "unpatch" << QByteArray(R"({"id":"8"})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"ret":"1"}})")
        << "id=8&method=sorvan.erp.appvisit.del_visit_userid"
        << "YES | YES | 'ok'";
    QTest::newRow("hand-over delete ret 0")
        << "unpatch" << QByteArray(R"({"id":"8"})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"ret":0}})")
        << "id=8&method=sorvan.erp.appvisit.del_visit_userid"
        << "YES | NO | 'ok'";
    QTest::newRow("hand-over delete refused")
        << "unpatch" << QByteArray(R"({"id":"8"})") << QByteArray(R"({"code":2,"msg":"不能删除"})")
        << "id=8&method=sorvan.erp.appvisit.del_visit_userid"
        << "NO | NO | '不能删除'";
    // A failed transport reports NO and a fixed message instead of any server msg.
    QTest::newRow("hand-over delete transport")
        << "unpatch" << QByteArray(R"({"id":"8"})") << QByteArray("!transport")
        << "id=8&method=sorvan.erp.appvisit.del_visit_userid"
        << "NO | NO | '请求超时，请稍后重试'";
    // The mobile number is masked in the middle: 13812345678 becomes 138****5678.
    QTest::newRow("not attending")
        << "no_come" << QByteArray(R"({"params":{"current":"1","rowCount":"30","fair_id":"12"}})")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"rows":[{"id":5,"contacts_mobile":"13812345678"}]}})")
        << "current=1&fair_id=12&method=sorvan.erp.appvisit.getlist_no_come&rowCount=30"
        << "YES | [{nil,'138****5678',0}] | 'ok'";
    // Only win_id is present, so the other record fields come back as nil or 0.
    QTest::newRow("winner")
        << "winner" << QByteArray(R"({"fair":"12"})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"win_id":3}})")
        << "fair_id=12&method=sorvan.erp.appvisit.get_fair_order_win_user_random_new"
        << "YES | {nil,'3',nil,nil,0,0,0,nil} | 'ok'";
    QTest::newRow("set winner")
        << "set_winner"
        << QByteArray(
               R"({"params":{"fair_id":"12","id":"1","win_id":"3","visit_note":"","is_sms":"1","visit_state":"2"}})")
        << QByteArray(R"({"code":0,"msg":"已保存"})")
        << "fair_id=12&id=1&is_sms=1&method=sorvan.erp.appvisit.set_fair_order_win_user_new&"
           "visit_note=&visit_state=2&win_id=3"
        << "YES | '已保存'";
    // With an empty input the wire text is just the method. The second fair, which lacks
    // start_time and fair_date, gets 0 and an empty list, and the first fair's start_time text is
    // read as a number.
    QTest::newRow("bus fairs with no dictionary")
        << "bus_fairs" << QByteArray("{}") << QByteArray(R"({"code":0,"msg":"ok","data":[
              {"id":12,"fair_name":"春季","start_time":"1700000000","fair_date":[{"key":"3月1日","value":"2024-03-01"}]},
              {"id":13,"fair_name":"秋季"}]})")
        << "method=sorvan.erp.appmypickcar.fairList"
        << "YES | [{'12','春季',1700000000,[{'3月1日','2024-03-01'}]},{'13','秋季',0,[]}] | 'ok'";
    // The text "2" for is_arrive and the send_time text both become numbers. The missing bus name
    // gives nil as the third part.
    QTest::newRow("bus owners without bus name")
        << "bus_owners"
        << QByteArray(
               R"({"params":{"current":"1","rowCount":"30","fair_id":"12","time":"2024-03-01"}})")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"rows":[{"contacts_id":1,"is_arrive":"2","send_time":"1700000000"}]}})")
        << "current=1&fair_id=12&method=sorvan.erp.appmypickcar.mypickCarOwnerList&rowCount=30&"
           "time=2024-03-01"
        << "YES | [{'1',nil,nil,2,1700000000,nil}] | nil | 'ok'";
    // Code 1012 is treated as a session end, and the row expects "none" instead of a completion.
    QTest::newRow("bus owners session end")
        << "bus_owners" << QByteArray(R"({"params":{"fair_id":"12"}})")
        << QByteArray(R"({"code":1012,"msg":"x"})")
        << "fair_id=12&method=sorvan.erp.appmypickcar.mypickCarOwnerList"
        << "none";
    // The numeric virtualNum comes back as plain digit text, not in exponent form.
    QTest::newRow("bus virtual number")
        << "bus_virtual" << QByteArray(R"({"params":{"contacts_id":"C7"}})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"virtualNum":17000000002}})")
        << "contacts_id=C7&method=sorvan.erp.appmypickcar.getPhoneVirtualNum"
        << "YES | '17000000002' | 'ok'";
}

void TestCatalogueVisit::operations()
{
    verifyOperationRow(visitOperation);
}

QTEST_GUILESS_MAIN(TestCatalogueVisit)
#include "tst_catalogue_visit.moc"
