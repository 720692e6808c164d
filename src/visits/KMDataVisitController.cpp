/*
 * Builds the follow-up hub: an expo field that drops down a list, and three buttons stacked at the
 * bottom. On load it fetches the expos and selects the first. Each button's request is gated by
 * m_navigationRequest, which beginNavigationRequest sets and every answer clears first, so only
 * one screen-opening request runs at a time. Own and colleague hand-outs go through
 * requestHandOut: an answer with owners opens the survey on the first one, and an empty answer
 * passes its counters to handleRemainCountInfo. The colleague picked in the sheet is kept in
 * m_currenMember, so a later request for unsure owners can name that colleague again.
 */
#include "KMDataVisitController.h"

#include "KMPhoneCall.h"
#include "KMUnAttendController.h"
#include "KMVisitStyle.h"
#include "KMVisitSurveyController.h"
#include "KMVisitWinDataController.h"
#include "QVBOptionSelectView.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"

#include "KMCustomerReq.h"
#include "KMRecordValues.h"
#include "KMVisitReq.h"

#include "Alerts.h"
#include "Images.h"
#include "ImageView.h"
#include "NavigationController.h"

#include <QLineEdit>

#include <cmath>

namespace {

// Height of the expo field and of each button. The arrow box is centred vertically in this height.
constexpr qreal kHubRowHeight = 44;
const QString kHubArrowImage = QStringLiteral("KM_MyCustomer_Arrow_Normal");

// The hub reads two of the answer's counters, by position.
constexpr int kNotSureCounter = 2;
// Both counters are read only when the array has at least kAbsentCounter + 1 = 4 entries. A
// shorter array counts as zero for both.
constexpr int kAbsentCounter = 3;

} // namespace

KMDataVisitController::KMDataVisitController(QObject *parent) : ui::ViewController(parent)
{}

KMDataVisitController::~KMDataVisitController() = default;

void KMDataVisitController::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    setTitle(QStringLiteral("数据回访"));
    // The views first: the HUD of the request lies over them.
    setupViews();
    // Requested after setupViews because the answer writes the first expo's name into
    // m_activityField.
    requestForActivityList();
}

void KMDataVisitController::setupViews()
{
    m_activityField = new ui::TextField(view());
    m_activityField->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
    // Returning false keeps the field from editing, so a tap opens the expo list instead of the
    // keyboard.
    m_activityField->setShouldBeginEditingHook([this] {
        displayActivityListIfNeeded();
        return false;
    });
    const QSizeF arrowSize = ui::Images::named(kHubArrowImage).deviceIndependentSize();
    // The box is 15 wider than the arrow, and the arrow sits at its left edge, which leaves
    // padding toward the field's right end. Interaction is off so taps pass through to the field.
    m_arrowContainer =
        new ui::View(QRectF(0, 0, arrowSize.width() + 15, arrowSize.height()), m_activityField);
    m_arrowContainer->setUserInteractionEnabled(false);
    auto *arrow = new ui::ImageView(kHubArrowImage, m_arrowContainer);
    arrow->setFrame(QRectF(QPointF(0, 0), arrowSize));

    m_visitOwnBtn = makeButton(QStringLiteral("回访自己数据"));
    connect(m_visitOwnBtn, &ui::View::tapped, this, &KMDataVisitController::visitOwnHandle);
    m_visitOtherBtn = makeButton(QStringLiteral("回访他人数据"));
    connect(m_visitOtherBtn, &ui::View::tapped, this, &KMDataVisitController::visitOtherHandle);
    m_visitWinningBtn = makeButton(QStringLiteral("回访中奖数据"));
    connect(m_visitWinningBtn, &ui::View::tapped, this, &KMDataVisitController::visitWinningHandle);
    // Lays out at once. viewDidLayoutSubviews does nothing until the field exists, so any earlier
    // layout pass placed nothing.
    viewDidLayoutSubviews();
}

ui::Button *KMDataVisitController::makeButton(const QString &title)
{
    auto *button = new ui::Button(ui::Button::Type::System, view());
    button->setBackgroundColor(colorWithHexString(QStringLiteral("#18B4ED")));
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->setCornerRadius(4);
    button->setClipsToBounds(true);
    return button;
}

