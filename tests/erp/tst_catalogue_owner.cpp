/*
 * Runs the owner-record, community and map-search entry points against a fake transport, and
 * compares what they send and report with table rows. ownerOperation maps an operation name to a
 * lambda that calls the entry point with qApp as receiver and formats the reply through
 * completion(). An unknown name yields an empty function. operations hands that factory to
 * verifyOperationRow; mapLookUps runs it directly and also checks the GET URL, log lines and
 * headers. placeSearchEncodesEachValue checks that separator characters survive query encoding.
 */
#include "CatalogueFixture.h"
#include "KMCustomerReq.h"
#include "KMMapReq.h"
#include "KMUser.h"

#include <QNetworkRequest>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

using Done = std::function<void(QString)>;

// Each lambda reads its arguments from the row's decoded input map. Using qApp as receiver keeps
// the receiver alive for the whole run.
std::function<void(Done)> ownerOperation(const QString &op, const QVariantMap &in)
{
    if (op == u"owner"_s)
        return [in](Done done) {
            KMBaseReq::customerReqForGetUserInfo(
                textArg(in, "id"), qApp, [done](const auto &reply) {
                    // The reply's fields go to completion() in the order the result column prints
                    // them: flag, value, message.
                    done(completion(reply.ok, reply.value, reply.message));
                });
        };
    if (op == u"update"_s)
        return [in](Done done) {
            // Passes the whole params map. The 'update' row shows that a 'method' inside it is
            // replaced by set_owner_info in what is sent.
            KMBaseReq::customerReqForUpdateUserInfo(
                mapArg(in, "params"), qApp,
                [done](const auto &reply) { done(completion(reply.ok, reply.message)); });
        };
    if (op == u"options"_s)
        return [](Done done) {
            KMBaseReq::customerReqForUserInfoPublicConfigWithFinishBlock(
                qApp, [done](const auto &reply) {
                    // Five option lists follow the message. The sorted-progress row expects
                    // progress as single-pair objects ordered numerically (1, 2, 3, 10), where a
                    // text sort would put 10 before 2.
                    done(completion(reply.ok, reply.message, reply.value.ageGroup,
                                    reply.value.houseTerm, reply.value.progress, reply.value.urgent,
                                    reply.value.sex));
                });
        };
    if (op == u"gardens"_s)
        return [in](Done done) {
            // The page number is sent as 'current' and the key as 'jp'. The rows also show a fixed
            // rowCount of 20.
            KMBaseReq::customerReqForGardenSearch(
                textArg(in, "key"), in.value(u"page"_s).toInt(), qApp, [done](const auto &reply) {
                    done(completion(reply.ok, reply.message, reply.value));
                });
        };
    if (op == u"garden_add"_s)
        return [in](Done done) {
            // The rows show the point argument sent as map_point.
            KMBaseReq::customerReqForGardenAdd(
                textArg(in, "name"), textArg(in, "addr"), textArg(in, "point"), qApp,
                [done](const auto &reply) {
                    done(completion(reply.ok, reply.message, reply.value));
                });
        };
    if (op == u"nearby"_s)
        return [in](Done done) {
            // The input's lat and lng build the coordinate. The expected URL writes it as lat,lng
            // with six decimals.
            const KMCoordinate at{in.value(u"lat"_s).toDouble(), in.value(u"lng"_s).toDouble()};
            KMBaseReq::other_requestForPoiSearchWithLocationCoorDinate(
                at, qApp, [done](const auto &reply) {
                    // Order is flag, all places, current place, city, message.
                    done(completion(reply.ok, reply.value.places, reply.value.current,
                                    reply.value.city, reply.message));
                });
        };
    if (op == u"search"_s)
        return [in](Done done) {
            KMBaseReq::other_requestforSearchWithCity(
                textArg(in, "city"), textArg(in, "key"), in.value(u"count"_s).toInt(), qApp,
                [done](const auto &reply) {
                    done(completion(reply.ok, reply.value, reply.message));
                });
        };
    return {};
}

} // namespace

class TestCatalogueOwner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void operations_data();
    void operations();
    void mapLookUps_data();
    void mapLookUps();
    void placeSearchEncodesEachValue_data();
    void placeSearchEncodesEachValue();
};

