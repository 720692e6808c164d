/*
 * Holds a label's text, font, colour, alignment, line limit and an optional highlighted range;
 * each setter repaints. sizeThatFits() measures a fresh TextBlock, while draw() and
 * displayedText() share the TextBlockLayout in m_layout. That layout is reused through
 * TextBlockLayout::reuse for the current size and pixel ratio.
 */
#include "Label.h"

#include "Font.h"
#include "TextBlockLayout.h"

#include <QPaintEngine>
#include <QPainter>

namespace ui {

Label::Label(const QString &text, View *superview) : View({}, superview), m_text(text)
{
    m_font = systemFont(17);
    setUserInteractionEnabled(false);
}

Label::~Label() = default;

void Label::setText(const QString &text)
{
    m_text = text;
    // Only the length is cleared; a zero length is what hasHighlight() reads as no highlight.
    m_highlightLength = 0;
    update();
}

void Label::setFont(const QFont &font)
{
    m_font = font;
    update();
}

void Label::setTextColor(const QColor &color)
{
    m_color = color;
    update();
}

void Label::setTextAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped, since text is always centred vertically.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Label::setNumberOfLines(int lines)
{
    // A negative count becomes 0, which means no limit.
    m_lines = qMax(0, lines);
    update();
}

void Label::setHighlightedText(const QString &text, const QColor &normal, const QColor &highlight,
                               int start, int length)
{
    m_text = text;
    m_color = normal;
    m_highlightColor = highlight;
    m_highlightStart = qBound(0, start, int(text.size()));
    // Both ends are kept inside the text: for a 5-unit text, start 3 with length 10 becomes start
    // 3, length 2.
    m_highlightLength = qBound(0, length, int(text.size()) - m_highlightStart);
    update();
}

QSizeF Label::sizeThatFits(const QSizeF &size) const
{
    TextBlock block;
    block.text = m_text;
    block.font = m_font;
    block.maxLines = m_lines;
    // A width of 0 or less is measured as practically unbounded, so the lines break only at
    // newlines or at the line limit.
    const qreal width = size.width() > 0 ? size.width() : 1e6;
    return block.measure(width);
}

QString Label::displayedText() const
{
    // Uses the view's own ratio, whereas draw() takes the ratio of the device actually painted
    // into.
    return layout(devicePixelRatioF()).lines().join(QLatin1Char('\n'));
}

void Label::draw(QPainter &painter)
{
    // The pixels painted into: a render into a picture of another ratio
    // than the window's has its own (the painter's device is the widget).
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    layout(ratio).draw(painter, QRectF(0, 0, width(), height()));
}

const TextBlockLayout &Label::layout(qreal pixelRatio) const
{
    // The widget's own size, as paints get it.
    return TextBlockLayout::reuse(m_layout, textBlock(), QSizeF(width(), height()), pixelRatio);
}

TextBlock Label::textBlock() const
{
    return TextBlock{m_text,  m_font,           m_color,           m_alignment,
                     m_lines, m_highlightStart, m_highlightLength, m_highlightColor};
}

} // namespace ui
