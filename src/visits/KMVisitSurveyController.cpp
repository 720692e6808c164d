/*
 * Runs the follow-up call survey for one visit item: the caller's details, a result toggle, the
 * form for the chosen result and a submit bar. The toggle swaps which form is visible. Choice rows
 * open action sheets whose picks write back into the rows. Changes of traffic, bus line or result
 * fetch the SMS text for the current answer, cached per key in m_smsDic. Submitting checks the
 * attend form, builds a KMVisitResult and posts it; on success the next item is fetched and the
 * screen is reset for it, or the screen closes when none is left, and m_busy spans both requests.
 */
#include "KMVisitSurveyController.h"

#include "KMAssignOtherController.h"
#include "KMPhoneCall.h"
#include "KMVisitOptionView.h"
#include "KMVisitResultForms.h"
#include "KMVisitResultToggleView.h"
#include "KMVisitStyle.h"
#include "KMVisitSubmitBar.h"
#include "KMVisitUserInfoView.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"

#include "IDConstStrings.h"
#include "KMVisitReq.h"
#include "KMVisitResult.h"

#include "Alerts.h"
#include "Label.h"
#include "NavigationController.h"

#include <QJsonObject>

namespace {

// The scroll view ends where the submit bar begins.
constexpr qreal kSurveyBarHeight = KMVisitSubmitBar::kHeight;
constexpr qreal kGapHeight = 15;
constexpr qreal kToggleHeight = 50;

// The order matches the toggle's button tags.
enum ResultIndex : qint64 { Attend = 0, Refused = 1, NotSure = 2 };

const QString kOwnBus = QStringLiteral("索凡大巴");
const QString kOnTheirOwn = QStringLiteral("自己去");
// The way codes of the SMS texts are those of the result.
const QString kWayBus = QString::number(int(KMVisitResult::Way::Bus));
const QString kWayOwn = QString::number(int(KMVisitResult::Way::OnTheirOwn));
// A pick's position plus one is the count sent, so "更多" counts as five.
const QStringList kCounts = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4"), QStringLiteral("更多")};
// The same rule applies here: a reason is sent as its position plus one, so "未接听" is 1.
const QStringList kReasons = {QStringLiteral("未接听"), QStringLiteral("关机"),
                              QStringLiteral("拒接"), QStringLiteral("挂断"),
                              QStringLiteral("其他")};

} // namespace

KMVisitSurveyController::KMVisitSurveyController(const KMVisitItemInfo &visitInfo, bool isUnSure,
                                                 QObject *parent)
    : ui::ViewController(parent), m_visitInfo(visitInfo), m_isUnSure(isUnSure)
{}

void KMVisitSurveyController::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    setTitle(QStringLiteral("回访调查"));
    // The views must exist before addObservers connects to the attend rows and before
    // configUIDisplay fills the user info view.
    setupViews();
    addObservers();
    configUIDisplay();
}

QStringList KMVisitSurveyController::fairTimes() const
{
    return m_visitInfo.fairTimes();
}

void KMVisitSurveyController::setupViews()
{
    const QRectF bounds = view()->bounds();
    const qreal width = bounds.width();

    const KMVisitSubmitBar submitBar = KMVisitSubmitBar::make(view());
    m_sendMsgSwitch = submitBar.sendMsgSwitch;
    m_commitButton = submitBar.commitButton;
    // The bar is made first, and the scroll view stops kSurveyBarHeight above the bottom so it
    // does not cover the bar.
    connect(m_commitButton, &ui::View::tapped, this, &KMVisitSurveyController::commitVisitResult);

    m_scrollView = new ui::ScrollView(view());
    m_scrollView->setFrame(QRectF(0, 0, width, bounds.height() - kSurveyBarHeight));
    m_scrollView->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    generateContent();
}

