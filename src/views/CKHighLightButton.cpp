/*
 * Paints the highlight colour as soon as the button is pressed and clears it 100 ms after release,
 * through a scheduled call that first checks the button still exists.
 */
#include "CKHighLightButton.h"

#include "Scheduler.h"

#include <QPointer>

CKHighLightButton::CKHighLightButton(ui::View *superview)
    : ui::Button(ui::Button::Type::Custom, superview)
{
    connect(this, &ui::Button::highlightedChanged, this, &CKHighLightButton::highlightChanged);
}

void CKHighLightButton::highlightChanged(bool highlighted)
{
    if (highlighted) {
        setBackgroundColor(m_highlightedColor);
        return;
    }
    QPointer<CKHighLightButton> self(this);
    platform::Scheduler::instance().schedule(100, this, [self] {
        if (self)
            self->setBackgroundColor(QColor());
    });
}
