/*
 * Tests the customer requests of KMCustomerReq against the demo data: ticket sale and deposit
 * payment, channel lists, owner records, communities and virtual numbers. As in the check-ticket
 * tests, each function in the anonymous namespace wraps one KMBaseReq call as an Operation. Its
 * callback reports ok, the message and a JSON object, and registration builds the new-owner form
 * that the sale calls send. everyOperationAnswers checks each operation once. The later slots
 * chain sale, payment, cancellation and record changes, checking what the server keeps between
 * calls.
 */
#include "KMCustomerReq.h"
#include "SandboxCatalogueTest.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace sandboxcatalogue;

namespace {

// The owner record of the lists is the support's; this file's own overloads
// would hide it.
using sandboxcatalogue::toJson;

// Converts an owner record for ownerRecord, with every field going through textsOf under the
// model's own name. The tests read dates such as submit_house_time and update_time from it as text
// holding Unix seconds.
QJsonObject toJson(const KMCustomerEditModel &m)
{
    return textsOf({{"contacts_name", m.contacts_name},
                    {"contacts_mobile", m.contacts_mobile},
                    {"state", m.state},
                    {"sex", m.sex},
                    {"age", m.age},
                    {"marry", m.marry},
                    {"car", m.car},
                    {"lover", m.lover},
                    {"residence", m.residence},
                    {"custom_location", m.custom_location},
                    {"mail_addr", m.mail_addr},
                    {"contacts_id", m.contacts_id},
                    {"xiaoqu_id", m.xiaoqu_id},
                    {"xiaoqu_name", m.xiaoqu_name},
                    {"xiaoqu_addr", m.xiaoqu_addr},
                    {"map_point", m.map_point},
                    {"submit_house_time", m.submit_house_time},
                    {"get_house", m.get_house},
                    {"floor", m.floor},
                    {"stage", m.stage},
                    {"plan_time", m.plan_time},
                    {"zhu_time", m.zhu_time},
                    {"progress_str", m.progress_str},
                    {"city_code", m.city_code},
                    {"city_name", m.city_name},
                    {"update_time", m.update_time},
                    {"update_uid", m.update_uid},
                    {"employee_name", m.employee_name},
                    {"urgent", m.urgent}});
}

// limited goes straight to the request, and the catalogue rows expect 3 fairs without it and 2
// with it. count is the list size, stored as a JSON number.
Operation activities(bool limited)
{
    return [=](const Finish &done) {
        KMBaseReq::cutomerReqForActivity(limited, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"count"_s, reply.value.size()},
                  {u"activities"_s, arrayOf(reply.value, [](const KMActivityListModel &a) {
                       return textsOf({{"mId", a.mId},
                                       {"fairtype_id", a.fairtype_id},
                                       {"fair_name", a.fair_name},
                                       {"adcodes", a.adcodes}});
                   })}});
        });
    };
}

// The reply value is a pair: first is the type name, second the icon url.
Operation ticketType(const QString &ticket)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicket_fair_infoWithTicketNum(
            ticket, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     textsOf(
                         {{"fairtype_name", reply.value.first}, {"ico_url", reply.value.second}}));
            });
    };
}

// With a ticket number given, the tests expect that ticket as owners/0. page_total and page_size
// keep their reply types, and each owner goes through the shared toJson brought in above.
Operation myTickets(const QString &fairId, const QString &ticket, int page)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForMyTicketListWithFair_id(
            fairId, ticket, page, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{u"page_total"_s, reply.value.pageTotal},
                      {u"page_size"_s, reply.value.pageSize},
                      {u"owners"_s, arrayOf(reply.value.list,
                                            [](const KMCustomerModel &c) { return toJson(c); })}});
            });
    };
}

// Sends the registration form and reports the new ticket's super_id, fair, number and price.
// super_id is the id that prepay and settlement take later.
Operation addTicket(const QVariantMap &form)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicketAddWithParamer(form, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 textsOf({{"super_id", reply.value.superId},
                          {"fair_id", reply.value.fairId},
                          {"ticket_num", reply.value.ticketNum},
                          {"ticket_price", reply.value.ticketPrice}}));
        });
    };
}

// Sends the same kind of form through another request. In the reply pair, first becomes ticket_id
// and second fair_id.
Operation newCustomer(const QVariantMap &form)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForNewCustomerWithParamer(form, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 textsOf({{"ticket_id", reply.value.first}, {"fair_id", reply.value.second}}));
        });
    };
}

