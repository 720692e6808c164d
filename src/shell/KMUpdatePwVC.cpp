/*
 * Three parallel lists indexed by section and row hold the row titles, placeholders and typed
 * values. cellForRow ties each field to its slot in m_values, so the text survives cell reuse, and
 * doneHandle reads only m_values. Done checks the inputs, sends both passwords hashed with
 * MD5Hash, and on success posts the fresh-login notification and then either signs in again (from
 * type 1) or pops to the root screen. setFromType must be called before the screen is shown for
 * the sign-in-again path to be taken.
 */
#include "KMUpdatePwVC.h"

#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"

#include "IDConstStrings.h"
#include "KMChangeOutcome.h"
#include "KMLoginReq.h"
#include "KMRegularExpressionHelper.h"
#include "KMSecurityHelper.h"

#include "Font.h"
#include "NavigationController.h"
#include "NotificationCenter.h"

namespace {
// Used only for the toast that repeats the password rule.
constexpr double kRuleToastSeconds = 1.0;
// Shown as the section 1 header and again when the rule check fails.
const QString kRuleText = QStringLiteral("新密码长度至少8位，必须由大小写字母和数字组合");
// Matches the default reuse identifier of KMTextInputCell.
const QString kPasswordCell = QStringLiteral("KMTextInputCell");

// A table that also reports every tap on it, as a tap recognizer on the
// table would, before the rows get it.
class TapReportingTableView : public ui::TableView
{
public:
    using ui::TableView::TableView;
    std::function<void()> onTap;

protected:
    void tappedAt(const QPointF &point) override
    {
        // onTap runs before the base handling, so editing ends before any row reacts to the tap.
        if (onTap)
            onTap();
        ui::TableView::tappedAt(point);
    }
};
} // namespace

KMUpdatePwVC::KMUpdatePwVC(QObject *parent) : ui::ViewController(parent)
{}

void KMUpdatePwVC::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    configNavigationItem();
    m_dataSource = {{QStringLiteral("原始密码"), QStringLiteral("新密码")},
                    {QStringLiteral("确认密码")}};
    m_placeholderArray = {{QStringLiteral("填写原密码"), QStringLiteral("填写新密码")},
                          {QStringLiteral("再次确认密码")}};
    // Must have the same shape as m_dataSource; cellForRow and doneHandle both index it by section
    // and row.
    m_values = {{QString(), QString()}, {QString()}};
    createUI();
}

void KMUpdatePwVC::configNavigationItem()
{
    setTitle(QStringLiteral("修改密码"));
    ui::BarButtonItem done;
    done.title = QStringLiteral("完成");
    done.action = [this] { doneHandle(); };
    done.receiver = this;
    navigationItem()->setRightItem(done);
    // The view's default action runs the same doneHandle as the bar button.
    view()->setDefaultAction(this, done.action);
}

void KMUpdatePwVC::createUI()
{
    ui::View *root = view();
    auto *table = new TapReportingTableView(ui::TableView::Style::Grouped);
    m_tableView = table;
    m_tableView->setFrame(root->bounds());
    m_tableView->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    m_tableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    m_tableView->setBackgroundColor(colorWithHexString(QStringLiteral("F8F8F8")));
    m_tableView->setSource(this);
    // The table is part of this screen's view: it goes with the screen.
    table->onTap = [this] { didTapView(); };
    root->addSubview(m_tableView);
    m_tableView->reloadData();
}

void KMUpdatePwVC::didTapView()
{
    view()->endEditing();
}

int KMUpdatePwVC::numberOfSections(ui::TableView *)
{
    return int(m_dataSource.size());
}

int KMUpdatePwVC::numberOfRows(ui::TableView *, int section)
{
    return int(m_dataSource.value(section).size());
}

