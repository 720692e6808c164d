#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One expo (activity). Kept per account in the activity archives.
struct KMActivityListModel
{
    QString mId; // from "id"; sent as "fair_id" by many requests
    QString fairtype_id;
    QString fair_name;
    QString adcodes;

    static KMActivityListModel fromJson(const QJsonObject &object);
    // A list of non-objects or an absent value gives an empty list.
    static QList<KMActivityListModel> listFromJson(const QJsonValue &array);

    // The archive form: the keys "mId", "fairtype_id", "fair_name", "adcodes".
    QJsonObject archiveObject() const;
    static KMActivityListModel fromArchiveObject(const QJsonObject &object);
    // Written atomically and owner-only; false when it could not be written
    // (also for an empty path: there is no account to archive for).
    static bool archiveList(const QList<KMActivityListModel> &list, const QString &path);
    // nullopt when there is no archive or it cannot be read.
    static std::optional<QList<KMActivityListModel>> unarchiveList(const QString &path);
};

// One owner with an outreach ticket.
struct KMCustomerModel
{
    QString mId; // from "id"
    QString fair_id;
    QString contacts_id;
    QString ticket_num;
    QString contacts_name;
    QString contacts_mobile;
    QString send_time; // seconds since 1970, as text
    QString fairtype_id;
    QString ico_url;
    QString ticket_address;
    QString fair_str;
    QString s_employee_dep;
    double hztappRestartTime = 0; // seconds since 1970; 0 when never

    // The mobile number with its four digits from index 3 masked, for
    // display. Only an 11-character number has a masked form: any other
    // gives an empty text, never the number itself.
    QString contacts_mobile_secret() const;

    // The owner list's answer: "id" to mId, "hztapp_restart_time" by its
    // integer value.
    static KMCustomerModel fromJson(const QJsonObject &object);
    static QList<KMCustomerModel> listFromJson(const QJsonValue &array);
    // The follow-up lists map every field by its own name instead.
    static KMCustomerModel fromJsonByFieldName(const QJsonObject &object);
};

// An owner's detail record. "id" is not a field of it.
struct KMCustomerEditModel
{
    QString contacts_name;
    QString contacts_mobile;
    QString state;
    QString sex;
    QString age;
    QString marry;
    QString car;
    QString lover;
    QString residence;
    QString custom_location; // longitude,latitude
    QString mail_addr;
    QString contacts_id;
    QString xiaoqu_id;
    QString xiaoqu_name;
    QString xiaoqu_addr;
    QString map_point;
    QString submit_house_time;
    QString get_house;
    QString floor;
    QString stage;
    QString plan_time;
    QString zhu_time;
    QString progress_str; // progress codes joined by ","
    QString city_code;
    QString city_name;
    QString update_time;
    QString update_uid;
    QString employee_name;
    QString urgent;

    static KMCustomerEditModel fromJson(const QJsonObject &object);
};

// One residential community.
struct KMGardenModel
{
    QString mId; // from "id"
    QString name;
    QString addr;
    QString area_code_name;
    QString jp; // pinyin initials of the name

    static KMGardenModel fromJson(const QJsonObject &object);
    static QList<KMGardenModel> listFromJson(const QJsonValue &array);
    // The community a staff member just added: its identifier from the
    // answer's data ("id"), its name and address as they were sent.
    static KMGardenModel created(const QJsonValue &data, const QString &name, const QString &addr);
};
