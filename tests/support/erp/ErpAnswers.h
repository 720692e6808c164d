#pragma once

#include "KMCustomerModels.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// Answer data of the ERP's lists as the server writes them, for the fake
// transport's answerOk and json.
namespace testsupport {

// One expo of the activity list ("sorvan.erp.appticket.get_fair"): `id` as
// the server gives it, a number or a text; a null field is not sent.
QJsonObject activityJson(const QJsonValue &id, const QString &fairName,
                         const QString &fairtypeId = {}, const QString &adcodes = {});
// The activity list of these expos, each "id" a number as the server sends it.
QJsonArray activityListJson(const QList<KMActivityListModel> &activities);

} // namespace testsupport
