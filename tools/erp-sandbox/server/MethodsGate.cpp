/*
 * Gate and gift methods of the common endpoint, all working on demo-store tables through
 * MethodCall. A ticket check finds the ticket by number and refuses tickets of another fair or a
 * blocked state. Otherwise it appends a check record to the ticket's history, with a one-time
 * deposit-refund offer along the way; the card gate only sets a flag. Gift methods find the owner
 * by ticket number or phone, require an SMS code on the phone route and mark waiting gifts as
 * collected. Deposit cash-out, ticket categorisation and the suspect-owner probe have their own
 * small tables.
 */
#include "ErpMethods.h"

#include "KMTicketsReviewCode.h"

using namespace Qt::StringLiterals;

namespace methods {

namespace {

// The card gate sends this source; a ticket passes it once.
const QString kCardGateSource = u"10"_s;
// The gate tip shows exactly these two texts in their own colours.
const QString kScanSucceeded = u"扫描成功"_s;
// checkMerchantCode also answers an unknown merchant code with this text.
const QString kNoSuchTicket = u"没有该门票"_s;

// Builds the ticket_info block that the app shows. It copies the listed ticket fields as stored
// and adds the owner's name and mobile, the fair name, and the gifts of the same owner and fair
// still waiting. A missing owner or fair gives undefined values, and QJsonObject drops those keys
// instead of failing.
QJsonObject ticketInfo(const DemoStore &store, const QJsonObject &ticket)
{
    const QJsonObject owner = ownerById(store, ticket.value(u"contacts_id"_s).toString());
    const QJsonObject fair = fairById(store, ticket.value(u"fair_id"_s).toString());
    QStringList waiting;
    for (const QJsonValue &v : store.array(u"gifts"_s)) {
        const QJsonObject gift = v.toObject();
        // Status 0 and 2 both count as waiting, the same set that grantGifts is able to grant.
        const qint64 status = gift.value(u"status"_s).toInteger();
        if (gift.value(u"contacts_id"_s) == ticket.value(u"contacts_id"_s) &&
            gift.value(u"fair_id"_s) == ticket.value(u"fair_id"_s) && (status == 0 || status == 2))
            waiting.append(gift.value(u"gifts_name"_s).toString());
    }
    QJsonObject info;
    for (const char *key : {"ticket_num", "contacts_state", "ticket_price", "fairtype_id",
                            "ticket_type", "ticket_name", "ticket_state", "ticket_state_note",
                            "refund_deposit", "refund_deposit_note"})
        info.insert(QLatin1String(key), ticket.value(QLatin1String(key)));
    info.insert(u"contacts_name"_s, owner.value(u"contacts_name"_s));
    info.insert(u"contacts_mobile"_s, owner.value(u"contacts_mobile"_s));
    info.insert(u"fair_name"_s, fair.value(u"fair_name"_s));
    info.insert(u"gift_num"_s, QString::number(waiting.size()));
    info.insert(u"gift_name_str"_s, waiting.join(u';'));
    return info;
}

// The app numbers the earlier checks from the top row down, the highest
// number first: the newest check leads.
QJsonArray newestFirst(const QJsonArray &history)
{
    QJsonArray reversed;
    for (qsizetype i = history.size() - 1; i >= 0; --i)
        reversed.append(history.at(i));
    return reversed;
}

// One check of the ticket at an owner gate, by the signed-in staff member.
QJsonObject newCheck(const MethodCall &call, const QJsonObject &ticket, qsizetype serial,
                     bool refunded)
{
    const QString source = call.param(u"source"_s);
    // The id joins the current second and the serial, which is the count of earlier checks, so
    // second 1000 with serial 2 gives "10002". A missing source is recorded as "1".
    return QJsonObject{{u"id"_s, QStringLiteral("%1%2").arg(nowSeconds()).arg(serial)},
                       {u"fair_id"_s, ticket.value(u"fair_id"_s)},
                       {u"ticket_num"_s, ticket.value(u"ticket_num"_s)},
                       {u"c_time"_s, QString::number(nowSeconds())},
                       {u"source"_s, source.isEmpty() ? u"1"_s : source},
                       {u"update_uid"_s, call.account().value(u"user_id"_s)},
                       {u"contacts_id"_s, ticket.value(u"contacts_id"_s)},
                       {u"refund_deposit"_s, refunded ? u"1"_s : u"0"_s}};
}

std::optional<QJsonObject> ticketByNumber(const DemoStore &store, const QString &number)
{
    // An empty number is never looked up, so a blank parameter cannot match a row whose ticket_num
    // is empty.
    return number.isEmpty() ? std::nullopt : store.find(u"tickets"_s, u"ticket_num"_s, number);
}

// A gift code is a scanned ticket number or, on the phone road, the owner's
// phone number.
std::optional<QJsonObject> giftOwner(const DemoStore &store, const QString &giftCode)
{
    // When a code could be both, a ticket number wins over a phone number.
    if (const auto ticket = ticketByNumber(store, giftCode))
        return ownerById(store, ticket->value(u"contacts_id"_s).toString());
    if (giftCode.isEmpty())
        return std::nullopt;
    return store.find(u"owners"_s, u"contacts_mobile"_s, giftCode);
}

} // namespace

MethodAnswer isOpen(MethodCall &call)
{
    return MethodAnswer::ok(
        QJsonObject{{u"is_open"_s, call.store.object(u"app"_s).value(u"is_open"_s)}});
}

MethodAnswer entranceList(MethodCall &call)
{
    // Only entrances whose fair_id, as text, equals the current fair id are listed.
    const QString fair = currentFairId(call.store);
    QJsonArray rows;
    for (const QJsonValue &v : call.store.array(u"entrances"_s)) {
        if (jsonText(v.toObject().value(u"fair_id"_s)) == fair)
            rows.append(v);
    }
    return MethodAnswer::ok(QJsonObject{{u"rows"_s, rows}});
}

// Checks run in a fixed order. An unknown number is refused first, then another fair (code 2),
// then state 3 (code 3 with the stored note). Next come the card gate, the not-yet-valid state 0
// and any other state but 1. Only a state-1 ticket reaches the recording path with its refund
// handling.
MethodAnswer ticketsReview(MethodCall &call)
{
    auto found = ticketByNumber(call.store, call.param(u"ticket_num"_s));
    if (!found)
        return MethodAnswer::refused(u"票号不存在"_s);
    QJsonObject ticket = *found;
    if (jsonText(ticket.value(u"fair_id"_s)) != currentFairId(call.store))
        return MethodAnswer::refused(u"非本届展会门票"_s, 2);
    const QString state = jsonText(ticket.value(u"ticket_state"_s));
    if (state == QLatin1String("3"))
        return MethodAnswer::refused(ticket.value(u"ticket_state_note"_s).toString(), 3);

    const QString source = call.param(u"source"_s);
    // The card gate skips history and refunds. It only sets card_gate, so a second pass is refused
    // with its own code.
    if (source == kCardGateSource) {
        if (ticket.value(u"card_gate"_s).toInteger() != 0)
            return MethodAnswer::refused(u"该票已通过卡门"_s, KMTicketsReviewCodeCardGateRefused);
        ticket.insert(u"card_gate"_s, 1);
        call.store.update(u"tickets"_s, u"ticket_num"_s, ticket);
        return MethodAnswer::ok({}, kScanSucceeded);
    }
    // Kept oldest first, as the checks happen.
    const QJsonArray earlier = ticket.value(u"history"_s).toArray();
    // A ticket that is not valid yet is answered like a checked one, with its
    // state and reason; nothing is recorded, so it fails until it is put right.
    if (state == QLatin1String("0")) {
        return MethodAnswer::ok(QJsonObject{{u"ticket_info"_s, ticketInfo(call.store, ticket)},
                                            {u"history_list"_s, newestFirst(earlier)}},
                                u"验票失败"_s);
    }
    // Any state other than 0, 1 and 3 is refused with the ticket's note and the problem-ticket
    // code.
    if (state != QLatin1String("1"))
        return MethodAnswer::refused(ticket.value(u"ticket_state_note"_s).toString(),
                                     KMTicketsReviewCodeProblemTicket);

    // refundable comes from the ticket. refund also needs the client to ask for it and to echo the
    // ticket number as unique_code. offer holds the id of the check that made the refund offer and
    // stays empty until one is made.
    const bool refundable = jsonText(ticket.value(u"refund_deposit"_s)) == QLatin1String("1");
    const bool refund = refundable && call.param(u"refund_deposit"_s) == QLatin1String("1") &&
                        call.param(u"unique_code"_s) == ticket.value(u"ticket_num"_s).toString();
    const QString offer = jsonText(ticket.value(u"refund_offer"_s));
    // The first check of a refundable ticket, with no refund asked and no offer made yet, records
    // a check and keeps its id as refund_offer. It answers with the pending code instead of
    // success, and its history_list leaves the new check out.
    if (refundable && !refund && offer.isEmpty()) {
        // The refund is offered once, as the owner comes in, and that check
        // counts whatever the card's answer: "不退还" sends nothing back.
        const QJsonObject check = newCheck(call, ticket, earlier.size(), false);
        ticket.insert(u"refund_offer"_s, check.value(u"id"_s));
        ticket.insert(u"history"_s, QJsonArray(earlier) << check);
        call.store.update(u"tickets"_s, u"ticket_num"_s, ticket);
        return MethodAnswer{KMTicketsReviewCodeRefundPending, u"该票押金可退，请确认是否退还"_s,
                            QJsonObject{{u"ticket_info"_s, ticketInfo(call.store, ticket)},
                                        {u"history_list"_s, newestFirst(earlier)}}};
    }
    // refund_deposit moves from "1" to "2", so a later check is no longer refundable and the offer
    // branch cannot fire again. deposit becomes "refunded", which ticketRefund then refuses to
    // cash.
    if (refund) {
        ticket.insert(u"refund_deposit"_s, u"2"_s);
        ticket.insert(u"refund_deposit_note"_s, u"押金已退还"_s);
        ticket.insert(u"deposit"_s, u"refunded"_s);
    }
    // history is what gets stored and before is what the answer lists, so the answer never
    // includes the check recorded now.
    QJsonArray history = earlier;
    QJsonArray before = earlier;
    // Example: a fresh refundable ticket first gets offer check X, so history is [X]. A refund
    // asked next finds X last, marks X refunded and answers with an empty list. A later plain
    // check appends a new record and lists [X]. If other checks came after the offer, the refund
    // goes on a newly appended check instead.
    if (refund && !history.isEmpty() &&
        jsonText(history.last().toObject().value(u"id"_s)) == offer) {
        // "退还押金" on the card: the check the offer recorded carries the refund.
        QJsonObject check = history.last().toObject();
        check.insert(u"refund_deposit"_s, u"1"_s);
        history.replace(history.size() - 1, check);
        before.removeLast();
    } else {
        history.append(newCheck(call, ticket, history.size(), refund));
    }
    ticket.insert(u"history"_s, history);
    call.store.update(u"tickets"_s, u"ticket_num"_s, ticket);
    return MethodAnswer::ok(QJsonObject{{u"ticket_info"_s, ticketInfo(call.store, ticket)},
                                        {u"history_list"_s, newestFirst(before)}},
                            refund ? u"验票成功，押金已退还"_s : u"验票成功"_s);
}

MethodAnswer checkMerchantCode(MethodCall &call)
{
    const auto merchant =
        call.store.find(u"merchants"_s, u"unique_code"_s, call.param(u"unique_code"_s));
    // The empty check comes after the look-up, so an empty code is refused even if some merchant
    // row has an empty unique_code.
    if (!merchant || call.param(u"unique_code"_s).isEmpty())
        return MethodAnswer::refused(kNoSuchTicket);
    if (jsonText(merchant->value(u"fair_id"_s)) != currentFairId(call.store))
        return MethodAnswer::refused(u"非本届展会商家码"_s, 2);
    // Codes above 999 are the ERP's own faults; the gate shows them as a toast.
    if (merchant->value(u"suspended"_s).toBool())
        return MethodAnswer::refused(u"商家码已停用，请联系展务"_s, 1001);
    return MethodAnswer::ok({}, kScanSucceeded);
}

MethodAnswer ticketCategories(MethodCall &call)
{
    return MethodAnswer::ok(QJsonObject{{u"rows"_s, call.store.object(u"ticket_categories"_s)}});
}

MethodAnswer categorizeTicket(MethodCall &call)
{
    if (!ticketByNumber(call.store, call.param(u"ticket_num"_s)))
        return MethodAnswer::refused(u"票号不存在"_s);
    // The result screen leaves out what was not chosen: a head count or a
    // note alone is a categorisation too, but a category sent must be known.
    if (call.has(u"state"_s) &&
        !call.store.object(u"ticket_categories"_s).contains(call.param(u"state"_s)))
        return MethodAnswer::refused(u"未知的票类型"_s);
    if (!call.has(u"state"_s) && !call.has(u"ticket_count"_s) && !call.has(u"note"_s))
        return MethodAnswer::refused(u"请选择票类型或填写备注"_s);
    // Each submission is appended, so a ticket categorised twice has two rows, and all four fields
    // are written whether sent or not.
    QJsonArray done = call.store.array(u"categorized"_s);
    done.append(QJsonObject{{u"ticket_num"_s, call.param(u"ticket_num"_s)},
                            {u"ticket_count"_s, call.param(u"ticket_count"_s)},
                            {u"state"_s, call.param(u"state"_s)},
                            {u"note"_s, call.param(u"note"_s)},
                            {u"time"_s, nowText()}});
    call.store.setTable(u"categorized"_s, done);
    return MethodAnswer::ok({}, u"提交成功"_s);
}

MethodAnswer ticketRefund(MethodCall &call)
{
    auto found = ticketByNumber(call.store, call.param(u"ticket_num"_s));
    if (!found)
        return MethodAnswer::refused(u"票号不存在"_s);
    QJsonObject ticket = *found;
    // deposit moves from "paid" to "cashed" only once. Any other value, "refunded" included, has
    // nothing to cash.
    const QString deposit = ticket.value(u"deposit"_s).toString();
    if (deposit == QLatin1String("cashed"))
        return MethodAnswer::refused(u"该票押金已转现"_s);
    if (deposit != QLatin1String("paid"))
        return MethodAnswer::refused(u"该票无可转现余额"_s);
    const QJsonObject owner = ownerById(call.store, ticket.value(u"contacts_id"_s).toString());
    const QJsonObject fair = fairById(call.store, ticket.value(u"fair_id"_s).toString());
    // "get" 1 only looks; 0 turns the balance into cash.
    if (call.param(u"get"_s) != QLatin1String("0")) {
        return MethodAnswer::ok(
            QJsonObject{{u"fair_name"_s, fair.value(u"fair_name"_s)},
                        {u"contacts_mobile"_s, owner.value(u"contacts_mobile"_s)},
                        {u"ticket_price"_s, ticket.value(u"ticket_price"_s)},
                        {u"refund_note"_s, u"押金余额可转为现金，请核对后发放"_s},
                        {u"ticket_num"_s, ticket.value(u"ticket_num"_s)}});
    }
    ticket.insert(u"deposit"_s, u"cashed"_s);
    call.store.update(u"tickets"_s, u"ticket_num"_s, ticket);
    QJsonArray refunds = call.store.array(u"refunds"_s);
    // New refunds go to the front, so ticketRefundList shows the newest first. The id comes from
    // nextId over the refunds table.
    refunds.prepend(
        QJsonObject{{u"ticket_refund_id"_s, call.store.nextId(u"refunds"_s, u"ticket_refund_id"_s)},
                    {u"contacts_id"_s, ticket.value(u"contacts_id"_s)},
                    {u"fair_id"_s, ticket.value(u"fair_id"_s)},
                    {u"ticket_num"_s, ticket.value(u"ticket_num"_s)},
                    {u"ticket_price"_s, ticket.value(u"ticket_price"_s)},
                    {u"create_time"_s, QString::number(nowSeconds())},
                    {u"fair_name"_s, fair.value(u"fair_name"_s)},
                    {u"contacts_mobile"_s, owner.value(u"contacts_mobile"_s)}});
    call.store.setTable(u"refunds"_s, refunds);
    return MethodAnswer::ok({}, u"转现成功"_s);
}

MethodAnswer ticketRefundList(MethodCall &call)
{
    // Rows are filtered by the fair_id parameter as text. refund_total sums ticket_price over
    // every matching row, not just the returned page: 45 matches at 30 per page give 15 rows on
    // page 2, but the total covers all 45.
    const QString fair = call.param(u"fair_id"_s);
    QJsonArray rows;
    double total = 0;
    for (const QJsonValue &v : call.store.array(u"refunds"_s)) {
        if (jsonText(v.toObject().value(u"fair_id"_s)) != fair)
            continue;
        rows.append(v);
        total += v.toObject().value(u"ticket_price"_s).toDouble();
    }
    return MethodAnswer::ok(QJsonObject{
        {u"rows"_s, pageOf(rows, call.param(u"current"_s), call.param(u"rowCount"_s), 30)},
        {u"refund_total"_s, total}});
}

MethodAnswer giftSmsCode(MethodCall &call)
{
    const QString phone = call.param(u"send_phone"_s);
    // The empty check comes after the look-up, so an empty phone is refused even if an owner row
    // has an empty mobile.
    if (!call.store.find(u"owners"_s, u"contacts_mobile"_s, phone) || phone.isEmpty())
        return MethodAnswer::refused(u"该手机号未登记"_s);
    // The random hex is read as a number, reduced modulo 900000 and raised by 100000, so the code
    // always has six digits, from 100000 to 999999.
    const QString code = QString::number(100000 + randomHex(3).toInt(nullptr, 16) % 900000);
    QJsonObject codes = call.store.object(u"gift_codes"_s);
    // A new code for the same phone replaces the old one. Neither userGifts nor grantGifts removes
    // a code, so it stays valid until it is replaced.
    codes.insert(phone, code);
    call.store.setTable(u"gift_codes"_s, codes);
    call.log(QStringLiteral("SMS to %1: code %2").arg(phone, code));
    // The ERP hands the code back in its answer too. The app never uses it:
    // the staff member types the code the owner reads from their phone (here,
    // from the log).
    return MethodAnswer::ok(QJsonObject{{u"code"_s, code}}, u"验证码已发送"_s);
}

MethodAnswer userGifts(MethodCall &call)
{
    const QString giftCode = call.param(u"gift_code"_s);
    const auto owner = giftOwner(call.store, giftCode);
    if (!owner)
        return MethodAnswer::refused(u"未找到业主信息"_s);
    // Only the phone route needs the SMS code, so a code that is a ticket number skips it. An
    // empty or never-issued code never matches.
    if (!ticketByNumber(call.store, giftCode)) {
        QJsonObject codes = call.store.object(u"gift_codes"_s);
        const QString expected = codes.value(giftCode).toString();
        if (expected.isEmpty() || expected != call.param(u"sms_code"_s))
            return MethodAnswer::refused(u"验证码错误"_s);
    }
    QJsonArray gifts;
    for (const QJsonValue &v : call.store.array(u"gifts"_s)) {
        if (v.toObject().value(u"contacts_id"_s) == owner->value(u"contacts_id"_s))
            gifts.append(v);
    }
    // Every gift row of the owner is returned, whatever its status or fair.
    return MethodAnswer::ok(gifts);
}

MethodAnswer grantGifts(MethodCall &call)
{
    const auto owner = giftOwner(call.store, call.param(u"gift_code"_s));
    if (!owner)
        return MethodAnswer::refused(u"未找到业主信息"_s);
    // prizes_id_str is a comma-separated list, and empty items are skipped. Only the owner's
    // listed gifts that are still waiting change, and the table is written only if at least one
    // did.
    const QStringList wanted = call.param(u"prizes_id_str"_s).split(u',', Qt::SkipEmptyParts);
    QJsonArray gifts = call.store.array(u"gifts"_s);
    int granted = 0;
    for (qsizetype i = 0; i < gifts.size(); ++i) {
        QJsonObject gift = gifts.at(i).toObject();
        const qint64 status = gift.value(u"status"_s).toInteger();
        if (!wanted.contains(jsonText(gift.value(u"prizes_id"_s))) ||
            gift.value(u"contacts_id"_s) != owner->value(u"contacts_id"_s) ||
            (status != 0 && status != 2))
            continue;
        gift.insert(u"status"_s, 1);
        gift.insert(u"status_name"_s, u"已领取"_s);
        gift.insert(u"get_time"_s, nowText());
        gifts.replace(i, gift);
        ++granted;
    }
    if (granted == 0)
        return MethodAnswer::refused(u"礼品已领取或不可领取"_s);
    call.store.setTable(u"gifts"_s, gifts);
    return MethodAnswer::ok({}, u"发放成功"_s);
}

MethodAnswer member(MethodCall &call)
{
    const QString phone = call.param(u"phone"_s);
    // Only the length is checked, so any 11-character string passes. An unknown phone answers
    // state 0, the same as an owner without the suspect flag.
    if (phone.size() != 11)
        return MethodAnswer::refused(u"手机号格式错误"_s);
    // Any state but 0 makes the new-owner form warn of a suspected merchant,
    // gift hunter or student before the ticket is registered.
    const auto owner = call.store.find(u"owners"_s, u"contacts_mobile"_s, phone);
    const bool suspect = owner && owner->value(u"suspect"_s).toBool();
    return MethodAnswer::ok(QJsonObject{{u"state"_s, suspect ? 1 : 0}});
}

} // namespace methods
