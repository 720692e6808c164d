/*
 * Reads expo, owner, detail and community records from ERP answers and keeps the expo list in the
 * account archive. Each record is filled through a static table of JSON keys to members. The two
 * activity tables differ only in the identifier's key, so archiveList writes objects that
 * fromArchiveObject reads back under "mId". unarchiveList reports a readable archive that lacks
 * the list key and then gives up.
 */
#include "KMCustomerModels.h"

#include "KMAccountArchive.h"
#include "KMRecordValues.h"
#include "SettingsStore.h"

#include <QJsonArray>

namespace {

// The archive root holds the list under this one key; archiveList and unarchiveList must agree on
// it.
const QLatin1String kArchiveListKey("activities");

} // namespace

namespace {

using Activity = KMActivityListModel;
// The answer's keys; kActivityArchiveTexts below must list the same members.
const KMTextField<Activity> kActivityTexts[] = {
    {"id", &Activity::mId},
    {"fairtype_id", &Activity::fairtype_id},
    {"fair_name", &Activity::fair_name},
    {"adcodes", &Activity::adcodes},
};
// The archive file has keys of its own: the identifier is kept under "mId",
// not under the answer's "id".
const KMTextField<Activity> kActivityArchiveTexts[] = {
    {"mId", &Activity::mId},
    {"fairtype_id", &Activity::fairtype_id},
    {"fair_name", &Activity::fair_name},
    {"adcodes", &Activity::adcodes},
};

} // namespace

KMActivityListModel KMActivityListModel::fromJson(const QJsonObject &object)
{
    KMActivityListModel record;
    kmFillTexts(record, object, kActivityTexts);
    return record;
}

QList<KMActivityListModel> KMActivityListModel::listFromJson(const QJsonValue &array)
{
    return kmRecordList<KMActivityListModel>(array);
}

QJsonObject KMActivityListModel::archiveObject() const
{
    QJsonObject object;
    for (const KMTextField<Activity> &f : kActivityArchiveTexts) {
        // A null text is left out rather than stored as an empty string, so null and empty stay
        // apart in the file.
        if (!(this->*(f.field)).isNull())
            object.insert(QLatin1String(f.key), this->*(f.field));
    }
    return object;
}

KMActivityListModel KMActivityListModel::fromArchiveObject(const QJsonObject &object)
{
    KMActivityListModel record;
    kmFillTexts(record, object, kActivityArchiveTexts);
    return record;
}

bool KMActivityListModel::archiveList(const QList<KMActivityListModel> &list, const QString &path)
{
    QJsonArray array;
    for (const KMActivityListModel &record : list)
        array.append(record.archiveObject());
    // The list is wrapped in an object because writeArchive stores a JSON object as its root.
    return KMAccountArchive::writeArchive(path, QJsonObject{{kArchiveListKey, array}});
}

std::optional<QList<KMActivityListModel>> KMActivityListModel::unarchiveList(const QString &path)
{
    const std::optional<QJsonObject> archive = KMAccountArchive::readArchive(path);
    // readArchive has already reported a file that is not an archive, so this only returns.
    if (!archive)
        return std::nullopt;
    if (!archive->value(kArchiveListKey).isArray()) {
        platform::reportUnreadableStoredFile(path, QStringLiteral("no list"));
        return std::nullopt;
    }
    QList<KMActivityListModel> list;
    // A non-object entry becomes a record read from an empty object instead of ending the read.
    for (const QJsonValue &entry : archive->value(kArchiveListKey).toArray())
        list.append(fromArchiveObject(entry.toObject()));
    return list;
}

QString KMCustomerModel::contacts_mobile_secret() const
{
    if (contacts_mobile.size() != 11)
        return QString();
    QString masked = contacts_mobile;
    // For example, "13912345678" becomes "139****5678".
    masked.replace(3, 4, QStringLiteral("****"));
    return masked;
}

namespace {

using Customer = KMCustomerModel;
// The fields both ways of filling share; mId and the restart time differ.
const KMTextField<Customer> kCustomerTexts[] = {
    {"fair_id", &Customer::fair_id},
    {"contacts_id", &Customer::contacts_id},
    {"ticket_num", &Customer::ticket_num},
    {"contacts_name", &Customer::contacts_name},
    {"contacts_mobile", &Customer::contacts_mobile},
    {"send_time", &Customer::send_time},
    {"fairtype_id", &Customer::fairtype_id},
    {"ico_url", &Customer::ico_url},
    {"ticket_address", &Customer::ticket_address},
    {"fair_str", &Customer::fair_str},
    {"s_employee_dep", &Customer::s_employee_dep},
};

} // namespace

