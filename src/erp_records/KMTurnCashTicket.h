#pragma once

#include <QJsonValue>
#include <QString>

// A ticket whose deposit can be turned into cash, as the turn-to-cash query
// ("sorvan.erp.scene.ticket_refund" with "get" "1") finds it. Numbers become
// their decimal text; a missing value stays null.
struct KMTurnCashTicket
{
    QString fairName;       // "fair_name"
    QString contactsMobile; // "contacts_mobile"
    QString ticketPrice;    // "ticket_price": the amount to turn into cash
    QString refundNote;     // "refund_note"
    QString ticketNum;      // "ticket_num": sent back when the staff member turns it

    static KMTurnCashTicket fromJson(const QJsonValue &data);
};
