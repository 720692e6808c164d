/*
 * Customer-side calls of KMBaseReq: activities, ticket sale and prepay codes, order pay state,
 * settlement, channels, virtual numbers, owner information, public configuration and garden
 * search/add. Maps are built in one of three ways. Some start from "method" and add fields with
 * put. callerKeysOnly sends the caller's dictionary as given, so the caller must supply "method".
 * callerKeysThenMethod forces the API over the caller's keys. Reader lambdas turn a successful
 * answer into the pair, triple, list or object each finish block expects. The helpers at the top
 * are shared by several calls.
 */
#include "KMBaseReq.h"

#include "KMBaseReqSupport.h"
#include "KMJsonText.h"
#include "KMRecordValues.h"

#include <QJsonArray>

#include <algorithm>

using namespace kmreq;

namespace {

using TextPair = std::pair<QString, QString>;

TextPair prepayCode(const QJsonObject &json)
{
    // Used by both prepay-code calls: first the QR code text, then the order id.
    return {kmRawText(dataAt(json, "qr_code")), kmText(dataAt(json, "order_id"))};
}

// The first paid order, else the last one; nothing for no order. Data that
// is not a list counts as no order.
Triple payStateOf(const QJsonObject &json)
{
    // Stays default-built when "data" is not an array or is an empty one.
    Triple chosen;
    for (const QJsonValue &entry : data(json).toArray()) {
        const QJsonObject order = entry.toObject();
        // Each order overwrites the choice, so without a break the last order wins. For example,
        // orders a(state 0), b(1), c(0) give b; a(0), c(0) give c.
        chosen = {kmText(order.value(QLatin1String("oid"))),
                  kmText(order.value(QLatin1String("pay_state"))),
                  kmRawText(order.value(QLatin1String("pay_time")))};
        // A paid order is one whose pay_state text is "1".
        if (chosen.second == QLatin1String("1"))
            break;
    }
    return chosen;
}

// {code: name} as one-entry objects, smallest code first.
QJsonArray progressList(const QJsonValue &progress)
{
    const QJsonObject codes = progress.toObject();
    QList<QString> keys = codes.keys();
    // QJsonObject keys come sorted as text, which puts "10" before "2". Sorting by integer value
    // gives "2" then "10". The stable sort keeps the text order for keys of equal value.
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
    bool limited, KMFinishResultBlock<QList<KMActivityListModel>> listFinishRequest)
{
    QVariantMap params = withMethod(KMApiGetFair);
    // Only the limited form sends get_all=1 and limit_num=2. Otherwise the map holds just
    // "method".
    if (limited) {
        params.insert(QStringLiteral("get_all"), QStringLiteral("1"));
        params.insert(QStringLiteral("limit_num"), QStringLiteral("2"));
    }
    resultRequest<QList<KMActivityListModel>>(
        params, listFinishRequest,
        [](const QJsonObject &json) { return KMActivityListModel::listFromJson(data(json)); });
}

QNetworkReply *KMBaseReq::customerReqForTicket_fair_infoWithTicketNum(
    const QString &ticketNum, KMFinishPairBlock<QString, QString> finishRequest)
{
    QVariantMap params = withMethod(KMApiTicketFairInfo);
    put(params, QStringLiteral("ticket_no"), ticketNum);
    // The reply is returned so the caller can keep or abort the request.
    return pairRequest<QString, QString>(params, finishRequest, [](const QJsonObject &json) {
        return TextPair{kmRawText(dataAt(json, "fairtype_name")),
                        kmRawText(dataAt(json, "ico_url"))};
    });
}

void KMBaseReq::customerReqForMyTicketListWithFair_id(
    const QString &fair_id, const QString &ticket_no, int page,
    KMFinishPageBlock<KMCustomerModel> finishRequest)
{
    QVariantMap params = withMethod(KMApiMyTicketList);
    put(params, QStringLiteral("fair_id"), fair_id);
    // Unlike put, this leaves the key out for an empty number as well as a null one.
    if (!ticket_no.isEmpty())
        params.insert(QStringLiteral("ticket_no"), ticket_no);
    params.insert(QStringLiteral("page"), QString::number(page));
    post(
        params,
        [finishRequest](uint state, const QJsonObject &json, const QString &msg, qint64) {
            if (state != KMParserStateSuccess) {
                // A refusal reports zero pages, an empty list and the message. The answer's code
                // is not passed on.
                finishRequest(false, 0, 0, {}, msg);
                return;
            }
            // page_total and page_size are narrowed to int.
            finishRequest(true, int(kmFieldInteger(dataAt(json, "page_total"))),
                          int(kmFieldInteger(dataAt(json, "page_size"))),
                          KMCustomerModel::listFromJson(dataAt(json, "list")), msg);
        },
        [finishRequest](const QString &msg) { finishRequest(false, 0, 0, {}, msg); });
}

void KMBaseReq::customerReqForTicketAddWithParamer(const QVariantMap &params,
                                                   KMFinishResultBlock<QJsonObject> finishRequest)
{
    // No "method" is added here, so the caller's dictionary must name the API. The result is the
    // "data" object, or an empty object if "data" is not one.
    resultRequest<QJsonObject>(callerKeysOnly(params), finishRequest,
                               [](const QJsonObject &json) { return data(json).toObject(); });
}

void KMBaseReq::customerReqForNewCustomerWithParamer(
    const QVariantMap &params, KMFinishPairBlock<QString, QString> finishRequest)
{
    pairRequest<QString,
                QString>(callerKeysOnly(params), finishRequest, [](const QJsonObject &json) {
        return TextPair{kmRawText(dataAt(json, "ticket_id")), kmRawText(dataAt(json, "fair_id"))};
    });
}

void KMBaseReq::customerReqForTicketPrepayCodeWithParamer(
    const QVariantMap &params, KMFinishPairBlock<QString, QString> finishRequest)
{
    // Same reader as the refresh call below; only the caller's "method" tells the two apart.
    pairRequest<QString, QString>(callerKeysOnly(params), finishRequest, prepayCode);
}

void KMBaseReq::customerReqForTicketPrepayCodeRefreshWithParamer(
    const QVariantMap &params, KMFinishPairBlock<QString, QString> finishRequest)
{
    pairRequest<QString, QString>(callerKeysOnly(params), finishRequest, prepayCode);
}

void KMBaseReq::customerReqForOrderPayStateWithOrder_ids(const QString &order_ids,
                                                         KMFinishTripleBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiGetOrderPayState);
    put(params, QStringLiteral("order_id"), order_ids);
    // The result is chosen by payStateOf: the first paid order, else the last one.
    tripleRequest(params, finishRequest, payStateOf);
}

