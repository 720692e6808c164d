/*
 * Lays out the code-entry row and the two bottom buttons, and runs the resend countdown. The
 * countdown is a chain of one-shot 1-s scheduler tasks: each tick re-arms itself and then calls
 * updateTime, which stops the chain at zero and enables the button. m_countTimer holds the pending
 * task, or 0 when none is pending, and isCounting reads that id.
 */
#include "KMLoginVerifyInputView.h"

#include "KMNumberField.h"
#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "Font.h"
#include "Screen.h"

namespace {
// The full countdown length in seconds. Explicit totals are clamped into 1 to this value.
constexpr int kFullCount = 60;

// Gives both bottom buttons the same white, rounded look with a red title.
ui::Button *makeBottomButton(const QString &title, const QRectF &frame, ui::View *superview)
{
    auto *button = new ui::Button(ui::Button::Type::System, superview);
    button->setFrame(frame);
    button->setBackgroundColor(Qt::white);
    button->setTitleFont(ui::systemFont(16));
    button->setTitle(title);
    button->setTitleColor(colorWithHexString(QStringLiteral("BF153D")));
    addCornerWithCornerRadius(button, 5, Qt::transparent);
    return button;
}
} // namespace

KMLoginVerifyInputView::KMLoginVerifyInputView(const QRectF &frame, ui::View *superview)
    : ui::View(frame, superview)
{
    // resetTimeCount runs before createUI, while the count button is still null. It only sets the
    // count and arms a tick, and that tick fires a second later, after the button exists.
    resetTimeCount();
    createUI();
}

void KMLoginVerifyInputView::createUI()
{
    setBackgroundColor(Qt::transparent);
    const qreal width = frame().width();
    const qreal screenWidth = ui::Screen::width();

    // The top row is inset 24 on each side of the view.
    m_topView = new ui::View(QRectF(24, 0, width - 48, 43), this);
    m_topView->setBackgroundColor(Qt::white);
    // The platform light grey (#AAAAAA), not Qt::lightGray (#C0C0C0).
    addCornerWithCornerRadius(m_topView, 5, QColor(0xAA, 0xAA, 0xAA));
    const qreal topWidth = m_topView->frame().width();

    m_codeTextField = new ui::TextField(m_topView);
    m_codeTextField->setObjectName(QStringLiteral("codeTextField"));
    // The field runs from 15 to topWidth - 120, which is where the 120-wide count button begins.
    m_codeTextField->setFrame(QRectF(15, 2, topWidth - 135, 41));
    m_codeTextField->setPlaceholder(QStringLiteral("验证码"));
    m_codeTextField->setFont(ui::systemFont(16));
    // A code copied from a message keeps its digits, without the spaces or
    // the line break around them.
    km_setKeyboardType(m_codeTextField, ui::KeyboardType::NumberPad);
    m_codeTextField->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    m_codeTextField->setMaximumLength(kCodeMaxLength);

    m_timeCountBtn = new ui::Button(ui::Button::Type::Custom, m_topView);
    m_timeCountBtn->setObjectName(QStringLiteral("timeCountBtn"));
    m_timeCountBtn->setFrame(QRectF(topWidth - 120, 0, 120, 43));
    m_timeCountBtn->setBackgroundColor(colorWithHexString(QStringLiteral("EAEAEA")));
    m_timeCountBtn->setTitleFont(ui::systemFont(15));
    m_timeCountBtn->setTitleColor(QColor(128, 128, 128));
    // The button stays disabled until the count reaches zero; updateTime then enables it.
    m_timeCountBtn->setEnabled(false);
    m_timeCountBtn->setTitle(QStringLiteral("60S"));
    connect(m_timeCountBtn, &ui::View::tapped, this,
            &KMLoginVerifyInputView::didClickTimeCountBtnBlock);

    // On a 375-wide screen each button is 157.5 wide. The left one spans 24 to 181.5 and the right
    // one 193.5 to 351, leaving a 12-pt gap.
    const qreal buttonWidth = screenWidth / 2 - 30;
    const qreal bottom = frame().height() - 43;
    m_doneBtn =
        makeBottomButton(QStringLiteral("确认登录"), QRectF(24, bottom, buttonWidth, 43), this);
    connect(m_doneBtn, &ui::View::tapped, this, &KMLoginVerifyInputView::didClickDoneBtnBlock);
    m_cancelBtn = makeBottomButton(QStringLiteral("返回"),
                                   QRectF(screenWidth / 2 + 6, bottom, buttonWidth, 43), this);
    connect(m_cancelBtn, &ui::View::tapped, this, &KMLoginVerifyInputView::didClickCancelBtnBlock);
}

void KMLoginVerifyInputView::invalidateTimer()
{
    // An id of 0 means no task is pending, so nothing is cancelled.
    if (m_countTimer)
        platform::Scheduler::instance().cancel(m_countTimer);
    m_countTimer = 0;
}

void KMLoginVerifyInputView::scheduleTick()
{
    m_countTimer = platform::Scheduler::instance().schedule(1000, this, [this] {
        // Clears the id of the task that just fired, so nothing tries to cancel it.
        m_countTimer = 0;
        // The tick re-arms before updateTime runs. When the count hits zero, updateTime's
        // invalidateTimer then cancels this fresh task; in the other order the chain would re-arm
        // after the stop and count past zero.
        scheduleTick();
        updateTime();
    });
}

void KMLoginVerifyInputView::resetTimeCount()
{
    invalidateTimer();
    m_timeCount = kFullCount;
    scheduleTick();
}

void KMLoginVerifyInputView::resetTimeCountWithTotalTime(int totalTime)
{
    invalidateTimer();
    // Clamps the total: 0 becomes 1 and 90 becomes 60.
    m_timeCount = qBound(1, totalTime, kFullCount);
    // Unlike resetTimeCount, this shows the new count on the button at once: 45 shows "45S", and
    // one second later "44S".
    m_timeCountBtn->setTitle(QStringLiteral("%1S").arg(m_timeCount));
    scheduleTick();
}

void KMLoginVerifyInputView::updateTime()
{
    // Starting from 60, the first tick shows "59S". At 1, the next tick reaches 0 and turns the
    // button into the resend button.
    --m_timeCount;
    if (m_timeCount > 0) {
        m_timeCountBtn->setEnabled(false);
        // The title is set for the Disabled state because that is the state the button is in.
        m_timeCountBtn->setTitle(QStringLiteral("%1S").arg(m_timeCount), ui::Button::Disabled);
    } else {
        invalidateTimer();
        m_timeCountBtn->setEnabled(true);
        m_timeCountBtn->setTitle(QStringLiteral("重新获取验证码"));
    }
}

void KMLoginVerifyInputView::setFirstResponse()
{
    m_codeTextField->becomeFirstResponder();
}

QString KMLoginVerifyInputView::getSmsCode() const
{
    return m_codeTextField->text();
}
