/*
 * Measures wrapped text for layout by asking Qt's font metrics for its bounding box in the
 * screens' system font.
 */
#include "IDBaseStringHelper.h"

#include "Font.h"

#include <QFontMetricsF>

QSizeF IDBaseStringHelper::calculateTextSize(const QString &text, const QSizeF &maxSize,
                                             qreal fontSize)
{
    // The same system font the screens draw with.
    const QFontMetricsF metrics(ui::systemFont(fontSize));
    return metrics
        .boundingRect(QRectF(QPointF(0, 0), maxSize), Qt::TextWordWrap | Qt::AlignLeft, text)
        .size();
}
