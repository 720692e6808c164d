/*
 * Serves the sales methods of the sandbox ERP: expo and ticket-type lookups, a promoter's own
 * ticket list, ticket registration (which creates the owner when the phone is new), deposit
 * orders, deposit cancelling, channel lists and virtual number bindings. Ticket types are tied to
 * tickets by the ticket number's prefix. A ticket's deposit field gates payment: ownerPrepay and
 * settlement need it to be "unpaid", and cancelPay moves it to "cancelled". New orders come from
 * newOrder and are reported to call.payments when present. Every added row is appended to a copy
 * of its table, and the copy is written back whole with setTable.
 */
#include "ErpMethods.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace methods {

namespace {

// Small enough that the demo promoter's ten tickets at expo 301 take two
// pages of the owner list.
constexpr int kMyTicketsPageSize = 8;
// The deposit an outreach ticket carries unless its type says otherwise.
constexpr int kTicketDeposit = 50;

// What the pay state chosen on the new-owner form means for the deposit:
// "0" not paid yet and "2" paid by transfer later both leave it to collect,
// "1" was paid online already, "3" is an exchanged ticket without deposit.
struct PayStateRule
{
    // The pay_state value the form sends.
    const char *payState;
    // The deposit state stored on the ticket for that pay state.
    const char *deposit;
};
// A pay state missing from this table leaves the deposit empty, which addTicket refuses.
constexpr PayStateRule kPayStates[] = {
    {"0", "unpaid"}, {"1", "paid"}, {"2", "unpaid"}, {"3", "none"}};

// An electronic ticket needs no number from the promoter: it gets the next
// free one of its expo's ticket type.
QString newTicketNumber(const DemoStore &store, const QString &fairId)
{
    // Used when no ticket type belongs to the expo.
    QString prefix = u"KM"_s;
    for (const QJsonValue &v : store.array(u"ticket_types"_s)) {
        // jsonText lets a fair_id stored as a number or as text compare with the parameter. The
        // first matching type wins.
        if (jsonText(v.toObject().value(u"fair_id"_s)) == fairId) {
            prefix = v.toObject().value(u"prefix"_s).toString();
            break;
        }
    }
    // The search starts at 5001 and takes the first free serial: with prefix KM it gives KM5001,
    // or KM5002 if KM5001 is taken. Since serials start at four digits, the padding never adds
    // zeros.
    for (int serial = 5001;; ++serial) {
        const QString number = prefix + QString::number(serial).rightJustified(4, u'0');
        if (!store.find(u"tickets"_s, u"ticket_num"_s, number))
            return number;
    }
}

// A ticket type may carry its own deposit ("ticket_price"; 0 for a ticket
// without one).
int ticketDeposit(const DemoStore &store, const QString &number)
{
    // The first type whose prefix starts the number and that has a ticket_price wins. A matching
    // type without a price is passed over, so a later type can supply one. A number no type
    // matches gets 50.
    for (const QJsonValue &v : store.array(u"ticket_types"_s)) {
        const QJsonObject type = v.toObject();
        if (number.startsWith(type.value(u"prefix"_s).toString()) &&
            type.contains(u"ticket_price"_s))
            return type.value(u"ticket_price"_s).toInt();
    }
    return kTicketDeposit;
}

QJsonObject ticketById(const DemoStore &store, const QString &id)
{
    // An unknown id gives an empty object, which every caller checks with isEmpty.
    return store.find(u"tickets"_s, u"id"_s, id).value_or(QJsonObject());
}

QJsonObject newOrder(MethodCall &call, const QJsonObject &ticket, const QString &party)
{
    // Any id below 600001 is raised to it; for example, 42 becomes "600001". Order ids are kept as
    // text.
    const QString id = call.store.nextId(u"orders"_s, u"order_id"_s);
    // Each order starts unpaid, with pay_state "0" and an empty pay_time.
    const QJsonObject order{{u"order_id"_s, id.toLongLong() < 600001 ? u"600001"_s : id},
                            {u"ticket_id"_s, ticket.value(u"id"_s)},
                            {u"pay_party"_s, party},
                            {u"pay_state"_s, u"0"_s},
                            {u"pay_time"_s, u""_s}};
    QJsonArray orders = call.store.array(u"orders"_s);
    orders.append(order);
    call.store.setTable(u"orders"_s, orders);
    return order;
}

QJsonObject customerRow(const DemoStore &store, const QJsonObject &ticket,
                        const QString &department)
{
    // A missing owner or fair gives an empty object, so the row's fields drawn from it come out
    // empty.
    const QJsonObject owner = ownerById(store, ticket.value(u"contacts_id"_s).toString());
    const QJsonObject fair = fairById(store, ticket.value(u"fair_id"_s).toString());
    QString icon;
    // There is no break here, so the last matching type's icon wins, unlike ticketDeposit, where
    // the first priced match wins.
    for (const QJsonValue &v : store.array(u"ticket_types"_s)) {
        if (ticket.value(u"ticket_num"_s)
                .toString()
                .startsWith(v.toObject().value(u"prefix"_s).toString()))
            icon = v.toObject().value(u"ico_url"_s).toString();
    }
    return QJsonObject{{u"id"_s, ticket.value(u"id"_s)},
                       {u"fair_id"_s, ticket.value(u"fair_id"_s)},
                       {u"contacts_id"_s, ticket.value(u"contacts_id"_s)},
                       {u"ticket_num"_s, ticket.value(u"ticket_num"_s)},
                       {u"contacts_name"_s, owner.value(u"contacts_name"_s)},
                       {u"contacts_mobile"_s, owner.value(u"contacts_mobile"_s)},
                       {u"send_time"_s, ticket.value(u"send_time"_s)},
                       {u"fairtype_id"_s, ticket.value(u"fairtype_id"_s)},
                       {u"ico_url"_s, icon},
                       {u"ticket_address"_s, ticket.value(u"ticket_address"_s)},
                       {u"fair_str"_s, fair.value(u"fair_name"_s)},
                       {u"s_employee_dep"_s, department},
                       {u"hztapp_restart_time"_s, owner.value(u"hztapp_restart_time"_s)}};
}

} // namespace

