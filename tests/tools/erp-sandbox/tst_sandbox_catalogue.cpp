/*
 * Runs each request the app can make through its real network stack against a sandbox server
 * process. For each one it checks that an answer arrives, that the fields the screens read are
 * filled, and that chosen fields hold expected values. A factory wraps each request in an
 * Operation: a callable that starts the request and later hands a Finish callback the success
 * flag, the message and a JSON layout of the parsed result. run() starts an Operation, waits for
 * that callback and returns what it got as a Report. initTestCase must run first: it starts the
 * sandbox, installs in-memory stores, the delegate, the network manager and the configuration,
 * then signs in, and every later request rides on that session. Table rows read the shipped demo
 * data through path strings resolved by valuesAt, while the later tests chain operations and rely
 * on the server remembering what earlier calls changed, so they pick tickets the tables leave
 * alone.
 */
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

using namespace Qt::StringLiterals;

namespace {

// Sign-in credentials used only by initTestCase. The password goes out once in plain form to the
// phone-code request and once, hashed with MD5Hash, in the login parameters.
const QString kAccount = QStringLiteral("13800000001");
const QString kPassword = QStringLiteral("Kemo2024a");
// Fair id sent by most operations and compared as text against the fair ids the replies carry, so
// a reply giving it as a number would fail verifyValues.
const QString kFair = QStringLiteral("301");
// Not the demo data's key: the look-ups pass only when the sandbox took the flag.
const QString kMapKey = QStringLiteral("CatalogueMapKey00000000000000042");
// Upper bound in milliseconds for one answer, used both by run() and by the two sign-in waits; a
// callback that has not run by then counts as no answer.
constexpr int kWaitMs = 10000;

// A session end here is a fault of the run, not something to go through.
class FailingDelegate : public KMAppDelegate
{
public:
    // Records the title instead of showing an alert. cleanup() turns any recorded title into a
    // failure of the test function that just ran, so an unexpected end of session surfaces as a
    // test failure.
    void showSessionEndAlert(const QString &title) override { sessionEnds << title; }
    // Builds no login screen; the only effect of a return to login here is that IDNetWorking
    // cancels the requests it has open.
    void setupLoginViewController() override { IDNetWorking::cancelAllRequest(); }
    // Change outcomes are dropped; the tests read results only from the replies handed to their
    // callbacks.
    void showChangeOutcome(const QString &, bool) override {}

    // Titles in arrival order; cleanup() joins them with commas into its failure message.
    QStringList sessionEnds;
};

// What one catalogue operation handed its caller: the flag, the message and
// the results as the screens get them, laid out as JSON so that a table can
// name the fields it expects.
struct Report
{
    // Set to true only by the Finish callback; it stays false when run() stopped waiting, which
    // the tests report as "no answer".
    bool done = false;
    // The reply's own ok flag, passed on unchanged by the factory.
    bool ok = false;
    // The reply's message, or "no answer" written by run() after the wait ran out.
    QString msg;
    // The factory's JSON layout of the reply value; empty for operations that pass back only the
    // flag and message.
    QJsonObject seen;
};

using Finish = std::function<void(bool ok, const QString &msg, const QJsonObject &seen)>;
using Operation = std::function<void(const Finish &)>;

// A missing text stays missing instead of becoming "".
QJsonValue text(const QString &value)
{
    // Example: a null QString becomes JSON null, while QString("") stays the string "". isFilled
    // rejects both, but verifyValues and isNull() can tell them apart, as
    // newOwnerRecordLeavesUnknownFieldsOut does with xiaoqu_id.
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

// Builds an object from key/text pairs, each value passed through text(); QJsonObject::insert
// replaces, so a key given twice keeps its later value.
QJsonObject textsOf(std::initializer_list<std::pair<const char *, QString>> fields)
{
    QJsonObject object;
    for (const auto &[key, value] : fields)
        object.insert(QLatin1String(key), text(value));
    return object;
}

// Maps each element with toJson and keeps list order, which paths like "rows/0" depend on; an
// empty list gives an empty array, which a "*" path then matches with no element.
template <class T, class F> QJsonArray arrayOf(const QList<T> &list, F toJson)
{
    QJsonArray array;
    for (const T &item : list)
        array.append(toJson(item));
    return array;
}

// Lays a ticket check result out under the answer's own keys. The history goes under "history" in
// list order, so "info/history/0" names the first entry the request parsed.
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

// Gift record as the gift screen reads it. status is inserted as a number, not through text(),
// which is why rows compare "gifts/…/status" with 1 or 0 rather than "1" or "0".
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
    // A number here: verifyValues compares it with an integer, and isFilled accepts 0 as filled.
    gift.insert(QStringLiteral("status"), g.status);
    return gift;
}

// Owner row of the ticket list. hztappRestartTime goes in as a number, so the table compares it
// with a double while every other field is text.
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

// Editable owner record with every field passed through text(), so numeric-looking values such as
// update_time arrive as strings and the tests parse them with toLongLong.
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

// A map place. The coordinates come from place.pt and are stored as JSON numbers, so isFilled
// accepts them even when zero.
QJsonObject toJson(const KMPoiInfo &place)
{
    QJsonObject object = textsOf({{"name", place.name}, {"address", place.address}});
    object.insert(QStringLiteral("latitude"), place.pt.latitude);
    object.insert(QStringLiteral("longitude"), place.pt.longitude);
    return object;
}

// Three named texts in one object, for replies whose value has first, second and third members.
// Example: triple("oid", a, "pay_state", b, "pay_time", c) gives {"oid": a, "pay_state": b,
// "pay_time": c}.
QJsonObject triple(const char *a, const QString &first, const char *b, const QString &second,
                   const char *c, const QString &third)
{
    return textsOf({{a, first}, {b, second}, {c, third}});
}

// --- one factory per catalogue operation ---

Operation isOpen()
{
    // Each factory returns a lambda instead of sending at once, so a data row can hold the request
    // unsent and run() decides when it starts. qApp is the context object passed to every request.
    return [](const Finish &done) {
        KMBaseReq::checkTicketReqForIsOpenStateFinishRequest(qApp, [done](const auto &reply) {
            // is_open is kept as text, so the table row compares it with "1" rather than with a
            // number.
            done(reply.ok, reply.message, textsOf({{"is_open", reply.value}}));
        });
    };
}

// Gate list. createTime is inserted unconverted, so it counts as filled whether the request parsed
// it as a number or as non-empty text.
Operation entrances()
{
    return [](const Finish &done) {
        KMBaseReq::ticketEntranceListRequest(qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"gates"_s, arrayOf(reply.value, [](const KMTicketEntrance &g) {
                       QJsonObject gate = textsOf(
                           {{"entranceId", g.entranceId}, {"fairId", g.fairId}, {"name", g.name}});
                       gate.insert(QStringLiteral("createTime"), g.createTime);
                       return gate;
                   })}});
        });
    };
}

// An entrance with only its id set. The gate requests take a whole KMTicketEntrance, but the tests
// choose only the id; an empty QString id passes through unchanged, as cardGatePassesOnce uses.
KMTicketEntrance gate(const QString &entranceId)
{
    KMTicketEntrance entrance;
    entrance.entranceId = entranceId;
    return entrance;
}

// A ticket check. source and refund default to an ordinary gate scan, and refund true turns the
// same call into the deposit payback that depositRefundedAtTheGate uses.
Operation ticketsReview(const QString &ticket, const QString &entranceId,
                        const QString &source = {}, bool refund = false)
{
    // Captures by value because the lambda runs later inside run(), after the factory's arguments
    // are gone.
    return [=](const Finish &done) {
        // The refund card sends the scanned code, the ticket number, back as the bar code.
        KMBaseReq::ticketsReviewReqForTicketNumber(
            ticket, gate(entranceId), source, refund ? ticket : QString(), refund, qApp,
            [done](const auto &reply) {
                // The code is kept whatever ok says, since gateRefusalsCarryTheirCode compares it
                // on refusals and cardGatePassesOnce on the second pass.
                QJsonObject seen{{u"code"_s, reply.code}};
                // "info" is present only when the reply carried a record.
                // gateRefusalsCarryTheirCode checks its presence with contains() for each refusal
                // row.
                if (reply.value)
                    seen.insert(QStringLiteral("info"), toJson(*reply.value));
                done(reply.ok, reply.message, seen);
            });
    };
}

// Check of a merchant or exhibitor code at a gate; only the reply code is kept, which the table
// row expects to be 0.
Operation merchantCode(const QString &code, const QString &entranceId)
{
    return [=](const Finish &done) {
        KMBaseReq::checkSellerExhibitorCode(
            code, gate(entranceId), qApp, [done](const auto &reply) {
                done(reply.ok, reply.message, {{u"code"_s, reply.code}});
            });
    };
}

// Ticket categories in the reply's order, so table rows can address a category by its position.
Operation categories()
{
    return [](const Finish &done) {
        KMBaseReq::checkTicketReqForBlackListFinishRequest(qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"categories"_s, arrayOf(reply.value, [](const KMCheckTicketBlackListModel &c) {
                       return textsOf({{"mCode", c.mCode}, {"mName", c.mName}});
                   })}});
        });
    };
}

