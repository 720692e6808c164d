#include "ImageLoader.h"

#include "AnswerLimits.h"
#include "ImageDiskCache.h"
#include "ImageHeaders.h"
#include "Logger.h"
#include "Scheduler.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

// Silence on the line; the whole download has its own, longer, limit.
constexpr int kTransferTimeoutMs = 30000;
constexpr int kTileSide = 256;
// A sequential JPEG is scaled inside its decoder, so only about the scaled
// picture is ever held. Anything else is decoded whole before it is scaled,
// and Qt may widen it to 32 bits a pixel on the way (a grey PNG of 25
// million pixels took 150 MB); a progressive or CMYK JPEG keeps two bytes a
// colour of every pixel besides: only a few million pixels then, a tall
// phone screenshot.
constexpr qint64 kMaxJpegPixels = 40'000'000;
constexpr qint64 kMaxWholeDecodePixels = 3'000'000;
// Blocks of this size and more go back to the system as they are freed.
constexpr int kReturnedBlockBytes = 4 * 1024 * 1024;

std::function<bool(const QString &)> g_plainHttpAllowed;

QString keyOf(const QUrl &url)
{
    return QString::fromLatin1(url.adjusted(QUrl::RemoveFragment).toEncoded());
}

QString fileNameOf(const QString &key)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

qint64 areaOf(const QSize &size)
{
    return qint64(size.width()) * size.height();
}

// The picture at `size` scaled down, keeping its shape, to the smallest
// size that covers `shown`; `size` itself when nothing smaller covers it or
// nothing is asked for.
QSize coveringSize(const QSize &size, const QSize &shown)
{
    if (shown.isEmpty())
        return size;
    const QSize covering = size.scaled(shown, Qt::KeepAspectRatioByExpanding);
    return covering.width() < size.width() && covering.height() < size.height() ? covering : size;
}

// Whether a picture at `size`, the whole one or not, will do where `shown`
// is asked for (empty: the whole picture).
bool serves(const QSize &size, bool whole, const QSize &shown)
{
    return whole ||
           (!shown.isEmpty() && size.width() >= shown.width() && size.height() >= shown.height());
}

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// A decode begun: the header read, so that what it will make and what it
// will hold at the most are known before anything is decoded.
class PictureRead
{
public:
    PictureRead(const QByteArray &bytes, ImageLoader::Kind kind);
    PictureRead(const PictureRead &) = delete;
    PictureRead &operator=(const PictureRead &) = delete;

    // Empty unless the picture is refused.
    const QString &refusal() const { return m_refusal; }
    // The memory the decode holds at its height, by what the header says.
    qint64 cost() const;
    NetworkImageLoader::Decoded finish(const QSize &shownSize);

private:
    QBuffer m_buffer;
    QImageReader m_reader;
    ImageHeaders m_headers;
    ImageLoader::Kind m_kind;
    bool m_jpeg = false;
    // As the header says; what its decoder may lay out besides; at most
    // kMaxPictureSide a side.
    QSize m_size;
    QSize m_extent;
    QSize m_kept;
    QImage::Format m_format = QImage::Format_Invalid;
    QString m_refusal;
};

