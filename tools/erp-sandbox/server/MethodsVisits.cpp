/*
 * Serves the ERP methods of the owner call-back ("visit") desk, the prize-winner calls and the
 * pick-up buses, all reading and writing tables of the DemoStore in place. ownVisit and
 * colleagueVisit choose the owner account through visitOwner, then nextVisit hands out the first
 * waiting row together with counters. addVisit records a result, may append a bus booking, and
 * answers with the next row of the same pass. The visit_assignments table is shared by the visit
 * methods and the helper methods: a row lets other_userid work the owners of my_userid for one
 * fair. The winner and bus methods read the winners, buses and app tables.
 */
#include "ErpMethods.h"

using namespace Qt::StringLiterals;

namespace methods {

namespace {

// Visit states: "" not called yet, "1" will not come, "2" will come, "3" not sure.
const QString kNotSure = u"3"_s;
const QString kWillNotCome = u"1"_s;

// The account whose owners this call works on: the caller's own, or a
// colleague's who let the caller take over. Empty when not allowed.
QString visitOwner(MethodCall &call, bool own)
{
    // Without visit_other set to "1", and always for ownVisit, the caller works his own owners;
    // otherwise an assignment must name the requested colleague as my_userid, the caller as
    // other_userid and the same fair_id.
    if (own || call.param(u"visit_other"_s) != QLatin1String("1"))
        return call.session.account;
    const QString other = call.param(u"other_user_id"_s);
    const QString me = jsonText(call.account().value(u"user_id"_s));
    for (const QJsonValue &v : call.store.array(u"visit_assignments"_s)) {
        const QJsonObject row = v.toObject();
        if (jsonText(row.value(u"my_userid"_s)) == other &&
            jsonText(row.value(u"other_userid"_s)) == me &&
            jsonText(row.value(u"fair_id"_s)) == call.param(u"fair_id"_s))
            return accountByUserId(call.store, other).value(u"account"_s).toString();
    }
    return {};
}

// Builds the row the app shows for one visit by joining the owner, the ticket found by ticket_num
// and the fair; a missing ticket, owner or fair leaves its fields undefined rather than failing.
// send_time and ticket_type are turned into numbers, so text that is no number gives 0.
QJsonObject visitItem(const DemoStore &store, const QJsonObject &visit)
{
    const QJsonObject owner = ownerById(store, visit.value(u"contacts_id"_s).toString());
    const QJsonObject ticket =
        store.find(u"tickets"_s, u"ticket_num"_s, visit.value(u"ticket_num"_s).toString())
            .value_or(QJsonObject());
    const QJsonObject fair = fairById(store, visit.value(u"fair_id"_s).toString());
    // A ticket sold outside the venue has no gate record yet: its visit row
    // carries the hand-out time and the type itself.
    auto ticketValue = [&](const QString &key) {
        return ticket.contains(key) ? ticket.value(key) : visit.value(key);
    };
    return QJsonObject{{u"id"_s, visit.value(u"id"_s)},
                       {u"fair_id"_s, visit.value(u"fair_id"_s)},
                       {u"contacts_id"_s, visit.value(u"contacts_id"_s)},
                       {u"visit_num"_s, visit.value(u"visit_num"_s)},
                       {u"send_time"_s, jsonText(ticketValue(u"send_time"_s)).toLongLong()},
                       {u"contacts_name"_s, owner.value(u"contacts_name"_s)},
                       {u"contacts_mobile"_s, owner.value(u"contacts_mobile"_s)},
                       {u"ticket_num"_s, visit.value(u"ticket_num"_s)},
                       {u"ticket_type"_s, jsonText(ticketValue(u"ticket_type"_s)).toInt()},
                       {u"ticket_type_name"_s, ticketValue(u"ticket_type_name"_s)},
                       {u"fair_time_data"_s, fair.value(u"fair_time_data"_s)}};
}

// A prize winner the ERP asks to be called once more ("recall"): only for
// the staff member who recorded his result.
bool isRecall(const QJsonObject &winner, const QJsonValue &staff)
{
    return winner.value(u"recall"_s).toBool() &&
           jsonText(winner.value(u"visit_uid"_s)) == jsonText(staff);
}

// Decides whether a visit still waits in the chosen pass: the first pass takes rows never called
// (empty state), the not-sure pass takes rows at "3" that addVisit has not marked rechecked.
bool waiting(const QJsonObject &visit, bool notSurePass)
{
    const QString state = visit.value(u"state"_s).toString();
    if (notSurePass)
        return state == kNotSure && !visit.value(u"rechecked"_s).toBool();
    return state.isEmpty();
}

// {"data": [the next owner to call, or none], "count": [all, called, not
// sure, will not come]}.
QJsonObject nextVisit(const DemoStore &store, const QString &fairId, const QString &account,
                      bool notSurePass)
{
    QJsonArray next;
    qint64 all = 0, called = 0, notSure = 0, absent = 0;
    for (const QJsonValue &v : store.array(u"visits"_s)) {
        const QJsonObject visit = v.toObject();
        if (jsonText(visit.value(u"fair_id"_s)) != fairId ||
            visit.value(u"owner_account"_s).toString() != account)
            continue;
        const QString state = visit.value(u"state"_s).toString();
        // Example: four rows with states "", "3", "1" and "2", none rechecked, give count [4, 3,
        // 1, 1]; the first pass offers the "" row, the not-sure pass the "3" row.
        ++all;
        called += state.isEmpty() ? 0 : 1;
        notSure += waiting(visit, true) ? 1 : 0;
        absent += state == kWillNotCome ? 1 : 0;
        // Only the first waiting row in table order is offered, yet the loop goes on so that the
        // counters cover every row of the owner and fair.
        if (next.isEmpty() && waiting(visit, notSurePass))
            next.append(visitItem(store, visit));
    }
    return QJsonObject{{u"data"_s, next}, {u"count"_s, QJsonArray{all, called, notSure, absent}}};
}

// Shared body of ownVisit and colleagueVisit; a visit_result of "3" switches the search to the
// not-sure pass.
MethodAnswer visitFor(MethodCall &call, bool own)
{
    const QString account = visitOwner(call, own);
    if (account.isEmpty())
        return MethodAnswer::refused(u"无权回访该数据"_s);
    const QJsonObject next = nextVisit(call.store, call.param(u"fair_id"_s), account,
                                       call.param(u"visit_result"_s) == kNotSure);
    // The app shows the message of an empty answer as the reason.
    if (next.value(u"data"_s).toArray().isEmpty())
        return MethodAnswer::ok(next, u"暂无待回访业主"_s);
    return MethodAnswer::ok(next);
}

// Copies an assignment row and adds employee_name and idno of the account whose user_id sits under
// the key `whose`; colleaguesToVisit passes my_userid, visitHelpers and addVisitHelper pass
// other_userid.
QJsonObject helperRow(const DemoStore &store, const QJsonObject &row, const char *whose)
{
    const QJsonObject account = accountByUserId(store, jsonText(row.value(QLatin1String(whose))));
    QJsonObject out = row;
    out.insert(u"employee_name"_s, account.value(u"employee_name"_s));
    out.insert(u"idno"_s, account.value(u"idno"_s));
    return out;
}

// The survey offers the expo's attendance days as shown ("3月20日"); the bus
// list is asked for by the pick-up date value ("2026-03-20") of the same day.
QString pickUpDate(const DemoStore &store, const QString &fairId, const QString &comeTime)
{
    const QJsonObject fair = fairById(store, fairId);
    const QJsonArray shown = fair.value(u"fair_time_data"_s).toArray();
    const QJsonArray dates = fair.value(u"fair_date"_s).toArray();
    // Days are paired by position, so only indexes present in both arrays are compared; a day that
    // matches no shown value is passed on unchanged as the booking time.
    for (qsizetype i = 0; i < shown.size() && i < dates.size(); ++i) {
        if (shown.at(i).toObject().value(u"value"_s).toString() == comeTime)
            return dates.at(i).toObject().value(u"value"_s).toString();
    }
    return comeTime;
}

} // namespace

MethodAnswer ownVisit(MethodCall &call)
{
    return visitFor(call, true);
}

MethodAnswer colleagueVisit(MethodCall &call)
{
    return visitFor(call, false);
}

MethodAnswer addVisit(MethodCall &call)
{
    auto found = call.store.find(u"visits"_s, u"id"_s, call.param(u"id"_s));
    if (!found)
        return MethodAnswer::refused(u"回访记录不存在"_s);
    QJsonObject visit = *found;
    const QString state = call.param(u"state"_s);
    // Only the three result states "1", "2" and "3" are accepted; the empty "not called" state
    // cannot be set back through this method.
    if (state != QLatin1String("1") && state != QLatin1String("2") && state != kNotSure)
        return MethodAnswer::refused(u"请选择回访结果"_s);
    const QString owner = visit.value(u"owner_account"_s).toString();
    // Taking over a colleague's owners is allowed where an assignment says so.
    bool allowed = owner == call.session.account;
    const QString me = jsonText(call.account().value(u"user_id"_s));
    const QString ownerId = jsonText(call.store.find(u"accounts"_s, u"account"_s, owner)
                                         .value_or(QJsonObject())
                                         .value(u"user_id"_s));
    // Any assignment naming the owner as my_userid and the caller as other_userid grants the
    // right; this check does not compare fair_id, unlike visitOwner.
    for (const QJsonValue &v : call.store.array(u"visit_assignments"_s)) {
        allowed = allowed || (jsonText(v.toObject().value(u"my_userid"_s)) == ownerId &&
                              jsonText(v.toObject().value(u"other_userid"_s)) == me);
    }
    if (!allowed)
        return MethodAnswer::refused(u"无权回访该数据"_s);

    // A result given for a row that stood at "3" marks it rechecked, so waiting() leaves it out of
    // the not-sure pass from then on, whatever the new state is.
    const bool notSurePass = visit.value(u"state"_s).toString() == kNotSure;
    if (notSurePass)
        visit.insert(u"rechecked"_s, true);
    visit.insert(u"state"_s, state);
    // visit_num counts the results given: a row without it reads as 0, so the first result stores
    // 1.
    visit.insert(u"visit_num"_s, visit.value(u"visit_num"_s).toInteger() + 1);
    // The seven answer fields are copied from the request on every result, replacing what an
    // earlier result stored.
    for (const char *key :
         {"note", "come_time", "ren_num", "way", "pick_car_id", "reason", "is_sms"})
        visit.insert(QLatin1String(key), call.param(QLatin1String(key)));
    visit.insert(u"visit_uid"_s, me);
    visit.insert(u"visit_time"_s, nowText());
    call.store.update(u"visits"_s, u"id"_s, visit);

    // A "will come" result with a chosen bus also books a seat; the new booking id is one above
    // the highest numeric id, e.g. ids "3" and "7" give "8", and an empty list gives "1".
    if (state == QLatin1String("2") && !call.param(u"pick_car_id"_s).isEmpty()) {
        QJsonObject buses = call.store.object(u"buses"_s);
        QJsonArray bookings = buses.value(u"bookings"_s).toArray();
        qint64 highest = 0;
        for (const QJsonValue &b : bookings)
            highest = qMax(highest, jsonText(b.toObject().value(u"id"_s)).toLongLong());
        bookings.append(
            QJsonObject{{u"id"_s, QString::number(highest + 1)},
                        {u"fair_id"_s, visit.value(u"fair_id"_s)},
                        {u"pick_car_id"_s, call.param(u"pick_car_id"_s)},
                        {u"time"_s, pickUpDate(call.store, jsonText(visit.value(u"fair_id"_s)),
                                               call.param(u"come_time"_s))},
                        {u"contacts_id"_s, visit.value(u"contacts_id"_s)},
                        {u"ticket_num"_s, visit.value(u"ticket_num"_s)},
                        {u"way"_s, call.param(u"way"_s)},
                        {u"ren_num"_s, call.param(u"ren_num"_s)},
                        {u"is_arrive"_s, 0}});
        buses.insert(u"bookings"_s, bookings);
        call.store.setTable(u"buses"_s, buses);
    }
    // The answer is the next row of the visit's owner in the same pass, so a helper working a
    // colleague's owners stays on that colleague's list.
    return MethodAnswer::ok(
        nextVisit(call.store, jsonText(visit.value(u"fair_id"_s)), owner, notSurePass),
        u"提交成功"_s);
}

// Picks the SMS template stored under app.visit_sms for the requested state, fills {address} with
// the fair's address and appends one bus sentence for each bus line whose id equals pick_car_id; a
// state without a template answers an empty array.
MethodAnswer visitMessage(MethodCall &call)
{
    const QJsonObject app = call.store.object(u"app"_s);
    QString text = app.value(u"visit_sms"_s).toObject().value(call.param(u"state"_s)).toString();
    if (text.isEmpty())
        return MethodAnswer::ok(QJsonArray());
    const QJsonObject fair = fairById(call.store, call.param(u"fair_id"_s));
    text.replace(u"{address}"_s, fair.value(u"address"_s).toString());
    for (const QJsonValue &v : call.store.object(u"buses"_s).value(u"lines"_s).toArray()) {
        if (jsonText(v.toObject().value(u"id"_s)) == call.param(u"pick_car_id"_s))
            text += u"您预约的大巴：%1。"_s.arg(v.toObject().value(u"pick_name"_s).toString());
    }
    return MethodAnswer::ok(QJsonArray{text});
}

// Lists the bus lines of one fair with only id and pick_name; that id is what visitMessage and
// busOwners match against pick_car_id.
MethodAnswer busLines(MethodCall &call)
{
    QJsonArray lines;
    for (const QJsonValue &v : call.store.object(u"buses"_s).value(u"lines"_s).toArray()) {
        if (jsonText(v.toObject().value(u"fair_id"_s)) == call.param(u"fair_id"_s))
            lines.append(QJsonObject{{u"id"_s, v.toObject().value(u"id"_s)},
                                     {u"pick_name"_s, v.toObject().value(u"pick_name"_s)}});
    }
    return MethodAnswer::ok(lines);
}

// Lists the assignments of this fair in which the caller is the helper, each named after the
// colleague who handed over his owners.
MethodAnswer colleaguesToVisit(MethodCall &call)
{
    const QString me = jsonText(call.account().value(u"user_id"_s));
    QJsonArray rows;
    for (const QJsonValue &v : call.store.array(u"visit_assignments"_s)) {
        const QJsonObject row = v.toObject();
        if (jsonText(row.value(u"other_userid"_s)) == me &&
            jsonText(row.value(u"fair_id"_s)) == call.param(u"fair_id"_s))
            rows.append(helperRow(call.store, row, "my_userid"));
    }
    return MethodAnswer::ok(QJsonObject{{u"rows"_s, rows}});
}

// The reverse list: assignments of this fair the caller made, each named after the helper.
MethodAnswer visitHelpers(MethodCall &call)
{
    const QString me = jsonText(call.account().value(u"user_id"_s));
    QJsonArray rows;
    for (const QJsonValue &v : call.store.array(u"visit_assignments"_s)) {
        const QJsonObject row = v.toObject();
        if (jsonText(row.value(u"my_userid"_s)) == me &&
            jsonText(row.value(u"fair_id"_s)) == call.param(u"fair_id"_s))
            rows.append(helperRow(call.store, row, "other_userid"));
    }
    return MethodAnswer::ok(QJsonObject{{u"rows"_s, rows}});
}

MethodAnswer addVisitHelper(MethodCall &call)
{
    const auto colleague = call.store.find(u"accounts"_s, u"idno"_s, call.param(u"idno"_s));
    // The empty check keeps an empty idno from matching an account whose idno is empty.
    if (!colleague || call.param(u"idno"_s).isEmpty())
        return MethodAnswer::refused(u"未找到该工号"_s);
    const QString me = jsonText(call.account().value(u"user_id"_s));
    const QString other = jsonText(colleague->value(u"user_id"_s));
    if (other == me)
        return MethodAnswer::refused(u"不能分配给自己"_s);
    QJsonArray rows = call.store.array(u"visit_assignments"_s);
    // One assignment per pair and fair; the same pair may still be added again for another fair.
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        if (jsonText(row.value(u"my_userid"_s)) == me &&
            jsonText(row.value(u"other_userid"_s)) == other &&
            jsonText(row.value(u"fair_id"_s)) == call.param(u"fair_id"_s))
            return MethodAnswer::refused(u"该同事已在分配列表中"_s);
    }
    const QJsonObject row{{u"id"_s, call.store.nextId(u"visit_assignments"_s)},
                          {u"fair_id"_s, call.param(u"fair_id"_s)},
                          {u"my_userid"_s, me},
                          {u"other_userid"_s, other}};
    rows.append(row);
    call.store.setTable(u"visit_assignments"_s, rows);
    return MethodAnswer::ok(
        QJsonObject{{u"one_visit_data"_s, helperRow(call.store, row, "other_userid")}},
        u"添加成功"_s);
}

