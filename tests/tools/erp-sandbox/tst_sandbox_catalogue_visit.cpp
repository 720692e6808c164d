/*
 * Exercises the follow-up, helper, prize-winner and bus requests against the sandbox's demo data.
 * The toJson overloads lay out each record under the answer's own keys. seenValue then picks a
 * text, a record or a list of records by the reply's type, and raw and byFair turn any request
 * with a matching function-pointer signature into an Operation that files the value under "data".
 * everyOperationAnswers reads the shipped data row by row. The three later slots chain several
 * calls each and rely on what the server stores between them: a follow-up answered, a helper added
 * then removed, a winner recorded.
 */
#include "KMVisitReq.h"
#include "SandboxCatalogueTest.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace sandboxcatalogue;

namespace {

// The owner record of the lists is the support's; this file's own overloads
// would hide it.
using sandboxcatalogue::toJson;

// The follow-up and bus records laid out under the answer's own keys, so
// that the tables name the fields the sandbox must send.
QJsonObject toJson(const KMVisitItemInfo &v)
{
    QJsonObject item = textsOf({{"id", v.infoId},
                                {"fair_id", v.fairId},
                                {"contacts_id", v.contactId},
                                {"contacts_name", v.contactName},
                                {"contacts_mobile", v.contactMobile},
                                {"ticket_num", v.ticketNum},
                                {"ticket_type_name", v.ticketTypeName}});
    item.insert(QStringLiteral("visit_num"), v.visitNum);
    item.insert(QStringLiteral("send_time"), v.sendTime);
    item.insert(QStringLiteral("ticket_type"), v.ticketType);
    item.insert(QStringLiteral("fair_time_data"), v.fairTimeData);
    return item;
}

QJsonObject toJson(const KMAssignMember &m)
{
    // The record's member names do not match the wire keys, so the table checks the wire keys; for
    // example patchId goes out as my_userid and otherId as other_userid.
    return textsOf({{"id", m.mermberId},
                    {"fair_id", m.fairId},
                    {"my_userid", m.patchId},
                    {"other_userid", m.otherId},
                    {"employee_name", m.mermberName},
                    {"idno", m.numberId}});
}

QJsonObject toJson(const KMBusLine &l)
{
    return textsOf({{"id", l.lineId}, {"pick_name", l.pickName}});
}

QJsonObject toJson(const KMWinInfo &w)
{
    QJsonObject winner = textsOf({{"contacts_name", w.contactName},
                                  {"contacts_id", w.contactId},
                                  {"contacts_mobile", w.contactMobile},
                                  {"gift_name", w.giftName},
                                  {"id", w.infoId},
                                  {"win_id", w.winId},
                                  {"fair_id", w.fairId},
                                  {"sms_txt", w.smsTxt}});
    // jianpiao_state, time and order_count are inserted directly rather than through textsOf, so
    // they keep their own JSON types.
    winner.insert(QStringLiteral("jianpiao_state"), w.checkState);
    winner.insert(QStringLiteral("time"), w.time);
    winner.insert(QStringLiteral("order_count"), w.orderCount);
    return winner;
}

QJsonObject toJson(const KMBusCustomer &c)
{
    // The ten text fields cover the fair, the ticket, the pick-up and the contact; is_arrive and
    // send_time are inserted with their own types.
    QJsonObject owner = textsOf({{"fair_id", c.fairId},
                                 {"ticket_id", c.ticketId},
                                 {"way", c.way},
                                 {"pick_car_id", c.pickCarId},
                                 {"ren_num", c.renNum},
                                 {"pick_name", c.pickName},
                                 {"contacts_id", c.contactsId},
                                 {"ticket_num", c.ticketNum},
                                 {"contacts_name", c.contactsName},
                                 {"contacts_mobile", c.contactsMobile}});
    owner.insert(QStringLiteral("is_arrive"), c.isArrive);
    owner.insert(QStringLiteral("send_time"), c.sendTime);
    return owner;
}

QJsonObject toJson(const KMVisitLocker &l)
{
    // visitInfo files this object under "data", and the object holds its own "data" array, so the
    // first item sits at data/data/0 while the count sits at data/count.
    return {{u"data"_s, arrayOf(l.items, [](const KMVisitItemInfo &v) { return toJson(v); })},
            {u"count"_s, l.count}};
}

// As a non-template function, this overload wins over the record template for an exact QString, so
// a text reply such as the SMS body appears as a plain JSON string under "data".
QJsonValue seenValue(const QString &value)
{
    return text(value);
}

template <class T> QJsonValue seenValue(const T &record)
{
    // Any other single record goes to whichever toJson overload matches, either one of this file's
    // own or the support's one brought in by the using declaration.
    return toJson(record);
}

template <class T> QJsonValue seenValue(const QList<T> &list)
{
    // Partial ordering picks this overload over the single-record template for any QList, so a
    // list becomes a JSON array with one toJson object per item.
    return arrayOf(list, [](const T &item) { return toJson(item); });
}

template <class T>
using ParamsRequest = void (*)(const QVariantMap &, QObject *, KMFinishResultBlock<T>);

// T is deduced from the function pointer, so the reply type, and with it the seenValue overload,
// is fixed at compile time for each request passed in.
template <class T> Operation raw(ParamsRequest<T> request, const QVariantMap &params)
{
    return [=](const Finish &done) {
        request(params, qApp, [done](const KMReply<T> &reply) {
            done(reply.ok, reply.message, {{u"data"_s, seenValue(reply.value)}});
        });
    };
}

// This request takes an extra bool, so it cannot fit ParamsRequest. The table passes true for
// get_locker and false for get_locker_new, which also sends visit_other and other_user_id.
Operation visitInfo(const QVariantMap &params, bool own)
{
    return [=](const Finish &done) {
        KMBaseReq::getVisitInfoWithWithParamer(
            params, own, qApp, [done](const KMReply<KMVisitLocker> &reply) {
                done(reply.ok, reply.message, {{u"data"_s, toJson(reply.value)}});
            });
    };
}

template <class T> using FairRequest = void (*)(const QString &, QObject *, KMFinishResultBlock<T>);

// This is the counterpart of raw for requests whose only argument is a fair id; seenValue again
// picks between a text, a record and a list.
template <class T> Operation byFair(FairRequest<T> request, const QString &fairId)
{
    return [=](const Finish &done) {
        request(fairId, qApp, [done](const KMReply<T> &reply) {
            done(reply.ok, reply.message, {{u"data"_s, seenValue(reply.value)}});
        });
    };
}

Operation removeHelper(const QString &id)
{
    return [=](const Finish &done) {
        KMBaseReq::deletePatchedMemberWithMemberId(id, qApp, [done](const auto &reply) {
            // The reply's value is filed as "flag". helperCanBeAddedAndRemoved reads it as a bool
            // after both the first and the repeated removal.
            done(reply.ok, reply.message, {{u"flag"_s, reply.value}});
        });
    };
}

Operation recordWinner(const QVariantMap &params)
{
    return [=](const Finish &done) {
        // Only ok and message are passed on; winnerVisitIsRecorded checks the effect by drawing
        // the next winner.
        KMBaseReq::setFairWinWithParamer(
            params, qApp, [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

Operation busFairs()
{
    return [](const Finish &done) {
        // The request is sent with an empty parameter map. Unlike the other records, each fair is
        // laid out with camel-case keys.
        KMBaseReq::getPickCarFairListWithParamer({}, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"fairs"_s, arrayOf(reply.value, [](const KMFairItem &f) {
                       QJsonObject fair = textsOf({{"fairId", f.fairId},
                                                   {"fairName", f.fairName},
                                                   {"address", f.address},
                                                   {"typeId", f.typeId}});
                       fair.insert(QStringLiteral("startTime"), f.startTime);
                       fair.insert(QStringLiteral("endTime"), f.endTime);
                       // dateItems becomes an array of key and value pairs;
                       // attendingOwnerIsOnTheBusList takes the value at index 1 as the day of the
                       // bus list.
                       fair.insert(QStringLiteral("dateItems"),
                                   arrayOf(f.dateItems, [](const KMFairDateItem &d) {
                                       return textsOf({{"key", d.key}, {"value", d.value}});
                                   }));
                       return fair;
                   })}});
        });
    };
}

Operation busOwners(const QString &day)
{
    return [=](const Finish &done) {
        // The request asks for the first page of up to 30 rows for the shared fair and the given
        // day. The reply's pair splits into "rows" for the customers and "pick_name" for the text.
        KMBaseReq::getBusCustomersWithParamer(
            {{u"current"_s, u"1"_s},
             {u"rowCount"_s, u"30"_s},
             {u"fair_id"_s, kFair},
             {u"time"_s, day}},
            qApp, [done](const KMReply<std::pair<QList<KMBusCustomer>, QString>> &reply) {
                done(reply.ok, reply.message,
                     {{u"rows"_s, seenValue(reply.value.first)},
                      {u"pick_name"_s, text(reply.value.second)}});
            });
    };
}

} // namespace

