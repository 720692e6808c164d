/*
 * Tests the ticket-check, refund and gift requests of KMCheckTicketReq against the demo data. Each
 * function in the anonymous namespace wraps one KMBaseReq call as an Operation. When run, an
 * Operation starts its request and reports ok, the message and a JSON object built from the reply,
 * and the toJson overloads flatten the result models into that object. everyOperationAnswers
 * checks every operation once against expected field paths and values. The later slots chain calls
 * and check what the server keeps between them. QtTest runs the slots in declaration order, and
 * later slots change tickets and gifts that earlier rows read, so that order matters.
 */
#include "KMCheckTicketReq.h"
#include "SandboxCatalogueTest.h"

#include <QDateTime>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace sandboxcatalogue;

namespace {

// Flattens a check result into the JSON the tests read. The scalar fields go through textsOf under
// their model names, and history_list becomes an array under "history" with one object per earlier
// check, so slash paths such as info/history/0/c_time reach into it.
QJsonObject toJson(const KMCheckTicketResultModel &r)
{
    QJsonObject info = textsOf({{"ticket_num", r.ticket_num},
                                {"contacts_mobile", r.contacts_mobile},
                                {"contacts_name", r.contacts_name},
                                {"contacts_state", r.contacts_state},
                                {"fair_name", r.fair_name},
                                {"ticket_price", r.ticket_price},
                                {"fairtype_id", r.fairtype_id},
                                {"ticket_type", r.ticket_type},
                                {"ticket_name", r.ticket_name},
                                {"gift_num", r.gift_num},
                                {"gift_name_str", r.gift_name_str},
                                {"ticket_state", r.ticket_state},
                                {"ticket_state_note", r.ticket_state_note},
                                {"refund_deposit", r.refund_deposit},
                                {"refund_deposit_note", r.refund_deposit_note}});
    // An empty history_list yields an empty array, which
    // checkedTicketShowsAsCheckedOnTheSecondScan reads as size 0 after the first scan.
    info.insert(QStringLiteral("history"),
                arrayOf(r.history_list, [](const KMCheckTicketHistoryModel &h) {
                    return textsOf({{"mId", h.mId},
                                    {"fair_id", h.fair_id},
                                    {"ticket_num", h.ticket_num},
                                    {"c_time", h.c_time},
                                    {"source", h.source},
                                    {"update_uid", h.update_uid},
                                    {"contacts_id", h.contacts_id},
                                    {"refund_deposit", h.refund_deposit}});
                }));
    return info;
}

// Converts one gift entry for userGifts; every field except status goes through textsOf.
QJsonObject toJson(const KMGiftItem &g)
{
    QJsonObject gift = textsOf({{"prizeId", g.prizeId},
                                {"fairId", g.fairId},
                                {"giftId", g.giftId},
                                {"erpGiftId", g.erpGiftId},
                                {"giftName", g.giftName},
                                {"giftNum", g.giftNum},
                                {"giftImg", g.giftImg},
                                {"sourceTitle", g.sourceTitle},
                                {"statusName", g.statusName},
                                {"startTime", g.startTime},
                                {"endTime", g.endTime},
                                {"getTime", g.getTime}});
    // status is inserted as its own JSON value rather than as text, and the tests compare it with
    // the integers 0 and 1.
    gift.insert(QStringLiteral("status"), g.status);
    return gift;
}

// Each Operation is a callable that takes a Finish, starts one request and calls Finish when the
// reply arrives, passing ok, the message and the fields the tests check.
Operation isOpen()
{
    return [](const Finish &done) {
        // done is captured by value because the reply may arrive after this lambda has returned,
        // when the reference parameter would no longer be valid.
        KMBaseReq::checkTicketReqForIsOpenStateFinishRequest(qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, textsOf({{"is_open", reply.value}}));
        });
    };
}

Operation entrances()
{
    return [](const Finish &done) {
        // Each entrance becomes one object of the "gates" array. createTime is added outside
        // textsOf, so it keeps the JSON type its value converts to.
        KMBaseReq::ticketEntranceListRequest(qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"gates"_s, arrayOf(reply.value, [](const KMTicketEntrance &g) {
                       QJsonObject gate = textsOf(
                           {{"entranceId", g.entranceId}, {"fairId", g.fairId}, {"name", g.name}});
                       gate.insert(QStringLiteral("createTime"), g.createTime);
                       return gate;
                   })}});
        });
    };
}

