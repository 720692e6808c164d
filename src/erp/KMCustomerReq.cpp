/*
 * Turns each ticket-sale, settlement, channel, virtual-number, owner and community call into one
 * ERP request. A function either builds a parameter map from a method name below and its
 * arguments, or takes the caller's map through callerKeysOnly or callerKeysThenMethod. It tags the
 * request as Effect::reads() or Effect::changes(), which decides whether the request is stopped or
 * carried to its end when `context` goes. It then hands `request` a parser that turns the JSON
 * answer into the completion's value. The helpers in the anonymous namespace are parsers that are
 * shared or too long for a lambda, and the only state is the constant method names.
 */
#include "KMCustomerReq.h"

#include "KMBaseReqSupport.h"
#include "KMJsonText.h"
#include "KMRecordValues.h"

#include <QJsonArray>

#include <algorithm>

using namespace kmreq;

namespace {

// These are the ERP method names used below; withMethod or callerKeysThenMethod adds one to a
// request.
const QString KMApiGetFair = QStringLiteral("sorvan.erp.appticket.get_fair");
const QString KMApiTicketFairInfo = QStringLiteral("sorvan.erp.appticket.ticket_fair_info");
const QString KMApiMyTicketList = QStringLiteral("sorvan.erp.appticket.my_ticket_list");
const QString KMApiGetOrderPayState = QStringLiteral("sorvan.erp.appticket.get_order_pay_state");
const QString KMApiSuperSettlement = QStringLiteral("sorvan.erp.super.super_settlement");
const QString KMApiSuperCancelPay = QStringLiteral("sorvan.erp.super.super_cancel_pay");
const QString KMApiGetChannel = QStringLiteral("sorvan.erp.super.get_channel");
const QString KMApiSelChannelType = QStringLiteral("sorvan.erp.channel.sel_channel_type");
const QString KMApiSelChannelList = QStringLiteral("sorvan.erp.channel.sel_channel_list");
const QString KMApiGetVirtualNum = QStringLiteral("sorvan.erp.super.getVirtualNum");
const QString KMApiDelVirtualNum = QStringLiteral("sorvan.erp.super.delVirtualNum");

const QString KMApiGetOwnerMainInfo = QStringLiteral("sorvan.erp.xiaoqu.get_owner_main_info");
const QString KMApiSetOwnerInfo = QStringLiteral("sorvan.erp.xiaoqu.set_owner_info");
const QString KMApiGetPubData = QStringLiteral("sorvan.erp.xiaoqu.get_pub_data");
const QString KMApiGetSelList = QStringLiteral("sorvan.erp.xiaoqu.get_sel_list");
const QString KMApiXiaoquAdd = QStringLiteral("sorvan.erp.xiaoqu.add");

using TextPair = std::pair<QString, QString>;

// Shared by the prepay and prepay-refresh calls, whose answers have the same shape; order_id goes
// through kmText and qr_code through kmRawText.
TextPair prepayCode(const QJsonObject &json)
{
    return {kmRawText(dataAt(json, "qr_code")), kmText(dataAt(json, "order_id"))};
}

// The first paid order, else the last one; nothing for no order. Data that
// is not a list counts as no order.
KMTextTriple payStateOf(const QJsonObject &json)
{
    // For orders 1 (pay_state 0), 2 (pay_state 1) and 3 (pay_state 0), the loop stops at order 2.
    // With no paid order each pass overwrites `chosen`, so order 3 remains. An empty list leaves
    // the default triple.
    KMTextTriple chosen;
    for (const QJsonValue &entry : data(json).toArray()) {
        const QJsonObject order = entry.toObject();
        chosen = {kmText(order.value(QLatin1String("oid"))),
                  kmText(order.value(QLatin1String("pay_state"))),
                  kmRawText(order.value(QLatin1String("pay_time")))};
        if (chosen.second == QLatin1String("1"))
            break;
    }
    return chosen;
}

// {code: name} as one-entry objects, smallest code first.
QJsonArray progressList(const QJsonValue &progress)
{
    // A value that is not an object gives an empty object and so an empty list.
    const QJsonObject codes = progress.toObject();
    QList<QString> keys = codes.keys();
    // QJsonObject hands back its keys in text order, which puts "10" before "2"; sorting by
    // integer value gives 2 then 10, and the stable sort keeps text order among equal values.
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return kmIntegerValue(a) < kmIntegerValue(b);
    });
    QJsonArray list;
    for (const QString &key : keys)
        list.append(QJsonObject{{key, codes.value(key)}});
    return list;
}

} // namespace

