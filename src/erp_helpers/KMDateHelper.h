#pragma once

#include <QDateTime>
#include <QString>

// Date texts by type code, in the device's time zone, Gregorian calendar,
// "C" locale:
//   1 "yyyy-MM-dd"  2 "HH:mm:ss"  3 "HH:mm"  4 "yyyy-MM"
//   5 "MM-dd HH:mm:ss" (parsed as "yyyy-MM-dd HH:mm")  6 "yyyy-MM-dd HH:mm:ss"
//   any other "yyyy-MM-dd HH:mm"
class KMDateHelper
{
public:
    KMDateHelper() = delete;

    // `seconds` since 1970 as text, read by its leading number (0 when none).
    static QString helperForcalculateDateWithTimestamp(const QString &seconds, qint64 type);
    // Also takes the Chinese date words ("2018年8月3日"); an invalid QDateTime
    // when the text does not fit the type.
    static QDateTime helperForDateWithTimeS(const QString &text, qint64 type);

    // The leading decimal number of a text, as a time stamp is read.
    static double leadingDouble(const QString &text);
};
