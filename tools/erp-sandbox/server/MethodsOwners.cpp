/*
 * Serves the owner and community methods of the sandbox ERP from the call's demo store: reading an
 * owner record, saving a staff member's edits to it, returning the public option lists, searching
 * communities and adding one. Each method reads its parameters from the MethodCall and answers
 * either ok with a payload or refused with a message. An owner save changes a local copy and
 * writes it back once with store.update keyed by contacts_id, so a refusal leaves the store
 * untouched. Adding a community appends to the table and rewrites it whole with setTable. Every
 * editable key is also a record key, so any saved field is read back by ownerInfo.
 */
#include "ErpMethods.h"

#include <QDateTime>
#include <QRegularExpression>

#include <optional>

using namespace Qt::StringLiterals;

namespace methods {

namespace {

// The owner record as the app knows it.
const char *const kOwnerRecordKeys[] = {"contacts_name",
                                        "contacts_mobile",
                                        "state",
                                        "sex",
                                        "age",
                                        "marry",
                                        "car",
                                        "lover",
                                        "residence",
                                        "custom_location",
                                        "mail_addr",
                                        "contacts_id",
                                        "xiaoqu_id",
                                        "xiaoqu_name",
                                        "xiaoqu_addr",
                                        "map_point",
                                        "submit_house_time",
                                        "get_house",
                                        "floor",
                                        "stage",
                                        "plan_time",
                                        "zhu_time",
                                        "progress_str",
                                        "city_code",
                                        "city_name",
                                        "update_time",
                                        "update_uid",
                                        "employee_name",
                                        "urgent"};

// What a staff member may change; the rest is the ERP's.
const char *const kEditableKeys[] = {"contacts_name",
                                     "sex",
                                     "age",
                                     "marry",
                                     "car",
                                     "lover",
                                     "residence",
                                     "custom_location",
                                     "mail_addr",
                                     "xiaoqu_id",
                                     "submit_house_time",
                                     "get_house",
                                     "floor",
                                     "stage",
                                     "plan_time",
                                     "zhu_time",
                                     "progress_str",
                                     "urgent"};

// Kept as Unix seconds, the way the owner form reads them; the form sends a
// changed date as its day text.
const char *const kDateKeys[] = {"submit_house_time", "plan_time", "zhu_time"};

// Noon UTC of the day, so the day reads the same in every time zone the app
// may run in. Whole seconds pass unchanged; anything else gives nothing.
std::optional<QString> dateSeconds(const QString &text)
{
    // Only a whole run of digits counts as seconds; an empty text fails here because the pattern
    // needs at least one digit, and then fails the date parse too.
    static const QRegularExpression seconds(u"^\\d+$"_s);
    if (seconds.match(text).hasMatch())
        return text;
    // Only the strict year-month-day form with two-digit month and day parses; a slash form or a
    // missing leading zero gives an invalid date and so nothing.
    const QDate day = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!day.isValid())
        return std::nullopt;
    // The seconds go back as decimal text, like the whole-seconds case. Noon keeps the same
    // calendar day for any offset of up to twelve hours either way.
    return QString::number(QDateTime(day, QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
}

} // namespace

// An empty lookup result is refused as an unknown owner, before any record is built.
MethodAnswer ownerInfo(MethodCall &call)
{
    const QJsonObject owner = ownerById(call.store, call.param(u"contacts_id"_s));
    if (owner.isEmpty())
        return MethodAnswer::refused(u"业主不存在"_s);
    // What the owner lacks (a new owner has no community yet) stays null: an
    // empty text would come back as a value, as "xiaoqu_id" of a progress save.
    QJsonObject record;
    // The answer carries exactly the 29 listed keys, each passed through jsonText. Stored keys
    // outside the list, such as suspect or hztapp_restart_time, are left out.
    for (const char *key : kOwnerRecordKeys) {
        const QJsonValue value = owner.value(QLatin1String(key));
        record.insert(QLatin1String(key), value.isUndefined() || value.isNull()
                                              ? QJsonValue(QJsonValue::Null)
                                              : QJsonValue(jsonText(value)));
    }
    return MethodAnswer::ok(record);
}

MethodAnswer setOwnerInfo(MethodCall &call)
{
    // A copy of the stored owner: nothing reaches the store until the update at the end, so each
    // refusal below discards every change made so far.
    QJsonObject owner = ownerById(call.store, call.param(u"contacts_id"_s));
    if (owner.isEmpty())
        return MethodAnswer::refused(u"业主不存在"_s);
    // The progress screen sends the owner's community along, empty when the
    // record gave it so; that changes nothing.
    const bool newCommunity = !call.param(u"xiaoqu_id"_s).isEmpty();
    // Counts only the editable keys. The date keys are counted here too, because they are also
    // editable keys.
    int changed = 0;
    for (const char *key : kEditableKeys) {
        const QString name = QLatin1String(key);
        // A key absent from the call keeps its stored value. A present but empty xiaoqu_id keeps
        // the stored community, so a call carrying only that empty key reaches the zero-change
        // refusal.
        if (!call.has(name) || (name == QLatin1String("xiaoqu_id") && !newCommunity))
            continue;
        owner.insert(name, call.param(name));
        ++changed;
    }
    // This runs after the first loop on purpose: the first stores the raw day text, and this one
    // replaces it with seconds. Sending plan_time as a day text therefore stores its noon-UTC
    // seconds.
    for (const char *key : kDateKeys) {
        const QString name = QLatin1String(key);
        if (!call.has(name))
            continue;
        const auto seconds = dateSeconds(call.param(name));
        // One unreadable date refuses the whole save, including the fields already set on the
        // copy.
        if (!seconds)
            return MethodAnswer::refused(u"日期格式错误"_s);
        owner.insert(name, *seconds);
    }
    // A call carrying nothing but contacts_id ends here.
    if (changed == 0)
        return MethodAnswer::refused(u"没有需要保存的内容"_s);
    // The community's name, address and map point are copied from the communities table so they
    // always match the new id. An unknown id refuses the save.
    if (newCommunity) {
        const auto community =
            call.store.find(u"communities"_s, u"id"_s, call.param(u"xiaoqu_id"_s));
        if (!community)
            return MethodAnswer::refused(u"小区不存在"_s);
        owner.insert(u"xiaoqu_name"_s, community->value(u"name"_s));
        owner.insert(u"xiaoqu_addr"_s, community->value(u"addr"_s));
        owner.insert(u"map_point"_s, community->value(u"map_point"_s));
    }
    // Each successful save stamps the time and the calling account's user id and employee name,
    // whichever fields changed.
    owner.insert(u"update_time"_s, QString::number(nowSeconds()));
    owner.insert(u"update_uid"_s, call.account().value(u"user_id"_s));
    owner.insert(u"employee_name"_s, call.account().value(u"employee_name"_s));
    call.store.update(u"owners"_s, u"contacts_id"_s, owner);
    return MethodAnswer::ok({}, u"保存成功"_s);
}

MethodAnswer publicOptions(MethodCall &call)
{
    // Returns the stored pub_data object as it stands, with nothing filtered.
    return MethodAnswer::ok(call.store.object(u"pub_data"_s));
}

MethodAnswer communitySearch(MethodCall &call)
{
    // After trimming, an empty key matches every community.
    const QString key = call.param(u"jp"_s).trimmed();
    QJsonArray rows;
    for (const QJsonValue &v : call.store.array(u"communities"_s)) {
        const QJsonObject community = v.toObject();
        // jp matches ignoring case, but name matches case-sensitively. A community with an empty
        // jp can still be found by its name.
        if (!key.isEmpty() &&
            !community.value(u"jp"_s).toString().contains(key, Qt::CaseInsensitive) &&
            !community.value(u"name"_s).toString().contains(key))
            continue;
        rows.append(QJsonObject{{u"id"_s, community.value(u"id"_s)},
                                {u"name"_s, community.value(u"name"_s)},
                                {u"addr"_s, community.value(u"addr"_s)},
                                {u"area_code_name"_s, community.value(u"area_code_name"_s)},
                                {u"jp"_s, community.value(u"jp"_s)}});
    }
    // Only the five listed fields go out; paging uses the caller's current and rowCount.
    return MethodAnswer::ok(QJsonObject{
        {u"rows"_s, pageOf(rows, call.param(u"current"_s), call.param(u"rowCount"_s), 20)}});
}

MethodAnswer addCommunity(MethodCall &call)
{
    const QString name = call.param(u"name"_s).trimmed();
    // The point must be two comma-separated numbers. For example, "102.7,25.0" passes, while
    // "102.7" splits into one part, leaving value(1) empty, so latOk stays false.
    const QStringList point = call.param(u"map_point"_s).split(u',');
    bool lngOk = false, latOk = false;
    point.value(0).toDouble(&lngOk);
    point.value(1).toDouble(&latOk);
    // Checks run in a fixed order: name and address, then position, then duplicate name. A call
    // failing several of them gets the first message.
    if (name.isEmpty() || call.param(u"addr"_s).trimmed().isEmpty())
        return MethodAnswer::refused(u"请填写小区名称和地址"_s);
    if (point.size() != 2 || !lngOk || !latOk)
        return MethodAnswer::refused(u"请选择小区位置"_s);
    // Duplicates are judged by the trimmed name only; the same address under another name is
    // accepted.
    if (call.store.find(u"communities"_s, u"name"_s, name))
        return MethodAnswer::refused(u"该小区已存在"_s);
    const QString id = call.store.nextId(u"communities"_s);
    QJsonArray communities = call.store.array(u"communities"_s);
    // The name is stored trimmed but the address as sent. With jp left empty, a new community is
    // found by search only through its name.
    communities.append(QJsonObject{{u"id"_s, id},
                                   {u"name"_s, name},
                                   {u"addr"_s, call.param(u"addr"_s)},
                                   {u"area_code_name"_s, u""_s},
                                   {u"jp"_s, u""_s},
                                   {u"map_point"_s, call.param(u"map_point"_s)}});
    // The whole table is written back with the new row at its end.
    call.store.setTable(u"communities"_s, communities);
    return MethodAnswer::ok(QJsonObject{{u"id"_s, id}}, u"添加成功"_s);
}

} // namespace methods