void KMBaseReq::customerReqForTicketSettlementWithFair_id(const QString &fair_id,
                                                          const QString &super_ids,
                                                          KMFinishTripleBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiSuperSettlement);
    put(params, QStringLiteral("fair_id"), fair_id);
    put(params, QStringLiteral("super_ids"), super_ids);
    tripleRequest(params, finishRequest, [](const QJsonObject &json) {
        return Triple{kmRawText(dataAt(json, "ali_param")), kmText(dataAt(json, "order_id")),
                      kmRawText(dataAt(json, "ali_my_no"))};
    });
}

void KMBaseReq::customerReqForCancelTicketWithTicket_no(const QString &ticket_no,
                                                        KMFinishRequestBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiSuperCancelPay);
    put(params, QStringLiteral("ticket_no"), ticket_no);
    commandRequest(params, finishRequest);
}

void KMBaseReq::customerReqForChannelFinishRequest(
    KMFinishPairBlock<QList<KMGiftActivityModel>, QList<KMChannelTypeModel>> finishRequest)
{
    using Lists = std::pair<QList<KMGiftActivityModel>, QList<KMChannelTypeModel>>;
    pairRequest<QList<KMGiftActivityModel>, QList<KMChannelTypeModel>>(
        withMethod(KMApiGetChannel), finishRequest, [](const QJsonObject &json) {
            Lists lists;
            // An entry that is not an object is read from an empty object, not skipped.
            for (const QJsonValue &entry : dataAt(json, "activity").toArray())
                lists.first.append(KMGiftActivityModel::fromJson(entry.toObject()));
            for (const QJsonValue &entry : dataAt(json, "channel").toArray()) {
                const QJsonObject object = entry.toObject();
                KMChannelTypeModel type = KMChannelTypeModel::fromJson(object);
                // Each type's nested "channels" are filled before the type is appended to the
                // list.
                for (const QJsonValue &channel : object.value(QLatin1String("channels")).toArray())
                    type.channelDataList.append(KMChannelDataModel::fromJson(channel.toObject()));
                lists.second.append(type);
            }
            return lists;
        });
}

void KMBaseReq::getChannelTypesWithParamer(const QVariantMap &params,
                                           KMFinishResultBlock<QList<SVSourceItem>> finishRequest)
{
    resultRequest<QList<SVSourceItem>>(
        callerKeysThenMethod(params, KMApiSelChannelType), finishRequest,
        [](const QJsonObject &json) { return SVSourceItem::listFromJson(dataAt(json, "rows")); });
}

