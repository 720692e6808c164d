/*
 * Checks the gate and gift operations of KMBaseReq, one data row per case. Each row holds the op
 * and its JSON input, the scripted answer, the form fields expected on the wire and the completion
 * string expected back. gateOperation turns an op name and decoded input into a function that
 * starts the request with qApp as receiver and passes completion's text to Done.
 * verifyOperationRow runs that function for the current row. Each branch passes the reply members
 * its op has, in the order the result strings show them.
 */
#include "CatalogueFixture.h"
#include "KMCheckTicketReq.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Done = std::function<void(QString)>;

// Only entranceId is filled. An input without it leaves the entrance empty, and the review row
// without a gate then sends no entrance_id field.
KMTicketEntrance entranceOf(const QVariantMap &input)
{
    KMTicketEntrance entrance;
    entrance.entranceId = textArg(input, "entranceId");
    return entrance;
}

std::function<void(Done)> gateOperation(const QString &op, const QVariantMap &in)
{
    // This adapter is shared by review and seller, whose replies carry an optional
    // KMCheckTicketResultModel. The result shows the code, then the record or nil, then the
    // message.
    const auto code = [](Done done) {
        return [done](const KMReply<std::optional<KMCheckTicketResultModel>> &reply) {
            done(completion(reply.ok, reply.code, reply.value, reply.message));
        };
    };
    // Every branch uses qApp as the receiver, so no completion is dropped for a deleted receiver.
    if (op == u"is_open"_s)
        return [](Done done) {
            KMBaseReq::checkTicketReqForIsOpenStateFinishRequest(qApp, [done](const auto &reply) {
                done(completion(reply.ok, reply.value, reply.message));
            });
        };
    if (op == u"entrances"_s)
        return [](Done done) {
            KMBaseReq::ticketEntranceListRequest(qApp, [done](const auto &reply) {
                done(completion(reply.ok, reply.value, reply.message));
            });
        };
    if (op == u"review"_s)
        return [in, code](Done done) {
            KMBaseReq::ticketsReviewReqForTicketNumber(
                textArg(in, "ticket"), entranceOf(in), textArg(in, "source"),
                textArg(in, "barCode"), in.value(u"refund"_s).toBool(), qApp, code(done));
        };
    if (op == u"seller"_s)
        return [in, code](Done done) {
            KMBaseReq::checkSellerExhibitorCode(textArg(in, "code"), entranceOf(in), qApp,
                                                code(done));
        };
    if (op == u"categories"_s)
        return [](Done done) {
            KMBaseReq::checkTicketReqForBlackListFinishRequest(qApp, [done](const auto &reply) {
                done(completion(reply.ok, reply.value, reply.message));
            });
        };
    if (op == u"categorize"_s)
        return [in](Done done) {
            KMBaseReq::checkTicketReqForCategorizeWithTicket_num(
                textArg(in, "ticket"), textArg(in, "count"), textArg(in, "state"),
                textArg(in, "note"), qApp,
                [done](const auto &reply) { done(completion(reply.ok, reply.message)); });
        };
    // refund and refund_list share one closure that picks the call by op. Both pass the caller's
    // params map through as the form.
    if (op == u"refund"_s || op == u"refund_list"_s)
        return [in, op](Done done) {
            const auto finish = [done](const auto &reply) {
                done(completion(reply.ok, reply.message, reply.value));
            };
            if (op == u"refund"_s)
                KMBaseReq::ticketRefundWithParamer(mapArg(in, "params"), qApp, finish);
            else
                KMBaseReq::ticketRefundListWithParamer(mapArg(in, "params"), qApp, finish);
        };
    if (op == u"gift_code"_s)
        return [in](Done done) {
            KMBaseReq::appGiftSmsCodeReqFor(textArg(in, "phone"), qApp, [done](const auto &reply) {
                done(completion(reply.ok, reply.value, reply.message));
            });
        };
    if (op == u"gifts"_s)
        return [in](Done done) {
            KMBaseReq::userGiftsReqForCode(
                textArg(in, "giftCode"), textArg(in, "smsCode"), qApp, [done](const auto &reply) {
                    done(completion(reply.ok, reply.value, reply.message));
                });
        };
    if (op == u"grant"_s)
        return [in](Done done) {
            KMBaseReq::grantGiftsReqPrizeIds(
                textArg(in, "prizeIds"), textArg(in, "giftCode"), qApp,
                [done](const auto &reply) { done(completion(reply.ok, reply.message)); });
        };
    if (op == u"member"_s)
        return [in](Done done) {
            KMBaseReq::getMemberForPhoneNumber(
                textArg(in, "phone"), qApp, [done](const auto &reply) {
                    done(completion(reply.ok, reply.code, reply.value, reply.message));
                });
        };
    // An unknown op yields an empty std::function.
    return {};
}

} // namespace

class TestCatalogueGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void operations_data();
    void operations();
    void sessionEndAlertsAndStaysSilent();
};

void TestCatalogueGate::operations_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("input");
    // sent lists the form fields in name order, as every row shows. result is the completion
    // string, or "none" when no completion arrives.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("result");

    const QByteArray none = "{}";
    QTest::newRow("is_open number")
        << "is_open" << none << QByteArray(R"({"code":0,"msg":"成功","data":{"is_open":1}})")
        << "method=sorvan.erp.scene.is_open"
        << "YES | '1' | '成功'";
    // A missing is_open still succeeds, with its value printed as '(null)'.
    QTest::newRow("is_open missing is (null)")
        << "is_open" << none << QByteArray(R"({"code":"0","msg":"ok","data":{}})")
        << "method=sorvan.erp.scene.is_open"
        << "YES | '(null)' | 'ok'";
    QTest::newRow("is_open refused")
        << "is_open" << none << QByteArray(R"({"code":3,"msg":"未开放"})")
        << "method=sorvan.erp.scene.is_open"
        << "NO | nil | '未开放'";
    // Cut-off JSON counts as a failure with the fixed failure text, not as a transport failure.
    QTest::newRow("is_open truncated")
        << "is_open" << none << QByteArray(R"({"code":0,"data":{"is_o)")
        << "method=sorvan.erp.scene.is_open"
        << "NO | nil | '请求失败，请稍后重试'";
    QTest::newRow("is_open transport")
        << "is_open" << none << QByteArray("!transport") << "method=sorvan.erp.scene.is_open"
        << "NO | nil | '请求超时，请稍后重试'";
    // Code 1005 gives no completion at all, so the result stays "none".
    QTest::newRow("is_open session end")
        << "is_open" << none << QByteArray(R"({"code":1005,"msg":"已在别处登录"})")
        << "method=sorvan.erp.scene.is_open"
        << "none";

    // Mixed types are normalised: entrance_id 7 becomes '7', create_time "1700000000.5" becomes
    // the number 1700000000.5, a missing fair_id is nil and the extra key x is dropped.
    QTest::newRow("entrances")
        << "entrances" << none << QByteArray(R"({"code":0,"msg":"ok","data":{"rows":[
             {"entrance_id":7,"fair_id":"F1","entrance_name":"东门","create_time":"1700000000.5"},
             {"entrance_id":"8","entrance_name":"西门","create_time":1700000001,"x":[1]}]}})")
        << "method=sorvan.erp.appticket.ticket_entrance_list"
        << "YES | [{'7','F1','东门',1700000000.5},{'8',nil,'西门',1700000001}] | 'ok'";
    // data given as an array instead of an object yields an empty list, still as a success.
    QTest::newRow("entrances without rows")
        << "entrances" << none << QByteArray(R"({"code":0,"msg":"ok","data":[]})")
        << "method=sorvan.erp.appticket.ticket_entrance_list"
        << "YES | [] | 'ok'";

    const QByteArray passed = R"({"code":0,"msg":"检票成功","data":{
        "ticket_info":{"ticket_num":"T1","contacts_name":"李四","ticket_price":50,
                       "ticket_state":1,"unknown":"x"},
        "history_list":[{"id":9,"c_time":"1700000000"},{"id":"10"}]}})";
    // ticket_price 50 comes back as '50' and ticket_state 1 as '1'. The last field, 2, counts the
    // two history_list entries, and the unknown key is ignored.
    QTest::newRow("review plain")
        << "review" << QByteArray(R"({"ticket":"T1","entranceId":"E1"})") << passed
        << "entrance_id=E1&method=sorvan.erp.scene.tickets_review&ticket_num=T1"
        << "YES | 0 | {'T1','李四','50','1',2} | '检票成功'";
    // refund true adds refund_deposit=1, and source and barCode go out as source and unique_code.
    QTest::newRow("review refund at the card gate")
        << "review"
        << QByteArray(
               R"({"ticket":"T1","entranceId":"E1","source":"10","barCode":"B9","refund":true})")
        << passed
        << "entrance_id=E1&method=sorvan.erp.scene.tickets_review&refund_deposit=1&source=10&"
           "ticket_num=T1&unique_code=B9"
        << "YES | 0 | {'T1','李四','50','1',2} | '检票成功'";
    QTest::newRow("review without gate")
        << "review" << QByteArray(R"({"ticket":"T1"})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"ticket_info":{"ticket_num":"T1"}}})")
        << "method=sorvan.erp.scene.tickets_review&ticket_num=T1"
        << "YES | 0 | {'T1',nil,nil,nil,0} | 'ok'";
    // Code "97" given as text is read as 97. The flag is NO, but the ticket record is kept.
    QTest::newRow("review 97 keeps the record")
        << "review" << QByteArray(R"({"ticket":"T1","entranceId":"E1"})")
        << QByteArray(
               R"({"code":"97","msg":"押金待退","data":{"ticket_info":{"ticket_num":"T1"}}})")
        << "entrance_id=E1&method=sorvan.erp.scene.tickets_review&ticket_num=T1"
        << "NO | 97 | {'T1',nil,nil,nil,0} | '押金待退'";
    // Code 100 is also a NO, but here the record drops to nil.
    QTest::newRow("review 100 has no record")
        << "review" << QByteArray(R"({"ticket":"T1","entranceId":"E1"})")
        << QByteArray(
               R"({"code":100,"msg":"疑似问题票","data":{"ticket_info":{"ticket_num":"T1"}}})")
        << "entrance_id=E1&method=sorvan.erp.scene.tickets_review&ticket_num=T1"
        << "NO | 100 | nil | '疑似问题票'";
    // ticket_info given as an array leaves every field nil, and history_list given as a string
    // counts as 0.
    QTest::newRow("review ticket_info of the wrong type")
        << "review" << QByteArray(R"({"ticket":"T1","entranceId":"E1"})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"ticket_info":["T1"],"history_list":"x"}})")
        << "entrance_id=E1&method=sorvan.erp.scene.tickets_review&ticket_num=T1"
        << "YES | 0 | {nil,nil,nil,nil,0} | 'ok'";
    QTest::newRow("review transport")
        << "review" << QByteArray(R"({"ticket":"T1","entranceId":"E1"})")
        << QByteArray("!transport")
        << "entrance_id=E1&method=sorvan.erp.scene.tickets_review&ticket_num=T1"
        << "NO | -1 | nil | '请求超时，请稍后重试'";
    // An & in the ticket is refused before sending, so sent is empty and the result is -1 with the
    // refusal text.
    QTest::newRow("review refused locally")
        << "review" << QByteArray(R"({"ticket":"T1&entrance_id=9","entranceId":"E1"})") << passed
        << ""
        << "NO | -1 | nil | '不能包含字符&'";

    QTest::newRow("seller ok")
        << "seller" << QByteArray(R"({"code":"S1","entranceId":"E2"})")
        << QByteArray(R"({"code":0,"msg":"通过"})")
        << "entrance_id=E2&method=sorvan.erp.appticket.checkSellerExhibitorCode&unique_code=S1"
        << "YES | 0 | nil | '通过'";
    QTest::newRow("seller refused")
        << "seller" << QByteArray(R"({"code":"S1","entranceId":"E2"})")
        << QByteArray(R"({"code":"21","msg":"非本馆"})")
        << "entrance_id=E2&method=sorvan.erp.appticket.checkSellerExhibitorCode&unique_code=S1"
        << "NO | 21 | nil | '非本馆'";

    // Key 0 gets a fixed name in place of the answer's. The keys come out as 0, x, 1, 2, 10, so 10
    // follows 2 as a number would rather than as text.
    QTest::newRow("categories sorted, only 0 is the normal ticket")
        << "categories" << none
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"rows":{"2":"黑名单","0":"普通","10":"学生","x":"其他","1":"警告"}}})")
        << "method=sorvan.erp.scene.blacklist_type"
        << "YES | [{'0','正常票'},{'x','其他'},{'1','警告'},{'2','黑名单'},{'10','学生'}] | 'ok'";
    // Without rows the list still holds the 0 entry, with an empty name.
    QTest::newRow("categories without rows")
        << "categories" << none << QByteArray(R"({"code":0,"msg":"ok","data":{}})")
        << "method=sorvan.erp.scene.blacklist_type"
        << "YES | [{'0',''}] | 'ok'";
    // A refusal gives an empty list, without even the 0 entry.
    QTest::newRow("categories refused")
        << "categories" << none << QByteArray(R"({"code":2,"msg":"无权限"})")
        << "method=sorvan.erp.scene.blacklist_type"
        << "NO | [] | '无权限'";

    QTest::newRow("categorize without note")
        << "categorize" << QByteArray(R"({"ticket":"T1","count":"2","state":"1002"})")
        << QByteArray(R"({"code":0,"msg":"已分类"})")
        << "method=sorvan.erp.scene.tickets_review_categorize&state=1002&ticket_count=2&"
           "ticket_num=T1"
        << "YES | '已分类'";
    // An empty note is still sent, as note=, while the row above, which has no note, sends no note
    // field.
    QTest::newRow("categorize with an empty note")
        << "categorize" << QByteArray(R"({"ticket":"T1","count":"9","state":"0","note":""})")
        << QByteArray(R"({"code":0,"msg":"已分类"})")
        << "method=sorvan.erp.scene.tickets_review_categorize&note=&state=0&ticket_count=9&"
           "ticket_num=T1"
        << "YES | '已分类'";

    // The params map's own method replaces the default refund method on the wire.
    QTest::newRow("refund: the caller's method wins")
        << "refund"
        << QByteArray(
               R"({"params":{"method":"sorvan.erp.scene.other","ticket_num":"T1","get":"1"}})")
        << QByteArray(
               R"({"code":0,"msg":"已退","data":{"money":50,"ticket_price":50,"ticket_num":"T1"}})")
        << "get=1&method=sorvan.erp.scene.other&ticket_num=T1"
        << "YES | '已退' | {nil,nil,'50',nil,'T1'}";
    QTest::newRow("refund list")
        << "refund_list"
        << QByteArray(R"({"params":{"fair_id":"F1","current":"2","rowCount":"30"}})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"rows":[],"refund_total":"0"}})")
        << "current=2&fair_id=F1&method=sorvan.erp.scene.ticket_refund_list&rowCount=30"
        << "YES | 'ok' | {[],'0'}";
    // A refused list gives empty rows and a nil total.
    QTest::newRow("refund list refused")
        << "refund_list" << QByteArray(R"({"params":{"fair_id":"F1"}})")
        << QByteArray(R"({"code":4,"msg":"无记录"})")
        << "fair_id=F1&method=sorvan.erp.scene.ticket_refund_list"
        << "NO | '无记录' | {[],nil}";

    // The numeric code 123456 comes back as the text '123456'. The next two rows show that a
    // missing code, or one given as an object, gives nil while the reply still succeeds.
    QTest::newRow("gift code as given")
        << "gift_code" << QByteArray(R"({"phone":"13800000002"})")
        << QByteArray(R"({"code":0,"msg":"已发送","data":{"code":123456}})")
        << "method=sorvan.erp.appgift.app_gift_code&send_phone=13800000002"
        << "YES | '123456' | '已发送'";
    QTest::newRow("gift code missing")
        << "gift_code" << QByteArray(R"({"phone":"13800000002"})")
        << QByteArray(R"({"code":0,"msg":"已发送","data":{}})")
        << "method=sorvan.erp.appgift.app_gift_code&send_phone=13800000002"
        << "YES | nil | '已发送'";
    QTest::newRow("gift code not a text")
        << "gift_code" << QByteArray(R"({"phone":"13800000002"})")
        << QByteArray(R"({"code":0,"msg":"已发送","data":{"code":{"sms":"1234"}}})")
        << "method=sorvan.erp.appgift.app_gift_code&send_phone=13800000002"
        << "YES | nil | '已发送'";
    // prizes_id 5 becomes '5', and status "3" becomes the number 3.
    QTest::newRow("gifts") << "gifts" << QByteArray(R"({"giftCode":"G1","smsCode":"1234"})")
                           << QByteArray(R"({"code":0,"msg":"ok","data":[
             {"prizes_id":5,"gifts_name":"雨伞","status":"3"},
             {"prizes_id":"6","gifts_name":"水杯","status":1}]})")
                           << "gift_code=G1&method=sorvan.erp.appgift.getUserGifts&sms_code=1234"
                           << "YES | [{'5','雨伞',3},{'6','水杯',1}] | 'ok'";
    // prizeIds goes out as prizes_id_str and giftCode as gift_code.
    QTest::newRow("grant")
        << "grant" << QByteArray(R"({"prizeIds":"5","giftCode":"13800000002"})")
        << QByteArray(R"({"code":0,"msg":"已发放"})")
        << "gift_code=13800000002&method=sorvan.erp.appgift.grant_gifts&prizes_id_str=5"
        << "YES | '已发放'";

    const QByteArray phone = R"({"phone":"13800000002"})";
    const QString memberSent = u"method=sorvan.erp.appticket.get_member&phone=13800000002"_s;
    // state "2" given as text becomes 2. A missing or non-numeric state, a refusal and a transport
    // failure all give -1.
    QTest::newRow("member state as text")
        << "member" << phone << QByteArray(R"({"code":0,"msg":"ok","data":{"state":"2"}})")
        << memberSent << "YES | 0 | 2 | 'ok'";
    QTest::newRow("member state missing is unknown")
        << "member" << phone << QByteArray(R"({"code":0,"msg":"ok","data":{}})") << memberSent
        << "YES | 0 | -1 | 'ok'";
    QTest::newRow("member state not a number is unknown")
        << "member" << phone << QByteArray(R"({"code":0,"msg":"ok","data":{"state":"正常"}})")
        << memberSent << "YES | 0 | -1 | 'ok'";
    QTest::newRow("member refused")
        << "member" << phone << QByteArray(R"({"code":6,"msg":"不是会员"})") << memberSent
        << "NO | 6 | -1 | '不是会员'";
    QTest::newRow("member transport") << "member" << phone << QByteArray("!transport") << memberSent
                                      << "NO | -1 | -1 | '请求超时，请稍后重试'";
}

void TestCatalogueGate::operations()
{
    // Runs the current row with gateOperation as the factory that turns its op and input into a
    // request.
    verifyOperationRow(gateOperation);
}

// Code 1011 gives no completion, so the result stays "none". The delegate shows one alert with its
// own text rather than the answer's msg, and switches to sign-in exactly once.
void TestCatalogueGate::sessionEndAlertsAndStaysSilent()
{
    CatalogueFixture f;
    f.answerWith(R"({"code":1011,"msg":"签名不对"})");
    QCOMPARE(f.run(gateOperation(u"review"_s, inputOf(R"({"ticket":"T1"})"))),
             QStringLiteral("none"));
    QCOMPARE(f.env.delegate.alerts, QStringList{QStringLiteral("签名错误，请重新登录")});
    QCOMPARE(f.env.delegate.loginSwitches, 1);
}

QTEST_GUILESS_MAIN(TestCatalogueGate)
#include "tst_catalogue_gate.moc"
