#pragma once

#include "KMBaseParser.h"
#include "KMBaseReqBlocks.h"
#include "KMCheckTicketModels.h"
#include "KMCustomerModels.h"
#include "KMFairModels.h"
#include "KMGiftModels.h"
#include "KMPoiInfo.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

class QNetworkReply;

// The request catalogue: one operation per ERP call. Screens reach the
// server only through it.
class KMBaseReq
{
public:
    KMBaseReq() = delete;

    // --- sign-in life cycle ---
    // `password` as typed; it travels as its MD5 text. Result: the code's
    // lifetime (`life`) as text.
    static void loginReqForPhoneCodeWithAccount(const QString &account, const QString &password,
                                                KMFinishMsgResultBlock<QString> finishRequest);
    // `params`: account, password (MD5 text), smscode, ip. Fills the account
    // on success; result: `must_chpwd`.
    static void loginReqForLoginWithParamer(const QVariantMap &params,
                                            KMFinishMsgResultBlock<QString> finishRequest);
    // `params`: method, oldpwd, newpwd (both MD5 texts).
    static void loginReqForResetPasswordWithParamer(const QVariantMap &params,
                                                    KMFinishRequestBlock finishRequest);
    static void loginReqForExistAcccountFinishRequest(KMFinishRequestBlock finishRequest);
    // (ok, client_version, client_download, client_upremark, msg)
    static void loginReqForCheckNewVersionFinishRequest(KMFinishTripleBlock finishRequest);
    // The one request that also reports a session end, as (false, ""), so
    // that its retries run.
    static void loginReqForSetRegid(const QString &regid, KMFinishRequestBlock finishRequest);

    // The IPv4 address of the Wi-Fi, mobile or wired interface listed last;
    // "" when there is none.
    static QString getIPAddress();
    struct InterfaceAddress
    {
        QString name;
        bool eligible; // up, not loopback, of a kind that carries the app's traffic
        QString ipv4;  // empty when the entry is not IPv4
    };
    static QString pickIPAddress(const QList<InterfaceAddress> &interfaces);

    // The shape every ERP call shares: post, judge the answer, report.
    // `answer` gets the judged answer (never for a session end); `failed` gets
    // the message of a transport failure or a local refusal.
    using AnswerHandler = std::function<void(uint state, const QJsonObject &json, const QString &msg,
                                             qint64 code)>;
    using FailureHandler = std::function<void(const QString &msg)>;
    static QNetworkReply *postRequest(const QString &url, const QVariantMap &params,
                                      AnswerHandler answer, FailureHandler failed,
                                      bool reportSessionEnd = false);

    // --- gates, tickets and gifts ---
    // Result: `is_open` as text.
    static void
    checkTicketReqForIsOpenStateFinishRequest(KMFinishResultBlock<QString> finishRequest);
    static void
    ticketEntranceListRequest(KMFinishResultBlock<QList<KMTicketEntrance>> finishRequest);
    // `source` is sent only when not null ("10" at the card gate); with
    // `refund` also refund_deposit "1" and unique_code = barCode.
    static void ticketsReviewReqForTicketNumber(const QString &ticketNumber,
                                                const KMTicketEntrance &entrance,
                                                const QString &source, const QString &barCode,
                                                bool refund, KMFinishCodeBlock finishRequest);
    static void checkSellerExhibitorCode(const QString &code, const KMTicketEntrance &entrance,
                                         KMFinishCodeBlock finishRequest);
    // Sorted by code; never empty on success.
    static void checkTicketReqForBlackListFinishRequest(
        KMFinishResultBlock<QList<KMCheckTicketBlackListModel>> finishRequest);
    static void checkTicketReqForCategorizeWithTicket_num(const QString &ticket_num,
                                                          const QString &ticket_count,
                                                          const QString &state, const QString &note,
                                                          KMFinishRequestBlock finishRequest);
    // The caller's keys win over "method". Result: the whole answer.
    static void ticketRefundWithParamer(const QVariantMap &params,
                                        KMFinishMsgResultBlock<QJsonObject> finishRequest);
    static void ticketRefundListWithParamer(const QVariantMap &params,
                                            KMFinishMsgResultBlock<QJsonObject> finishRequest);
    // Result: `code` of data as the answer gives it.
    static void appGiftSmsCodeReqFor(const QString &phone,
                                     KMFinishResultBlock<QJsonValue> finishRequest);
    static void userGiftsReqForCode(const QString &giftCode, const QString &smsCode,
                                    KMFinishResultBlock<QList<KMGiftItem>> finishRequest);
    static void grantGiftsReqPrizeIds(const QString &prizeIds, const QString &giftCode,
                                      KMFinishRequestBlock finishRequest);
    static void getMemberForPhoneNumber(const QString &phone, KMFinishMemberBlock finishRequest);

