#include "CoreFakes.h"
#include "IDNetWorking.h"
#include "KMAppConfig.h"
#include "KMAppDelegate.h"
#include "KMCheckTicketReq.h"
#include "KMCustomerReq.h"
#include "KMErpState.h"
#include "KMLoginReq.h"
#include "KMMapReq.h"
#include "KMSecurityHelper.h"
#include "KMUser.h"
#include "KMVisitReq.h"
#include "SandboxProcess.h"
#include "SettingsStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kAccount = QStringLiteral("13800000001");
const QString kPassword = QStringLiteral("Kemo2024a");
const QString kFair = QStringLiteral("301");
// Not the demo data's key: the look-ups pass only when the sandbox took the flag.
const QString kMapKey = QStringLiteral("CatalogueMapKey00000000000000042");
constexpr int kWaitMs = 10000;

// A session end here is a fault of the run, not something to go through.
class FailingDelegate : public KMAppDelegate
{
public:
    void showSessionEndAlert(const QString &title) override { sessionEnds << title; }
    void setupLoginViewController() override { IDNetWorking::cancelAllRequest(); }

    QStringList sessionEnds;
};

// What one catalogue operation handed its caller: the flag, the message and
// the results as the screens get them, laid out as JSON so that a table can
// name the fields it expects.
struct Report
{
    bool done = false;
    bool ok = false;
    QString msg;
    QJsonObject seen;
};

using Finish = std::function<void(bool ok, const QString &msg, const QJsonObject &seen)>;
using Operation = std::function<void(const Finish &)>;

// A missing text stays missing instead of becoming "".
QJsonValue text(const QString &value)
{
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

QJsonObject textsOf(std::initializer_list<std::pair<const char *, QString>> fields)
{
    QJsonObject object;
    for (const auto &[key, value] : fields)
        object.insert(QLatin1String(key), text(value));
    return object;
}

template <class T, class F> QJsonArray arrayOf(const QList<T> &list, F toJson)
{
    QJsonArray array;
    for (const T &item : list)
        array.append(toJson(item));
    return array;
}

QJsonObject toJson(const KMCheckTicketResultModel &r)
{
    QJsonObject info = textsOf({{"ticket_num", r.ticket_num},
                                {"contacts_mobile", r.contacts_mobile},
                                {"contacts_name", r.contacts_name},
                                {"contacts_state", r.contacts_state},
                                {"fair_name", r.fair_name},
                                {"ticket_price", r.ticket_price},
                                {"fairtype_id", r.fairtype_id},
                                {"ticket_type", r.ticket_type},
                                {"ticket_name", r.ticket_name},
                                {"gift_num", r.gift_num},
                                {"gift_name_str", r.gift_name_str},
                                {"ticket_state", r.ticket_state},
                                {"ticket_state_note", r.ticket_state_note},
                                {"refund_deposit", r.refund_deposit},
                                {"refund_deposit_note", r.refund_deposit_note}});
    info.insert(QStringLiteral("history"),
                arrayOf(r.history_list, [](const KMCheckTicketHistoryModel &h) {
                    return textsOf({{"mId", h.mId},
                                    {"fair_id", h.fair_id},
                                    {"ticket_num", h.ticket_num},
                                    {"c_time", h.c_time},
                                    {"source", h.source},
                                    {"update_uid", h.update_uid},
                                    {"contacts_id", h.contacts_id},
                                    {"refund_deposit", h.refund_deposit}});
                }));
    return info;
}

QJsonObject toJson(const KMGiftItem &g)
{
    QJsonObject gift = textsOf({{"prizeId", g.prizeId},
                                {"fairId", g.fairId},
                                {"giftId", g.giftId},
                                {"erpGiftId", g.erpGiftId},
                                {"giftName", g.giftName},
                                {"giftNum", g.giftNum},
                                {"giftImg", g.giftImg},
                                {"sourceTitle", g.sourceTitle},
                                {"statusName", g.statusName},
                                {"startTime", g.startTime},
                                {"endTime", g.endTime},
                                {"getTime", g.getTime}});
    gift.insert(QStringLiteral("status"), g.status);
    return gift;
}

QJsonObject toJson(const KMCustomerModel &c)
{
    QJsonObject owner = textsOf({{"mId", c.mId},
                                 {"fair_id", c.fair_id},
                                 {"contacts_id", c.contacts_id},
                                 {"ticket_num", c.ticket_num},
                                 {"contacts_name", c.contacts_name},
                                 {"contacts_mobile", c.contacts_mobile},
                                 {"send_time", c.send_time},
                                 {"fairtype_id", c.fairtype_id},
                                 {"ico_url", c.ico_url},
                                 {"ticket_address", c.ticket_address},
                                 {"fair_str", c.fair_str},
                                 {"s_employee_dep", c.s_employee_dep}});
    owner.insert(QStringLiteral("hztappRestartTime"), c.hztappRestartTime);
    return owner;
}

QJsonObject toJson(const KMCustomerEditModel &m)
{
    return textsOf({{"contacts_name", m.contacts_name},
                    {"contacts_mobile", m.contacts_mobile},
                    {"state", m.state},
                    {"sex", m.sex},
                    {"age", m.age},
                    {"marry", m.marry},
                    {"car", m.car},
                    {"lover", m.lover},
                    {"residence", m.residence},
                    {"custom_location", m.custom_location},
                    {"mail_addr", m.mail_addr},
                    {"contacts_id", m.contacts_id},
                    {"xiaoqu_id", m.xiaoqu_id},
                    {"xiaoqu_name", m.xiaoqu_name},
                    {"xiaoqu_addr", m.xiaoqu_addr},
                    {"map_point", m.map_point},
                    {"submit_house_time", m.submit_house_time},
                    {"get_house", m.get_house},
                    {"floor", m.floor},
                    {"stage", m.stage},
                    {"plan_time", m.plan_time},
                    {"zhu_time", m.zhu_time},
                    {"progress_str", m.progress_str},
                    {"city_code", m.city_code},
                    {"city_name", m.city_name},
                    {"update_time", m.update_time},
                    {"update_uid", m.update_uid},
                    {"employee_name", m.employee_name},
                    {"urgent", m.urgent}});
}

QJsonObject toJson(const KMPoiInfo &place)
{
    QJsonObject object = textsOf({{"name", place.name}, {"address", place.address}});
    object.insert(QStringLiteral("latitude"), place.pt.latitude);
    object.insert(QStringLiteral("longitude"), place.pt.longitude);
    return object;
}

QJsonObject triple(const char *a, const QString &first, const char *b, const QString &second,
                   const char *c, const QString &third)
{
    return textsOf({{a, first}, {b, second}, {c, third}});
}

// --- one factory per catalogue operation ---

Operation isOpen()
{
    return [](const Finish &done) {
        KMBaseReq::checkTicketReqForIsOpenStateFinishRequest(qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, textsOf({{"is_open", reply.value}}));
        });
    };
}

Operation entrances()
{
    return [](const Finish &done) {
        KMBaseReq::ticketEntranceListRequest(qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{"gates", arrayOf(reply.value, [](const KMTicketEntrance &g) {
                       QJsonObject gate = textsOf(
                           {{"entranceId", g.entranceId}, {"fairId", g.fairId}, {"name", g.name}});
                       gate.insert(QStringLiteral("createTime"), g.createTime);
                       return gate;
                   })}});
        });
    };
}

KMTicketEntrance gate(const QString &entranceId)
{
    KMTicketEntrance entrance;
    entrance.entranceId = entranceId;
    return entrance;
}

Operation ticketsReview(const QString &ticket, const QString &entranceId,
                        const QString &source = {}, bool refund = false)
{
    return [=](const Finish &done) {
        // The refund card sends the scanned code, the ticket number, back as the bar code.
        KMBaseReq::ticketsReviewReqForTicketNumber(
            ticket, gate(entranceId), source, refund ? ticket : QString(), refund, qApp,
            [done](const auto &reply) {
                QJsonObject seen{{"code", reply.code}};
                if (reply.value)
                    seen.insert(QStringLiteral("info"), toJson(*reply.value));
                done(reply.ok, reply.message, seen);
            });
    };
}