void KMDataVisitController::viewDidLayoutSubviews()
{
    // Layout can run before setupViews. At that point the field and the button pointers are still
    // null.
    if (!m_activityField)
        return;
    const QRectF bounds = view()->bounds();
    // Clamped at zero so a view narrower than two margins gives empty frames rather than negative
    // widths.
    const qreal width = qMax<qreal>(0, bounds.width() - 2 * kVisitMargin);
    m_activityField->setFrame(QRectF(kVisitMargin, kVisitMargin, width, kHubRowHeight));
    const QSizeF container = m_arrowContainer->frame().size();
    // Right-aligned in the field's own coordinates and centred in the row height.
    m_arrowContainer->setFrameOrigin(
        QPointF(width - container.width(), (kHubRowHeight - container.height()) / 2));
    // The arrow's box is the field's right view: the text, and the "…" of a
    // name too long, stop before it.
    const QMargins margins = m_activityField->editor()->textMargins();
    // The right margin is rounded up so a fractional box width never lets text reach under the
    // arrow.
    m_activityField->editor()->setTextMargins(margins.left(), margins.top(),
                                              int(std::ceil(container.width())), margins.bottom());

    // The buttons stack upward from the bottom edge: winning lowest, then other, then own. Each
    // step moves up one row plus one margin. With a 600-high view and a margin of 15, the winning
    // button spans y 541–585, the other 482–526 and own 423–467.
    qreal bottom = bounds.height() - kVisitMargin;
    for (ui::Button *button :
         {m_visitWinningBtn.data(), m_visitOtherBtn.data(), m_visitOwnBtn.data()}) {
        button->setFrame(QRectF(kVisitMargin, bottom - kHubRowHeight, width, kHubRowHeight));
        bottom -= kHubRowHeight + kVisitMargin;
    }
}

void KMDataVisitController::requestForActivityList()
{
    sv_showActivityMessage(view(), QStringLiteral("获取活动数据……"));
    KMBaseReq::cutomerReqForActivity(
        false, requestReceiver(), [this](const KMReply<QList<KMActivityListModel>> &reply) {
            if (!reply.ok) {
                sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
                return;
            }
            m_activities = reply.value;
            // An empty list clears the selection, and every button handler returns early without
            // one. The field keeps whatever text it had.
            if (m_activities.isEmpty()) {
                m_selectedActivity.reset();
            } else {
                m_selectedActivity = m_activities.first();
                m_activityField->setText(m_activities.first().fair_name);
            }
            sv_hideHUD(view());
        });
}

void KMDataVisitController::displayActivityListIfNeeded()
{
    // Nothing opens before the expos have loaded, or when there are none.
    if (m_activities.isEmpty())
        return;
    // The list is built on the first tap only. Its closures read m_activities at the time they
    // run, so a reloaded list shows without being rebuilt.
    if (!m_activityListView) {
        m_activityListView = std::make_unique<QVBOptionSelectView>();
        QVBOptionSelectView *options = m_activityListView.get();
        options->setSeparatorStyle(ui::TableView::SeparatorStyle::SingleLine);
        options->setSeparatorColor(km_lineColor());
        options->canEdit = false;
        options->setRowTexts([this](int row) { return m_activities.value(row).fair_name; });
        options->optionCellHeight = [] { return 40.f; };
        options->rowNumber = [this] { return int(m_activities.size()); };
        connect(options, &QVBOptionSelectView::selectedOption, this,
                [this](const ui::IndexPath &path) { selectActivity(path.row); });
    }
    QVBOptionSelectView *options = m_activityListView.get();
    options->optionType = 0;
    options->edgeInsets = ui::EdgeInsets();
    // Reloaded on every show so the rows match m_activities as they are now.
    options->reloadData();
    options->showOffSetScale(0.5, m_activityField->frame().width(), m_activityField,
                             QVBOptionSelectView::Below);
}

void KMDataVisitController::selectActivity(int row)
{
    // A row outside the list is ignored and leaves the previous choice in place.
    if (row < 0 || row >= m_activities.size())
        return;
    m_selectedActivity = m_activities.at(row);
    m_activityField->setText(m_selectedActivity->fair_name);
}

