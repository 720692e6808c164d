#pragma once

#include <QString>

inline const QString KMUserDefaultsKeyOfUserAccount =
    QStringLiteral("KMUserDefaultsKeyOfUserAccount");
// Never written: passwords do not go to disk. Removed wherever it is found.
inline const QString KMUserDefaultsKeyOfUserPassword =
    QStringLiteral("KMUserDefaultsKeyOfUserPassword");
inline const QString KMUserDefaultsKeyOfUserInfo = QStringLiteral("KMUserDefaultsKeyOfUserInfo");
inline const QString KMUserDefaultsKeyOfLocationCityS =
    QStringLiteral("KMUserDefaultsKeyOfLocationCityS");
