#include "ImageDiskCache.h"

#include "ImageLoader.h"
#include "StoredFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <tuple>
#include <vector>

namespace platform {

namespace {

// A file being written, renamed to its name once whole.
const QString kPartSuffix = QStringLiteral(".part");

// What writing a picture's file did.
enum class PictureWrite {
    Failed,  // nothing to note: any earlier copy is as it was
    Removed, // the earlier copy went, the new one did not take its place
    Kept,
};

PictureWrite writePictureFile(const QString &path, const QByteArray &bytes)
{
    if (replacedName(path) != path) {
        // A link to a regular file: written through, as the app's other
        // stored files are.
        return writeOwnerOnlyFile(path, bytes) ? PictureWrite::Kept : PictureWrite::Failed;
    }
    // Whatever else stands under the name, a link included, is replaced.
    QFile file(path + kPartSuffix);
    file.remove();
    // Created owner-only from the start, never readable by others for a
    // moment.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size()) {
        file.remove();
        return PictureWrite::Failed;
    }
    file.close();
    QFile::remove(path);
    if (file.rename(path))
        return PictureWrite::Kept;
    file.remove();
    return PictureWrite::Removed;
}

} // namespace

ImageDiskCache::ImageDiskCache(const QString &folder, qint64 maxBytes, qint64 maxAgeSeconds)
    : m_folder(folder), m_maxBytes(maxBytes), m_maxAgeMs(maxAgeSeconds * 1000)
{}

bool ImageDiskCache::isFresh(qint64 writtenMs, qint64 nowMs) const
{
    return nowMs - writtenMs <= m_maxAgeMs;
}

QString ImageDiskCache::pathOf(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name;
}

QByteArray ImageDiskCache::read(const QString &name)
{
    const QString path = pathOf(name);
    const QFileInfo file(path);
    if (!file.exists())
        return {};
    if (!isFresh(file.lastModified().toMSecsSinceEpoch(), QDateTime::currentMSecsSinceEpoch())) {
        remove(name);
        return {};
    }
    // Whatever else stands under the name (a FIFO, a link to a device, a
    // file grown past any picture) would block the worker or fill its memory.
    // A copy is the download, or the picture re-encoded at most
    // kMaxPictureSide a side: within the download's bound but for noise with
    // an alpha channel, which is then downloaded again.
    const FileContent content = readRegularFile(path, NetworkImageLoader::kMaxPictureBytes);
    return content.isRead() ? content.bytes : QByteArray();
}

void ImageDiskCache::write(const QString &name, const QByteArray &bytes)
{
    // The files outside the lock, so that nobody waits for another's disk;
    // but one name is written by one store at a time, or each would take
    // the other's half-written file. The store under way keeps the picture.
    {
        const QMutexLocker lock(&m_mutex);
        if (m_writing.contains(name))
            return;
        m_writing.insert(name);
    }
    const auto written = qScopeGuard([this, &name] {
        const QMutexLocker lock(&m_mutex);
        m_writing.remove(name);
    });
    if (!QDir().mkpath(m_folder))
        return;
    QFile::setPermissions(m_folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const PictureWrite outcome = writePictureFile(pathOf(name), bytes);
    if (outcome != PictureWrite::Failed)
        noteWritten(name, bytes.size(), outcome == PictureWrite::Kept);
}

void ImageDiskCache::noteWritten(const QString &name, qint64 bytes, bool kept)
{
    QStringList dropped;
    {
        const QMutexLocker lock(&m_mutex);
        m_removedWhileIndexing.remove(name);
        forget(name);
        // The listing may have seen it half-written.
        forget(name + kPartSuffix);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (kept)
            add(name, bytes, now);
        // Until the folder is listed, its total is not known.
        if (m_indexed)
            dropped = takeOldest(now);
    }
    for (const QString &oldest : std::as_const(dropped))
        QFile::remove(pathOf(oldest));
}

void ImageDiskCache::remove(const QString &name)
{
    QFile::remove(pathOf(name));
    const QMutexLocker lock(&m_mutex);
    forget(name);
    if (m_indexing)
        m_removedWhileIndexing.insert(name);
}

void ImageDiskCache::index()
{
    {
        const QMutexLocker lock(&m_mutex);
        if (m_indexing || m_indexed)
            return;
        m_indexing = true;
    }
    // Without the lock: a listing of thousands of files takes long.
    // Files left by an earlier run, half-written ones included: they count
    // towards the size, and go by their age like the others.
    std::vector<std::tuple<QString, qint64, qint64>> found;
    QDirIterator files(m_folder, QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        files.next();
        const QFileInfo file = files.fileInfo();
        found.emplace_back(file.fileName(), file.size(), file.lastModified().toMSecsSinceEpoch());
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QStringList dropped;
    {
        const QMutexLocker lock(&m_mutex);
        // What was stored or removed meanwhile is known better than the
        // listing, which may also have seen a store half-way.
        for (const auto &[name, bytes, writtenMs] : found) {
            const bool storedMeanwhile =
                m_entries.contains(name) || (name.endsWith(kPartSuffix) &&
                                             m_entries.contains(name.chopped(kPartSuffix.size())));
            if (!storedMeanwhile && !m_removedWhileIndexing.contains(name))
                add(name, bytes, writtenMs);
        }
        m_removedWhileIndexing.clear();
        m_indexing = false;
        m_indexed = true;
        dropped = takeOldest(now);
    }
    // A folder left far over the limit has thousands to go: the files go
    // outside the lock, so that stores never wait for them.
    for (const QString &oldest : std::as_const(dropped))
        QFile::remove(pathOf(oldest));
}

void ImageDiskCache::add(const QString &name, qint64 bytes, qint64 writtenMs)
{
    forget(name);
    m_entries.insert(name, Entry{bytes, m_byAge.emplace(writtenMs, name)});
    m_totalBytes += bytes;
}

void ImageDiskCache::forget(const QString &name)
{
    const auto found = m_entries.find(name);
    if (found == m_entries.end())
        return;
    m_totalBytes -= found->bytes;
    m_byAge.erase(found->byAge);
    m_entries.erase(found);
}

QStringList ImageDiskCache::takeOldest(qint64 nowMs)
{
    QStringList oldest;
    while (!m_byAge.empty() &&
           (m_totalBytes > m_maxBytes || !isFresh(m_byAge.begin()->first, nowMs))) {
        oldest.append(m_byAge.begin()->second);
        forget(oldest.last());
    }
    return oldest;
}

} // namespace platform