// Only an assignment the caller made (my_userid is the caller) can be removed, and only the first
// row with the given id; a helper cannot drop himself this way.
MethodAnswer removeVisitHelper(MethodCall &call)
{
    const QString me = jsonText(call.account().value(u"user_id"_s));
    QJsonArray rows = call.store.array(u"visit_assignments"_s);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        if (jsonText(row.value(u"id"_s)) == call.param(u"id"_s) &&
            jsonText(row.value(u"my_userid"_s)) == me) {
            rows.removeAt(i);
            call.store.setTable(u"visit_assignments"_s, rows);
            return MethodAnswer::ok(QJsonObject{{u"ret"_s, 1}}, u"删除成功"_s);
        }
    }
    return MethodAnswer::refused(u"分配记录不存在"_s);
}

// Lists the caller's own owners marked "1" (will not come) for one fair, with the ticket's
// address; send_time here is the ticket's value as text, without visitItem's fallback to the visit
// row, and the list is cut into pages by pageOf.
MethodAnswer absentOwners(MethodCall &call)
{
    QJsonArray rows;
    for (const QJsonValue &v : call.store.array(u"visits"_s)) {
        const QJsonObject visit = v.toObject();
        if (jsonText(visit.value(u"fair_id"_s)) != call.param(u"fair_id"_s) ||
            visit.value(u"owner_account"_s).toString() != call.session.account ||
            visit.value(u"state"_s).toString() != kWillNotCome)
            continue;
        const QJsonObject item = visitItem(call.store, visit);
        const QJsonObject ticket =
            call.store.find(u"tickets"_s, u"ticket_num"_s, visit.value(u"ticket_num"_s).toString())
                .value_or(QJsonObject());
        rows.append(QJsonObject{{u"contacts_id"_s, item.value(u"contacts_id"_s)},
                                {u"contacts_name"_s, item.value(u"contacts_name"_s)},
                                {u"contacts_mobile"_s, item.value(u"contacts_mobile"_s)},
                                {u"ticket_num"_s, item.value(u"ticket_num"_s)},
                                {u"ticket_address"_s, ticket.value(u"ticket_address"_s)},
                                {u"fair_id"_s, visit.value(u"fair_id"_s)},
                                {u"send_time"_s, jsonText(ticket.value(u"send_time"_s))}});
    }
    return MethodAnswer::ok(QJsonObject{
        {u"rows"_s, pageOf(rows, call.param(u"current"_s), call.param(u"rowCount"_s), 30)}});
}