MethodAnswer fairList(MethodCall &call)
{
    // "1" turns on the cap; any other value lists every fair.
    const bool limited = call.param(u"get_all"_s) == QLatin1String("1");
    const int limit = call.param(u"limit_num"_s).toInt();
    QJsonArray fairs;
    for (const QJsonValue &v : call.store.array(u"fairs"_s)) {
        const QJsonObject fair = v.toObject();
        // A cap of zero or a non-numeric limit_num lists all fairs. With get_all 1 and limit_num
        // 3, the first three stored fairs are listed.
        if (limited && limit > 0 && fairs.size() >= limit)
            break;
        fairs.append(QJsonObject{{u"id"_s, fair.value(u"id"_s)},
                                 {u"fair_name"_s, fair.value(u"fair_name"_s)},
                                 {u"fairtype_id"_s, fair.value(u"fairtype_id"_s)},
                                 {u"adcodes"_s, fair.value(u"adcodes"_s)}});
    }
    return MethodAnswer::ok(fairs);
}

MethodAnswer ticketFairInfo(MethodCall &call)
{
    const QString number = call.param(u"ticket_no"_s);
    for (const QJsonValue &v : call.store.array(u"ticket_types"_s)) {
        const QJsonObject type = v.toObject();
        // An empty number is refused. Otherwise the first type whose prefix starts the number
        // names it.
        if (!number.isEmpty() && number.startsWith(type.value(u"prefix"_s).toString())) {
            return MethodAnswer::ok(
                QJsonObject{{u"fairtype_name"_s, type.value(u"fairtype_name"_s)},
                            {u"ico_url"_s, type.value(u"ico_url"_s)}});
        }
    }
    return MethodAnswer::refused(u"无法识别的票号"_s);
}

