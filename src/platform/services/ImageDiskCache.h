#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <map>

namespace platform {

// The picture cache's files: one per address in an owner-only folder, the
// oldest going past a total size or a maximum age. The sizes and ages are
// kept in memory, from one listing of the folder at the first store: a
// store never lists the folder again (with thousands of files a listing
// takes longer than a frame). Every call touches the disk, so it belongs on
// a worker thread; any number of them may call at once.
class ImageDiskCache
{
public:
    ImageDiskCache(const QString &folder, qint64 maxBytes, qint64 maxAgeSeconds);
    ImageDiskCache(const ImageDiskCache &) = delete;
    ImageDiskCache &operator=(const ImageDiskCache &) = delete;

    // The bytes kept as `name`, or none; bytes past the maximum age go.
    QByteArray read(const QString &name);
    // Kept whole or not at all: a reader never sees half a file.
    void write(const QString &name, const QByteArray &bytes);
    void remove(const QString &name);

private:
    struct Entry
    {
        qint64 bytes = 0;
        std::multimap<qint64, QString>::iterator byAge;
    };

    void indexFolder();
    void add(const QString &name, qint64 bytes, qint64 writtenMs);
    void forget(const QString &name);
    void trim(qint64 nowMs);

    const QString m_folder;
    const qint64 m_maxBytes;
    const qint64 m_maxAgeMs;
    QMutex m_mutex;
    bool m_indexed = false;
    QHash<QString, Entry> m_entries;
    // By the time each was written; of the same time, in the order written.
    std::multimap<qint64, QString> m_byAge;
    qint64 m_totalBytes = 0;
};

} // namespace platform