// Builds an entrance with only entranceId set, and every other field keeps its default. The check
// and merchant-code requests take the entrance as a whole object.
KMTicketEntrance gate(const QString &entranceId)
{
    KMTicketEntrance entrance;
    entrance.entranceId = entranceId;
    return entrance;
}

// source and refund default to empty and false, which is the plain gate scan. cardGatePassesOnce
// passes an empty entranceId together with a source, and depositRefundedAtTheGate passes refund as
// true.
Operation ticketsReview(const QString &ticket, const QString &entranceId,
                        const QString &source = {}, bool refund = false)
{
    return [=](const Finish &done) {
        // The refund card sends the scanned code, the ticket number, back as the bar code.
        KMBaseReq::ticketsReviewReqForTicketNumber(
            ticket, gate(entranceId), source, refund ? ticket : QString(), refund, qApp,
            [done](const auto &reply) {
                // code is always reported, while "info" appears only when the reply carries a
                // result model. gateRefusalsCarryTheirCode checks both, so a refused scan can
                // still bring its record.
                QJsonObject seen{{u"code"_s, reply.code}};
                if (reply.value)
                    seen.insert(QStringLiteral("info"), toJson(*reply.value));
                done(reply.ok, reply.message, seen);
            });
    };
}

// Checks a merchant code at an entrance and keeps only the reply code, which the catalogue row
// expects to be 0.
Operation merchantCode(const QString &code, const QString &entranceId)
{
    return [=](const Finish &done) {
        KMBaseReq::checkSellerExhibitorCode(
            code, gate(entranceId), qApp, [done](const auto &reply) {
                done(reply.ok, reply.message, {{u"code"_s, reply.code}});
            });
    };
}

Operation categories()
{
    return [](const Finish &done) {
        // Lists the categories a ticket can be filed under. The catalogue row reads entries 0 and
        // 4, so it needs at least five to come back.
        KMBaseReq::checkTicketReqForBlackListFinishRequest(qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"categories"_s, arrayOf(reply.value, [](const KMCheckTicketBlackListModel &c) {
                       return textsOf({{"mCode", c.mCode}, {"mName", c.mName}});
                   })}});
        });
    };
}

// Files a ticket under a category with a count, a state and a note; only ok and the message come
// back.
Operation categorize(const QString &ticket, const QString &count, const QString &state,
                     const QString &note)
{
    return [=](const Finish &done) {
        KMBaseReq::checkTicketReqForCategorizeWithTicket_num(
            ticket, count, state, note, qApp,
            [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

// get selects the mode. With "1" the call is the query used in the catalogue row.
// turnedToCashIsListed shows that after a call with "0", the same query for that ticket is
// refused.
Operation ticketRefund(const QString &ticket, const QString &get)
{
    return [=](const Finish &done) {
        KMBaseReq::ticketRefundWithParamer(
            {{u"ticket_num"_s, ticket}, {u"get"_s, get}}, qApp, [done](const auto &reply) {
                // A reference into the reply, which stays alive for the whole callback.
                const KMTurnCashTicket &t = reply.value;
                done(reply.ok, reply.message,
                     {{u"data"_s, textsOf({{"fair_name", t.fairName},
                                           {"contacts_mobile", t.contactsMobile},
                                           {"ticket_price", t.ticketPrice},
                                           {"refund_note", t.refundNote},
                                           {"ticket_num", t.ticketNum}})}});
            });
    };
}

// Always asks for page 1 with 30 rows, so turnedToCashIsListed finds its ticket only if the server
// returns it within that page, at row 0.
Operation refundList(const QString &fairId)
{
    return [=](const Finish &done) {
        KMBaseReq::ticketRefundListWithParamer(
            {{u"fair_id"_s, fairId}, {u"current"_s, u"1"_s}, {u"rowCount"_s, u"30"_s}}, qApp,
            [done](const auto &reply) {
                // refund_total is kept beside the rows as text; turnedToCashIsListed converts it
                // to a number before comparing.
                QJsonObject data = textsOf({{"refund_total", reply.value.refundTotal}});
                data.insert(u"rows"_s, arrayOf(reply.value.rows, [](const KMTurnCashRecordItem &r) {
                                return textsOf({{"ticket_refund_id", r.ticketRefundId},
                                                {"contacts_id", r.contactsId},
                                                {"fair_id", r.fairId},
                                                {"ticket_num", r.ticketNum},
                                                {"ticket_price", r.ticketPrice},
                                                {"create_time", r.createTime},
                                                {"fair_name", r.fairName},
                                                {"contacts_mobile", r.mobile}});
                            }));
                done(reply.ok, reply.message, {{u"data"_s, data}});
            });
    };
}

// Asks for the SMS code of a phone. The reply hands the code back, so grantedGiftShowsHandedOut
// can pass it straight to userGifts.
Operation giftSmsCode(const QString &phone)
{
    return [=](const Finish &done) {
        KMBaseReq::appGiftSmsCodeReqFor(phone, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, textsOf({{"code", reply.value}}));
        });
    };
}

// giftCode is a ticket number in the catalogue row and a phone number with its SMS code in
// grantedGiftShowsHandedOut. smsCode defaults to empty for the ticket route.
Operation userGifts(const QString &giftCode, const QString &smsCode = {})
{
    return [=](const Finish &done) {
        KMBaseReq::userGiftsReqForCode(giftCode, smsCode, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"gifts"_s,
                   arrayOf(reply.value, [](const KMGiftItem &g) { return toJson(g); })}});
        });
    };
}

