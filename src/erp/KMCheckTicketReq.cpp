/*
 * Implements KMBaseReq's gate, deposit-refund, gift and member requests against the common ERP
 * endpoint. Each builds its parameters with withMethod() and put(), or with methodThenCallerKeys()
 * for caller-supplied maps. Each picks Effect::reads() or Effect::changes() by whether the ERP
 * records something, so reads stop with their screen while changes finish and tell their failure
 * by name. Most go through request(), which passes the answer's JSON to a model parser on success
 * and the given empty value otherwise. The gate check posts directly because it must also hand
 * back the record of a refund-pending refusal.
 */
#include "KMCheckTicketReq.h"

#include "KMBaseReqSupport.h"
#include "KMJsonText.h"
#include "KMRecordValues.h"

#include <QJsonArray>
#include <QLocale>

using namespace kmreq;

namespace {

// These texts are sent as "method". The ones used as changes also appear in KMChangeOutcome's
// table, which is how their failures are named once the screen has gone.
const QString KMApiIsOpen = QStringLiteral("sorvan.erp.scene.is_open");
const QString KMApiTicketEntranceList = QStringLiteral("sorvan.erp.appticket.ticket_entrance_list");
const QString KMApiTicketsReview = QStringLiteral("sorvan.erp.scene.tickets_review");
const QString KMApiCheckSellerExhibitorCode =
    QStringLiteral("sorvan.erp.appticket.checkSellerExhibitorCode");
const QString KMApiBlacklistType = QStringLiteral("sorvan.erp.scene.blacklist_type");
const QString KMApiTicketsReviewCategorize =
    QStringLiteral("sorvan.erp.scene.tickets_review_categorize");
const QString KMApiTicketRefund = QStringLiteral("sorvan.erp.scene.ticket_refund");
const QString KMApiTicketRefundList = QStringLiteral("sorvan.erp.scene.ticket_refund_list");
const QString KMApiAppGiftCode = QStringLiteral("sorvan.erp.appgift.app_gift_code");
const QString KMApiGetUserGifts = QStringLiteral("sorvan.erp.appgift.getUserGifts");
const QString KMApiGrantGifts = QStringLiteral("sorvan.erp.appgift.grant_gifts");
const QString KMApiGetMember = QStringLiteral("sorvan.erp.appticket.get_member");

// A state the member look-up can stand by: a number, or a text that is one
// whole integer. Anything else leaves the state unknown.
qint64 memberState(const QJsonValue &value)
{
    // Numbers go through kmFieldInteger(). Text is trimmed and parsed in the C locale, so " 2 "
    // gives 2, while "2.5", "" or "two" give -1.
    if (value.isDouble())
        return kmFieldInteger(value);
    if (value.isString()) {
        bool ok = false;
        const qint64 state = QLocale::c().toLongLong(value.toString().trimmed(), &ok);
        if (ok)
            return state;
    }
    return -1;
}

void putEntrance(QVariantMap &params, const KMTicketEntrance &entrance)
{
    // A null entrance id leaves "entrance_id" out of the request.
    put(params, QStringLiteral("entrance_id"), entrance.entranceId);
}

} // namespace

void KMBaseReq::checkTicketReqForIsOpenStateFinishRequest(
    QObject *context, KMFinishResultBlock<QString> finishRequest)
{
    // A read: is_open comes from the answer's data object through kmText().
    request<QString>(withMethod(KMApiIsOpen), context, Effect::reads(), std::move(finishRequest),
                     [](const QJsonObject &json) { return kmText(dataAt(json, "is_open")); });
}

void KMBaseReq::ticketEntranceListRequest(
    QObject *context, KMFinishResultBlock<QList<KMTicketEntrance>> finishRequest)
{
    request<QList<KMTicketEntrance>>(withMethod(KMApiTicketEntranceList), context, Effect::reads(),
                                     std::move(finishRequest), [](const QJsonObject &json) {
                                         return KMTicketEntrance::listFromJson(
                                             dataAt(json, "rows"));
                                     });
}

void KMBaseReq::ticketsReviewReqForTicketNumber(const QString &ticketNumber,
                                                const KMTicketEntrance &entrance,
                                                const QString &source, const QString &barCode,
                                                bool refund, QObject *context,
                                                KMFinishCodeBlock finishRequest)
{
    // "unique_code" is sent only with `refund`, together with refund_deposit "1". changeName()
    // uses that flag to name a failure as the deposit return rather than the gate check.
    QVariantMap params = withMethod(KMApiTicketsReview);
    put(params, QStringLiteral("ticket_num"), ticketNumber);
    put(params, QStringLiteral("source"), source);
    if (refund) {
        params.insert(QStringLiteral("refund_deposit"), QStringLiteral("1"));
        put(params, QStringLiteral("unique_code"), barCode);
    }
    putEntrance(params, entrance);
    // The check is recorded at the gate (with `refund`, the deposit goes back).
    post(
        params, context, Effect::changes(),
        [finishRequest](const Answer &a) {
            // The screen needs the record to offer a pending refund.
            const bool ok = a.state == KMParserStateSuccess;
            // A success always reports code 0. A refund-pending refusal keeps ok false but still
            // carries the record built from the answer's data; any other refusal carries none.
            if (ok || a.code == KMTicketsReviewCodeRefundPending)
                finishRequest({ok, ok ? 0 : a.code, a.message,
                               KMCheckTicketResultModel::fromAnswerData(data(a.json).toObject())});
            else
                finishRequest({false, a.code, a.message, std::nullopt});
        },
        [finishRequest](const QString &msg) {
            // Transport failures get code -1 and no record.
            finishRequest({false, -1, msg, std::nullopt});
        });
}

