/*
 * Issues the follow-up visit, prize-draw and bus pick-up calls of KMBaseReq through the shared
 * kmreq request helpers. Each operation builds its parameter map in one of two ways: the caller's
 * keys followed by the method name (callerKeysThenMethod), or a fresh map from withMethod with one
 * added key. It then chooses Effect::reads() or Effect::changes() for what happens when its
 * context goes, and passes a parser that turns the answer's JSON into the completion's value.
 * Parsers read the answer through data and dataAt, and the helpers in the anonymous namespace hold
 * the parameter shapes and parsers used by more than one call.
 */
#include "KMVisitReq.h"

#include "KMBaseReqSupport.h"
#include "KMRecordValues.h"

#include <QJsonArray>

using namespace kmreq;

namespace {

// Method names put into each request's parameters by withMethod or callerKeysThenMethod.
const QString KMApiGetLocker = QStringLiteral("sorvan.erp.appvisit.get_locker");
const QString KMApiGetLockerNew = QStringLiteral("sorvan.erp.appvisit.get_locker_new");
const QString KMApiVisitAdd = QStringLiteral("sorvan.erp.appvisit.add");
const QString KMApiGetMsgContent = QStringLiteral("sorvan.erp.appvisit.get_msg_content");
const QString KMApiGetAllPickCar = QStringLiteral("sorvan.erp.appvisit.get_all_pick_car");
const QString KMApiGetlistOther = QStringLiteral("sorvan.erp.appvisit.getlist_other");
const QString KMApiGetlistVisitUserid = QStringLiteral("sorvan.erp.appvisit.getlist_visit_userid");
const QString KMApiAddVisitUserid = QStringLiteral("sorvan.erp.appvisit.add_visit_userid");
const QString KMApiDelVisitUserid = QStringLiteral("sorvan.erp.appvisit.del_visit_userid");
const QString KMApiGetlistNoCome = QStringLiteral("sorvan.erp.appvisit.getlist_no_come");
const QString KMApiWinUserRandom =
    QStringLiteral("sorvan.erp.appvisit.get_fair_order_win_user_random_new");
const QString KMApiSetWinUser = QStringLiteral("sorvan.erp.appvisit.set_fair_order_win_user_new");
const QString KMApiPickCarFairList = QStringLiteral("sorvan.erp.appmypickcar.fairList");
const QString KMApiPickCarOwnerList = QStringLiteral("sorvan.erp.appmypickcar.mypickCarOwnerList");
const QString KMApiPhoneVirtualNum = QStringLiteral("sorvan.erp.appmypickcar.getPhoneVirtualNum");

// A new map holding only the method and fair_id, for the calls that take nothing but a fair.
QVariantMap fairIdParams(const QString &api, const QString &fairId)
{
    QVariantMap params = withMethod(api);
    put(params, QStringLiteral("fair_id"), fairId);
    return params;
}

// Shared by the get and add visit calls: both answers carry the locker record as the whole data
// value.
KMVisitLocker visitLocker(const QJsonObject &json)
{
    return KMVisitLocker::fromJson(data(json));
}

// Both member lists arrive under data's rows key.
QList<KMAssignMember> memberRows(const QJsonObject &json)
{
    return KMAssignMember::listFromJson(dataAt(json, "rows"));
}

// An answer that says the hand-over was not deleted is a refusal, though its
// code is 0.
void deletionAfterScreen(const Answer &answer, const QString &change)
{
    // The rewritten answer keeps the code, JSON and message and changes only the state to
    // KMParserStateRefused. Any other answer, whether a success with ret set or a failure, is
    // passed through as it came.
    if (answer.state == KMParserStateSuccess && !kmFieldFlag(dataAt(answer.json, "ret")))
        Effect::tellFailure({KMParserStateRefused, answer.code, answer.json, answer.message},
                            change);
    else
        Effect::tellFailure(answer, change);
}

} // namespace

// isOwn chooses between the get_locker and get_locker_new methods. Both answers are parsed the
// same way.
void KMBaseReq::getVisitInfoWithWithParamer(const QVariantMap &params, bool isOwn, QObject *context,
                                            KMFinishResultBlock<KMVisitLocker> finishRequest)
{
    // Hands out the next owner and records nothing: asked again, it hands
    // out the same owner until a result is recorded.
    request<KMVisitLocker>(callerKeysThenMethod(params, isOwn ? KMApiGetLocker : KMApiGetLockerNew),
                           context, Effect::reads(), std::move(finishRequest), visitLocker);
}

void KMBaseReq::addVisitResultWithParamer(const QVariantMap &params, QObject *context,
                                          KMFinishResultBlock<KMVisitLocker> finishRequest)
{
    // A change, unlike the get call above. Its answer is parsed into a locker in the same way.
    request<KMVisitLocker>(callerKeysThenMethod(params, KMApiVisitAdd), context, Effect::changes(),
                           std::move(finishRequest), visitLocker);
}

void KMBaseReq::getVisitSMSWithParamer(const QVariantMap &params, QObject *context,
                                       KMFinishResultBlock<QString> finishRequest)
{
    request<QString>(callerKeysThenMethod(params, KMApiGetMsgContent), context, Effect::reads(),
                     std::move(finishRequest), [](const QJsonObject &json) {
                         // Only the first entry of the data array is used. A data value that is
                         // not an array reads as an empty array and so yields a null QString.
                         const QJsonArray texts = data(json).toArray();
                         return texts.isEmpty() ? QString() : kmFieldText(texts.first());
                     });
}

void KMBaseReq::getBusLinesWithFairId(const QString &fairId, QObject *context,
                                      KMFinishResultBlock<QList<KMBusLine>> finishRequest)
{
    // fairIdParams builds a fresh map, so this call sends only the method and fair_id.
    request<QList<KMBusLine>>(fairIdParams(KMApiGetAllPickCar, fairId), context, Effect::reads(),
                              std::move(finishRequest), [](const QJsonObject &json) {
                                  return KMBusLine::listFromJson(data(json));
                              });
}