Operation merchantCode(const QString &code, const QString &entranceId)
{
    return [=](const Finish &done) {
        KMBaseReq::checkSellerExhibitorCode(
            code, gate(entranceId), qApp, [done](const auto &reply) {
                done(reply.ok, reply.message, {{"code", reply.code}});
            });
    };
}

Operation categories()
{
    return [](const Finish &done) {
        KMBaseReq::checkTicketReqForBlackListFinishRequest(qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{"categories", arrayOf(reply.value, [](const KMCheckTicketBlackListModel &c) {
                       return textsOf({{"mCode", c.mCode}, {"mName", c.mName}});
                   })}});
        });
    };
}

Operation categorize(const QString &ticket, const QString &count, const QString &state,
                     const QString &note)
{
    return [=](const Finish &done) {
        KMBaseReq::checkTicketReqForCategorizeWithTicket_num(
            ticket, count, state, note, qApp,
            [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

Operation ticketRefund(const QString &ticket, const QString &get)
{
    return [=](const Finish &done) {
        KMBaseReq::ticketRefundWithParamer(
            {{"ticket_num", ticket}, {"get", get}}, qApp,
            [done](const auto &reply) { done(reply.ok, reply.message, reply.value); });
    };
}

Operation refundList(const QString &fairId)
{
    return [=](const Finish &done) {
        KMBaseReq::ticketRefundListWithParamer(
            {{"fair_id", fairId}, {"current", "1"}, {"rowCount", "30"}}, qApp,
            [done](const auto &reply) { done(reply.ok, reply.message, reply.value); });
    };
}

Operation giftSmsCode(const QString &phone)
{
    return [=](const Finish &done) {
        KMBaseReq::appGiftSmsCodeReqFor(phone, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {{"code", reply.value}});
        });
    };
}

Operation userGifts(const QString &giftCode, const QString &smsCode = {})
{
    return [=](const Finish &done) {
        KMBaseReq::userGiftsReqForCode(giftCode, smsCode, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{"gifts", arrayOf(reply.value, [](const KMGiftItem &g) { return toJson(g); })}});
        });
    };
}

Operation grantGifts(const QString &prizeIds, const QString &giftCode)
{
    return [=](const Finish &done) {
        KMBaseReq::grantGiftsReqPrizeIds(prizeIds, giftCode, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {});
        });
    };
}

Operation member(const QString &phone)
{
    return [=](const Finish &done) {
        KMBaseReq::getMemberForPhoneNumber(phone, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {{"code", reply.code}, {"state", reply.value}});
        });
    };
}

Operation activities(bool limited)
{
    return [=](const Finish &done) {
        KMBaseReq::cutomerReqForActivity(limited, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{"count", reply.value.size()},
                  {"activities", arrayOf(reply.value, [](const KMActivityListModel &a) {
                       return textsOf({{"mId", a.mId},
                                       {"fairtype_id", a.fairtype_id},
                                       {"fair_name", a.fair_name},
                                       {"adcodes", a.adcodes}});
                   })}});
        });
    };
}

Operation ticketType(const QString &ticket)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicket_fair_infoWithTicketNum(
            ticket, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     textsOf(
                         {{"fairtype_name", reply.value.first}, {"ico_url", reply.value.second}}));
            });
    };
}

Operation myTickets(const QString &fairId, const QString &ticket, int page)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForMyTicketListWithFair_id(
            fairId, ticket, page, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{"page_total", reply.value.pageTotal},
                      {"page_size", reply.value.pageSize},
                      {"owners", arrayOf(reply.value.list,
                                         [](const KMCustomerModel &c) { return toJson(c); })}});
            });
    };
}

Operation addTicket(const QVariantMap &form)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicketAddWithParamer(
            form, qApp, [done](const auto &reply) { done(reply.ok, reply.message, reply.value); });
    };
}

Operation newCustomer(const QVariantMap &form)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForNewCustomerWithParamer(form, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 textsOf({{"ticket_id", reply.value.first}, {"fair_id", reply.value.second}}));
        });
    };
}

Operation prepay(const QString &ticketId, const QString &payParty)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicketPrepayCodeWithParamer(
            {{"method", QStringLiteral("sorvan.erp.appticket.owner_prepay")},
             {"fair_id", kFair},
             {"ticket_id", ticketId},
             {"pay_party", payParty},
             {"channel", "1"}},
            qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     textsOf({{"qr_code", reply.value.first}, {"order_id", reply.value.second}}));
            });
    };
}

Operation refreshQr(const QString &orderId, const QString &payParty)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicketPrepayCodeRefreshWithParamer(
            {{"method", QStringLiteral("sorvan.erp.appticket.refresh_qrcode")},
             {"order_id", orderId},
             {"pay_party", payParty}},
            qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     textsOf({{"qr_code", reply.value.first}, {"order_id", reply.value.second}}));
            });
    };
}

Operation payState(const QString &orderIds)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForOrderPayStateWithOrder_ids(
            orderIds, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     triple("oid", reply.value.first, "pay_state", reply.value.second, "pay_time",
                            reply.value.third));
            });
    };
}

Operation settlement(const QString &ticketId)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicketSettlementWithFair_id(
            kFair, ticketId, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     triple("ali_param", reply.value.first, "order_id", reply.value.second,
                            "ali_my_no", reply.value.third));
            });
    };
}

Operation cancelPay(const QString &ticket)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForCancelTicketWithTicket_no(
            ticket, qApp, [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

Operation channels()
{
    return [](const Finish &done) {
        KMBaseReq::customerReqForChannelFinishRequest(qApp, [done](const auto &reply) {
            const auto type = [](const KMChannelTypeModel &t) {
                QJsonObject object = textsOf({{"mId", t.mId}, {"name", t.name}, {"note", t.note}});
                object.insert(QStringLiteral("channels"),
                              arrayOf(t.channelDataList, [](const KMChannelDataModel &c) {
                                  return textsOf({{"mId", c.mId},
                                                  {"name", c.name},
                                                  {"note", c.note},
                                                  {"channel_code", c.channel_code}});
                              }));
                return object;
            };
            done(reply.ok, reply.message,
                 {{"activities", arrayOf(reply.value.first,
                                         [](const KMGiftActivityModel &a) {
                                             return textsOf({{"mId", a.mId},
                                                             {"activity_name", a.activity_name},
                                                             {"activity_note", a.activity_note}});
                                         })},
                  {"types", arrayOf(reply.value.second, type)}});
        });
    };
}

Operation sources(int page)
{
    return [=](const Finish &done) {
        KMBaseReq::getChannelTypesWithParamer(
            {{"current", QString::number(page)}, {"rowCount", "30"}}, qApp,
            [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{"sources", arrayOf(reply.value, [](const SVSourceItem &s) {
                           return textsOf({{"sourceId", s.sourceId}, {"name", s.name}});
                       })}});
            });
    };
}

Operation sourceChannels(const QString &typeId, int page)
{
    return [=](const Finish &done) {
        KMBaseReq::getChannelItemsWithParamer(
            {{"current", QString::number(page)}, {"type_id", typeId}, {"rowCount", "30"}}, qApp,
            [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{"channels", arrayOf(reply.value, [](const SVChannelItem &c) {
                           return textsOf({{"channelId", c.channelId},
                                           {"typeId", c.typeId},
                                           {"channelCode", c.channelCode},
                                           {"name", c.name}});
                       })}});
            });
    };
}

Operation virtualNumber(const QString &phone)
{
    return [=](const Finish &done) {
        KMBaseReq::getVirtualNumForPhone(phone, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 triple("virtualNum", reply.value.first, "bindId", reply.value.second, "platform",
                        reply.value.third));
        });
    };
}

Operation releaseVirtualNumber(const QString &bindId, const QString &platform)
{
    return [=](const Finish &done) {
        KMBaseReq::unBindVirtualNumForId(bindId, platform, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {{"flag", reply.value}});
        });
    };
}

