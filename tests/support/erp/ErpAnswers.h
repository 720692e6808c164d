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
// The map service's reverse geocoding ("/geocoder/v2/") of a place: its
// address and city, no places around it.
QJsonObject geocodeAnswer(const QString &formatted, const QString &city);

} // namespace testsupport
