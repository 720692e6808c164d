/*
 * Visit, pick-up bus and prize-draw calls of KMBaseReq. Most send the caller's dictionary with the
 * API forced by callerKeysThenMethod. The rest build a map of "method" plus fair_id. Answers are
 * mostly handed back as raw JSON: the whole "data", data.rows or one field. That leaves their
 * shape to the caller. Refusals and failures take the shared resultRequest, pairRequest,
 * flagRequest or commandRequest handling.
 */
#include "KMBaseReq.h"

#include "KMBaseReqSupport.h"
#include "KMRecordValues.h"

#include <QJsonArray>

using namespace kmreq;

namespace {

// A null fair id leaves "fair_id" out, so only "method" is sent.
QVariantMap fairIdParams(const QString &api, const QString &fairId)
{
    QVariantMap params = withMethod(api);
    put(params, QStringLiteral("fair_id"), fairId);
    return params;
}

// Shared reader: the whole "data" value, whatever its type.
QJsonValue wholeData(const QJsonObject &json)
{
    return data(json);
}

// Shared reader for calls whose list sits under data.rows.
QJsonValue dataRows(const QJsonObject &json)
{
    return dataAt(json, "rows");
}

} // namespace

void KMBaseReq::getVisitInfoWithWithParamer(const QVariantMap &params, bool isOwn,
                                            KMFinishResultBlock<QJsonValue> finishRequest)
{
    // `isOwn` picks the API; the caller's keys are sent either way.
    resultRequest<QJsonValue>(
        callerKeysThenMethod(params, isOwn ? KMApiGetLocker : KMApiGetLockerNew), finishRequest,
        wholeData);
}

void KMBaseReq::addVisitResultWithParamer(const QVariantMap &params,
                                          KMFinishResultBlock<QJsonValue> finishRequest)
{
    resultRequest<QJsonValue>(callerKeysThenMethod(params, KMApiVisitAdd), finishRequest,
                              wholeData);
}

void KMBaseReq::getVisitSMSWithParamer(const QVariantMap &params,
                                       KMFinishResultBlock<QJsonValue> finishRequest)
{
    resultRequest<QJsonValue>(callerKeysThenMethod(params, KMApiGetMsgContent), finishRequest,
                              [](const QJsonObject &json) {
                                  const QJsonArray texts = data(json).toArray();
                                  // Only the first text is returned. When "data" is empty or not
                                  // an array, toArray gives an empty array, so the result is
                                  // Undefined.
                                  return texts.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                                                         : texts.first();
                              });
}

void KMBaseReq::getBusLinesWithFairId(const QString &fairId,
                                      KMFinishResultBlock<QJsonValue> finishRequest)
{
    resultRequest<QJsonValue>(fairIdParams(KMApiGetAllPickCar, fairId), finishRequest, wholeData);
}

void KMBaseReq::getOtherVisitMembersWithFairId(const QString &fairId,
                                               KMFinishResultBlock<QJsonValue> finishRequest)
{
    resultRequest<QJsonValue>(fairIdParams(KMApiGetlistOther, fairId), finishRequest, dataRows);
}

void KMBaseReq::getOwnPatchedMembersWithFairId(const QString &fairId,
                                               KMFinishResultBlock<QJsonValue> finishRequest)
{
    resultRequest<QJsonValue>(fairIdParams(KMApiGetlistVisitUserid, fairId), finishRequest,
                              dataRows);
}

void KMBaseReq::addPatchMemberWithParamer(const QVariantMap &params,
                                          KMFinishResultBlock<QJsonValue> finishRequest)
{
    resultRequest<QJsonValue>(
        callerKeysThenMethod(params, KMApiAddVisitUserid), finishRequest,
        [](const QJsonObject &json) { return dataAt(json, "one_visit_data"); });
}

void KMBaseReq::deletePatchedMemberWithMemberId(const QString &memberId,
                                                KMFinishFlagBlock finishRequest)
{
    QVariantMap params = withMethod(KMApiDelVisitUserid);
    put(params, QStringLiteral("id"), memberId);
    // The flag comes from data.ret, not from the answer's success state alone.
    flagRequest(params, finishRequest,
                [](const QJsonObject &json) { return kmFieldFlag(dataAt(json, "ret")); });
}

void KMBaseReq::getUnAttendCustomersWithParamer(const QVariantMap &params,
                                                KMFinishResultBlock<QJsonValue> finishRequest)
{
    resultRequest<QJsonValue>(callerKeysThenMethod(params, KMApiGetlistNoCome), finishRequest,
                              dataRows);
}

void KMBaseReq::randomWinUserInfoWithFairId(const QString &fairId,
                                            KMFinishResultBlock<QJsonValue> finishRequest)
{
    resultRequest<QJsonValue>(fairIdParams(KMApiWinUserRandom, fairId), finishRequest, wholeData);
}

void KMBaseReq::setFairWinWithParamer(const QVariantMap &params, KMFinishRequestBlock finishRequest)
{
    // A success carries no value.
    commandRequest(callerKeysThenMethod(params, KMApiSetWinUser), finishRequest);
}

void KMBaseReq::getPickCarFairListWithParamer(const QVariantMap &params,
                                              KMFinishResultBlock<QList<KMFairItem>> finishRequest)
{
    resultRequest<QList<KMFairItem>>(
        callerKeysThenMethod(params, KMApiPickCarFairList), finishRequest,
        [](const QJsonObject &json) { return KMFairItem::listFromJson(data(json)); });
}

void KMBaseReq::getBusCustomersWithParamer(const QVariantMap &params,
                                           KMFinishPairBlock<QJsonValue, QJsonValue> finishRequest)
{
    pairRequest<QJsonValue, QJsonValue>(callerKeysThenMethod(params, KMApiPickCarOwnerList),
                                        finishRequest, [](const QJsonObject &json) {
                                            // Rows and the pick-up name come back together as raw
                                            // JSON.
                                            return std::pair(dataAt(json, "rows"),
                                                             dataAt(json, "pick_name"));
                                        });
}

void KMBaseReq::getCustomerVirtualNumWithParamer(const QVariantMap &params,
                                                 KMFinishResultBlock<QJsonValue> finishRequest)
{
    // Hands back data.virtualNum as raw JSON.
    resultRequest<QJsonValue>(callerKeysThenMethod(params, KMApiPhoneVirtualNum), finishRequest,
                              [](const QJsonObject &json) { return dataAt(json, "virtualNum"); });
}
