/*
 * Shows a row model's action button and turns it. m_angle holds the angle last aimed for, 0 or π.
 * Animated turns start from it, setTurned() returns at once when nothing changes, and resetTurn()
 * zeroes it after cancelling animations. rowTakesTyping() decides from the model whether a tap
 * into the field types or acts like the button.
 */
#include "KMInputActButton.h"

#include "KMCustomerInputModel.h"

#include "Animation.h"

#include <QtMath>

namespace {
const QString kInputActButtonTypedPlaceholder = QStringLiteral("输入票号");
} // namespace

KMInputActButton::KMInputActButton(ui::View *superview)
    : ui::Button(ui::Button::Type::Custom, superview)
{}

void KMInputActButton::configure(const KMCustomerInputModel &model)
{
    if (model.isExistActBtn()) {
        setImage(model.actNormalImageS(), ui::Button::Normal);
        setImage(model.actHighImageS(), ui::Button::Highlighted);
        show();
    } else {
        hide();
    }
}

void KMInputActButton::animateWithNormal(bool normal)
{
    // π radians is half a turn; 300 ms matches the 0.3 s the header gives.
    const qreal to = normal ? 0 : M_PI;
    ui::Animation::rotation(this, m_angle, to, 300);
    // The target is recorded at once, so a turn under way already counts as done: setTurned() to
    // that state returns early and lets it run on.
    m_angle = to;
}

void KMInputActButton::setTurned(bool turned)
{
    const qreal angle = turned ? M_PI : 0;
    if (angle == m_angle)
        return;
    // Animations are cancelled first so a running rotation cannot overwrite the transform set
    // next.
    ui::Animation::cancelAll(this);
    setTransform(turned ? QTransform().rotateRadians(angle) : QTransform());
    m_angle = angle;
}

void KMInputActButton::resetTurn()
{
    ui::Animation::cancelAll(this);
    setTransform(QTransform());
    m_angle = 0;
}

bool KMInputActButton::rowTakesTyping(const KMCustomerInputModel *model)
{
    // A null model or a row without a button types. A row with a button types only when its
    // placeholder equals the constant.
    return !model || !model->isExistActBtn() ||
           model->placeholderS() == kInputActButtonTypedPlaceholder;
}