Operation ownerRecord(const QString &contactsId)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForGetUserInfo(contactsId, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, reply.value ? toJson(*reply.value) : QJsonObject());
        });
    };
}

Operation changeOwner(const QVariantMap &change)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForUpdateUserInfo(
            change, qApp, [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

Operation optionLists()
{
    return [](const Finish &done) {
        KMBaseReq::customerReqForUserInfoPublicConfigWithFinishBlock(
            qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{"age_group", reply.value.ageGroup},
                      {"house_term", reply.value.houseTerm},
                      {"progress", reply.value.progress},
                      {"urgent", reply.value.urgent},
                      {"sex", reply.value.sex}});
            });
    };
}

Operation communities(const QString &key, int page)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForGardenSearch(key, page, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{"communities", arrayOf(reply.value, [](const KMGardenModel &g) {
                       return textsOf({{"mId", g.mId},
                                       {"name", g.name},
                                       {"addr", g.addr},
                                       {"area_code_name", g.area_code_name},
                                       {"jp", g.jp}});
                   })}});
        });
    };
}

Operation addCommunity(const QString &name, const QString &addr, const QString &point)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForGardenAdd(name, addr, point, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {{"id", reply.value}});
        });
    };
}

Operation nearby(double latitude, double longitude)
{
    return [=](const Finish &done) {
        KMBaseReq::other_requestForPoiSearchWithLocationCoorDinate(
            {latitude, longitude}, qApp, [done](const auto &reply) {
                QJsonObject seen{{"places", arrayOf(reply.value.places,
                                                    [](const KMPoiInfo &p) { return toJson(p); })},
                                 {"city", text(reply.value.city)}};
                if (reply.value.current)
                    seen.insert(QStringLiteral("current"), toJson(*reply.value.current));
                done(reply.ok, reply.message, seen);
            });
    };
}

Operation searchPlaces(const QString &city, const QString &keyword, int count)
{
    return [=](const Finish &done) {
        KMBaseReq::other_requestforSearchWithCity(
            city, keyword, count, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{"places",
                       arrayOf(reply.value, [](const KMPoiInfo &p) { return toJson(p); })}});
            });
    };
}

// The follow-up and bus records laid out under the answer's own keys, so
// that the tables name the fields the sandbox must send.
QJsonObject toJson(const KMVisitItemInfo &v)
{
    QJsonObject item = textsOf({{"id", v.infoId},
                                {"fair_id", v.fairId},
                                {"contacts_id", v.contactId},
                                {"contacts_name", v.contactName},
                                {"contacts_mobile", v.contactMobile},
                                {"ticket_num", v.ticketNum},
                                {"ticket_type_name", v.ticketTypeName}});
    item.insert(QStringLiteral("visit_num"), v.visitNum);
    item.insert(QStringLiteral("send_time"), v.sendTime);
    item.insert(QStringLiteral("ticket_type"), v.ticketType);
    item.insert(QStringLiteral("fair_time_data"), v.fairTimeData);
    return item;
}

QJsonObject toJson(const KMAssignMember &m)
{
    return textsOf({{"id", m.mermberId},
                    {"fair_id", m.fairId},
                    {"my_userid", m.patchId},
                    {"other_userid", m.otherId},
                    {"employee_name", m.mermberName},
                    {"idno", m.numberId}});
}

QJsonObject toJson(const KMBusLine &l)
{
    return textsOf({{"id", l.lineId}, {"pick_name", l.pickName}});
}

QJsonObject toJson(const KMWinInfo &w)
{
    QJsonObject winner = textsOf({{"contacts_name", w.contactName},
                                  {"contacts_id", w.contactId},
                                  {"contacts_mobile", w.contactMobile},
                                  {"gift_name", w.giftName},
                                  {"id", w.infoId},
                                  {"win_id", w.winId},
                                  {"fair_id", w.fairId},
                                  {"sms_txt", w.smsTxt}});
    winner.insert(QStringLiteral("jianpiao_state"), w.checkState);
    winner.insert(QStringLiteral("time"), w.time);
    winner.insert(QStringLiteral("order_count"), w.orderCount);
    return winner;
}

QJsonObject toJson(const KMBusCustomer &c)
{
    QJsonObject owner = textsOf({{"fair_id", c.fairId},
                                 {"ticket_id", c.ticketId},
                                 {"way", c.way},
                                 {"pick_car_id", c.pickCarId},
                                 {"ren_num", c.renNum},
                                 {"pick_name", c.pickName},
                                 {"contacts_id", c.contactsId},
                                 {"ticket_num", c.ticketNum},
                                 {"contacts_name", c.contactsName},
                                 {"contacts_mobile", c.contactsMobile}});
    owner.insert(QStringLiteral("is_arrive"), c.isArrive);
    owner.insert(QStringLiteral("send_time"), c.sendTime);
    return owner;
}

QJsonObject toJson(const KMVisitLocker &l)
{
    return {{"data", arrayOf(l.items, [](const KMVisitItemInfo &v) { return toJson(v); })},
            {"count", l.count}};
}

QJsonValue seenValue(const QString &value)
{
    return text(value);
}

template <class T> QJsonValue seenValue(const T &record)
{
    return toJson(record);
}

template <class T> QJsonValue seenValue(const QList<T> &list)
{
    return arrayOf(list, [](const T &item) { return toJson(item); });
}

template <class T>
using ParamsRequest = void (*)(const QVariantMap &, QObject *, KMFinishResultBlock<T>);

template <class T> Operation raw(ParamsRequest<T> request, const QVariantMap &params)
{
    return [=](const Finish &done) {
        request(params, qApp, [done](const KMReply<T> &reply) {
            done(reply.ok, reply.message, {{"data", seenValue(reply.value)}});
        });
    };
}

Operation visitInfo(const QVariantMap &params, bool own)
{
    return [=](const Finish &done) {
        KMBaseReq::getVisitInfoWithWithParamer(
            params, own, qApp, [done](const KMReply<KMVisitLocker> &reply) {
                done(reply.ok, reply.message, {{"data", toJson(reply.value)}});
            });
    };
}

template <class T> using FairRequest = void (*)(const QString &, QObject *, KMFinishResultBlock<T>);

template <class T> Operation byFair(FairRequest<T> request, const QString &fairId)
{
    return [=](const Finish &done) {
        request(fairId, qApp, [done](const KMReply<T> &reply) {
            done(reply.ok, reply.message, {{"data", seenValue(reply.value)}});
        });
    };
}

Operation removeHelper(const QString &id)
{
    return [=](const Finish &done) {
        KMBaseReq::deletePatchedMemberWithMemberId(id, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {{"flag", reply.value}});
        });
    };
}

Operation recordWinner(const QVariantMap &params)
{
    return [=](const Finish &done) {
        KMBaseReq::setFairWinWithParamer(
            params, qApp, [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

Operation busFairs()
{
    return [](const Finish &done) {
        KMBaseReq::getPickCarFairListWithParamer({}, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{"fairs", arrayOf(reply.value, [](const KMFairItem &f) {
                       QJsonObject fair = textsOf({{"fairId", f.fairId},
                                                   {"fairName", f.fairName},
                                                   {"address", f.address},
                                                   {"typeId", f.typeId}});
                       fair.insert(QStringLiteral("startTime"), f.startTime);
                       fair.insert(QStringLiteral("endTime"), f.endTime);
                       fair.insert(QStringLiteral("dateItems"),
                                   arrayOf(f.dateItems, [](const KMFairDateItem &d) {
                                       return textsOf({{"key", d.key}, {"value", d.value}});
                                   }));
                       return fair;
                   })}});
        });
    };
}

Operation busOwners(const QString &day)
{
    return [=](const Finish &done) {
        KMBaseReq::getBusCustomersWithParamer(
            {{"current", "1"}, {"rowCount", "30"}, {"fair_id", kFair}, {"time", day}}, qApp,
            [done](const KMReply<std::pair<QList<KMBusCustomer>, QString>> &reply) {
                done(reply.ok, reply.message,
                     {{"rows", seenValue(reply.value.first)},
                      {"pick_name", text(reply.value.second)}});
            });
    };
}

Operation versionCheck()
{
    return [](const Finish &done) {
        KMBaseReq::loginReqForCheckNewVersionFinishRequest(qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 triple("client_version", reply.value.first, "client_download", reply.value.second,
                        "client_upremark", reply.value.third));
        });
    };
}

