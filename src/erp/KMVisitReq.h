#pragma once

#include "KMCustomerModels.h"
#include "KMFairModels.h"
#include "KMReply.h"
#include "KMVisitModels.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class QObject;

// Follow-up visits and bus pick-ups. Every operation delivers its reply to
// its completion only while `context` lives.
// When `context` goes, a read is stopped and a change runs to its end
// (kmreq::Effect).
namespace KMBaseReq {

void getVisitInfoWithWithParamer(const QVariantMap &params, bool isOwn, QObject *context,
                                 KMFinishResultBlock<KMVisitLocker> finishRequest);
void addVisitResultWithParamer(const QVariantMap &params, QObject *context,
                               KMFinishResultBlock<KMVisitLocker> finishRequest);
// Value: the first text of the data list; null when the list is empty.
void getVisitSMSWithParamer(const QVariantMap &params, QObject *context,
                            KMFinishResultBlock<QString> finishRequest);
void getBusLinesWithFairId(const QString &fairId, QObject *context,
                           KMFinishResultBlock<QList<KMBusLine>> finishRequest);
void getOtherVisitMembersWithFairId(const QString &fairId, QObject *context,
                                    KMFinishResultBlock<QList<KMAssignMember>> finishRequest);
void getOwnPatchedMembersWithFairId(const QString &fairId, QObject *context,
                                    KMFinishResultBlock<QList<KMAssignMember>> finishRequest);
void addPatchMemberWithParamer(const QVariantMap &params, QObject *context,
                               KMFinishResultBlock<KMAssignMember> finishRequest);
// flag: data/ret taken as a flag.
void deletePatchedMemberWithMemberId(const QString &memberId, QObject *context,
                                     KMFinishFlagBlock finishRequest);
void getUnAttendCustomersWithParamer(const QVariantMap &params, QObject *context,
                                     KMFinishResultBlock<QList<KMCustomerModel>> finishRequest);
void randomWinUserInfoWithFairId(const QString &fairId, QObject *context,
                                 KMFinishResultBlock<KMWinInfo> finishRequest);
void setFairWinWithParamer(const QVariantMap &params, QObject *context,
                           KMFinishRequestBlock finishRequest);
void getPickCarFairListWithParamer(const QVariantMap &params, QObject *context,
                                   KMFinishResultBlock<QList<KMFairItem>> finishRequest);
// Value: (the owners on the bus, pick_name; null when the answer has none).
void getBusCustomersWithParamer(const QVariantMap &params, QObject *context,
                                KMFinishPairBlock<QList<KMBusCustomer>, QString> finishRequest);
// Value: the number to dial.
void getCustomerVirtualNumWithParamer(const QVariantMap &params, QObject *context,
                                      KMFinishResultBlock<QString> finishRequest);

} // namespace KMBaseReq
