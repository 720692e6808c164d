/*
 * Ticket-check, gift and member-lookup calls of KMBaseReq. Each builds its map from "method" plus
 * fields added with put, so null arguments are left out of the request. It then sends through one
 * of the shared shapes (resultRequest, msgResultRequest, commandRequest), or through a direct post
 * with its own answer and failure callbacks. Values are read from the answer's "data" object. The
 * direct posts decide for themselves which states count as success and which code the caller sees;
 * transport failures always report code -1.
 */
#include "KMBaseReq.h"

#include "KMBaseReqSupport.h"
#include "KMJsonText.h"
#include "KMRecordValues.h"

#include <QJsonArray>
#include <QLocale>

using namespace kmreq;

namespace {

// A state the member look-up can stand by: a number, or a text that is one
// whole integer. Anything else leaves the state unknown.
qint64 memberState(const QJsonValue &value)
{
    if (value.isDouble())
        return kmFieldInteger(value);
    if (value.isString()) {
        bool ok = false;
        // The C locale keeps parsing independent of the system locale. For example, " 12 " trims
        // to "12" and gives 12, while "1.5" or an empty text fails and falls through to -1.
        const qint64 state = QLocale::c().toLongLong(value.toString().trimmed(), &ok);
        if (ok)
            return state;
    }
    return -1;
}

void putEntrance(QVariantMap &params, const KMTicketEntrance &entrance)
{
    // A null entrance id leaves "entrance_id" out entirely.
    put(params, QStringLiteral("entrance_id"), entrance.entranceId);
}

} // namespace

void KMBaseReq::checkTicketReqForIsOpenStateFinishRequest(
    KMFinishResultBlock<QString> finishRequest)
{
    // The result is the text of data.is_open.
    resultRequest<QString>(withMethod(KMApiIsOpen), finishRequest,
                           [](const QJsonObject &json) { return kmText(dataAt(json, "is_open")); });
}

void KMBaseReq::ticketEntranceListRequest(
    KMFinishResultBlock<QList<KMTicketEntrance>> finishRequest)
{
    resultRequest<QList<KMTicketEntrance>>(
        withMethod(KMApiTicketEntranceList), finishRequest, [](const QJsonObject &json) {
            return KMTicketEntrance::listFromJson(dataAt(json, "rows"));
        });
}

void KMBaseReq::ticketsReviewReqForTicketNumber(const QString &ticketNumber,
                                                const KMTicketEntrance &entrance,
                                                const QString &source, const QString &barCode,
                                                bool refund, KMFinishCodeBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiTicketsReview);
    put(params, QStringLiteral("ticket_num"), ticketNumber);
    put(params, QStringLiteral("source"), source);
    // Only a refund sends refund_deposit=1 and the bar code as unique_code. Without a refund,
    // `barCode` is not sent at all.
    if (refund) {
        params.insert(QStringLiteral("refund_deposit"), QStringLiteral("1"));
        put(params, QStringLiteral("unique_code"), barCode);
    }
    putEntrance(params, entrance);
    post(
        params,
        [finishRequest](uint state, const QJsonObject &json, const QString &msg, qint64 code) {
            // 97: the check stands but a deposit refund is pending; the
            // screen needs the record to offer it.
            if (state == KMParserStateSuccess || code == 97) {
                // The record is built both for a success and for code 97. A missing or non-object
                // "data" yields a record read from an empty object.
                const auto result = KMCheckTicketResultModel::fromAnswerData(data(json).toObject());
                // Traced outcomes: a success gives (true, 0, record). A refusal with code 97 gives
                // (false, 97, record). Any other refusal gives (false, code, no record).
                finishRequest(state == KMParserStateSuccess,
                              state == KMParserStateSuccess ? 0 : code, result, msg);
            } else {
                finishRequest(false, code, std::nullopt, msg);
            }
        },
        [finishRequest](const QString &msg) { finishRequest(false, -1, std::nullopt, msg); });
}

void KMBaseReq::checkSellerExhibitorCode(const QString &code, const KMTicketEntrance &entrance,
                                         KMFinishCodeBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiCheckSellerExhibitorCode);
    put(params, QStringLiteral("unique_code"), code);
    putEntrance(params, entrance);
    post(
        params,
        [finishRequest](uint state, const QJsonObject &, const QString &msg, qint64 code) {
            const bool ok = state == KMParserStateSuccess;
            // A success always reports code 0, whatever code the answer carried. Nothing from the
            // answer body is passed on.
            finishRequest(ok, ok ? 0 : code, std::nullopt, msg);
        },
        [finishRequest](const QString &msg) { finishRequest(false, -1, std::nullopt, msg); });
}