Operation uploadRegid(const QString &regid)
{
    return [=](const Finish &done) {
        KMBaseReq::loginReqForSetRegid(
            regid, qApp, [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

// --- reading the reports ---

// The values at `path`: "a/b" names one, "rows/*/name" the "name" of every
// element of "rows" (none when "rows" is empty), "rows/0" the first element.
QList<QJsonValue> valuesAt(const QJsonValue &root, const QString &path)
{
    QList<QJsonValue> level{root};
    for (const QString &part : path.split(u'/')) {
        QList<QJsonValue> next;
        for (const QJsonValue &value : std::as_const(level)) {
            bool isIndex = false;
            const int index = part.toInt(&isIndex);
            if (part == QLatin1String("*")) {
                for (const QJsonValue &element : value.toArray())
                    next.append(element);
            } else if (value.isArray() && isIndex) {
                next.append(value.toArray().at(index));
            } else {
                next.append(value.toObject().value(part));
            }
        }
        level = next;
    }
    return level;
}

QJsonValue valueAt(const QJsonValue &root, const QString &path)
{
    const QList<QJsonValue> values = valuesAt(root, path);
    return values.size() == 1 ? values.first() : QJsonValue(QJsonValue::Undefined);
}

// A field a screen can show: a non-empty text, a number or a flag.
bool isFilled(const QJsonValue &value)
{
    return (value.isString() && !value.toString().isEmpty()) || value.isDouble() || value.isBool();
}

QString compact(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

QStringList each(const QString &prefix, const QStringList &fields)
{
    QStringList paths;
    for (const QString &field : fields)
        paths << prefix + field;
    return paths;
}

} // namespace

Q_DECLARE_METATYPE(Operation)

// Every operation of the request catalogue, through the app's real HTTPS
// stack, against the sandbox process: each answers, and with the fields the
// screens read.
class TestSandboxCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    // Reads first: the demo data as shipped.
    void everyOperationAnswers_data();
    void everyOperationAnswers();
    void gateRefusalsCarryTheirCode_data();
    void gateRefusalsCarryTheirCode();

    // What the screens rely on the server to remember.
    void checkedTicketShowsAsCheckedOnTheSecondScan();
    void cardGatePassesOnce();
    void depositRefundedAtTheGate();
    void grantedGiftShowsHandedOut();
    void turnedToCashIsListed();
    void registrationAsksForTheDepositByPayState_data();
    void registrationAsksForTheDepositByPayState();
    void paidDepositShowsPaid();
    void unpaidElectronicTicketCanBeCancelled();
    void newOwnerRecordLeavesUnknownFieldsOut();
    void ownerRecordChangeReadsBack_data();
    void ownerRecordChangeReadsBack();
    void newCommunityIsFound();
    void attendingOwnerIsOnTheBusList();
    void helperCanBeAddedAndRemoved();
    void winnerVisitIsRecorded();
    void virtualNumberIsReleasedOnce();

private:
    Report run(const Operation &operation);
    void verifyFields(const QJsonObject &seen, const QStringList &paths);
    void verifyValues(const QJsonObject &seen, const QJsonObject &expected);
    QVariantMap registration(const QString &ticket, const QString &phone,
                             const QString &payState) const;

    QTemporaryDir m_state;
    SandboxProcess m_sandbox;
    platform::MemorySettingsStore m_settings;
    testsupport::MemorySecureStore m_secure;
    FailingDelegate m_delegate;
    QNetworkAccessManager m_network;
    qint64 m_startSeconds = 0;
};

void TestSandboxCatalogue::initTestCase()
{
    m_startSeconds = QDateTime::currentSecsSinceEpoch();
    QVERIFY(m_state.isValid());
    QVERIFY2(m_sandbox.start(m_state.path(), {QStringLiteral("--map-key"), kMapKey}),
             qPrintable(m_sandbox.error()));
    platform::SettingsStore::setInstance(&m_settings);
    platform::SecureStore::setInstance(&m_secure);
    setKemoDelegate(&m_delegate);
    resetErpState();
    IDNetWorking::setNetworkAccessManager(&m_network);
    KMAppConfig config;
    config.erpHost = m_sandbox.host();
    config.caBundlePath = m_sandbox.caPath();
    config.mapBase = QStringLiteral("https://") + m_sandbox.host();
    config.mapKey = kMapKey;
    KMAppConfig::setCurrent(config);

    kemoUser()->setAccount(kAccount);
    kemoUser()->setPassword(kPassword);
    const qsizetype mark = m_sandbox.logMark();
    Report code;
    KMBaseReq::loginReqForPhoneCodeWithAccount(kAccount, kPassword, qApp,
                                               [&code](const auto &reply) {
                                                   code = {true, reply.ok, reply.message, {}};
                                               });
    QTRY_VERIFY_WITH_TIMEOUT(code.done, kWaitMs);
    QVERIFY2(code.ok, qPrintable(code.msg));
    Report signedIn;
    KMBaseReq::loginReqForLoginWithParamer({{"account", kAccount},
                                            {"password", MD5Hash(kPassword)},
                                            {"smscode", m_sandbox.smsCode(kAccount, mark)},
                                            {"ip", KMBaseReq::getIPAddress()}},
                                           qApp, [&signedIn](const auto &reply) {
                                               signedIn = {true, reply.ok, reply.message, {}};
                                           });
    QTRY_VERIFY_WITH_TIMEOUT(signedIn.done, kWaitMs);
    QVERIFY2(signedIn.ok, qPrintable(signedIn.msg));
    QVERIFY(!kemoUser()->skey().isEmpty());
}

void TestSandboxCatalogue::cleanupTestCase()
{
    resetErpState();
    setKemoDelegate(nullptr);
    platform::SecureStore::setInstance(nullptr);
    platform::SettingsStore::setInstance(nullptr);
    QCOMPARE(m_sandbox.stop(), 0);
}

void TestSandboxCatalogue::cleanup()
{
    QVERIFY2(m_delegate.sessionEnds.isEmpty(), qPrintable(m_delegate.sessionEnds.join(u',')));
}

Report TestSandboxCatalogue::run(const Operation &operation)
{
    // Shared, so that an answer after the wait gave up writes nowhere harmful.
    auto report = std::make_shared<Report>();
    operation([report](bool ok, const QString &msg, const QJsonObject &seen) {
        *report = {true, ok, msg, seen};
    });
    if (!QTest::qWaitFor([&] { return report->done; }, kWaitMs))
        report->msg = QStringLiteral("no answer");
    return *report;
}

void TestSandboxCatalogue::verifyFields(const QJsonObject &seen, const QStringList &paths)
{
    for (const QString &path : paths) {
        const QList<QJsonValue> values = valuesAt(seen, path);
        QVERIFY2(!values.isEmpty(), qPrintable(path + QStringLiteral(": no element")));
        for (const QJsonValue &value : values)
            QVERIFY2(isFilled(value), qPrintable(path + QStringLiteral(": ") + compact(value)));
    }
}

void TestSandboxCatalogue::verifyValues(const QJsonObject &seen, const QJsonObject &expected)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QJsonValue actual = valueAt(seen, it.key());
        QVERIFY2(actual == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ") + compact(actual) +
                            QStringLiteral(" != ") + compact(it.value())));
    }
}

QVariantMap TestSandboxCatalogue::registration(const QString &ticket, const QString &phone,
                                               const QString &payState) const
{
    // As the new-owner form fills it; an electronic ticket may go without a number.
    QVariantMap form{{"fair_id", kFair},
                     {"owner_name", QStringLiteral("新业主")},
                     {"owner_phone", phone},
                     {"ticket_address", QStringLiteral("杭州国际博览中心")},
                     {"method", QStringLiteral("sorvan.erp.super.add_super_ticket")},
                     {"pay_state", payState},
                     {"channel_type", "31"},
                     {"channel_code", "XQ3101"},
                     {"paper", ticket.isEmpty() ? "2" : "1"},
                     {"channel_activity_id", "41"}};
    if (!ticket.isEmpty())
        form.insert(QStringLiteral("ticket_no"), ticket);
    return form;
}