void TestCatalogueOwner::operations_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("result");

    // Columns are op name, input JSON, the fake's answer body, the expected form body (its keys
    // listed alphabetically) and the formatted result.
    QTest::newRow("owner record")
        << "owner" << QByteArray(R"({"id":"C7"})")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"id":99,"contacts_name":"赵六","xiaoqu_id":31,"update_time":1700000000}})")
        << "contacts_id=C7&method=sorvan.erp.xiaoqu.get_owner_main_info"
        << "YES | {'赵六','31','1700000000'} | 'ok'";
    // A non-zero code gives NO, a nil value and the server's message.
    QTest::newRow("owner record refused")
        << "owner" << QByteArray(R"({"id":"C7"})") << QByteArray(R"({"code":9,"msg":"无此业主"})")
        << "contacts_id=C7&method=sorvan.erp.xiaoqu.get_owner_main_info"
        << "NO | nil | '无此业主'";
    // The input's method 'x' is dropped, and the sent body carries set_owner_info instead.
    QTest::newRow("update: the request's method wins")
        << "update"
        << QByteArray(
               R"({"params":{"method":"x","contacts_id":"C7","xiaoqu_id":"31","progress_str":"1,2"}})")
        << QByteArray(R"({"code":0,"msg":"保存成功"})")
        << "contacts_id=C7&method=sorvan.erp.xiaoqu.set_owner_info&progress_str=1,2&xiaoqu_id=31"
        << "YES | '保存成功'";
    QTest::newRow("options with progress sorted")
        << "options" << QByteArray("{}")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"age_group":["20-30","30-40"],"house_term":["期房"],
              "progress":{"3":"硬装","1":"未开工","10":"完工","2":"设计"},"urgent":["急"],"sex":["男","女"]}})")
        << "method=sorvan.erp.xiaoqu.get_pub_data"
        << R"(YES | 'ok' | ["20-30","30-40"] | ["期房"] | [{"1":"未开工"},{"2":"设计"},{"3":"硬装"},{"10":"完工"}] | ["急"] | ["男","女"])";
    QTest::newRow("options without progress")
        << "options" << QByteArray("{}") << QByteArray(R"({"code":0,"msg":"ok","data":{}})")
        << "method=sorvan.erp.xiaoqu.get_pub_data"
        << "YES | 'ok' | [] | [] | [] | [] | []";
    // An answer of '!transport' makes the fake fail the transfer. The result then shows a fixed
    // message and five empty lists.
    QTest::newRow("options transport") << "options" << QByteArray("{}") << QByteArray("!transport")
                                       << "method=sorvan.erp.xiaoqu.get_pub_data"
                                       << "NO | '请求超时，请稍后重试' | [] | [] | [] | [] | []";
    QTest::newRow("gardens page 2")
        << "gardens" << QByteArray(R"({"key":"xhy","page":2})")
        << QByteArray(
               R"({"code":0,"msg":"ok","data":{"rows":[{"id":31,"name":"西湖苑","area_code_name":"西湖区"}]}})")
        << "current=2&jp=xhy&method=sorvan.erp.xiaoqu.get_sel_list&rowCount=20"
        << "YES | 'ok' | [{'31','西湖苑','西湖区'}]";
    QTest::newRow("gardens none")
        << "gardens" << QByteArray(R"({"key":"zz","page":1})")
        << QByteArray(R"({"code":0,"msg":"ok","data":{"rows":[]}})")
        << "current=1&jp=zz&method=sorvan.erp.xiaoqu.get_sel_list&rowCount=20"
        << "YES | 'ok' | []";
    // The added community's id comes from the answer and its name from the input.
    QTest::newRow("garden add")
        << "garden_add"
        << QByteArray(R"({"name":"新苑","addr":"文一路1号","point":"120.100000,30.200000"})")
        << QByteArray(R"({"code":0,"msg":"添加成功","data":{"id":57}})")
        << "addr=文一路1号&map_point=120.100000,30.200000&method=sorvan.erp.xiaoqu.add&name=新苑"
        << "YES | '添加成功' | {'57','新苑',nil}";
    // A refusal leaves every field of the value nil.
    QTest::newRow("garden add refused")
        << "garden_add" << QByteArray(R"({"name":"新苑","addr":"a","point":"1,2"})")
        << QByteArray(R"({"code":5,"msg":"已存在"})")
        << "addr=a&map_point=1,2&method=sorvan.erp.xiaoqu.add&name=新苑"
        << "NO | '已存在' | {nil,nil,nil}";
}

