#pragma once

#include "TextBlock.h"

#include <memory>

class QTextLayout;

namespace ui {

// A TextBlock laid out in a rectangle of one size, to be drawn as often as
// wanted: what TextBlock::draw() does, without laying the text out again.
class TextBlockLayout
{
public:
    // pixelRatio is that of the pixels drawn into: a layout made for one
    // ratio is never reused for another (a window moved to another screen).
    TextBlockLayout(const TextBlock &block, const QSizeF &size, qreal pixelRatio = 1);
    ~TextBlockLayout();

    // The layout kept in `kept` when it was made for this block, size and
    // ratio, else a new one put there.
    static const TextBlockLayout &reuse(std::unique_ptr<TextBlockLayout> &kept,
                                        const TextBlock &block, const QSizeF &size,
                                        qreal pixelRatio);
    static QSizeF measure(const TextBlock &block, qreal width);

    // Vertically centred in rect, whose size is the one laid out for.
    void draw(QPainter &painter, const QRectF &rect) const;
    // One entry per line drawn.
    QStringList lines() const;

private:
    TextBlock m_block;
    QSizeF m_size;
    qreal m_pixelRatio;
    std::unique_ptr<QTextLayout> m_layout;
    int m_lineCount = 0;
    bool m_truncated = false;
    qreal m_height = 0;
    qreal m_lineHeight = 0;
    // The last line when the text does not fit: the rest of the text cut
    // with "…".
    QString m_elided;
};

} // namespace ui