void KMBaseReq::cutomerReqForActivity(
    bool limited, QObject *context,
    KMFinishResultBlock<QList<KMActivityListModel>> listFinishRequest)
{
    QVariantMap params = withMethod(KMApiGetFair);
    // Without `limited`, the method name is sent alone.
    if (limited) {
        params.insert(QStringLiteral("get_all"), QStringLiteral("1"));
        params.insert(QStringLiteral("limit_num"), QStringLiteral("2"));
    }
    request<QList<KMActivityListModel>>(
        params, context, Effect::reads(), listFinishRequest,
        [](const QJsonObject &json) { return KMActivityListModel::listFromJson(data(json)); });
}

QNetworkReply *KMBaseReq::customerReqForTicket_fair_infoWithTicketNum(
    const QString &ticketNum, QObject *context, KMFinishPairBlock<QString, QString> finishRequest)
{
    QVariantMap params = withMethod(KMApiTicketFairInfo);
    put(params, QStringLiteral("ticket_no"), ticketNum);
    // The reply pointer from `request` is passed straight back so the caller can abort it.
    return request<std::pair<QString, QString>>(
        params, context, Effect::reads(), finishRequest, [](const QJsonObject &json) {
            return TextPair{kmRawText(dataAt(json, "fairtype_name")),
                            kmRawText(dataAt(json, "ico_url"))};
        });
}

void KMBaseReq::customerReqForMyTicketListWithFair_id(
    const QString &fair_id, const QString &ticket_no, int page, QObject *context,
    KMFinishPageBlock<KMCustomerModel> finishRequest)
{
    QVariantMap params = withMethod(KMApiMyTicketList);
    put(params, QStringLiteral("fair_id"), fair_id);
    if (!ticket_no.isEmpty())
        params.insert(QStringLiteral("ticket_no"), ticket_no);
    // The page number goes out as decimal text.
    params.insert(QStringLiteral("page"), QString::number(page));
    request<KMPage<KMCustomerModel>>(
        params, context, Effect::reads(), finishRequest, [](const QJsonObject &json) {
            // page_total and page_size are narrowed to int, and the rows are read from the "list"
            // entry of data.
            return KMPage<KMCustomerModel>{int(kmFieldInteger(dataAt(json, "page_total"))),
                                           int(kmFieldInteger(dataAt(json, "page_size"))),
                                           KMCustomerModel::listFromJson(dataAt(json, "list"))};
        });
}

void KMBaseReq::customerReqForTicketAddWithParamer(
    const QVariantMap &params, QObject *context,
    KMFinishResultBlock<KMRegisteredTicket> finishRequest)
{
    // callerKeysOnly adds no method, so the map must already name one; as a change, the
    // registration runs to its end even when `context` goes.
    request<KMRegisteredTicket>(
        callerKeysOnly(params), context, Effect::changes(), finishRequest,
        [](const QJsonObject &json) { return KMRegisteredTicket::fromJson(data(json)); });
}

void KMBaseReq::customerReqForNewCustomerWithParamer(
    const QVariantMap &params, QObject *context, KMFinishPairBlock<QString, QString> finishRequest)
{
    // This follows the same rules as the ticket add: the caller supplies the method, and the
    // request is carried out as a change.
    request<std::pair<QString, QString>>(callerKeysOnly(params), context, Effect::changes(),
                                         finishRequest, [](const QJsonObject &json) {
                                             return TextPair{kmRawText(dataAt(json, "ticket_id")),
                                                             kmRawText(dataAt(json, "fair_id"))};
                                         });
}

void KMBaseReq::customerReqForTicketPrepayCodeWithParamer(
    const QVariantMap &params, QObject *context, KMFinishPairBlock<QString, QString> finishRequest)
{
    // Creating and refreshing a prepay code both parse with prepayCode and are both changes.
    request<std::pair<QString, QString>>(callerKeysOnly(params), context, Effect::changes(),
                                         finishRequest, prepayCode);
}