void KMBaseReq::getOtherVisitMembersWithFairId(
    const QString &fairId, QObject *context,
    KMFinishResultBlock<QList<KMAssignMember>> finishRequest)
{
    // Same shape as getOwnPatchedMembersWithFairId; only the method differs.
    request<QList<KMAssignMember>>(fairIdParams(KMApiGetlistOther, fairId), context,
                                   Effect::reads(), std::move(finishRequest), memberRows);
}

void KMBaseReq::getOwnPatchedMembersWithFairId(
    const QString &fairId, QObject *context,
    KMFinishResultBlock<QList<KMAssignMember>> finishRequest)
{
    request<QList<KMAssignMember>>(fairIdParams(KMApiGetlistVisitUserid, fairId), context,
                                   Effect::reads(), std::move(finishRequest), memberRows);
}

void KMBaseReq::addPatchMemberWithParamer(const QVariantMap &params, QObject *context,
                                          KMFinishResultBlock<KMAssignMember> finishRequest)
{
    request<KMAssignMember>(
        callerKeysThenMethod(params, KMApiAddVisitUserid), context, Effect::changes(),
        std::move(finishRequest), [](const QJsonObject &json) {
            // The added member comes back under one_visit_data. A missing or non-object value
            // gives fromJson an empty object.
            return KMAssignMember::fromJson(dataAt(json, "one_visit_data").toObject());
        });
}

void KMBaseReq::deletePatchedMemberWithMemberId(const QString &memberId, QObject *context,
                                                KMFinishFlagBlock finishRequest)
{
    // Only the method and the member id are sent.
    QVariantMap params = withMethod(KMApiDelVisitUserid);
    put(params, QStringLiteral("id"), memberId);
    // Unlike the other changes, this one gives Effect the deletionAfterScreen reporter, so an
    // answer without ret set is reported as a refusal. The parser hands the same ret flag to the
    // completion.
    request<bool>(params, context, Effect::changes(deletionAfterScreen), std::move(finishRequest),
                  [](const QJsonObject &json) { return kmFieldFlag(dataAt(json, "ret")); });
}

void KMBaseReq::getUnAttendCustomersWithParamer(
    const QVariantMap &params, QObject *context,
    KMFinishResultBlock<QList<KMCustomerModel>> finishRequest)
{
    request<QList<KMCustomerModel>>(
        callerKeysThenMethod(params, KMApiGetlistNoCome), context, Effect::reads(),
        std::move(finishRequest), [](const QJsonObject &json) {
            // The follow-up lists fill the owner record
            // by field name, not by the ticket list's
            // key map.
            QList<KMCustomerModel> owners;
            // A rows value that is not an array gives no owners. A row that is not an object is
            // read from an empty object.
            for (const QJsonValue &row : dataAt(json, "rows").toArray())
                owners.append(KMCustomerModel::fromJsonByFieldName(row.toObject()));
            return owners;
        });
}

void KMBaseReq::randomWinUserInfoWithFairId(const QString &fairId, QObject *context,
                                            KMFinishResultBlock<KMWinInfo> finishRequest)
{
    // Names a winner still to call; records nothing.
    request<KMWinInfo>(fairIdParams(KMApiWinUserRandom, fairId), context, Effect::reads(),
                       std::move(finishRequest), [](const QJsonObject &json) {
                           // The winner record is the whole data object, and an absent object
                           // gives fromJson an empty one.
                           return KMWinInfo::fromJson(data(json).toObject());
                       });
}

void KMBaseReq::setFairWinWithParamer(const QVariantMap &params, QObject *context,
                                      KMFinishRequestBlock finishRequest)
{
    // Recording the winner goes through commandRequest with no parser. This differs from
    // randomWinUserInfoWithFairId, which only reads.
    commandRequest(callerKeysThenMethod(params, KMApiSetWinUser), context,
                   std::move(finishRequest));
}

void KMBaseReq::getPickCarFairListWithParamer(const QVariantMap &params, QObject *context,
                                              KMFinishResultBlock<QList<KMFairItem>> finishRequest)
{
    // The fair list is the whole data value.
    request<QList<KMFairItem>>(
        callerKeysThenMethod(params, KMApiPickCarFairList), context, Effect::reads(),
        std::move(finishRequest),
        [](const QJsonObject &json) { return KMFairItem::listFromJson(data(json)); });
}

void KMBaseReq::getBusCustomersWithParamer(
    const QVariantMap &params, QObject *context,
    KMFinishPairBlock<QList<KMBusCustomer>, QString> finishRequest)
{
    request<std::pair<QList<KMBusCustomer>, QString>>(
        callerKeysThenMethod(params, KMApiPickCarOwnerList), context, Effect::reads(),
        std::move(finishRequest), [](const QJsonObject &json) {
            // Both parts come from one answer: the rows array and the text of pick_name beside it.
            return std::pair(KMBusCustomer::listFromJson(dataAt(json, "rows")),
                             kmFieldText(dataAt(json, "pick_name")));
        });
}

void KMBaseReq::getCustomerVirtualNumWithParamer(const QVariantMap &params, QObject *context,
                                                 KMFinishResultBlock<QString> finishRequest)
{
    // Binds a virtual number to the owner: a change.
    request<QString>(callerKeysThenMethod(params, KMApiPhoneVirtualNum), context, Effect::changes(),
                     std::move(finishRequest), [](const QJsonObject &json) {
                         // The number sits directly under data's virtualNum key.
                         return kmFieldText(dataAt(json, "virtualNum"));
                     });
}
