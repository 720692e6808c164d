/*
 * Follows up one prize winner: shows arrival, order and prize, lets the staff member pick a result
 * and note, submits it, then loads another winner of the same fair. viewDidLoad builds the views
 * once and configUIDisplay fills them from m_winInfo, resetting all input; it runs again for each
 * new winner. Submitting goes commitVisitResult, then setFairWinWithParamer, then
 * randomNextVisitWinInfo. m_busy blocks repeat taps from the request until the next-winner reply,
 * and m_submitted blocks them after success until configUIDisplay clears it. Failing to fetch the
 * next winner closes the screen.
 */
#include "KMVisitWinDataController.h"

#include "KMPhoneCall.h"
#include "KMVisitStyle.h"
#include "KMVisitSubmitBar.h"
#include "KMVisitUserInfoView.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"

#include "IDConstStrings.h"
#include "KMVisitReq.h"
#include "KMWinVisitResult.h"

#include "Alerts.h"
#include "Font.h"
#include "ImageView.h"
#include "NavigationController.h"

namespace {

// Matches the submit bar, so the scroll view ends exactly where the bar starts.
constexpr qreal kWinDataBarHeight = KMVisitSubmitBar::kHeight;
constexpr qreal kWinDataRowHeight = 50;

// Sheet order gives the state sent: "1", "2", "3".
const QStringList kResults = {QStringLiteral("无法接通"), QStringLiteral("前往领取"),
                              QStringLiteral("不愿去")};

} // namespace

KMVisitWinDataController::KMVisitWinDataController(const KMWinInfo &winInfo, QObject *parent)
    : ui::ViewController(parent), m_winInfo(winInfo)
{}

void KMVisitWinDataController::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    setTitle(QStringLiteral("回访中奖数据"));
    setupViews();
    configUIDisplay();
}

