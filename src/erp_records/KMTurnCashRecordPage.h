#pragma once

#include "KMTurnCashRecordItem.h"

#include <QJsonValue>
#include <QList>
#include <QString>

// One page of the turn-to-cash records of an expo ("sorvan.erp.scene.ticket_refund_list").
struct KMTurnCashRecordPage
{
    QList<KMTurnCashRecordItem> rows; // data/rows; none when missing or not a list
    QString refundTotal;              // data/refund_total as text; null when missing

    static KMTurnCashRecordPage fromJson(const QJsonValue &data);
};