// Requests a deposit QR code for one ticket, with the fair and channel fixed and payParty passed
// as given. The reply pair is the code and its order id.
Operation prepay(const QString &ticketId, const QString &payParty)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicketPrepayCodeWithParamer(
            {{u"method"_s, QStringLiteral("sorvan.erp.appticket.owner_prepay")},
             {u"fair_id"_s, kFair},
             {u"ticket_id"_s, ticketId},
             {u"pay_party"_s, payParty},
             {u"channel"_s, u"1"_s}},
            qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     textsOf({{"qr_code", reply.value.first}, {"order_id", reply.value.second}}));
            });
    };
}

// Asks for a fresh code for an existing order. paidDepositShowsPaid expects a different order id
// back, so the refresh yields a new order.
Operation refreshQr(const QString &orderId, const QString &payParty)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicketPrepayCodeRefreshWithParamer(
            {{u"method"_s, QStringLiteral("sorvan.erp.appticket.refresh_qrcode")},
             {u"order_id"_s, orderId},
             {u"pay_party"_s, payParty}},
            qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     textsOf({{"qr_code", reply.value.first}, {"order_id", reply.value.second}}));
            });
    };
}

// orderIds is a comma-joined list. triple builds an object from three name and value pairs, here
// the order id, its pay state and its pay time. The tests expect the last id of the list to come
// back.
Operation payState(const QString &orderIds)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForOrderPayStateWithOrder_ids(
            orderIds, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     triple("oid", reply.value.first, "pay_state", reply.value.second, "pay_time",
                            reply.value.third));
            });
    };
}

// Always settles within kFair. The reply's three parts become ali_param, order_id and ali_my_no,
// and the new order id joins the list that payState is asked about.
Operation settlement(const QString &ticketId)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicketSettlementWithFair_id(
            kFair, ticketId, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     triple("ali_param", reply.value.first, "order_id", reply.value.second,
                            "ali_my_no", reply.value.third));
            });
    };
}

// Cancels by ticket number, not by ticket id; only ok and the message come back.
Operation cancelPay(const QString &ticket)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForCancelTicketWithTicket_no(
            ticket, qApp, [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

// Reads the gift activities and the channel types in one reply: first holds the activities, second
// the types.
Operation channels()
{
    return [](const Finish &done) {
        KMBaseReq::customerReqForChannelFinishRequest(qApp, [done](const auto &reply) {
            // Kept as a named lambda so the types array can use it; each type carries its own
            // array of channels.
            const auto type = [](const KMChannelTypeModel &t) {
                QJsonObject object = textsOf({{"mId", t.mId}, {"name", t.name}, {"note", t.note}});
                object.insert(QStringLiteral("channels"),
                              arrayOf(t.channelDataList, [](const KMChannelDataModel &c) {
                                  return textsOf({{"mId", c.mId},
                                                  {"name", c.name},
                                                  {"note", c.note},
                                                  {"channel_code", c.channel_code}});
                              }));
                return object;
            };
            done(reply.ok, reply.message,
                 {{u"activities"_s, arrayOf(reply.value.first,
                                            [](const KMGiftActivityModel &a) {
                                                return textsOf(
                                                    {{"mId", a.mId},
                                                     {"activity_name", a.activity_name},
                                                     {"activity_note", a.activity_note}});
                                            })},
                  {u"types"_s, arrayOf(reply.value.second, type)}});
        });
    };
}

// page is sent as the text of current, with 30 rows per page. The second-page row expects entries
// at indexes 0 and 3 there.
Operation sources(int page)
{
    return [=](const Finish &done) {
        KMBaseReq::getChannelTypesWithParamer(
            {{u"current"_s, QString::number(page)}, {u"rowCount"_s, u"30"_s}}, qApp,
            [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{u"sources"_s, arrayOf(reply.value, [](const SVSourceItem &s) {
                           return textsOf({{"sourceId", s.sourceId}, {"name", s.name}});
                       })}});
            });
    };
}