void KMVisitSurveyController::generateContent()
{
    m_contentView = new ui::View({}, m_scrollView);
    m_contentView->setBackgroundColor(Qt::white);

    // The user info mode is chosen once, here, from whether another member is set when the content
    // is built.
    const bool other = m_otherMember.has_value();
    m_visitUserInfoView = new KMVisitUserInfoView(
        other ? KMVisitUserInfoView::OtherData : KMVisitUserInfoView::OwnData, m_contentView);
    connect(m_visitUserInfoView, &KMVisitUserInfoView::phoneCallTapped, this,
            &KMVisitSurveyController::makePhoneCall);
    connect(m_visitUserInfoView, &KMVisitUserInfoView::patchTapped, this,
            &KMVisitSurveyController::openAssignOther);

    m_gapView = new ui::View({}, m_contentView);
    m_gapView->setBackgroundColor(colorWithHexString(QStringLiteral("#F4F4F4")));

    m_toggleView = new KMVisitResultToggleView(m_contentView);
    connect(m_toggleView, &KMVisitResultToggleView::toggled, this,
            [this](KMVisitResultToggleView *, qint64 index) { showResultForm(index); });

    m_attendView = new KMVisitAttendView(m_contentView);
    connect(m_attendView, &KMVisitAttendView::contentHeightChanged, this,
            &KMVisitSurveyController::layoutContent);
    connect(m_attendView->attendTimeView(), &KMVisitOptionView::optionTapped, this,
            [this](KMVisitOptionView *row) { showActionWithTitles(fairTimes(), row); });
    connect(m_attendView->attendCountView(), &KMVisitOptionView::optionTapped, this,
            [this](KMVisitOptionView *row) { showActionWithTitles(kCounts, row); });
    connect(m_attendView->trafficView(), &KMVisitOptionView::optionTapped, this,
            [this](KMVisitOptionView *row) {
                showActionWithTitles({kOwnBus, kOnTheirOwn}, row);
            });
    connect(m_attendView->busLineView(), &KMVisitOptionView::optionTapped, this,
            &KMVisitSurveyController::chooseBusLine);
    // The attend form is shown first, matching the toggle's initial index of 0.
    m_currentBottomView = m_attendView;
    layoutContent();
}

KMVisitNoteView *KMVisitSurveyController::refusedView()
{
    // Built only on first use, hidden, and hooked to relayout like the attend form.
    if (!m_refusedView) {
        m_refusedView = new KMVisitNoteView(m_contentView);
        m_refusedView->setVisible(false);
        connect(m_refusedView, &KMVisitNoteView::contentHeightChanged, this,
                &KMVisitSurveyController::layoutContent);
    }
    return m_refusedView;
}

KMVisitNotSureView *KMVisitSurveyController::notSureView()
{
    if (!m_notSureView) {
        m_notSureView = new KMVisitNotSureView(m_contentView);
        m_notSureView->setVisible(false);
        connect(m_notSureView, &KMVisitNotSureView::contentHeightChanged, this,
                &KMVisitSurveyController::layoutContent);
        // This form's reason row is wired here, once, when the form is created.
        connect(m_notSureView->reasonOptionView(), &KMVisitOptionView::optionTapped, this,
                [this](KMVisitOptionView *row) { showActionWithTitles(kReasons, row); });
    }
    return m_notSureView;
}

// The forms stay in the content while another one shows, so each keeps its
// input; only the current one is visible.
void KMVisitSurveyController::layoutContent()
{
    if (!m_contentView || !m_scrollView)
        return;
    const qreal width = m_scrollView->bounds().width();
    m_visitUserInfoView->setFrame(QRectF(0, 0, width, KMVisitUserInfoView::kHeight));
    m_gapView->setFrame(QRectF(0, KMVisitUserInfoView::kHeight, width, kGapHeight));
    const qreal toggleTop = KMVisitUserInfoView::kHeight + kGapHeight;
    m_toggleView->setFrame(QRectF(0, toggleTop, width, kToggleHeight));
    // The refused form is a bare note view without the forms' own top gap, so it gets one margin
    // here.
    const qreal formTop =
        toggleTop + kToggleHeight + (m_currentBottomView == m_refusedView ? kVisitMargin : 0);
    const qreal formHeight = m_currentBottomView->sizeThatFits(QSizeF(width, 0)).height();
    m_currentBottomView->setFrame(QRectF(0, formTop, width, formHeight));
    // The content ends at the bottom of the visible form; hidden forms keep stale frames but add
    // nothing to the size.
    const QSizeF content(width, formTop + formHeight);
    m_contentView->setFrame(QRectF(QPointF(0, 0), content));
    m_scrollView->setContentSize(content);
}

void KMVisitSurveyController::addObservers()
{
    // Picking or clearing the traffic row shows the bus row only for the company bus and then
    // refreshes the SMS text, since the attend SMS key depends on the way.
    connect(m_attendView->trafficView(), &KMVisitOptionView::optionTitleChanged, this,
            [this](const QString &traffic) {
                m_attendView->updateBusLineDisplay(traffic == kOwnBus);
                getSMSForVisitStateIfNeeded();
            });
    // A new bus line changes the SMS key, so the text is fetched again.
    connect(m_attendView->busLineView(), &KMVisitOptionView::optionTitleChanged, this,
            [this] { getSMSForVisitStateIfNeeded(); });
}

