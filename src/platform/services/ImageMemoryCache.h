#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <list>

namespace platform {

// The pictures in memory, the most recently used kept within a count and a
// size. A picture is kept at the size it was decoded at; whether it will do
// is asked with the size it is shown at. Main thread only.
class ImageMemoryCache
{
public:
    ImageMemoryCache(int maxCount, qint64 maxBytes);

    // Null when there is none that covers `shownSize` (empty: the whole
    // picture is wanted).
    QImage find(const QString &key, const QSize &shownSize);
    // In place of what was kept for `key`, if anything.
    void keep(const QString &key, const QImage &image, bool whole);

private:
    struct Remembered
    {
        QImage image;
        bool whole = true;
        qint64 bytes = 0;
        std::list<QString>::iterator position;
    };

    const int m_maxCount;
    const qint64 m_maxBytes;
    std::list<QString> m_recent; // most recently used first
    QHash<QString, Remembered> m_memory;
    qint64 m_memoryBytes = 0;
};

} // namespace platform
