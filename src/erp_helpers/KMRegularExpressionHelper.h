#pragma once

#include <QString>

#include <optional>

class KMRegularExpressionHelper
{
public:
    KMRegularExpressionHelper() = delete;

    // 8 to 16 ASCII letters and digits with at least one upper-case letter,
    // one lower-case letter and one digit.
    static bool detectionIsPasswordQualified(const QString &password);
    // ASCII digits only (an empty text too): what a field for a number takes
    // from a person's edit, typed or pasted. Full-width and other scripts'
    // digits are not numbers to the server.
    static bool detectionIsDigitsOnly(const QString &text);
    // What a field for a number takes from a person's edit: the digits, when
    // the rest is only spaces, tabs, line breaks or dashes that group them
    // ("139 0000 0001", "139-0000-0001", a copied "123456\r\n"); nothing when
    // anything else is in it or no digit is left. A deletion (an empty edit)
    // stays empty.
    static std::optional<QString> digitsOfNumber(const QString &text);
};