MethodAnswer myTicketList(MethodCall &call)
{
    const QString fair = call.param(u"fair_id"_s);
    const QString number = call.param(u"ticket_no"_s);
    // The department comes from the calling account; the list only holds that account's own
    // tickets.
    const QString department = call.account().value(u"department_name"_s).toString();
    QJsonArray mine;
    for (const QJsonValue &v : call.store.array(u"tickets"_s)) {
        const QJsonObject ticket = v.toObject();
        // Only tickets whose promoter is the session's account. The fair filter applies only when
        // one is given, and an empty ticket_no matches every ticket, since any text contains the
        // empty string.
        if (ticket.value(u"promoter"_s).toString() != call.session.account ||
            (!fair.isEmpty() && jsonText(ticket.value(u"fair_id"_s)) != fair) ||
            !ticket.value(u"ticket_num"_s).toString().contains(number))
            continue;
        mine.append(customerRow(call.store, ticket, department));
    }
    // Rounds up: 10 tickets give (10 + 7) / 8 = 2 pages, and none gives 0.
    const qint64 pages = (mine.size() + kMyTicketsPageSize - 1) / kMyTicketsPageSize;
    return MethodAnswer::ok(
        QJsonObject{{u"page_total"_s, pages},
                    {u"page_size"_s, kMyTicketsPageSize},
                    {u"list"_s, pageOf(mine, call.param(u"page"_s),
                                       QString::number(kMyTicketsPageSize), kMyTicketsPageSize)}});
}