void TestCatalogueOwner::operations()
{
    verifyOperationRow(ownerOperation);
}

void TestCatalogueOwner::mapLookUps_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("result");

    // Chosen so the coordinates print exactly to six decimals: 30.25 becomes 30.250000 and 120.125
    // becomes 120.125000.
    const QByteArray here = R"({"lat":30.25,"lng":120.125})";
    const QString nearbyUrl = u"https://map.test/geocoder/v2/?location=30.250000,120.125000&"
                              "output=json&pois=1&ak=MAPKEY0123456789&mcode=com.sorvan.kemo"_s;
    // Point coordinates arrive as numbers or as strings, and both are read. y becomes latitude and
    // x longitude, so x 120.1, y 30.2 prints as 30.2 then 120.1, at full double precision.
    QTest::newRow("nearby with places")
        << "nearby" << here
        << QByteArray(
               R"({"status":0,"result":{"formatted_address":"","addressComponent":{"city":"杭州市"},
              "pois":[{"name":"西湖苑","addr":"文一路","point":{"x":120.1,"y":30.2}},
                      {"name":"东湖苑","addr":"文二路","point":{"x":"120.3","y":"30.4"}}]}})")
        << nearbyUrl
        << "YES | [{'西湖苑','文一路',30.199999999999999,120.09999999999999},"
           "{'东湖苑','文二路',30.399999999999999,120.3}] | {'西湖苑','文一路',30.199999999999999,"
           "120.09999999999999} | '杭州市' | nil";
    // A status given as the string "0" still counts as success. With no pois, the formatted
    // address becomes the single place and the current place, at the requested coordinates.
    QTest::newRow("nearby by the address alone")
        << "nearby" << here
        << QByteArray(
               R"({"status":"0","result":{"formatted_address":"浙江省杭州市文三路","addressComponent":{"city":"杭州市"}}})")
        << nearbyUrl
        << "YES | [{'浙江省杭州市文三路','浙江省杭州市文三路',30.25,120.125}] | "
           "{'浙江省杭州市文三路','浙江省杭州市文三路',30.25,120.125} | '杭州市' | nil";
    // With both an address and pois, the pois fill the list and the address fills only the current
    // place. Without addressComponent, the city is nil.
    QTest::newRow("nearby address with places is current only")
        << "nearby" << here
        << QByteArray(
               R"({"status":0,"result":{"formatted_address":"文三路","pois":[{"name":"A","addr":"B","point":{"x":1,"y":2}}]}})")
        << nearbyUrl << "YES | [{'A','B',2,1}] | {'文三路','文三路',30.25,120.125} | nil | nil";
    // A non-zero status, a non-JSON body and a transport failure all give the same fixed message
    // and empty results.
    QTest::newRow("nearby status 1")
        << "nearby" << here << QByteArray(R"({"status":1,"message":"ak无效"})") << nearbyUrl
        << "NO | [] | nil | nil | '获取周边信息失败，请稍后重试'";
    QTest::newRow("nearby not json") << "nearby" << here << QByteArray("<html>") << nearbyUrl
                                     << "NO | [] | nil | nil | '获取周边信息失败，请稍后重试'";
    QTest::newRow("nearby transport") << "nearby" << here << QByteArray("!transport") << nearbyUrl
                                      << "NO | [] | nil | nil | '获取周边信息失败，请稍后重试'";

    const QByteArray query = R"({"city":"杭州市","key":"西湖","count":20})";
    // Query values go out as percent-encoded UTF-8.
    const QString searchUrl =
        u"https://map.test/place/v2/search?q=%E8%A5%BF%E6%B9%96&region=%E6%9D%AD%E5%B7%9E%E5%B8%82&"
        "page_size=20&scope=1&output=json&ak=MAPKEY0123456789&mcode=com.sorvan.kemo"_s;
    QTest::newRow("search")
        << "search" << query
        << QByteArray(
               R"({"status":0,"results":[{"name":"西湖","address":"西湖区","location":{"lat":30.25,"lng":120.14}}]})")
        << searchUrl << "YES | [{'西湖','西湖区',30.25,120.14}] | nil";
    // A success with no results field gives YES and an empty list.
    QTest::newRow("search nothing found")
        << "search" << query << QByteArray(R"({"status":"0"})") << searchUrl << "YES | [] | nil";
    QTest::newRow("search status 2")
        << "search" << query << QByteArray(R"({"status":2,"message":"参数错误"})") << searchUrl
        << "NO | [] | '获取周边信息失败，请稍后重试'";
    QTest::newRow("search transport") << "search" << query << QByteArray("!transport") << searchUrl
                                      << "NO | [] | '获取周边信息失败，请稍后重试'";
}

