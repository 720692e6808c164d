#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>

namespace platform {

// The picture cache's files: one per address in an owner-only folder, the
// oldest going past a total size or a maximum age. The sizes and ages are
// kept in memory, from one listing of the folder (index()): a store never
// lists the folder again. Every call touches the disk, so it belongs on a
// worker thread; any number of them may call at once, and none waits for
// another's disk: the lock covers the sizes and ages only.
class ImageDiskCache
{
public:
    ImageDiskCache(const QString &folder, qint64 maxBytes, qint64 maxAgeSeconds);
    ImageDiskCache(const ImageDiskCache &) = delete;
    ImageDiskCache &operator=(const ImageDiskCache &) = delete;

    // The bytes kept as `name` while they are fresh, or none; a stale copy
    // goes. Only a regular file within the largest download's size is read.
    QByteArray read(const QString &name);
    // Kept whole or not at all: a reader never sees half a file. While a
    // name is being written, another write of it does nothing. A name that
    // is a link to a regular file is written through; any other link is
    // replaced (replacedName()).
    void write(const QString &name, const QByteArray &bytes);
    void remove(const QString &name);
    // Lists the folder once, for the files an earlier run left, and drops
    // what is then past the size or the age. With thousands of files this
    // takes longer than many decodes: stores and reads go on meanwhile, and
    // the size is kept from the end of the listing on. Later calls do nothing.
    void index();

private:
    struct Entry
    {
        qint64 bytes = 0;
        std::multimap<qint64, QString>::iterator byAge;
    };

    // The one age rule, for a copy read and for the folder's oldest.
    bool isFresh(qint64 writtenMs, qint64 nowMs) const;
    QString pathOf(const QString &name) const;
    void add(const QString &name, qint64 bytes, qint64 writtenMs);
    void forget(const QString &name);
    // After the name's file was written (`kept`) or lost: its size and time
    // anew, and the oldest past the size or the age go.
    void noteWritten(const QString &name, qint64 bytes, bool kept);
    // Locked: forgets the oldest past the size or the age, and names them
    // for the caller to remove once the lock is let go.
    QStringList takeOldest(qint64 nowMs);

    const QString m_folder;
    const qint64 m_maxBytes;
    const qint64 m_maxAgeMs;
    QMutex m_mutex;
    bool m_indexing = false;
    bool m_indexed = false;
    // Names whose files are being written.
    QSet<QString> m_writing;
    // Removed while the folder was listed: the listing may still have seen them.
    QSet<QString> m_removedWhileIndexing;
    QHash<QString, Entry> m_entries;
    // By the time each was written; of the same time, in the order written.
    std::multimap<qint64, QString> m_byAge;
    qint64 m_totalBytes = 0;
};

} // namespace platform
