/*
 * Reads the answer of a ticket registration into text fields. If data is not an object, an empty
 * object is read instead, so every field stays null.
 */
#include "KMRegisteredTicket.h"

#include "KMRecordValues.h"

KMRegisteredTicket KMRegisteredTicket::fromJson(const QJsonValue &data)
{
    using T = KMRegisteredTicket;
    static const KMTextField<T> fields[] = {
        {"super_id", &T::superId},
        {"fair_id", &T::fairId},
        {"ticket_num", &T::ticketNum},
        {"ticket_price", &T::ticketPrice},
    };
    T ticket;
    kmFillTexts(ticket, data.toObject(), fields);
    return ticket;
}
