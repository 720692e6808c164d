#include "StoredFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t kOwnerOnlyFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t kOwnerOnlyFolderMode = S_IRWXU;

FileContent refusedFile(const QString &why)
{
    return FileContent{FileContent::Outcome::Refused, {}, why};
}

QString refusalOf(const struct stat &info, qint64 maxBytes)
{
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    if (info.st_size > maxBytes)
        return QStringLiteral("larger than %1 bytes").arg(maxBytes);
    return QString();
}

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void narrowFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    // A link is left as it is: where it leads is not the app's to change.
    if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(native.constData(), kOwnerOnlyFolderMode);
}

} // namespace

FileContent readRegularFile(const QString &path, qint64 maxBytes, FileAccess access)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    // A look by name first, so that nothing but a regular file is opened:
    // opening a FIFO waits for a writer, and opening a device may do
    // anything.
    if (::stat(native.constData(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR
                   ? FileContent{}
                   : refusedFile(QStringLiteral("cannot be opened"));
    }
    if (const QString why = refusalOf(info, maxBytes); !why.isEmpty())
        return refusedFile(why);
    // The name may stand for something else by now: the open must not wait
    // either, and what counts is what was opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? FileContent{} : refusedFile(QStringLiteral("cannot be opened"));
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &info) != 0)
        return refusedFile(QStringLiteral("cannot be read"));
    if (const QString why = refusalOf(info, maxBytes); !why.isEmpty())
        return refusedFile(why);
    if (access == FileAccess::OwnerOnly && (info.st_mode & 0777 & ~kOwnerOnlyFileMode) != 0)
        ::fchmod(fd, kOwnerOnlyFileMode);

    // The file may still grow while it is read: one byte past the bound
    // tells.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxBytes)
                return refusedFile(QStringLiteral("larger than %1 bytes").arg(maxBytes));
            bytes.resize(qsizetype(qMin(total * 2, maxBytes + 1)));
        }
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refusedFile(QStringLiteral("cannot be read"));
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes)
        return refusedFile(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    bytes.truncate(qsizetype(total));
    return FileContent{FileContent::Outcome::Read, bytes, QString()};
}

void narrowOwnerOnlyFolder(const QString &path)
{
    QString folder = cleanAbsolute(path);
    narrowFolder(folder);
    const QString root =
        cleanAbsolute(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // Never above the data folder: the folders that hold it are not the app's.
    if (root.size() <= 1 || !folder.startsWith(root + QLatin1Char('/')))
        return;
    while (folder != root) {
        folder = QFileInfo(folder).path();
        narrowFolder(folder);
    }
}

bool makeOwnerOnlyFolder(const QString &path)
{
    const QString folder = cleanAbsolute(path);
    QStringList missing;
    for (QString at = folder; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    // Made owner-only from the start, never open to others for a moment.
    for (const QString &one : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(one).constData(), kOwnerOnlyFolderMode) != 0 &&
            errno != EEXIST)
            return false;
    }
    narrowOwnerOnlyFolder(folder);
    return QFileInfo(folder).isDir();
}

} // namespace platform