void KMBaseReq::customerReqForTicketPrepayCodeRefreshWithParamer(
    const QVariantMap &params, QObject *context, KMFinishPairBlock<QString, QString> finishRequest)
{
    request<std::pair<QString, QString>>(callerKeysOnly(params), context, Effect::changes(),
                                         finishRequest, prepayCode);
}

void KMBaseReq::customerReqForOrderPayStateWithOrder_ids(const QString &order_ids, QObject *context,
                                                         KMFinishTripleBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiGetOrderPayState);
    put(params, QStringLiteral("order_id"), order_ids);
    // This is a read, so a pay-state poll is simply dropped when `context` goes.
    request<KMTextTriple>(params, context, Effect::reads(), finishRequest, payStateOf);
}

void KMBaseReq::customerReqForTicketSettlementWithFair_id(const QString &fair_id,
                                                          const QString &super_ids,
                                                          QObject *context,
                                                          KMFinishTripleBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiSuperSettlement);
    put(params, QStringLiteral("fair_id"), fair_id);
    put(params, QStringLiteral("super_ids"), super_ids);
    // Settlement is a change, so the order it opens is not lost with `context`. The value is read
    // from data as ali_param, order_id as text, and ali_my_no.
    request<KMTextTriple>(params, context, Effect::changes(), finishRequest,
                          [](const QJsonObject &json) {
                              return KMTextTriple{kmRawText(dataAt(json, "ali_param")),
                                                  kmText(dataAt(json, "order_id")),
                                                  kmRawText(dataAt(json, "ali_my_no"))};
                          });
}

void KMBaseReq::customerReqForCancelTicketWithTicket_no(const QString &ticket_no, QObject *context,
                                                        KMFinishRequestBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiSuperCancelPay);
    put(params, QStringLiteral("ticket_no"), ticket_no);
    commandRequest(params, context, finishRequest);
}

void KMBaseReq::customerReqForChannelFinishRequest(
    QObject *context,
    KMFinishPairBlock<QList<KMGiftActivityModel>, QList<KMChannelTypeModel>> finishRequest)
{
    using Lists = std::pair<QList<KMGiftActivityModel>, QList<KMChannelTypeModel>>;
    request<std::pair<QList<KMGiftActivityModel>, QList<KMChannelTypeModel>>>(
        withMethod(KMApiGetChannel), context, Effect::reads(), finishRequest,
        [](const QJsonObject &json) {
            Lists lists;
            // A missing or non-array "activity" or "channel" field yields an empty list, since
            // QJsonValue::toArray returns an empty array for it.
            for (const QJsonValue &entry : dataAt(json, "activity").toArray())
                lists.first.append(KMGiftActivityModel::fromJson(entry.toObject()));
            for (const QJsonValue &entry : dataAt(json, "channel").toArray()) {
                const QJsonObject object = entry.toObject();
                KMChannelTypeModel type = KMChannelTypeModel::fromJson(object);
                // Each channel type's own "channels" array fills its channelDataList before the
                // type is appended, so the list receives the complete type.
                for (const QJsonValue &channel : object.value(QLatin1String("channels")).toArray())
                    type.channelDataList.append(KMChannelDataModel::fromJson(channel.toObject()));
                lists.second.append(type);
            }
            return lists;
        });
}

void KMBaseReq::getChannelTypesWithParamer(const QVariantMap &params, QObject *context,
                                           KMFinishResultBlock<QList<SVSourceItem>> finishRequest)
{
    // callerKeysThenMethod joins the caller's map with this method name; the "rows" entry of data
    // becomes the list.
    request<QList<SVSourceItem>>(
        callerKeysThenMethod(params, KMApiSelChannelType), context, Effect::reads(), finishRequest,
        [](const QJsonObject &json) { return SVSourceItem::listFromJson(dataAt(json, "rows")); });
}

void KMBaseReq::getChannelItemsWithParamer(const QVariantMap &params, QObject *context,
                                           KMFinishResultBlock<QList<SVChannelItem>> finishRequest)
{
    request<QList<SVChannelItem>>(
        callerKeysThenMethod(params, KMApiSelChannelList), context, Effect::reads(), finishRequest,
        [](const QJsonObject &json) { return SVChannelItem::listFromJson(dataAt(json, "rows")); });
}