PictureRead::PictureRead(const QByteArray &bytes, ImageLoader::Kind kind) : m_kind(kind)
{
    // Before any decoder believes a length or a size the file states.
    m_headers = ImageHeaders::read(bytes);
    if (m_headers.broken) {
        m_refusal = QStringLiteral("a broken picture");
        return;
    }
    m_jpeg = bytes.startsWith("\xFF\xD8");
    m_buffer.setData(bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    // From the header alone: nothing is decoded yet.
    m_size = m_reader.size();
    if (m_size.isEmpty()) {
        m_refusal = QStringLiteral("not a picture");
        return;
    }
    m_extent = m_size.expandedTo(m_headers.extent);
    if (kind == ImageLoader::Kind::MapTile && m_extent != QSize(kTileSide, kTileSide)) {
        m_refusal = QStringLiteral("a tile of %1").arg(sizeText(m_extent));
        return;
    }
    constexpr int kSide = NetworkImageLoader::kMaxPictureSide;
    const auto fitsOnScreen = [](const QSize &of) {
        return of.width() <= kSide && of.height() <= kSide;
    };
    if (!fitsOnScreen(m_extent) &&
        areaOf(m_extent) >
            (m_headers.scaledWhileDecoding ? kMaxJpegPixels : kMaxWholeDecodePixels)) {
        m_refusal = QStringLiteral("a picture of %1").arg(sizeText(m_extent));
        return;
    }
    m_kept = fitsOnScreen(m_size) ? m_size : m_size.scaled(kSide, kSide, Qt::KeepAspectRatio);
    m_format = m_reader.imageFormat();
}

qint64 PictureRead::cost() const
{
    if (!m_refusal.isEmpty())
        return 0;
    const qint64 kept = areaOf(m_kept) * 4;
    // What is asked for is never larger than what is kept.
    const qint64 made = kept * (m_kept == m_size ? 1 : 2);
    if (m_jpeg) {
        // Decoded at a scale of 1, 1/2, 1/4 or 1/8 that still covers the
        // size kept, then scaled to it; every coefficient of the picture
        // besides, unless its decoder goes scan line by scan line.
        const qint64 decoded = std::min(areaOf(m_extent), 4 * areaOf(m_kept)) * 4;
        const qint64 coefficients = m_headers.scaledWhileDecoding ? 0 : areaOf(m_extent) * 8;
        return decoded + coefficients + made;
    }
    // Decoded whole, in the decoder's own format; one of fewer than 32 bits
    // a pixel is widened to 32 bits, in a copy, before it is scaled.
    const int bits = QImage::toPixelFormat(m_format).bitsPerPixel();
    const qint64 perPixel = std::max(1, bits / 8);
    const qint64 widened = perPixel < 4 ? areaOf(m_extent) * 4 : 0;
    return areaOf(m_extent) * (bits > 0 ? perPixel : 4) + widened + made;
}

NetworkImageLoader::Decoded PictureRead::finish(const QSize &shownSize)
{
    if (!m_refusal.isEmpty())
        return {{}, true, {}, m_refusal};
    // Only a JPEG's decoder scales as it decodes; any other decoder would
    // scale a copy of the whole picture in its own depth (two 24 MB copies
    // for a PNG of 16 bits a channel): that is done here, in 8 bits.
    const bool scaledByDecoder = m_jpeg && m_kept != m_size;
    if (scaledByDecoder)
        m_reader.setScaledSize(m_kept);
    QImage picture = m_reader.read();
    if (picture.isNull())
        return {{}, true, {}, QStringLiteral("not a picture")};
    // A header may still disagree with what its decoder made of the rest.
    const QSize expected = scaledByDecoder ? m_kept : m_size;
    if (picture.size() != expected)
        return {{},
                true,
                {},
                QStringLiteral("a picture of %1, not %2")
                    .arg(sizeText(picture.size()), sizeText(expected))};
    const QSize shown =
        m_kind == ImageLoader::Kind::MapTile ? m_kept : coveringSize(m_kept, shownSize);
    // A screen shows 8 bits a channel: deeper pictures take twice the memory
    // for nothing. 64 to 32 bits is converted in place.
    if (picture.depth() > 32 || picture.size() != shown)
        picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
    if (picture.size() != m_kept)
        picture = picture.scaled(m_kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    NetworkImageLoader::Decoded decoded;
    if (m_kept != m_size)
        decoded.stored = picture;
    decoded.whole = shown == m_kept;
    decoded.image = decoded.whole
                        ? picture
                        : picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return decoded;
}

} // namespace

// The worker's half of a decode. A decode that nobody wants any more by the
// time a worker comes to it does not start (a list scrolled past fifty
// pictures leaves fifty decodes queued); a request for the address meanwhile
// wants it again.
struct NetworkImageLoader::DecodeJob
{
    std::atomic<bool> wanted{true};

    // What the requests waiting for it ask for; they come and go while the
    // decode waits for a worker or for its share of the budget.
    void setShownSize(const QSize &size)
    {
        const QMutexLocker lock(&m_mutex);
        m_shownSize = size;
    }
    QSize shownSize()
    {
        const QMutexLocker lock(&m_mutex);
        return m_shownSize;
    }

private:
    QMutex m_mutex;
    QSize m_shownSize;
};

// The memory decodes may hold together. A decode starts when its share fits
// in what is left, or when nothing else holds any; otherwise it waits, in
// the order it came, without holding a worker: whoever gives a share back
// starts the waiting ones that now fit.
struct NetworkImageLoader::DecodeBudget : std::enable_shared_from_this<DecodeBudget>
{
    // A share, given back as it goes or shrinks.
    class Share
    {
    public:
        Share(std::shared_ptr<DecodeBudget> budget, qint64 bytes)
            : m_budget(std::move(budget)), m_bytes(bytes)
        {}
        Share(const Share &) = delete;
        Share &operator=(const Share &) = delete;
        ~Share() { m_budget->giveBack(m_bytes); }
        // Keeps only `bytes` of it.
        void shrink(qint64 bytes)
        {
            if (bytes >= m_bytes)
                return;
            m_budget->giveBack(m_bytes - bytes);
            m_bytes = bytes;
        }

    private:
        const std::shared_ptr<DecodeBudget> m_budget;
        qint64 m_bytes;
    };
    using Work = std::function<void(std::shared_ptr<Share>)>;

    explicit DecodeBudget(qint64 limit) : m_limit(limit) {}

    // Runs `work` with a share of `bytes`: here and now when it fits, else
    // later on `pool`.
    void run(qint64 bytes, QThreadPool *pool, Work work)
    {
        {
            const QMutexLocker lock(&m_mutex);
            if (!m_waiting.empty() || !fits(bytes)) {
                m_waiting.push_back({bytes, pool, std::move(work)});
                return;
            }
            m_inUse += bytes;
        }
        work(std::make_shared<Share>(shared_from_this(), bytes));
    }

    // The waiting work goes: nobody will take its result.
    void close()
    {
        std::deque<Waiting> dropped;
        const QMutexLocker lock(&m_mutex);
        dropped.swap(m_waiting);
    }

private:
    struct Waiting
    {
        qint64 bytes;
        QThreadPool *pool;
        Work work;
    };

    bool fits(qint64 bytes) const { return m_inUse == 0 || m_inUse + bytes <= m_limit; }

    void giveBack(qint64 bytes)
    {
        if (bytes <= 0)
            return;
        std::vector<Waiting> starting;
        {
            const QMutexLocker lock(&m_mutex);
            m_inUse -= bytes;
            while (!m_waiting.empty() && fits(m_waiting.front().bytes)) {
                m_inUse += m_waiting.front().bytes;
                starting.push_back(std::move(m_waiting.front()));
                m_waiting.pop_front();
            }
        }
        for (Waiting &waiting : starting)
            waiting.pool->start([work = std::move(waiting.work),
                                 share = std::make_shared<Share>(shared_from_this(),
                                                                 waiting.bytes)] { work(share); });
    }

    const qint64 m_limit;
    QMutex m_mutex;
    qint64 m_inUse = 0;
    std::deque<Waiting> m_waiting;
};

bool ImageLoader::isLoadable(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && g_plainHttpAllowed && g_plainHttpAllowed(url.host());
}

void ImageLoader::setPlainHttpCheck(std::function<bool(const QString &)> shouldAllow)
{
    g_plainHttpAllowed = std::move(shouldAllow);
}

ImageLoader &ImageLoader::defaultInstance()
{
    static NetworkImageLoader offline;
    return offline;
}

NetworkImageLoader::NetworkImageLoader(const QString &cacheFolder, ImageCacheLimits limits)
    : m_folder(cacheFolder), m_limits(limits),
      m_budget(std::make_shared<DecodeBudget>(kDecodeBudgetBytes))
{
#if defined(__GLIBC__)
    // Once a block of many megabytes is freed, the C library would serve
    // blocks up to that size from the arena of the thread asking, and keep
    // them there when freed: after a few decodes on a few workers, tens of
    // megabytes nobody uses. A fixed threshold stops that, for the whole
    // process; nothing else in the app makes blocks this large often.
    static const bool returnsLargeBlocks = mallopt(M_MMAP_THRESHOLD, kReturnedBlockBytes) == 1;
    Q_UNUSED(returnsLargeBlocks);
#endif
}

NetworkImageLoader::~NetworkImageLoader()
{
    QHash<QString, Download> running = std::exchange(m_downloads, {});
    for (Download &download : running)
        stop(download);
    m_budget->close();
}

void NetworkImageLoader::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_manager = manager;
}

