#include "StoredFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>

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

bool writeAllBytes(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

// Reads an open file to its end, at most maxBytes; `size` is what it held when
// it was looked at.
FileContent readAllBytes(int fd, qint64 size, qint64 maxBytes)
{
    // The file may still grow while it is read: one byte past the bound
    // tells.
    QByteArray bytes(qsizetype(size) + 1, Qt::Uninitialized);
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

} // namespace

QString replacedName(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    // Null for a link that leads nowhere or round in a loop.
    char *const resolved = ::realpath(native.constData(), nullptr);
    if (!resolved)
        return path;
    const auto freeing = qScopeGuard([resolved] { ::free(resolved); });
    // Renamed over, a device or a FIFO would be gone for whoever uses it,
    // and as root a file could take the place of a device in /dev.
    if (::lstat(resolved, &info) != 0 || !S_ISREG(info.st_mode))
        return path;
    return QFile::decodeName(resolved);
}

bool writeOwnerOnlyFile(const QString &path, const QByteArray &bytes)
{
    const QString target = replacedName(path);
    const QFileInfo where(target);
    // Every call below names the file in this folder as opened: a folder on
    // the way swapped for a link meanwhile cannot send the file elsewhere.
    const int folder =
        ::open(QFile::encodeName(where.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const auto closingFolder = qScopeGuard([folder] { ::close(folder); });
    const QByteArray name = QFile::encodeName(where.fileName());
    struct stat info;
    // Through a link, only what is still a regular file there is replaced.
    if (target != path && (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                           !S_ISREG(info.st_mode)))
        return false;

    QByteArray temporary;
    int fd = -1;
    // O_EXCL: never through a link someone left under the temporary name.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      kOwnerOnlyFileMode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool kept = false;
    const auto tidying = qScopeGuard([&] {
        if (!kept)
            ::unlinkat(folder, temporary.constData(), 0);
    });
    // Owner-only before any byte lands, whatever the umask.
    const bool written =
        ::fchmod(fd, kOwnerOnlyFileMode) == 0 && writeAllBytes(fd, bytes) && ::fdatasync(fd) == 0;
    if (::close(fd) != 0 || !written)
        return false;
    // The rename replaces the name itself, a link included, never what a
    // link names.
    kept = ::renameat(folder, temporary.constData(), folder, name.constData()) == 0;
    return kept;
}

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
    return readAllBytes(fd, info.st_size, maxBytes);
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