void KMVisitWinDataController::setupViews()
{
    const QRectF bounds = view()->bounds();
    const qreal width = bounds.width();

    // The bar places its own switch and button; only the button is wired here, the switch is read
    // at commit.
    const KMVisitSubmitBar submitBar = KMVisitSubmitBar::make(view());
    m_sendMsgSwitch = submitBar.sendMsgSwitch;
    m_commitButton = submitBar.commitButton;
    connect(m_commitButton, &ui::View::tapped, this,
            &KMVisitWinDataController::commitButtonClicked);

    m_scrollView = new ui::ScrollView(view());
    // Fills all height above the bar and resizes with the view.
    m_scrollView->setFrame(QRectF(0, 0, width, bounds.height() - kWinDataBarHeight));
    m_scrollView->setAutoresizing(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    generateContent();
}

void KMVisitWinDataController::generateContent()
{
    // The scroll view's only content; its frame and the scroll content size are set together in
    // layoutContent.
    m_contentView = new ui::View({}, m_scrollView);
    m_contentView->setBackgroundColor(Qt::white);

    m_visitUserInfoView = new KMVisitUserInfoView(KMVisitUserInfoView::WinData, m_contentView);
    connect(m_visitUserInfoView, &KMVisitUserInfoView::phoneCallTapped, this,
            &KMVisitWinDataController::makePhoneCall);
    m_band = new ui::View({}, m_contentView);
    m_band->setBackgroundColor(colorWithHexString(QStringLiteral("#F4F4F4")));
    m_arrivalView = new KMVisitSubInfoItemView(m_contentView);
    m_hasOrderView = new KMVisitSubInfoItemView(m_contentView);
    m_giftView = new KMVisitSubInfoItemView(m_contentView);

    m_resultTitle = new ui::Label(QStringLiteral("回访结果"), m_contentView);
    m_resultTitle->setFont(ui::systemFont(15));
    m_resultTitle->setTextColor(colorWithHexString(QStringLiteral("#333333")));

    m_resultfield = new ui::TextField(m_contentView);
    m_resultfield->setBorderStyle(ui::TextField::BorderStyle::RoundedRect);
    // A choice, never typed: the tap opens the sheet and no keyboard.
    m_resultfield->setShouldBeginEditingHook([this] {
        showResultSheet();
        return false;
    });
    // Drawn over the right end of the field; with interaction off, taps on it reach the field and
    // open the sheet.
    auto *arrow = new ui::ImageView(QStringLiteral("KM_MyCustomer_Arrow_Normal"), m_contentView);
    arrow->setContentMode(ui::ImageView::ContentMode::Center);
    arrow->setUserInteractionEnabled(false);
    m_resultArrow = arrow;

    m_noteView = new KMVisitNoteView(m_contentView);
}

void KMVisitWinDataController::layoutContent()
{
    const qreal width = m_scrollView->bounds().width();
    // Views are stacked downward; top ends as the total content height.
    qreal top = 0;
    m_visitUserInfoView->setFrame(QRectF(0, top, width, KMVisitUserInfoView::kHeight));
    top += KMVisitUserInfoView::kHeight;
    m_band->setFrame(QRectF(0, top, width, kVisitMargin));
    top += kVisitMargin;
    // Each row is preceded by an 8 gap: three rows add 3 × (8 + 50) = 174.
    for (KMVisitSubInfoItemView *row :
         {m_arrivalView.get(), m_hasOrderView.get(), m_giftView.get()}) {
        top += 8;
        row->setFrame(QRectF(0, top, width, kWinDataRowHeight));
        top += kWinDataRowHeight;
    }
    top += kVisitMargin;
    const QSizeF title = m_resultTitle->sizeThatFits(QSizeF(width, 100));
    m_resultTitle->setFrame(QRectF(kVisitMargin, top, title.width(), title.height()));
    // The field starts one margin after the title's fitted width, runs to the right margin and is
    // centred on the title line at 35 high.
    const qreal fieldLeft = kVisitMargin + title.width() + kVisitMargin;
    const qreal fieldWidth = width - kVisitMargin - fieldLeft;
    m_resultfield->setFrame(QRectF(fieldLeft, top + title.height() / 2 - 35.0 / 2, fieldWidth, 35));
    m_resultArrow->setFrame(
        QRectF(fieldLeft + fieldWidth - 30, m_resultfield->frame().top(), 30, 35));
    top += title.height() + 25;
    // The note view picks its own height for the full width.
    const qreal noteHeight = m_noteView->sizeThatFits(QSizeF(width, 0)).height();
    m_noteView->setFrame(QRectF(0, top, width, noteHeight));
    top += noteHeight + 8;
    // The content ends 8 below the note, so scrolling reaches all of it.
    m_contentView->setFrame(QRectF(0, 0, width, top));
    m_scrollView->setContentSize(QSizeF(width, top));
}

void KMVisitWinDataController::configUIDisplay()
{
    // Run for every winner: switch on, no result chosen, not submitted, button enabled.
    m_sendMsgSwitch->setOn(true);
    m_resultfield->setText(QString());
    m_chosenState.clear();
    m_submitted = false;
    m_commitButton->setEnabled(true);
    m_visitUserInfoView->configForWinInfo(m_winInfo);
    // A checkState of 1 or more reads as arrived; 0 or less as not; orderCount below works the
    // same way.
    m_arrivalView->configForTitle(QStringLiteral("有无到场"), m_winInfo.checkState >= 1
                                                                  ? QStringLiteral("到场")
                                                                  : QStringLiteral("未到场"));
    m_hasOrderView->configForTitle(QStringLiteral("有无下单"), m_winInfo.orderCount >= 1
                                                                   ? QStringLiteral("下单")
                                                                   : QStringLiteral("未下单"));
    m_giftView->configForTitle(QStringLiteral("所中奖品"), m_winInfo.giftName);
    // Prefilled with the note and SMS text the winner record arrived with.
    m_noteView->remarkView()->setText(m_winInfo.visitNote);
    m_noteView->setExtendInfo(m_winInfo.smsTxt);
    layoutContent();
}

void KMVisitWinDataController::showResultSheet()
{
    auto *sheet = new ui::ActionSheet;
    for (int index = 0; index < kResults.size(); ++index) {
        const QString title = kResults.at(index);
        sheet->addAction(title, ui::ActionSheet::ActionStyle::Default, this, [this, title, index] {
            m_resultfield->setText(title);
            // The state is the 1-based sheet position: picking "前往领取" at index 1 stores "2".
            m_chosenState = QString::number(index + 1);
            m_winInfo.visitState = m_chosenState;
        });
    }
    // Cancelling keeps whatever was chosen before.
    sheet->addAction(QStringLiteral("取消"), ui::ActionSheet::ActionStyle::Cancel);
    sheet->show();
}

void KMVisitWinDataController::makePhoneCall()
{
    // With no number there is no call and no message.
    if (m_winInfo.contactMobile.isEmpty())
        return;
    km_callNumber(view(), m_winInfo.contactMobile, kToastSeconds);
}

void KMVisitWinDataController::commitButtonClicked()
{
    commitVisitResult();
}

void KMVisitWinDataController::commitVisitResult()
{
    if (m_busy || m_submitted)
        return;
    // Only the staff member's own choice counts, never a state the record
    // arrived with.
    if (m_chosenState.isEmpty()) {
        sv_showError(view(), QStringLiteral("请选择回访结果"), kToastSeconds);
        return;
    }
    KMWinVisitResult result;
    result.fairId = m_winInfo.fairId;
    result.infoId = m_winInfo.infoId;
    result.winId = m_winInfo.winId;
    result.visitNote = m_noteView->remark();
    result.isSms = m_sendMsgSwitch->isOn();
    result.visitState = m_chosenState;
    const QVariantMap params = result.params();
    // Set before the request, so a tap while it runs returns at the guard above.
    m_busy = true;
    sv_showActivityMessage(view(), QStringLiteral("提交中……"));
    KMBaseReq::setFairWinWithParamer(params, requestReceiver(), [this](const KMReply<> &reply) {
        // On failure only m_busy is cleared, so the same form can be sent again.
        if (!reply.ok) {
            m_busy = false;
            sv_showError(view(), kmFailureText(reply.message), kToastSeconds);
            return;
        }
        // The button stays disabled until configUIDisplay re-enables it for a new winner.
        m_submitted = true;
        m_commitButton->setEnabled(false);
        randomNextVisitWinInfo();
    });
}

void KMVisitWinDataController::randomNextVisitWinInfo()
{
    KMBaseReq::randomWinUserInfoWithFairId(
        m_winInfo.fairId, requestReceiver(), [this](const KMReply<KMWinInfo> &reply) {
            // Cleared on every reply, success or not.
            m_busy = false;
            if (!reply.ok) {
                ui::NavigationController *navigation = navigationController();
                // The screen closes: the toast goes on the screen it returns to.
                sv_showError(navigation->view(), kmFailureText(reply.message), kToastSeconds);
                // The toast was put on the navigation view first, so it stays visible as this
                // screen is popped.
                navigation->popViewController(true);
                return;
            }
            // An empty winId keeps the old winner on screen with m_submitted set and the button
            // disabled, so nothing more can be sent from it; the success toast still shows.
            if (!reply.value.winId.isEmpty()) {
                m_winInfo = reply.value;
                configUIDisplay();
            }
            sv_showSuccess(view(), reply.message, kToastSeconds);
        });
}
