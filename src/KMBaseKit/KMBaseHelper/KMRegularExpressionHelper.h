#pragma once

#include <QString>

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
};
