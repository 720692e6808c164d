#pragma once

#include <QString>
#include <QVariantMap>

// A home owner registered with an outreach ticket
// ("sorvan.erp.super.add_super_ticket"). A null text leaves its key out; an
// empty one is sent empty.
struct KMOutreachTicket
{
    QString fairId;            // "fair_id"
    QString ticketNo;          // "ticket_no", for either kind of ticket
    QString ownerName;         // "owner_name"
    QString ownerPhone;        // "owner_phone"
    QString ticketAddress;     // "ticket_address"
    QString ticketNote;        // "ticket_note"
    QString payState;          // "pay_state": the pay type's code, "0" to "3"
    QString channelType;       // "channel_type": the source channel's type
    QString channelCode;       // "channel_code"
    bool paper = true;         // "paper": "1" paper ticket, "2" electronic
    QString channelActivityId; // "channel_activity_id": the gift activity given with it

    // The request's keys, "method" included: this request sends the caller's
    // keys as they are.
    QVariantMap params() const;
};
