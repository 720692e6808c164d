#pragma once

#include "KMCheckTicketModels.h"
#include "KMGiftModels.h"
#include "KMReply.h"
#include "KMTicketsReviewCode.h"
#include "KMTurnCashRecordPage.h"
#include "KMTurnCashTicket.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class QObject;

// Gates, tickets and gifts. Every operation delivers its reply to its
// completion only while `context` lives.
// When `context` goes, a read is stopped and a change runs to its end
// (kmreq::Effect).
namespace KMBaseReq {

// Value: `is_open` as text.
void checkTicketReqForIsOpenStateFinishRequest(QObject *context,
                                               KMFinishResultBlock<QString> finishRequest);
void ticketEntranceListRequest(QObject *context,
                               KMFinishResultBlock<QList<KMTicketEntrance>> finishRequest);
// `source` is sent only when not null ("10" at the card gate); with
// `refund` also refund_deposit "1" and unique_code = barCode.
void ticketsReviewReqForTicketNumber(const QString &ticketNumber, const KMTicketEntrance &entrance,
                                     const QString &source, const QString &barCode, bool refund,
                                     QObject *context, KMFinishCodeBlock finishRequest);
void checkSellerExhibitorCode(const QString &code, const KMTicketEntrance &entrance,
                              QObject *context, KMFinishCodeBlock finishRequest);
// Sorted by code; never empty on success.
void checkTicketReqForBlackListFinishRequest(
    QObject *context, KMFinishResultBlock<QList<KMCheckTicketBlackListModel>> finishRequest);
void checkTicketReqForCategorizeWithTicket_num(const QString &ticket_num,
                                               const QString &ticket_count, const QString &state,
                                               const QString &note, QObject *context,
                                               KMFinishRequestBlock finishRequest);
// The caller's keys win over "method". Value: the ticket the query found
// (the turn itself reads only the message).
void ticketRefundWithParamer(const QVariantMap &params, QObject *context,
                             KMFinishMsgResultBlock<KMTurnCashTicket> finishRequest);
void ticketRefundListWithParamer(const QVariantMap &params, QObject *context,
                                 KMFinishMsgResultBlock<KMTurnCashRecordPage> finishRequest);
// Value: `code` of data as text; null when the answer has none.
void appGiftSmsCodeReqFor(const QString &phone, QObject *context,
                          KMFinishResultBlock<QString> finishRequest);
void userGiftsReqForCode(const QString &giftCode, const QString &smsCode, QObject *context,
                         KMFinishResultBlock<QList<KMGiftItem>> finishRequest);
void grantGiftsReqPrizeIds(const QString &prizeIds, const QString &giftCode, QObject *context,
                           KMFinishRequestBlock finishRequest);
void getMemberForPhoneNumber(const QString &phone, QObject *context,
                             KMFinishMemberBlock finishRequest);

} // namespace KMBaseReq