MethodAnswer addTicket(MethodCall &call)
{
    // Eleven digits, the first being 1.
    static const QRegularExpression mobile(u"^1\\d{10}$"_s);
    const QString fairId = call.param(u"fair_id"_s);
    QString number = call.param(u"ticket_no"_s).trimmed();
    const QString phone = call.param(u"owner_phone"_s);
    const QString name = call.param(u"owner_name"_s).trimmed();
    // Only paper value "2" counts as an electronic ticket that may get a generated number.
    const bool electronic = call.param(u"paper"_s) == QLatin1String("2");
    QString deposit;
    for (const PayStateRule &rule : kPayStates) {
        if (call.param(u"pay_state"_s) == QLatin1String(rule.payState))
            deposit = QLatin1String(rule.deposit);
    }
    // Every refusal comes before any write, so a refused registration creates neither owner nor
    // ticket.
    if (fairById(call.store, fairId).isEmpty())
        return MethodAnswer::refused(u"请选择展会"_s);
    if (deposit.isEmpty())
        return MethodAnswer::refused(u"请选择支付状态"_s);
    // A number typed by the promoter is kept even for an electronic ticket; a paper ticket without
    // one is refused below.
    if (number.isEmpty() && electronic)
        number = newTicketNumber(call.store, fairId);
    if (number.isEmpty())
        return MethodAnswer::refused(u"请输入票号"_s);
    // Numbers are unique across all expos, not only this one.
    if (call.store.find(u"tickets"_s, u"ticket_num"_s, number))
        return MethodAnswer::refused(u"该票号已登记"_s);
    if (name.isEmpty())
        return MethodAnswer::refused(u"请输入业主姓名"_s);
    if (!mobile.match(phone).hasMatch())
        return MethodAnswer::refused(u"手机号格式错误"_s);

    // An owner is matched by mobile. A match is reused as stored, and owner_name does not rename
    // them.
    QJsonObject owner =
        call.store.find(u"owners"_s, u"contacts_mobile"_s, phone).value_or(QJsonObject());
    if (owner.isEmpty()) {
        // A new owner gets the ticket address as residence and no community, so ownerInfo later
        // reports xiaoqu_id as null.
        owner = QJsonObject{{u"contacts_id"_s, call.store.nextId(u"owners"_s, u"contacts_id"_s)},
                            {u"contacts_name"_s, name},
                            {u"contacts_mobile"_s, phone},
                            {u"residence"_s, call.param(u"ticket_address"_s)},
                            {u"city_name"_s, call.account().value(u"city_name"_s)},
                            {u"update_time"_s, QString::number(nowSeconds())},
                            {u"update_uid"_s, call.account().value(u"user_id"_s)},
                            {u"employee_name"_s, call.account().value(u"employee_name"_s)},
                            {u"suspect"_s, false},
                            {u"hztapp_restart_time"_s, u"0"_s}};
        QJsonArray owners = call.store.array(u"owners"_s);
        owners.append(owner);
        call.store.setTable(u"owners"_s, owners);
    }
    // Pay state "1" stores "paid" with the type's price or 50. Pay state "0" on a type priced 0
    // becomes "none" through the check below.
    const int price = deposit == QLatin1String("none") ? 0 : ticketDeposit(call.store, number);
    // Nothing to collect, whatever the pay state: the form then ends in its
    // success alert instead of the deposit screen.
    if (price == 0)
        deposit = u"none"_s;
    // The promoter is the session's account, which is what myTicketList filters on.
    const QJsonObject ticket{
        {u"id"_s, call.store.nextId(u"tickets"_s)},
        {u"ticket_num"_s, number},
        {u"fair_id"_s, fairId},
        {u"contacts_id"_s, owner.value(u"contacts_id"_s)},
        {u"promoter"_s, call.session.account},
        {u"fairtype_id"_s, fairById(call.store, fairId).value(u"fairtype_id"_s)},
        {u"ticket_type"_s, u"1"_s},
        {u"ticket_type_name"_s, u"普通门票"_s},
        {u"ticket_name"_s, u"家博会门票"_s},
        {u"ticket_price"_s, price},
        {u"ticket_state"_s, u"1"_s},
        {u"ticket_state_note"_s, u""_s},
        {u"contacts_state"_s, u"0"_s},
        {u"refund_deposit"_s, u"0"_s},
        {u"refund_deposit_note"_s, u""_s},
        {u"deposit"_s, deposit},
        {u"send_time"_s, QString::number(nowSeconds())},
        {u"ticket_address"_s, call.param(u"ticket_address"_s)},
        {u"ticket_note"_s, call.param(u"ticket_note"_s)},
        {u"paper"_s, call.param(u"paper"_s)},
        {u"channel_type"_s, call.param(u"channel_type"_s)},
        {u"channel_code"_s, call.param(u"channel_code"_s)},
        {u"channel_activity_id"_s, call.param(u"channel_activity_id"_s)},
        {u"card_gate"_s, 0},
        {u"history"_s, QJsonArray()}};
    QJsonArray tickets = call.store.array(u"tickets"_s);
    tickets.append(ticket);
    call.store.setTable(u"tickets"_s, tickets);
    // "ticket_id" names the same registration for callers that know it by that key.
    return MethodAnswer::ok(QJsonObject{{u"ticket_price"_s, ticket.value(u"ticket_price"_s)},
                                        {u"super_id"_s, ticket.value(u"id"_s)},
                                        {u"ticket_id"_s, ticket.value(u"id"_s)},
                                        {u"fair_id"_s, fairId},
                                        {u"ticket_num"_s, number}},
                            u"登记成功"_s);
}

MethodAnswer ownerPrepay(MethodCall &call)
{
    // The ticket is found by its id here, while cancelPay finds it by its number.
    const QJsonObject ticket = ticketById(call.store, call.param(u"ticket_id"_s));
    if (ticket.isEmpty())
        return MethodAnswer::refused(u"门票不存在"_s);
    if (ticket.value(u"deposit"_s).toString() != QLatin1String("unpaid"))
        return MethodAnswer::refused(u"该票无需支付押金"_s);
    // Each call makes a fresh order, and earlier unpaid orders for the ticket remain.
    const QJsonObject order = newOrder(call, ticket, call.param(u"pay_party"_s));
    const QString id = order.value(u"order_id"_s).toString();
    // Without a payment desk, the order is only recorded.
    if (call.payments)
        call.payments->orderMade(id);
    // The qr_code is built from the order id; order_id goes out as a number while the store keeps
    // it as text.
    return MethodAnswer::ok(QJsonObject{{u"qr_code"_s, u"https://127.0.0.1/pay/qr/"_s + id},
                                        {u"order_id"_s, id.toLongLong()}});
}