// Like sources, but limited to one channel type; the second-page row expects entries at indexes 0
// and 4.
Operation sourceChannels(const QString &typeId, int page)
{
    return [=](const Finish &done) {
        KMBaseReq::getChannelItemsWithParamer(
            {{u"current"_s, QString::number(page)},
             {u"type_id"_s, typeId},
             {u"rowCount"_s, u"30"_s}},
            qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{u"channels"_s, arrayOf(reply.value, [](const SVChannelItem &c) {
                           return textsOf({{"channelId", c.channelId},
                                           {"typeId", c.typeId},
                                           {"channelCode", c.channelCode},
                                           {"name", c.name}});
                       })}});
            });
    };
}

// Binds a virtual number to a phone. The reply's three parts are the number, the bind id and the
// platform, and release needs the last two.
Operation virtualNumber(const QString &phone)
{
    return [=](const Finish &done) {
        KMBaseReq::getVirtualNumForPhone(phone, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 triple("virtualNum", reply.value.first, "bindId", reply.value.second, "platform",
                        reply.value.third));
        });
    };
}

// flag is the reply value as given. virtualNumberIsReleasedOnce expects it true on the first
// release and false on the second.
Operation releaseVirtualNumber(const QString &bindId, const QString &platform)
{
    return [=](const Finish &done) {
        KMBaseReq::unBindVirtualNumForId(bindId, platform, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {{u"flag"_s, reply.value}});
        });
    };
}

// A reply without a record reports an empty object, so the field checks fail instead of
// dereferencing a null value.
Operation ownerRecord(const QString &contactsId)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForGetUserInfo(contactsId, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, reply.value ? toJson(*reply.value) : QJsonObject());
        });
    };
}

// Sends the change map as given, so the caller must put contacts_id in it, as both callers do.
Operation changeOwner(const QVariantMap &change)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForUpdateUserInfo(
            change, qApp, [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

// The five lists are passed on as the reply holds them, not through textsOf. The catalogue row
// therefore compares whole arrays, with progress as an array of one-key objects.
Operation optionLists()
{
    return [](const Finish &done) {
        KMBaseReq::customerReqForUserInfoPublicConfigWithFinishBlock(
            qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{u"age_group"_s, reply.value.ageGroup},
                      {u"house_term"_s, reply.value.houseTerm},
                      {u"progress"_s, reply.value.progress},
                      {u"urgent"_s, reply.value.urgent},
                      {u"sex"_s, reply.value.sex}});
            });
    };
}

// Searches by key and page. The catalogue row uses a short letter key and newCommunityIsFound the
// leading part of a name.
Operation communities(const QString &key, int page)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForGardenSearch(key, page, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"communities"_s, arrayOf(reply.value, [](const KMGardenModel &g) {
                       return textsOf({{"mId", g.mId},
                                       {"name", g.name},
                                       {"addr", g.addr},
                                       {"area_code_name", g.area_code_name},
                                       {"jp", g.jp}});
                   })}});
        });
    };
}

// id is the reply's mId; newCommunityIsFound reads it through toVariant.
Operation addCommunity(const QString &name, const QString &addr, const QString &point)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForGardenAdd(name, addr, point, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, textsOf({{"id", reply.value.mId}}));
        });
    };
}

// As the new-owner form fills it; an electronic ticket may go without a number.
QVariantMap registration(const QString &ticket, const QString &phone, const QString &payState)
{
    // Only the ticket, the phone and pay_state vary per call. The fair, owner name, venue, method,
    // channel type, channel code and activity are the same for every registration.
    QVariantMap form{{u"fair_id"_s, kFair},
                     {u"owner_name"_s, QStringLiteral("新业主")},
                     {u"owner_phone"_s, phone},
                     {u"ticket_address"_s, QStringLiteral("杭州国际博览中心")},
                     {u"method"_s, QStringLiteral("sorvan.erp.super.add_super_ticket")},
                     {u"pay_state"_s, payState},
                     {u"channel_type"_s, u"31"_s},
                     {u"channel_code"_s, u"XQ3101"_s},
                     {u"paper"_s, ticket.isEmpty() ? u"2"_s : u"1"_s},
                     {u"channel_activity_id"_s, u"41"_s}};
    // With no ticket, ticket_no is left out entirely rather than sent empty, and paper above
    // becomes "2". unpaidElectronicTicketCanBeCancelled then reads back the number the server
    // assigned.
    if (!ticket.isEmpty())
        form.insert(QStringLiteral("ticket_no"), ticket);
    return form;
}

} // namespace