void KMVisitSurveyController::configUIDisplay()
{
    m_sendMsgSwitch->setOn(true);
    // When another member is set, the info view also gets a line naming whose data is being
    // visited.
    if (m_otherMember)
        m_visitUserInfoView->configForVisitItem(
            m_visitInfo, QStringLiteral("正在回访 %1 的数据").arg(m_otherMember->mermberName));
    else
        m_visitUserInfoView->configForVisitItem(m_visitInfo);
}

void KMVisitSurveyController::resetUserInputDisplay()
{
    m_attendView->resetDataDisplay();
    // Calling the getters builds both lazy forms if needed, so a reset always leaves all three
    // forms in their preset state.
    refusedView()->resetDataDisplay();
    notSureView()->resetDataDisplay();
}

void KMVisitSurveyController::showResultForm(qint64 index)
{
    ui::View *form = m_attendView;
    if (index == NotSure)
        form = notSureView();
    else if (index == Refused)
        form = refusedView();
    // The attend form fetches its SMS text from the traffic and bus observers instead, since its
    // key needs those choices.
    if (index != Attend)
        getSMSForVisitStateIfNeeded();
    // The old form is only hidden, so it keeps its input for when it is shown again.
    if (m_currentBottomView && m_currentBottomView != form)
        m_currentBottomView->setVisible(false);
    form->setVisible(true);
    m_currentBottomView = form;
    layoutContent();
}

void KMVisitSurveyController::showActionWithTitles(const QStringList &titles,
                                                   KMVisitOptionView *optionView)
{
    if (titles.isEmpty() || !optionView)
        return;
    auto *sheet = new ui::ActionSheet;
    QPointer<KMVisitOptionView> row = optionView;
    for (const QString &title : titles) {
        // The row is held weakly, so a pick made after the row is gone does nothing;
        // setOptionTitle fires its change signal even for the same text.
        sheet->addAction(title, ui::ActionSheet::ActionStyle::Default, this, [row, title] {
            if (row)
                row->setOptionTitle(title);
        });
    }
    sheet->addAction(QStringLiteral("取消"), ui::ActionSheet::ActionStyle::Cancel);
    sheet->show();
}

void KMVisitSurveyController::chooseBusLine(KMVisitOptionView *row)
{
    auto titlesOf = [](const QList<KMBusLine> &lines) {
        QStringList titles;
        for (const KMBusLine &line : lines)
            titles << line.pickName;
        return titles;
    };
    // Lines that are already loaded are reused without a request.
    if (!m_busLines.isEmpty()) {
        showActionWithTitles(titlesOf(m_busLines), row);
        return;
    }
    QPointer<KMVisitOptionView> target = row;
    getBusLinesWithFinishHandle([this, target, titlesOf](bool ok, const QList<KMBusLine> &lines) {
        // A failed or empty answer shows nothing beyond hiding the HUD.
        if (ok && !lines.isEmpty())
            showActionWithTitles(titlesOf(lines), target);
    });
}

void KMVisitSurveyController::getBusLinesWithFinishHandle(
    std::function<void(bool, const QList<KMBusLine> &)> handle)
{
    sv_showActivityMessage(view(), QStringLiteral("获取大巴路线"));
    KMBaseReq::getBusLinesWithFairId(
        m_visitInfo.fairId, requestReceiver(),
        [this, handle = std::move(handle)](const KMReply<QList<KMBusLine>> &reply) {
            // Only a successful answer replaces the cache; the handle gets the reply's value
            // either way.
            if (reply.ok)
                m_busLines = reply.value;
            sv_hideHUD(view());
            handle(reply.ok, reply.value);
        });
}

QString KMVisitSurveyController::pickCarId() const
{
    const QString name = m_attendView->busLineView()->optionTitle();
    // The first line whose name equals the row's text wins; with no loaded lines or no match the
    // id is empty.
    for (const KMBusLine &line : m_busLines) {
        if (line.pickName == name)
            return line.lineId;
    }
    return QString();
}