MethodAnswer refreshQrCode(MethodCall &call)
{
    // Only an order already paid ("1") is refused; the ticket's deposit state is not checked
    // again.
    const auto old = call.store.find(u"orders"_s, u"order_id"_s, call.param(u"order_id"_s));
    if (!old)
        return MethodAnswer::refused(u"订单不存在"_s);
    if (old->value(u"pay_state"_s).toString() == QLatin1String("1"))
        return MethodAnswer::refused(u"订单已支付"_s);
    // The old order is left as it was; the new one is for the same ticket.
    const QJsonObject ticket = ticketById(call.store, jsonText(old->value(u"ticket_id"_s)));
    const QJsonObject order = newOrder(call, ticket, call.param(u"pay_party"_s));
    const QString id = order.value(u"order_id"_s).toString();
    if (call.payments)
        call.payments->orderMade(id);
    return MethodAnswer::ok(QJsonObject{{u"qr_code"_s, u"https://127.0.0.1/pay/qr/"_s + id},
                                        {u"order_id"_s, id.toLongLong()}});
}

MethodAnswer orderPayState(MethodCall &call)
{
    QJsonArray states;
    // Ids are comma-separated, with empty parts skipped. Unknown ids are dropped silently, so
    // "600001,,600009" with only 600001 stored gives one entry, in the order asked.
    for (const QString &id : call.param(u"order_id"_s).split(u',', Qt::SkipEmptyParts)) {
        const auto order = call.store.find(u"orders"_s, u"order_id"_s, id);
        if (!order)
            continue;
        states.append(QJsonObject{{u"oid"_s, order->value(u"order_id"_s)},
                                  {u"pay_state"_s, order->value(u"pay_state"_s)},
                                  {u"pay_time"_s, order->value(u"pay_time"_s)}});
    }
    return MethodAnswer::ok(states);
}

MethodAnswer settlement(MethodCall &call)
{
    // Only the first id is used: "12,13" settles ticket 12 alone.
    const QJsonObject ticket =
        ticketById(call.store, call.param(u"super_ids"_s).section(u',', 0, 0));
    if (ticket.isEmpty())
        return MethodAnswer::refused(u"门票不存在"_s);
    if (ticket.value(u"deposit"_s).toString() != QLatin1String("unpaid"))
        return MethodAnswer::refused(u"该票无需支付押金"_s);
    // Pay party "1" is fixed here, whatever the caller sends.
    const QJsonObject order = newOrder(call, ticket, u"1"_s);
    const QString id = order.value(u"order_id"_s).toString();
    // The payment client here is a stand-in that cannot tell the server: the
    // promoter's payment on the owner's behalf counts as made at once. Its
    // push follows the answer, as a real payment's would.
    if (call.payments)
        call.payments->pay(id, PaymentDesk::kSettlementPushDelayMs);
    // The amount is the ticket's stored price as text, and ali_my_no is the order id with SBX in
    // front.
    return MethodAnswer::ok(
        QJsonObject{{u"ali_param"_s, QStringLiteral("sandbox_pay?order=%1&amount=%2")
                                         .arg(id, jsonText(ticket.value(u"ticket_price"_s)))},
                    {u"order_id"_s, id.toLongLong()},
                    {u"ali_my_no"_s, u"SBX"_s + id}});
}

