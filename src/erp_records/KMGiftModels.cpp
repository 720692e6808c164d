/*
 * Reads gift, gift-activity, channel and source records from answers, each through a static table
 * of JSON keys to text members handed to kmFillTexts. The list readers append one record per array
 * entry through the local recordsOf template.
 */
#include "KMGiftModels.h"

#include "KMRecordValues.h"

#include <QJsonArray>

namespace {

// Calls Record::fromJson on every entry. A non-array value gives an empty list, and a non-object
// entry gives a record read from an empty object.
template <class Record> QList<Record> recordsOf(const QJsonValue &array)
{
    QList<Record> list;
    for (const QJsonValue &entry : array.toArray())
        list.append(Record::fromJson(entry.toObject()));
    return list;
}

} // namespace

KMGiftItem KMGiftItem::fromJson(const QJsonObject &object)
{
    using R = KMGiftItem;
    // The three times stay texts here, read under start_time, end_time and get_time.
    static const KMTextField<R> fields[] = {
        {"prizes_id", &R::prizeId},      {"fair_id", &R::fairId},
        {"gifts_id", &R::giftId},        {"erp_gifts_id", &R::erpGiftId},
        {"gifts_name", &R::giftName},    {"gifts_num", &R::giftNum},
        {"gifts_img", &R::giftImg},      {"source_title", &R::sourceTitle},
        {"status_name", &R::statusName}, {"start_time", &R::startTime},
        {"end_time", &R::endTime},       {"get_time", &R::getTime},
    };
    R record;
    kmFillTexts(record, object, fields);
    // status alone is read as an integer, after the table has filled the texts.
    record.status = kmFieldInteger(object.value(QLatin1String("status")));
    return record;
}

QList<KMGiftItem> KMGiftItem::listFromJson(const QJsonValue &array)
{
    return recordsOf<KMGiftItem>(array);
}

KMGiftActivityModel KMGiftActivityModel::fromJson(const QJsonObject &object)
{
    using R = KMGiftActivityModel;
    // The answer's "id" fills mId.
    static const KMTextField<R> fields[] = {
        {"id", &R::mId},
        {"activity_name", &R::activity_name},
        {"activity_note", &R::activity_note},
    };
    R record;
    kmFillTexts(record, object, fields);
    return record;
}

KMChannelDataModel KMChannelDataModel::fromJson(const QJsonObject &object)
{
    using R = KMChannelDataModel;
    static const KMTextField<R> fields[] = {
        {"id", &R::mId},
        {"name", &R::name},
        {"note", &R::note},
        {"channel_code", &R::channel_code},
    };
    R record;
    kmFillTexts(record, object, fields);
    return record;
}

KMChannelTypeModel KMChannelTypeModel::fromJson(const QJsonObject &object)
{
    using R = KMChannelTypeModel;
    // The same keys as the channel table without channel_code.
    static const KMTextField<R> fields[] = {
        {"id", &R::mId},
        {"name", &R::name},
        {"note", &R::note},
    };
    R record;
    kmFillTexts(record, object, fields);
    return record;
}

SVSourceItem SVSourceItem::fromJson(const QJsonObject &object)
{
    using R = SVSourceItem;
    // The source's "id" fills sourceId.
    static const KMTextField<R> fields[] = {
        {"id", &R::sourceId},
        {"name", &R::name},
    };
    R record;
    kmFillTexts(record, object, fields);
    return record;
}

QList<SVSourceItem> SVSourceItem::listFromJson(const QJsonValue &array)
{
    return recordsOf<SVSourceItem>(array);
}

SVChannelItem SVChannelItem::fromJson(const QJsonObject &object)
{
    using R = SVChannelItem;
    // sourceName is read under its camel-case key, unlike the snake_case keys beside it.
    static const KMTextField<R> fields[] = {
        {"id", &R::channelId}, {"type_id", &R::typeId},        {"channel_code", &R::channelCode},
        {"name", &R::name},    {"sourceName", &R::sourceName},
    };
    R record;
    kmFillTexts(record, object, fields);
    return record;
}

QList<SVChannelItem> SVChannelItem::listFromJson(const QJsonValue &array)
{
    return recordsOf<SVChannelItem>(array);
}