// Follow-ups, helpers, prize winners and buses (KMVisitReq).
class TestSandboxCatalogueVisit : public SandboxCatalogueTest
{
    Q_OBJECT

private slots:
    // Reads first: the demo data as shipped.
    void everyOperationAnswers_data();
    void everyOperationAnswers();

    // What the screens rely on the server to remember.
    void attendingOwnerIsOnTheBusList();
    void helperCanBeAddedAndRemoved();
    void winnerVisitIsRecorded();
};

void TestSandboxCatalogueVisit::everyOperationAnswers_data()
{
    addOperationColumns();

    const QStringList visitItem = each(
        u"data/data/0/"_s, {u"id"_s, u"fair_id"_s, u"contacts_id"_s, u"visit_num"_s, u"send_time"_s,
                            u"contacts_name"_s, u"contacts_mobile"_s, u"ticket_num"_s,
                            u"ticket_type"_s, u"ticket_type_name"_s, u"fair_time_data/*/value"_s});
    const QStringList assignment =
        each(u"data/*/"_s, {u"id"_s, u"fair_id"_s, u"my_userid"_s, u"other_userid"_s,
                            u"employee_name"_s, u"idno"_s});

    QTest::newRow("appvisit.get_locker")
        << visitInfo({{u"fair_id"_s, kFair}}, true) << visitItem + QStringList{u"data/count/3"_s}
        << QJsonObject{};
    QTest::newRow("appvisit.get_locker_new")
        << visitInfo(
               {{u"fair_id"_s, kFair}, {u"visit_other"_s, u"1"_s}, {u"other_user_id"_s, u"102"_s}},
               false)
        << visitItem << QJsonObject{};
    QTest::newRow("appvisit.get_msg_content")
        << raw(KMBaseReq::getVisitSMSWithParamer, {{u"fair_id"_s, kFair},
                                                   {u"state"_s, u"2"_s},
                                                   {u"way"_s, u"5"_s},
                                                   {u"pick_car_id"_s, u"71"_s}})
        << QStringList{u"data"_s} << QJsonObject{};
    QTest::newRow("appvisit.get_all_pick_car")
        << byFair(KMBaseReq::getBusLinesWithFairId, kFair)
        << each(u"data/*/"_s, {u"id"_s, u"pick_name"_s}) << QJsonObject{};
    // Both assignment lists share the same required keys, but the demo data is pinned from either
    // side: my_userid 102 in the other list and other_userid 104 in the own list.
    QTest::newRow("appvisit.getlist_other")
        << byFair(KMBaseReq::getOtherVisitMembersWithFairId, kFair) << assignment
        << QJsonObject{{u"data/0/my_userid"_s, u"102"_s}};
    QTest::newRow("appvisit.getlist_visit_userid")
        << byFair(KMBaseReq::getOwnPatchedMembersWithFairId, kFair) << assignment
        << QJsonObject{{u"data/0/other_userid"_s, u"104"_s}};
    QTest::newRow("appvisit.getlist_no_come")
        << raw(KMBaseReq::getUnAttendCustomersWithParamer,
               {{u"current"_s, u"1"_s}, {u"rowCount"_s, u"30"_s}, {u"fair_id"_s, kFair}})
        << each(u"data/*/"_s,
                {u"contacts_name"_s, u"contacts_mobile"_s, u"ticket_num"_s, u"ticket_address"_s})
        << QJsonObject{};
    // A draw returns one record, so its keys sit directly under data/ with no index.
    QTest::newRow("appvisit.get_fair_order_win_user_random_new")
        << byFair(KMBaseReq::randomWinUserInfoWithFairId, kFair)
        << each(u"data/"_s, {u"contacts_name"_s, u"contacts_id"_s, u"contacts_mobile"_s,
                             u"jianpiao_state"_s, u"time"_s, u"order_count"_s, u"gift_name"_s,
                             u"id"_s, u"win_id"_s, u"fair_id"_s, u"sms_txt"_s})
        << QJsonObject{};
    // Every fair must carry the six listed keys, but date items are required only for the first
    // fair.
    QTest::newRow("appmypickcar.fairList")
        << busFairs()
        << each(u"fairs/*/"_s, {u"fairId"_s, u"fairName"_s, u"address"_s, u"typeId"_s,
                                u"startTime"_s, u"endTime"_s}) +
               each(u"fairs/0/dateItems/*/"_s, {u"key"_s, u"value"_s})
        << QJsonObject{};
    // The day here is fixed, while attendingOwnerIsOnTheBusList reads it from the fair list
    // instead.
    QTest::newRow("appmypickcar.mypickCarOwnerList")
        << busOwners(u"2026-03-20"_s)
        << each(u"rows/*/"_s,
                {u"fair_id"_s, u"ticket_id"_s, u"way"_s, u"pick_car_id"_s, u"ren_num"_s,
                 u"is_arrive"_s, u"pick_name"_s, u"contacts_id"_s, u"ticket_num"_s, u"send_time"_s,
                 u"contacts_name"_s, u"contacts_mobile"_s}) +
               QStringList{u"pick_name"_s}
        << QJsonObject{};
    QTest::newRow("appmypickcar.getPhoneVirtualNum")
        << raw(KMBaseReq::getCustomerVirtualNumWithParamer, {{u"contacts_id"_s, u"1002"_s}})
        << QStringList{u"data"_s} << QJsonObject{};
}

