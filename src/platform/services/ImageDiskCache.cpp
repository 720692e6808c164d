#include "ImageDiskCache.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace platform {

ImageDiskCache::ImageDiskCache(const QString &folder, qint64 maxBytes, qint64 maxAgeSeconds)
    : m_folder(folder), m_maxBytes(maxBytes), m_maxAgeMs(maxAgeSeconds * 1000)
{}

QByteArray ImageDiskCache::read(const QString &name)
{
    const QString path = m_folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 written = file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    if (QDateTime::currentMSecsSinceEpoch() - written > m_maxAgeMs) {
        file.close();
        remove(name);
        return {};
    }
    return file.readAll();
}

void ImageDiskCache::write(const QString &name, const QByteArray &bytes)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_indexed)
        indexFolder();
    if (!QDir().mkpath(m_folder))
        return;
    QFile::setPermissions(m_folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = m_folder + QLatin1Char('/') + name;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile file(part);
    // Created owner-only from the start, never readable by others for a moment.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size()) {
        file.remove();
        return;
    }
    file.close();
    QFile::remove(path);
    forget(name);
    if (!file.rename(path)) {
        file.remove();
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    add(name, bytes.size(), now);
    trim(now);
}

void ImageDiskCache::remove(const QString &name)
{
    const QMutexLocker lock(&m_mutex);
    QFile::remove(m_folder + QLatin1Char('/') + name);
    forget(name);
}

void ImageDiskCache::indexFolder()
{
    m_indexed = true;
    // Files left by an earlier run, half-written ones included: they count
    // towards the size, and go by their age like the others.
    QDirIterator files(m_folder, QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        files.next();
        const QFileInfo file = files.fileInfo();
        add(file.fileName(), file.size(), file.lastModified().toMSecsSinceEpoch());
    }
    trim(QDateTime::currentMSecsSinceEpoch());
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

void ImageDiskCache::trim(qint64 nowMs)
{
    while (!m_byAge.empty() &&
           (m_totalBytes > m_maxBytes || nowMs - m_byAge.begin()->first > m_maxAgeMs)) {
        const QString oldest = m_byAge.begin()->second;
        QFile::remove(m_folder + QLatin1Char('/') + oldest);
        forget(oldest);
    }
}

} // namespace platform