void NetworkImageLoader::setTlsSource(std::function<QSslConfiguration()> source)
{
    m_tls = std::move(source);
}

void NetworkImageLoader::setDecodePool(QThreadPool *pool)
{
    m_pool = pool;
}

QString NetworkImageLoader::cacheFolder() const
{
    if (m_folder.isEmpty())
        m_folder = defaultCacheFolder();
    return m_folder;
}

QString NetworkImageLoader::cacheFileName(const QUrl &url)
{
    return fileNameOf(keyOf(url));
}

QString NetworkImageLoader::defaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/images");
}

NetworkImageLoader::Decoded NetworkImageLoader::decode(const QByteArray &bytes, Kind kind,
                                                       const QSize &shownSize)
{
    PictureRead read(bytes, kind);
    return read.finish(shownSize);
}

ImageLoader::Ticket NetworkImageLoader::load(const QUrl &url, QObject *receiver, Done done,
                                             Kind kind, const QSize &shownSize)
{
    if (!isLoadable(url))
        return 0;
    const QString key = keyOf(url);
    // A tile is shown as it is.
    const QSize shown = kind == Kind::Picture ? shownSize : QSize();
    const QImage image = fromMemory(key, shown);
    if (!image.isNull()) {
        if (done)
            done(image);
        return 0;
    }
    const bool underWay = m_downloads.contains(key);
    // Rows are configured again and again as a list scrolls: a picture that
    // is missing on the server must not be asked for each time.
    if (!underWay && kind == Kind::Picture && failedLately(key))
        return 0;

    const Ticket ticket = m_nextTicket++;
    Waiter waiter{key, shown, std::move(done), {}};
    if (receiver)
        waiter.receiverGone =
            connect(receiver, &QObject::destroyed, this, [this, ticket] { cancel(ticket); });
    m_waiters.insert(ticket, std::move(waiter));
    Download &download = m_downloads[key];
    download.tickets.append(ticket);
    if (underWay) {
        if (download.job) {
            download.job->wanted = true;
            download.job->setShownSize(shownSizeFor(download));
        }
        return ticket;
    }
    download.kind = kind;
    download.url = url;
    // A worker looks for a fresh copy on disk first; without one, the
    // picture is downloaded.
    download.fromDisk = true;
    startDecode(key, download);
    return ticket;
}