void TestSandboxCatalogueVisit::everyOperationAnswers()
{
    verifyOperationRow();
}

void TestSandboxCatalogueVisit::attendingOwnerIsOnTheBusList()
{
    // The first item of the user's own locker supplies the id, visit_num, contacts_id and
    // attendance days that the later steps send back.
    const Report next = run(visitInfo({{u"fair_id"_s, kFair}}, true));
    QVERIFY2(next.ok, qPrintable(next.msg));
    const QJsonObject item = valueAt(next.seen, u"data/data/0"_s).toObject();
    const QString contactsId = item.value(u"contacts_id"_s).toString();
    // The survey offers the attendance days as the visit item shows them.
    const QString secondDay =
        item.value(u"fair_time_data"_s).toArray().at(1).toObject().value(u"value"_s).toString();
    QVERIFY(!secondDay.isEmpty());

    // The SMS text for the same state, way and bus line becomes the note of the result, so this
    // call must succeed before the result is added.
    const Report sms = run(raw(KMBaseReq::getVisitSMSWithParamer, {{u"fair_id"_s, kFair},
                                                                   {u"state"_s, u"2"_s},
                                                                   {u"way"_s, u"5"_s},
                                                                   {u"pick_car_id"_s, u"71"_s}}));
    QVERIFY2(sms.ok, qPrintable(sms.msg));
    // The id goes through toVariant so that a numeric id still yields its text. visit_num is read
    // as an int and sent back as a decimal string, so 3 becomes "3", while a non-number reads as
    // 0.
    const Report added =
        run(raw(KMBaseReq::addVisitResultWithParamer,
                {{u"fair_id"_s, kFair},
                 {u"id"_s, item.value(u"id"_s).toVariant().toString()},
                 {u"visit_num"_s, QString::number(item.value(u"visit_num"_s).toInt())},
                 {u"is_sms"_s, u"1"_s},
                 {u"state"_s, u"2"_s},
                 {u"come_time"_s, secondDay},
                 {u"ren_num"_s, u"2"_s},
                 {u"way"_s, u"5"_s},
                 {u"pick_car_id"_s, u"71"_s},
                 {u"note"_s, sms.seen.value(u"data"_s).toString()}}));
    QVERIFY2(added.ok, qPrintable(added.msg));

    // The bus list is asked for by the pick-up date of that same day.
    const Report fairs = run(busFairs());
    // Index 1 of dateItems lines up with index 1 of fair_time_data, which was sent as come_time.
    // The test relies on both lists naming the same day in the same order.
    const QString day = valueAt(fairs.seen, u"fairs/0/dateItems/1/value"_s).toString();
    const Report bus = run(busOwners(day));
    QVERIFY2(bus.ok, qPrintable(bus.msg));
    QStringList onBoard;
    // Every row's contacts_id is collected so that a failure message lists everyone found on the
    // bus.
    for (const QJsonValue &row : bus.seen.value(u"rows"_s).toArray())
        onBoard << row.toObject().value(u"contacts_id"_s).toString();
    QVERIFY2(onBoard.contains(contactsId), qPrintable(onBoard.join(u',')));

    // Handed out once: the next owner is another one.
    const Report after = run(visitInfo({{u"fair_id"_s, kFair}}, true));
    QVERIFY(valueAt(after.seen, u"data/data/0/id"_s) != item.value(u"id"_s));
}