QString KMDataVisitController::fairId() const
{
    // Callers check m_selectedActivity first, so the empty string is not sent from the shown
    // handlers.
    return m_selectedActivity ? m_selectedActivity->mId : QString();
}

bool KMDataVisitController::beginNavigationRequest()
{
    // A tap while an answer is pending is refused. Each answer handler clears the flag first, also
    // on failure.
    if (m_navigationRequest)
        return false;
    m_navigationRequest = true;
    return true;
}

void KMDataVisitController::openSurvey(const KMVisitLocker &locker, bool isUnSure,
                                       const std::optional<KMAssignMember> &member)
{
    // Both callers pass only lockers whose items are non-empty. The locker's counters are copied
    // onto the item handed to the survey.
    KMVisitItemInfo first = locker.items.first();
    first.countInfo = locker.count;
    auto *survey = new KMVisitSurveyController(first, isUnSure);
    if (member)
        survey->setOtherMember(member);
    navigationController()->pushViewController(survey, true);
}

void KMDataVisitController::visitOwnHandle()
{
    if (!m_selectedActivity || !beginNavigationRequest())
        return;
    // No member means own data in requestHandOut.
    requestHandOut({{QStringLiteral("fair_id"), fairId()}}, std::nullopt);
}

void KMDataVisitController::visitOtherHandle()
{
    if (!m_selectedActivity || !beginNavigationRequest())
        return;
    sv_showActivityMessage(view(), QStringLiteral("获取回访人员列表"));
    KMBaseReq::getOtherVisitMembersWithFairId(
        fairId(), requestReceiver(), [this](const KMReply<QList<KMAssignMember>> &reply) {
            // Cleared before the sheet shows. Picking a colleague goes through the guard again in
            // visitAssignMember, so an open sheet does not block the other buttons.
            m_navigationRequest = false;
            if (!reply.ok) {
                sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
                return;
            }
            if (reply.value.isEmpty()) {
                sv_showSuccess(view(), QStringLiteral("无可回访他人数据"), kToastSeconds);
                return;
            }
            sv_hideHUD(view());
            displayAssignMembers(reply.value);
        });
}

void KMDataVisitController::displayAssignMembers(const QList<KMAssignMember> &members)
{
    // Each action captures its member by value, so it does not depend on the reply list after this
    // returns.
    auto *sheet = new ui::ActionSheet;
    for (const KMAssignMember &member : members) {
        sheet->addAction(member.mermberName, ui::ActionSheet::ActionStyle::Default, this,
                         [this, member] { visitAssignMember(member); });
    }
    sheet->addAction(QStringLiteral("取消"), ui::ActionSheet::ActionStyle::Cancel);
    sheet->show();
}

void KMDataVisitController::visitAssignMember(const KMAssignMember &member)
{
    if (!m_selectedActivity || !beginNavigationRequest())
        return;
    // Kept so visitNotSureInfo can name the same colleague if the hub later offers that
    // colleague's unsure owners.
    m_currenMember = member;
    QVariantMap params{{QStringLiteral("fair_id"), fairId()},
                       {QStringLiteral("visit_other"), QStringLiteral("1")}};
    // A colleague record without its id still asks for the colleague's data;
    // the server then decides whose.
    if (!member.patchId.isNull())
        params.insert(QStringLiteral("other_user_id"), member.patchId);
    requestHandOut(params, member);
}

// Own data when no colleague is named; the answer opens the survey on the
// first owner, or tells what remains.
void KMDataVisitController::requestHandOut(const QVariantMap &params,
                                           const std::optional<KMAssignMember> &member)
{
    // Derived from the absence of a member. It is sent with the request and, on an empty answer,
    // decides whether absent owners are offered.
    const bool isOwn = !member;
    KMBaseReq::getVisitInfoWithWithParamer(
        params, isOwn, requestReceiver(),
        [this, member, isOwn](const KMReply<KMVisitLocker> &reply) {
            m_navigationRequest = false;
            if (!reply.ok) {
                sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
                return;
            }
            // No owner handed out: the counters and the server's message decide what the hub
            // offers.
            if (reply.value.items.isEmpty()) {
                handleRemainCountInfo(reply.value.count, isOwn, reply.message);
                return;
            }
            openSurvey(reply.value, false, member);
        });
}