// prizeIds is sent as one string, and the tests pass a single prize id in it.
Operation grantGifts(const QString &prizeIds, const QString &giftCode)
{
    return [=](const Finish &done) {
        KMBaseReq::grantGiftsReqPrizeIds(prizeIds, giftCode, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {});
        });
    };
}

// Reports code and state as the reply gives them. The catalogue rows expect state 1 for one phone
// and 0 for both an ordinary owner and an unknown phone, so an unknown number is not an error.
Operation member(const QString &phone)
{
    return [=](const Finish &done) {
        KMBaseReq::getMemberForPhoneNumber(phone, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {{u"code"_s, reply.code}, {u"state"_s, reply.value}});
        });
    };
}

} // namespace

// The gates, tickets, refunds and gifts (KMCheckTicketReq).
class TestSandboxCatalogueCheckTicket : public SandboxCatalogueTest
{
    Q_OBJECT

private slots:
    // Reads first: the demo data as shipped.
    void everyOperationAnswers_data();
    void everyOperationAnswers();
    void gateRefusalsCarryTheirCode_data();
    void gateRefusalsCarryTheirCode();

    // What the screens rely on the server to remember.
    void checkedTicketShowsAsCheckedOnTheSecondScan();
    // QtTest runs these slots in the order declared here, so the stateful slots below see the data
    // as the catalogue rows and the refusal table left it.
    void cardGatePassesOnce();
    void depositRefundedAtTheGate();
    void grantedGiftShowsHandedOut();
    void turnedToCashIsListed();
};

