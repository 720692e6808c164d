/*
 * Draws an amount as a leading yen sign in its own font, followed by the figure in the label's
 * font. It measures the same two parts the same way, so sizeThatFits and draw agree. signPart and
 * figurePart split the current text on every call, so setText and setAmount need no extra
 * bookkeeping.
 */
#include "KMMoneyLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

const QString KMMoneyLabel::kSign = QString(QChar(0x00A5));

KMMoneyLabel::KMMoneyLabel(ui::View *superview) : ui::Label(QString(), superview)
{
    // Until setSignFont is called, the sign uses the label's own font.
    m_signFont = font();
}

void KMMoneyLabel::setSignFont(const QFont &font)
{
    m_signFont = font;
    update();
}

QString KMMoneyLabel::signPart() const
{
    // Text set through setText without the sign gets no sign part, and the whole text is drawn as
    // the figure.
    return text().startsWith(kSign) ? kSign : QString();
}

QString KMMoneyLabel::figurePart() const
{
    return text().mid(signPart().size());
}

QSizeF KMMoneyLabel::sizeThatFits(const QSizeF &) const
{
    if (text().isEmpty())
        return {0, 0};
    const QFontMetricsF sign(m_signFont);
    const QFontMetricsF figure(font());
    const qreal width = sign.horizontalAdvance(signPart()) + figure.horizontalAdvance(figurePart());
    // Both sizes are rounded up so a fractional advance is not clipped. The height is the taller
    // of the two fonts.
    return {std::ceil(width), std::ceil(qMax(sign.height(), figure.height()))};
}

void KMMoneyLabel::draw(QPainter &painter)
{
    if (text().isEmpty())
        return;
    const QFontMetricsF sign(m_signFont);
    const QFontMetricsF figure(font());
    const qreal width = sign.horizontalAdvance(signPart()) + figure.horizontalAdvance(figurePart());
    qreal x = 0;
    // Centre alignment is checked before right alignment. Any other alignment draws from x 0.
    if (textAlignment() & Qt::AlignHCenter)
        x = (this->width() - width) / 2;
    else if (textAlignment() & Qt::AlignRight)
        x = this->width() - width;
    // Both parts stand on the figure's baseline, the figure centred vertically.
    const qreal baseline = (height() - figure.height()) / 2 + figure.ascent();
    painter.save();
    painter.setPen(textColor());
    painter.setFont(m_signFont);
    painter.drawText(QPointF(x, baseline), signPart());
    painter.setFont(font());
    painter.drawText(QPointF(x + sign.horizontalAdvance(signPart()), baseline), figurePart());
    painter.restore();
}