MethodAnswer nextWinner(MethodCall &call)
{
    // A recalled winner comes with the result recorded for him, and before
    // anyone not called yet.
    const QJsonValue me = call.account().value(u"user_id"_s);
    std::optional<QJsonObject> next;
    for (const QJsonValue &v : call.store.array(u"winners"_s)) {
        const QJsonObject winner = v.toObject();
        if (jsonText(winner.value(u"fair_id"_s)) != call.param(u"fair_id"_s))
            continue;
        // A recall for the caller ends the search at once; otherwise the first uncalled winner of
        // the fair is kept while the loop goes on looking for a recall further down.
        if (isRecall(winner, me)) {
            next = winner;
            break;
        }
        if (!next && winner.value(u"visit_state"_s).toString().isEmpty())
            next = winner;
    }
    if (!next)
        return MethodAnswer::ok(QJsonObject(), u"暂无待回访的中奖业主"_s);
    QJsonObject winner = *next;
    const QJsonObject owner = ownerById(call.store, winner.value(u"contacts_id"_s).toString());
    winner.insert(u"contacts_name"_s, owner.value(u"contacts_name"_s));
    winner.insert(u"contacts_mobile"_s, owner.value(u"contacts_mobile"_s));
    winner.insert(u"sms_txt"_s, call.store.object(u"app"_s).value(u"win_sms"_s));
    // recall is dropped from the answer only; the stored winner keeps it until recordWinnerVisit
    // sets it false.
    winner.remove(u"recall"_s);
    return MethodAnswer::ok(winner);
}