// Ticket sale, deposits, channels, owner records, communities and virtual
// numbers (KMCustomerReq).
class TestSandboxCatalogueCustomer : public SandboxCatalogueTest
{
    Q_OBJECT

private slots:
    // Reads first: the demo data as shipped.
    void everyOperationAnswers_data();
    void everyOperationAnswers();

    // What the screens rely on the server to remember.
    void registrationAsksForTheDepositByPayState_data();
    void registrationAsksForTheDepositByPayState();
    void paidDepositShowsPaid();
    void unpaidElectronicTicketCanBeCancelled();
    void newOwnerRecordLeavesUnknownFieldsOut();
    void ownerRecordChangeReadsBack_data();
    void ownerRecordChangeReadsBack();
    void newCommunityIsFound();
    void virtualNumberIsReleasedOnce();
};

// Rows have the same columns as the check-ticket catalogue: the operation, the paths it must
// report and the values at given paths.
void TestSandboxCatalogueCustomer::everyOperationAnswers_data()
{
    addOperationColumns();

    QTest::newRow("appticket.get_fair")
        << activities(false)
        << each(u"activities/*/"_s, {u"mId"_s, u"fairtype_id"_s, u"fair_name"_s, u"adcodes"_s})
        << QJsonObject{{u"count"_s, 3}};
    QTest::newRow("appticket.get_fair limited")
        << activities(true) << each(u"activities/*/"_s, {u"mId"_s, u"fair_name"_s})
        << QJsonObject{{u"count"_s, 2}};
    QTest::newRow("appticket.ticket_fair_info")
        << ticketType(u"KM26030001"_s) << QStringList{u"fairtype_name"_s, u"ico_url"_s}
        << QJsonObject{};
    // Checks the first page of the fair's owners. page_size 8 and hztappRestartTime are compared
    // as JSON numbers, not as text.
    QTest::newRow("appticket.my_ticket_list")
        << myTickets(kFair, QString(), 1)
        << QStringList{u"page_total"_s, u"page_size"_s} +
               each(u"owners/*/"_s, {u"mId"_s, u"fair_id"_s, u"contacts_id"_s, u"ticket_num"_s,
                                     u"contacts_name"_s, u"contacts_mobile"_s, u"send_time"_s,
                                     u"fairtype_id"_s, u"ico_url"_s, u"ticket_address"_s,
                                     u"fair_str"_s, u"s_employee_dep"_s, u"hztappRestartTime"_s})
        << QJsonObject{{u"page_size"_s, 8}, {u"owners/0/hztappRestartTime"_s, 1767225600.0}};
    // Registers KM26038101 through newCustomer; only ticket_id and fair_id come back, with the
    // fair expected to be kFair.
    QTest::newRow("new customer (caller's method)")
        << newCustomer(registration(u"KM26038101"_s, u"13712348101"_s, u"0"_s))
        << QStringList{u"ticket_id"_s, u"fair_id"_s} << QJsonObject{{u"fair_id"_s, kFair}};
    QTest::newRow("super.get_channel")
        << channels()
        << each(u"activities/*/"_s, {u"mId"_s, u"activity_name"_s}) +
               each(u"types/*/"_s, {u"mId"_s, u"name"_s}) +
               each(u"types/0/channels/*/"_s, {u"mId"_s, u"name"_s, u"channel_code"_s})
        << QJsonObject{};
    QTest::newRow("channel.sel_channel_type")
        << sources(1) << each(u"sources/*/"_s, {u"sourceId"_s, u"name"_s}) << QJsonObject{};
    QTest::newRow("channel.sel_channel_list")
        << sourceChannels(u"32"_s, 1)
        << each(u"channels/*/"_s, {u"channelId"_s, u"typeId"_s, u"channelCode"_s, u"name"_s})
        << QJsonObject{{u"channels/0/typeId"_s, u"32"_s}};
    // Both lists hold more than a page of 30: load-more brings the rest.
    QTest::newRow("channel.sel_channel_type, second page")
        << sources(2) << each(u"sources/*/"_s, {u"sourceId"_s, u"name"_s})
        << QJsonObject{{u"sources/0/sourceId"_s, u"61"_s}, {u"sources/3/sourceId"_s, u"64"_s}};
    QTest::newRow("channel.sel_channel_list, second page")
        << sourceChannels(u"34"_s, 2)
        << each(u"channels/*/"_s, {u"channelId"_s, u"typeId"_s, u"channelCode"_s, u"name"_s})
        << QJsonObject{{u"channels/0/channelId"_s, u"3431"_s},
                       {u"channels/4/channelId"_s, u"3435"_s}};

    // Owner records and communities
    QTest::newRow("xiaoqu.get_owner_main_info")
        << ownerRecord(u"1001"_s)
        << QStringList{u"contacts_name"_s,
                       u"contacts_mobile"_s,
                       u"state"_s,
                       u"sex"_s,
                       u"age"_s,
                       u"marry"_s,
                       u"car"_s,
                       u"lover"_s,
                       u"residence"_s,
                       u"custom_location"_s,
                       u"mail_addr"_s,
                       u"contacts_id"_s,
                       u"xiaoqu_id"_s,
                       u"xiaoqu_name"_s,
                       u"xiaoqu_addr"_s,
                       u"map_point"_s,
                       u"submit_house_time"_s,
                       u"get_house"_s,
                       u"floor"_s,
                       u"stage"_s,
                       u"plan_time"_s,
                       u"zhu_time"_s,
                       u"progress_str"_s,
                       u"city_code"_s,
                       u"city_name"_s,
                       u"update_time"_s,
                       u"update_uid"_s,
                       u"employee_name"_s,
                       u"urgent"_s}
        // Dates and the last change as Unix seconds: the form reads them so.
        << QJsonObject{{u"submit_house_time"_s, u"1759320000"_s},
                       {u"update_time"_s, u"1767579600"_s}};
    // The form turns a picked text back into its code by fixed tables, so
    // the lists must be those tables' texts.
    QTest::newRow("xiaoqu.get_pub_data")
        << optionLists() << QStringList{}
        << QJsonObject{{u"age_group"_s,
                        QJsonArray{u"10-20"_s, u"21-30"_s, u"31-40"_s, u"41-50"_s, u"50岁以上"_s}},
                       {u"house_term"_s, QJsonArray{u"一期"_s, u"二期"_s, u"三期"_s, u"四期"_s,
                                                    u"五期"_s, u"六期"_s, u"七期"_s, u"八期"_s}},
                       {u"urgent"_s, QJsonArray{u"不急"_s, u"一般"_s, u"紧急"_s, u"非常紧急"_s}},
                       {u"sex"_s, QJsonArray{u"男"_s, u"女"_s}},
                       {u"progress"_s, QJsonArray{QJsonObject{{u"1"_s, u"未开始"_s}},
                                                  QJsonObject{{u"2"_s, u"设计阶段"_s}},
                                                  QJsonObject{{u"3"_s, u"硬装施工"_s}},
                                                  QJsonObject{{u"4"_s, u"软装采购"_s}},
                                                  QJsonObject{{u"5"_s, u"已完工"_s}}}}};
    // The short key must bring up the expected community as the first result.
    QTest::newRow("xiaoqu.get_sel_list")
        << communities(u"cy"_s, 1)
        << each(u"communities/*/"_s, {u"mId"_s, u"name"_s, u"addr"_s, u"area_code_name"_s, u"jp"_s})
        << QJsonObject{{u"communities/0/name"_s, u"翠苑一区"_s}};
}

