/*
 * Builds the add_super_ticket request from a KMOutreachTicket. kmPutTexts copies each text field
 * that is not null under its key, then the method name and the paper flag are added, so both of
 * these are always present.
 */
#include "KMOutreachTicket.h"

#include "KMRecordValues.h"

QVariantMap KMOutreachTicket::params() const
{
    using T = KMOutreachTicket;
    // The table is built once. Its order does not matter because the result is a map.
    static const KMTextField<T> keys[] = {
        {"fair_id", &T::fairId},
        {"ticket_no", &T::ticketNo},
        {"owner_name", &T::ownerName},
        {"owner_phone", &T::ownerPhone},
        {"ticket_address", &T::ticketAddress},
        {"ticket_note", &T::ticketNote},
        {"pay_state", &T::payState},
        {"channel_type", &T::channelType},
        {"channel_code", &T::channelCode},
        {"channel_activity_id", &T::channelActivityId},
    };
    QVariantMap params;
    kmPutTexts(params, *this, keys);
    params.insert(QStringLiteral("method"), QStringLiteral("sorvan.erp.super.add_super_ticket"));
    // The flag becomes text: true is sent as "1" (paper) and false as "2" (electronic).
    params.insert(QStringLiteral("paper"), paper ? QStringLiteral("1") : QStringLiteral("2"));
    return params;
}