void KMDataVisitController::handleRemainCountInfo(const QJsonArray &counters, bool isOwn,
                                                  const QString &message)
{
    // For counters [5, 0, 2, 1], notSure is 2 and absent is 1. For own data the sheet then has
    // both actions; for a colleague it has only the unsure one.
    const qint64 notSure =
        counters.size() > kAbsentCounter ? kmFieldInteger(counters.at(kNotSureCounter)) : 0;
    const qint64 absent =
        counters.size() > kAbsentCounter ? kmFieldInteger(counters.at(kAbsentCounter)) : 0;
    const bool offerAbsent = absent >= 1 && isOwn;
    if (notSure < 1 && !offerAbsent) {
        // Nothing left to offer: the server's message says why.
        if (!message.isEmpty())
            sv_showMessage(view(), message, kToastSeconds);
        return;
    }
    auto *sheet = new ui::ActionSheet;
    if (offerAbsent) {
        // The expo id is captured now, so choosing another expo before tapping does not change the
        // screen that opens.
        const QString fair = fairId();
        sheet->addAction(QStringLiteral("不参加业主（%1）").arg(absent),
                         ui::ActionSheet::ActionStyle::Default, this, [this, fair] {
                             navigationController()->pushViewController(
                                 new KMUnAttendController(fair), true);
                         });
    }
    if (notSure >= 1) {
        sheet->addAction(QStringLiteral("不确定业主（%1）").arg(notSure),
                         ui::ActionSheet::ActionStyle::Default, this,
                         [this, isOwn] { visitNotSureInfo(isOwn); });
    }
    sheet->addAction(QStringLiteral("取消"), ui::ActionSheet::ActionStyle::Cancel);
    sheet->show();
}

void KMDataVisitController::visitNotSureInfo(bool isOwn)
{
    if (!m_selectedActivity || !beginNavigationRequest())
        return;
    QVariantMap params{{QStringLiteral("fair_id"), fairId()},
                       {QStringLiteral("visit_result"), QStringLiteral("3")}};
    // For a colleague this is the member remembered by visitAssignMember. If none is remembered,
    // the request is still marked visit_other but carries no other_user_id.
    const std::optional<KMAssignMember> member = isOwn ? std::nullopt : m_currenMember;
    if (!isOwn) {
        params.insert(QStringLiteral("visit_other"), QStringLiteral("1"));
        if (member && !member->patchId.isNull())
            params.insert(QStringLiteral("other_user_id"), member->patchId);
    }
    KMBaseReq::getVisitInfoWithWithParamer(
        params, isOwn, requestReceiver(), [this, member](const KMReply<KMVisitLocker> &reply) {
            m_navigationRequest = false;
            // Forgotten after every unsure answer, success or failure. The copy captured in member
            // still reaches the survey.
            m_currenMember.reset();
            if (!reply.ok) {
                sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
                return;
            }
            if (reply.value.items.isEmpty()) {
                sv_showSuccess(view(), QStringLiteral("已完成回访"), kToastSeconds);
                return;
            }
            // true opens the survey in its unsure mode.
            openSurvey(reply.value, true, member);
        });
}

void KMDataVisitController::visitWinningHandle()
{
    // The button's enabled state and the shared flag both block a repeat tap. The answer
    // re-enables the button whatever its outcome.
    if (!m_selectedActivity || !m_visitWinningBtn->isEnabled() || !beginNavigationRequest())
        return;
    m_visitWinningBtn->setEnabled(false);
    KMBaseReq::randomWinUserInfoWithFairId(
        fairId(), requestReceiver(), [this](const KMReply<KMWinInfo> &reply) {
            m_navigationRequest = false;
            m_visitWinningBtn->setEnabled(true);
            if (!reply.ok) {
                sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
                return;
            }
            // An empty winId means no winner was handed out.
            if (reply.value.winId.isEmpty()) {
                // No winner left: the server's message says so.
                if (!reply.message.isEmpty())
                    sv_showMessage(view(), reply.message, kToastSeconds);
                return;
            }
            navigationController()->pushViewController(new KMVisitWinDataController(reply.value),
                                                       true);
        });
}
