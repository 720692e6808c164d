/*
 * Decoded pictures sit in a hash keyed by address, next to a list of the keys ordered by use, and
 * each hash entry holds an iterator to its own key in that list, so a hit or a replacement moves
 * or drops the key without searching. find() refreshes a key's place; keep() replaces any old
 * entry, then evicts from the back until both the count and the byte total fit.
 */
#include "ImageMemoryCache.h"

#include "PictureDecoder.h"

namespace platform {

ImageMemoryCache::ImageMemoryCache(int maxCount, qint64 maxBytes)
    : m_maxCount(maxCount), m_maxBytes(maxBytes)
{}

QImage ImageMemoryCache::find(const QString &key, const QSize &shownSize)
{
    const auto found = m_memory.find(key);
    if (found == m_memory.end() ||
        !PictureDecoder::serves(found->image.size(), found->whole, shownSize))
        return {};
    // Splicing moves the list node itself, so the iterator stored in the entry stays valid.
    m_recent.splice(m_recent.begin(), m_recent, found->position);
    return found->image;
}

void ImageMemoryCache::keep(const QString &key, const QImage &image, bool whole)
{
    const qint64 bytes = image.sizeInBytes();
    // A count of zero or less turns keeping off; a picture larger than the whole byte budget is
    // not kept, since the loop below would otherwise evict it too.
    if (m_maxCount <= 0 || bytes > m_maxBytes)
        return;
    // Decoded again only when asked for larger than it was kept at.
    if (const auto old = m_memory.find(key); old != m_memory.end()) {
        m_memoryBytes -= old->bytes;
        m_recent.erase(old->position);
        m_memory.erase(old);
    }
    m_recent.push_front(key);
    m_memory.insert(key, Remembered{image, whole, bytes, m_recent.begin()});
    m_memoryBytes += bytes;
    // With a count of at least one and the new picture within budget, this stops before reaching
    // the new entry at the front.
    while (m_memory.size() > m_maxCount || m_memoryBytes > m_maxBytes) {
        const auto oldest = m_memory.find(m_recent.back());
        m_memoryBytes -= oldest->bytes;
        m_memory.erase(oldest);
        m_recent.pop_back();
    }
}

} // namespace platform