QSize NetworkImageLoader::shownSizeFor(const Download &download) const
{
    QSize largest;
    for (const Ticket ticket : download.tickets) {
        const QSize shown = m_waiters.value(ticket).shownSize;
        // One who wants the whole picture gets it, and so does everyone.
        if (shown.isEmpty())
            return {};
        largest = largest.expandedTo(shown);
    }
    return largest;
}

void NetworkImageLoader::fetch(const QString &key, Download &download)
{
    const bool tile = download.kind == Kind::MapTile;
    const QUrl url = download.url;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    // A redirect must lead to an address that would be loaded itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    if (m_tls)
        request.setSslConfiguration(m_tls());
    QNetworkReply *reply = m_manager->get(request);
    download.reply = reply;
    connect(reply, &QNetworkReply::redirected, this, [reply](const QUrl &to) {
        if (isLoadable(to))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { finished(key, reply); });
    const AnswerLimits limits{tile ? kMaxTileBytes : kMaxPictureBytes,
                              tile ? kTileTimeLimitMs : kPictureTimeLimitMs};
    const QPointer<NetworkImageLoader> self(this);
    limits.watch(reply, [self, key, reply, limits](AnswerLimits::Overrun why) {
        if (!self)
            return;
        const auto found = self->m_downloads.find(key);
        if (found == self->m_downloads.end() || found->reply != reply)
            return;
        const QUrl url = reply->url();
        self->abort(reply);
        self->fail(key, url,
                   why == AnswerLimits::Overrun::TooLarge
                       ? QStringLiteral("larger than %1 bytes").arg(limits.maxBytes)
                       : QStringLiteral("took too long"));
    });
}

void NetworkImageLoader::cancel(Ticket ticket)
{
    const auto waiter = m_waiters.find(ticket);
    if (waiter == m_waiters.end())
        return;
    disconnect(waiter->receiverGone);
    const QString key = waiter->key;
    m_waiters.erase(waiter);
    const auto download = m_downloads.find(key);
    if (download == m_downloads.end())
        return;
    download->tickets.removeOne(ticket);
    if (!download->tickets.isEmpty()) {
        if (download->job)
            download->job->setShownSize(shownSizeFor(*download));
        return;
    }
    if (download->decoding) {
        // It ends by itself: at once if no worker has come to it yet.
        download->job->wanted = false;
        return;
    }
    Download dropped = std::move(*download);
    m_downloads.erase(download);
    stop(dropped);
}

void NetworkImageLoader::stop(Download &download)
{
    if (download.job)
        download.job->wanted = false;
    // A decode under way runs to its end, one not begun never begins;
    // nobody takes the result.
    if (download.decoding) {
        download.decoding->disconnect(this);
        download.decoding->deleteLater();
    }
    abort(download.reply);
}

void NetworkImageLoader::abort(QNetworkReply *reply)
{
    if (!reply)
        return;
    // abort() emits finished before it returns: cut the reply off from us
    // first, so no half-removed download is looked at from inside it.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void NetworkImageLoader::finished(const QString &key, QNetworkReply *reply)
{
    reply->deleteLater();
    const auto found = m_downloads.find(key);
    if (found == m_downloads.end() || found->reply != reply)
        return;
    found->reply = nullptr;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        fail(key, reply->url(),
             QStringLiteral("HTTP %1, error %2").arg(status).arg(int(reply->error())));
        return;
    }
    found->url = reply->url();
    found->answer = reply->readAll();
    startDecode(key, *found);
}

void NetworkImageLoader::startDecode(const QString &key, Download &download)
{
    auto job = std::make_shared<DecodeJob>();
    job->setShownSize(shownSizeFor(download));
    auto promise = std::make_shared<QPromise<JobResult>>();
    auto *watcher = new QFutureWatcher<JobResult>(this);
    download.job = job;
    download.decoding = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, key, watcher] { decoded(key, watcher); });
    watcher->setFuture(promise->future());
    QThreadPool *workers = pool();
    // The disk is read on the worker too: a cache folder may sit on a slow
    // card, and whether the copy is there and fresh is known only then.
    workers->start([promise, job, budget = m_budget, workers, kind = download.kind,
                    answer = download.answer, cache = download.fromDisk ? disk() : nullptr,
                    name = fileNameOf(key)] {
        promise->start();
        if (!job->wanted) {
            promise->finish();
            return;
        }
        const QByteArray bytes = cache ? cache->read(name) : answer;
        const auto read = std::make_shared<PictureRead>(bytes, kind);
        // A file that is not what was kept goes.
        const auto deliver = [promise, cache, name, empty = bytes.isEmpty()](JobResult result) {
            if (cache && result.decoded.image.isNull() && !empty)
                cache->remove(name);
            promise->addResult(std::move(result));
            promise->finish();
        };
        if (!read->refusal().isEmpty()) {
            deliver({read->finish({}), {}});
            return;
        }
        budget->run(read->cost(), workers,
                    [promise, job, read, deliver](std::shared_ptr<DecodeBudget::Share> share) {
                        if (!job->wanted) {
                            promise->finish();
                            return;
                        }
                        JobResult result{read->finish(job->shownSize()), {}};
                        // Only a picture that waits to be written still holds memory.
                        const QImage &stored = result.decoded.stored;
                        share->shrink(stored.isNull() ? 0 : stored.sizeInBytes());
                        if (!stored.isNull())
                            result.share = std::move(share);
                        deliver(std::move(result));
                    });
    });
}

