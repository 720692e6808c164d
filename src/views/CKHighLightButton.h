#pragma once

#include "Button.h"

// A button whose background shows `highlightedColor` while it is pressed,
// and clears 0.1 s after the press ends.
class CKHighLightButton : public ui::Button
{
    Q_OBJECT

public:
    explicit CKHighLightButton(ui::View *superview = nullptr);

    QColor highlightedColor() const { return m_highlightedColor; }
    void setHighlightedColor(const QColor &color) { m_highlightedColor = color; }

private:
    void highlightChanged(bool highlighted);

    QColor m_highlightedColor;
};