    // --- ticket sale, deposits, channels, virtual numbers ---
    // limited: only the expos the owner list and the turn-to-cash records offer.
    static void
    cutomerReqForActivity(bool limited,
                          KMFinishResultBlock<QList<KMActivityListModel>> listFinishRequest);
    // (fairtype_name, ico_url). Returns the running reply so that a newer
    // look-up can abort it (the aborted one completes as a transport
    // failure); null when the request was refused before it was sent. The
    // reply deletes itself when finished: keep it in a QPointer.
    static QNetworkReply *
    customerReqForTicket_fair_infoWithTicketNum(const QString &ticketNum,
                                                KMFinishPairBlock<QString, QString> finishRequest);
    // "ticket_no" only when not empty.
    static void
    customerReqForMyTicketListWithFair_id(const QString &fair_id, const QString &ticket_no,
                                          int page,
                                          KMFinishPageBlock<KMCustomerModel> finishRequest);
    // The caller puts "method" into `params`. Result: the data dictionary.
    static void customerReqForTicketAddWithParamer(const QVariantMap &params,
                                                   KMFinishResultBlock<QJsonObject> finishRequest);
    // The caller puts "method" into `params`. (ticket_id, fair_id)
    static void
    customerReqForNewCustomerWithParamer(const QVariantMap &params,
                                         KMFinishPairBlock<QString, QString> finishRequest);
    // The caller puts "method" into `params`. (qr_code, order_id as text)
    static void
    customerReqForTicketPrepayCodeWithParamer(const QVariantMap &params,
                                              KMFinishPairBlock<QString, QString> finishRequest);
    static void customerReqForTicketPrepayCodeRefreshWithParamer(
        const QVariantMap &params, KMFinishPairBlock<QString, QString> finishRequest);
    // `order_ids` joined by ",". (oid, pay_state, pay_time) of the first paid
    // order, else of the last one; all null for no order.
    static void customerReqForOrderPayStateWithOrder_ids(const QString &order_ids,
                                                         KMFinishTripleBlock finishRequest);
    // (ali_param, order_id as text, ali_my_no)
    static void customerReqForTicketSettlementWithFair_id(const QString &fair_id,
                                                          const QString &super_ids,
                                                          KMFinishTripleBlock finishRequest);
    static void customerReqForCancelTicketWithTicket_no(const QString &ticket_no,
                                                        KMFinishRequestBlock finishRequest);
    // (gift activities, channel types with their channels)
    static void customerReqForChannelFinishRequest(
        KMFinishPairBlock<QList<KMGiftActivityModel>, QList<KMChannelTypeModel>> finishRequest);
    static void getChannelTypesWithParamer(const QVariantMap &params,
                                           KMFinishResultBlock<QList<SVSourceItem>> finishRequest);
    static void getChannelItemsWithParamer(const QVariantMap &params,
                                           KMFinishResultBlock<QList<SVChannelItem>> finishRequest);
    // (virtualNum, bindId, platform)
    static void getVirtualNumForPhone(const QString &phone, KMFinishTripleBlock finishRequest);
    // Sends "bindId" only.
    static void unBindVirtualNumForId(const QString &bindId, const QString &platform,
                                      KMFinishFlagBlock finishRequest);

    // --- communities and owner records ---
    static void customerReqForGetUserInfo(
        const QString &contactsId,
        KMFinishResultBlock<std::optional<KMCustomerEditModel>> finishRequest);
    static void customerReqForUpdateUserInfo(const QVariantMap &params,
                                             KMFinishRequestBlock finishRequest);
    static void
    customerReqForUserInfoPublicConfigWithFinishBlock(KMFinishPublicConfigBlock finishBlock);
    static void
    customerReqForGardenSearch(const QString &key, int page,
                               KMFinishMsgResultBlock<QList<KMGardenModel>> finishBlock);
    // Result: the new community's `id` as the answer gives it.
    static void customerReqForGardenAdd(const QString &name, const QString &addr,
                                        const QString &map_point,
                                        KMFinishMsgResultBlock<QJsonValue> finishBlock);