void TestCatalogueOwner::mapLookUps()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, answer);
    QFETCH(QString, url);
    QFETCH(QString, result);

    CatalogueFixture f;
    f.answerWith(answer);
    // Read before the call, so the end of the test can show that the map request carries a
    // different user agent.
    const QString appAgent = kemoUser()->getUserAgent();
    QVERIFY(!appAgent.isEmpty());
    testsupport::RecordingLogger log;
    QCOMPARE(f.run(ownerOperation(op, inputOf(input))), result);
    // A place search the service refused leaves a line with its message; a
    // transport failure leaves its cause, without the query.
    QStringList expectedLog;
    // Only a refused search logs the service's message. A refused nearby look-up logs nothing.
    if (op == u"search"_s && answer.contains("status\":2"))
        expectedLog << QStringLiteral("搜索位置错误=参数错误");
    // A transport failure logs the URL cut at '?', so the query never reaches the log.
    if (answer == "!transport")
        expectedLog << QStringLiteral("request to %1 failed: TimeoutError")
                           .arg(url.section(QLatin1Char('?'), 0, 0));
    QCOMPARE(log.lines(), expectedLog);
    QCOMPARE(f.callCount(), 1);
    const testsupport::RecordedErpCall &call = f.fake.lastCall();
    QCOMPARE(call.httpMethod, QByteArray("GET"));
    // Compares the encoded URL, so both parameter order and percent-encoding are checked.
    QCOMPARE(QString::fromUtf8(call.url.toEncoded()), url);
    // A map look-up carries nothing of the app's ERP identity.
    QVERIFY(call.request.header(QNetworkRequest::UserAgentHeader).toString() != appAgent);
    QVERIFY(call.body.isEmpty());
    // No map reply, even a failing one, may trigger a login switch.
    QCOMPARE(f.env.delegate.loginSwitches, 0);
}

void TestCatalogueOwner::placeSearchEncodesEachValue_data()
{
    QTest::addColumn<QString>("keyword");
    // Each keyword holds characters that would break an unencoded query: separators, '+' read as a
    // space, '#' starting a fragment, or '%' starting an escape.
    QTest::newRow("ampersand and equals") << "A&B=C";
    QTest::newRow("plus and hash") << "1+1#2";
    QTest::newRow("spaces and percent") << "西湖 银泰 100%";
}

void TestCatalogueOwner::placeSearchEncodesEachValue()
{
    QFETCH(QString, keyword);
    CatalogueFixture f;
    f.answerWith(R"({"status":0,"results":[]})");
    // The city contains '&' too, so both q and region are tested.
    QCOMPARE(f.run(ownerOperation(
                 u"search"_s, {{u"city"_s, u"杭州&市"_s}, {u"key"_s, keyword}, {u"count"_s, 5}})),
             QStringLiteral("YES | [] | nil"));
    // Reading each value back fully decoded shows it went out as one whole item.
    const QUrlQuery query(f.fake.lastCall().url);
    QCOMPARE(query.queryItemValue(u"q"_s, QUrl::FullyDecoded), keyword);
    QCOMPARE(query.queryItemValue(u"region"_s, QUrl::FullyDecoded), QStringLiteral("杭州&市"));
    // The count arrives unchanged as page_size.
    QCOMPARE(query.queryItemValue(u"page_size"_s), QStringLiteral("5"));
}

// Runs without a GUI application object. The moc file is included because the class is declared in
// this source.
QTEST_GUILESS_MAIN(TestCatalogueOwner)
#include "tst_catalogue_owner.moc"
