/*
 * Reads the answer of the turn-to-cash query into KMTurnCashTicket text fields. Numbers become
 * decimal text. A key missing from data, or data that is not an object, leaves the field null.
 */
#include "KMTurnCashTicket.h"

#include "KMRecordValues.h"

KMTurnCashTicket KMTurnCashTicket::fromJson(const QJsonValue &data)
{
    using T = KMTurnCashTicket;
    static const KMTextField<T> fields[] = {
        {"fair_name", &T::fairName},       {"contacts_mobile", &T::contactsMobile},
        {"ticket_price", &T::ticketPrice}, {"refund_note", &T::refundNote},
        {"ticket_num", &T::ticketNum},
    };
    T ticket;
    kmFillTexts(ticket, data.toObject(), fields);
    return ticket;
}
