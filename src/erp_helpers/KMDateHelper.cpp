/*
 * Converts between time stamps, date texts and QDateTime, with a numeric type code that picks the
 * pattern. Formatting uses zero-padded patterns and parsing uses looser single-letter ones. Both
 * go through the C locale and a default QCalendar, so the output does not follow the device
 * language.
 */
#include "KMDateHelper.h"

#include <QCalendar>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

QString formatPattern(qint64 type)
{
    switch (type) {
    case 1:
        return QStringLiteral("yyyy-MM-dd");
    case 2:
        return QStringLiteral("HH:mm:ss");
    case 3:
        return QStringLiteral("HH:mm");
    case 4:
        return QStringLiteral("yyyy-MM");
    case 5:
        return QStringLiteral("MM-dd HH:mm:ss");
    case 6:
        return QStringLiteral("yyyy-MM-dd HH:mm:ss");
    default:
        return QStringLiteral("yyyy-MM-dd HH:mm");
    }
}

// Parsing is lenient about leading zeros ("2018-8-3" as "2018-08-03"): the
// single-letter fields take one or two digits.
QString parsePattern(qint64 type)
{
    switch (type) {
    case 1:
        return QStringLiteral("yyyy-M-d");
    case 2:
        return QStringLiteral("H:m:s");
    case 3:
        return QStringLiteral("H:m");
    case 4:
        return QStringLiteral("yyyy-M");
    case 6:
        return QStringLiteral("yyyy-M-d H:m:s");
    default: // 5 included
        return QStringLiteral("yyyy-M-d H:m");
    }
}

} // namespace

double KMDateHelper::leadingDouble(const QString &text)
{
    // Optional spaces and sign, then digits with an optional fraction or a fraction alone, then an
    // optional exponent. "12.5abc" gives 12.5, while "abc" and an empty text give 0.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0.0;
    bool ok = false;
    const double value = QLocale::c().toDouble(match.captured(1), &ok);
    // A value too large for a double, such as "1e400", gives 0 rather than infinity.
    return ok && std::isfinite(value) ? value : 0.0;
}

QString KMDateHelper::helperForcalculateDateWithTimestamp(const QString &seconds, qint64 type)
{
    const double value = leadingDouble(seconds);
    // Seconds become whole milliseconds, rounded down: "1.9999" gives 1999 ms and "-0.5" gives
    // -500.
    const double ms = std::floor(value * 1000.0);
    // Values beyond 8e15 ms either way give an empty text.
    if (!std::isfinite(ms) || std::fabs(ms) > 8.0e15)
        return QString();
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::LocalTime);
    return QLocale::c().toString(moment, formatPattern(type), QCalendar());
}

QDateTime KMDateHelper::helperForDateWithTimeS(const QString &text, qint64 type)
{
    QString normalized = text;
    // The Chinese year and month words become dashes and the day word is removed, so "2018年8月3日"
    // becomes "2018-8-3". A text ending in 月, such as "2018年8月", leaves a trailing dash that is
    // cut off next, giving "2018-8".
    normalized.replace(u'年', u'-').replace(u'月', u'-').remove(u'日');
    if (normalized.endsWith(u'-'))
        normalized.chop(1);
    return QLocale::c().toDateTime(normalized, parsePattern(type), QCalendar());
}