void TestSandboxCatalogue::everyOperationAnswers_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QStringList>("filled");
    QTest::addColumn<QJsonObject>("expected");

    const QStringList visitItem =
        each("data/data/0/", {"id", "fair_id", "contacts_id", "visit_num", "send_time",
                              "contacts_name", "contacts_mobile", "ticket_num", "ticket_type",
                              "ticket_type_name", "fair_time_data/*/value"});
    const QStringList assignment =
        each("data/*/", {"id", "fair_id", "my_userid", "other_userid", "employee_name", "idno"});

    // Sign-in life cycle (sign-in itself is initTestCase)
    QTest::newRow("appticket.lastest_version")
        << versionCheck() << QStringList{"client_version", "client_download", "client_upremark"}
        << QJsonObject{};
    QTest::newRow("appticket.setregid")
        << uploadRegid("190e35f7e0a") << QStringList{} << QJsonObject{};

    // Gates, tickets and gifts
    QTest::newRow("scene.is_open")
        << isOpen() << QStringList{"is_open"} << QJsonObject{{"is_open", "1"}};
    QTest::newRow("appticket.ticket_entrance_list")
        << entrances() << each("gates/*/", {"entranceId", "fairId", "name", "createTime"})
        << QJsonObject{{"gates/0/fairId", kFair}};
    QTest::newRow("scene.tickets_review")
        << ticketsReview("KM26030002", "11")
        << each("info/", {"ticket_num", "contacts_mobile", "contacts_name", "contacts_state",
                          "fair_name", "ticket_price", "fairtype_id", "ticket_type", "ticket_name",
                          "gift_num", "gift_name_str", "ticket_state", "refund_deposit"}) +
               each("info/history/*/", {"mId", "fair_id", "ticket_num", "c_time", "source",
                                        "update_uid", "contacts_id", "refund_deposit"})
        << QJsonObject{{"code", 0},
                       {"info/ticket_state", "1"},
                       {"info/ticket_price", "20"},
                       {"info/gift_num", "1"},
                       {"info/gift_name_str", "收纳箱"}};
    QTest::newRow("appticket.checkSellerExhibitorCode")
        << merchantCode("SJ30100001", "13") << QStringList{} << QJsonObject{{"code", 0}};
    QTest::newRow("scene.blacklist_type")
        << categories() << each("categories/*/", {"mCode", "mName"})
        << QJsonObject{{"categories/0/mName", "正常票"}, {"categories/4/mCode", "4"}};
    QTest::newRow("scene.tickets_review_categorize")
        << categorize("KM26030003", "1", "2", "黄牛倒票") << QStringList{} << QJsonObject{};
    QTest::newRow("scene.ticket_refund query")
        << ticketRefund("KM26030010", "1")
        << each("data/",
                {"fair_name", "contacts_mobile", "ticket_price", "refund_note", "ticket_num"})
        << QJsonObject{{"data/ticket_num", "KM26030010"}};
    QTest::newRow("scene.ticket_refund_list")
        << refundList(kFair)
        << each("data/rows/*/", {"ticket_refund_id", "contacts_id", "fair_id", "ticket_num",
                                 "ticket_price", "create_time", "fair_name", "contacts_mobile"}) +
               QStringList{"data/refund_total"}
        << QJsonObject{};
    QTest::newRow("appgift.app_gift_code")
        << giftSmsCode("13900000010") << QStringList{"code"} << QJsonObject{};
    QTest::newRow("appgift.getUserGifts")
        << userGifts("KM26030001")
        << each("gifts/*/",
                {"prizeId", "fairId", "giftId", "erpGiftId", "giftName", "giftNum", "giftImg",
                 "sourceTitle", "status", "statusName", "startTime", "endTime"})
        << QJsonObject{{"gifts/2/status", 1}, {"gifts/2/getTime", "2026-03-20 10:05"}};
    QTest::newRow("appticket.get_member suspect")
        << member("13900000004") << QStringList{} << QJsonObject{{"state", 1}};
    QTest::newRow("appticket.get_member ordinary owner")
        << member("13900000001") << QStringList{} << QJsonObject{{"state", 0}};
    QTest::newRow("appticket.get_member unknown phone")
        << member("13712340000") << QStringList{} << QJsonObject{{"state", 0}};

    // Ticket sale, deposits, channels
    QTest::newRow("appticket.get_fair")
        << activities(false)
        << each("activities/*/", {"mId", "fairtype_id", "fair_name", "adcodes"})
        << QJsonObject{{"count", 3}};
    QTest::newRow("appticket.get_fair limited")
        << activities(true) << each("activities/*/", {"mId", "fair_name"})
        << QJsonObject{{"count", 2}};
    QTest::newRow("appticket.ticket_fair_info")
        << ticketType("KM26030001") << QStringList{"fairtype_name", "ico_url"} << QJsonObject{};
    QTest::newRow("appticket.my_ticket_list")
        << myTickets(kFair, QString(), 1)
        << QStringList{"page_total", "page_size"} +
               each("owners/*/",
                    {"mId", "fair_id", "contacts_id", "ticket_num", "contacts_name",
                     "contacts_mobile", "send_time", "fairtype_id", "ico_url", "ticket_address",
                     "fair_str", "s_employee_dep", "hztappRestartTime"})
        << QJsonObject{{"page_size", 20}, {"owners/0/hztappRestartTime", 1767225600.0}};
    QTest::newRow("new customer (caller's method)")
        << newCustomer(registration("KM26038101", "13712348101", "0"))
        << QStringList{"ticket_id", "fair_id"} << QJsonObject{{"fair_id", kFair}};
    QTest::newRow("super.get_channel")
        << channels()
        << each("activities/*/", {"mId", "activity_name"}) + each("types/*/", {"mId", "name"}) +
               each("types/0/channels/*/", {"mId", "name", "channel_code"})
        << QJsonObject{};
    QTest::newRow("channel.sel_channel_type")
        << sources(1) << each("sources/*/", {"sourceId", "name"}) << QJsonObject{};
    QTest::newRow("channel.sel_channel_list")
        << sourceChannels("32", 1)
        << each("channels/*/", {"channelId", "typeId", "channelCode", "name"})
        << QJsonObject{{"channels/0/typeId", "32"}};

    // Owner records and communities
    QTest::newRow("xiaoqu.get_owner_main_info")
        << ownerRecord("1001")
        << QStringList{"contacts_name",
                       "contacts_mobile",
                       "state",
                       "sex",
                       "age",
                       "marry",
                       "car",
                       "lover",
                       "residence",
                       "custom_location",
                       "mail_addr",
                       "contacts_id",
                       "xiaoqu_id",
                       "xiaoqu_name",
                       "xiaoqu_addr",
                       "map_point",
                       "submit_house_time",
                       "get_house",
                       "floor",
                       "stage",
                       "plan_time",
                       "zhu_time",
                       "progress_str",
                       "city_code",
                       "city_name",
                       "update_time",
                       "update_uid",
                       "employee_name",
                       "urgent"}
        // Dates and the last change as Unix seconds: the form reads them so.
        << QJsonObject{{"submit_house_time", "1759320000"}, {"update_time", "1767579600"}};
    // The form turns a picked text back into its code by fixed tables, so
    // the lists must be those tables' texts.
    QTest::newRow("xiaoqu.get_pub_data")
        << optionLists() << QStringList{}
        << QJsonObject{{"age_group", QJsonArray{"10-20", "21-30", "31-40", "41-50", "50岁以上"}},
                       {"house_term",
                        QJsonArray{"一期", "二期", "三期", "四期", "五期", "六期", "七期", "八期"}},
                       {"urgent", QJsonArray{"不急", "一般", "紧急", "非常紧急"}},
                       {"sex", QJsonArray{"男", "女"}},
                       {"progress",
                        QJsonArray{QJsonObject{{"1", "未开始"}}, QJsonObject{{"2", "设计阶段"}},
                                   QJsonObject{{"3", "硬装施工"}}, QJsonObject{{"4", "软装采购"}},
                                   QJsonObject{{"5", "已完工"}}}}};
    QTest::newRow("xiaoqu.get_sel_list")
        << communities("cy", 1)
        << each("communities/*/", {"mId", "name", "addr", "area_code_name", "jp"})
        << QJsonObject{{"communities/0/name", "翠苑一区"}};

    // Follow-ups and buses
    QTest::newRow("appvisit.get_locker")
        << visitInfo({{"fair_id", kFair}}, true) << visitItem + QStringList{"data/count/3"}
        << QJsonObject{};
    QTest::newRow("appvisit.get_locker_new")
        << visitInfo({{"fair_id", kFair}, {"visit_other", "1"}, {"other_user_id", "102"}}, false)
        << visitItem << QJsonObject{};
    QTest::newRow("appvisit.get_msg_content")
        << raw(KMBaseReq::getVisitSMSWithParamer,
               {{"fair_id", kFair}, {"state", "2"}, {"way", "5"}, {"pick_car_id", "71"}})
        << QStringList{"data"} << QJsonObject{};
    QTest::newRow("appvisit.get_all_pick_car")
        << byFair(KMBaseReq::getBusLinesWithFairId, kFair) << each("data/*/", {"id", "pick_name"})
        << QJsonObject{};
    QTest::newRow("appvisit.getlist_other")
        << byFair(KMBaseReq::getOtherVisitMembersWithFairId, kFair) << assignment
        << QJsonObject{{"data/0/my_userid", "102"}};
    QTest::newRow("appvisit.getlist_visit_userid")
        << byFair(KMBaseReq::getOwnPatchedMembersWithFairId, kFair) << assignment
        << QJsonObject{{"data/0/other_userid", "104"}};
    QTest::newRow("appvisit.getlist_no_come")
        << raw(KMBaseReq::getUnAttendCustomersWithParamer,
               {{"current", "1"}, {"rowCount", "30"}, {"fair_id", kFair}})
        << each("data/*/", {"contacts_name", "contacts_mobile", "ticket_num", "ticket_address"})
        << QJsonObject{};
    QTest::newRow("appvisit.get_fair_order_win_user_random_new")
        << byFair(KMBaseReq::randomWinUserInfoWithFairId, kFair)
        << each("data/", {"contacts_name", "contacts_id", "contacts_mobile", "jianpiao_state",
                          "time", "order_count", "gift_name", "id", "win_id", "fair_id", "sms_txt"})
        << QJsonObject{};
    QTest::newRow("appmypickcar.fairList")
        << busFairs()
        << each("fairs/*/", {"fairId", "fairName", "address", "typeId", "startTime", "endTime"}) +
               each("fairs/0/dateItems/*/", {"key", "value"})
        << QJsonObject{};
    QTest::newRow("appmypickcar.mypickCarOwnerList")
        << busOwners("2026-03-20")
        << each("rows/*/",
                {"fair_id", "ticket_id", "way", "pick_car_id", "ren_num", "is_arrive", "pick_name",
                 "contacts_id", "ticket_num", "send_time", "contacts_name", "contacts_mobile"}) +
               QStringList{"pick_name"}
        << QJsonObject{};
    QTest::newRow("appmypickcar.getPhoneVirtualNum")
        << raw(KMBaseReq::getCustomerVirtualNumWithParamer, {{"contacts_id", "1002"}})
        << QStringList{"data"} << QJsonObject{};

    // The two map look-ups
    QTest::newRow("map reverse geocoding")
        << nearby(30.2336, 120.2369)
        << each("places/*/", {"name", "address", "latitude", "longitude"}) +
               QStringList{"current/name", "city"}
        << QJsonObject{{"city", "杭州市"}, {"places/0/name", "杭州国际博览中心"}};
    QTest::newRow("map place search")
        << searchPlaces("杭州市", "翠苑", 10)
        << each("places/*/", {"name", "address", "latitude", "longitude"})
        << QJsonObject{{"places/0/name", "翠苑一区"}};
}

