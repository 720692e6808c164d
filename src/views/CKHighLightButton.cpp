#include "CKHighLightButton.h"

#include "Scheduler.h"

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
    platform::Scheduler::instance().schedule(100, this, [this] { setBackgroundColor(QColor()); });
}
