/*
 * Each call forwards to TextBlockLayout. draw() and drawnLines() build a new layout for the given
 * size every time.
 */
#include "TextBlock.h"

#include "TextBlockLayout.h"

namespace ui {

QSizeF TextBlock::measure(qreal width) const
{
    return TextBlockLayout::measure(*this, width);
}

void TextBlock::draw(QPainter &painter, const QRectF &rect) const
{
    TextBlockLayout(*this, rect.size()).draw(painter, rect);
}

QStringList TextBlock::drawnLines(const QSizeF &size) const
{
    return TextBlockLayout(*this, size).lines();
}

} // namespace ui
