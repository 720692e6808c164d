#pragma once

#include <QJsonValue>
#include <QString>

// What the server gives back for a registered outreach ticket
// ("sorvan.erp.super.add_super_ticket"). Numbers become their decimal text; a
// missing value stays null.
struct KMRegisteredTicket
{
    QString superId;     // "super_id": the registration, which a deposit is paid for
    QString fairId;      // "fair_id"
    QString ticketNum;   // "ticket_num"
    QString ticketPrice; // "ticket_price": 1 or more when a deposit is due

    static KMRegisteredTicket fromJson(const QJsonValue &data);
};
