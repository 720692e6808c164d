#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// Records of the gate requests. Texts missing from an answer stay null.

// One earlier check of the same ticket.
struct KMCheckTicketHistoryModel
{
    QString mId; // from "id"
    QString fair_id;
    QString ticket_num;
    QString c_time; // seconds since 1970, as text
    QString source;
    QString update_uid;
    QString contacts_id;
    QString refund_deposit; // "0": no deposit refunded at that check

    static KMCheckTicketHistoryModel fromJson(const QJsonObject &object);
};

// The outcome of one check at a gate, with the ticket's earlier checks.
struct KMCheckTicketResultModel
{
    QString ticket_num;
    QString contacts_mobile;
    QString contacts_name;
    QString contacts_state; // read only when ticket_state is 1
    QString fair_name;
    QString ticket_price;
    QString fairtype_id;
    QString ticket_type;
    QString ticket_name;
    QString gift_num;
    QString gift_name_str; // names joined by ";"
    QString ticket_state;  // integer value 1: the check passed
    QString ticket_state_note;
    QString refund_deposit;
    QString refund_deposit_note;
    QList<KMCheckTicketHistoryModel> history_list;

    // `data` of the check answer: its "ticket_info" and "history_list".
    static KMCheckTicketResultModel fromAnswerData(const QJsonObject &data);
};

// A ticket category offered when a checked ticket is categorised.
struct KMCheckTicketBlackListModel
{
    QString mCode; // sent back as the categorising request's state
    QString mName;

    static KMCheckTicketBlackListModel factoryBlackListModel(const QString &mCode,
                                                             const QString &mName)
    {
        return {mCode, mName};
    }
    // `rows` of the category answer: a dictionary from code to name.
    static QList<KMCheckTicketBlackListModel> listFromRows(const QJsonValue &rows);
};

// A ticket-count choice of the check result screen.
struct KMCheckTicketCountModel
{
    QString mCount; // shown
    QString mId;    // sent as ticket_count

    static KMCheckTicketCountModel factoryCountModel(const QString &mCount, const QString &mId)
    {
        return {mCount, mId};
    }
};

// One gate of the current expo.
struct KMTicketEntrance
{
    QString entranceId;    // "entrance_id"
    QString fairId;        // "fair_id"
    QString name;          // "entrance_name"
    double createTime = 0; // "create_time"

    static KMTicketEntrance fromJson(const QJsonObject &object);
    static QList<KMTicketEntrance> listFromJson(const QJsonValue &array);
};
