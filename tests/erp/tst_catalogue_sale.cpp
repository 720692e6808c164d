/*
 * Table-driven tests of the ticket-sale requests. saleOperation maps an op name and the row's JSON
 * input to a closure that starts one request with qApp as receiver and formats its reply as a
 * "flag | values | 'message'" string through completion(). textPair and triple adapt replies whose
 * value is two or three texts. verifyOperationRow drives each row of operations_data: the row
 * gives the input, the fake answer, the request parameters expected to be sent (keys in
 * alphabetical order, joined by "&") and the expected formatted result.
 * fairInfoLookUpCanBeCancelled checks on its own that aborting one fair-info look-up fails it at
 * once without disturbing a second one still in flight.
 */
#include "CatalogueFixture.h"
#include "KMCustomerReq.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Done = std::function<void(QString)>;

// Formats a two-text reply as "flag | first | second | 'message'". In the rows an absent text
// shows as nil.
KMFinishPairBlock<QString, QString> textPair(Done done)
{
    return [done](const KMReply<std::pair<QString, QString>> &reply) {
        done(completion(reply.ok, reply.value.first, reply.value.second, reply.message));
    };
}

// The same for KMTextTriple replies, with third as a fourth column.
KMFinishTripleBlock triple(Done done)
{
    return [done](const KMReply<KMTextTriple> &reply) {
        done(completion(reply.ok, reply.value.first, reply.value.second, reply.value.third,
                        reply.message));
    };
}

// Returns a closure instead of starting the request, so the caller can prepare the fake transport
// first. An unknown op gives an empty std::function. "params" ops pass the input's params object
// on whole, and the rest read named fields with textArg. Each closure captures in or params by
// value, so it stays valid after this call returns.
std::function<void(Done)> saleOperation(const QString &op, const QVariantMap &in)
{
    const QVariantMap params = mapArg(in, "params");
    if (op == u"fairs"_s)
        return [in](Done done) {
            // limited=true adds get_all=1 and limit_num=2 to the request, as the "fairs limited"
            // row shows.
            KMBaseReq::cutomerReqForActivity(
                in.value(u"limited"_s).toBool(), qApp, [done](const auto &reply) {
                    done(completion(reply.ok, reply.value, reply.message));
                });
        };
    if (op == u"fair_info"_s)
        return [in](Done done) {
            KMBaseReq::customerReqForTicket_fair_infoWithTicketNum(textArg(in, "ticket"), qApp,
                                                                   textPair(done));
        };
    if (op == u"my_tickets"_s)
        return [in](Done done) {
            // The page is sent as given. An empty ticket number is left out of the request, and a
            // non-empty one is sent as ticket_no.
            KMBaseReq::customerReqForMyTicketListWithFair_id(
                textArg(in, "fair"), textArg(in, "ticket"), in.value(u"page"_s).toInt(), qApp,
                [done](const auto &reply) {
                    done(completion(reply.ok, reply.value.pageTotal, reply.value.pageSize,
                                    reply.value.list, reply.message));
                });
        };
    if (op == u"add_ticket"_s)
        return [params](Done done) {
            // The caller's dictionary is sent as it is, except that null values are dropped
            // (channel_activity_id in its row).
            KMBaseReq::customerReqForTicketAddWithParamer(params, qApp, [done](const auto &reply) {
                done(completion(reply.ok, reply.value, reply.message));
            });
        };
    if (op == u"new_customer"_s)
        return [params](Done done) {
            // This keeps the caller's method. The "sources" op below replaces it.
            KMBaseReq::customerReqForNewCustomerWithParamer(params, qApp, textPair(done));
        };
    if (op == u"prepay"_s)
        return [params](Done done) {
            KMBaseReq::customerReqForTicketPrepayCodeWithParamer(params, qApp, textPair(done));
        };
    if (op == u"prepay_refresh"_s)
        return [params](Done done) {
            KMBaseReq::customerReqForTicketPrepayCodeRefreshWithParamer(params, qApp,
                                                                        textPair(done));
        };
    if (op == u"pay_state"_s)
        return [in](Done done) {
            KMBaseReq::customerReqForOrderPayStateWithOrder_ids(textArg(in, "orders"), qApp,
                                                                triple(done));
        };
    if (op == u"settlement"_s)
        return [in](Done done) {
            // ids is sent as super_ids.
            KMBaseReq::customerReqForTicketSettlementWithFair_id(
                textArg(in, "fair"), textArg(in, "ids"), qApp, triple(done));
        };
    if (op == u"cancel"_s)
        return [in](Done done) {
            KMBaseReq::customerReqForCancelTicketWithTicket_no(
                textArg(in, "ticket"), qApp,
                [done](const auto &reply) { done(completion(reply.ok, reply.message)); });
        };
    if (op == u"channels"_s)
        return [](Done done) {
            // The value is a pair: the activities list, then the channel tree.
            KMBaseReq::customerReqForChannelFinishRequest(qApp, [done](const auto &reply) {
                done(completion(reply.ok, reply.value.first, reply.value.second, reply.message));
            });
        };
    if (op == u"sources"_s)
        return [params](Done done) {
            // The request's own method replaces the one in params, e.g. "sorvan.erp.other" becomes
            // sel_channel_type.
            KMBaseReq::getChannelTypesWithParamer(params, qApp, [done](const auto &reply) {
                done(completion(reply.ok, reply.value, reply.message));
            });
        };
    if (op == u"source_channels"_s)
        return [params](Done done) {
            KMBaseReq::getChannelItemsWithParamer(params, qApp, [done](const auto &reply) {
                done(completion(reply.ok, reply.value, reply.message));
            });
        };
    if (op == u"virtual"_s)
        return [in](Done done) {
            KMBaseReq::getVirtualNumForPhone(textArg(in, "phone"), qApp, triple(done));
        };
    if (op == u"unbind"_s)
        return [in](Done done) {
            // Only bindId is sent; platform is read from the input but does not appear in the
            // request.
            KMBaseReq::unBindVirtualNumForId(
                textArg(in, "bindId"), textArg(in, "platform"), qApp, [done](const auto &reply) {
                    done(completion(reply.ok, reply.value, reply.message));
                });
        };
    return {};
}

} // namespace