// The columns are added by addOperationColumns. Each row gives an operation, the field paths it
// must report and the values expected at given paths. Some rows leave the path list or the value
// object empty.
void TestSandboxCatalogueCheckTicket::everyOperationAnswers_data()
{
    addOperationColumns();

    QTest::newRow("scene.is_open")
        << isOpen() << QStringList{u"is_open"_s} << QJsonObject{{u"is_open"_s, u"1"_s}};
    QTest::newRow("appticket.ticket_entrance_list")
        << entrances()
        << each(u"gates/*/"_s, {u"entranceId"_s, u"fairId"_s, u"name"_s, u"createTime"_s})
        << QJsonObject{{u"gates/0/fairId"_s, kFair}};
    QTest::newRow("scene.tickets_review")
        << ticketsReview(u"KM26030002"_s, u"11"_s)
        << each(u"info/"_s, {u"ticket_num"_s, u"contacts_mobile"_s, u"contacts_name"_s,
                             u"contacts_state"_s, u"fair_name"_s, u"ticket_price"_s,
                             u"fairtype_id"_s, u"ticket_type"_s, u"ticket_name"_s, u"gift_num"_s,
                             u"gift_name_str"_s, u"ticket_state"_s, u"refund_deposit"_s}) +
               each(u"info/history/*/"_s,
                    {u"mId"_s, u"fair_id"_s, u"ticket_num"_s, u"c_time"_s, u"source"_s,
                     u"update_uid"_s, u"contacts_id"_s, u"refund_deposit"_s})
        << QJsonObject{{u"code"_s, 0},
                       {u"info/ticket_state"_s, u"1"_s},
                       {u"info/ticket_price"_s, u"20"_s},
                       {u"info/gift_num"_s, u"1"_s},
                       {u"info/gift_name_str"_s, u"收纳箱"_s}};
    // A check that fails: the result screen shows why.
    QTest::newRow("scene.tickets_review, not valid yet")
        << ticketsReview(u"KM26030015"_s, u"11"_s)
        << QStringList{u"info/ticket_state_note"_s, u"info/contacts_name"_s}
        << QJsonObject{{u"code"_s, 0}, {u"info/ticket_state"_s, u"0"_s}};
    QTest::newRow("appticket.checkSellerExhibitorCode")
        << merchantCode(u"SJ30100001"_s, u"13"_s) << QStringList{} << QJsonObject{{u"code"_s, 0}};
    QTest::newRow("scene.blacklist_type")
        << categories() << each(u"categories/*/"_s, {u"mCode"_s, u"mName"_s})
        << QJsonObject{{u"categories/0/mName"_s, u"正常票"_s}, {u"categories/4/mCode"_s, u"4"_s}};
    // Puts KM26030003 in state 2 with a note. The refusal table, declared after this slot, expects
    // that ticket to be refused with code 100.
    QTest::newRow("scene.tickets_review_categorize")
        << categorize(u"KM26030003"_s, u"1"_s, u"2"_s, u"黄牛倒票"_s) << QStringList{}
        << QJsonObject{};
    // Queries KM26030010 with get "1", and only its own number is checked under data/.
    QTest::newRow("scene.ticket_refund query")
        << ticketRefund(u"KM26030010"_s, u"1"_s)
        << each(u"data/"_s, {u"fair_name"_s, u"contacts_mobile"_s, u"ticket_price"_s,
                             u"refund_note"_s, u"ticket_num"_s})
        << QJsonObject{{u"data/ticket_num"_s, u"KM26030010"_s}};
    QTest::newRow("scene.ticket_refund_list")
        << refundList(kFair)
        << each(u"data/rows/*/"_s,
                {u"ticket_refund_id"_s, u"contacts_id"_s, u"fair_id"_s, u"ticket_num"_s,
                 u"ticket_price"_s, u"create_time"_s, u"fair_name"_s, u"contacts_mobile"_s}) +
               QStringList{u"data/refund_total"_s}
        << QJsonObject{};
    QTest::newRow("appgift.app_gift_code")
        << giftSmsCode(u"13900000010"_s) << QStringList{u"code"_s} << QJsonObject{};
    // The row needs at least three gifts for this ticket, with the one at index 2 already handed
    // out and carrying its getTime.
    QTest::newRow("appgift.getUserGifts")
        << userGifts(u"KM26030001"_s)
        << each(u"gifts/*/"_s, {u"prizeId"_s, u"fairId"_s, u"giftId"_s, u"erpGiftId"_s,
                                u"giftName"_s, u"giftNum"_s, u"giftImg"_s, u"sourceTitle"_s,
                                u"status"_s, u"statusName"_s, u"startTime"_s, u"endTime"_s})
        << QJsonObject{{u"gifts/2/status"_s, 1}, {u"gifts/2/getTime"_s, u"2026-03-20 10:05"_s}};
    // Three phones cover the member lookup: one expected with state 1, and an ordinary owner and
    // an unknown number both with state 0.
    QTest::newRow("appticket.get_member suspect")
        << member(u"13900000004"_s) << QStringList{} << QJsonObject{{u"state"_s, 1}};
    QTest::newRow("appticket.get_member ordinary owner")
        << member(u"13900000001"_s) << QStringList{} << QJsonObject{{u"state"_s, 0}};
    QTest::newRow("appticket.get_member unknown phone")
        << member(u"13712340000"_s) << QStringList{} << QJsonObject{{u"state"_s, 0}};
}

// Runs the current row's operation and checks it against the row's columns through the shared
// verifyOperationRow.
void TestSandboxCatalogueCheckTicket::everyOperationAnswers()
{
    verifyOperationRow();
}