void TestSandboxCatalogue::everyOperationAnswers()
{
    QFETCH(Operation, operation);
    QFETCH(QStringList, filled);
    QFETCH(QJsonObject, expected);
    const Report report = run(operation);
    QVERIFY2(report.done, "no answer");
    QVERIFY2(report.ok, qPrintable(report.msg));
    verifyFields(report.seen, filled);
    verifyValues(report.seen, expected);
}

void TestSandboxCatalogue::gateRefusalsCarryTheirCode_data()
{
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<bool>("withRecord");

    QTest::newRow("unknown number") << "KM00000000" << qint64(1) << false;
    QTest::newRow("another expo's ticket") << "KM25100008" << qint64(2) << false;
    QTest::newRow("voided") << "KM26030009" << qint64(3) << false;
    QTest::newRow("problem ticket") << "KM26030003" << qint64(100) << false;
    // The refund card needs the record to offer the deposit back.
    QTest::newRow("deposit to refund") << "KM26030007" << qint64(97) << true;
}

void TestSandboxCatalogue::gateRefusalsCarryTheirCode()
{
    QFETCH(QString, ticket);
    QFETCH(qint64, code);
    QFETCH(bool, withRecord);
    const Report report = run(ticketsReview(ticket, "11"));
    QVERIFY2(report.done, "no answer");
    QVERIFY(!report.ok);
    QVERIFY(!report.msg.isEmpty());
    QCOMPARE(report.seen.value("code").toInteger(), code);
    QCOMPARE(report.seen.contains("info"), withRecord);
    if (withRecord) {
        verifyValues(report.seen, {{"info/ticket_num", ticket}, {"info/refund_deposit", "1"}});
        verifyFields(report.seen, {"info/contacts_name", "info/ticket_price"});
    }
}

void TestSandboxCatalogue::checkedTicketShowsAsCheckedOnTheSecondScan()
{
    const Report first = run(ticketsReview("KM26030001", "12"));
    QVERIFY2(first.ok, qPrintable(first.msg));
    QCOMPARE(valueAt(first.seen, "info/history").toArray().size(), 0);

    const Report second = run(ticketsReview("KM26030001", "11"));
    QVERIFY2(second.ok, qPrintable(second.msg));
    const QJsonArray history = valueAt(second.seen, "info/history").toArray();
    QCOMPARE(history.size(), 1);
    verifyValues(second.seen, {{"info/history/0/ticket_num", "KM26030001"},
                               {"info/history/0/fair_id", kFair},
                               {"info/history/0/update_uid", "101"},
                               {"info/history/0/contacts_id", "1001"},
                               {"info/history/0/refund_deposit", "0"}});
    verifyFields(second.seen, {"info/history/0/mId", "info/history/0/source"});
    const qint64 checkedAt = valueAt(second.seen, "info/history/0/c_time").toString().toLongLong();
    QVERIFY2(checkedAt >= m_startSeconds && checkedAt <= QDateTime::currentSecsSinceEpoch(),
             qPrintable(QString::number(checkedAt)));
}

void TestSandboxCatalogue::cardGatePassesOnce()
{
    const Report first = run(ticketsReview("KM26030004", QString(), "10"));
    QVERIFY2(first.ok, qPrintable(first.msg));
    const Report again = run(ticketsReview("KM26030004", QString(), "10"));
    QVERIFY(!again.ok);
    QCOMPARE(again.seen.value("code").toInteger(), 98);
}

void TestSandboxCatalogue::depositRefundedAtTheGate()
{
    const QString ticket = QStringLiteral("KM26030007");
    const Report pending = run(ticketsReview(ticket, "11"));
    QCOMPARE(pending.seen.value("code").toInteger(), 97);

    const Report refunded = run(ticketsReview(ticket, "11", QString(), true));
    QVERIFY2(refunded.ok, qPrintable(refunded.msg));
    verifyValues(refunded.seen, {{"info/refund_deposit", "2"}});

    // The next scan passes at once and shows the refund with the earlier check.
    const Report later = run(ticketsReview(ticket, "11"));
    QVERIFY2(later.ok, qPrintable(later.msg));
    verifyValues(later.seen, {{"info/history/0/refund_deposit", "1"}});
}

