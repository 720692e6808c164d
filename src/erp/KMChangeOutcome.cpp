/*
 * Names each change by what the staff member did, and shows change outcomes on whatever window is
 * current through the app delegate. changeName() looks up the request's "method", or the URL's
 * last path segment when there is none, in a fixed table. It has one override, a gate check
 * carrying the refund flag. tellFailureOnWindow() joins that name and the message; it,
 * failureOnWindow() and signInAgainWithNewPassword() all do nothing without a delegate.
 */
#include "KMChangeOutcome.h"

#include "KMUser.h"

namespace kmreq {

namespace {

// Each change by the "method" it sends, or by its endpoint for the sign-in
// calls, which send none. The names are what the staff member did, as the
// screens and their spinners call it.
struct NamedChange
{
    const char *operation;
    const char *name;
};

// Searched in order by exact text. An operation missing here gets an empty name, so its failure is
// shown as the bare message.
constexpr NamedChange kNamedChanges[] = {
    {"send_login_smscode", "验证码获取失败"},
    {"login", "登录失败"},
    {"login_out", "退出登录失败"},
    {"sorvan.erp.appticket.reset_pwd", "修改密码失败"},
    {"sorvan.erp.scene.tickets_review", "检票失败"},
    {"sorvan.erp.appticket.checkSellerExhibitorCode", "商家检票失败"},
    {"sorvan.erp.scene.tickets_review_categorize", "备注信息提交失败"},
    {"sorvan.erp.scene.ticket_refund", "转现金失败"},
    {"sorvan.erp.appgift.app_gift_code", "礼品验证码获取失败"},
    {"sorvan.erp.appgift.grant_gifts", "礼品发放失败"},
    {"sorvan.erp.super.add_super_ticket", "新增外推票失败"},
    {"sorvan.erp.appticket.owner_prepay", "收款二维码获取失败"},
    {"sorvan.erp.appticket.refresh_qrcode", "收款二维码刷新失败"},
    {"sorvan.erp.super.super_settlement", "代付失败"},
    {"sorvan.erp.super.super_cancel_pay", "取消订单失败"},
    {"sorvan.erp.super.getVirtualNum", "虚拟号码获取失败"},
    {"sorvan.erp.super.delVirtualNum", "虚拟号码解绑失败"},
    {"sorvan.erp.xiaoqu.add", "新增小区失败"},
    {"sorvan.erp.appvisit.add", "回访结果提交失败"},
    {"sorvan.erp.appvisit.add_visit_userid", "分配失败"},
    {"sorvan.erp.appvisit.del_visit_userid", "取消分配失败"},
    {"sorvan.erp.appvisit.set_fair_order_win_user_new", "中奖回访结果提交失败"},
};

} // namespace

QString changeName(const QString &url, const QVariantMap &params)
{
    const QString method = params.value(QStringLiteral("method")).toString();
    // For example, a URL ending in "/kmapi/login" with no "method" gives "login"; a URL ending in
    // "/" gives an empty operation, which matches nothing.
    const QString operation = method.isEmpty() ? url.section(QLatin1Char('/'), -1) : method;
    // The gate check sent again with the refund flag is what hands the
    // deposit back.
    if (operation == QLatin1String("sorvan.erp.scene.tickets_review") &&
        params.value(QStringLiteral("refund_deposit")).toString() == QLatin1String("1"))
        return QStringLiteral("退还押金失败");
    // The refund case is checked before this loop because the same operation also appears in the
    // table under the plain gate-check name.
    for (const NamedChange &change : kNamedChanges) {
        if (operation == QLatin1String(change.operation))
            return QString::fromUtf8(change.name);
    }
    return QString();
}

void tellFailureOnWindow(const QString &change, const QString &message)
{
    KMAppDelegate *delegate = kemoDelegate();
    if (!delegate)
        return;
    // The separator is added only when both parts are present: name and message are joined by it,
    // and either one alone is shown as it is.
    QString told = change;
    if (!change.isEmpty() && !message.isEmpty())
        told += QStringLiteral("：");
    delegate->showChangeOutcome(told + message, false);
}

std::function<void(const QString &message)> failureOnWindow(const QString &change)
{
    // Captures `change` by value, so the handler keeps the name after the caller's string is gone.
    return [change](const QString &message) { tellFailureOnWindow(change, message); };
}

void signInAgainWithNewPassword()
{
    KMAppDelegate *delegate = kemoDelegate();
    if (!delegate)
        return;
    // The sign-in screen is set up first, and the message is shown after it.
    delegate->setupLoginViewController();
    delegate->showChangeOutcome(QStringLiteral("密码已修改，请重新登录"), true);
}

} // namespace kmreq
