#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The signed-in account's archive files under Documents/<account>/ArchiverPath.
class KMAccountArchive
{
public:
    KMAccountArchive() = delete;

    // Null when no account is signed in: callers then skip archiving. The
    // account folder is created when missing.
    static QString kmPath_activityListPath();
    static QString kmPath_activityLimitListPath();
    static QString kmPath_CustomerDetailConfigPath();

    // The folder name used for an account: the name itself when it is made
    // of [0-9A-Za-z_-] only, else the hex text of its UTF-8 bytes; null for
    // no account.
    static QString accountFolderName(const QString &account);

    // Our archive format: one JSON object, written atomically and
    // owner-only. False when it could not be written or the path is empty.
    static bool writeArchive(const QString &path, const QJsonObject &root);
    // nullopt when the archive is missing, unreadable or not ours.
    static std::optional<QJsonObject> readArchive(const QString &path);
};