void TestSandboxCatalogue::grantedGiftShowsHandedOut()
{
    // The phone road: the code is "sent" by SMS and also handed back.
    const QString phone = QStringLiteral("13900000002");
    const Report code = run(giftSmsCode(phone));
    QVERIFY2(code.ok, qPrintable(code.msg));
    const QString smsCode = code.seen.value("code").toString();
    const Report before = run(userGifts(phone, smsCode));
    QVERIFY2(before.ok, qPrintable(before.msg));
    verifyValues(before.seen, {{"gifts/0/prizeId", "8006"}, {"gifts/0/status", 0}});

    const Report grant = run(grantGifts("8006", phone));
    QVERIFY2(grant.ok, qPrintable(grant.msg));
    const Report after = run(userGifts(phone, smsCode));
    QVERIFY2(after.ok, qPrintable(after.msg));
    verifyValues(after.seen, {{"gifts/0/status", 1}});
    verifyFields(after.seen, {"gifts/0/getTime"});
    QVERIFY(!run(grantGifts("8006", phone)).ok);

    // The gate no longer announces a gift for this owner.
    const Report gateCheck = run(ticketsReview("KM26030002", "11"));
    verifyValues(gateCheck.seen, {{"info/gift_num", "0"}});
}

void TestSandboxCatalogue::turnedToCashIsListed()
{
    const QString ticket = QStringLiteral("KM26030014");
    const Report query = run(ticketRefund(ticket, "1"));
    QVERIFY2(query.ok, qPrintable(query.msg));
    const Report turn = run(ticketRefund(ticket, "0"));
    QVERIFY2(turn.ok, qPrintable(turn.msg));
    QVERIFY(!run(ticketRefund(ticket, "1")).ok);

    const Report list = run(refundList(kFair));
    QVERIFY2(list.ok, qPrintable(list.msg));
    verifyValues(list.seen, {{"data/rows/0/ticket_num", ticket}});
    QCOMPARE(valueAt(list.seen, "data/refund_total").toDouble(), 100.0);
}

void TestSandboxCatalogue::registrationAsksForTheDepositByPayState_data()
{
    QTest::addColumn<QString>("payState");
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<bool>("depositDue");

    QTest::newRow("0 not paid") << "0"
                                << "KM26038200" << true;
    QTest::newRow("1 paid online") << "1"
                                   << "KM26038201" << false;
    QTest::newRow("2 transfer") << "2"
                                << "KM26038202" << true;
    QTest::newRow("3 exchange") << "3"
                                << "KM26038203" << false;
}

void TestSandboxCatalogue::registrationAsksForTheDepositByPayState()
{
    QFETCH(QString, payState);
    QFETCH(QString, ticket);
    QFETCH(bool, depositDue);
    const Report added =
        run(addTicket(registration(ticket, "1371234" + ticket.right(4), payState)));
    QVERIFY2(added.ok, qPrintable(added.msg));
    verifyValues(added.seen, {{"fair_id", kFair}, {"ticket_num", ticket}});
    verifyFields(added.seen, {"super_id", "ticket_price"});
    // The new-owner form opens the deposit screen by the price's integer value.
    if (depositDue)
        QVERIFY(added.seen.value("ticket_price").toInt() >= 1);

    const Report qr = run(prepay(added.seen.value("super_id").toString(), "0"));
    QCOMPARE(qr.ok, depositDue);
}

void TestSandboxCatalogue::paidDepositShowsPaid()
{
    const Report added = run(addTicket(registration("KM26038300", "13712348300", "0")));
    QVERIFY2(added.ok, qPrintable(added.msg));
    const QString ticketId = added.seen.value("super_id").toString();

    const Report qr = run(prepay(ticketId, "0"));
    QVERIFY2(qr.ok, qPrintable(qr.msg));
    verifyFields(qr.seen, {"qr_code", "order_id"});
    const Report refreshed = run(refreshQr(qr.seen.value("order_id").toString(), "1"));
    QVERIFY2(refreshed.ok, qPrintable(refreshed.msg));
    verifyFields(refreshed.seen, {"qr_code", "order_id"});
    QVERIFY(refreshed.seen.value("order_id") != qr.seen.value("order_id"));
    QStringList orders{qr.seen.value("order_id").toString(),
                       refreshed.seen.value("order_id").toString()};

    // Nobody has paid yet: the last order's state comes back.
    const Report waiting = run(payState(orders.join(u',')));
    QVERIFY2(waiting.ok, qPrintable(waiting.msg));
    verifyValues(waiting.seen, {{"oid", orders.last()}, {"pay_state", "0"}});

    const Report paid = run(settlement(ticketId));
    QVERIFY2(paid.ok, qPrintable(paid.msg));
    verifyFields(paid.seen, {"ali_param", "order_id", "ali_my_no"});
    orders << paid.seen.value("order_id").toString();
    const Report state = run(payState(orders.join(u',')));
    QVERIFY2(state.ok, qPrintable(state.msg));
    verifyValues(state.seen, {{"oid", orders.last()}, {"pay_state", "1"}});
    verifyFields(state.seen, {"pay_time"});

    QVERIFY(!run(cancelPay("KM26038300")).ok);
    const Report mine = run(myTickets(kFair, "KM26038300", 1));
    verifyValues(mine.seen, {{"owners/0/ticket_num", "KM26038300"},
                             {"owners/0/contacts_mobile", "13712348300"}});
}

void TestSandboxCatalogue::unpaidElectronicTicketCanBeCancelled()
{
    const Report added = run(addTicket(registration(QString(), "13712348400", "0")));
    QVERIFY2(added.ok, qPrintable(added.msg));
    const QString ticket = added.seen.value("ticket_num").toString();
    QVERIFY2(ticket.startsWith("KM2603"), qPrintable(ticket));
    const Report type = run(ticketType(ticket));
    QVERIFY2(type.ok, qPrintable(type.msg));

    const Report cancelled = run(cancelPay(ticket));
    QVERIFY2(cancelled.ok, qPrintable(cancelled.msg));
    QVERIFY(!run(cancelPay(ticket)).ok);
    QVERIFY(!run(prepay(added.seen.value("super_id").toString(), "0")).ok);
}

void TestSandboxCatalogue::newOwnerRecordLeavesUnknownFieldsOut()
{
    const Report added = run(addTicket(registration("KM26038500", "13712348500", "3")));
    QVERIFY2(added.ok, qPrintable(added.msg));
    const Report mine = run(myTickets(kFair, "KM26038500", 1));
    const QString contactsId = valueAt(mine.seen, "owners/0/contacts_id").toString();
    QVERIFY(!contactsId.isEmpty());

    const Report record = run(ownerRecord(contactsId));
    QVERIFY2(record.ok, qPrintable(record.msg));
    verifyValues(record.seen, {{"contacts_mobile", "13712348500"}, {"employee_name", "王小明"}});
    // No community yet: the progress screen then sends no "xiaoqu_id".
    QVERIFY(record.seen.value("xiaoqu_id").isNull());
    const Report progress =
        run(changeOwner({{"contacts_id", contactsId}, {"progress_str", "1,2"}}));
    QVERIFY2(progress.ok, qPrintable(progress.msg));
}