std::optional<QString> KMVisitSurveyController::smsKeyFor(qint64 index) const
{
    // Examples: refused gives "1" and not sure gives "3". Attending on their own gives "2-" plus
    // kWayOwn, and attending by bus on a line with id "12" gives "2-" plus kWayBus plus "-12". An
    // empty traffic row also takes the own-way key.
    if (index == Refused)
        return QStringLiteral("1");
    if (index == NotSure)
        return QStringLiteral("3");
    if (m_attendView->trafficView()->optionTitle() != kOwnBus)
        return QStringLiteral("2-") + kWayOwn;
    const QString lineId = pickCarId();
    // When the bus is chosen but there is no line id yet, there is no key and no SMS text is
    // fetched.
    if (lineId.isEmpty())
        return std::nullopt;
    return QStringLiteral("2-") + kWayBus + QLatin1Char('-') + lineId;
}

KMVisitNoteView *KMVisitSurveyController::smsTargetFor(qint64 index)
{
    // The refused form is itself a note view; the other two each hold one.
    if (index == Refused)
        return refusedView();
    if (index == NotSure)
        return notSureView()->noteView();
    return m_attendView->noteView();
}

void KMVisitSurveyController::getSMSForVisitStateIfNeeded()
{
    const qint64 index = m_toggleView->currentIndex();
    const std::optional<QString> key = smsKeyFor(index);
    if (!key)
        return;
    QPointer<KMVisitNoteView> target = smsTargetFor(index);
    // A cached text is shown straight away, without a request.
    const auto cached = m_smsDic.constFind(*key);
    if (cached != m_smsDic.constEnd()) {
        target->setExtendInfo(*cached);
        return;
    }
    QVariantMap params{{QStringLiteral("fair_id"), m_visitInfo.fairId}};
    // Attend sends state 2 with the way and, for the bus, the line id, which together match the
    // parts of its key; the other results send their key as the state.
    if (index == Attend) {
        const bool bus = m_attendView->trafficView()->optionTitle() == kOwnBus;
        params.insert(QStringLiteral("state"), QStringLiteral("2"));
        params.insert(QStringLiteral("way"), bus ? kWayBus : kWayOwn);
        if (bus)
            params.insert(QStringLiteral("pick_car_id"), pickCarId());
    } else {
        params.insert(QStringLiteral("state"), *key);
    }
    sv_showActivityMessage(view(), QStringLiteral("获取短信内容"));
    KMBaseReq::getVisitSMSWithParamer(
        params, requestReceiver(),
        [this, key = *key, index, target](const KMReply<QString> &reply) {
            // A submit under way keeps its own HUD.
            if (!m_busy)
                sv_hideHUD(view());
            // A failure leaves the note as it was.
            if (!reply.ok)
                return;
            // Empty replies are not cached, so the next change asks again.
            if (!reply.value.isEmpty())
                m_smsDic.insert(key, reply.value);
            // The staff member may have changed the result, the way or the
            // line meanwhile: an answer for another key is kept, not shown.
            if (target && smsKeyFor(index) == key)
                target->setExtendInfo(reply.value);
        });
}

void KMVisitSurveyController::commitVisitResult()
{
    // Blocks a second submit while one is in flight, including the follow-up fetch of the next
    // item.
    if (m_busy)
        return;
    const qint64 index = m_toggleView->currentIndex();
    // Only the attend result has required choices; the others are submitted as they stand.
    const QString missing = index == Attend ? missingAttendChoice() : QString();
    if (!missing.isEmpty()) {
        sv_showError(view(), missing, kToastSeconds);
        return;
    }
    KMVisitResult result = formResult(index);
    result.fairId = m_visitInfo.fairId;
    result.infoId = m_visitInfo.infoId;
    result.visitNum = m_visitInfo.visitNum;
    // The switch is read at submit time.
    result.isSms = m_sendMsgSwitch->isOn();
    const QVariantMap params = result.params();

    // Set before the request and cleared either on failure here or in the callback of
    // randomNextVisitInfo.
    setBusy(true);
    sv_showActivityMessage(view(), QStringLiteral("提交中……"));
    KMBaseReq::addVisitResultWithParamer(
        params, requestReceiver(), [this](const KMReply<KMVisitLocker> &reply) {
            if (!reply.ok) {
                setBusy(false);
                sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
                return;
            }
            // The HUD stays up and m_busy stays set until the next item arrives.
            randomNextVisitInfo();
        });
}

