/*
 * Lays out and animates the shared bottom sheet. buildSheet() makes the white bar and its button
 * over the given picker, and layoutSubviews() places both from their resting frames plus two drop
 * offsets. slide() animates those offsets over 200 ms. slideOut() then moves the whole view down
 * by its own height, and slideIn() moves it back before sliding; m_offScreen records which is the
 * case.
 */
#include "KMBottomSheetView.h"

#include "UIView+QLKit.h"

#include "Animation.h"
#include "Button.h"
#include "Font.h"

namespace {
constexpr qint64 kSheetSlideMs = 200;
} // namespace

KMBottomSheetView::KMBottomSheetView(const QRectF &frame) : ui::View(frame)
{
    // Black at 40% opacity: 0.4 × 255 gives an alpha of 102.
    setBackgroundColor(QColor(0, 0, 0, int(0.4 * 255)));
}

void KMBottomSheetView::buildSheet(ui::View *picker)
{
    m_picker = picker;
    m_picker->setBackgroundColor(Qt::white);
    // The empty handler gives the picker a tap handler of its own, so its taps stay the picker's.
    connect(m_picker, &ui::View::tapped, m_picker, [] {});

    m_topView = new ui::View(QRectF(), this);
    m_topView->setBackgroundColor(Qt::white);
    connect(m_topView, &ui::View::tapped, m_topView, [] {});
    // The separator fills the last half point of the 40-point bar.
    m_line = initLineViewWithFrame(QRectF(0, 39.5, frame().width(), 0.5));
    m_topView->addSubview(m_line);

    m_barButton = new ui::Button(ui::Button::Type::System, m_topView);
    m_barButton->setTitle(QStringLiteral("确定"));
    m_barButton->setTitleColor(Qt::black);
    m_barButton->setTitleFont(ui::systemFont(16));
    m_barButton->setContentAlignment(Qt::AlignRight);

    // Starts out of sight: the bar's top lands at height − 256 + 256, the bottom edge, and the
    // picker's top at height − 216 + 261, which is 45 points below it.
    placeSheet(261, 256);
}

void KMBottomSheetView::layoutSubviews()
{
    const qreal width = frame().width();
    const qreal height = frame().height();
    // At zero drop the picker sits flush on the bottom edge and the bar sits right above it.
    m_picker->setFrame(QRectF(0, height - kPickerHeight + m_pickerDrop, width, kPickerHeight));
    m_topView->setFrame(
        QRectF(0, height - kPickerHeight - kBarHeight + m_barDrop, width, kBarHeight));
    m_barButton->setFrame(QRectF(width - 12 - 80, 0, 80, kBarHeight));
    m_line->setFrame(QRectF(0, 39.5, width, 0.5));
}

void KMBottomSheetView::placeSheet(qreal pickerDrop, qreal barDrop)
{
    m_pickerDrop = pickerDrop;
    m_barDrop = barDrop;
    layoutSubviews();
}

void KMBottomSheetView::slide(qreal pickerTo, qreal barTo, std::function<void(bool)> completion)
{
    const qreal pickerFrom = m_pickerDrop;
    const qreal barFrom = m_barDrop;
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::EaseInOut;
    options.transition = true;
    ui::Animation::run(
        this, QStringLiteral("sheet"), kSheetSlideMs,
        [this, pickerFrom, barFrom, pickerTo, barTo](qreal t) {
            // Straight-line interpolation: halfway (t = 0.5) through a slide from 0 to 216, the
            // picker's drop is 108.
            placeSheet(pickerFrom + (pickerTo - pickerFrom) * t, barFrom + (barTo - barFrom) * t);
        },
        std::move(completion), options);
}

void KMBottomSheetView::slideIn()
{
    if (m_offScreen) {
        // The flag keeps repeated slideIn() calls from lifting the view by its height more than
        // once.
        setFrameOrigin(frame().topLeft() - QPointF(0, frame().height()));
        m_offScreen = false;
    }
    slide(0, 0, {});
}

void KMBottomSheetView::slideOut(std::function<void()> hidden)
{
    // The targets 216 and 261 put the picker's top at the bottom edge and the bar's top 5 points
    // below it.
    slide(kPickerHeight, kPickerHeight + 45, [this, hidden = std::move(hidden)](bool finished) {
        if (!finished)
            return;
        if (!m_offScreen) {
            setFrameOrigin(frame().topLeft() + QPointF(0, frame().height()));
            m_offScreen = true;
        }
        if (hidden)
            hidden();
    });
}
