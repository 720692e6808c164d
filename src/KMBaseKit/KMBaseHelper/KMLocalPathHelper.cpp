/*
 * Builds storage paths for the signed-in account under the app's data folder, and writes and reads
 * small JSON archive files there. Each archive path comes from kemoUser()'s account, which
 * accountFolderName turns into one safe folder name. An empty account gives an empty path, and
 * writeArchive and readArchive both refuse it. An archive wraps the caller's object under a format
 * marker of 1, and reading returns that object only when both the marker and the object are
 * present.
 */
#include "KMLocalPathHelper.h"

#include "KMUser.h"
#include "SettingsStore.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// readArchive treats any marker other than 1 as not an archive.
const QLatin1String kFormatKey("kemoArchive");
const QLatin1String kRootKey("root");

QString archiveFilePath(const QString &fileName)
{
    const QString folder = KMLocalPathHelper::accountFolderName(kemoUser()->account());
    if (folder.isNull())
        return QString();
    const QString dir = KMLocalPathHelper::documentsPath() + QLatin1Char('/') + folder +
                        QStringLiteral("/ArchiverPath");
    // Errors are not reported here: writing or reading then fails in the caller.
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + fileName;
}

} // namespace

QString KMLocalPathHelper::documentsPath()
{
    // The app's own documents folder inside its data folder, as a phone app
    // has one of its own; never the user's ~/Documents.
    static const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                QStringLiteral("/Documents");
    return path;
}

QString KMLocalPathHelper::cachesPath()
{
    static const QString path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return path;
}

// A name made only of ASCII letters, digits, '_' and '-' is kept as it is; "ab_c" stays "ab_c".
// Any other name becomes the hex of its UTF-8 bytes, so "ab.c" becomes "61622e63".
QString KMLocalPathHelper::accountFolderName(const QString &account)
{
    if (account.isEmpty())
        return QString();
    bool plain = true;
    for (const QChar c : account) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
                             (u >= u'a' && u <= u'z') || u == u'_' || u == u'-';
        if (!allowed) {
            plain = false;
            break;
        }
    }
    // "." and ".." cannot pass the character test, so no name climbs out.
    return plain ? account : QString::fromLatin1(account.toUtf8().toHex());
}

QString KMLocalPathHelper::kmPath_activityListPath()
{
    return archiveFilePath(QStringLiteral("ActivityList"));
}

QString KMLocalPathHelper::kmPath_activityLimitListPath()
{
    return archiveFilePath(QStringLiteral("LimitActivityList"));
}

QString KMLocalPathHelper::kmPath_CustomerDetailConfigPath()
{
    return archiveFilePath(QStringLiteral("CustomerDetailConfig"));
}

// An empty path returns false without touching the disk.
bool KMLocalPathHelper::writeArchive(const QString &path, const QJsonObject &root)
{
    if (path.isEmpty())
        return false;
    QVariantMap archive;
    archive.insert(kFormatKey, 1);
    archive.insert(kRootKey, root.toVariantMap());
    return platform::writeJsonObjectFileOwnerOnly(path, archive);
}

std::optional<QJsonObject> KMLocalPathHelper::readArchive(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QJsonObject archive = QJsonObject::fromVariantMap(platform::readJsonObjectFile(path));
    if (archive.value(kFormatKey).toInt() != 1 || !archive.value(kRootKey).isObject()) {
        // Empty: missing, or already reported.
        if (!archive.isEmpty())
            platform::reportUnreadableStoredFile(path, QStringLiteral("not an archive"));
        return std::nullopt;
    }
    return archive.value(kRootKey).toObject();
}
