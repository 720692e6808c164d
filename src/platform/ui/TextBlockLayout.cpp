/*
 * Breaks a TextBlock into lines with QTextLayout and keeps them for repeated drawing.
 * layOutLines() does the breaking, up to maxLines. The constructor first caps maxLines at the
 * lines the rectangle's height holds and, when text is left over, keeps an elided form of the last
 * line. draw() and lines() only read what the constructor kept. measure() lays out for a width
 * alone, and reuse() rebuilds only when the block, size or ratio changed.
 */
#include "TextBlockLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace ui {

namespace {

struct TextLines
{
    std::unique_ptr<QTextLayout> layout;
    int lineCount = 0;
    bool truncated = false;
    qreal height = 0;
    qreal width = 0;
};

TextLines layOutLines(const TextBlock &block, qreal width)
{
    TextLines out;
    QString text = block.text;
    // A line separator breaks the line inside one paragraph, so the whole text is a single
    // QTextLayout paragraph.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    out.layout = std::make_unique<QTextLayout>(text, block.font);
    // Keeps the shaped glyphs past endLayout(), for the paints to come.
    out.layout->setCacheEnabled(true);
    QTextOption option;
    // A one-line block does not wrap and gets a 1e6-wide line, so its whole text sits on one line.
    // Whether it is cut is then judged after layout, from its natural width.
    option.setWrapMode(block.maxLines == 1 ? QTextOption::NoWrap
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout->setTextOption(option);
    if (block.highlightLength > 0) {
        QTextLayout::FormatRange range;
        range.start = block.highlightStart;
        range.length = block.highlightLength;
        range.format.setForeground(block.highlightColor);
        out.layout->setFormats({range});
    }
    const QFontMetricsF metrics(block.font);
    out.layout->beginLayout();
    while (true) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid())
            break;
        // maxLines 0 means no limit. A valid line created once the limit is reached means text is
        // left over. Text that exactly fills maxLines is not marked as truncated.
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

} // namespace

TextBlockLayout::TextBlockLayout(const TextBlock &block, const QSizeF &size, qreal pixelRatio)
    : m_block(block), m_size(size), m_pixelRatio(pixelRatio)
{
    if (block.text.isEmpty())
        return;
    // Only the lines that fit in the rectangle.
    TextBlock fitted = block;
    m_lineHeight = QFontMetricsF(block.font).lineSpacing();
    // The 0.01 lets a height a hair short of whole lines still count them: a spacing of 20 and a
    // height of 39.9 give floor(2.005) = 2. At least one line is always laid out.
    const int fitLines = qMax(1, int(std::floor(size.height() / m_lineHeight + 0.01)));
    if (fitted.maxLines == 0 || fitted.maxLines > fitLines)
        fitted.maxLines = fitLines;
    TextLines out = layOutLines(fitted, size.width());
    m_layout = std::move(out.layout);
    m_lineCount = out.lineCount;
    m_height = out.height;
    m_truncated = out.truncated;
    // The last line and everything after it are joined onto one line and cut with an ellipsis at
    // the rectangle's width. For a one-line block this is the whole text.
    if (m_truncated && m_lineCount > 0) {
        // The rest of the text from the last line on, on one line cut with an ellipsis.
        const QTextLine last = m_layout->lineAt(m_lineCount - 1);
        const QString rest =
            m_layout->text().mid(last.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
        m_elided = QFontMetricsF(block.font).elidedText(rest, Qt::ElideRight, size.width());
    }
}

TextBlockLayout::~TextBlockLayout() = default;

const TextBlockLayout &TextBlockLayout::reuse(std::unique_ptr<TextBlockLayout> &kept,
                                              const TextBlock &block, const QSizeF &size,
                                              qreal pixelRatio)
{
    // Sizes exactly, not fuzzily as QSizeF compares: the width decides the wrap.
    if (!kept || kept->m_size.width() != size.width() || kept->m_size.height() != size.height() ||
        kept->m_pixelRatio != pixelRatio || !(kept->m_block == block))
        kept = std::make_unique<TextBlockLayout>(block, size, pixelRatio);
    return *kept;
}

QSizeF TextBlockLayout::measure(const TextBlock &block, qreal width)
{
    if (block.text.isEmpty())
        return {0, 0};
    const TextLines out = layOutLines(block, width);
    // A one-line block's natural width can exceed `width`, so the width is capped. The height is
    // the line count times the line spacing.
    return {std::ceil(qMin(out.width, width)), std::ceil(out.height)};
}

void TextBlockLayout::draw(QPainter &painter, const QRectF &rect) const
{
    // Empty text leaves no layout, so nothing is drawn.
    if (!m_layout)
        return;
    // The block is centred vertically: a 60-high rectangle holding 40 of lines starts 10 down.
    // Each line adds its own y offset, from setPosition, when drawn.
    const qreal top = rect.top() + (rect.height() - m_height) / 2;
    painter.save();
    painter.setPen(m_block.color);
    painter.setFont(m_block.font);
    for (int i = 0; i < m_lineCount; ++i) {
        const QTextLine line = m_layout->lineAt(i);
        if (i == m_lineCount - 1 && m_truncated) {
            painter.drawText(QRectF(rect.left(), top + line.y(), rect.width(), m_lineHeight),
                             int(m_block.alignment | Qt::AlignVCenter), m_elided);
            continue;
        }
        const qreal lineWidth = line.naturalTextWidth();
        qreal x = rect.left();
        if (m_block.alignment & Qt::AlignHCenter)
            x += (rect.width() - lineWidth) / 2;
        else if (m_block.alignment & Qt::AlignRight)
            x += rect.width() - lineWidth;
        line.draw(&painter, QPointF(x, top));
    }
    painter.restore();
}

// m_lineCount is 0 when there is no layout, so m_layout is read only when it exists.
QStringList TextBlockLayout::lines() const
{
    QStringList lines;
    for (int i = 0; i < m_lineCount; ++i) {
        const QTextLine line = m_layout->lineAt(i);
        if (i == m_lineCount - 1 && m_truncated)
            lines << m_elided;
        else
            lines << m_layout->text()
                         .mid(line.textStart(), line.textLength())
                         .remove(QChar::LineSeparator);
    }
    return lines;
}

} // namespace ui