void TestSandboxCatalogueVisit::helperCanBeAddedAndRemoved()
{
    // Adding a helper by idno returns the new member record under "data", and the demo data fixes
    // its employee_name and other_userid.
    const Report added = run(
        raw(KMBaseReq::addPatchMemberWithParamer, {{u"fair_id"_s, kFair}, {u"idno"_s, u"1002"_s}}));
    QVERIFY2(added.ok, qPrintable(added.msg));
    verifyValues(added.seen,
                 {{u"data/employee_name"_s, u"李芳"_s}, {u"data/other_userid"_s, u"102"_s}});
    const QString id = valueAt(added.seen, u"data/id"_s).toString();

    // The new id must appear in the user's own helper list, which shows the addition was stored
    // and not only echoed back.
    const Report listed = run(byFair(KMBaseReq::getOwnPatchedMembersWithFairId, kFair));
    QStringList ids;
    for (const QJsonValue &row : listed.seen.value(u"data"_s).toArray())
        ids << row.toObject().value(u"id"_s).toString();
    QVERIFY(ids.contains(id));

    const Report removed = run(removeHelper(id));
    QVERIFY2(removed.ok, qPrintable(removed.msg));
    QVERIFY(removed.seen.value(u"flag"_s).toBool());
    // A second removal of the same id must fail with ok false and a false flag, so the first
    // removal really deleted the record.
    const Report again = run(removeHelper(id));
    QVERIFY(!again.ok);
    QVERIFY(!again.seen.value(u"flag"_s).toBool());
}