// Files a ticket under a category. Count, state and note go as texts, and only the flag and
// message come back.
Operation categorize(const QString &ticket, const QString &count, const QString &state,
                     const QString &note)
{
    return [=](const Finish &done) {
        KMBaseReq::checkTicketReqForCategorizeWithTicket_num(
            ticket, count, state, note, qApp,
            [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

// get "1" asks about turning a ticket into cash and "0" carries it out; turnedToCashIsListed runs
// query, turn, then a query that must fail.
Operation ticketRefund(const QString &ticket, const QString &get)
{
    return [=](const Finish &done) {
        KMBaseReq::ticketRefundWithParamer(
            {{u"ticket_num"_s, ticket}, {u"get"_s, get}}, qApp, [done](const auto &reply) {
                // The value is laid out whether or not ok is set, so a failed call still yields a
                // "data" object, with fields empty or null.
                const KMTurnCashTicket &t = reply.value;
                done(reply.ok, reply.message,
                     {{u"data"_s, textsOf({{"fair_name", t.fairName},
                                           {"contacts_mobile", t.contactsMobile},
                                           {"ticket_price", t.ticketPrice},
                                           {"refund_note", t.refundNote},
                                           {"ticket_num", t.ticketNum}})}});
            });
    };
}

// Always page 1 with 30 rows, so a refund appears here only while it is among the first 30 listed.
Operation refundList(const QString &fairId)
{
    return [=](const Finish &done) {
        KMBaseReq::ticketRefundListWithParamer(
            {{u"fair_id"_s, fairId}, {u"current"_s, u"1"_s}, {u"rowCount"_s, u"30"_s}}, qApp,
            [done](const auto &reply) {
                QJsonObject data = textsOf({{"refund_total", reply.value.refundTotal}});
                data.insert(u"rows"_s, arrayOf(reply.value.rows, [](const KMTurnCashRecordItem &r) {
                                return textsOf({{"ticket_refund_id", r.ticketRefundId},
                                                {"contacts_id", r.contactsId},
                                                {"fair_id", r.fairId},
                                                {"ticket_num", r.ticketNum},
                                                {"ticket_price", r.ticketPrice},
                                                {"create_time", r.createTime},
                                                {"fair_name", r.fairName},
                                                {"contacts_mobile", r.mobile}});
                            }));
                done(reply.ok, reply.message, {{u"data"_s, data}});
            });
    };
}

// The SMS code also comes back in the reply, under "code", which lets grantedGiftShowsHandedOut
// read it without a phone.
Operation giftSmsCode(const QString &phone)
{
    return [=](const Finish &done) {
        KMBaseReq::appGiftSmsCodeReqFor(phone, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, textsOf({{"code", reply.value}}));
        });
    };
}

// giftCode is a ticket number for the scan road, or a phone number together with the code from
// giftSmsCode for the phone road.
Operation userGifts(const QString &giftCode, const QString &smsCode = {})
{
    return [=](const Finish &done) {
        KMBaseReq::userGiftsReqForCode(giftCode, smsCode, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"gifts"_s,
                   arrayOf(reply.value, [](const KMGiftItem &g) { return toJson(g); })}});
        });
    };
}

// Hands out gifts by prize id. The tests pass one id, and a second grant of the same prize must
// fail.
Operation grantGifts(const QString &prizeIds, const QString &giftCode)
{
    return [=](const Finish &done) {
        KMBaseReq::grantGiftsReqPrizeIds(prizeIds, giftCode, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {});
        });
    };
}

// code and state are placed unconverted; the table compares state with the integers 1 and 0.
Operation member(const QString &phone)
{
    return [=](const Finish &done) {
        KMBaseReq::getMemberForPhoneNumber(phone, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {{u"code"_s, reply.code}, {u"state"_s, reply.value}});
        });
    };
}

// count holds the list size, so a row can check how many activities came back without naming each
// one; limited selects the shorter list.
Operation activities(bool limited)
{
    return [=](const Finish &done) {
        KMBaseReq::cutomerReqForActivity(limited, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"count"_s, reply.value.size()},
                  {u"activities"_s, arrayOf(reply.value, [](const KMActivityListModel &a) {
                       return textsOf({{"mId", a.mId},
                                       {"fairtype_id", a.fairtype_id},
                                       {"fair_name", a.fair_name},
                                       {"adcodes", a.adcodes}});
                   })}});
        });
    };
}

// The fair type name and icon of the ticket's fair, taken from the reply pair's first and second.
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

// The fair's owner list for one page. With a ticket number given, the tests expect that ticket's
// owner as owners/0.
Operation myTickets(const QString &fairId, const QString &ticket, int page)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForMyTicketListWithFair_id(
            fairId, ticket, page, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{u"page_total"_s, reply.value.pageTotal},
                      {u"page_size"_s, reply.value.pageSize},
                      {u"owners"_s, arrayOf(reply.value.list,
                                            [](const KMCustomerModel &c) { return toJson(c); })}});
            });
    };
}

// Registers a ticket from the form that registration() builds. The returned super_id is what
// prepay later sends as ticket_id.
Operation addTicket(const QVariantMap &form)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicketAddWithParamer(form, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 textsOf({{"super_id", reply.value.superId},
                          {"fair_id", reply.value.fairId},
                          {"ticket_num", reply.value.ticketNum},
                          {"ticket_price", reply.value.ticketPrice}}));
        });
    };
}

// Same form as addTicket, sent through the new-customer request; the ticket id and fair id come
// back from the reply pair.
Operation newCustomer(const QVariantMap &form)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForNewCustomerWithParamer(form, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 textsOf({{"ticket_id", reply.value.first}, {"fair_id", reply.value.second}}));
        });
    };
}

// Asks for a deposit QR code. The fair is always kFair and the channel always "1"; pay_party is
// chosen by the caller.
Operation prepay(const QString &ticketId, const QString &payParty)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicketPrepayCodeWithParamer(
            {{u"method"_s, QStringLiteral("sorvan.erp.appticket.owner_prepay")},
             {u"fair_id"_s, kFair},
             {u"ticket_id"_s, ticketId},
             {u"pay_party"_s, payParty},
             {u"channel"_s, u"1"_s}},
            qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     textsOf({{"qr_code", reply.value.first}, {"order_id", reply.value.second}}));
            });
    };
}

// Renews the QR code of an order. paidDepositShowsPaid expects a new order id back, different from
// the one it passed in.
Operation refreshQr(const QString &orderId, const QString &payParty)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForTicketPrepayCodeRefreshWithParamer(
            {{u"method"_s, QStringLiteral("sorvan.erp.appticket.refresh_qrcode")},
             {u"order_id"_s, orderId},
             {u"pay_party"_s, payParty}},
            qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     textsOf({{"qr_code", reply.value.first}, {"order_id", reply.value.second}}));
            });
    };
}

// orderIds is a comma-joined list; paidDepositShowsPaid expects the answer to describe the last
// order in it.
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

// Settles the deposit of a ticket id within kFair; the reply fields are laid out through triple.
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

// Cancels by ticket number, not by super_id; it must fail once the ticket is paid or already
// cancelled.
Operation cancelPay(const QString &ticket)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForCancelTicketWithTicket_no(
            ticket, qApp, [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

// Two lists: gift activities under "activities" and channel types under "types", each type with
// its own channel list.
Operation channels()
{
    return [](const Finish &done) {
        KMBaseReq::customerReqForChannelFinishRequest(qApp, [done](const auto &reply) {
            // A named lambda because every channel type carries a nested list that needs its own
            // arrayOf.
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
                 {{u"activities"_s, arrayOf(reply.value.first,
                                            [](const KMGiftActivityModel &a) {
                                                return textsOf(
                                                    {{"mId", a.mId},
                                                     {"activity_name", a.activity_name},
                                                     {"activity_note", a.activity_note}});
                                            })},
                  {u"types"_s, arrayOf(reply.value.second, type)}});
        });
    };
}

// Paging in steps of 30, with the page sent as decimal text, so page 2 becomes "2".
Operation sources(int page)
{
    return [=](const Finish &done) {
        KMBaseReq::getChannelTypesWithParamer(
            {{u"current"_s, QString::number(page)}, {u"rowCount"_s, u"30"_s}}, qApp,
            [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{u"sources"_s, arrayOf(reply.value, [](const SVSourceItem &s) {
                           return textsOf({{"sourceId", s.sourceId}, {"name", s.name}});
                       })}});
            });
    };
}

// Same paging as sources, for the channels of one type id.
Operation sourceChannels(const QString &typeId, int page)
{
    return [=](const Finish &done) {
        KMBaseReq::getChannelItemsWithParamer(
            {{u"current"_s, QString::number(page)},
             {u"type_id"_s, typeId},
             {u"rowCount"_s, u"30"_s}},
            qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{u"channels"_s, arrayOf(reply.value, [](const SVChannelItem &c) {
                           return textsOf({{"channelId", c.channelId},
                                           {"typeId", c.typeId},
                                           {"channelCode", c.channelCode},
                                           {"name", c.name}});
                       })}});
            });
    };
}

// Binds a virtual number to a phone; the bindId and platform it returns are the two inputs
// releaseVirtualNumber needs.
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

// Releases a binding; flag carries the reply value, which virtualNumberIsReleasedOnce expects true
// once and false the second time.
Operation releaseVirtualNumber(const QString &bindId, const QString &platform)
{
    return [=](const Finish &done) {
        KMBaseReq::unBindVirtualNumForId(bindId, platform, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {{u"flag"_s, reply.value}});
        });
    };
}

// An empty object when the reply has no record, so every path in the table then fails
// verifyFields.
Operation ownerRecord(const QString &contactsId)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForGetUserInfo(contactsId, qApp, [done](const auto &reply) {
            // reply.value is tested before it is dereferenced because the reply may carry no
            // record.
            done(reply.ok, reply.message, reply.value ? toJson(*reply.value) : QJsonObject());
        });
    };
}

// The change map must hold contacts_id; ownerRecordChangeReadsBack adds it before every call.
Operation changeOwner(const QVariantMap &change)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForUpdateUserInfo(
            change, qApp, [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

// The option lists are placed under their keys unchanged, so the table compares whole arrays,
// element order included.
Operation optionLists()
{
    return [](const Finish &done) {
        KMBaseReq::customerReqForUserInfoPublicConfigWithFinishBlock(
            qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{u"age_group"_s, reply.value.ageGroup},
                      {u"house_term"_s, reply.value.houseTerm},
                      {u"progress"_s, reply.value.progress},
                      {u"urgent"_s, reply.value.urgent},
                      {u"sex"_s, reply.value.sex}});
            });
    };
}

// Community search by key and page number; results keep their order, and tests read communities/0.
Operation communities(const QString &key, int page)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForGardenSearch(key, page, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"communities"_s, arrayOf(reply.value, [](const KMGardenModel &g) {
                       return textsOf({{"mId", g.mId},
                                       {"name", g.name},
                                       {"addr", g.addr},
                                       {"area_code_name", g.area_code_name},
                                       {"jp", g.jp}});
                   })}});
        });
    };
}

// Adds a community by name, address and point text; only the new id comes back, and a second add
// with the same name must fail.
Operation addCommunity(const QString &name, const QString &addr, const QString &point)
{
    return [=](const Finish &done) {
        KMBaseReq::customerReqForGardenAdd(name, addr, point, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, textsOf({{"id", reply.value.mId}}));
        });
    };
}