// All checking is in verifyOperationRow, reading the columns of the current row above.
void TestSandboxCatalogueCustomer::everyOperationAnswers()
{
    verifyOperationRow();
}

// Each row registers a fresh ticket with one pay state. It says whether prepay must then be
// accepted and what integer price the reply must carry.
void TestSandboxCatalogueCustomer::registrationAsksForTheDepositByPayState_data()
{
    QTest::addColumn<QString>("payState");
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<bool>("depositDue");
    QTest::addColumn<int>("price");

    QTest::newRow("0 not paid") << "0"
                                << "KM26038200" << true << 50;
    QTest::newRow("1 paid online") << "1"
                                   << "KM26038201" << false << 50;
    QTest::newRow("2 transfer") << "2"
                                << "KM26038202" << true << 50;
    // Pay state "3" gives price 0 and no deposit, even for a KM ticket.
    QTest::newRow("3 exchange") << "3"
                                << "KM26038203" << false << 0;
    // A ticket type without deposit: the form ends in its success alert.
    QTest::newRow("0 not paid, no deposit") << "0"
                                            << "KMF26038200" << false << 0;
    // KMF tickets carry price 0, and prepay is refused for them under both pay states tried.
    QTest::newRow("2 transfer, no deposit") << "2"
                                            << "KMF26038202" << false << 0;
}

