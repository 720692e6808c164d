#include "ErpAnswers.h"

namespace testsupport {

QJsonObject activityJson(const QJsonValue &id, const QString &fairName, const QString &fairtypeId,
                         const QString &adcodes)
{
    QJsonObject activity{{QStringLiteral("id"), id}};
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
        list.append(activityJson(activity.mId.toInt(), activity.fair_name, activity.fairtype_id,
                                 activity.adcodes));
    }
    return list;
}

} // namespace testsupport
