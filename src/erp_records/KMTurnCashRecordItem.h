#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One ticket whose deposit was turned into cash, an element of data/rows of
// the record pages. Numbers in the answer become their decimal text.
struct KMTurnCashRecordItem
{
    QString ticketRefundId; // "ticket_refund_id"
    QString contactsId;     // "contacts_id"
    QString fairId;         // "fair_id"
    QString ticketNum;      // "ticket_num"
    QString ticketPrice;    // "ticket_price"
    QString createTime;     // "create_time": seconds since 1970
    QString fairName;       // "fair_name"
    QString mobile;         // "contacts_mobile"

    static KMTurnCashRecordItem fromJson(const QJsonObject &object);
    static QList<KMTurnCashRecordItem> listFromJson(const QJsonValue &array);
};