void KMBaseReq::checkSellerExhibitorCode(const QString &code, const KMTicketEntrance &entrance,
                                         QObject *context, KMFinishCodeBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiCheckSellerExhibitorCode);
    put(params, QStringLiteral("unique_code"), code);
    putEntrance(params, entrance);
    // A success here carries no record, since the read block always returns an empty optional.
    request<std::optional<KMCheckTicketResultModel>>(
        params, context, Effect::changes(), std::move(finishRequest),
        [](const QJsonObject &) { return std::optional<KMCheckTicketResultModel>(); });
}

void KMBaseReq::checkTicketReqForBlackListFinishRequest(
    QObject *context, KMFinishResultBlock<QList<KMCheckTicketBlackListModel>> finishRequest)
{
    request<QList<KMCheckTicketBlackListModel>>(
        withMethod(KMApiBlacklistType), context, Effect::reads(), std::move(finishRequest),
        [](const QJsonObject &json) {
            // Blacklist types are parsed from data.rows.
            return KMCheckTicketBlackListModel::listFromRows(dataAt(json, "rows"));
        });
}

void KMBaseReq::checkTicketReqForCategorizeWithTicket_num(const QString &ticket_num,
                                                          const QString &ticket_count,
                                                          const QString &state, const QString &note,
                                                          QObject *context,
                                                          KMFinishRequestBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiTicketsReviewCategorize);
    put(params, QStringLiteral("ticket_num"), ticket_num);
    put(params, QStringLiteral("ticket_count"), ticket_count);
    put(params, QStringLiteral("state"), state);
    put(params, QStringLiteral("note"), note);
    // The categorize note is a change whose answer carries only its outcome.
    commandRequest(params, context, std::move(finishRequest));
}

void KMBaseReq::ticketRefundWithParamer(const QVariantMap &params, QObject *context,
                                        KMFinishMsgResultBlock<KMTurnCashTicket> finishRequest)
{
    // "get" "0" turns the deposit into cash; "1" only looks the ticket up.
    const QVariantMap sent = methodThenCallerKeys(KMApiTicketRefund, params);
    // Only a "get" of exactly "0" is a change. "1", any other value or no "get" at all is sent as
    // a read, which stops if its screen goes.
    const bool turns = sent.value(QStringLiteral("get")).toString() == QLatin1String("0");
    request<KMTurnCashTicket>(
        sent, context, turns ? Effect::changes() : Effect::reads(), std::move(finishRequest),
        [](const QJsonObject &json) { return KMTurnCashTicket::fromJson(data(json)); });
}

void KMBaseReq::ticketRefundListWithParamer(
    const QVariantMap &params, QObject *context,
    KMFinishMsgResultBlock<KMTurnCashRecordPage> finishRequest)
{
    // The caller's keys are sent over "method" and can replace it.
    request<KMTurnCashRecordPage>(
        methodThenCallerKeys(KMApiTicketRefundList, params), context, Effect::reads(),
        std::move(finishRequest),
        [](const QJsonObject &json) { return KMTurnCashRecordPage::fromJson(data(json)); });
}

void KMBaseReq::appGiftSmsCodeReqFor(const QString &phone, QObject *context,
                                     KMFinishResultBlock<QString> finishRequest)
{
    QVariantMap params = withMethod(KMApiAppGiftCode);
    put(params, QStringLiteral("send_phone"), phone);
    // The ERP makes a code and texts it to the owner: a change.
    request<QString>(params, context, Effect::changes(), std::move(finishRequest),
                     [](const QJsonObject &json) { return kmFieldText(dataAt(json, "code")); });
}

void KMBaseReq::userGiftsReqForCode(const QString &giftCode, const QString &smsCode,
                                    QObject *context,
                                    KMFinishResultBlock<QList<KMGiftItem>> finishRequest)
{
    QVariantMap params = withMethod(KMApiGetUserGifts);
    put(params, QStringLiteral("gift_code"), giftCode);
    put(params, QStringLiteral("sms_code"), smsCode);
    // Looking gifts up by gift code and SMS code is a read, so it is dropped if the screen goes.
    request<QList<KMGiftItem>>(
        params, context, Effect::reads(), std::move(finishRequest),
        [](const QJsonObject &json) { return KMGiftItem::listFromJson(data(json)); });
}

void KMBaseReq::grantGiftsReqPrizeIds(const QString &prizeIds, const QString &giftCode,
                                      QObject *context, KMFinishRequestBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiGrantGifts);
    put(params, QStringLiteral("prizes_id_str"), prizeIds);
    put(params, QStringLiteral("gift_code"), giftCode);
    // Granting is a change, so its failure is told by name even after the screen has gone.
    commandRequest(params, context, std::move(finishRequest));
}

void KMBaseReq::getMemberForPhoneNumber(const QString &phone, QObject *context,
                                        KMFinishMemberBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiGetMember);
    put(params, QStringLiteral("phone"), phone);
    // -1 is also the empty value, so a refusal, a transport failure and an unknown state all give
    // -1.
    request<qint64>(
        params, context, Effect::reads(), std::move(finishRequest),
        [](const QJsonObject &json) { return memberState(dataAt(json, "state")); }, -1);
}
