#include "KMAccountArchive.h"

#include "KMLocalPathHelper.h"
#include "KMUser.h"
#include "SettingsStore.h"
#include "StoredFiles.h"

namespace {

const QLatin1String kFormatKey("kemoArchive");
const QLatin1String kRootKey("root");
// An archive holds one list answer of the ERP, itself at most 2 MB.
constexpr qint64 kArchiveMaxBytes = 4 * 1024 * 1024;

QString archiveFilePath(const QString &fileName)
{
    const QString folder = KMAccountArchive::accountFolderName(kemoUser()->account());
    if (folder.isNull())
        return QString();
    const QString dir = KMLocalPathHelper::documentsPath() + QLatin1Char('/') + folder +
                        QStringLiteral("/ArchiverPath");
    // The folder is named after the account, so it is the owner's alone.
    // Errors are not reported here: writing or reading then fails in the caller.
    platform::makeOwnerOnlyFolder(dir);
    return dir + QLatin1Char('/') + fileName;
}

} // namespace

QString KMAccountArchive::accountFolderName(const QString &account)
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

QString KMAccountArchive::kmPath_activityListPath()
{
    return archiveFilePath(QStringLiteral("ActivityList"));
}

QString KMAccountArchive::kmPath_activityLimitListPath()
{
    return archiveFilePath(QStringLiteral("LimitActivityList"));
}

QString KMAccountArchive::kmPath_CustomerDetailConfigPath()
{
    return archiveFilePath(QStringLiteral("CustomerDetailConfig"));
}

bool KMAccountArchive::writeArchive(const QString &path, const QJsonObject &root)
{
    if (path.isEmpty())
        return false;
    QVariantMap archive;
    archive.insert(kFormatKey, 1);
    archive.insert(kRootKey, root.toVariantMap());
    return platform::writeJsonObjectFileOwnerOnly(path, archive);
}

std::optional<QJsonObject> KMAccountArchive::readArchive(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QJsonObject archive =
        QJsonObject::fromVariantMap(platform::readJsonObjectFile(path, kArchiveMaxBytes));
    if (archive.value(kFormatKey).toInt() != 1 || !archive.value(kRootKey).isObject()) {
        // Empty: missing, or already reported.
        if (!archive.isEmpty())
            platform::reportUnreadableStoredFile(path, QStringLiteral("not an archive"));
        return std::nullopt;
    }
    return archive.value(kRootKey).toObject();
}
