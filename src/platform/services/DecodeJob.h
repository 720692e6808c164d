#pragma once

#include "DecodeBudget.h"
#include "ImageLoader.h"

#include <QByteArray>
#include <QFuture>
#include <QMutex>
#include <QPromise>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class QThreadPool;

namespace platform {

class ImageDiskCache;
class PictureDecoder;

// The worker's half of a decode: the copy on disk read, when that is where
// the picture is looked for, its header read, its share of the budget
// waited for, then the picture decoded. A decode that nobody wants any more
// by the time a worker comes to it does not start (a list scrolled past
// fifty pictures leaves fifty decodes queued); a request for the address
// meanwhile wants it again.
class NetworkImageLoader::DecodeJob : public std::enable_shared_from_this<DecodeJob>
{
public:
    // Decodes `answer`, or with a `cache`, the copy kept in it as `name`.
    DecodeJob(Kind kind, const QByteArray &answer, std::shared_ptr<ImageDiskCache> cache,
              const QString &name);
    DecodeJob(const DecodeJob &) = delete;
    DecodeJob &operator=(const DecodeJob &) = delete;
    ~DecodeJob();

    // Finished with no result when the decode did not start.
    QFuture<JobResult> future() { return m_promise.future(); }
    void setWanted(bool wanted) { m_wanted = wanted; }
    // What the requests waiting for it ask for; they come and go while the
    // decode waits for a worker or for its share of the budget.
    void setShownSize(const QSize &size);
    // Queues it on `pool`, where it later waits for its share of `budget`.
    void start(QThreadPool *pool, std::shared_ptr<DecodeBudget> budget);

private:
    // On a worker, each in turn.
    void read(QThreadPool *pool, DecodeBudget &budget);
    void decodeWithin(std::shared_ptr<DecodeBudget::Share> share);
    void deliver(JobResult result);
    QSize shownSize();

    const Kind m_kind;
    const QByteArray m_answer;
    const std::shared_ptr<ImageDiskCache> m_cache;
    const QString m_name;
    QPromise<JobResult> m_promise;
    std::atomic<bool> m_wanted{true};
    QMutex m_mutex;
    QSize m_shownSize;
    // Between the read and the decode.
    std::unique_ptr<PictureDecoder> m_decoder;
    bool m_readNothing = false;
};

} // namespace platform