void NetworkImageLoader::decoded(const QString &key, QFutureWatcher<JobResult> *watcher)
{
    watcher->deleteLater();
    const auto found = m_downloads.find(key);
    if (found == m_downloads.end() || found->decoding != watcher)
        return;
    found->decoding = nullptr;
    found->job.reset();
    if (watcher->future().resultCount() == 0) {
        // Not started, as nobody wanted it then; someone may have since.
        if (found->tickets.isEmpty())
            m_downloads.erase(found);
        else
            startDecode(key, *found);
        return;
    }
    const JobResult result = watcher->result();
    const Decoded &decoded = result.decoded;
    if (decoded.image.isNull() && found->fromDisk) {
        // No fresh copy on disk, or a spoilt one: downloaded instead, if it can be.
        found->fromDisk = false;
        const bool paused = found->kind == Kind::Picture && failedLately(key);
        if (!found->tickets.isEmpty() && m_manager && !paused)
            fetch(key, *found);
        else
            settle(key, QImage());
        return;
    }
    if (decoded.image.isNull()) {
        fail(key, found->url, decoded.refusal);
        return;
    }
    remember(key, decoded.image, decoded.whole);
    const bool toStore = !found->fromDisk && !std::exchange(found->stored, true);
    // Asked for larger since this decode began: those wait for another one.
    QList<Ticket> served;
    QList<Ticket> waiting;
    for (const Ticket ticket : std::as_const(found->tickets)) {
        if (serves(decoded.image.size(), decoded.whole, m_waiters.value(ticket).shownSize))
            served.append(ticket);
        else
            waiting.append(ticket);
    }
    QByteArray answer = found->answer;
    if (waiting.isEmpty()) {
        settle(key, decoded.image);
    } else {
        found->tickets = waiting;
        startDecode(key, *found);
        for (const Ticket ticket : std::as_const(served))
            hand(ticket, decoded.image);
    }
    // Written after it is shown: a scaled picture is encoded again first.
    if (toStore)
        keepOnDisk(key, result, answer);
}

