#include "Label.h"

#include "Font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace ui {

namespace {

struct LaidOut
{
    QList<QTextLayout::FormatRange> formats;
    std::unique_ptr<QTextLayout> layout;
    int lineCount = 0;
    bool truncated = false;
    qreal height = 0;
    qreal width = 0;
};

LaidOut layOut(const TextBlock &block, qreal width)
{
    LaidOut out;
    QString text = block.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    out.layout = std::make_unique<QTextLayout>(text, block.font);
    QTextOption option;
    option.setWrapMode(block.maxLines == 1 ? QTextOption::NoWrap
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout->setTextOption(option);
    if (block.highlightLength > 0) {
        QTextLayout::FormatRange range;
        range.start = block.highlightStart;
        range.length = block.highlightLength;
        range.format.setForeground(block.highlightColor);
        out.formats.append(range);
    }
    out.layout->setFormats(out.formats);
    const QFontMetricsF metrics(block.font);
    out.layout->beginLayout();
    while (true) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid())
            break;
        if (block.maxLines > 0 && out.lineCount == block.maxLines) {
            out.truncated = true;
            break;
        }
        line.setLineWidth(block.maxLines == 1 ? 1e6 : width);
        line.setPosition(QPointF(0, out.height));
        out.height += metrics.lineSpacing();
        out.width = qMax(out.width, line.naturalTextWidth());
        ++out.lineCount;
    }
    out.layout->endLayout();
    if (block.maxLines == 1 && out.width > width)
        out.truncated = true;
    return out;
}

// Only the lines that fit in the rectangle.
LaidOut layOutIn(const TextBlock &block, const QSizeF &size)
{
    TextBlock fitted = block;
    const qreal lineHeight = QFontMetricsF(block.font).lineSpacing();
    const int fitLines = qMax(1, int(std::floor(size.height() / lineHeight + 0.01)));
    if (fitted.maxLines == 0 || fitted.maxLines > fitLines)
        fitted.maxLines = fitLines;
    return layOut(fitted, size.width());
}

// The rest of the text from `line` on, on one line cut with an ellipsis.
QString elidedRest(const LaidOut &out, const QTextLine &line, const QFont &font, qreal width)
{
    const QString rest =
        out.layout->text().mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
    return QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
}

} // namespace

QSizeF TextBlock::measure(qreal width) const
{
    if (text.isEmpty())
        return {0, 0};
    const LaidOut out = layOut(*this, width);
    return {std::ceil(qMin(out.width, width)), std::ceil(out.height)};
}

void TextBlock::draw(QPainter &painter, const QRectF &rect) const
{
    if (text.isEmpty())
        return;
    const LaidOut out = layOutIn(*this, rect.size());
    const qreal lineHeight = QFontMetricsF(font).lineSpacing();
    const qreal top = rect.top() + (rect.height() - out.height) / 2;
    painter.save();
    painter.setPen(color);
    painter.setFont(font);
    for (int i = 0; i < out.lineCount; ++i) {
        QTextLine line = out.layout->lineAt(i);
        const bool last = i == out.lineCount - 1;
        const qreal lineWidth = line.naturalTextWidth();
        if (last && out.truncated) {
            painter.drawText(QRectF(rect.left(), top + line.y(), rect.width(), lineHeight),
                             int(alignment | Qt::AlignVCenter),
                             elidedRest(out, line, font, rect.width()));
            continue;
        }
        qreal x = rect.left();
        if (alignment & Qt::AlignHCenter)
            x += (rect.width() - lineWidth) / 2;
        else if (alignment & Qt::AlignRight)
            x += rect.width() - lineWidth;
        line.draw(&painter, QPointF(x, top));
    }
    painter.restore();
}

QStringList TextBlock::drawnLines(const QSizeF &size) const
{
    if (text.isEmpty())
        return {};
    const LaidOut out = layOutIn(*this, size);
    QStringList lines;
    for (int i = 0; i < out.lineCount; ++i) {
        const QTextLine line = out.layout->lineAt(i);
        if (i == out.lineCount - 1 && out.truncated)
            lines << elidedRest(out, line, font, size.width());
        else
            lines << out.layout->text()
                         .mid(line.textStart(), line.textLength())
                         .remove(QChar::LineSeparator);
    }
    return lines;
}

Label::Label(const QString &text, View *superview) : View({}, superview), m_text(text)
{
    m_font = systemFont(17);
    setUserInteractionEnabled(false);
}

void Label::setText(const QString &text)
{
    m_text = text;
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
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Label::setNumberOfLines(int lines)
{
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
    m_highlightLength = qBound(0, length, int(text.size()) - m_highlightStart);
    update();
}

QSizeF Label::sizeThatFits(const QSizeF &size) const
{
    TextBlock block;
    block.text = m_text;
    block.font = m_font;
    block.maxLines = m_lines;
    const qreal width = size.width() > 0 ? size.width() : 1e6;
    return block.measure(width);
}

QString Label::displayedText() const
{
    // The widget's own size, as draw() gets it.
    return textBlock().drawnLines(QSizeF(width(), height())).join(QLatin1Char('\n'));
}

void Label::draw(QPainter &painter)
{
    textBlock().draw(painter, QRectF(0, 0, width(), height()));
}

TextBlock Label::textBlock() const
{
    return TextBlock{m_text,  m_font,           m_color,           m_alignment,
                     m_lines, m_highlightStart, m_highlightLength, m_highlightColor};
}

} // namespace ui
