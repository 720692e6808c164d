/*
 * Turns the server's JSON objects for follow-up calls, prize winners, staff hand-overs and bus
 * bookings into the plain records of KMVisitModels.h, and formats their second-based times for
 * display. Each fromJson pairs text keys with members in a static table handed to kmFillTexts,
 * then reads the numeric keys one by one through the helpers below. The list readers hand the
 * whole array to kmRecordList with the record type, which builds each entry through that type's
 * fromJson.
 */
#include "KMVisitModels.h"

#include "KMRecordValues.h"

#include <QDateTime>

#include <cmath>

namespace {

// Shorthand so each numeric key is read with one call; how a missing or non-numeric value becomes
// a number is left to kmFieldInteger.
qint64 integerAt(const QJsonObject &object, const char *key)
{
    return kmFieldInteger(object.value(QLatin1String(key)));
}

double doubleAt(const QJsonObject &object, const char *key)
{
    return kmFieldDouble(object.value(QLatin1String(key)));
}

// Local time of seconds since 1970; null for none (0 or less, or out of range).
QString localTimeText(double seconds, const QString &format)
{
    // The negated comparison also rejects NaN, since NaN fails every comparison; values above the
    // upper bound count as none, just like 0.
    if (!(seconds > 0) || !std::isfinite(seconds) || seconds > 253402300799.0)
        return QString();
    // Flooring to whole milliseconds keeps a time from rounding up into the next second:
    // 1700000000.9999 seconds gives 1700000000999 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(seconds * 1000))).toString(format);
}

} // namespace

QStringList KMVisitItemInfo::fairTimes() const
{
    QStringList times;
    // Entries that are not objects are read as empty objects by toObject, then go through the same
    // empty-text check.
    for (const QJsonValue &entry : fairTimeData) {
        // A choice without a text could only be picked to fail the check.
        const QString value = kmFieldText(entry.toObject().value(QLatin1String("value")));
        if (!value.isEmpty())
            times << value;
    }
    return times;
}

QString KMVisitItemInfo::displayTime() const
{
    return localTimeText(sendTime, QStringLiteral("yyyy-MM-dd"));
}

KMVisitItemInfo KMVisitItemInfo::fromJson(const QJsonObject &object)
{
    using R = KMVisitItemInfo;
    // Static, so the key-to-member table is built once and shared by every call; kmFillTexts reads
    // each listed key into its QString member.
    static const KMTextField<R> fields[] = {
        {"id", &R::infoId},
        {"fair_id", &R::fairId},
        {"contacts_id", &R::contactId},
        {"contacts_name", &R::contactName},
        {"contacts_mobile", &R::contactMobile},
        {"ticket_num", &R::ticketNum},
        {"ticket_type_name", &R::ticketTypeName},
    };
    R record;
    kmFillTexts(record, object, fields);
    // Numeric members are read one by one because the table holds only text members.
    record.visitNum = integerAt(object, "visit_num");
    record.sendTime = doubleAt(object, "send_time");
    record.ticketType = integerAt(object, "ticket_type");
    // Kept as the raw array; fairTimes() pulls the "value" texts out of it when asked.
    record.fairTimeData = object.value(QLatin1String("fair_time_data")).toArray();
    return record;
}

KMVisitLocker KMVisitLocker::fromJson(const QJsonValue &data)
{
    // A non-object answer yields an empty object here, so the locker comes back with an empty
    // count array.
    const QJsonObject object = data.toObject();
    KMVisitLocker locker;
    locker.items = kmRecordList<KMVisitItemInfo>(object.value(QLatin1String("data")));
    locker.count = object.value(QLatin1String("count")).toArray();
    // Only the first item carries the counters; with an empty list the count stays on the locker
    // alone.
    if (!locker.items.isEmpty())
        locker.items.first().countInfo = locker.count;
    return locker;
}

KMWinInfo KMWinInfo::fromJson(const QJsonObject &object)
{
    using R = KMWinInfo;
    static const KMTextField<R> fields[] = {
        {"contacts_name", &R::contactName},
        {"contacts_id", &R::contactId},
        {"contacts_mobile", &R::contactMobile},
        {"gift_name", &R::giftName},
        {"id", &R::infoId},
        {"win_id", &R::winId},
        {"fair_id", &R::fairId},
        {"gift_id", &R::giftId},
        {"issue", &R::issue},
        {"issue_id", &R::issueTime},
        {"visit_time", &R::visitTime},
        {"visit_uid", &R::visitUid},
        {"visit_state", &R::visitState},
        {"visit_note", &R::visitNote},
        {"visit_trick", &R::visitTrick},
        {"sms_time", &R::smsTime},
        {"sms_txt", &R::smsTxt},
    };
    R record;
    kmFillTexts(record, object, fields);
    record.checkState = integerAt(object, "jianpiao_state");
    record.time = doubleAt(object, "time");
    record.orderCount = integerAt(object, "order_count");
    record.prizeLevel = integerAt(object, "pirze_level");
    record.totalVisitCount = integerAt(object, "contacts_count");
    record.visitedCound = integerAt(object, "visit_count");
    record.lostedCount = integerAt(object, "visit_lost_count");
    record.useableNum = integerAt(object, "useable_num");
    record.isSms = integerAt(object, "is_sms");
    return record;
}

QString KMWinInfo::displayTime() const
{
    return localTimeText(time, QStringLiteral("yyyy-MM-dd"));
}

KMAssignMember KMAssignMember::fromJson(const QJsonObject &object)
{
    using R = KMAssignMember;
    static const KMTextField<R> fields[] = {
        {"id", &R::mermberId},
        {"fair_id", &R::fairId},
        {"my_userid", &R::patchId},
        {"other_userid", &R::otherId},
        {"employee_name", &R::mermberName},
        {"idno", &R::numberId},
    };
    R record;
    kmFillTexts(record, object, fields);
    return record;
}

QList<KMAssignMember> KMAssignMember::listFromJson(const QJsonValue &array)
{
    return kmRecordList<KMAssignMember>(array);
}

KMBusLine KMBusLine::fromJson(const QJsonObject &object)
{
    // Braced in member order, so "id" fills lineId and "pick_name" fills pickName; reordering
    // KMBusLine's members would swap them.
    return {kmFieldText(object.value(QLatin1String("id"))),
            kmFieldText(object.value(QLatin1String("pick_name")))};
}

QList<KMBusLine> KMBusLine::listFromJson(const QJsonValue &array)
{
    return kmRecordList<KMBusLine>(array);
}

KMBusCustomer KMBusCustomer::fromJson(const QJsonObject &object)
{
    using R = KMBusCustomer;
    static const KMTextField<R> fields[] = {
        {"fair_id", &R::fairId},
        {"ticket_id", &R::ticketId},
        {"way", &R::way},
        {"pick_car_id", &R::pickCarId},
        {"ren_num", &R::renNum},
        {"pick_name", &R::pickName},
        {"contacts_id", &R::contactsId},
        {"ticket_num", &R::ticketNum},
        {"contacts_name", &R::contactsName},
        {"contacts_mobile", &R::contactsMobile},
    };
    R record;
    kmFillTexts(record, object, fields);
    record.isArrive = integerAt(object, "is_arrive");
    record.sendTime = doubleAt(object, "send_time");
    return record;
}

QString KMBusCustomer::displayTime() const
{
    // Unlike the other two display times, this one includes the clock time.
    return localTimeText(sendTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QList<KMBusCustomer> KMBusCustomer::listFromJson(const QJsonValue &array)
{
    return kmRecordList<KMBusCustomer>(array);
}