class TestCatalogueSale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void operations_data();
    void operations();
    void fairInfoLookUpCanBeCancelled();
};

void TestCatalogueSale::operations_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("result");

    const QByteArray fairs = R"({"code":0,"msg":"ok","data":[
        {"id":12,"fair_name":"春季家博会","fairtype_id":1,"adcodes":"330100"},{"id":"13"}]})";
    // id 12 as a number and id "13" as text both come back as text, and the missing fair_name
    // gives nil.
    QTest::newRow("fairs") << "fairs" << QByteArray(R"({"limited":false})") << fairs
                           << "method=sorvan.erp.appticket.get_fair"
                           << "YES | [{'12','春季家博会'},{'13',nil}] | 'ok'";
    QTest::newRow("fairs limited") << "fairs" << QByteArray(R"({"limited":true})") << fairs
                                   << "get_all=1&limit_num=2&method=sorvan.erp.appticket.get_fair"
                                   << "YES | [{'12','春季家博会'},{'13',nil}] | 'ok'";
    // data that is not a list gives an empty list but still YES.
    QTest::newRow("fairs not a list") << "fairs" << QByteArray(R"({"limited":false})")
                                      << QByteArray(R"({"code":0,"msg":"ok","data":{"id":1}})")
                                      << "method=sorvan.erp.appticket.get_fair"
                                      << "YES | [] | 'ok'";
    QTest::newRow("fairs transport")
        << "fairs" << QByteArray(R"({"limited":false})") << QByteArray("!transport")
        << "method=sorvan.erp.appticket.get_fair"
        << "NO | [] | '请求超时，请稍后重试'";

    QTest::newRow("fair info")
        << "fair_info" << QByteArray(R"({"ticket":"WX100"})")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"fairtype_name":"购物票","ico_url":"https://img.test/a.png"}})")
        << "method=sorvan.erp.appticket.ticket_fair_info&ticket_no=WX100"
        << "YES | '购物票' | 'https://img.test/a.png' | 'ok'";
    // On a refusal both texts are nil and the server msg is kept.
    QTest::newRow("fair info refused")
        << "fair_info" << QByteArray(R"({"ticket":"WX100"})")
        << QByteArray(R"({"code":8,"msg":"票号不存在"})")
        << "method=sorvan.erp.appticket.ticket_fair_info&ticket_no=WX100"
        << "NO | nil | nil | '票号不存在'";

    // page_total "3" is read as the number 3. An 11-digit phone is masked as "138****5678", while
    // the 10-digit one gives nil. The restart time becomes a number, and 0 when it is missing.
    const QByteArray owners = R"({"code":0,"msg":"ok","data":{"page_total":"3","page_size":20,
        "list":[{"id":42,"contacts_mobile":"13812345678","hztapp_restart_time":"1700000000"},
                {"id":"43","contacts_mobile":"1381234567"}]}})";
    QTest::newRow("my tickets")
        << "my_tickets" << QByteArray(R"({"fair":"12","ticket":"","page":3})") << owners
        << "fair_id=12&method=sorvan.erp.appticket.my_ticket_list&page=3"
        << "YES | 3 | 20 | [{'42','138****5678',1700000000},{'43',nil,0}] | 'ok'";
    // A list that is not an array gives [], and the missing page totals give 0.
    QTest::newRow("my tickets by number")
        << "my_tickets" << QByteArray(R"({"fair":"12","ticket":"WX1","page":1})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"list":"none"}})")
        << "fair_id=12&method=sorvan.erp.appticket.my_ticket_list&page=1&ticket_no=WX1"
        << "YES | 0 | 0 | [] | 'ok'";
    // This row expects "none" rather than a YES/NO line: for this session-ending code no formatted
    // completion is expected.
    QTest::newRow("my tickets session end")
        << "my_tickets" << QByteArray(R"({"fair":"12","page":1})")
        << QByteArray(R"({"code":"1007","msg":"帐号已停用"})")
        << "fair_id=12&method=sorvan.erp.appticket.my_ticket_list&page=1"
        << "none";

    // super_id 7 comes back as '7' and ticket_price as '50'; the middle two fields are nil because
    // the answer lacks them.
    QTest::newRow("add ticket sends the caller's dictionary")
        << "add_ticket"
        << QByteArray(R"({"params":{"method":"sorvan.erp.super.add_super_ticket","fair_id":"12",
              "ticket_no":"WX1","owner_name":"王五","pay_state":"0","paper":"1","channel_activity_id":null}})")
        << QByteArray(R"({"code":0,"msg":"添加成功","data":{"ticket_price":"50","super_id":7}})")
        << "fair_id=12&method=sorvan.erp.super.add_super_ticket&owner_name=王五&paper=1&"
           "pay_state=0&ticket_no=WX1"
        << "YES | {'7',nil,nil,'50'} | '添加成功'";
    QTest::newRow("new customer, caller's method")
        << "new_customer" << QByteArray(R"({"params":{"method":"sorvan.erp.x.y","a":"1"}})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"ticket_id":5,"fair_id":"12"}})")
        << "a=1&method=sorvan.erp.x.y"
        << "YES | '5' | '12' | 'ok'";

    // A numeric order_id is turned into the text '900001'.
    QTest::newRow("prepay order id as text")
        << "prepay"
        << QByteArray(R"({"params":{"method":"sorvan.erp.appticket.owner_prepay","fair_id":"12",
              "ticket_id":"5","pay_party":"0","channel":"1"}})")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"qr_code":"https://pay.test/q?o=1","order_id":900001}})")
        << "channel=1&fair_id=12&method=sorvan.erp.appticket.owner_prepay&pay_party=0&"
           "ticket_id=5"
        << "YES | 'https://pay.test/q?o=1' | '900001' | 'ok'";
    // A missing order_id gives '(null)' here, not nil.
    QTest::newRow("prepay refresh without order id")
        << "prepay_refresh"
        << QByteArray(
               R"({"params":{"method":"sorvan.erp.appticket.refresh_qrcode","order_id":"900001","pay_party":"1"}})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"qr_code":"Q2"}})")
        << "method=sorvan.erp.appticket.refresh_qrcode&order_id=900001&pay_party=1"
        << "YES | 'Q2' | '(null)' | 'ok'";
    QTest::newRow("prepay refresh refused")
        << "prepay_refresh"
        << QByteArray(
               R"({"params":{"method":"sorvan.erp.appticket.refresh_qrcode","order_id":"1"}})")
        << QByteArray(R"({"code":3,"msg":"订单已关闭"})")
        << "method=sorvan.erp.appticket.refresh_qrcode&order_id=1"
        << "NO | nil | nil | '订单已关闭'";

    const QByteArray orders = R"({"orders":"1,2,3"})";
    const QString paySent = u"method=sorvan.erp.appticket.get_order_pay_state&order_id=1,2,3"_s;
    // The first paid entry wins: oid 2 with pay_state 1 is picked over oid 1 before it, and its
    // pay_time is kept.
    QTest::newRow("pay state: the first paid order")
        << "pay_state" << orders
        << QByteArray(R"({"code":0,"msg":"ok","data":[{"oid":1,"pay_state":"0","pay_time":""},
              {"oid":2,"pay_state":1,"pay_time":"2024-01-01 10:00"},{"oid":3,"pay_state":"0"}]})")
        << paySent << "YES | '2' | '1' | '2024-01-01 10:00' | 'ok'";
    // When no entry is paid, the last one is reported (oid 3, state 2). Its missing pay_time gives
    // nil.
    QTest::newRow("pay state: none paid gives the last")
        << "pay_state" << orders
        << QByteArray(
               R"({"code":0,"msg":"ok","data":[{"oid":"1","pay_state":"0"},{"oid":"3","pay_state":"2"}]})")
        << paySent << "YES | '3' | '2' | nil | 'ok'";
    // An empty list, or data that is not a list (next row), gives three nils but still YES.
    QTest::newRow("pay state: no order")
        << "pay_state" << orders << QByteArray(R"({"code":0,"msg":"ok","data":[]})") << paySent
        << "YES | nil | nil | nil | 'ok'";
    QTest::newRow("pay state: data not a list")
        << "pay_state" << orders << QByteArray(R"({"code":0,"msg":"ok","data":{"oid":"1"}})")
        << paySent << "YES | nil | nil | nil | 'ok'";
    QTest::newRow("pay state: transport")
        << "pay_state" << orders << QByteArray("!transport") << paySent
        << "NO | nil | nil | nil | '请求超时，请稍后重试'";

    QTest::newRow("settlement")
        << "settlement" << QByteArray(R"({"fair":"12","ids":"5"})")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"ali_param":"app_id=1","order_id":77,"ali_my_no":"M1"}})")
        << "fair_id=12&method=sorvan.erp.super.super_settlement&super_ids=5"
        << "YES | 'app_id=1' | '77' | 'M1' | 'ok'";
    QTest::newRow("cancel") << "cancel" << QByteArray(R"({"ticket":"WX1"})")
                            << QByteArray(R"({"code":0,"msg":"已取消"})")
                            << "method=sorvan.erp.super.super_cancel_pay&ticket_no=WX1"
                            << "YES | '已取消'";

    // A channel with no "channels" key gives an empty nested list.
    QTest::newRow("channels")
        << "channels" << QByteArray("{}")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"activity":[{"id":3,"activity_name":"送雨伞"}],
              "channel":[{"id":1,"name":"线上","channels":[{"id":11,"channel_code":"C11"}]},
                         {"id":2,"name":"线下"}]}})")
        << "method=sorvan.erp.super.get_channel"
        << "YES | [{'3','送雨伞'}] | [{'1','线上',[{'11','C11'}]},{'2','线下',[]}] | 'ok'";
    QTest::newRow("channels empty")
        << "channels" << QByteArray("{}") << QByteArray(R"({"code":0,"msg":"ok","data":{}})")
        << "method=sorvan.erp.super.get_channel"
        << "YES | [] | [] | 'ok'";

    QTest::newRow("sources: the request's method wins")
        << "sources"
        << QByteArray(R"({"params":{"method":"sorvan.erp.other","current":"1","rowCount":"30"}})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"rows":[{"id":4,"name":"小区推广"}]}})")
        << "current=1&method=sorvan.erp.channel.sel_channel_type&rowCount=30"
        << "YES | [{'4','小区推广'}] | 'ok'";
    QTest::newRow("source channels")
        << "source_channels"
        << QByteArray(R"({"params":{"current":"1","type_id":"4","rowCount":"30"}})")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"rows":[{"id":9,"type_id":4,"channel_code":"A9","name":"东区"}]}})")
        << "current=1&method=sorvan.erp.channel.sel_channel_list&rowCount=30&type_id=4"
        << "YES | [{'9','4','A9','东区'}] | 'ok'";
    // An "&" inside a param value is refused before sending, so the expected sent text is empty.
    QTest::newRow("source channels refused locally")
        << "source_channels" << QByteArray(R"({"params":{"type_id":"4&current=2"}})")
        << QByteArray(R"({"code":0})") << ""
        << "NO | [] | '不能包含字符&'";

    QTest::newRow("virtual number")
        << "virtual" << QByteArray(R"({"phone":"13812345678"})")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"virtualNum":"17000000001","bindId":88,"platform":"ax"}})")
        << "method=sorvan.erp.super.getVirtualNum&phone=13812345678"
        << "YES | '17000000001' | '88' | 'ax' | 'ok'";
    // The value is a flag and is formatted as YES or NO after the ok flag.
    QTest::newRow("unbind sends the binding only")
        << "unbind" << QByteArray(R"({"bindId":"88","platform":"ax"})")
        << QByteArray(R"({"code":0,"msg":"已解绑"})")
        << "bindId=88&method=sorvan.erp.super.delVirtualNum"
        << "YES | YES | '已解绑'";
    QTest::newRow("unbind refused") << "unbind" << QByteArray(R"({"bindId":"88"})")
                                    << QByteArray(R"({"code":1,"msg":"绑定不存在"})")
                                    << "bindId=88&method=sorvan.erp.super.delVirtualNum"
                                    << "NO | NO | '绑定不存在'";
}