void TestSandboxCatalogueVisit::winnerVisitIsRecorded()
{
    // The test draws a winner, records a visit for it with an SMS and visit_state 2, and expects
    // the next draw to return a different win_id.
    const Report first = run(byFair(KMBaseReq::randomWinUserInfoWithFairId, kFair));
    QVERIFY2(first.ok, qPrintable(first.msg));
    const QJsonObject winner = first.seen.value(u"data"_s).toObject();
    // The id and win_id are read with toString, so the drawn record must carry them as JSON
    // strings for the request to name this winner.
    const Report recorded = run(recordWinner({{u"fair_id"_s, kFair},
                                              {u"id"_s, winner.value(u"id"_s).toString()},
                                              {u"win_id"_s, winner.value(u"win_id"_s).toString()},
                                              {u"visit_note"_s, u"周六上午来领"_s},
                                              {u"is_sms"_s, u"1"_s},
                                              {u"visit_state"_s, u"2"_s}}));
    QVERIFY2(recorded.ok, qPrintable(recorded.msg));

    const Report next = run(byFair(KMBaseReq::randomWinUserInfoWithFairId, kFair));
    QVERIFY2(next.ok, qPrintable(next.msg));
    const QString nextWin = valueAt(next.seen, u"data/win_id"_s).toString();
    // An empty next win_id fails here first, so the inequality check below cannot pass just
    // because the second draw came back blank.
    QVERIFY(!nextWin.isEmpty());
    QVERIFY(nextWin != winner.value(u"win_id"_s).toString());
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, which is the qApp that every request above is
// parented to.
QTEST_GUILESS_MAIN(TestSandboxCatalogueVisit)
#include "tst_sandbox_catalogue_visit.moc"
