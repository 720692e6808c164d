/*
 * Builds JSON answers shaped like the ERP's activity list and the map service's reverse geocoding,
 * for the fake transport to return. Activity fields given as null strings are left out of the
 * object, while the id is always sent.
 */
#include "ErpAnswers.h"

namespace testsupport {

QJsonObject activityJson(const QJsonValue &id, const QString &fairName, const QString &fairtypeId,
                         const QString &adcodes)
{
    QJsonObject activity{{QStringLiteral("id"), id}};
    // Only a null string is skipped: the default {} arguments leave a field out, while an explicit
    // empty string sends "".
    const auto put = [&activity](const QString &key, const QString &value) {
        if (!value.isNull())
            activity.insert(key, value);
    };
    put(QStringLiteral("fair_name"), fairName);
    put(QStringLiteral("fairtype_id"), fairtypeId);
    put(QStringLiteral("adcodes"), adcodes);
    return activity;
}

QJsonArray activityListJson(const QList<KMActivityListModel> &activities)
{
    QJsonArray list;
    for (const KMActivityListModel &activity : activities) {
        // The model's id goes through toInt(), so every "id" in the list is a JSON number.
        list.append(activityJson(activity.mId.toInt(), activity.fair_name, activity.fairtype_id,
                                 activity.adcodes));
    }
    return list;
}

QJsonObject geocodeAnswer(const QString &formatted, const QString &city)
{
    using namespace Qt::StringLiterals;
    // The answer has a status of 0, a formatted address, the city inside addressComponent, and an
    // empty pois array.
    return {{u"status"_s, 0},
            {u"result"_s, QJsonObject{{u"formatted_address"_s, formatted},
                                      {u"addressComponent"_s, QJsonObject{{u"city"_s, city}}},
                                      {u"pois"_s, QJsonArray()}}}};
}

} // namespace testsupport
