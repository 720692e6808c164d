#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

// How answer values are read. "As text": numbers in decimal, a missing or
// null value as "(null)". "Raw text": the same, but missing or null stays a
// null QString (absent).
QString kmText(const QJsonValue &value);
QString kmRawText(const QJsonValue &value);
QString kmText(const QVariant &value);
QString kmRawText(const QVariant &value);
// The integer value of a text the way the server's codes are compared:
// leading blanks, an optional sign and the leading digits; 0 when none.
qint64 kmIntegerValue(const QString &text);