KMCustomerModel KMCustomerModel::fromJson(const QJsonObject &object)
{
    KMCustomerModel record;
    kmFillTexts(record, object, kCustomerTexts);
    record.mId = kmFieldText(object.value(QLatin1String("id")));
    // kmFieldInteger reads the time as a whole number, which is then widened to the double member.
    // fromJsonByFieldName reads the same member as a double under "hztappRestartTime".
    record.hztappRestartTime =
        double(kmFieldInteger(object.value(QLatin1String("hztapp_restart_time"))));
    return record;
}

QList<KMCustomerModel> KMCustomerModel::listFromJson(const QJsonValue &array)
{
    QList<KMCustomerModel> list;
    const QJsonArray entries = array.toArray();
    // Entries that are not objects still count, each giving a record read from an empty object.
    list.reserve(entries.size());
    for (const QJsonValue &entry : entries)
        list.append(fromJson(entry.toObject()));
    return list;
}

KMCustomerModel KMCustomerModel::fromJsonByFieldName(const QJsonObject &object)
{
    KMCustomerModel record;
    kmFillTexts(record, object, kCustomerTexts);
    // Only these two keys differ from fromJson; the shared table's keys already match the member
    // names.
    record.mId = kmFieldText(object.value(QLatin1String("mId")));
    record.hztappRestartTime = kmFieldDouble(object.value(QLatin1String("hztappRestartTime")));
    return record;
}

KMCustomerEditModel KMCustomerEditModel::fromJson(const QJsonObject &object)
{
    using R = KMCustomerEditModel;
    // Every key here equals its member's name, so adding a field takes one member and one entry.
    static const KMTextField<R> fields[] = {
        {"contacts_name", &R::contacts_name},
        {"contacts_mobile", &R::contacts_mobile},
        {"state", &R::state},
        {"sex", &R::sex},
        {"age", &R::age},
        {"marry", &R::marry},
        {"car", &R::car},
        {"lover", &R::lover},
        {"residence", &R::residence},
        {"custom_location", &R::custom_location},
        {"mail_addr", &R::mail_addr},
        {"contacts_id", &R::contacts_id},
        {"xiaoqu_id", &R::xiaoqu_id},
        {"xiaoqu_name", &R::xiaoqu_name},
        {"xiaoqu_addr", &R::xiaoqu_addr},
        {"map_point", &R::map_point},
        {"submit_house_time", &R::submit_house_time},
        {"get_house", &R::get_house},
        {"floor", &R::floor},
        {"stage", &R::stage},
        {"plan_time", &R::plan_time},
        {"zhu_time", &R::zhu_time},
        {"progress_str", &R::progress_str},
        {"city_code", &R::city_code},
        {"city_name", &R::city_name},
        {"update_time", &R::update_time},
        {"update_uid", &R::update_uid},
        {"employee_name", &R::employee_name},
        {"urgent", &R::urgent},
    };
    R record;
    kmFillTexts(record, object, fields);
    return record;
}

KMGardenModel KMGardenModel::fromJson(const QJsonObject &object)
{
    using R = KMGardenModel;
    // The answer's "id" fills mId; the other four keys match member names.
    static const KMTextField<R> fields[] = {
        {"id", &R::mId},    {"name", &R::name},
        {"addr", &R::addr}, {"area_code_name", &R::area_code_name},
        {"jp", &R::jp},
    };
    R record;
    kmFillTexts(record, object, fields);
    return record;
}

QList<KMGardenModel> KMGardenModel::listFromJson(const QJsonValue &array)
{
    return kmRecordList<KMGardenModel>(array);
}

KMGardenModel KMGardenModel::created(const QJsonValue &data, const QString &name,
                                     const QString &addr)
{
    KMGardenModel garden;
    // toObject() of non-object data gives an empty object, so mId is then read from nothing;
    // area_code_name and jp are never set here.
    garden.mId = kmFieldText(data.toObject().value(QLatin1String("id")));
    garden.name = name;
    garden.addr = addr;
    return garden;
}
