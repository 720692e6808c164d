#pragma once

#include "KMCustomerModels.h"
#include "KMGiftModels.h"
#include "KMRegisteredTicket.h"
#include "KMReply.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class QNetworkReply;
class QObject;

// Ticket sale, deposits, channels, virtual numbers, communities and owner
// records. Every operation delivers its reply to its completion only while
// `context` lives.
// When `context` goes, a read is stopped and a change runs to its end
// (kmreq::Effect).
namespace KMBaseReq {

// limited: only the expos the owner list and the turn-to-cash records offer.
void cutomerReqForActivity(bool limited, QObject *context,
                           KMFinishResultBlock<QList<KMActivityListModel>> listFinishRequest);
// Value: (fairtype_name, ico_url). Returns the running reply so that a newer
// look-up can abort it (the aborted one completes as a transport failure);
// null when the request was refused before it was sent. The reply deletes
// itself when finished: keep it in a QPointer.
QNetworkReply *
customerReqForTicket_fair_infoWithTicketNum(const QString &ticketNum, QObject *context,
                                            KMFinishPairBlock<QString, QString> finishRequest);
// "ticket_no" only when not empty.
void customerReqForMyTicketListWithFair_id(const QString &fair_id, const QString &ticket_no,
                                           int page, QObject *context,
                                           KMFinishPageBlock<KMCustomerModel> finishRequest);
// The caller puts "method" into `params` (KMOutreachTicket::params does).
void customerReqForTicketAddWithParamer(const QVariantMap &params, QObject *context,
                                        KMFinishResultBlock<KMRegisteredTicket> finishRequest);
// The caller puts "method" into `params`. Value: (ticket_id, fair_id).
void customerReqForNewCustomerWithParamer(const QVariantMap &params, QObject *context,
                                          KMFinishPairBlock<QString, QString> finishRequest);
// The caller puts "method" into `params`. Value: (qr_code, order_id as text).
void customerReqForTicketPrepayCodeWithParamer(const QVariantMap &params, QObject *context,
                                               KMFinishPairBlock<QString, QString> finishRequest);
void customerReqForTicketPrepayCodeRefreshWithParamer(
    const QVariantMap &params, QObject *context, KMFinishPairBlock<QString, QString> finishRequest);
// `order_ids` joined by ",". Value: (oid, pay_state, pay_time) of the first
// paid order, else of the last one; all null for no order.
void customerReqForOrderPayStateWithOrder_ids(const QString &order_ids, QObject *context,
                                              KMFinishTripleBlock finishRequest);
// Value: (ali_param, order_id as text, ali_my_no).
void customerReqForTicketSettlementWithFair_id(const QString &fair_id, const QString &super_ids,
                                               QObject *context, KMFinishTripleBlock finishRequest);
void customerReqForCancelTicketWithTicket_no(const QString &ticket_no, QObject *context,
                                             KMFinishRequestBlock finishRequest);
// Value: (gift activities, channel types with their channels).
void customerReqForChannelFinishRequest(
    QObject *context,
    KMFinishPairBlock<QList<KMGiftActivityModel>, QList<KMChannelTypeModel>> finishRequest);
void getChannelTypesWithParamer(const QVariantMap &params, QObject *context,
                                KMFinishResultBlock<QList<SVSourceItem>> finishRequest);
void getChannelItemsWithParamer(const QVariantMap &params, QObject *context,
                                KMFinishResultBlock<QList<SVChannelItem>> finishRequest);
// Value: (virtualNum, bindId, platform).
void getVirtualNumForPhone(const QString &phone, QObject *context,
                           KMFinishTripleBlock finishRequest);
// Sends "bindId" only.
void unBindVirtualNumForId(const QString &bindId, const QString &platform, QObject *context,
                           KMFinishFlagBlock finishRequest);

void customerReqForGetUserInfo(
    const QString &contactsId, QObject *context,
    KMFinishResultBlock<std::optional<KMCustomerEditModel>> finishRequest);
void customerReqForUpdateUserInfo(const QVariantMap &params, QObject *context,
                                  KMFinishRequestBlock finishRequest);
void customerReqForUserInfoPublicConfigWithFinishBlock(QObject *context,
                                                       KMFinishPublicConfigBlock finishBlock);
void customerReqForGardenSearch(const QString &key, int page, QObject *context,
                                KMFinishMsgResultBlock<QList<KMGardenModel>> finishBlock);
// Value: the new community, its `id` from the answer.
void customerReqForGardenAdd(const QString &name, const QString &addr, const QString &map_point,
                             QObject *context, KMFinishMsgResultBlock<KMGardenModel> finishBlock);

} // namespace KMBaseReq