void TestSandboxCatalogueCustomer::registrationAsksForTheDepositByPayState()
{
    QFETCH(QString, payState);
    QFETCH(QString, ticket);
    QFETCH(bool, depositDue);
    QFETCH(int, price);
    // The phone is 1371234 followed by the ticket's last four characters, so KM26038200 gives
    // 13712348200. KMF26038200 ends in the same four, so it registers with the same phone as the
    // first row.
    const Report added =
        run(addTicket(registration(ticket, u"1371234"_s + ticket.right(4), payState)));
    QVERIFY2(added.ok, qPrintable(added.msg));
    verifyValues(added.seen, {{u"fair_id"_s, kFair}, {u"ticket_num"_s, ticket}});
    verifyFields(added.seen, {u"super_id"_s, u"ticket_price"_s});
    // The new-owner form opens the deposit screen by the price's integer value.
    QCOMPARE(added.seen.value(u"ticket_price"_s).toString().toInt(), price);

    // prepay is tried for every row, and its ok must equal depositDue, so rows without a deposit
    // expect the QR code request to be refused.
    const Report qr = run(prepay(added.seen.value(u"super_id"_s).toString(), u"0"_s));
    QCOMPARE(qr.ok, depositDue);
}

// Follows one deposit from QR code to payment: create, refresh, poll while unpaid, settle, poll
// again, then check the paid ticket refuses cancellation and still lists under its phone.
void TestSandboxCatalogueCustomer::paidDepositShowsPaid()
{
    const Report added = run(addTicket(registration(u"KM26038300"_s, u"13712348300"_s, u"0"_s)));
    QVERIFY2(added.ok, qPrintable(added.msg));
    const QString ticketId = added.seen.value(u"super_id"_s).toString();

    const Report qr = run(prepay(ticketId, u"0"_s));
    QVERIFY2(qr.ok, qPrintable(qr.msg));
    verifyFields(qr.seen, {u"qr_code"_s, u"order_id"_s});
    const Report refreshed = run(refreshQr(qr.seen.value(u"order_id"_s).toString(), u"1"_s));
    QVERIFY2(refreshed.ok, qPrintable(refreshed.msg));
    verifyFields(refreshed.seen, {u"qr_code"_s, u"order_id"_s});
    QVERIFY(refreshed.seen.value(u"order_id"_s) != qr.seen.value(u"order_id"_s));
    // Every order id issued for this ticket is collected, because payState is asked about the
    // whole list each time.
    QStringList orders{qr.seen.value(u"order_id"_s).toString(),
                       refreshed.seen.value(u"order_id"_s).toString()};

    // Nobody has paid yet: the last order's state comes back.
    const Report waiting = run(payState(orders.join(u',')));
    QVERIFY2(waiting.ok, qPrintable(waiting.msg));
    verifyValues(waiting.seen, {{u"oid"_s, orders.last()}, {u"pay_state"_s, u"0"_s}});

    const Report paid = run(settlement(ticketId));
    QVERIFY2(paid.ok, qPrintable(paid.msg));
    verifyFields(paid.seen, {u"ali_param"_s, u"order_id"_s, u"ali_my_no"_s});
    // The settlement order is appended last, so it is the one whose paid state payState must
    // report.
    orders << paid.seen.value(u"order_id"_s).toString();
    const Report state = run(payState(orders.join(u',')));
    QVERIFY2(state.ok, qPrintable(state.msg));
    verifyValues(state.seen, {{u"oid"_s, orders.last()}, {u"pay_state"_s, u"1"_s}});
    verifyFields(state.seen, {u"pay_time"_s});

    QVERIFY(!run(cancelPay(u"KM26038300"_s)).ok);
    const Report mine = run(myTickets(kFair, u"KM26038300"_s, 1));
    verifyValues(mine.seen, {{u"owners/0/ticket_num"_s, u"KM26038300"_s},
                             {u"owners/0/contacts_mobile"_s, u"13712348300"_s}});
}