void TestSandboxCatalogue::ownerRecordChangeReadsBack_data()
{
    QTest::addColumn<QString>("contactsId");
    QTest::addColumn<QVariantMap>("change");
    QTest::addColumn<QJsonObject>("readBack");

    QTest::newRow("sex") << "1003" << QVariantMap{{"sex", "2"}} << QJsonObject{{"sex", "2"}};
    QTest::newRow("community") << "1004" << QVariantMap{{"xiaoqu_id", "503"}}
                               << QJsonObject{{"xiaoqu_id", "503"},
                                              {"xiaoqu_name", "滨江金色海岸"},
                                              {"xiaoqu_addr", "杭州市滨江区江南大道1188号"}};
    QTest::newRow("residence") << "1005"
                               << QVariantMap{{"residence", "杭州国际博览中心"},
                                              {"custom_location", "120.236900,30.233600"}}
                               << QJsonObject{{"residence", "杭州国际博览中心"},
                                              {"custom_location", "120.236900,30.233600"}};
    // The day picker sends the day; the record holds seconds (noon UTC).
    QTest::newRow("planned renovation day") << "1006" << QVariantMap{{"plan_time", "2026-05-01"}}
                                            << QJsonObject{{"plan_time", "1777636800"}};
    QTest::newRow("progress with the owner's community")
        << "1007" << QVariantMap{{"xiaoqu_id", "502"}, {"progress_str", "1,3"}}
        << QJsonObject{{"progress_str", "1,3"}, {"xiaoqu_id", "502"}};
    // A record that gave its community as an empty text gets it back so.
    QTest::newRow("progress with an empty community")
        << "1008" << QVariantMap{{"xiaoqu_id", ""}, {"progress_str", "2"}}
        << QJsonObject{{"progress_str", "2"}, {"xiaoqu_id", "503"}};
}

void TestSandboxCatalogue::ownerRecordChangeReadsBack()
{
    QFETCH(QString, contactsId);
    QFETCH(QVariantMap, change);
    QFETCH(QJsonObject, readBack);
    change.insert(QStringLiteral("contacts_id"), contactsId);
    const Report changed = run(changeOwner(change));
    QVERIFY2(changed.ok, qPrintable(changed.msg));

    const Report record = run(ownerRecord(contactsId));
    QVERIFY2(record.ok, qPrintable(record.msg));
    verifyValues(record.seen, readBack);
    // The form's footer: who changed it last, and when, in seconds.
    verifyValues(record.seen, {{"employee_name", "王小明"}, {"update_uid", "101"}});
    const qint64 updated = record.seen.value("update_time").toString().toLongLong();
    QVERIFY2(updated >= m_startSeconds, qPrintable(record.seen.value("update_time").toString()));
}

void TestSandboxCatalogue::newCommunityIsFound()
{
    const Report added =
        run(addCommunity("湘湖测试花园", "杭州市萧山区湘湖路1号", "120.236900,30.233600"));
    QVERIFY2(added.ok, qPrintable(added.msg));
    const QString id = added.seen.value("id").toVariant().toString();
    QVERIFY(!id.isEmpty());

    const Report found = run(communities("湘湖测试", 1));
    QVERIFY2(found.ok, qPrintable(found.msg));
    verifyValues(found.seen,
                 {{"communities/0/mId", id}, {"communities/0/addr", "杭州市萧山区湘湖路1号"}});
    QVERIFY(!run(addCommunity("湘湖测试花园", "x", "120.1,30.2")).ok);
}

void TestSandboxCatalogue::attendingOwnerIsOnTheBusList()
{
    const Report next = run(visitInfo({{"fair_id", kFair}}, true));
    QVERIFY2(next.ok, qPrintable(next.msg));
    const QJsonObject item = valueAt(next.seen, "data/data/0").toObject();
    const QString contactsId = item.value("contacts_id").toString();
    // The survey offers the attendance days as the visit item shows them.
    const QString secondDay =
        item.value("fair_time_data").toArray().at(1).toObject().value("value").toString();
    QVERIFY(!secondDay.isEmpty());

    const Report sms =
        run(raw(KMBaseReq::getVisitSMSWithParamer,
                {{"fair_id", kFair}, {"state", "2"}, {"way", "5"}, {"pick_car_id", "71"}}));
    QVERIFY2(sms.ok, qPrintable(sms.msg));
    const Report added = run(raw(KMBaseReq::addVisitResultWithParamer,
                                 {{"fair_id", kFair},
                                  {"id", item.value("id").toVariant().toString()},
                                  {"visit_num", QString::number(item.value("visit_num").toInt())},
                                  {"is_sms", "1"},
                                  {"state", "2"},
                                  {"come_time", secondDay},
                                  {"ren_num", "2"},
                                  {"way", "5"},
                                  {"pick_car_id", "71"},
                                  {"note", sms.seen.value("data").toString()}}));
    QVERIFY2(added.ok, qPrintable(added.msg));

    // The bus list is asked for by the pick-up date of that same day.
    const Report fairs = run(busFairs());
    const QString day = valueAt(fairs.seen, "fairs/0/dateItems/1/value").toString();
    const Report bus = run(busOwners(day));
    QVERIFY2(bus.ok, qPrintable(bus.msg));
    QStringList onBoard;
    for (const QJsonValue &row : bus.seen.value("rows").toArray())
        onBoard << row.toObject().value("contacts_id").toString();
    QVERIFY2(onBoard.contains(contactsId), qPrintable(onBoard.join(u',')));

    // Handed out once: the next owner is another one.
    const Report after = run(visitInfo({{"fair_id", kFair}}, true));
    QVERIFY(valueAt(after.seen, "data/data/0/id") != item.value("id"));
}

void TestSandboxCatalogue::helperCanBeAddedAndRemoved()
{
    const Report added =
        run(raw(KMBaseReq::addPatchMemberWithParamer, {{"fair_id", kFair}, {"idno", "1002"}}));
    QVERIFY2(added.ok, qPrintable(added.msg));
    verifyValues(added.seen, {{"data/employee_name", "李芳"}, {"data/other_userid", "102"}});
    const QString id = valueAt(added.seen, "data/id").toString();

    const Report listed = run(byFair(KMBaseReq::getOwnPatchedMembersWithFairId, kFair));
    QStringList ids;
    for (const QJsonValue &row : listed.seen.value("data").toArray())
        ids << row.toObject().value("id").toString();
    QVERIFY(ids.contains(id));

    const Report removed = run(removeHelper(id));
    QVERIFY2(removed.ok, qPrintable(removed.msg));
    QVERIFY(removed.seen.value("flag").toBool());
    const Report again = run(removeHelper(id));
    QVERIFY(!again.ok);
    QVERIFY(!again.seen.value("flag").toBool());
}

void TestSandboxCatalogue::winnerVisitIsRecorded()
{
    const Report first = run(byFair(KMBaseReq::randomWinUserInfoWithFairId, kFair));
    QVERIFY2(first.ok, qPrintable(first.msg));
    const QJsonObject winner = first.seen.value("data").toObject();
    const Report recorded = run(recordWinner({{"fair_id", kFair},
                                              {"id", winner.value("id").toString()},
                                              {"win_id", winner.value("win_id").toString()},
                                              {"visit_note", "周六上午来领"},
                                              {"is_sms", "1"},
                                              {"visit_state", "2"}}));
    QVERIFY2(recorded.ok, qPrintable(recorded.msg));

    const Report next = run(byFair(KMBaseReq::randomWinUserInfoWithFairId, kFair));
    QVERIFY2(next.ok, qPrintable(next.msg));
    const QString nextWin = valueAt(next.seen, "data/win_id").toString();
    QVERIFY(!nextWin.isEmpty());
    QVERIFY(nextWin != winner.value("win_id").toString());
}

void TestSandboxCatalogue::virtualNumberIsReleasedOnce()
{
    const Report bound = run(virtualNumber("13900000002"));
    QVERIFY2(bound.ok, qPrintable(bound.msg));
    verifyFields(bound.seen, {"virtualNum", "bindId", "platform"});
    const QString bindId = bound.seen.value("bindId").toString();
    const QString platform = bound.seen.value("platform").toString();

    const Report released = run(releaseVirtualNumber(bindId, platform));
    QVERIFY2(released.ok, qPrintable(released.msg));
    QVERIFY(released.seen.value("flag").toBool());
    const Report again = run(releaseVirtualNumber(bindId, platform));
    QVERIFY(!again.ok);
    QVERIFY(!again.seen.value("flag").toBool());
}

QTEST_GUILESS_MAIN(TestSandboxCatalogue)
#include "tst_sandbox_catalogue.moc"
