/*
 * Turns JSON or variant values into the text the records compare and send. kmRawText maps each
 * JSON type to a string and leaves null or undefined as a null QString, and kmText swaps that null
 * for "(null)". The QVariant overloads convert through QJsonValue first, so both kinds of input
 * give the same text. kmIntegerValue reads a leading signed integer out of a text and clamps it at
 * the limit instead of overflowing.
 */
#include "KMJsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

QString kmRawText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // Qt keeps integers within 64 bits exact; only true fractions go through double.
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            return QString::number(v.toLongLong());
        const double d = value.toDouble();
        // A whole double under 9e15 is printed without an exponent, so 3.0 gives "3" and 1e10
        // gives "10000000000"; below that bound a double holds every integer exactly.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        // Any other double uses the shortest form that reads back to the same value, so 0.1 gives
        // "0.1".
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        // Booleans follow the server's "1"/"0" flags.
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and undefined end here as a null QString, which callers take as absent.
    return QString();
}

QString kmText(const QJsonValue &value)
{
    const QString text = kmRawText(value);
    return text.isNull() ? QStringLiteral("(null)") : text;
}

QString kmRawText(const QVariant &value)
{
    return kmRawText(QJsonValue::fromVariant(value));
}

QString kmText(const QVariant &value)
{
    return kmText(QJsonValue::fromVariant(value));
}

qint64 kmIntegerValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    // Only a leading '-' makes the value negative, so "+12" gives 12 and "-7" gives -7.
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Reading stops at the first non-digit, so "12ab" gives 12 and "abc" gives 0.
        if (c < u'0' || c > u'9')
            break;
        // This is checked before multiplying. Once value is past (max - 9) / 10, one more digit
        // could overflow, so the result saturates at the qint64 limit for its sign.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return negative ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}