void KMBaseReq::checkTicketReqForBlackListFinishRequest(
    KMFinishResultBlock<QList<KMCheckTicketBlackListModel>> finishRequest)
{
    resultRequest<QList<KMCheckTicketBlackListModel>>(
        withMethod(KMApiBlacklistType), finishRequest, [](const QJsonObject &json) {
            return KMCheckTicketBlackListModel::listFromRows(dataAt(json, "rows"));
        });
}

void KMBaseReq::checkTicketReqForCategorizeWithTicket_num(const QString &ticket_num,
                                                          const QString &ticket_count,
                                                          const QString &state, const QString &note,
                                                          KMFinishRequestBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiTicketsReviewCategorize);
    put(params, QStringLiteral("ticket_num"), ticket_num);
    put(params, QStringLiteral("ticket_count"), ticket_count);
    put(params, QStringLiteral("state"), state);
    put(params, QStringLiteral("note"), note);
    // Each of the four fields is omitted when null. A success carries no value.
    commandRequest(params, finishRequest);
}

void KMBaseReq::ticketRefundWithParamer(const QVariantMap &params,
                                        KMFinishMsgResultBlock<QJsonObject> finishRequest)
{
    // The caller's keys are put over "method", so a "method" in `params` changes the API called.
    // The reader hands back the whole answer object, not just "data".
    msgResultRequest<QJsonObject>(methodThenCallerKeys(KMApiTicketRefund, params), finishRequest,
                                  [](const QJsonObject &json) { return json; });
}

void KMBaseReq::ticketRefundListWithParamer(const QVariantMap &params,
                                            KMFinishMsgResultBlock<QJsonObject> finishRequest)
{
    msgResultRequest<QJsonObject>(methodThenCallerKeys(KMApiTicketRefundList, params),
                                  finishRequest, [](const QJsonObject &json) { return json; });
}

void KMBaseReq::appGiftSmsCodeReqFor(const QString &phone,
                                     KMFinishResultBlock<QJsonValue> finishRequest)
{
    QVariantMap params = withMethod(KMApiAppGiftCode);
    put(params, QStringLiteral("send_phone"), phone);
    // Hands back data.code as raw JSON, leaving its type to the caller.
    resultRequest<QJsonValue>(params, finishRequest,
                              [](const QJsonObject &json) { return dataAt(json, "code"); });
}

void KMBaseReq::userGiftsReqForCode(const QString &giftCode, const QString &smsCode,
                                    KMFinishResultBlock<QList<KMGiftItem>> finishRequest)
{
    QVariantMap params = withMethod(KMApiGetUserGifts);
    put(params, QStringLiteral("gift_code"), giftCode);
    put(params, QStringLiteral("sms_code"), smsCode);
    resultRequest<QList<KMGiftItem>>(params, finishRequest, [](const QJsonObject &json) {
        // The whole "data" value is read as the gift list.
        return KMGiftItem::listFromJson(data(json));
    });
}

void KMBaseReq::grantGiftsReqPrizeIds(const QString &prizeIds, const QString &giftCode,
                                      KMFinishRequestBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiGrantGifts);
    put(params, QStringLiteral("prizes_id_str"), prizeIds);
    put(params, QStringLiteral("gift_code"), giftCode);
    commandRequest(params, finishRequest);
}

void KMBaseReq::getMemberForPhoneNumber(const QString &phone, KMFinishMemberBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiGetMember);
    put(params, QStringLiteral("phone"), phone);
    post(
        params,
        [finishRequest](uint state, const QJsonObject &json, const QString &msg, qint64 code) {
            // A success always reports code 0 plus the member state. The state is -1 when
            // data.state is neither a number nor a text holding one integer. A refusal reports the
            // answer's code and state -1.
            if (state == KMParserStateSuccess)
                finishRequest(true, 0, memberState(dataAt(json, "state")), msg);
            else
                finishRequest(false, code, -1, msg);
        },
        [finishRequest](const QString &msg) { finishRequest(false, -1, -1, msg); });
}
