/*
 * Builds the fixed table of request catalogue operations. Each entry pairs the call it sends with
 * a function that starts one public request entry point with fixed demo arguments. Each function
 * hands the entry point a completion adapter that drops the reply and only reports that it
 * arrived. Entries are known by their position in the table rather than by their call string,
 * which repeats. The table is built once, on the first call, and lives to the end of the process.
 */
#include "CatalogueOperations.h"

#include "KMCheckTicketReq.h"
#include "KMCustomerReq.h"
#include "KMLoginReq.h"
#include "KMMapReq.h"
#include "KMSecurityHelper.h"
#include "KMVisitReq.h"

using namespace Qt::StringLiterals;

namespace fuzzcatalogue {

namespace {

using Completed = std::function<void()>;

// The completion of any operation: its reply is built by then.
auto completion(const Completed &completed)
{
    // The generic parameter lets one adapter serve every entry point's finish callback, whatever
    // reply type it hands over. The completion is captured by copy, so the callback keeps its own
    // copy after the start function's reference is gone.
    return [completed](const auto &) { completed(); };
}

// Only the entrance id is set; every other field of the entrance keeps its default value.
KMTicketEntrance gate()
{
    KMTicketEntrance entrance;
    entrance.entranceId = u"11"_s;
    return entrance;
}

// The arguments are the demo data's, as the screens would send them; what
// the target varies is the answer.
const QString kFair = u"301"_s;

} // namespace

const std::vector<Operation> &operations()
{
    // A function-local static is set up once, on the first call, and is safe to reach from more
    // than one thread; every later call returns the same table at the same address.
    static const std::vector<Operation> table = {
        // Gates, tickets and gifts
        {"sorvan.erp.scene.is_open",
         [](QObject *r, const Completed &c) {
             // Entry points that take no arguments get only the receiver and the completion.
             KMBaseReq::checkTicketReqForIsOpenStateFinishRequest(r, completion(c));
         }},
        {"sorvan.erp.appticket.ticket_entrance_list",
         [](QObject *r, const Completed &c) {
             KMBaseReq::ticketEntranceListRequest(r, completion(c));
         }},
        {"sorvan.erp.scene.tickets_review",
         [](QObject *r, const Completed &c) {
             // The same ticket number is passed as both the first and the fourth argument, with an
             // empty string in between.
             KMBaseReq::ticketsReviewReqForTicketNumber(u"KM26030007"_s, gate(), QString(),
                                                        u"KM26030007"_s, true, r, completion(c));
         }},
        {"sorvan.erp.appticket.checkSellerExhibitorCode",
         [](QObject *r, const Completed &c) {
             // Shares the entrance built by gate with the ticket review above, so both send the
             // same entrance id.
             KMBaseReq::checkSellerExhibitorCode(u"SJ30100001"_s, gate(), r, completion(c));
         }},
        {"sorvan.erp.scene.blacklist_type",
         [](QObject *r, const Completed &c) {
             KMBaseReq::checkTicketReqForBlackListFinishRequest(r, completion(c));
         }},
        {"sorvan.erp.scene.tickets_review_categorize",
         [](QObject *r, const Completed &c) {
             // The ticket number is followed by two numeric strings and a text reason, all passed
             // as strings.
             KMBaseReq::checkTicketReqForCategorizeWithTicket_num(
                 u"KM26030003"_s, u"1"_s, u"2"_s, u"黄牛倒票"_s, r, completion(c));
         }},
        {"sorvan.erp.scene.ticket_refund",
         [](QObject *r, const Completed &c) {
             // The arguments travel as a key-to-value map, so the order of the pairs here does not
             // decide the order the entry point sends them in.
             KMBaseReq::ticketRefundWithParamer({{u"ticket_num"_s, u"KM26030010"_s}, {u"get"_s, u"1"_s}},
                                                r, completion(c));
         }},
        {"sorvan.erp.scene.ticket_refund_list",
         [](QObject *r, const Completed &c) {
             // The paging keys ask for the first page at 30 rows, the same page size the other
             // list calls here use.
             KMBaseReq::ticketRefundListWithParamer(
                 {{u"fair_id"_s, kFair}, {u"current"_s, u"1"_s}, {u"rowCount"_s, u"30"_s}}, r,
                 completion(c));
         }},
        {"sorvan.erp.appgift.app_gift_code",
         [](QObject *r, const Completed &c) {
             KMBaseReq::appGiftSmsCodeReqFor(u"13900000010"_s, r, completion(c));
         }},
        {"sorvan.erp.appgift.getUserGifts",
         [](QObject *r, const Completed &c) {
             // An empty second argument goes with the ticket number.
             KMBaseReq::userGiftsReqForCode(u"KM26030001"_s, QString(), r, completion(c));
         }},
        {"sorvan.erp.appgift.grant_gifts",
         [](QObject *r, const Completed &c) {
             // The phone number is the one the gift code request above sends to.
             KMBaseReq::grantGiftsReqPrizeIds(u"8006"_s, u"13900000010"_s, r, completion(c));
         }},
        {"sorvan.erp.appticket.get_member",
         [](QObject *r, const Completed &c) {
             KMBaseReq::getMemberForPhoneNumber(u"13900000004"_s, r, completion(c));
         }},
        // Ticket sale, deposits, channels
        {"sorvan.erp.appticket.get_fair",
         [](QObject *r, const Completed &c) {
             // The single flag is the only argument besides the receiver and the completion.
             KMBaseReq::cutomerReqForActivity(true, r, completion(c));
         }},
        {"sorvan.erp.appticket.ticket_fair_info",
         [](QObject *r, const Completed &c) {
             KMBaseReq::customerReqForTicket_fair_infoWithTicketNum(u"KM26030001"_s, r,
                                                                    completion(c));
         }},
        {"sorvan.erp.appticket.my_ticket_list",
         [](QObject *r, const Completed &c) {
             // The page is an integer here rather than a string in a map.
             KMBaseReq::customerReqForMyTicketListWithFair_id(kFair, QString(), 1, r,
                                                             completion(c));
         }},
        {"sorvan.erp.super.add_super_ticket",
         [](QObject *r, const Completed &c) {
             // This entry and the next send the same call name through two different entry points.
             // The call string therefore does not identify an entry; its place in the table does.
             // The map also carries the method name itself, and this one adds a ticket number that
             // the next leaves out.
             KMBaseReq::customerReqForTicketAddWithParamer(
                 {{u"method"_s, u"sorvan.erp.super.add_super_ticket"_s},
                  {u"fair_id"_s, kFair},
                  {u"owner_name"_s, u"新业主"_s},
                  {u"owner_phone"_s, u"13712348101"_s},
                  {u"ticket_no"_s, u"KM26038101"_s},
                  {u"pay_state"_s, u"0"_s},
                  {u"paper"_s, u"1"_s}},
                 r, completion(c));
         }},
        {"sorvan.erp.super.add_super_ticket",
         [](QObject *r, const Completed &c) {
             // Uses a different owner phone from the entry above and a different payment state and
             // paper value, with no ticket number.
             KMBaseReq::customerReqForNewCustomerWithParamer(
                 {{u"method"_s, u"sorvan.erp.super.add_super_ticket"_s},
                  {u"fair_id"_s, kFair},
                  {u"owner_name"_s, u"新业主"_s},
                  {u"owner_phone"_s, u"13712348102"_s},
                  {u"pay_state"_s, u"3"_s},
                  {u"paper"_s, u"2"_s}},
                 r, completion(c));
         }},
        {"sorvan.erp.appticket.owner_prepay",
         [](QObject *r, const Completed &c) {
             // Asks for the deposit code of ticket 9030, the same ticket the settlement entry
             // below settles.
             KMBaseReq::customerReqForTicketPrepayCodeWithParamer(
                 {{u"method"_s, u"sorvan.erp.appticket.owner_prepay"_s},
                  {u"fair_id"_s, kFair},
                  {u"ticket_id"_s, u"9030"_s},
                  {u"pay_party"_s, u"0"_s}},
                 r, completion(c));
         }},
        {"sorvan.erp.appticket.refresh_qrcode",
         [](QObject *r, const Completed &c) {
             // Refers to order 600001, which is also the first of the two orders whose payment
             // state is asked for below.
             KMBaseReq::customerReqForTicketPrepayCodeRefreshWithParamer(
                 {{u"method"_s, u"sorvan.erp.appticket.refresh_qrcode"_s},
                  {u"order_id"_s, u"600001"_s},
                  {u"pay_party"_s, u"1"_s}},
                 r, completion(c));
         }},
        {"sorvan.erp.appticket.get_order_pay_state",
         [](QObject *r, const Completed &c) {
             // Several order ids go in one comma-separated string rather than as a list.
             KMBaseReq::customerReqForOrderPayStateWithOrder_ids(u"600001,600002"_s, r,
                                                                 completion(c));
         }},
        {"sorvan.erp.super.super_settlement",
         [](QObject *r, const Completed &c) {
             KMBaseReq::customerReqForTicketSettlementWithFair_id(kFair, u"9030"_s, r,
                                                                 completion(c));
         }},
        {"sorvan.erp.super.super_cancel_pay",
         [](QObject *r, const Completed &c) {
             // Cancels the ticket number that the super ticket entry above adds.
             KMBaseReq::customerReqForCancelTicketWithTicket_no(u"KM26038101"_s, r,
                                                               completion(c));
         }},
        {"sorvan.erp.super.get_channel",
         [](QObject *r, const Completed &c) {
             KMBaseReq::customerReqForChannelFinishRequest(r, completion(c));
         }},
        {"sorvan.erp.channel.sel_channel_type",
         [](QObject *r, const Completed &c) {
             // The only arguments are the paging pair of page 1 and 30 rows.
             KMBaseReq::getChannelTypesWithParamer({{u"current"_s, u"1"_s}, {u"rowCount"_s, u"30"_s}},
                                                   r, completion(c));
         }},
        {"sorvan.erp.channel.sel_channel_list",
         [](QObject *r, const Completed &c) {
             // Adds a channel type id to the same paging pair used by the channel type list.
             KMBaseReq::getChannelItemsWithParamer(
                 {{u"current"_s, u"1"_s}, {u"type_id"_s, u"32"_s}, {u"rowCount"_s, u"30"_s}}, r,
                 completion(c));
         }},
        {"sorvan.erp.super.getVirtualNum",
         [](QObject *r, const Completed &c) {
             KMBaseReq::getVirtualNumForPhone(u"13900000001"_s, r, completion(c));
         }},
        {"sorvan.erp.super.delVirtualNum",
         [](QObject *r, const Completed &c) {
             // The second argument is the literal text shown, sent as is.
             KMBaseReq::unBindVirtualNumForId(u"1"_s, u"sandbox"_s, r, completion(c));
         }},
        // Owner records and communities
        {"sorvan.erp.xiaoqu.get_owner_main_info",
         [](QObject *r, const Completed &c) {
             KMBaseReq::customerReqForGetUserInfo(u"1001"_s, r, completion(c));
         }},
        {"sorvan.erp.xiaoqu.set_owner_info",
         [](QObject *r, const Completed &c) {
             // Only two fields are sent to update the owner record: the contact id and one changed
             // field.
             KMBaseReq::customerReqForUpdateUserInfo(
                 {{u"contacts_id"_s, u"1003"_s}, {u"sex"_s, u"2"_s}}, r, completion(c));
         }},
        {"sorvan.erp.xiaoqu.get_pub_data",
         [](QObject *r, const Completed &c) {
             KMBaseReq::customerReqForUserInfoPublicConfigWithFinishBlock(r, completion(c));
         }},
        {"sorvan.erp.xiaoqu.get_sel_list",
         [](QObject *r, const Completed &c) {
             // The search text comes first and the page number, 1, is an integer.
             KMBaseReq::customerReqForGardenSearch(u"cy"_s, 1, r, completion(c));
         }},
        {"sorvan.erp.xiaoqu.add",
         [](QObject *r, const Completed &c) {
             // The place is given as a name, an address and a comma-separated pair of numbers in
             // one string.
             KMBaseReq::customerReqForGardenAdd(u"湘湖测试花园"_s, u"杭州市萧山区湘湖路1号"_s,
                                                u"120.236900,30.233600"_s, r, completion(c));
         }},
        // The sign-in life cycle
        {"/kmapi/send_login_smscode",
         [](QObject *r, const Completed &c) {
             // This entry point takes the password as it is written, while the login map at the
             // next entry already holds it hashed.
             KMBaseReq::loginReqForPhoneCodeWithAccount(u"13800000001"_s, u"Kemo2024a"_s, r,
                                                        completion(c));
         }},
        {"/kmapi/login",
         [](QObject *r, const Completed &c) {
             // The code is fixed as six zeros and the ip is an empty string, unlike the loopback
             // address the bench session sends.
             KMBaseReq::loginReqForLoginWithParamer({{u"account"_s, u"13800000001"_s},
                                                     {u"password"_s, MD5Hash(u"Kemo2024a"_s)},
                                                     {u"smscode"_s, u"000000"_s},
                                                     {u"ip"_s, u""_s}},
                                                    r, completion(c));
         }},
        {"sorvan.erp.appticket.reset_pwd",
         [](QObject *r, const Completed &c) {
             // Both the old and the new password go out hashed, and the map names its own method
             // as the ticket sale maps do.
             KMBaseReq::loginReqForResetPasswordWithParamer(
                 {{u"method"_s, u"sorvan.erp.appticket.reset_pwd"_s},
                  {u"oldpwd"_s, MD5Hash(u"Kemo2024a"_s)},
                  {u"newpwd"_s, MD5Hash(u"Kemo2024b"_s)}},
                 r, completion(c));
         }},
        {"/kmapi/login_out",
         [](QObject *r, const Completed &c) {
             // Takes no arguments; the session it ends is the one already signed in.
             KMBaseReq::loginReqForExistAcccountFinishRequest(r, completion(c));
         }},
        {"sorvan.erp.appticket.lastest_version",
         [](QObject *r, const Completed &c) {
             KMBaseReq::loginReqForCheckNewVersionFinishRequest(r, completion(c));
         }},
        {"sorvan.erp.appticket.setregid",
         [](QObject *r, const Completed &c) {
             // The third field is false, so a session-ending answer to this call is still expected
             // to reach the completion.
             KMBaseReq::loginReqForSetRegid(u"190e35f7e0a"_s, r, completion(c));
         },
         false},
        // The map look-ups
        {"/geocoder/v2/",
         [](QObject *r, const Completed &c) {
             // The map look-ups have no session, so a session end is never treated as silent for
             // them. The brace pair lists its two values in the reverse order of the text pair at
             // the garden-add entry.
             KMBaseReq::other_requestForPoiSearchWithLocationCoorDinate({30.2336, 120.2369}, r,
                                                                        completion(c));
         },
         false},
        {"/place/v2/search",
         [](QObject *r, const Completed &c) {
             // The city name, the search text and an integer of 10 are passed in that order.
             KMBaseReq::other_requestforSearchWithCity(u"杭州市"_s, u"翠苑"_s, 10, r,
                                                       completion(c));
         },
         false},
        // Follow-ups and buses
        {"sorvan.erp.appvisit.get_locker",
         [](QObject *r, const Completed &c) {
             // This entry and the next start the same entry point. This one passes only the fair
             // id with the flag set to true.
             KMBaseReq::getVisitInfoWithWithParamer({{u"fair_id"_s, kFair}}, true, r,
                                                    completion(c));
         }},
        {"sorvan.erp.appvisit.get_locker_new",
         [](QObject *r, const Completed &c) {
             // Adds the keys for another staff member's visits and passes the flag as false, under
             // a different call name.
             KMBaseReq::getVisitInfoWithWithParamer({{u"fair_id"_s, kFair},
                                                     {u"visit_other"_s, u"1"_s},
                                                     {u"other_user_id"_s, u"102"_s}},
                                                    false, r, completion(c));
         }},
        {"sorvan.erp.appvisit.add",
         [](QObject *r, const Completed &c) {
             // A fuller record than most here: six keys, including a text reason and a flag set to
             // 0.
             KMBaseReq::addVisitResultWithParamer({{u"fair_id"_s, kFair},
                                                   {u"id"_s, u"1"_s},
                                                   {u"visit_num"_s, u"1"_s},
                                                   {u"is_sms"_s, u"0"_s},
                                                   {u"state"_s, u"3"_s},
                                                   {u"reason"_s, u"出差"_s}},
                                                  r, completion(c));
         }},
        {"sorvan.erp.appvisit.get_msg_content",
         [](QObject *r, const Completed &c) {
             // Every value is a numeric string, and one of them is a pick car id.
             KMBaseReq::getVisitSMSWithParamer({{u"fair_id"_s, kFair},
                                                {u"state"_s, u"2"_s},
                                                {u"way"_s, u"5"_s},
                                                {u"pick_car_id"_s, u"71"_s}},
                                               r, completion(c));
         }},
        {"sorvan.erp.appvisit.get_all_pick_car",
         [](QObject *r, const Completed &c) {
             KMBaseReq::getBusLinesWithFairId(kFair, r, completion(c));
         }},
        {"sorvan.erp.appvisit.getlist_other",
         [](QObject *r, const Completed &c) {
             KMBaseReq::getOtherVisitMembersWithFairId(kFair, r, completion(c));
         }},
        {"sorvan.erp.appvisit.getlist_visit_userid",
         [](QObject *r, const Completed &c) {
             KMBaseReq::getOwnPatchedMembersWithFairId(kFair, r, completion(c));
         }},
        {"sorvan.erp.appvisit.add_visit_userid",
         [](QObject *r, const Completed &c) {
             // The member is added by an id number string along with the fair.
             KMBaseReq::addPatchMemberWithParamer({{u"fair_id"_s, kFair}, {u"idno"_s, u"E0042"_s}},
                                                  r, completion(c));
         }},
        {"sorvan.erp.appvisit.del_visit_userid",
         [](QObject *r, const Completed &c) {
             // Deletes by member id alone, with no fair id.
             KMBaseReq::deletePatchedMemberWithMemberId(u"8"_s, r, completion(c));
         }},
        {"sorvan.erp.appvisit.getlist_no_come",
         [](QObject *r, const Completed &c) {
             // The same paging pair, with the fair id added as a third key.
             KMBaseReq::getUnAttendCustomersWithParamer(
                 {{u"current"_s, u"1"_s}, {u"rowCount"_s, u"30"_s}, {u"fair_id"_s, kFair}}, r,
                 completion(c));
         }},
        {"sorvan.erp.appvisit.get_fair_order_win_user_random_new",
         [](QObject *r, const Completed &c) {
             // Only the fair id is given.
             KMBaseReq::randomWinUserInfoWithFairId(kFair, r, completion(c));
         }},
        {"sorvan.erp.appvisit.set_fair_order_win_user_new",
         [](QObject *r, const Completed &c) {
             // The note is sent as an empty string rather than left out of the map.
             KMBaseReq::setFairWinWithParamer({{u"fair_id"_s, kFair},
                                               {u"id"_s, u"1"_s},
                                               {u"win_id"_s, u"3"_s},
                                               {u"visit_note"_s, u""_s},
                                               {u"is_sms"_s, u"1"_s},
                                               {u"visit_state"_s, u"2"_s}},
                                              r, completion(c));
         }},
        {"sorvan.erp.appmypickcar.fairList",
         [](QObject *r, const Completed &c) {
             // An empty map is passed, so the entry point gets no parameters of its own.
             KMBaseReq::getPickCarFairListWithParamer({}, r, completion(c));
         }},
        {"sorvan.erp.appmypickcar.mypickCarOwnerList",
         [](QObject *r, const Completed &c) {
             // The date is a fixed text value in year-month-day form, next to the usual paging
             // keys.
             KMBaseReq::getBusCustomersWithParamer({{u"current"_s, u"1"_s},
                                                    {u"rowCount"_s, u"30"_s},
                                                    {u"fair_id"_s, kFair},
                                                    {u"time"_s, u"2026-03-20"_s}},
                                                   r, completion(c));
         }},
        {"sorvan.erp.appmypickcar.getPhoneVirtualNum",
         [](QObject *r, const Completed &c) {
             // The contact id is the only key sent.
             KMBaseReq::getCustomerVirtualNumWithParamer({{u"contacts_id"_s, u"1002"_s}}, r,
                                                         completion(c));
         }},
    };
    // Returns a reference to the static table, which stays valid for the rest of the process.
    return table;
}

} // namespace fuzzcatalogue
