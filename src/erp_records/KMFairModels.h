#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One pick-up date of an expo.
struct KMFairDateItem
{
    QString key;   // the label shown in the date picker
    QString value; // sent as "time" when the owners on the bus are listed

    static KMFairDateItem fromJson(const QJsonObject &object);
};

// One expo with bus pick-ups.
struct KMFairItem
{
    QString fairId;   // "id"
    QString fairName; // "fair_name"
    QString address;
    QString typeId;                  // "fairtype_id"
    double startTime = 0;            // "start_time"
    double endTime = 0;              // "end_time"
    QList<KMFairDateItem> dateItems; // "fair_date"

    static KMFairItem fromJson(const QJsonObject &object);
    static QList<KMFairItem> listFromJson(const QJsonValue &array);
};
