/*
 * Converts colour descriptions into QColor values. Hex texts are split by their length into one-
 * or two-digit components, packed 0xRRGGBB integers take a separate alpha, and random colours are
 * always opaque; a hex text of any other length throws KMInvalidColorException.
 */
#include "UIColor+QLKit.h"

#include <QRandomGenerator>

KMInvalidColorException::KMInvalidColorException(const QString &text)
    : std::invalid_argument("无效的颜色值"),
      m_reason(
          QStringLiteral("颜色值%1是无效的. 正确的格式是#RBG、#ARGB、#RRGGBB或#AARRGGBB").arg(text))
{}

// Example: digits "1A2B3C" with start 2 and length 2 read "2B" = 43, giving 43/255. A part that is
// not valid hex yields 0 instead of failing.
qreal colorComponentFrom(const QString &digits, int start, int length)
{
    QString part = digits.mid(start, length);
    if (length == 1)
        part += part;
    bool ok = false;
    const uint value = part.toUInt(&ok, 16);
    return ok ? value / 255.0 : 0.0;
}

QColor colorWithHexString(const QString &hex)
{
    // Every '#' is dropped wherever it stands, so only the count of the remaining characters picks
    // the layout; alpha stays 1 for the three- and six-digit forms.
    const QString digits = QString(hex).remove(QLatin1Char('#')).toUpper();
    qreal a = 1, r = 0, g = 0, b = 0;
    switch (digits.size()) {
    case 3:
        r = colorComponentFrom(digits, 0, 1);
        g = colorComponentFrom(digits, 1, 1);
        b = colorComponentFrom(digits, 2, 1);
        break;
    case 4:
        a = colorComponentFrom(digits, 0, 1);
        r = colorComponentFrom(digits, 1, 1);
        g = colorComponentFrom(digits, 2, 1);
        b = colorComponentFrom(digits, 3, 1);
        break;
    case 6:
        r = colorComponentFrom(digits, 0, 2);
        g = colorComponentFrom(digits, 2, 2);
        b = colorComponentFrom(digits, 4, 2);
        break;
    case 8:
        a = colorComponentFrom(digits, 0, 2);
        r = colorComponentFrom(digits, 2, 2);
        g = colorComponentFrom(digits, 4, 2);
        b = colorComponentFrom(digits, 6, 2);
        break;
    default:
        throw KMInvalidColorException(hex);
    }
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// Only the low 24 bits are read: 0x336699 gives red 0x33 = 51/255.
QColor colorWithHex(quint32 rgb, qreal alpha)
{
    return QColor::fromRgbF(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f,
                            (rgb & 0xFF) / 255.0f, float(alpha));
}

QColor randomColor()
{
    // The modulo keeps each component between 0 and 254 before it is divided by 255.
    auto component = [] { return (QRandomGenerator::global()->generate() % 255) / 255.0f; };
    return QColor::fromRgbF(component(), component(), component(), 1.0f);
}