// Reverse look-up: the two doubles are braced into the coordinate argument, latitude first.
Operation nearby(double latitude, double longitude)
{
    return [=](const Finish &done) {
        KMBaseReq::other_requestForPoiSearchWithLocationCoorDinate(
            {latitude, longitude}, qApp, [done](const auto &reply) {
                // places and city are always present; city passes through text(), so a missing
                // city is null and fails the table's filled check.
                QJsonObject seen{
                    {u"places"_s,
                     arrayOf(reply.value.places, [](const KMPoiInfo &p) { return toJson(p); })},
                    {u"city"_s, text(reply.value.city)}};
                // "current" is inserted only when the reply has a current place, so "current/name"
                // in the table asserts that one was returned.
                if (reply.value.current)
                    seen.insert(QStringLiteral("current"), toJson(*reply.value.current));
                done(reply.ok, reply.message, seen);
            });
    };
}

// Keyword search within a city; count is handed to the request unchanged.
Operation searchPlaces(const QString &city, const QString &keyword, int count)
{
    return [=](const Finish &done) {
        KMBaseReq::other_requestforSearchWithCity(
            city, keyword, count, qApp, [done](const auto &reply) {
                done(reply.ok, reply.message,
                     {{u"places"_s,
                       arrayOf(reply.value, [](const KMPoiInfo &p) { return toJson(p); })}});
            });
    };
}

// The follow-up and bus records laid out under the answer's own keys, so
// that the tables name the fields the sandbox must send.
QJsonObject toJson(const KMVisitItemInfo &v)
{
    // A follow-up item. visit_num, send_time, ticket_type and fair_time_data go in unconverted;
    // attendingOwnerIsOnTheBusList reads fair_time_data as an array of objects with a "value".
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

// Maps the member fields to the answer's keys; for example patchId becomes "my_userid" and otherId
// becomes "other_userid", which the helper tests compare.
QJsonObject toJson(const KMAssignMember &m)
{
    return textsOf({{"id", m.mermberId},
                    {"fair_id", m.fairId},
                    {"my_userid", m.patchId},
                    {"other_userid", m.otherId},
                    {"employee_name", m.mermberName},
                    {"idno", m.numberId}});
}

// A bus line by id and pick-up name.
QJsonObject toJson(const KMBusLine &l)
{
    return textsOf({{"id", l.lineId}, {"pick_name", l.pickName}});
}

// The drawn winner. jianpiao_state, time and order_count are inserted unconverted, so they count
// as filled even when numeric.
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

// A bus passenger row. is_arrive and send_time are inserted unconverted; the rest pass through
// text().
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

// The follow-up items sit under "data" next to count, which gives the path "data/data/0" used by
// the tables and tests.
QJsonObject toJson(const KMVisitLocker &l)
{
    return {{u"data"_s, arrayOf(l.items, [](const KMVisitItemInfo &v) { return toJson(v); })},
            {u"count"_s, l.count}};
}

// Overload set that turns any reply value into JSON: text for a QString, toJson for a record, and
// an array of toJson results for a list; partial ordering picks the QList overload over the
// generic one for lists.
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

// Function pointer type of requests that take only a parameter map; raw deduces T from the pointer
// it is given.
template <class T>
using ParamsRequest = void (*)(const QVariantMap &, QObject *, KMFinishResultBlock<T>);

// Wraps any map-only request, placing the value under "data". For example, a text reply such as
// the SMS content becomes {"data": "<text>"}.
template <class T> Operation raw(ParamsRequest<T> request, const QVariantMap &params)
{
    return [=](const Finish &done) {
        request(params, qApp, [done](const KMReply<T> &reply) {
            done(reply.ok, reply.message, {{u"data"_s, seenValue(reply.value)}});
        });
    };
}

// own chooses between the caller's own follow-up list and another member's, which the data rows
// select with visit_other and other_user_id.
Operation visitInfo(const QVariantMap &params, bool own)
{
    return [=](const Finish &done) {
        KMBaseReq::getVisitInfoWithWithParamer(
            params, own, qApp, [done](const KMReply<KMVisitLocker> &reply) {
                done(reply.ok, reply.message, {{u"data"_s, toJson(reply.value)}});
            });
    };
}

// Function pointer type of requests that take only a fair id.
template <class T> using FairRequest = void (*)(const QString &, QObject *, KMFinishResultBlock<T>);

// Like raw, for fair-only requests; the result also sits under "data".
template <class T> Operation byFair(FairRequest<T> request, const QString &fairId)
{
    return [=](const Finish &done) {
        request(fairId, qApp, [done](const KMReply<T> &reply) {
            done(reply.ok, reply.message, {{u"data"_s, seenValue(reply.value)}});
        });
    };
}

// Removes a helper by id; flag carries the reply value, and a second removal must fail with it
// false.
Operation removeHelper(const QString &id)
{
    return [=](const Finish &done) {
        KMBaseReq::deletePatchedMemberWithMemberId(id, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message, {{u"flag"_s, reply.value}});
        });
    };
}