void NetworkImageLoader::keepOnDisk(const QString &key, const JobResult &result,
                                    const QByteArray &answer)
{
    pool()->start([cache = disk(), name = fileNameOf(key), answer, result] {
        const QImage &stored = result.decoded.stored;
        if (!stored.isNull()) {
            QByteArray encoded;
            QBuffer out(&encoded);
            out.open(QIODevice::WriteOnly);
            stored.save(&out, "PNG");
            cache->write(name, encoded);
        } else {
            cache->write(name, answer);
        }
    });
    if (std::exchange(m_diskIndexed, true))
        return;
    // The first store lists the folder, which with thousands of files takes
    // longer than many decodes: the listing does not count as one of the
    // pool's threads, so no decode or read waits for it.
    pool()->start([cache = disk(), workers = pool()] {
        workers->releaseThread();
        cache->index();
        workers->reserveThread();
    });
}

void NetworkImageLoader::fail(const QString &key, const QUrl &url, const QString &reason)
{
    // The scheme and host only: a path or query may carry a session.
    Logger::error(QStringLiteral("picture from %1://%2 not loaded (%3)")
                      .arg(url.scheme(), url.host(), reason));
    const auto found = m_downloads.find(key);
    if (found != m_downloads.end() && found->kind == Kind::Picture) {
        const qint64 now = Scheduler::instance().nowMs();
        m_failedUntil.removeIf([now](const auto &entry) { return entry.value() <= now; });
        m_failedUntil.insert(key, now + kFailedPicturePauseMs);
    }
    settle(key, QImage());
}

bool NetworkImageLoader::failedLately(const QString &key)
{
    const auto found = m_failedUntil.find(key);
    if (found == m_failedUntil.end())
        return false;
    if (Scheduler::instance().nowMs() < found.value())
        return true;
    m_failedUntil.erase(found);
    return false;
}

void NetworkImageLoader::settle(const QString &key, const QImage &image)
{
    const auto found = m_downloads.find(key);
    if (found == m_downloads.end())
        return;
    const QList<Ticket> tickets = found->tickets;
    m_downloads.erase(found);
    // A done may cancel or load others: each waiter is taken out before its call.
    for (const Ticket ticket : tickets)
        hand(ticket, image);
}

void NetworkImageLoader::hand(Ticket ticket, const QImage &image)
{
    const auto waiter = m_waiters.find(ticket);
    if (waiter == m_waiters.end())
        return;
    disconnect(waiter->receiverGone);
    const Waiter taken = std::move(*waiter);
    m_waiters.erase(waiter);
    if (taken.done)
        taken.done(image);
}

QImage NetworkImageLoader::fromMemory(const QString &key, const QSize &shownSize)
{
    const auto found = m_memory.find(key);
    if (found == m_memory.end() || !serves(found->image.size(), found->whole, shownSize))
        return {};
    m_recent.splice(m_recent.begin(), m_recent, found->position);
    return found->image;
}

void NetworkImageLoader::remember(const QString &key, const QImage &image, bool whole)
{
    const qint64 bytes = image.sizeInBytes();
    if (m_limits.memoryCount <= 0 || bytes > m_limits.memoryBytes)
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
    while (m_memory.size() > m_limits.memoryCount || m_memoryBytes > m_limits.memoryBytes) {
        const auto oldest = m_memory.find(m_recent.back());
        m_memoryBytes -= oldest->bytes;
        m_memory.erase(oldest);
        m_recent.pop_back();
    }
}

std::shared_ptr<ImageDiskCache> NetworkImageLoader::disk()
{
    if (!m_disk)
        m_disk = std::make_shared<ImageDiskCache>(cacheFolder(), m_limits.diskBytes,
                                                  m_limits.maxAgeSeconds);
    return m_disk;
}

QThreadPool *NetworkImageLoader::pool() const
{
    return m_pool ? m_pool : QThreadPool::globalInstance();
}

} // namespace platform
