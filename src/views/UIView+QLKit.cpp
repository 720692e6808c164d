/*
 * Small view helpers shared by the screens: separator lines, styled labels, rounded bordered
 * corners, one replaceable tap action per view, a shake animation, and a highlighted-text value
 * that a label applies to itself.
 */
#include "UIView+QLKit.h"

#include "Animation.h"
#include "Font.h"

#include <QTransform>

ui::View *initLineViewWithFrame(const QRectF &frame)
{
    auto *line = new ui::View(frame);
    line->setBackgroundColor(km_lineColor());
    return line;
}

ui::Label *initLabelWithFont(const QFont &font, const QColor &color, ui::View *superview,
                             const QString &text)
{
    auto *label = new ui::Label(text, superview);
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

void addCornerWithCornerRadius(ui::View *view, qreal radius, const QColor &color)
{
    // Clipping makes the subviews follow the rounded corners as well as the background.
    view->setClipsToBounds(true);
    view->setBorder(0.5, color);
    view->setCornerRadius(radius);
}

void km_tapHandle(ui::View *view, std::function<void()> handler)
{
    view->setUserInteractionEnabled(true);
    // One tap action per view: a later call replaces the earlier one.
    QObject::disconnect(view, &ui::View::tapped, nullptr, nullptr);
    QObject::connect(view, &ui::View::tapped, view, std::move(handler));
}

void km_shakeView(ui::View *view)
{
    static const qreal offsets[] = {-4, 4, -4, 4};
    // Default key-frame duration: a quarter of a second over the four values.
    // The animation is the view's: it stops when the view goes.
    ui::Animation::run(
        view, QStringLiteral("shake"), 250,
        [view](qreal t) {
            // The four offsets are spread over 250 ms, so t = 0.6 picks index 2 (-4). The qMin
            // keeps t = 1 from reading past the last offset.
            const int at = qMin(3, int(t * 4));
            view->setTransform(t >= 1 ? QTransform() : QTransform::fromTranslate(offsets[at], 0));
        },
        [view](bool) { view->setTransform(QTransform()); });
}

void KMAttributedText::applyTo(ui::Label *label) const
{
    label->setFont(ui::systemFont(fontSize));
    // The start and length select the range drawn in highColor; the rest of the text uses
    // normalColor.
    label->setHighlightedText(text, normalColor, highColor, start, length);
}

std::optional<KMAttributedText> attributedStringWithString(const QString &text, qreal fontSize,
                                                           const QColor &normalColor,
                                                           const QColor &highColor, int start,
                                                           int length)
{
    // Only an empty text is refused; start and length are stored without any check.
    if (text.isEmpty())
        return std::nullopt;
    return KMAttributedText{text, fontSize, normalColor, highColor, start, length};
}