// Records a visit to a drawn winner; only the flag and message come back.
Operation recordWinner(const QVariantMap &params)
{
    return [=](const Finish &done) {
        KMBaseReq::setFairWinWithParamer(
            params, qApp, [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

// Fairs with bus service, requested with an empty parameter map; each fair keeps its dateItems in
// the reply's order.
Operation busFairs()
{
    return [](const Finish &done) {
        KMBaseReq::getPickCarFairListWithParamer({}, qApp, [done](const auto &reply) {
            done(reply.ok, reply.message,
                 {{u"fairs"_s, arrayOf(reply.value, [](const KMFairItem &f) {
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

// Passengers of one pick-up day, page 1 of 30. day must be a date value taken from busFairs'
// dateItems, as attendingOwnerIsOnTheBusList does.
Operation busOwners(const QString &day)
{
    return [=](const Finish &done) {
        KMBaseReq::getBusCustomersWithParamer(
            {{u"current"_s, u"1"_s},
             {u"rowCount"_s, u"30"_s},
             {u"fair_id"_s, kFair},
             {u"time"_s, day}},
            qApp, [done](const KMReply<std::pair<QList<KMBusCustomer>, QString>> &reply) {
                done(reply.ok, reply.message,
                     {{u"rows"_s, seenValue(reply.value.first)},
                      {u"pick_name"_s, text(reply.value.second)}});
            });
    };
}

// Version check; the three texts are laid out through triple.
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

// Uploads the push registration id; only the flag and message come back.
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
            // A numeric segment indexes only when the current value is an array; on anything else
            // it is looked up as an object key of that text.
            const int index = part.toInt(&isIndex);
            if (part == QLatin1String("*")) {
                // "*" on a non-array yields nothing, because toArray() of an object or scalar is
                // empty; the path then ends with no values, which verifyFields reports as "no
                // element".
                for (const QJsonValue &element : value.toArray())
                    next.append(element);
            } else if (value.isArray() && isIndex) {
                // An index past the end gives Undefined from QJsonArray::at, which isFilled
                // rejects and verifyValues prints as a mismatch.
                next.append(value.toArray().at(index));
            } else {
                // A missing key, or a key asked of a scalar, gives Undefined instead of dropping
                // the entry, so each non-"*" segment keeps exactly one value per input.
                next.append(value.toObject().value(part));
            }
        }
        // The next level replaces the current one only once all values have taken the same
        // segment.
        level = next;
    }
    return level;
}

// Demands exactly one value: a "*" path matching two elements, or none, gives Undefined, so
// expected tables name single elements by index.
QJsonValue valueAt(const QJsonValue &root, const QString &path)
{
    const QList<QJsonValue> values = valuesAt(root, path);
    return values.size() == 1 ? values.first() : QJsonValue(QJsonValue::Undefined);
}

// A field a screen can show: a non-empty text, a number or a flag.
bool isFilled(const QJsonValue &value)
{
    // null, Undefined, "", arrays and objects are rejected, while 0 and false count as filled,
    // since a screen can show them.
    return (value.isString() && !value.toString().isEmpty()) || value.isDouble() || value.isBool();
}

QString compact(const QJsonValue &value)
{
    // QJsonDocument holds only an array or an object, so the value is wrapped first; the text "x"
    // prints as ["x"].
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// Example: each("info/", {"a", "b"}) gives "info/a" and "info/b"; the prefix carries its own
// trailing slash.
QStringList each(const QString &prefix, const QStringList &fields)
{
    QStringList paths;
    for (const QString &field : fields)
        paths << prefix + field;
    return paths;
}

} // namespace

// Lets QTest::addColumn<Operation> and QFETCH store the std::function in a data row.
Q_DECLARE_METATYPE(Operation)

// Every operation of the request catalogue, through the app's real HTTPS
// stack, against the sandbox process: each answers, and with the fields the
// screens read.
class TestSandboxCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // Starts the sandbox, installs the fakes and signs in; a failure here skips every test
    // function.
    void initTestCase();
    void cleanupTestCase();
    // Runs after each test function and fails it if a session-end alert was recorded.
    void cleanup();

    // Reads first: the demo data as shipped.
    void everyOperationAnswers_data();
    // Table-driven: each row is one operation with the paths it must fill and the values it must
    // return.
    void everyOperationAnswers();
    void gateRefusalsCarryTheirCode_data();
    void gateRefusalsCarryTheirCode();

    // What the screens rely on the server to remember.
    void checkedTicketShowsAsCheckedOnTheSecondScan();
    // The second pass of the same card must be refused with its own code.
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
    // Starts the operation and waits up to kWaitMs; never fails on its own, leaving that to the
    // caller through done and ok.
    Report run(const Operation &operation);
    // Each path must match at least one value, and every match must be filled as isFilled defines
    // it.
    void verifyFields(const QJsonObject &seen, const QStringList &paths);
    // Each key of expected is a path that must resolve to one value equal to the given one.
    void verifyValues(const QJsonObject &seen, const QJsonObject &expected);
    // The new-owner form for kFair; an empty ticket asks for an electronic ticket.
    QVariantMap registration(const QString &ticket, const QString &phone,
                             const QString &payState) const;

    // Directory for the sandbox's state, handed to start(); QTemporaryDir removes it when the test
    // object is destroyed.
    QTemporaryDir m_state;
    SandboxProcess m_sandbox;
    // In-memory settings store, installed as the app's instance in initTestCase and removed in
    // cleanupTestCase.
    platform::MemorySettingsStore m_settings;
    // In-memory secure store, installed and removed together with the settings store.
    testsupport::MemorySecureStore m_secure;
    FailingDelegate m_delegate;
    // Handed to IDNetWorking before any request, so every request in the run goes through this
    // manager.
    QNetworkAccessManager m_network;
    // Seconds at the start of the run, the lower bound for times the server stamps during it, such
    // as c_time and update_time.
    qint64 m_startSeconds = 0;
};

void TestSandboxCatalogue::initTestCase()
{
    // Taken before the sandbox starts, so any server timestamp written during the run is at least
    // this value.
    m_startSeconds = QDateTime::currentSecsSinceEpoch();
    QVERIFY(m_state.isValid());
    // The map key flag makes the sandbox accept kMapKey, which the map look-ups later send through
    // config.mapKey.
    QVERIFY2(m_sandbox.start(m_state.path(), {QStringLiteral("--map-key"), kMapKey}),
             qPrintable(m_sandbox.error()));
    // The stores and delegate go in before resetErpState and before the first request, so that no
    // request runs without them.
    platform::SettingsStore::setInstance(&m_settings);
    platform::SecureStore::setInstance(&m_secure);
    setKemoDelegate(&m_delegate);
    resetErpState();
    IDNetWorking::setNetworkAccessManager(&m_network);
    // The ERP host, the CA bundle that lets HTTPS trust the sandbox's certificate, and the map
    // base all point at the sandbox.
    KMAppConfig config;
    config.erpHost = m_sandbox.host();
    config.caBundlePath = m_sandbox.caPath();
    config.mapBase = QStringLiteral("https://") + m_sandbox.host();
    config.mapKey = kMapKey;
    KMAppConfig::setCurrent(config);

    // The user object holds the credentials before sign-in starts.
    kemoUser()->setAccount(kAccount);
    kemoUser()->setPassword(kPassword);
    // Log position taken before the code request, so smsCode reads only a code logged after it
    // rather than one left from an earlier sign-in.
    const qsizetype mark = m_sandbox.logMark();
    Report code;
    // The local Report is filled through the reference the callback captured;
    // QTRY_VERIFY_WITH_TIMEOUT processes events until done turns true.
    KMBaseReq::loginReqForPhoneCodeWithAccount(kAccount, kPassword, qApp,
                                               [&code](const auto &reply) {
                                                   code = {true, reply.ok, reply.message, {}};
                                               });
    QTRY_VERIFY_WITH_TIMEOUT(code.done, kWaitMs);
    QVERIFY2(code.ok, qPrintable(code.msg));
    Report signedIn;
    // Second step: the password as MD5Hash, the SMS code read from the sandbox's log since the
    // mark, and the device IP address.
    KMBaseReq::loginReqForLoginWithParamer({{u"account"_s, kAccount},
                                            {u"password"_s, MD5Hash(kPassword)},
                                            {u"smscode"_s, m_sandbox.smsCode(kAccount, mark)},
                                            {u"ip"_s, KMBaseReq::getIPAddress()}},
                                           qApp, [&signedIn](const auto &reply) {
                                               signedIn = {true, reply.ok, reply.message, {}};
                                           });
    QTRY_VERIFY_WITH_TIMEOUT(signedIn.done, kWaitMs);
    QVERIFY2(signedIn.ok, qPrintable(signedIn.msg));
    // A non-empty session key shows the login reply was taken in by the user object; every request
    // after this relies on it.
    QVERIFY(!kemoUser()->skey().isEmpty());
}

void TestSandboxCatalogue::cleanupTestCase()
{
    // Tears down in the reverse order of initTestCase, then requires the sandbox to stop with
    // result 0.
    resetErpState();
    setKemoDelegate(nullptr);
    platform::SecureStore::setInstance(nullptr);
    platform::SettingsStore::setInstance(nullptr);
    QCOMPARE(m_sandbox.stop(), 0);
}

void TestSandboxCatalogue::cleanup()
{
    // Checks the delegate after each test function and fails that function with the joined titles
    // if any session-end alert was recorded.
    QVERIFY2(m_delegate.sessionEnds.isEmpty(), qPrintable(m_delegate.sessionEnds.join(u',')));
}

// Waits for one operation and returns a copy of whatever its callback wrote into the shared
// report.
Report TestSandboxCatalogue::run(const Operation &operation)
{
    // Shared, so that an answer after the wait gave up writes nowhere harmful.
    auto report = std::make_shared<Report>();
    operation([report](bool ok, const QString &msg, const QJsonObject &seen) {
        *report = {true, ok, msg, seen};
    });
    // qWaitFor keeps processing events while it waits, which lets the network replies and
    // callbacks run; on timeout done stays false.
    if (!QTest::qWaitFor([&] { return report->done; }, kWaitMs))
        report->msg = QStringLiteral("no answer");
    return *report;
}

void TestSandboxCatalogue::verifyFields(const QJsonObject &seen, const QStringList &paths)
{
    // Paths are checked in the order given; the messages name the path and, for a bad value, its
    // compact JSON.
    for (const QString &path : paths) {
        const QList<QJsonValue> values = valuesAt(seen, path);
        // An empty list means a "*" ran over an empty or missing array, so a "*" path also
        // requires at least one element.
        QVERIFY2(!values.isEmpty(), qPrintable(path + QStringLiteral(": no element")));
        for (const QJsonValue &value : values)
            QVERIFY2(isFilled(value), qPrintable(path + QStringLiteral(": ") + compact(value)));
    }
}

void TestSandboxCatalogue::verifyValues(const QJsonObject &seen, const QJsonObject &expected)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // Equality is strict on JSON type: the text "1" does not equal the number 1, so expected
        // values must match the type each factory writes.
        const QJsonValue actual = valueAt(seen, it.key());
        QVERIFY2(actual == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ") + compact(actual) +
                            QStringLiteral(" != ") + compact(it.value())));
    }
}

// Fills the form as the new-owner screen does; paper is "1" with a ticket number and "2" without
// one.
QVariantMap TestSandboxCatalogue::registration(const QString &ticket, const QString &phone,
                                               const QString &payState) const
{
    // As the new-owner form fills it; an electronic ticket may go without a number.
    QVariantMap form{{u"fair_id"_s, kFair},
                     {u"owner_name"_s, QStringLiteral("新业主")},
                     {u"owner_phone"_s, phone},
                     {u"ticket_address"_s, QStringLiteral("杭州国际博览中心")},
                     {u"method"_s, QStringLiteral("sorvan.erp.super.add_super_ticket")},
                     {u"pay_state"_s, payState},
                     {u"channel_type"_s, u"31"_s},
                     {u"channel_code"_s, u"XQ3101"_s},
                     {u"paper"_s, ticket.isEmpty() ? u"2"_s : u"1"_s},
                     {u"channel_activity_id"_s, u"41"_s}};
    // ticket_no is left out entirely for an electronic ticket instead of being sent empty.
    if (!ticket.isEmpty())
        form.insert(QStringLiteral("ticket_no"), ticket);
    return form;
}

// Three columns: the operation, the paths that must be filled, and the exact values some of them
// must hold.
void TestSandboxCatalogue::everyOperationAnswers_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QStringList>("filled");
    QTest::addColumn<QJsonObject>("expected");

    const QStringList visitItem = each(
        u"data/data/0/"_s, {u"id"_s, u"fair_id"_s, u"contacts_id"_s, u"visit_num"_s, u"send_time"_s,
                            u"contacts_name"_s, u"contacts_mobile"_s, u"ticket_num"_s,
                            u"ticket_type"_s, u"ticket_type_name"_s, u"fair_time_data/*/value"_s});
    // Paths over every assigned member, for both member lists below.
    const QStringList assignment =
        each(u"data/*/"_s, {u"id"_s, u"fair_id"_s, u"my_userid"_s, u"other_userid"_s,
                            u"employee_name"_s, u"idno"_s});

    // Sign-in life cycle (sign-in itself is initTestCase)
    QTest::newRow("appticket.lastest_version")
        << versionCheck()
        << QStringList{u"client_version"_s, u"client_download"_s, u"client_upremark"_s}
        << QJsonObject{};
    // Only the flag is checked, since the request returns no value.
    QTest::newRow("appticket.setregid")
        << uploadRegid(u"190e35f7e0a"_s) << QStringList{} << QJsonObject{};

    // Gates, tickets and gifts
    QTest::newRow("scene.is_open")
        << isOpen() << QStringList{u"is_open"_s} << QJsonObject{{u"is_open"_s, u"1"_s}};
    // The first gate must belong to kFair; every gate's fields must be filled.
    QTest::newRow("appticket.ticket_entrance_list")
        << entrances()
        << each(u"gates/*/"_s, {u"entranceId"_s, u"fairId"_s, u"name"_s, u"createTime"_s})
        << QJsonObject{{u"gates/0/fairId"_s, kFair}};
    // An ordinary check at entrance "11": code 0, every ticket and history field filled, and the
    // gift details as in the demo data.
    QTest::newRow("scene.tickets_review")
        << ticketsReview(u"KM26030002"_s, u"11"_s)
        << each(u"info/"_s, {u"ticket_num"_s, u"contacts_mobile"_s, u"contacts_name"_s,
                             u"contacts_state"_s, u"fair_name"_s, u"ticket_price"_s,
                             u"fairtype_id"_s, u"ticket_type"_s, u"ticket_name"_s, u"gift_num"_s,
                             u"gift_name_str"_s, u"ticket_state"_s, u"refund_deposit"_s}) +
               each(u"info/history/*/"_s,
                    {u"mId"_s, u"fair_id"_s, u"ticket_num"_s, u"c_time"_s, u"source"_s,
                     u"update_uid"_s, u"contacts_id"_s, u"refund_deposit"_s})
        << QJsonObject{{u"code"_s, 0},
                       {u"info/ticket_state"_s, u"1"_s},
                       {u"info/ticket_price"_s, u"20"_s},
                       {u"info/gift_num"_s, u"1"_s},
                       {u"info/gift_name_str"_s, u"收纳箱"_s}};
    // A check that fails: the result screen shows why.
    QTest::newRow("scene.tickets_review, not valid yet")
        << ticketsReview(u"KM26030015"_s, u"11"_s)
        << QStringList{u"info/ticket_state_note"_s, u"info/contacts_name"_s}
        << QJsonObject{{u"code"_s, 0}, {u"info/ticket_state"_s, u"0"_s}};
    // A merchant code at entrance "13" passes with code 0.
    QTest::newRow("appticket.checkSellerExhibitorCode")
        << merchantCode(u"SJ30100001"_s, u"13"_s) << QStringList{} << QJsonObject{{u"code"_s, 0}};
    // Index 4 needs at least five categories; the first must carry the given name.
    QTest::newRow("scene.blacklist_type")
        << categories() << each(u"categories/*/"_s, {u"mCode"_s, u"mName"_s})
        << QJsonObject{{u"categories/0/mName"_s, u"正常票"_s}, {u"categories/4/mCode"_s, u"4"_s}};
    // Files a demo ticket under category state "2" with a note; only ok is checked.
    QTest::newRow("scene.tickets_review_categorize")
        << categorize(u"KM26030003"_s, u"1"_s, u"2"_s, u"黄牛倒票"_s) << QStringList{}
        << QJsonObject{};
    // Only the query, get "1", so the ticket stays available for turnedToCashIsListed, which uses
    // a different ticket anyway.
    QTest::newRow("scene.ticket_refund query")
        << ticketRefund(u"KM26030010"_s, u"1"_s)
        << each(u"data/"_s, {u"fair_name"_s, u"contacts_mobile"_s, u"ticket_price"_s,
                             u"refund_note"_s, u"ticket_num"_s})
        << QJsonObject{{u"data/ticket_num"_s, u"KM26030010"_s}};
    // Each listed refund must be filled; the total must be present as non-empty text.
    QTest::newRow("scene.ticket_refund_list")
        << refundList(kFair)
        << each(u"data/rows/*/"_s,
                {u"ticket_refund_id"_s, u"contacts_id"_s, u"fair_id"_s, u"ticket_num"_s,
                 u"ticket_price"_s, u"create_time"_s, u"fair_name"_s, u"contacts_mobile"_s}) +
               QStringList{u"data/refund_total"_s}
        << QJsonObject{};
    // The gift SMS code must come back non-empty.
    QTest::newRow("appgift.app_gift_code")
        << giftSmsCode(u"13900000010"_s) << QStringList{u"code"_s} << QJsonObject{};
    // Scan road with a ticket number: the third gift must already be handed out, with its time of
    // collection.
    QTest::newRow("appgift.getUserGifts")
        << userGifts(u"KM26030001"_s)
        << each(u"gifts/*/"_s, {u"prizeId"_s, u"fairId"_s, u"giftId"_s, u"erpGiftId"_s,
                                u"giftName"_s, u"giftNum"_s, u"giftImg"_s, u"sourceTitle"_s,
                                u"status"_s, u"statusName"_s, u"startTime"_s, u"endTime"_s})
        << QJsonObject{{u"gifts/2/status"_s, 1}, {u"gifts/2/getTime"_s, u"2026-03-20 10:05"_s}};
    // state compares as an integer, 1 for this phone and 0 for the next two.
    QTest::newRow("appticket.get_member suspect")
        << member(u"13900000004"_s) << QStringList{} << QJsonObject{{u"state"_s, 1}};
    QTest::newRow("appticket.get_member ordinary owner")
        << member(u"13900000001"_s) << QStringList{} << QJsonObject{{u"state"_s, 0}};
    // A phone the server does not know still answers ok, with state 0.
    QTest::newRow("appticket.get_member unknown phone")
        << member(u"13712340000"_s) << QStringList{} << QJsonObject{{u"state"_s, 0}};

    // Ticket sale, deposits, channels
    QTest::newRow("appticket.get_fair")
        << activities(false)
        << each(u"activities/*/"_s, {u"mId"_s, u"fairtype_id"_s, u"fair_name"_s, u"adcodes"_s})
        << QJsonObject{{u"count"_s, 3}};
    // limited asks for the shorter list: two activities instead of three.
    QTest::newRow("appticket.get_fair limited")
        << activities(true) << each(u"activities/*/"_s, {u"mId"_s, u"fair_name"_s})
        << QJsonObject{{u"count"_s, 2}};
    QTest::newRow("appticket.ticket_fair_info")
        << ticketType(u"KM26030001"_s) << QStringList{u"fairtype_name"_s, u"ico_url"_s}
        << QJsonObject{};
    // Page 1 of kFair's owners with no ticket filter, expecting 8 per page.
    QTest::newRow("appticket.my_ticket_list")
        << myTickets(kFair, QString(), 1)
        << QStringList{u"page_total"_s, u"page_size"_s} +
               each(u"owners/*/"_s, {u"mId"_s, u"fair_id"_s, u"contacts_id"_s, u"ticket_num"_s,
                                     u"contacts_name"_s, u"contacts_mobile"_s, u"send_time"_s,
                                     u"fairtype_id"_s, u"ico_url"_s, u"ticket_address"_s,
                                     u"fair_str"_s, u"s_employee_dep"_s, u"hztappRestartTime"_s})
        << QJsonObject{{u"page_size"_s, 8}, {u"owners/0/hztappRestartTime"_s, 1767225600.0}};
    // Registration through the new-customer request, with pay state "0".
    QTest::newRow("new customer (caller's method)")
        << newCustomer(registration(u"KM26038101"_s, u"13712348101"_s, u"0"_s))
        << QStringList{u"ticket_id"_s, u"fair_id"_s} << QJsonObject{{u"fair_id"_s, kFair}};
    // Only the first channel type's channels are checked for filled fields.
    QTest::newRow("super.get_channel")
        << channels()
        << each(u"activities/*/"_s, {u"mId"_s, u"activity_name"_s}) +
               each(u"types/*/"_s, {u"mId"_s, u"name"_s}) +
               each(u"types/0/channels/*/"_s, {u"mId"_s, u"name"_s, u"channel_code"_s})
        << QJsonObject{};
    QTest::newRow("channel.sel_channel_type")
        << sources(1) << each(u"sources/*/"_s, {u"sourceId"_s, u"name"_s}) << QJsonObject{};
    // Type "32" must return its own channels.
    QTest::newRow("channel.sel_channel_list")
        << sourceChannels(u"32"_s, 1)
        << each(u"channels/*/"_s, {u"channelId"_s, u"typeId"_s, u"channelCode"_s, u"name"_s})
        << QJsonObject{{u"channels/0/typeId"_s, u"32"_s}};
    // Both lists hold more than a page of 30: load-more brings the rest.
    QTest::newRow("channel.sel_channel_type, second page")
        << sources(2) << each(u"sources/*/"_s, {u"sourceId"_s, u"name"_s})
        << QJsonObject{{u"sources/0/sourceId"_s, u"61"_s}, {u"sources/3/sourceId"_s, u"64"_s}};
    // Type "34" page 2 must start and go on with the given channel ids.
    QTest::newRow("channel.sel_channel_list, second page")
        << sourceChannels(u"34"_s, 2)
        << each(u"channels/*/"_s, {u"channelId"_s, u"typeId"_s, u"channelCode"_s, u"name"_s})
        << QJsonObject{{u"channels/0/channelId"_s, u"3431"_s},
                       {u"channels/4/channelId"_s, u"3435"_s}};

    // Owner records and communities
    QTest::newRow("xiaoqu.get_owner_main_info")
        << ownerRecord(u"1001"_s)
        << QStringList{u"contacts_name"_s,
                       u"contacts_mobile"_s,
                       u"state"_s,
                       u"sex"_s,
                       u"age"_s,
                       u"marry"_s,
                       u"car"_s,
                       u"lover"_s,
                       u"residence"_s,
                       u"custom_location"_s,
                       u"mail_addr"_s,
                       u"contacts_id"_s,
                       u"xiaoqu_id"_s,
                       u"xiaoqu_name"_s,
                       u"xiaoqu_addr"_s,
                       u"map_point"_s,
                       u"submit_house_time"_s,
                       u"get_house"_s,
                       u"floor"_s,
                       u"stage"_s,
                       u"plan_time"_s,
                       u"zhu_time"_s,
                       u"progress_str"_s,
                       u"city_code"_s,
                       u"city_name"_s,
                       u"update_time"_s,
                       u"update_uid"_s,
                       u"employee_name"_s,
                       u"urgent"_s}
        // Dates and the last change as Unix seconds: the form reads them so.
        << QJsonObject{{u"submit_house_time"_s, u"1759320000"_s},
                       {u"update_time"_s, u"1767579600"_s}};
    // The form turns a picked text back into its code by fixed tables, so
    // the lists must be those tables' texts.
    QTest::newRow("xiaoqu.get_pub_data")
        << optionLists() << QStringList{}
        << QJsonObject{{u"age_group"_s,
                        QJsonArray{u"10-20"_s, u"21-30"_s, u"31-40"_s, u"41-50"_s, u"50岁以上"_s}},
                       {u"house_term"_s, QJsonArray{u"一期"_s, u"二期"_s, u"三期"_s, u"四期"_s,
                                                    u"五期"_s, u"六期"_s, u"七期"_s, u"八期"_s}},
                       {u"urgent"_s, QJsonArray{u"不急"_s, u"一般"_s, u"紧急"_s, u"非常紧急"_s}},
                       {u"sex"_s, QJsonArray{u"男"_s, u"女"_s}},
                       {u"progress"_s, QJsonArray{QJsonObject{{u"1"_s, u"未开始"_s}},
                                                  QJsonObject{{u"2"_s, u"设计阶段"_s}},
                                                  QJsonObject{{u"3"_s, u"硬装施工"_s}},
                                                  QJsonObject{{u"4"_s, u"软装采购"_s}},
                                                  QJsonObject{{u"5"_s, u"已完工"_s}}}}};
    // A search key that must put the given community first.
    QTest::newRow("xiaoqu.get_sel_list")
        << communities(u"cy"_s, 1)
        << each(u"communities/*/"_s, {u"mId"_s, u"name"_s, u"addr"_s, u"area_code_name"_s, u"jp"_s})
        << QJsonObject{{u"communities/0/name"_s, u"翠苑一区"_s}};

    // Follow-ups and buses
    QTest::newRow("appvisit.get_locker")
        << visitInfo({{u"fair_id"_s, kFair}}, true) << visitItem + QStringList{u"data/count/3"_s}
        << QJsonObject{};
    // Another member's list, chosen by visit_other and other_user_id with own false.
    QTest::newRow("appvisit.get_locker_new")
        << visitInfo(
               {{u"fair_id"_s, kFair}, {u"visit_other"_s, u"1"_s}, {u"other_user_id"_s, u"102"_s}},
               false)
        << visitItem << QJsonObject{};
    // The SMS text for a state, way and bus line, returned as plain text under "data".
    QTest::newRow("appvisit.get_msg_content")
        << raw(KMBaseReq::getVisitSMSWithParamer, {{u"fair_id"_s, kFair},
                                                   {u"state"_s, u"2"_s},
                                                   {u"way"_s, u"5"_s},
                                                   {u"pick_car_id"_s, u"71"_s}})
        << QStringList{u"data"_s} << QJsonObject{};
    // Bus lines of kFair, each with id and pick-up name.
    QTest::newRow("appvisit.get_all_pick_car")
        << byFair(KMBaseReq::getBusLinesWithFairId, kFair)
        << each(u"data/*/"_s, {u"id"_s, u"pick_name"_s}) << QJsonObject{};
    // The members kFair lists for the other side; the first must name user "102" as its own user
    // id.
    QTest::newRow("appvisit.getlist_other")
        << byFair(KMBaseReq::getOtherVisitMembersWithFairId, kFair) << assignment
        << QJsonObject{{u"data/0/my_userid"_s, u"102"_s}};
    // The members assigned to the caller; the first must name "104" as the other user id.
    QTest::newRow("appvisit.getlist_visit_userid")
        << byFair(KMBaseReq::getOwnPatchedMembersWithFairId, kFair) << assignment
        << QJsonObject{{u"data/0/other_userid"_s, u"104"_s}};
    // Owners who have not come yet, page 1 of 30.
    QTest::newRow("appvisit.getlist_no_come")
        << raw(KMBaseReq::getUnAttendCustomersWithParamer,
               {{u"current"_s, u"1"_s}, {u"rowCount"_s, u"30"_s}, {u"fair_id"_s, kFair}})
        << each(u"data/*/"_s,
                {u"contacts_name"_s, u"contacts_mobile"_s, u"ticket_num"_s, u"ticket_address"_s})
        << QJsonObject{};
    // One drawn winner, a single object under "data" with every field filled.
    QTest::newRow("appvisit.get_fair_order_win_user_random_new")
        << byFair(KMBaseReq::randomWinUserInfoWithFairId, kFair)
        << each(u"data/"_s, {u"contacts_name"_s, u"contacts_id"_s, u"contacts_mobile"_s,
                             u"jianpiao_state"_s, u"time"_s, u"order_count"_s, u"gift_name"_s,
                             u"id"_s, u"win_id"_s, u"fair_id"_s, u"sms_txt"_s})
        << QJsonObject{};
    // Bus fairs; only the first fair's date items are checked.
    QTest::newRow("appmypickcar.fairList")
        << busFairs()
        << each(u"fairs/*/"_s, {u"fairId"_s, u"fairName"_s, u"address"_s, u"typeId"_s,
                                u"startTime"_s, u"endTime"_s}) +
               each(u"fairs/0/dateItems/*/"_s, {u"key"_s, u"value"_s})
        << QJsonObject{};
    // Passengers for one day plus the line's pick-up name.
    QTest::newRow("appmypickcar.mypickCarOwnerList")
        << busOwners(u"2026-03-20"_s)
        << each(u"rows/*/"_s,
                {u"fair_id"_s, u"ticket_id"_s, u"way"_s, u"pick_car_id"_s, u"ren_num"_s,
                 u"is_arrive"_s, u"pick_name"_s, u"contacts_id"_s, u"ticket_num"_s, u"send_time"_s,
                 u"contacts_name"_s, u"contacts_mobile"_s}) +
               QStringList{u"pick_name"_s}
        << QJsonObject{};
    // The virtual number for an owner, returned under "data".
    QTest::newRow("appmypickcar.getPhoneVirtualNum")
        << raw(KMBaseReq::getCustomerVirtualNumWithParamer, {{u"contacts_id"_s, u"1002"_s}})
        << QStringList{u"data"_s} << QJsonObject{};

    // The two map look-ups
    QTest::newRow("map reverse geocoding")
        << nearby(30.2336, 120.2369)
        << each(u"places/*/"_s, {u"name"_s, u"address"_s, u"latitude"_s, u"longitude"_s}) +
               QStringList{u"current/name"_s, u"city"_s}
        << QJsonObject{{u"city"_s, u"杭州市"_s}, {u"places/0/name"_s, u"杭州国际博览中心"_s}};
    // Place search in a city for a keyword, at most 10 results asked.
    QTest::newRow("map place search")
        << searchPlaces(u"杭州市"_s, u"翠苑"_s, 10)
        << each(u"places/*/"_s, {u"name"_s, u"address"_s, u"latitude"_s, u"longitude"_s})
        << QJsonObject{{u"places/0/name"_s, u"翠苑一区"_s}};
}

// Runs one row: the answer must arrive, be ok, and meet both tables.
void TestSandboxCatalogue::everyOperationAnswers()
{
    QFETCH(Operation, operation);
    QFETCH(QStringList, filled);
    QFETCH(QJsonObject, expected);
    const Report report = run(operation);
    // Checked before ok, so a timeout is reported as such and not as the empty message.
    QVERIFY2(report.done, "no answer");
    QVERIFY2(report.ok, qPrintable(report.msg));
    verifyFields(report.seen, filled);
    verifyValues(report.seen, expected);
}

// Each row pairs a ticket with the code its refusal must carry, and says whether a ticket record
// comes along.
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

// Each refusal must be a failure with a message, the row's code, and "info" exactly when the row
// says so.
void TestSandboxCatalogue::gateRefusalsCarryTheirCode()
{
    QFETCH(QString, ticket);
    QFETCH(qint64, code);
    QFETCH(bool, withRecord);
    const Report report = run(ticketsReview(ticket, u"11"_s));
    QVERIFY2(report.done, "no answer");
    QVERIFY(!report.ok);
    QVERIFY(!report.msg.isEmpty());
    QCOMPARE(report.seen.value(u"code"_s).toInteger(), code);
    QCOMPARE(report.seen.contains(u"info"_s), withRecord);
    // With a record, it must be the scanned ticket with its deposit flagged "1", and the card must
    // have a name and a price to show.
    if (withRecord) {
        verifyValues(report.seen,
                     {{u"info/ticket_num"_s, ticket}, {u"info/refund_deposit"_s, u"1"_s}});
        verifyFields(report.seen, {u"info/contacts_name"_s, u"info/ticket_price"_s});
    }
}

// The server remembers checks: a scan at entrance "12" leaves no history, and the next scan at
// "11" shows that first check.
void TestSandboxCatalogue::checkedTicketShowsAsCheckedOnTheSecondScan()
{
    const Report first = run(ticketsReview(u"KM26030001"_s, u"12"_s));
    QVERIFY2(first.ok, qPrintable(first.msg));
    // The first scan of this ticket must have no history.
    QCOMPARE(valueAt(first.seen, u"info/history"_s).toArray().size(), 0);

    const Report second = run(ticketsReview(u"KM26030001"_s, u"11"_s));
    QVERIFY2(second.ok, qPrintable(second.msg));
    const QJsonArray history = valueAt(second.seen, u"info/history"_s).toArray();
    QCOMPARE(history.size(), 1);
    // The history entry must name the ticket, kFair, the signed-in user and the owner, with no
    // deposit refunded.
    verifyValues(second.seen, {{u"info/history/0/ticket_num"_s, u"KM26030001"_s},
                               {u"info/history/0/fair_id"_s, kFair},
                               {u"info/history/0/update_uid"_s, u"101"_s},
                               {u"info/history/0/contacts_id"_s, u"1001"_s},
                               {u"info/history/0/refund_deposit"_s, u"0"_s}});
    verifyFields(second.seen, {u"info/history/0/mId"_s, u"info/history/0/source"_s});
    // c_time is text holding Unix seconds; it must fall between the start of the run and now.
    const qint64 checkedAt =
        valueAt(second.seen, u"info/history/0/c_time"_s).toString().toLongLong();
    QVERIFY2(checkedAt >= m_startSeconds && checkedAt <= QDateTime::currentSecsSinceEpoch(),
             qPrintable(QString::number(checkedAt)));
}

void TestSandboxCatalogue::cardGatePassesOnce()
{
    // Card road: no entrance, source "10". The first pass is accepted and the repeat refused with
    // code 98.
    const Report first = run(ticketsReview(u"KM26030004"_s, QString(), u"10"_s));
    QVERIFY2(first.ok, qPrintable(first.msg));
    const Report again = run(ticketsReview(u"KM26030004"_s, QString(), u"10"_s));
    QVERIFY(!again.ok);
    QCOMPARE(again.seen.value(u"code"_s).toInteger(), 98);
}

// Three scans of one ticket: refusal with 97, payback with refund true, then an ordinary pass that
// shows the refund.
void TestSandboxCatalogue::depositRefundedAtTheGate()
{
    // Not KM26030007: its refund was offered at the check of the table above.
    const QString ticket = QStringLiteral("KM26030016");
    const Report pending = run(ticketsReview(ticket, u"11"_s));
    QCOMPARE(pending.seen.value(u"code"_s).toInteger(), 97);

    const Report refunded = run(ticketsReview(ticket, u"11"_s, QString(), true));
    QVERIFY2(refunded.ok, qPrintable(refunded.msg));
    // After the payback, the record's refund_deposit must read "2".
    verifyValues(refunded.seen, {{u"info/refund_deposit"_s, u"2"_s}});

    // The next scan passes at once and shows the refund with the earlier check.
    const Report later = run(ticketsReview(ticket, u"11"_s));
    QVERIFY2(later.ok, qPrintable(later.msg));
    verifyValues(later.seen, {{u"info/history/0/refund_deposit"_s, u"1"_s}});
}

// Phone road: request the code, list gifts, grant the first one, list again, then try to grant it
// a second time.
void TestSandboxCatalogue::grantedGiftShowsHandedOut()
{
    // The phone road: the code is "sent" by SMS and also handed back.
    const QString phone = QStringLiteral("13900000002");
    const Report code = run(giftSmsCode(phone));
    QVERIFY2(code.ok, qPrintable(code.msg));
    const QString smsCode = code.seen.value(u"code"_s).toString();
    const Report before = run(userGifts(phone, smsCode));
    QVERIFY2(before.ok, qPrintable(before.msg));
    // Before granting, the first gift must be prize "8006", still not handed out.
    verifyValues(before.seen, {{u"gifts/0/prizeId"_s, u"8006"_s}, {u"gifts/0/status"_s, 0}});

    const Report grant = run(grantGifts(u"8006"_s, phone));
    QVERIFY2(grant.ok, qPrintable(grant.msg));
    const Report after = run(userGifts(phone, smsCode));
    QVERIFY2(after.ok, qPrintable(after.msg));
    // After the grant, the same gift must show status 1 with a time of collection.
    verifyValues(after.seen, {{u"gifts/0/status"_s, 1}});
    verifyFields(after.seen, {u"gifts/0/getTime"_s});
    // A second grant of the same prize must fail.
    QVERIFY(!run(grantGifts(u"8006"_s, phone)).ok);

    // The gate no longer announces a gift for this owner.
    const Report gateCheck = run(ticketsReview(u"KM26030002"_s, u"11"_s));
    // This gate check runs after the grant, so the owner's gift count must now read "0".
    verifyValues(gateCheck.seen, {{u"info/gift_num"_s, u"0"_s}});
}

// Query, turn to cash, then a query that must fail; the ticket must then head the refund list.
void TestSandboxCatalogue::turnedToCashIsListed()
{
    const QString ticket = QStringLiteral("KM26030014");
    const Report query = run(ticketRefund(ticket, u"1"_s));
    QVERIFY2(query.ok, qPrintable(query.msg));
    const Report turn = run(ticketRefund(ticket, u"0"_s));
    QVERIFY2(turn.ok, qPrintable(turn.msg));
    QVERIFY(!run(ticketRefund(ticket, u"1"_s)).ok);

    const Report list = run(refundList(kFair));
    QVERIFY2(list.ok, qPrintable(list.msg));
    verifyValues(list.seen, {{u"data/rows/0/ticket_num"_s, ticket}});
    // The total is text and is compared after parsing it as a double.
    QCOMPARE(valueAt(list.seen, u"data/refund_total"_s).toString().toDouble(), 100.0);
}

// Per pay state: whether a QR request for the deposit must succeed, and the price the new ticket
// must carry.
void TestSandboxCatalogue::registrationAsksForTheDepositByPayState_data()
{
    QTest::addColumn<QString>("payState");
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<bool>("depositDue");
    QTest::addColumn<int>("price");

    QTest::newRow("0 not paid") << "0"
                                << "KM26038200" << true << 50;
    QTest::newRow("1 paid online") << "1"
                                   << "KM26038201" << false << 50;
    QTest::newRow("2 transfer") << "2"
                                << "KM26038202" << true << 50;
    QTest::newRow("3 exchange") << "3"
                                << "KM26038203" << false << 0;
    // A ticket type without deposit: the form ends in its success alert.
    QTest::newRow("0 not paid, no deposit") << "0"
                                            << "KMF26038200" << false << 0;
    QTest::newRow("2 transfer, no deposit") << "2"
                                            << "KMF26038202" << false << 0;
}

void TestSandboxCatalogue::registrationAsksForTheDepositByPayState()
{
    QFETCH(QString, payState);
    QFETCH(QString, ticket);
    QFETCH(bool, depositDue);
    QFETCH(int, price);
    // The phone is built from the ticket: "KM26038200".right(4) gives "8200", so each row
    // registers a different phone.
    const Report added =
        run(addTicket(registration(ticket, u"1371234"_s + ticket.right(4), payState)));
    QVERIFY2(added.ok, qPrintable(added.msg));
    verifyValues(added.seen, {{u"fair_id"_s, kFair}, {u"ticket_num"_s, ticket}});
    verifyFields(added.seen, {u"super_id"_s, u"ticket_price"_s});
    // The new-owner form opens the deposit screen by the price's integer value.
    QCOMPARE(added.seen.value(u"ticket_price"_s).toString().toInt(), price);

    const Report qr = run(prepay(added.seen.value(u"super_id"_s).toString(), u"0"_s));
    // prepay must succeed exactly when a deposit is due for that pay state and ticket type.
    QCOMPARE(qr.ok, depositDue);
}

// Full deposit road: QR, renewed QR, state while waiting, settlement, state once paid, then cancel
// refused and the owner listed.
void TestSandboxCatalogue::paidDepositShowsPaid()
{
    const Report added = run(addTicket(registration(u"KM26038300"_s, u"13712348300"_s, u"0"_s)));
    QVERIFY2(added.ok, qPrintable(added.msg));
    const QString ticketId = added.seen.value(u"super_id"_s).toString();

    const Report qr = run(prepay(ticketId, u"0"_s));
    QVERIFY2(qr.ok, qPrintable(qr.msg));
    verifyFields(qr.seen, {u"qr_code"_s, u"order_id"_s});
    // The renewal asks for pay_party "1" and must yield a new order id.
    const Report refreshed = run(refreshQr(qr.seen.value(u"order_id"_s).toString(), u"1"_s));
    QVERIFY2(refreshed.ok, qPrintable(refreshed.msg));
    verifyFields(refreshed.seen, {u"qr_code"_s, u"order_id"_s});
    QVERIFY(refreshed.seen.value(u"order_id"_s) != qr.seen.value(u"order_id"_s));
    QStringList orders{qr.seen.value(u"order_id"_s).toString(),
                       refreshed.seen.value(u"order_id"_s).toString()};

    // Nobody has paid yet: the last order's state comes back.
    const Report waiting = run(payState(orders.join(u',')));
    QVERIFY2(waiting.ok, qPrintable(waiting.msg));
    // While nobody has paid, the state is that of the last order listed, with pay_state "0".
    verifyValues(waiting.seen, {{u"oid"_s, orders.last()}, {u"pay_state"_s, u"0"_s}});

    const Report paid = run(settlement(ticketId));
    QVERIFY2(paid.ok, qPrintable(paid.msg));
    verifyFields(paid.seen, {u"ali_param"_s, u"order_id"_s, u"ali_my_no"_s});
    // Settlement adds a third order; the state query must now report it as paid, with a pay time.
    orders << paid.seen.value(u"order_id"_s).toString();
    const Report state = run(payState(orders.join(u',')));
    QVERIFY2(state.ok, qPrintable(state.msg));
    verifyValues(state.seen, {{u"oid"_s, orders.last()}, {u"pay_state"_s, u"1"_s}});
    verifyFields(state.seen, {u"pay_time"_s});

    // A paid ticket can no longer be cancelled.
    QVERIFY(!run(cancelPay(u"KM26038300"_s)).ok);
    const Report mine = run(myTickets(kFair, u"KM26038300"_s, 1));
    verifyValues(mine.seen, {{u"owners/0/ticket_num"_s, u"KM26038300"_s},
                             {u"owners/0/contacts_mobile"_s, u"13712348300"_s}});
}

// Electronic ticket: no number sent, so the server assigns one, which must then be usable and
// cancellable once.
void TestSandboxCatalogue::unpaidElectronicTicketCanBeCancelled()
{
    const Report added = run(addTicket(registration(QString(), u"13712348400"_s, u"0"_s)));
    QVERIFY2(added.ok, qPrintable(added.msg));
    const QString ticket = added.seen.value(u"ticket_num"_s).toString();
    // The assigned number must start with the prefix the demo tickets share.
    QVERIFY2(ticket.startsWith(u"KM2603"_s), qPrintable(ticket));
    const Report type = run(ticketType(ticket));
    QVERIFY2(type.ok, qPrintable(type.msg));

    const Report cancelled = run(cancelPay(ticket));
    QVERIFY2(cancelled.ok, qPrintable(cancelled.msg));
    QVERIFY(!run(cancelPay(ticket)).ok);
    // After cancelling, a deposit QR for the same super_id must be refused.
    QVERIFY(!run(prepay(added.seen.value(u"super_id"_s).toString(), u"0"_s)).ok);
}

// A new owner's record must carry no community id, and a progress change without one must still be
// accepted.
void TestSandboxCatalogue::newOwnerRecordLeavesUnknownFieldsOut()
{
    const Report added = run(addTicket(registration(u"KM26038500"_s, u"13712348500"_s, u"3"_s)));
    QVERIFY2(added.ok, qPrintable(added.msg));
    const Report mine = run(myTickets(kFair, u"KM26038500"_s, 1));
    // contacts_id comes from the owner list, filtered by the new ticket.
    const QString contactsId = valueAt(mine.seen, u"owners/0/contacts_id"_s).toString();
    QVERIFY(!contactsId.isEmpty());

    const Report record = run(ownerRecord(contactsId));
    QVERIFY2(record.ok, qPrintable(record.msg));
    verifyValues(record.seen,
                 {{u"contacts_mobile"_s, u"13712348500"_s}, {u"employee_name"_s, u"王小明"_s}});
    // No community yet: the progress screen then sends no "xiaoqu_id".
    QVERIFY(record.seen.value(u"xiaoqu_id"_s).isNull());
    // The change sends no xiaoqu_id, as the progress screen does when the record has none.
    const Report progress =
        run(changeOwner({{u"contacts_id"_s, contactsId}, {u"progress_str"_s, u"1,2"_s}}));
    QVERIFY2(progress.ok, qPrintable(progress.msg));
}

// Each row: an owner, the fields to change, and what the record must show afterwards.
void TestSandboxCatalogue::ownerRecordChangeReadsBack_data()
{
    QTest::addColumn<QString>("contactsId");
    QTest::addColumn<QVariantMap>("change");
    QTest::addColumn<QJsonObject>("readBack");

    QTest::newRow("sex") << "1003" << QVariantMap{{u"sex"_s, u"2"_s}}
                         << QJsonObject{{u"sex"_s, u"2"_s}};
    QTest::newRow("community") << "1004" << QVariantMap{{u"xiaoqu_id"_s, u"503"_s}}
                               << QJsonObject{{u"xiaoqu_id"_s, u"503"_s},
                                              {u"xiaoqu_name"_s, u"滨江金色海岸"_s},
                                              {u"xiaoqu_addr"_s, u"杭州市滨江区江南大道1188号"_s}};
    QTest::newRow("residence") << "1005"
                               << QVariantMap{{u"residence"_s, u"杭州国际博览中心"_s},
                                              {u"custom_location"_s, u"120.236900,30.233600"_s}}
                               << QJsonObject{{u"residence"_s, u"杭州国际博览中心"_s},
                                              {u"custom_location"_s, u"120.236900,30.233600"_s}};
    // The day picker sends the day; the record holds seconds (noon UTC).
    QTest::newRow("planned renovation day")
        << "1006" << QVariantMap{{u"plan_time"_s, u"2026-05-01"_s}}
        << QJsonObject{{u"plan_time"_s, u"1777636800"_s}};
    QTest::newRow("progress with the owner's community")
        << "1007" << QVariantMap{{u"xiaoqu_id"_s, u"502"_s}, {u"progress_str"_s, u"1,3"_s}}
        << QJsonObject{{u"progress_str"_s, u"1,3"_s}, {u"xiaoqu_id"_s, u"502"_s}};
    // A record that gave its community as an empty text gets it back so.
    QTest::newRow("progress with an empty community")
        << "1008" << QVariantMap{{u"xiaoqu_id"_s, u""_s}, {u"progress_str"_s, u"2"_s}}
        << QJsonObject{{u"progress_str"_s, u"2"_s}, {u"xiaoqu_id"_s, u"503"_s}};
}

// Change the record, read it back, and compare the row's fields and the footer.
void TestSandboxCatalogue::ownerRecordChangeReadsBack()
{
    QFETCH(QString, contactsId);
    QFETCH(QVariantMap, change);
    QFETCH(QJsonObject, readBack);
    // The owner id is added to every change, since the table rows leave it out.
    change.insert(QStringLiteral("contacts_id"), contactsId);
    const Report changed = run(changeOwner(change));
    QVERIFY2(changed.ok, qPrintable(changed.msg));

    const Report record = run(ownerRecord(contactsId));
    QVERIFY2(record.ok, qPrintable(record.msg));
    verifyValues(record.seen, readBack);
    // The form's footer: who changed it last, and when, in seconds.
    verifyValues(record.seen, {{u"employee_name"_s, u"王小明"_s}, {u"update_uid"_s, u"101"_s}});
    const qint64 updated = record.seen.value(u"update_time"_s).toString().toLongLong();
    // update_time is text holding seconds, and must not be earlier than the run's start.
    QVERIFY2(updated >= m_startSeconds, qPrintable(record.seen.value(u"update_time"_s).toString()));
}

// Adding a community makes it findable by name, and a second add under the same name must fail.
void TestSandboxCatalogue::newCommunityIsFound()
{
    const Report added =
        run(addCommunity(u"湘湖测试花园"_s, u"杭州市萧山区湘湖路1号"_s, u"120.236900,30.233600"_s));
    QVERIFY2(added.ok, qPrintable(added.msg));
    // The id may come back as a number or as text; toVariant().toString() accepts both.
    const QString id = added.seen.value(u"id"_s).toVariant().toString();
    QVERIFY(!id.isEmpty());

    const Report found = run(communities(u"湘湖测试"_s, 1));
    QVERIFY2(found.ok, qPrintable(found.msg));
    verifyValues(found.seen, {{u"communities/0/mId"_s, id},
                              {u"communities/0/addr"_s, u"杭州市萧山区湘湖路1号"_s}});
    // Same name again, other address and point: the add must be refused.
    QVERIFY(!run(addCommunity(u"湘湖测试花园"_s, u"x"_s, u"120.1,30.2"_s)).ok);
}

// Takes the next follow-up item, records the owner as coming on the second day by bus, and expects
// the owner on that day's bus list.
void TestSandboxCatalogue::attendingOwnerIsOnTheBusList()
{
    const Report next = run(visitInfo({{u"fair_id"_s, kFair}}, true));
    QVERIFY2(next.ok, qPrintable(next.msg));
    // The next owner to follow up is the first item of the caller's own list.
    const QJsonObject item = valueAt(next.seen, u"data/data/0"_s).toObject();
    const QString contactsId = item.value(u"contacts_id"_s).toString();
    // The survey offers the attendance days as the visit item shows them.
    const QString secondDay =
        item.value(u"fair_time_data"_s).toArray().at(1).toObject().value(u"value"_s).toString();
    QVERIFY(!secondDay.isEmpty());

    const Report sms = run(raw(KMBaseReq::getVisitSMSWithParamer, {{u"fair_id"_s, kFair},
                                                                   {u"state"_s, u"2"_s},
                                                                   {u"way"_s, u"5"_s},
                                                                   {u"pick_car_id"_s, u"71"_s}}));
    QVERIFY2(sms.ok, qPrintable(sms.msg));
    // The result: SMS sent, state "2", two people, way "5" on line "71", with the SMS text as the
    // note.
    const Report added =
        run(raw(KMBaseReq::addVisitResultWithParamer,
                {{u"fair_id"_s, kFair},
                 {u"id"_s, item.value(u"id"_s).toVariant().toString()},
                 {u"visit_num"_s, QString::number(item.value(u"visit_num"_s).toInt())},
                 {u"is_sms"_s, u"1"_s},
                 {u"state"_s, u"2"_s},
                 {u"come_time"_s, secondDay},
                 {u"ren_num"_s, u"2"_s},
                 {u"way"_s, u"5"_s},
                 {u"pick_car_id"_s, u"71"_s},
                 {u"note"_s, sms.seen.value(u"data"_s).toString()}}));
    QVERIFY2(added.ok, qPrintable(added.msg));

    // The bus list is asked for by the pick-up date of that same day.
    const Report fairs = run(busFairs());
    // The same second day, taken from the first bus fair's dateItems, picks the passenger list.
    const QString day = valueAt(fairs.seen, u"fairs/0/dateItems/1/value"_s).toString();
    const Report bus = run(busOwners(day));
    QVERIFY2(bus.ok, qPrintable(bus.msg));
    QStringList onBoard;
    for (const QJsonValue &row : bus.seen.value(u"rows"_s).toArray())
        onBoard << row.toObject().value(u"contacts_id"_s).toString();
    // The owner just recorded must be among the day's passengers.
    QVERIFY2(onBoard.contains(contactsId), qPrintable(onBoard.join(u',')));

    // Handed out once: the next owner is another one.
    const Report after = run(visitInfo({{u"fair_id"_s, kFair}}, true));
    // A recorded item leaves the list, so the next first item must have another id.
    QVERIFY(valueAt(after.seen, u"data/data/0/id"_s) != item.value(u"id"_s));
}

// Adds a helper by idno, finds it in the caller's list, removes it, then removing it again must
// fail.
void TestSandboxCatalogue::helperCanBeAddedAndRemoved()
{
    const Report added = run(
        raw(KMBaseReq::addPatchMemberWithParamer, {{u"fair_id"_s, kFair}, {u"idno"_s, u"1002"_s}}));
    QVERIFY2(added.ok, qPrintable(added.msg));
    verifyValues(added.seen,
                 {{u"data/employee_name"_s, u"李芳"_s}, {u"data/other_userid"_s, u"102"_s}});
    // The id of the new assignment, used both to find it in the list and to remove it.
    const QString id = valueAt(added.seen, u"data/id"_s).toString();

    const Report listed = run(byFair(KMBaseReq::getOwnPatchedMembersWithFairId, kFair));
    QStringList ids;
    for (const QJsonValue &row : listed.seen.value(u"data"_s).toArray())
        ids << row.toObject().value(u"id"_s).toString();
    QVERIFY(ids.contains(id));

    const Report removed = run(removeHelper(id));
    QVERIFY2(removed.ok, qPrintable(removed.msg));
    QVERIFY(removed.seen.value(u"flag"_s).toBool());
    const Report again = run(removeHelper(id));
    QVERIFY(!again.ok);
    // The failed second removal must also carry a false flag.
    QVERIFY(!again.seen.value(u"flag"_s).toBool());
}

// Draws a winner, records a visit, and expects the next draw to return another win.
void TestSandboxCatalogue::winnerVisitIsRecorded()
{
    const Report first = run(byFair(KMBaseReq::randomWinUserInfoWithFairId, kFair));
    QVERIFY2(first.ok, qPrintable(first.msg));
    const QJsonObject winner = first.seen.value(u"data"_s).toObject();
    const Report recorded = run(recordWinner({{u"fair_id"_s, kFair},
                                              {u"id"_s, winner.value(u"id"_s).toString()},
                                              {u"win_id"_s, winner.value(u"win_id"_s).toString()},
                                              {u"visit_note"_s, u"周六上午来领"_s},
                                              {u"is_sms"_s, u"1"_s},
                                              {u"visit_state"_s, u"2"_s}}));
    QVERIFY2(recorded.ok, qPrintable(recorded.msg));

    const Report next = run(byFair(KMBaseReq::randomWinUserInfoWithFairId, kFair));
    QVERIFY2(next.ok, qPrintable(next.msg));
    const QString nextWin = valueAt(next.seen, u"data/win_id"_s).toString();
    QVERIFY(!nextWin.isEmpty());
    // A recorded winner must not be drawn again.
    QVERIFY(nextWin != winner.value(u"win_id"_s).toString());
}

// Binds a virtual number, releases it, and a second release of the same binding must fail with a
// false flag.
void TestSandboxCatalogue::virtualNumberIsReleasedOnce()
{
    const Report bound = run(virtualNumber(u"13900000002"_s));
    QVERIFY2(bound.ok, qPrintable(bound.msg));
    verifyFields(bound.seen, {u"virtualNum"_s, u"bindId"_s, u"platform"_s});
    const QString bindId = bound.seen.value(u"bindId"_s).toString();
    const QString platform = bound.seen.value(u"platform"_s).toString();

    const Report released = run(releaseVirtualNumber(bindId, platform));
    QVERIFY2(released.ok, qPrintable(released.msg));
    QVERIFY(released.seen.value(u"flag"_s).toBool());
    const Report again = run(releaseVirtualNumber(bindId, platform));
    QVERIFY(!again.ok);
    QVERIFY(!again.seen.value(u"flag"_s).toBool());
}

// Runs the tests under a QCoreApplication with no GUI, which is the qApp every request uses as its
// context object.
QTEST_GUILESS_MAIN(TestSandboxCatalogue)
#include "tst_sandbox_catalogue.moc"
