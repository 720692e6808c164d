#pragma once

#include <QString>
#include <QVariantMap>

// One change of an owner's record, as "sorvan.erp.xiaoqu.set_owner_info"
// takes it: the owner and the fields that change, each under its record key
// (the names of KMCustomerEditModel). A null field is not part of the change;
// an empty one is sent empty.
struct KMOwnerRecordChange
{
    QString contacts_id;
    QString contacts_name;
    QString sex; // the codes of the owner record form's pickers
    QString age;
    QString marry;
    QString lover;
    QString get_house;
    QString car;
    QString xiaoqu_id;
    QString floor;
    QString stage;
    QString residence;         // the place's name
    QString custom_location;   // its point: "%f,%f" of longitude, latitude
    QString submit_house_time; // days as "yyyy-MM-dd"
    QString urgent;
    QString plan_time;
    QString zhu_time;
    QString mail_addr;
    QString progress_str; // the ticked stage keys joined by ","

    // The request's keys, "method" left to the request.
    QVariantMap params() const;
};
