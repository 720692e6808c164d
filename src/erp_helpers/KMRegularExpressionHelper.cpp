/*
 * Checks a person's text against the password rule and the digits-only rule, and strips grouping
 * characters from a number before checking its digits.
 */
#include "KMRegularExpressionHelper.h"

#include <QRegularExpression>

#include <algorithm>

bool KMRegularExpressionHelper::detectionIsPasswordQualified(const QString &password)
{
    // \A and \z anchor the whole text, so a trailing line break fails. Each lookahead demands one
    // class, and {8,16} bounds the length.
    static const QRegularExpression rule(
        QStringLiteral("\\A(?=.*[A-Z])(?=.*[a-z])(?=.*[0-9])[a-zA-Z0-9]{8,16}\\z"));
    return rule.match(password).hasMatch();
}

bool KMRegularExpressionHelper::detectionIsDigitsOnly(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

std::optional<QString> KMRegularExpressionHelper::digitsOfNumber(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString digits = text;
    digits.removeIf(
        [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'-'; });
    // Checked after removal: "- -" leaves nothing and "12a" keeps a letter, and both give nullopt.
    if (digits.isEmpty() || !detectionIsDigitsOnly(digits))
        return std::nullopt;
    return digits;
}