void TestSandboxCatalogueCustomer::unpaidElectronicTicketCanBeCancelled()
{
    // An empty ticket registers an electronic ticket. Its number comes from the server and must
    // start with KM2603.
    const Report added = run(addTicket(registration(QString(), u"13712348400"_s, u"0"_s)));
    QVERIFY2(added.ok, qPrintable(added.msg));
    const QString ticket = added.seen.value(u"ticket_num"_s).toString();
    QVERIFY2(ticket.startsWith(u"KM2603"_s), qPrintable(ticket));
    // Looking up the type of the assigned number checks that the server knows the new ticket.
    const Report type = run(ticketType(ticket));
    QVERIFY2(type.ok, qPrintable(type.msg));

    const Report cancelled = run(cancelPay(ticket));
    QVERIFY2(cancelled.ok, qPrintable(cancelled.msg));
    // Once cancelled, a second cancel and a later deposit request must both fail.
    QVERIFY(!run(cancelPay(ticket)).ok);
    QVERIFY(!run(prepay(added.seen.value(u"super_id"_s).toString(), u"0"_s)).ok);
}

void TestSandboxCatalogueCustomer::newOwnerRecordLeavesUnknownFieldsOut()
{
    // Pay state "3" needs no deposit in the table above, so this ticket is complete without any
    // payment step.
    const Report added = run(addTicket(registration(u"KM26038500"_s, u"13712348500"_s, u"3"_s)));
    QVERIFY2(added.ok, qPrintable(added.msg));
    const Report mine = run(myTickets(kFair, u"KM26038500"_s, 1));
    // The new owner's contacts id is reached through the ticket list, looked up by ticket number.
    const QString contactsId = valueAt(mine.seen, u"owners/0/contacts_id"_s).toString();
    QVERIFY(!contactsId.isEmpty());

    const Report record = run(ownerRecord(contactsId));
    QVERIFY2(record.ok, qPrintable(record.msg));
    // The record must keep the registered phone and name the employee. The check that follows
    // needs xiaoqu_id to be an explicit JSON null, since a missing key reads as undefined and
    // QJsonValue::isNull is false for that.
    verifyValues(record.seen,
                 {{u"contacts_mobile"_s, u"13712348500"_s}, {u"employee_name"_s, u"王小明"_s}});
    // No community yet: the progress screen then sends no "xiaoqu_id".
    QVERIFY(record.seen.value(u"xiaoqu_id"_s).isNull());
    // A progress change sent without xiaoqu_id must still be accepted.
    const Report progress =
        run(changeOwner({{u"contacts_id"_s, contactsId}, {u"progress_str"_s, u"1,2"_s}}));
    QVERIFY2(progress.ok, qPrintable(progress.msg));
}

// Each row changes one owner record and gives the values a read-back must then show; the test adds
// contacts_id itself.
void TestSandboxCatalogueCustomer::ownerRecordChangeReadsBack_data()
{
    QTest::addColumn<QString>("contactsId");
    QTest::addColumn<QVariantMap>("change");
    QTest::addColumn<QJsonObject>("readBack");

    QTest::newRow("sex") << "1003" << QVariantMap{{u"sex"_s, u"2"_s}}
                         << QJsonObject{{u"sex"_s, u"2"_s}};
    // Sending only xiaoqu_id is enough: the name and address read back come from that community.
    QTest::newRow("community") << "1004" << QVariantMap{{u"xiaoqu_id"_s, u"503"_s}}
                               << QJsonObject{{u"xiaoqu_id"_s, u"503"_s},
                                              {u"xiaoqu_name"_s, u"滨江金色海岸"_s},
                                              {u"xiaoqu_addr"_s, u"杭州市滨江区江南大道1188号"_s}};
    QTest::newRow("residence") << "1005"
                               << QVariantMap{{u"residence"_s, u"杭州国际博览中心"_s},
                                              {u"custom_location"_s, u"120.236900,30.233600"_s}}
                               << QJsonObject{{u"residence"_s, u"杭州国际博览中心"_s},
                                              {u"custom_location"_s, u"120.236900,30.233600"_s}};
    // The day picker sends the day; the record holds seconds (noon UTC).
    QTest::newRow("planned renovation day")
        << "1006" << QVariantMap{{u"plan_time"_s, u"2026-05-01"_s}}
        << QJsonObject{{u"plan_time"_s, u"1777636800"_s}};
    // The row after this one sends xiaoqu_id as empty text and expects 503 to read back, the
    // community record 1008 already holds, with only the progress changed.
    QTest::newRow("progress with the owner's community")
        << "1007" << QVariantMap{{u"xiaoqu_id"_s, u"502"_s}, {u"progress_str"_s, u"1,3"_s}}
        << QJsonObject{{u"progress_str"_s, u"1,3"_s}, {u"xiaoqu_id"_s, u"502"_s}};
    // A record that gave its community as an empty text gets it back so.
    QTest::newRow("progress with an empty community")
        << "1008" << QVariantMap{{u"xiaoqu_id"_s, u""_s}, {u"progress_str"_s, u"2"_s}}
        << QJsonObject{{u"progress_str"_s, u"2"_s}, {u"xiaoqu_id"_s, u"503"_s}};
}