// Each row is a ticket the gate refuses at entrance 11, with the code the reply must carry and
// whether the result record must still come with it.
void TestSandboxCatalogueCheckTicket::gateRefusalsCarryTheirCode_data()
{
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<bool>("withRecord");

    QTest::newRow("unknown number") << "KM00000000" << qint64(1) << false;
    QTest::newRow("another expo's ticket") << "KM25100008" << qint64(2) << false;
    QTest::newRow("voided") << "KM26030009" << qint64(3) << false;
    QTest::newRow("problem ticket") << "KM26030003" << qint64(100) << false;
    // The refund card needs the record to offer the deposit back.
    QTest::newRow("deposit to refund") << "KM26030007" << qint64(97) << true;
}

void TestSandboxCatalogueCheckTicket::gateRefusalsCarryTheirCode()
{
    QFETCH(QString, ticket);
    QFETCH(qint64, code);
    QFETCH(bool, withRecord);
    // Every row scans at entrance 11, as the catalogue rows do; only the ticket varies.
    const Report report = run(ticketsReview(ticket, u"11"_s));
    // Tells a reply that never arrived apart from a refusal, because ok and code mean nothing
    // until done is set.
    QVERIFY2(report.done, "no answer");
    QVERIFY(!report.ok);
    QVERIFY(!report.msg.isEmpty());
    // toInteger gives 0 for a missing code, and every row expects a nonzero code, so a missing
    // code fails here.
    QCOMPARE(report.seen.value(u"code"_s).toInteger(), code);
    QCOMPARE(report.seen.contains(u"info"_s), withRecord);
    // For the deposit row, the record must name the scanned ticket with refund_deposit "1" and
    // include the name and price.
    if (withRecord) {
        verifyValues(report.seen,
                     {{u"info/ticket_num"_s, ticket}, {u"info/refund_deposit"_s, u"1"_s}});
        verifyFields(report.seen, {u"info/contacts_name"_s, u"info/ticket_price"_s});
    }
}

// Scans KM26030001 twice at two entrances. The first scan must show no history, and the second
// exactly one entry, which records the first check.
void TestSandboxCatalogueCheckTicket::checkedTicketShowsAsCheckedOnTheSecondScan()
{
    const Report first = run(ticketsReview(u"KM26030001"_s, u"12"_s));
    QVERIFY2(first.ok, qPrintable(first.msg));
    QCOMPARE(valueAt(first.seen, u"info/history"_s).toArray().size(), 0);

    const Report second = run(ticketsReview(u"KM26030001"_s, u"11"_s));
    QVERIFY2(second.ok, qPrintable(second.msg));
    const QJsonArray history = valueAt(second.seen, u"info/history"_s).toArray();
    QCOMPARE(history.size(), 1);
    verifyValues(second.seen, {{u"info/history/0/ticket_num"_s, u"KM26030001"_s},
                               {u"info/history/0/fair_id"_s, kFair},
                               {u"info/history/0/update_uid"_s, u"101"_s},
                               {u"info/history/0/contacts_id"_s, u"1001"_s},
                               {u"info/history/0/refund_deposit"_s, u"0"_s}});
    verifyFields(second.seen, {u"info/history/0/mId"_s, u"info/history/0/source"_s});
    // c_time comes back as text holding Unix seconds. It must lie between the test's start and
    // now, which ties the entry to the first scan of this run.
    const qint64 checkedAt =
        valueAt(second.seen, u"info/history/0/c_time"_s).toString().toLongLong();
    QVERIFY2(checkedAt >= startSeconds() && checkedAt <= QDateTime::currentSecsSinceEpoch(),
             qPrintable(QString::number(checkedAt)));
}

void TestSandboxCatalogueCheckTicket::cardGatePassesOnce()
{
    // Scans by source with an empty entrance id. The second scan of the same ticket is refused
    // with code 98, so this route admits a ticket once.
    const Report first = run(ticketsReview(u"KM26030004"_s, QString(), u"10"_s));
    QVERIFY2(first.ok, qPrintable(first.msg));
    const Report again = run(ticketsReview(u"KM26030004"_s, QString(), u"10"_s));
    QVERIFY(!again.ok);
    QCOMPARE(again.seen.value(u"code"_s).toInteger(), 98);
}

