/*
 * Builds the settings table from a list of sections, one text per section, and routes each row tap
 * by its section index to a pushed screen, the version check or the sign-out prompt. The texts in
 * m_dataSource and the cases in didSelectRow rely on the same order, so moving a row in
 * viewDidLoad means moving its case too. Signing out runs on the key window and switches the app
 * to the sign-in screen through the app delegate.
 */
#include "KMSetMainVC.h"

#include "KMAlertView.h"
#include "KMUpdatePwVC.h"
#include "KMVersionCheck.h"

#include "KMMyCustomerVC.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"

#include "KMLoginReq.h"
#include "KMUser.h"

#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationController.h"
#include "Window.h"

namespace {
const QString kMyOwners = QStringLiteral("我的业主");
const QString kChangePassword = QStringLiteral("修改密码");
} // namespace

KMCommenTypeCell::KMCommenTypeCell(const QString &reuseIdentifier)
    : ui::TableViewCell(Style::Value1, reuseIdentifier)
{
    m_titleLabel = new ui::Label(QString(), contentView());
    m_titleLabel->setTextColor(Qt::black);
    m_titleLabel->setFont(ui::systemFont(16));

    m_redLabel = new ui::Label(QString(), contentView());
    m_redLabel->setCornerRadius(6);
    m_redLabel->setClipsToBounds(true);
    m_redLabel->hide();

    m_lineView = new ui::View(QRectF(), contentView());
    m_lineView->setBackgroundColor(km_lineColor());
    m_lineView->hide();

    m_cellIndicatorView = new ui::ImageView(QStringLiteral("KM_Cell_Indicator"), contentView());
    m_cellIndicatorView->hide();
}

void KMCommenTypeCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    // With a 320 pt wide row the arrow spans 298–306, the badge 286–308, and the title runs from
    // 12 to 291.
    const qreal indicatorLeft = bounds.width() - 14 - 8;
    m_cellIndicatorView->setFrame(QRectF(indicatorLeft, (bounds.height() - 15) / 2, 8, 15));
    // The badge's right edge lies 10 pt right of the indicator's left edge.
    const qreal badgeLeft = indicatorLeft + 10 - 22;
    m_redLabel->setFrame(QRectF(badgeLeft, (bounds.height() - 22) / 2, 22, 22));
    m_titleLabel->setFrame(QRectF(12, 5, badgeLeft + 5 - 12, bounds.height() - 10));
    m_lineView->setFrame(QRectF(12, bounds.height() - 0.5, bounds.width() - 12, 0.5));
}

void KMCommenTypeCell::configCommenTypeCell(const QString &text, bool isIndicatorViewShow,
                                            bool isLineViewShow)
{
    m_titleLabel->setText(text);
    m_cellIndicatorView->setVisible(isIndicatorViewShow);
    m_lineView->setVisible(isLineViewShow);
}

KMSetMainVC::KMSetMainVC(QObject *parent) : ui::ViewController(parent)
{}

KMSetMainVC::~KMSetMainVC()
{
    // The table may outlive this controller for a moment, so it drops its source to stop calling
    // back into a destroyed object.
    if (m_tableView)
        m_tableView->setSource(nullptr);
}

void KMSetMainVC::viewDidLoad()
{
    setTitle(QStringLiteral("设置"));
    // The texts are built once here, so a change to the user or versions shows only when the
    // screen loads again.
    KMUser *user = kemoUser();
    // QString::arg of a missing value gives an empty text, never "(null)".
    m_dataSource = {
        {QStringLiteral("当前登录人：%1").arg(user->employee_name())},
        {kMyOwners},
        {kChangePassword},
        {QStringLiteral("检查更新(%1/%2)").arg(km_localVersion(), user->client_version())},
        {QStringLiteral("退出")},
    };
    createUI();
}

void KMSetMainVC::createUI()
{
    const QColor background = colorWithHexString(QStringLiteral("#F8F8F8"));
    view()->setBackgroundColor(background);
    m_tableView = new ui::TableView(ui::TableView::Style::Grouped, view());
    m_tableView->setFrame(view()->bounds());
    m_tableView->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    m_tableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    m_tableView->setBackgroundColor(background);
    m_tableView->setRowHeight(40);
    m_tableView->setSource(this);
    m_tableView->reloadData();
}

