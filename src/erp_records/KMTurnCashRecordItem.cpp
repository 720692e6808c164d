/*
 * Maps one turn-to-cash record object to a KMTurnCashRecordItem through a shared field table. A
 * JSON array is mapped to a list of such items through kmRecordList.
 */
#include "KMTurnCashRecordItem.h"

#include "KMRecordValues.h"

namespace {

using Item = KMTurnCashRecordItem;

// "contacts_mobile" is read into mobile; every other key matches its member. A key missing from
// the object leaves its field null.
const KMTextField<Item> kItemTexts[] = {
    {"ticket_refund_id", &Item::ticketRefundId},
    {"contacts_id", &Item::contactsId},
    {"fair_id", &Item::fairId},
    {"ticket_num", &Item::ticketNum},
    {"ticket_price", &Item::ticketPrice},
    {"create_time", &Item::createTime},
    {"fair_name", &Item::fairName},
    {"contacts_mobile", &Item::mobile},
};

} // namespace

KMTurnCashRecordItem KMTurnCashRecordItem::fromJson(const QJsonObject &object)
{
    KMTurnCashRecordItem item;
    kmFillTexts(item, object, kItemTexts);
    return item;
}

QList<KMTurnCashRecordItem> KMTurnCashRecordItem::listFromJson(const QJsonValue &array)
{
    // A value that is not an array gives an empty list. An element that is not an object becomes
    // an item whose fields are all null.
    return kmRecordList<KMTurnCashRecordItem>(array);
}
