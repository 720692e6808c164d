/*
 * Turns the gate answers into records. Each fromJson reads its texts through a static table of
 * keys to members handed to kmFillTexts. The check answer adds its history list, and the category
 * dictionary becomes a list sorted by numeric code.
 */
#include "KMCheckTicketModels.h"

#include "KMJsonText.h"
#include "KMRecordValues.h"

#include <QJsonArray>
#include <QLocale>

#include <algorithm>

KMCheckTicketHistoryModel KMCheckTicketHistoryModel::fromJson(const QJsonObject &object)
{
    using R = KMCheckTicketHistoryModel;
    // Built once per process; the answer's "id" fills mId.
    static const KMTextField<R> fields[] = {
        {"id", &R::mId},
        {"fair_id", &R::fair_id},
        {"ticket_num", &R::ticket_num},
        {"c_time", &R::c_time},
        {"source", &R::source},
        {"update_uid", &R::update_uid},
        {"contacts_id", &R::contacts_id},
        {"refund_deposit", &R::refund_deposit},
    };
    R record;
    kmFillTexts(record, object, fields);
    return record;
}

KMCheckTicketResultModel KMCheckTicketResultModel::fromAnswerData(const QJsonObject &data)
{
    using R = KMCheckTicketResultModel;
    static const KMTextField<R> fields[] = {
        {"ticket_num", &R::ticket_num},
        {"contacts_mobile", &R::contacts_mobile},
        {"contacts_name", &R::contacts_name},
        {"contacts_state", &R::contacts_state},
        {"fair_name", &R::fair_name},
        {"ticket_price", &R::ticket_price},
        {"fairtype_id", &R::fairtype_id},
        {"ticket_type", &R::ticket_type},
        {"ticket_name", &R::ticket_name},
        {"gift_num", &R::gift_num},
        {"gift_name_str", &R::gift_name_str},
        {"ticket_state", &R::ticket_state},
        {"ticket_state_note", &R::ticket_state_note},
        {"refund_deposit", &R::refund_deposit},
        {"refund_deposit_note", &R::refund_deposit_note},
    };
    R record;
    // toObject() of a missing or non-object "ticket_info" is an empty object, so the ticket texts
    // are read from nothing rather than the call failing.
    kmFillTexts(record, data.value(QLatin1String("ticket_info")).toObject(), fields);
    const QJsonArray history = data.value(QLatin1String("history_list")).toArray();
    // toArray() of a missing value is empty, so the history stays empty; a non-object entry
    // becomes a record read from an empty object.
    record.history_list.reserve(history.size());
    for (const QJsonValue &entry : history)
        record.history_list.append(KMCheckTicketHistoryModel::fromJson(entry.toObject()));
    return record;
}

QList<KMCheckTicketBlackListModel> KMCheckTicketBlackListModel::listFromRows(const QJsonValue &rows)
{
    QList<KMCheckTicketBlackListModel> list;
    const QJsonObject codes = rows.toObject();
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        // Only a code that is really the number 0 is the normal ticket: a
        // code that merely fails to parse is a category of its own.
        bool isNumber = false;
        // QLocale::c() parses without regard to the device locale, so "0" and "0.0" both count as
        // zero in any language setting.
        const double value = QLocale::c().toDouble(it.key(), &isNumber);
        const bool normal = isNumber && value == 0.0;
        list.append(factoryBlackListModel(it.key(), normal ? QStringLiteral("正常票")
                                                           : kmFieldText(it.value())));
    }
    // An absent, non-object or empty dictionary still yields one entry, code "0" with an empty
    // name, so the list is never empty.
    if (list.isEmpty())
        return {factoryBlackListModel(QStringLiteral("0"), QStringLiteral(""))};
    // QJsonObject iterates its keys in sorted text order, so "0", "10", "2" arrive in that order
    // and become 0, 2, 10 here. stable_sort keeps that text order among codes with the same
    // integer value.
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return kmIntegerValue(a.mCode) < kmIntegerValue(b.mCode);
    });
    return list;
}

KMTicketEntrance KMTicketEntrance::fromJson(const QJsonObject &object)
{
    KMTicketEntrance record;
    record.entranceId = kmFieldText(object.value(QLatin1String("entrance_id")));
    record.fairId = kmFieldText(object.value(QLatin1String("fair_id")));
    record.name = kmFieldText(object.value(QLatin1String("entrance_name")));
    // create_time is kept as a number, not as text like the other fields.
    record.createTime = kmFieldDouble(object.value(QLatin1String("create_time")));
    return record;
}

QList<KMTicketEntrance> KMTicketEntrance::listFromJson(const QJsonValue &array)
{
    return kmRecordList<KMTicketEntrance>(array);
}