    // --- the two map look-ups (not ERP calls) ---
    static void other_requestForPoiSearchWithLocationCoorDinate(const KMCoordinate &coordinate,
                                                                KMFinishPoiBlock finishBlock);
    static void other_requestforSearchWithCity(const QString &city, const QString &keyS, int count,
                                               KMFinishResultBlock<QList<KMPoiInfo>> finishBlock);

    // --- follow-up visits and bus pick-ups: answer data handed on raw ---
    static void getVisitInfoWithWithParamer(const QVariantMap &params, bool isOwn,
                                            KMFinishResultBlock<QJsonValue> finishRequest);
    static void addVisitResultWithParamer(const QVariantMap &params,
                                          KMFinishResultBlock<QJsonValue> finishRequest);
    // Result: the first element of the data list; undefined when empty.
    static void getVisitSMSWithParamer(const QVariantMap &params,
                                       KMFinishResultBlock<QJsonValue> finishRequest);
    static void getBusLinesWithFairId(const QString &fairId,
                                      KMFinishResultBlock<QJsonValue> finishRequest);
    static void getOtherVisitMembersWithFairId(const QString &fairId,
                                               KMFinishResultBlock<QJsonValue> finishRequest);
    static void getOwnPatchedMembersWithFairId(const QString &fairId,
                                               KMFinishResultBlock<QJsonValue> finishRequest);
    static void addPatchMemberWithParamer(const QVariantMap &params,
                                          KMFinishResultBlock<QJsonValue> finishRequest);
    // flag: data/ret taken as a flag.
    static void deletePatchedMemberWithMemberId(const QString &memberId,
                                                KMFinishFlagBlock finishRequest);
    static void getUnAttendCustomersWithParamer(const QVariantMap &params,
                                                KMFinishResultBlock<QJsonValue> finishRequest);
    static void randomWinUserInfoWithFairId(const QString &fairId,
                                            KMFinishResultBlock<QJsonValue> finishRequest);
    static void setFairWinWithParamer(const QVariantMap &params,
                                      KMFinishRequestBlock finishRequest);
    static void getPickCarFairListWithParamer(const QVariantMap &params,
                                              KMFinishResultBlock<QList<KMFairItem>> finishRequest);
    // (rows, pick_name)
    static void getBusCustomersWithParamer(const QVariantMap &params,
                                           KMFinishPairBlock<QJsonValue, QJsonValue> finishRequest);
    static void getCustomerVirtualNumWithParamer(const QVariantMap &params,
                                                 KMFinishResultBlock<QJsonValue> finishRequest);
};

// API names of the ERP operations.
inline const QString KMApiResetPwd = QStringLiteral("sorvan.erp.appticket.reset_pwd");
inline const QString KMApiLastestVersion = QStringLiteral("sorvan.erp.appticket.lastest_version");
inline const QString KMApiSetRegid = QStringLiteral("sorvan.erp.appticket.setregid");

inline const QString KMApiIsOpen = QStringLiteral("sorvan.erp.scene.is_open");
inline const QString KMApiTicketEntranceList =
    QStringLiteral("sorvan.erp.appticket.ticket_entrance_list");
inline const QString KMApiTicketsReview = QStringLiteral("sorvan.erp.scene.tickets_review");
inline const QString KMApiCheckSellerExhibitorCode =
    QStringLiteral("sorvan.erp.appticket.checkSellerExhibitorCode");
inline const QString KMApiBlacklistType = QStringLiteral("sorvan.erp.scene.blacklist_type");
inline const QString KMApiTicketsReviewCategorize =
    QStringLiteral("sorvan.erp.scene.tickets_review_categorize");
inline const QString KMApiTicketRefund = QStringLiteral("sorvan.erp.scene.ticket_refund");
inline const QString KMApiTicketRefundList = QStringLiteral("sorvan.erp.scene.ticket_refund_list");
inline const QString KMApiAppGiftCode = QStringLiteral("sorvan.erp.appgift.app_gift_code");
inline const QString KMApiGetUserGifts = QStringLiteral("sorvan.erp.appgift.getUserGifts");
inline const QString KMApiGrantGifts = QStringLiteral("sorvan.erp.appgift.grant_gifts");
inline const QString KMApiGetMember = QStringLiteral("sorvan.erp.appticket.get_member");