// Binding a virtual number and releasing it both change what the ERP holds.
void KMBaseReq::getVirtualNumForPhone(const QString &phone, QObject *context,
                                      KMFinishTripleBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiGetVirtualNum);
    put(params, QStringLiteral("phone"), phone);
    request<KMTextTriple>(params, context, Effect::changes(), finishRequest,
                          [](const QJsonObject &json) {
                              return KMTextTriple{kmRawText(dataAt(json, "virtualNum")),
                                                  kmRawText(dataAt(json, "bindId")),
                                                  kmRawText(dataAt(json, "platform"))};
                          });
}

void KMBaseReq::unBindVirtualNumForId(const QString &bindId, const QString &, QObject *context,
                                      KMFinishFlagBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiDelVirtualNum);
    put(params, QStringLiteral("bindId"), bindId);
    // The answer's body is not read, so every successful reply yields true.
    request<bool>(params, context, Effect::changes(), finishRequest,
                  [](const QJsonObject &) { return true; });
}

void KMBaseReq::customerReqForGetUserInfo(
    const QString &contactsId, QObject *context,
    KMFinishResultBlock<std::optional<KMCustomerEditModel>> finishRequest)
{
    QVariantMap params = withMethod(KMApiGetOwnerMainInfo);
    put(params, QStringLiteral("contacts_id"), contactsId);
    request<std::optional<KMCustomerEditModel>>(
        params, context, Effect::reads(), finishRequest, [](const QJsonObject &json) {
            // On success the optional is always filled; data that is not an object reaches
            // fromJson as an empty object.
            return std::optional(KMCustomerEditModel::fromJson(data(json).toObject()));
        });
}

void KMBaseReq::customerReqForUpdateUserInfo(const QVariantMap &params, QObject *context,
                                             KMFinishRequestBlock finishRequest)
{
    // The caller's fields are sent with KMApiSetOwnerInfo joined in.
    commandRequest(callerKeysThenMethod(params, KMApiSetOwnerInfo), context, finishRequest);
}

void KMBaseReq::customerReqForUserInfoPublicConfigWithFinishBlock(
    QObject *context, KMFinishPublicConfigBlock finishBlock)
{
    request<KMPublicConfig>(withMethod(KMApiGetPubData), context, Effect::reads(), finishBlock,
                            [](const QJsonObject &json) {
                                // Four lists pass through as they arrived; only "progress", an
                                // object mapping codes to names, is reshaped by progressList.
                                return KMPublicConfig{dataAt(json, "age_group").toArray(),
                                                      dataAt(json, "house_term").toArray(),
                                                      progressList(dataAt(json, "progress")),
                                                      dataAt(json, "urgent").toArray(),
                                                      dataAt(json, "sex").toArray()};
                            });
}

void KMBaseReq::customerReqForGardenSearch(const QString &key, int page, QObject *context,
                                           KMFinishMsgResultBlock<QList<KMGardenModel>> finishBlock)
{
    QVariantMap params = withMethod(KMApiGetSelList);
    put(params, QStringLiteral("jp"), key);
    // A page is fixed at 20 rows, and `page` is sent as text under "current".
    params.insert(QStringLiteral("current"), QString::number(page));
    params.insert(QStringLiteral("rowCount"), QStringLiteral("20"));
    request<QList<KMGardenModel>>(
        params, context, Effect::reads(), finishBlock,
        [](const QJsonObject &json) { return KMGardenModel::listFromJson(dataAt(json, "rows")); });
}

void KMBaseReq::customerReqForGardenAdd(const QString &name, const QString &addr,
                                        const QString &map_point, QObject *context,
                                        KMFinishMsgResultBlock<KMGardenModel> finishBlock)
{
    QVariantMap params = withMethod(KMApiXiaoquAdd);
    put(params, QStringLiteral("name"), name);
    put(params, QStringLiteral("addr"), addr);
    put(params, QStringLiteral("map_point"), map_point);
    request<KMGardenModel>(params, context, Effect::changes(), finishBlock,
                           [name, addr](const QJsonObject &json) {
                               return KMGardenModel::created(data(json), name, addr);
                           });
}
