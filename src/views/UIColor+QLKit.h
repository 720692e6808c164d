#pragma once

#include <QColor>
#include <QString>

#include <stdexcept>

// Raised for a colour text of the wrong length. Colour texts are fixed in
// the code, so nobody catches it: a bad one is a programming error.
class KMInvalidColorException : public std::invalid_argument
{
public:
    explicit KMInvalidColorException(const QString &text);
    QString name() const { return QStringLiteral("无效的颜色值"); }
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// "#RGB", "#ARGB", "#RRGGBB" or "#AARRGGBB"; every "#" is ignored.
QColor colorWithHexString(const QString &hex);
// A component of upper-cased hex digits; one digit counts twice ("F" = "FF").
qreal colorComponentFrom(const QString &digits, int start, int length);
QColor colorWithHex(quint32 rgb, qreal alpha);
QColor randomColor();