MethodAnswer recordWinnerVisit(MethodCall &call)
{
    auto found = call.store.find(u"winners"_s, u"id"_s, call.param(u"id"_s));
    // The request's id and win_id must both match the same row.
    if (!found || jsonText(found->value(u"win_id"_s)) != call.param(u"win_id"_s))
        return MethodAnswer::refused(u"中奖记录不存在"_s);
    // A result, once recorded, is the winner's; a second one would overwrite
    // it, unless the ERP asked this staff member to call him again.
    if (!found->value(u"visit_state"_s).toString().isEmpty() &&
        !isRecall(*found, call.account().value(u"user_id"_s)))
        return MethodAnswer::refused(u"该中奖业主已回访"_s);
    const QString state = call.param(u"visit_state"_s);
    if (state != QLatin1String("1") && state != QLatin1String("2") && state != QLatin1String("3"))
        return MethodAnswer::refused(u"请选择回访结果"_s);
    QJsonObject winner = *found;
    winner.insert(u"visit_state"_s, state);
    winner.insert(u"visit_note"_s, call.param(u"visit_note"_s));
    winner.insert(u"is_sms"_s, call.param(u"is_sms"_s).toInt());
    winner.insert(u"visit_time"_s, nowText());
    // visit_uid is what isRecall later compares with the staff member's user_id.
    winner.insert(u"visit_uid"_s, call.account().value(u"user_id"_s));
    // Clearing recall ends the recall branch of nextWinner for this winner; with visit_state now
    // set he is not offered as uncalled either.
    winner.insert(u"recall"_s, false);
    call.store.update(u"winners"_s, u"id"_s, winner);
    return MethodAnswer::ok({}, u"提交成功"_s);
}