MethodAnswer cancelPay(MethodCall &call)
{
    // Looked up by ticket number, not by id.
    auto ticket = call.store.find(u"tickets"_s, u"ticket_num"_s, call.param(u"ticket_no"_s));
    if (!ticket)
        return MethodAnswer::refused(u"门票不存在"_s);
    if (ticket->value(u"deposit"_s).toString() != QLatin1String("unpaid"))
        return MethodAnswer::refused(u"该票押金无法取消"_s);
    // Only an unpaid deposit can be cancelled, and existing orders are left unchanged. Afterwards
    // ownerPrepay and settlement refuse the ticket.
    ticket->insert(u"deposit"_s, u"cancelled"_s);
    call.store.update(u"tickets"_s, u"ticket_num"_s, *ticket);
    return MethodAnswer::ok({}, u"已取消"_s);
}

MethodAnswer channels(MethodCall &call)
{
    // Returns the whole stored channels object.
    return MethodAnswer::ok(call.store.object(u"channels"_s));
}

MethodAnswer channelTypes(MethodCall &call)
{
    QJsonArray rows;
    // The types are the channel array of the channels object; only their id and name go out.
    for (const QJsonValue &v : call.store.object(u"channels"_s).value(u"channel"_s).toArray()) {
        rows.append(QJsonObject{{u"id"_s, v.toObject().value(u"id"_s)},
                                {u"name"_s, v.toObject().value(u"name"_s)}});
    }
    return MethodAnswer::ok(QJsonObject{
        {u"rows"_s, pageOf(rows, call.param(u"current"_s), call.param(u"rowCount"_s), 30)}});
}

MethodAnswer channelList(MethodCall &call)
{
    const QString type = call.param(u"type_id"_s);
    QJsonArray rows;
    for (const QJsonValue &v : call.store.object(u"channels"_s).value(u"channel"_s).toArray()) {
        // jsonText lets a numeric type id match the text parameter. An unknown type gives empty
        // rows.
        if (jsonText(v.toObject().value(u"id"_s)) != type)
            continue;
        for (const QJsonValue &c : v.toObject().value(u"channels"_s).toArray()) {
            QJsonObject row = c.toObject();
            // Each nested channel is copied with its type's id added, so rows from the page carry
            // their type.
            row.insert(u"type_id"_s, type);
            rows.append(row);
        }
    }
    return MethodAnswer::ok(QJsonObject{
        {u"rows"_s, pageOf(rows, call.param(u"current"_s), call.param(u"rowCount"_s), 30)}});
}

MethodAnswer virtualNumber(MethodCall &call)
{
    const QString phone = call.param(u"phone"_s);
    // Only the length is checked, not the digits.
    if (phone.size() != 11)
        return MethodAnswer::refused(u"手机号格式错误"_s);
    QJsonObject bindings = call.store.object(u"virtual_numbers"_s);
    const QString bindId = u"B"_s + randomHex(6);
    // The stored prefix is followed by the phone's last four digits, so a phone ending 1234 gets
    // the prefix plus 1234. Two bindings of the same phone share a number but have different bind
    // ids.
    const QString number =
        call.store.object(u"app"_s).value(u"virtual_number_prefix"_s).toString() + phone.right(4);
    // Only the bind id to phone pair is kept; the virtual number itself is not stored.
    bindings.insert(bindId, phone);
    call.store.setTable(u"virtual_numbers"_s, bindings);
    return MethodAnswer::ok(QJsonObject{
        {u"virtualNum"_s, number}, {u"bindId"_s, bindId}, {u"platform"_s, u"sandbox"_s}});
}

MethodAnswer releaseVirtualNumber(MethodCall &call)
{
    QJsonObject bindings = call.store.object(u"virtual_numbers"_s);
    // An unknown bind id is refused; a known one is removed and the table rewritten.
    if (!bindings.contains(call.param(u"bindId"_s)))
        return MethodAnswer::refused(u"绑定不存在"_s);
    bindings.remove(call.param(u"bindId"_s));
    call.store.setTable(u"virtual_numbers"_s, bindings);
    return MethodAnswer::ok({}, u"已解绑"_s);
}

} // namespace methods
