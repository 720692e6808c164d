#pragma once

#include <QString>

class KMRegularExpressionHelper
{
public:
    KMRegularExpressionHelper() = delete;

    // 8 to 16 ASCII letters and digits with at least one upper-case letter,
    // one lower-case letter and one digit.
    static bool detectionIsPasswordQualified(const QString &password);
};