// Lists every fair with a subset of its fields, fair_date being the pick-up date values pickUpDate
// reads.
MethodAnswer busFairs(MethodCall &call)
{
    QJsonArray fairs;
    for (const QJsonValue &v : call.store.array(u"fairs"_s)) {
        const QJsonObject fair = v.toObject();
        fairs.append(QJsonObject{{u"id"_s, fair.value(u"id"_s)},
                                 {u"fair_name"_s, fair.value(u"fair_name"_s)},
                                 {u"address"_s, fair.value(u"address"_s)},
                                 {u"fairtype_id"_s, fair.value(u"fairtype_id"_s)},
                                 {u"start_time"_s, fair.value(u"start_time"_s)},
                                 {u"end_time"_s, fair.value(u"end_time"_s)},
                                 {u"fair_date"_s, fair.value(u"fair_date"_s)}});
    }
    return MethodAnswer::ok(fairs);
}

MethodAnswer busOwners(MethodCall &call)
{
    const QJsonObject buses = call.store.object(u"buses"_s);
    QJsonObject line;
    // The caller's line is the last line of the fair whose staff is his account; with no such line
    // an empty list is answered.
    for (const QJsonValue &v : buses.value(u"lines"_s).toArray()) {
        if (jsonText(v.toObject().value(u"fair_id"_s)) == call.param(u"fair_id"_s) &&
            v.toObject().value(u"staff"_s).toString() == call.session.account)
            line = v.toObject();
    }
    if (line.isEmpty())
        return MethodAnswer::ok(QJsonObject{{u"rows"_s, QJsonArray()}});
    QJsonArray rows;
    for (const QJsonValue &v : buses.value(u"bookings"_s).toArray()) {
        const QJsonObject booking = v.toObject();
        // Bookings match by pick_car_id compared as JSON values with the line id; the time filter
        // applies only when the request carries time.
        if (booking.value(u"pick_car_id"_s) != line.value(u"id"_s) ||
            (call.has(u"time"_s) && booking.value(u"time"_s).toString() != call.param(u"time"_s)))
            continue;
        const QJsonObject owner = ownerById(call.store, booking.value(u"contacts_id"_s).toString());
        const QJsonObject ticket =
            call.store
                .find(u"tickets"_s, u"ticket_num"_s, booking.value(u"ticket_num"_s).toString())
                .value_or(QJsonObject());
        QJsonObject row = booking;
        row.insert(u"ticket_id"_s, ticket.value(u"id"_s));
        row.insert(u"pick_name"_s, line.value(u"pick_name"_s));
        // send_time is the ticket's when it has one, else the booking's own value, turned into a
        // number.
        row.insert(u"send_time"_s,
                   jsonText(ticket.contains(u"send_time"_s) ? ticket.value(u"send_time"_s)
                                                            : booking.value(u"send_time"_s))
                       .toLongLong());
        row.insert(u"contacts_name"_s, owner.value(u"contacts_name"_s));
        row.insert(u"contacts_mobile"_s, owner.value(u"contacts_mobile"_s));
        rows.append(row);
    }
    return MethodAnswer::ok(QJsonObject{
        {u"rows"_s, pageOf(rows, call.param(u"current"_s), call.param(u"rowCount"_s), 30)},
        {u"pick_name"_s, line.value(u"pick_name"_s)}});
}

MethodAnswer busOwnerVirtualNumber(MethodCall &call)
{
    const QJsonObject owner = ownerById(call.store, call.param(u"contacts_id"_s));
    if (owner.isEmpty())
        return MethodAnswer::refused(u"业主不存在"_s);
    const QString prefix = call.store.object(u"app"_s).value(u"virtual_number_prefix"_s).toString();
    // The shown number is the configured prefix plus the last four characters of the mobile, e.g.
    // "13800001234" gives prefix + "1234"; a mobile of four characters or fewer is used whole.
    return MethodAnswer::ok(QJsonObject{
        {u"virtualNum"_s, prefix + owner.value(u"contacts_mobile"_s).toString().right(4)}});
}

} // namespace methods
