/*
 * Checks a password against one pattern that is compiled once, on first use, and reused
 * afterwards.
 */
#include "KMRegularExpressionHelper.h"

#include <QRegularExpression>

bool KMRegularExpressionHelper::detectionIsPasswordQualified(const QString &password)
{
    static const QRegularExpression rule(
        QStringLiteral("\\A(?=.*[A-Z])(?=.*[a-z])(?=.*[0-9])[a-zA-Z0-9]{8,16}\\z"));
    return rule.match(password).hasMatch();
}