QString KMVisitSurveyController::missingAttendChoice() const
{
    const QString traffic = m_attendView->trafficView()->optionTitle();
    // The checks run in screen order, so the first empty row is the one reported.
    if (m_attendView->attendTimeView()->optionTitle().isEmpty())
        return QStringLiteral("请选择参加时间");
    if (m_attendView->attendCountView()->optionTitle().isEmpty())
        return QStringLiteral("请选择参加人数");
    if (traffic.isEmpty())
        return QStringLiteral("请选择交通方式");
    // A bus line is required only when the company bus is chosen.
    if (traffic == kOwnBus && m_attendView->busLineView()->optionTitle().isEmpty())
        return QStringLiteral("请选择大巴路线");
    return QString();
}

KMVisitResult KMVisitSurveyController::formResult(qint64 index)
{
    KMVisitResult result;
    if (index == Attend) {
        const QString traffic = m_attendView->trafficView()->optionTitle();
        result.state = KMVisitResult::State::Attends;
        result.comeTime = m_attendView->attendTimeView()->optionTitle();
        // "更多" counts as five.
        result.renNum = int(kCounts.indexOf(m_attendView->attendCountView()->optionTitle())) + 1;
        // A traffic text other than the two choices leaves the way unset.
        if (traffic == kOwnBus) {
            result.way = KMVisitResult::Way::Bus;
            result.pickCarId = pickCarId();
        } else if (traffic == kOnTheirOwn) {
            result.way = KMVisitResult::Way::OnTheirOwn;
        }
        result.note = m_attendView->noteView()->remark();
    } else if (index == Refused) {
        result.state = KMVisitResult::State::Refused;
        result.note = refusedView()->remark();
    } else {
        result.state = KMVisitResult::State::NotSure;
        result.note = notSureView()->noteView()->remark();
        // "未接听" gives 1 and "其他" gives 5; a text not in the list gives 0.
        result.reason = int(kReasons.indexOf(notSureView()->reasonOptionView()->optionTitle())) + 1;
    }
    return result;
}

void KMVisitSurveyController::randomNextVisitInfo()
{
    QVariantMap params{{QStringLiteral("fair_id"), m_visitInfo.fairId}};
    // A survey opened for not-sure items asks for the next item among those with result 3.
    if (m_isUnSure)
        params.insert(QStringLiteral("visit_result"), QStringLiteral("3"));
    // Another member counts only with a non-empty patch id; the next item is then asked for among
    // that member's data.
    const bool other = m_otherMember && !m_otherMember->patchId.isEmpty();
    if (other) {
        params.insert(QStringLiteral("visit_other"), QStringLiteral("1"));
        params.insert(QStringLiteral("other_user_id"), m_otherMember->patchId);
    }
    KMBaseReq::getVisitInfoWithWithParamer(
        params, !other, requestReceiver(), [this](const KMReply<KMVisitLocker> &reply) {
            // Cleared first so that every outcome below ends the busy state.
            setBusy(false);
            ui::NavigationController *navigation = navigationController();
            // The screen closes below: its toast goes on the screen it returns to.
            if (!reply.ok) {
                sv_showError(navigation->view(), kmFailureText(reply.message), kToastSeconds);
                navigation->popViewController(true);
                return;
            }
            // When no item is left, the success message goes to the screen underneath and this one
            // closes.
            if (reply.value.items.isEmpty()) {
                sv_hideHUD(view());
                sv_showSuccess(navigation->view(), reply.message, kToastSeconds);
                navigation->popViewController(true);
                return;
            }
            sv_showSuccess(view(), reply.message, kToastSeconds);
            // The next item replaces the current one; the inputs are cleared and the SMS text for
            // the still-selected result is fetched for it.
            m_visitInfo = reply.value.items.first();
            resetUserInputDisplay();
            configUIDisplay();
            getSMSForVisitStateIfNeeded();
        });
}

void KMVisitSurveyController::makePhoneCall()
{
    // An item without a mobile number does nothing.
    if (m_visitInfo.contactMobile.isEmpty())
        return;
    km_callNumber(view(), m_visitInfo.contactMobile, kToastSeconds);
}

void KMVisitSurveyController::openAssignOther()
{
    // Pushed only when the screen sits in a navigation controller.
    if (ui::NavigationController *navigation = navigationController())
        navigation->pushViewController(new KMAssignOtherController(m_visitInfo.fairId), true);
}

void KMVisitSurveyController::setBusy(bool busy)
{
    // Only a flag; commitVisitResult and the SMS callback read it.
    m_busy = busy;
}
