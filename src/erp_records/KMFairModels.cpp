/*
 * Reads an expo with its bus pick-up dates: texts through a key table, the two times as numbers,
 * and each "fair_date" entry as a key and value date item.
 */
#include "KMFairModels.h"

#include "KMRecordValues.h"

#include <QJsonArray>

KMFairDateItem KMFairDateItem::fromJson(const QJsonObject &object)
{
    return {kmFieldText(object.value(QLatin1String("key"))),
            kmFieldText(object.value(QLatin1String("value")))};
}

KMFairItem KMFairItem::fromJson(const QJsonObject &object)
{
    using R = KMFairItem;
    static const KMTextField<R> fields[] = {
        {"id", &R::fairId},
        {"fair_name", &R::fairName},
        {"address", &R::address},
        {"fairtype_id", &R::typeId},
    };
    R record;
    kmFillTexts(record, object, fields);
    record.startTime = kmFieldDouble(object.value(QLatin1String("start_time")));
    record.endTime = kmFieldDouble(object.value(QLatin1String("end_time")));
    // A missing "fair_date" gives no dates; a non-object entry gives an item read from an empty
    // object.
    for (const QJsonValue &entry : object.value(QLatin1String("fair_date")).toArray())
        record.dateItems.append(KMFairDateItem::fromJson(entry.toObject()));
    return record;
}

QList<KMFairItem> KMFairItem::listFromJson(const QJsonValue &array)
{
    return kmRecordList<KMFairItem>(array);
}
