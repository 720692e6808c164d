/*
 * Lists every method name the common endpoint answers, each paired with the handler in namespace
 * methods that serves it. The third field is set only for the three sign-in life-cycle entries.
 * All other entries keep the default false, so ErpService refuses them with kPasswordChangeFirst
 * while the account's must_chpwd reads "1". ErpService copies this table into a hash keyed by name
 * when it is constructed, so a name listed twice would leave only its later entry.
 */
#include "ErpMethods.h"

// Returns a reference to one table that lives until the program ends, so callers may keep pointers
// into it.
const std::vector<MethodEntry> &methodTable()
{
    using namespace methods;
    // As a function-local static, the table is built once on the first call, and C++ makes that
    // initialisation thread-safe. Names must equal the method text the app sends exactly, case
    // included, because ErpService looks them up in a QHash.
    static const std::vector<MethodEntry> table = {
        // Sign-in life cycle: these also serve an account that must still
        // change its password.
        {"sorvan.erp.appticket.reset_pwd", resetPassword, true},
        {"sorvan.erp.appticket.lastest_version", latestVersion, true},
        {"sorvan.erp.appticket.setregid", setRegid, true},
        // Gates, tickets and gifts
        {"sorvan.erp.scene.is_open", isOpen},
        {"sorvan.erp.appticket.ticket_entrance_list", entranceList},
        {"sorvan.erp.scene.tickets_review", ticketsReview},
        {"sorvan.erp.appticket.checkSellerExhibitorCode", checkMerchantCode},
        {"sorvan.erp.scene.blacklist_type", ticketCategories},
        {"sorvan.erp.scene.tickets_review_categorize", categorizeTicket},
        {"sorvan.erp.scene.ticket_refund", ticketRefund},
        {"sorvan.erp.scene.ticket_refund_list", ticketRefundList},
        {"sorvan.erp.appgift.app_gift_code", giftSmsCode},
        {"sorvan.erp.appgift.getUserGifts", userGifts},
        {"sorvan.erp.appgift.grant_gifts", grantGifts},
        {"sorvan.erp.appticket.get_member", member},
        // Ticket sales, deposits, channels
        {"sorvan.erp.appticket.get_fair", fairList},
        {"sorvan.erp.appticket.ticket_fair_info", ticketFairInfo},
        {"sorvan.erp.appticket.my_ticket_list", myTicketList},
        {"sorvan.erp.super.add_super_ticket", addTicket},
        {"sorvan.erp.appticket.owner_prepay", ownerPrepay},
        {"sorvan.erp.appticket.refresh_qrcode", refreshQrCode},
        {"sorvan.erp.appticket.get_order_pay_state", orderPayState},
        {"sorvan.erp.super.super_settlement", settlement},
        {"sorvan.erp.super.super_cancel_pay", cancelPay},
        {"sorvan.erp.super.get_channel", channels},
        {"sorvan.erp.channel.sel_channel_type", channelTypes},
        {"sorvan.erp.channel.sel_channel_list", channelList},
        {"sorvan.erp.super.getVirtualNum", virtualNumber},
        {"sorvan.erp.super.delVirtualNum", releaseVirtualNumber},
        // Owner records and communities
        {"sorvan.erp.xiaoqu.get_owner_main_info", ownerInfo},
        {"sorvan.erp.xiaoqu.set_owner_info", setOwnerInfo},
        {"sorvan.erp.xiaoqu.get_pub_data", publicOptions},
        {"sorvan.erp.xiaoqu.get_sel_list", communitySearch},
        {"sorvan.erp.xiaoqu.add", addCommunity},
        // Follow-ups and buses
        {"sorvan.erp.appvisit.get_locker", ownVisit},
        {"sorvan.erp.appvisit.get_locker_new", colleagueVisit},
        {"sorvan.erp.appvisit.add", addVisit},
        {"sorvan.erp.appvisit.get_msg_content", visitMessage},
        {"sorvan.erp.appvisit.get_all_pick_car", busLines},
        {"sorvan.erp.appvisit.getlist_other", colleaguesToVisit},
        {"sorvan.erp.appvisit.getlist_visit_userid", visitHelpers},
        {"sorvan.erp.appvisit.add_visit_userid", addVisitHelper},
        {"sorvan.erp.appvisit.del_visit_userid", removeVisitHelper},
        {"sorvan.erp.appvisit.getlist_no_come", absentOwners},
        {"sorvan.erp.appvisit.get_fair_order_win_user_random_new", nextWinner},
        {"sorvan.erp.appvisit.set_fair_order_win_user_new", recordWinnerVisit},
        {"sorvan.erp.appmypickcar.fairList", busFairs},
        {"sorvan.erp.appmypickcar.mypickCarOwnerList", busOwners},
        {"sorvan.erp.appmypickcar.getPhoneVirtualNum", busOwnerVirtualNumber},
    };
    return table;
}