void TestSandboxCatalogueCustomer::ownerRecordChangeReadsBack()
{
    QFETCH(QString, contactsId);
    QFETCH(QVariantMap, change);
    QFETCH(QJsonObject, readBack);
    // contacts_id is inserted here so the rows need not repeat it; a value set by a row would be
    // replaced.
    change.insert(QStringLiteral("contacts_id"), contactsId);
    const Report changed = run(changeOwner(change));
    QVERIFY2(changed.ok, qPrintable(changed.msg));

    const Report record = run(ownerRecord(contactsId));
    QVERIFY2(record.ok, qPrintable(record.msg));
    verifyValues(record.seen, readBack);
    // The form's footer: who changed it last, and when, in seconds.
    verifyValues(record.seen, {{u"employee_name"_s, u"王小明"_s}, {u"update_uid"_s, u"101"_s}});
    // update_time is text in Unix seconds. It must be no earlier than the test's start, which
    // shows the change just made set it.
    const qint64 updated = record.seen.value(u"update_time"_s).toString().toLongLong();
    QVERIFY2(updated >= startSeconds(), qPrintable(record.seen.value(u"update_time"_s).toString()));
}

// Adds a community and finds it by the leading part of its name. A second add under the same name
// must then be refused, even with another address and point.
void TestSandboxCatalogueCustomer::newCommunityIsFound()
{
    const Report added =
        run(addCommunity(u"湘湖测试花园"_s, u"杭州市萧山区湘湖路1号"_s, u"120.236900,30.233600"_s));
    QVERIFY2(added.ok, qPrintable(added.msg));
    // toVariant().toString() reads the id whether the JSON holds a number or text, while
    // QJsonValue::toString alone gives an empty string for a number.
    const QString id = added.seen.value(u"id"_s).toVariant().toString();
    QVERIFY(!id.isEmpty());

    const Report found = run(communities(u"湘湖测试"_s, 1));
    QVERIFY2(found.ok, qPrintable(found.msg));
    verifyValues(found.seen, {{u"communities/0/mId"_s, id},
                              {u"communities/0/addr"_s, u"杭州市萧山区湘湖路1号"_s}});
    QVERIFY(!run(addCommunity(u"湘湖测试花园"_s, u"x"_s, u"120.1,30.2"_s)).ok);
}

// Binds and releases a virtual number. The second release of the same bind id must fail and report
// a false flag.
void TestSandboxCatalogueCustomer::virtualNumberIsReleasedOnce()
{
    const Report bound = run(virtualNumber(u"13900000002"_s));
    QVERIFY2(bound.ok, qPrintable(bound.msg));
    verifyFields(bound.seen, {u"virtualNum"_s, u"bindId"_s, u"platform"_s});
    const QString bindId = bound.seen.value(u"bindId"_s).toString();
    const QString platform = bound.seen.value(u"platform"_s).toString();

    const Report released = run(releaseVirtualNumber(bindId, platform));
    QVERIFY2(released.ok, qPrintable(released.msg));
    QVERIFY(released.seen.value(u"flag"_s).toBool());
    const Report again = run(releaseVirtualNumber(bindId, platform));
    QVERIFY(!again.ok);
    QVERIFY(!again.seen.value(u"flag"_s).toBool());
}

// QTEST_GUILESS_MAIN creates the QCoreApplication behind the qApp that each operation passes to
// its request.
QTEST_GUILESS_MAIN(TestSandboxCatalogueCustomer)
#include "tst_sandbox_catalogue_customer.moc"
