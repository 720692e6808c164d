#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace ui {

// Lays out and draws plain text with an optional coloured range; shared by
// the labels and the controls that draw text themselves. A view that draws
// the same block at every paint keeps a TextBlockLayout of it instead.
struct TextBlock
{
    QString text;
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
    int maxLines = 1;
    int highlightStart = 0;
    int highlightLength = 0;
    QColor highlightColor;

    bool operator==(const TextBlock &other) const = default;

    QSizeF measure(qreal width) const;
    // Vertically centred in rect.
    void draw(QPainter &painter, const QRectF &rect) const;
    // What draw() shows in a rectangle of that size, one entry per line.
    QStringList drawnLines(const QSizeF &size) const;
};

} // namespace ui
