/*
 * Reads loosely typed answer values as text, integer, double or flag. A type that does not fit,
 * such as null, an array or an object, gives absent or zero instead of failing. kmFieldText uses
 * kmRawText and kmFieldInteger uses kmIntegerValue, so record fields are read the same way as
 * other answer values.
 */
#include "KMRecordValues.h"

#include "KMJsonText.h"

#include <QLocale>

#include <cmath>

QString kmFieldText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
    case QJsonValue::Double:
    case QJsonValue::Bool:
        // Only scalars become text. Arrays and objects give null here, although kmRawText would
        // serialize them.
        return kmRawText(value);
    default:
        return QString();
    }
}

qint64 kmFieldInteger(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            return v.toLongLong();
        const double d = value.toDouble();
        // A fractional double is truncated toward zero, so 2.9 gives 2. A value that is not finite
        // or lies beyond ±9e18 gives 0, because converting it would fall outside the qint64 range.
        return std::isfinite(d) && std::fabs(d) < 9.0e18 ? qint64(d) : 0;
    }
    case QJsonValue::String:
        // The leading digits decide: "42abc" gives 42 and "abc" gives 0.
        return kmIntegerValue(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

double kmFieldDouble(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String: {
        bool ok = false;
        // The C locale makes "1.5" parse whatever the user's locale is, and surrounding blanks are
        // trimmed first. "1,5" fails to parse and gives 0.
        const double d = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        return ok && std::isfinite(d) ? d : 0.0;
    }
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

bool kmFieldFlag(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0.0;
    case QJsonValue::String: {
        const QString text = value.toString();
        qsizetype i = 0;
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
            ++i;
        // Leading zeros are skipped, so "007" is judged by its '7' and gives true, while "000" and
        // "-0" reach the end and give false.
        while (i < text.size() && text.at(i) == u'0')
            ++i;
        if (i >= text.size())
            return false;
        const QChar c = text.at(i);
        // For example, "yes", "True" and "5" give true. "no", "false" and "0.5" give false,
        // because "0.5" stops at the '.'.
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    default:
        return false;
    }
}