inline const QString KMApiGetFair = QStringLiteral("sorvan.erp.appticket.get_fair");
inline const QString KMApiTicketFairInfo = QStringLiteral("sorvan.erp.appticket.ticket_fair_info");
inline const QString KMApiMyTicketList = QStringLiteral("sorvan.erp.appticket.my_ticket_list");
inline const QString KMApiAddSuperTicket = QStringLiteral("sorvan.erp.super.add_super_ticket");
inline const QString KMApiOwnerPrepay = QStringLiteral("sorvan.erp.appticket.owner_prepay");
inline const QString KMApiRefreshQrcode = QStringLiteral("sorvan.erp.appticket.refresh_qrcode");
inline const QString KMApiGetOrderPayState =
    QStringLiteral("sorvan.erp.appticket.get_order_pay_state");
inline const QString KMApiSuperSettlement = QStringLiteral("sorvan.erp.super.super_settlement");
inline const QString KMApiSuperCancelPay = QStringLiteral("sorvan.erp.super.super_cancel_pay");
inline const QString KMApiGetChannel = QStringLiteral("sorvan.erp.super.get_channel");
inline const QString KMApiSelChannelType = QStringLiteral("sorvan.erp.channel.sel_channel_type");
inline const QString KMApiSelChannelList = QStringLiteral("sorvan.erp.channel.sel_channel_list");
inline const QString KMApiGetVirtualNum = QStringLiteral("sorvan.erp.super.getVirtualNum");
inline const QString KMApiDelVirtualNum = QStringLiteral("sorvan.erp.super.delVirtualNum");

inline const QString KMApiGetOwnerMainInfo =
    QStringLiteral("sorvan.erp.xiaoqu.get_owner_main_info");
inline const QString KMApiSetOwnerInfo = QStringLiteral("sorvan.erp.xiaoqu.set_owner_info");
inline const QString KMApiGetPubData = QStringLiteral("sorvan.erp.xiaoqu.get_pub_data");
inline const QString KMApiGetSelList = QStringLiteral("sorvan.erp.xiaoqu.get_sel_list");
inline const QString KMApiXiaoquAdd = QStringLiteral("sorvan.erp.xiaoqu.add");

inline const QString KMApiGetLocker = QStringLiteral("sorvan.erp.appvisit.get_locker");
inline const QString KMApiGetLockerNew = QStringLiteral("sorvan.erp.appvisit.get_locker_new");
inline const QString KMApiVisitAdd = QStringLiteral("sorvan.erp.appvisit.add");
inline const QString KMApiGetMsgContent = QStringLiteral("sorvan.erp.appvisit.get_msg_content");
inline const QString KMApiGetAllPickCar = QStringLiteral("sorvan.erp.appvisit.get_all_pick_car");
inline const QString KMApiGetlistOther = QStringLiteral("sorvan.erp.appvisit.getlist_other");
inline const QString KMApiGetlistVisitUserid =
    QStringLiteral("sorvan.erp.appvisit.getlist_visit_userid");
inline const QString KMApiAddVisitUserid = QStringLiteral("sorvan.erp.appvisit.add_visit_userid");
inline const QString KMApiDelVisitUserid = QStringLiteral("sorvan.erp.appvisit.del_visit_userid");
inline const QString KMApiGetlistNoCome = QStringLiteral("sorvan.erp.appvisit.getlist_no_come");
inline const QString KMApiWinUserRandom =
    QStringLiteral("sorvan.erp.appvisit.get_fair_order_win_user_random_new");
inline const QString KMApiSetWinUser =
    QStringLiteral("sorvan.erp.appvisit.set_fair_order_win_user_new");
inline const QString KMApiPickCarFairList = QStringLiteral("sorvan.erp.appmypickcar.fairList");
inline const QString KMApiPickCarOwnerList =
    QStringLiteral("sorvan.erp.appmypickcar.mypickCarOwnerList");
inline const QString KMApiPhoneVirtualNum =
    QStringLiteral("sorvan.erp.appmypickcar.getPhoneVirtualNum");