void KMBaseReq::getChannelItemsWithParamer(const QVariantMap &params,
                                           KMFinishResultBlock<QList<SVChannelItem>> finishRequest)
{
    resultRequest<QList<SVChannelItem>>(
        callerKeysThenMethod(params, KMApiSelChannelList), finishRequest,
        [](const QJsonObject &json) { return SVChannelItem::listFromJson(dataAt(json, "rows")); });
}

void KMBaseReq::getVirtualNumForPhone(const QString &phone, KMFinishTripleBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiGetVirtualNum);
    put(params, QStringLiteral("phone"), phone);
    tripleRequest(params, finishRequest, [](const QJsonObject &json) {
        return Triple{kmRawText(dataAt(json, "virtualNum")), kmRawText(dataAt(json, "bindId")),
                      kmRawText(dataAt(json, "platform"))};
    });
}

void KMBaseReq::unBindVirtualNumForId(const QString &bindId, const QString &,
                                      KMFinishFlagBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiDelVirtualNum);
    put(params, QStringLiteral("bindId"), bindId);
    // The second argument is not sent. Any success reports true, since the reader ignores the
    // body.
    flagRequest(params, finishRequest, [](const QJsonObject &) { return true; });
}

void KMBaseReq::customerReqForGetUserInfo(
    const QString &contactsId,
    KMFinishResultBlock<std::optional<KMCustomerEditModel>> finishRequest)
{
    QVariantMap params = withMethod(KMApiGetOwnerMainInfo);
    put(params, QStringLiteral("contacts_id"), contactsId);
    resultRequest<std::optional<KMCustomerEditModel>>(
        params, finishRequest, [](const QJsonObject &json) {
            // On success the optional always holds a value, read from "data" or from an empty
            // object.
            return std::optional(KMCustomerEditModel::fromJson(data(json).toObject()));
        });
}

void KMBaseReq::customerReqForUpdateUserInfo(const QVariantMap &params,
                                             KMFinishRequestBlock finishRequest)
{
    // The API is forced over any "method" in the caller's keys. A success carries no value.
    commandRequest(callerKeysThenMethod(params, KMApiSetOwnerInfo), finishRequest);
}

void KMBaseReq::customerReqForUserInfoPublicConfigWithFinishBlock(
    KMFinishPublicConfigBlock finishBlock)
{
    post(
        withMethod(KMApiGetPubData),
        [finishBlock](uint state, const QJsonObject &json, const QString &msg, qint64) {
            if (state != KMParserStateSuccess) {
                // Failure and refusal both report five empty arrays and no code.
                finishBlock(false, msg, {}, {}, {}, {}, {});
                return;
            }
            // Only "progress" is reshaped into the sorted one-entry list. The other four are
            // passed on as arrays, and each is empty when its field is not an array.
            finishBlock(true, msg, dataAt(json, "age_group").toArray(),
                        dataAt(json, "house_term").toArray(),
                        progressList(dataAt(json, "progress")), dataAt(json, "urgent").toArray(),
                        dataAt(json, "sex").toArray());
        },
        [finishBlock](const QString &msg) { finishBlock(false, msg, {}, {}, {}, {}, {}); });
}

void KMBaseReq::customerReqForGardenSearch(const QString &key, int page,
                                           KMFinishMsgResultBlock<QList<KMGardenModel>> finishBlock)
{
    QVariantMap params = withMethod(KMApiGetSelList);
    // A null key leaves "jp" out. The page goes as "current", with a fixed 20 rows per page.
    put(params, QStringLiteral("jp"), key);
    params.insert(QStringLiteral("current"), QString::number(page));
    params.insert(QStringLiteral("rowCount"), QStringLiteral("20"));
    msgResultRequest<QList<KMGardenModel>>(params, finishBlock, [](const QJsonObject &json) {
        return KMGardenModel::listFromJson(dataAt(json, "rows"));
    });
}

void KMBaseReq::customerReqForGardenAdd(const QString &name, const QString &addr,
                                        const QString &map_point,
                                        KMFinishMsgResultBlock<QJsonValue> finishBlock)
{
    QVariantMap params = withMethod(KMApiXiaoquAdd);
    put(params, QStringLiteral("name"), name);
    put(params, QStringLiteral("addr"), addr);
    put(params, QStringLiteral("map_point"), map_point);
    // Hands back data.id as raw JSON.
    msgResultRequest<QJsonValue>(params, finishBlock,
                                 [](const QJsonObject &json) { return dataAt(json, "id"); });
}