int KMSetMainVC::numberOfSections(ui::TableView *)
{
    // Each section holds one row, which gives every row its own 5 pt gap.
    return int(m_dataSource.size());
}

int KMSetMainVC::numberOfRows(ui::TableView *, int section)
{
    return int(m_dataSource.value(section).size());
}

ui::TableViewCell *KMSetMainVC::cellForRow(ui::TableView *table, const ui::IndexPath &path)
{
    auto *cell =
        static_cast<KMCommenTypeCell *>(table->dequeueReusableCell(KMCommenTypeCell::kIdentifier));
    if (!cell)
        cell = new KMCommenTypeCell;
    const QString text = m_dataSource.value(path.section).value(path.row);
    // Only the owner list and the password change, which push screens, show an arrow; the bottom
    // line is never shown.
    if (!text.isEmpty())
        cell->configCommenTypeCell(text, text == kMyOwners || text == kChangePassword, false);
    return cell;
}

qreal KMSetMainVC::heightForHeader(ui::TableView *, int)
{
    // Matches the height of the view made in viewForHeader.
    return 5;
}

qreal KMSetMainVC::heightForFooter(ui::TableView *, int)
{
    // A near-zero footer keeps the gap between sections at the header's 5 pt.
    return 0.01;
}

ui::View *KMSetMainVC::viewForHeader(ui::TableView *table, int)
{
    auto *header = new ui::View(QRectF(0, 0, table->frame().width(), 5));
    // Same colour as the table, so the gap blends into the background.
    header->setBackgroundColor(colorWithHexString(QStringLiteral("#F8F8F8")));
    return header;
}

void KMSetMainVC::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    table->deselectRow(path, true);
    // Section 0, the signed-in name, has no action; the cases follow the order of m_dataSource.
    switch (path.section) {
    case 1:
        if (navigationController())
            navigationController()->pushViewController(new KMMyCustomerVC, true);
        break;
    case 2:
        if (navigationController()) {
            auto *change = new KMUpdatePwVC;
            // Type 1 makes a successful change sign in again instead of popping back.
            change->setFromType(1);
            navigationController()->pushViewController(change, true);
        }
        break;
    case 3:
        checkVersion();
        break;
    case 4:
        askToSignOut();
        break;
    default:
        break;
    }
}

void KMSetMainVC::checkVersion()
{
    // On every path the reply replaces this message: with an error, a success toast, or by hiding
    // it before the alert.
    sv_showActivityMessage(view(), QStringLiteral("检查新版本"));
    KMBaseReq::loginReqForCheckNewVersionFinishRequest(
        requestReceiver(), [this](const KMReply<KMTextTriple> &reply) {
            // A failed check knows no version: it must not claim the app is current.
            if (!reply.ok) {
                sv_showError(view(), reply.message, kToastSeconds);
                return;
            }
            // The reply's first text is compared with the local version; its third and second
            // texts go to the alert.
            if (km_isLocalVersionCurrent(km_localVersion(), reply.value.first)) {
                sv_showSuccess(view(), QStringLiteral("已是最新版本"), kToastSeconds);
                return;
            }
            sv_hideHUD(view());
            km_presentNewVersionAlert(this, reply.value.third, reply.value.second);
        });
}

void KMSetMainVC::askToSignOut()
{
    auto *alert =
        new KMAlertView(QStringLiteral("提示"), QStringLiteral("确认要退出登录吗？"), this,
                        [this](KMAlertView *, bool, int buttonIndex) {
                            // Index 0 is the cancel button, so any other index is the sign-out
                            // button.
                            if (buttonIndex != 0)
                                existAccount();
                        },
                        QStringLiteral("取消"), {QStringLiteral("退出")});
    alert->show();
}

void KMSetMainVC::existAccount()
{
    // The message goes on the key window because a successful sign-out replaces this screen.
    sv_showActivityMessage(ui::Window::keyWindow(), QStringLiteral("注销中，请稍后"));
    // The handler captures nothing of this screen, so it still works once the screen is replaced.
    KMBaseReq::loginReqForExistAcccountFinishRequest(requestReceiver(), [](const KMReply<> &reply) {
        if (reply.ok) {
            sv_hideHUD(ui::Window::keyWindow());
            if (KMAppDelegate *delegate = kemoDelegate())
                delegate->setupLoginViewController();
        } else {
            sv_showError(ui::Window::keyWindow(), reply.message, kToastSeconds);
        }
    });
}