void TestSandboxCatalogueCheckTicket::depositRefundedAtTheGate()
{
    // Not KM26030007: its refund was offered at the check of the table above.
    const QString ticket = QStringLiteral("KM26030016");
    // Takes one ticket through the deposit refund: refused with code 97, accepted with refund set,
    // then admitted by a plain scan.
    const Report pending = run(ticketsReview(ticket, u"11"_s));
    QCOMPARE(pending.seen.value(u"code"_s).toInteger(), 97);

    // With refund set, the ticket number is also sent as the bar code, and the result then carries
    // refund_deposit "2".
    const Report refunded = run(ticketsReview(ticket, u"11"_s, QString(), true));
    QVERIFY2(refunded.ok, qPrintable(refunded.msg));
    verifyValues(refunded.seen, {{u"info/refund_deposit"_s, u"2"_s}});

    // The next scan passes at once and shows the refund with the earlier check.
    const Report later = run(ticketsReview(ticket, u"11"_s));
    QVERIFY2(later.ok, qPrintable(later.msg));
    // The refund scan now appears as history entry 0 with refund_deposit "1", while the refund
    // result itself showed "2".
    verifyValues(later.seen, {{u"info/history/0/refund_deposit"_s, u"1"_s}});
}

void TestSandboxCatalogueCheckTicket::grantedGiftShowsHandedOut()
{
    // The phone road: the code is "sent" by SMS and also handed back.
    const QString phone = QStringLiteral("13900000002");
    const Report code = run(giftSmsCode(phone));
    QVERIFY2(code.ok, qPrintable(code.msg));
    // The SMS code is read from the reply and reused for both gift lookups below, with the phone
    // passed as giftCode.
    const QString smsCode = code.seen.value(u"code"_s).toString();
    const Report before = run(userGifts(phone, smsCode));
    QVERIFY2(before.ok, qPrintable(before.msg));
    verifyValues(before.seen, {{u"gifts/0/prizeId"_s, u"8006"_s}, {u"gifts/0/status"_s, 0}});

    // Grants prize 8006 by phone. The last check of this block repeats the same grant and expects
    // it to fail.
    const Report grant = run(grantGifts(u"8006"_s, phone));
    QVERIFY2(grant.ok, qPrintable(grant.msg));
    const Report after = run(userGifts(phone, smsCode));
    QVERIFY2(after.ok, qPrintable(after.msg));
    // After the grant the same prize reads status 1 and carries a getTime.
    verifyValues(after.seen, {{u"gifts/0/status"_s, 1}});
    verifyFields(after.seen, {u"gifts/0/getTime"_s});
    QVERIFY(!run(grantGifts(u"8006"_s, phone)).ok);

    // The gate no longer announces a gift for this owner.
    const Report gateCheck = run(ticketsReview(u"KM26030002"_s, u"11"_s));
    // The catalogue row expected gift_num "1" for this ticket, so this check of "0" depends on
    // that slot running first.
    verifyValues(gateCheck.seen, {{u"info/gift_num"_s, u"0"_s}});
}

void TestSandboxCatalogueCheckTicket::turnedToCashIsListed()
{
    const QString ticket = QStringLiteral("KM26030014");
    // Query, turn to cash, then query again: get "1" succeeds before the turn and must fail after
    // it.
    const Report query = run(ticketRefund(ticket, u"1"_s));
    QVERIFY2(query.ok, qPrintable(query.msg));
    const Report turn = run(ticketRefund(ticket, u"0"_s));
    QVERIFY2(turn.ok, qPrintable(turn.msg));
    QVERIFY(!run(ticketRefund(ticket, u"1"_s)).ok);

    const Report list = run(refundList(kFair));
    QVERIFY2(list.ok, qPrintable(list.msg));
    verifyValues(list.seen, {{u"data/rows/0/ticket_num"_s, ticket}});
    QCOMPARE(valueAt(list.seen, u"data/refund_total"_s).toString().toDouble(), 100.0);
}

// QTEST_GUILESS_MAIN creates the QCoreApplication that qApp, passed to every request above, refers
// to.
QTEST_GUILESS_MAIN(TestSandboxCatalogueCheckTicket)
#include "tst_sandbox_catalogue_check_ticket.moc"