ui::TableViewCell *KMUpdatePwVC::cellForRow(ui::TableView *table, const ui::IndexPath &path)
{
    auto *cell = qobject_cast<KMTextInputCell *>(table->dequeueReusableCell(kPasswordCell));
    if (!cell)
        cell = new KMTextInputCell(ui::TableViewCell::Style::Value1, kPasswordCell);
    // The cells are remembered by position; doneHandle reads m_values, not these cells.
    if (path.section == 0 && path.row == 0)
        m_oldPassCell = cell;
    else if (path.section == 0 && path.row == 1)
        m_passCell = cell;
    else if (path.section == 1 && path.row == 0)
        m_surePassCell = cell;
    cell->configTextInputCell(m_dataSource.value(path.section).value(path.row),
                              m_placeholderArray.value(path.section).value(path.row),
                              !(path.section == 0 && path.row == 0));
    ui::TextField *field = cell->inputTextView();
    // A reused field first drops the handler of its earlier row, so setting this row's text cannot
    // write into the other row's slot.
    disconnect(field, &ui::TextField::textChanged, this, nullptr);
    field->setText(m_values.value(path.section).value(path.row));
    connect(field, &ui::TextField::textChanged, this, [this, field, path] {
        // The check guards against a path outside the lists.
        if (path.section < m_values.size() && path.row < m_values[path.section].size())
            m_values[path.section][path.row] = field->text();
    });
    return cell;
}

qreal KMUpdatePwVC::heightForHeader(ui::TableView *, int section)
{
    // The 25 pt second header holds the rule text.
    return section == 0 ? 10 : 25;
}

qreal KMUpdatePwVC::heightForFooter(ui::TableView *, int)
{
    return 0.01;
}

ui::View *KMUpdatePwVC::viewForHeader(ui::TableView *, int section)
{
    const QColor background = colorWithHexString(QStringLiteral("F8F8F8"));
    const qreal width = view()->bounds().width();
    if (section == 0) {
        auto *header = new ui::View(QRectF(0, 0, width, 10));
        header->setBackgroundColor(background);
        return header;
    }
    auto *header = new ui::View(QRectF(0, 0, width, 25));
    header->setBackgroundColor(background);
    auto *label = new ui::Label(kRuleText, header);
    label->setFrame(QRectF(0, 0, width, 25));
    label->setTextColor(QColor(128, 128, 128));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setFont(ui::systemFont(12));
    return header;
}

// The rows only hold fields: a tap leaves no row selected.
void KMUpdatePwVC::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    table->deselectRow(path, true);
}

void KMUpdatePwVC::doneHandle()
{
    ui::View *root = view();
    root->endEditing();
    const QString oldPassword = m_values.value(0).value(0);
    const QString newPassword = m_values.value(0).value(1);
    const QString confirmation = m_values.value(1).value(0);
    // Checks run in order and stop at the first failure: a new password "Ab1" stops at the length
    // check before equality is looked at.
    if (oldPassword.isEmpty()) {
        sv_showError(root, QStringLiteral("原始密码不能为空"), kToastSeconds);
        return;
    }
    if (newPassword.size() < 8 || confirmation.size() < 8) {
        sv_showError(root, QStringLiteral("新密码至少为8位"), kToastSeconds);
        return;
    }
    if (confirmation != newPassword) {
        sv_showError(root, QStringLiteral("两次输入新密码不同"), kToastSeconds);
        return;
    }
    if (!KMRegularExpressionHelper::detectionIsPasswordQualified(newPassword)) {
        sv_showError(root, kRuleText, kRuleToastSeconds);
        return;
    }
    // The confirmation equals the new password by now, so hashing either gives the same value.
    const QVariantMap params{
        {QStringLiteral("oldpwd"), MD5Hash(oldPassword)},
        {QStringLiteral("newpwd"), MD5Hash(confirmation)},
        {QStringLiteral("method"), QStringLiteral("sorvan.erp.appticket.reset_pwd")}};
    // The reply either hides this message in changeSucceeded or replaces it with an error.
    sv_showActivityMessage(root, IDConstStringRequesting);
    KMBaseReq::loginReqForResetPasswordWithParamer(
        params, requestReceiver(), [this](const KMReply<> &reply) {
            if (reply.ok)
                changeSucceeded();
            else
                sv_showError(view(), reply.message, kToastSeconds);
        });
}

void KMUpdatePwVC::changeSucceeded()
{
    sv_hideHUD(view());
    // Posted before either branch, so listeners hear of the change both ways.
    platform::NotificationCenter::instance().post(KMUserNotificationKeyForFreshLogin);
    // Type 1 is what the settings screen sets before pushing this screen.
    if (m_fromType == 1) {
        kmreq::signInAgainWithNewPassword();
        return;
    }
    // The sign-in screen drops the unstored session of the sign-in that
    // demanded this change as it appears.
    if (ui::NavigationController *navigation = navigationController())
        navigation->popToRootViewController(true);
}
