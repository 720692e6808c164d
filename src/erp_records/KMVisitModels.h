#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// One owner handed out for a follow-up call.
struct KMVisitItemInfo
{
    QString infoId;          // "id"; sent back as "id"
    QString fairId;          // "fair_id"
    QString contactId;       // "contacts_id"
    qint64 visitNum = 0;     // "visit_num"; sent back as its decimal text
    double sendTime = 0;     // "send_time", seconds since 1970
    QString contactName;     // "contacts_name"
    QString contactMobile;   // "contacts_mobile"
    QString ticketNum;       // "ticket_num"
    qint64 ticketType = 0;   // "ticket_type"
    QString ticketTypeName;  // "ticket_type_name"
    QJsonArray fairTimeData; // "fair_time_data": objects with a "value" text
    QJsonArray countInfo;    // the answer's "count", set on the first item only

    // The "value" texts of fairTimeData, in order: the attendance choices.
    QStringList fairTimes() const;
    // sendTime as "yyyy-MM-dd" in local time; empty when there is none.
    QString displayTime() const;

    static KMVisitItemInfo fromJson(const QJsonObject &object);
};

// The answer of a follow-up hand-out or of a recorded result: the items of
// its "data" list (the first one carrying the counters) and its "count".
struct KMVisitLocker
{
    QList<KMVisitItemInfo> items;
    QJsonArray count;

    static KMVisitLocker fromJson(const QJsonValue &data);
};

// One prize winner to follow up.
struct KMWinInfo
{
    QString contactName;        // "contacts_name"
    QString contactId;          // "contacts_id"
    QString contactMobile;      // "contacts_mobile"
    qint64 checkState = 0;      // "jianpiao_state": 1 or more came to the expo
    double time = 0;            // "time", seconds since 1970
    qint64 orderCount = 0;      // "order_count"
    qint64 prizeLevel = 0;      // "pirze_level" (sic)
    qint64 totalVisitCount = 0; // "contacts_count"
    qint64 visitedCound = 0;    // "visit_count"
    qint64 lostedCount = 0;     // "visit_lost_count"
    QString giftName;           // "gift_name"
    qint64 useableNum = 0;      // "useable_num"
    QString infoId;             // "id"
    QString winId;              // "win_id"; empty: the answer names no winner
    QString fairId;             // "fair_id"
    QString giftId;             // "gift_id"
    QString issue;              // "issue"
    QString issueTime;          // "issue_id"
    QString visitTime;          // "visit_time"
    QString visitUid;           // "visit_uid"
    QString visitState;         // "visit_state"
    QString visitNote;          // "visit_note"
    QString visitTrick;         // "visit_trick"
    qint64 isSms = 0;           // "is_sms"
    QString smsTime;            // "sms_time"
    QString smsTxt;             // "sms_txt"

    // time as "yyyy-MM-dd" in local time; null when there is none.
    QString displayTime() const;

    static KMWinInfo fromJson(const QJsonObject &object);
};

// One follow-up hand-over between two staff members.
struct KMAssignMember
{
    QString mermberId;   // "id" (sic)
    QString fairId;      // "fair_id"
    QString patchId;     // "my_userid": whose owners are followed up
    QString otherId;     // "other_userid": who may follow them up
    QString mermberName; // "employee_name" (sic)
    QString numberId;    // "idno"

    static KMAssignMember fromJson(const QJsonObject &object);
    static QList<KMAssignMember> listFromJson(const QJsonValue &array);
};

// One bus line of an expo.
struct KMBusLine
{
    QString lineId;   // "id"
    QString pickName; // "pick_name"

    static KMBusLine fromJson(const QJsonObject &object);
    static QList<KMBusLine> listFromJson(const QJsonValue &array);
};

// One owner booked on a bus.
struct KMBusCustomer
{
    QString fairId;         // "fair_id"
    QString ticketId;       // "ticket_id"
    QString way;            // "way"
    QString pickCarId;      // "pick_car_id"
    QString renNum;         // "ren_num"
    qint64 isArrive = 0;    // "is_arrive": 2 = arrived
    QString pickName;       // "pick_name"
    QString contactsId;     // "contacts_id"
    QString ticketNum;      // "ticket_num"
    double sendTime = 0;    // "send_time", seconds since 1970
    QString contactsName;   // "contacts_name"
    QString contactsMobile; // "contacts_mobile"

    // sendTime as "yyyy-MM-dd HH:mm:ss" in local time; empty when there is none.
    QString displayTime() const;

    static KMBusCustomer fromJson(const QJsonObject &object);
    static QList<KMBusCustomer> listFromJson(const QJsonValue &array);
};
