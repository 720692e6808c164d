#pragma once

#include "Label.h"
#include "View.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

// The grey of separator lines and hairline borders, #DEDFE1.
inline QColor km_lineColor()
{
    return QColor(222, 223, 225);
}
// A separator line of that frame in km_lineColor(). The caller adds it to a view.
ui::View *initLineViewWithFrame(const QRectF &frame);
// A label showing `text` in `font` and `color`, added to `superview`.
ui::Label *initLabelWithFont(const QFont &font, const QColor &color, ui::View *superview,
                             const QString &text = {});
// Clips to the bounds, 0.5-pt border in `color`, corner `radius`.
void addCornerWithCornerRadius(ui::View *view, qreal radius, const QColor &color);
// One tap block per view; a later call replaces it.
void km_tapHandle(ui::View *view, std::function<void()> handler);
// A short horizontal shake: -4, 4, -4, 4 points.
void km_shakeView(ui::View *view);

// A text in the system font with one range in another colour; nullopt for
// an empty text. Labels show it as plain text with a highlighted range.
struct KMAttributedText
{
    QString text;
    qreal fontSize = 0;
    QColor normalColor;
    QColor highColor;
    int start = 0;
    int length = 0;

    void applyTo(ui::Label *label) const;
};
std::optional<KMAttributedText> attributedStringWithString(const QString &text, qreal fontSize,
                                                           const QColor &normalColor,
                                                           const QColor &highColor, int start,
                                                           int length);
