#include "DecodeJob.h"

#include "ImageDiskCache.h"
#include "PictureDecoder.h"

#include <QMutexLocker>
#include <QThreadPool>

#include <utility>

namespace platform {

NetworkImageLoader::DecodeJob::DecodeJob(Kind kind, const QByteArray &answer,
                                         std::shared_ptr<ImageDiskCache> cache, const QString &name)
    : m_kind(kind), m_answer(answer), m_cache(std::move(cache)), m_name(name)
{}

NetworkImageLoader::DecodeJob::~DecodeJob() = default;

void NetworkImageLoader::DecodeJob::setShownSize(const QSize &size)
{
    const QMutexLocker lock(&m_mutex);
    m_shownSize = size;
}

QSize NetworkImageLoader::DecodeJob::shownSize()
{
    const QMutexLocker lock(&m_mutex);
    return m_shownSize;
}

void NetworkImageLoader::DecodeJob::start(QThreadPool *pool, std::shared_ptr<DecodeBudget> budget)
{
    // The disk is read on the worker too: a cache folder may sit on a slow
    // card, and whether the copy is there and fresh is known only then.
    pool->start(
        [job = shared_from_this(), pool, budget = std::move(budget)] { job->read(pool, *budget); });
}

void NetworkImageLoader::DecodeJob::read(QThreadPool *pool, DecodeBudget &budget)
{
    m_promise.start();
    if (!m_wanted) {
        m_promise.finish();
        return;
    }
    const QByteArray bytes = m_cache ? m_cache->read(m_name) : m_answer;
    m_readNothing = bytes.isEmpty();
    m_decoder = std::make_unique<PictureDecoder>(bytes, m_kind);
    if (!m_decoder->refusal().isEmpty()) {
        deliver({m_decoder->finish({}), {}});
        return;
    }
    budget.run(m_decoder->cost(), pool,
               [job = shared_from_this()](auto share) { job->decodeWithin(std::move(share)); });
}

void NetworkImageLoader::DecodeJob::decodeWithin(std::shared_ptr<DecodeBudget::Share> share)
{
    if (!m_wanted) {
        m_decoder.reset();
        m_promise.finish();
        return;
    }
    JobResult result{m_decoder->finish(shownSize()), {}};
    // Only a picture that waits to be written still holds memory.
    const QImage &stored = result.decoded.stored;
    share->shrink(stored.isNull() ? 0 : stored.sizeInBytes());
    if (!stored.isNull())
        result.share = std::move(share);
    deliver(std::move(result));
}

void NetworkImageLoader::DecodeJob::deliver(JobResult result)
{
    m_decoder.reset();
    // A file that is not what was kept goes.
    if (m_cache && result.decoded.image.isNull() && !m_readNothing)
        m_cache->remove(m_name);
    m_promise.addResult(std::move(result));
    m_promise.finish();
}

} // namespace platform