void TestCatalogueSale::operations()
{
    verifyOperationRow(saleOperation);
}

void TestCatalogueSale::fairInfoLookUpCanBeCancelled()
{
    CatalogueFixture f;
    testsupport::FakeErpTransport::Answer late;
    late.body = R"({"code":0,"msg":"ok","data":{"fairtype_name":"购物票"}})";
    late.delayMs = 1000;
    // The late answer is keyed by method name and held back 1000 ms on the fake clock.
    f.fake.answer(QStringLiteral("sorvan.erp.appticket.ticket_fair_info"), late);

    QStringList results;
    // The request returns its QNetworkReply, and the QPointer clears itself if the reply is
    // deleted.
    QPointer<QNetworkReply> first = KMBaseReq::customerReqForTicket_fair_infoWithTicketNum(
        QStringLiteral("WX1"), qApp, [&results](const auto &reply) {
            results << completion(reply.ok, reply.value.first, reply.message);
        });
    QVERIFY(first);
    QPointer<QNetworkReply> second = KMBaseReq::customerReqForTicket_fair_infoWithTicketNum(
        QStringLiteral("WX12"), qApp, [&results](const auto &reply) {
            results << completion(reply.ok, reply.value.first, reply.message);
        });
    // The abort reports synchronously: the failure, with the timeout message, is in results before
    // any event is processed.
    first->abort();
    QCOMPARE(results, QStringList{u"NO | nil | '请求超时，请稍后重试'"_s});
    // Releases the held answer, so the second look-up completes with the answered fare type.
    f.clock.advance(1000);
    QTRY_COMPARE(results.size(), 2);
    QCOMPARE(results.last(), QStringLiteral("YES | '购物票' | 'ok'"));
    // After one more event pass the count is still 2: the aborted first request does not complete
    // a second time.
    QTest::qWait(0);
    QCOMPARE(results.size(), 2);
}

QTEST_GUILESS_MAIN(TestCatalogueSale)
#include "tst_catalogue_sale.moc"
