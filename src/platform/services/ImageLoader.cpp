#include "ImageLoader.h"

#include "ImageDiskCache.h"
#include "ImageHeaders.h"
#include "Logger.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <utility>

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

} // namespace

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
    : m_folder(cacheFolder), m_limits(limits)
{}

NetworkImageLoader::~NetworkImageLoader()
{
    QHash<QString, Download> running = std::exchange(m_downloads, {});
    for (Download &download : running)
        stop(download);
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

NetworkImageLoader::Decoded NetworkImageLoader::decode(const QByteArray &bytes, Kind kind)
{
    // Before any decoder believes a length or a size the file states.
    const ImageHeaders headers = ImageHeaders::read(bytes);
    if (headers.broken)
        return {{}, false, QStringLiteral("a broken picture")};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // From the header alone: nothing is decoded yet.
    const QSize size = reader.size();
    if (size.isEmpty())
        return {{}, false, QStringLiteral("not a picture")};
    const QSize extent = size.expandedTo(headers.extent);
    const auto sizeText = [](const QSize &of) {
        return QStringLiteral("%1x%2").arg(of.width()).arg(of.height());
    };
    if (kind == Kind::MapTile && extent != QSize(kTileSide, kTileSide))
        return {{}, false, QStringLiteral("a tile of %1").arg(sizeText(extent))};
    const auto fitsOnScreen = [](const QSize &of) {
        return of.width() <= kMaxPictureSide && of.height() <= kMaxPictureSide;
    };
    if (!fitsOnScreen(extent)) {
        const qint64 pixels = qint64(extent.width()) * extent.height();
        if (pixels > (headers.scaledWhileDecoding ? kMaxJpegPixels : kMaxWholeDecodePixels))
            return {{}, false, QStringLiteral("a picture of %1").arg(sizeText(extent))};
    }
    const QSize shown = fitsOnScreen(size)
                            ? size
                            : size.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio);
    if (shown != size)
        reader.setScaledSize(shown);
    const QImage image = reader.read();
    if (image.isNull())
        return {{}, false, QStringLiteral("not a picture")};
    // A header may still disagree with what its decoder made of the rest.
    if (image.size() != shown)
        return {
            {},
            false,
            QStringLiteral("a picture of %1, not %2").arg(sizeText(image.size()), sizeText(shown))};
    return {image, shown != size, {}};
}

// The worker's half of a decode. A decode that nobody wants any more by the
// time a worker comes to it does not start (a list scrolled past fifty
// pictures leaves fifty decodes queued); a request for the address meanwhile
// wants it again.
struct NetworkImageLoader::DecodeJob
{
    std::atomic<bool> wanted{true};
};

ImageLoader::Ticket NetworkImageLoader::load(const QUrl &url, QObject *receiver, Done done,
                                             Kind kind)
{
    if (!isLoadable(url))
        return 0;
    const QString key = keyOf(url);
    const QImage image = fromMemory(key);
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
    Waiter waiter{key, std::move(done), {}};
    if (receiver)
        waiter.receiverGone =
            connect(receiver, &QObject::destroyed, this, [this, ticket] { cancel(ticket); });
    m_waiters.insert(ticket, std::move(waiter));
    Download &download = m_downloads[key];
    download.tickets.append(ticket);
    if (underWay) {
        if (download.job)
            download.job->wanted = true;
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
    watchSize(key, reply, tile ? kMaxTileBytes : kMaxPictureBytes);
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { finished(key, reply); });
    // The transfer time-out counts only silence: a host that sends a byte
    // now and then would hold the download open for ever.
    const QPointer<QNetworkReply> guard(reply);
    download.deadline = Scheduler::instance().schedule(
        tile ? kTileTimeLimitMs : kPictureTimeLimitMs, this, [this, key, guard, url] {
            const auto found = m_downloads.find(key);
            if (!guard || found == m_downloads.end() || found->reply != guard)
                return;
            found->deadline = 0;
            abort(guard);
            fail(key, url, QStringLiteral("took too long"));
        });
}

void NetworkImageLoader::watchSize(const QString &key, QNetworkReply *reply, qint64 limit)
{
    const auto check = [this, key, reply, limit](qint64 received) {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (received <= limit && announced <= limit)
            return;
        const auto found = m_downloads.find(key);
        if (found == m_downloads.end() || found->reply != reply)
            return;
        const QUrl url = reply->url();
        abort(reply);
        fail(key, url, QStringLiteral("larger than %1 bytes").arg(limit));
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [check] { check(0); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [check](qint64 received, qint64) { check(received); });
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
    if (!download->tickets.isEmpty())
        return;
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
    if (download.deadline)
        Scheduler::instance().cancel(std::exchange(download.deadline, 0));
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
    if (found->deadline)
        Scheduler::instance().cancel(std::exchange(found->deadline, 0));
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
    auto promise = std::make_shared<QPromise<Decoded>>();
    auto *watcher = new QFutureWatcher<Decoded>(this);
    download.job = job;
    download.decoding = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, key, watcher] { decoded(key, watcher); });
    watcher->setFuture(promise->future());
    // The disk is read on the worker too: a cache folder may sit on a slow
    // card, and whether the copy is there and fresh is known only then.
    pool()->start([promise, job, kind = download.kind, answer = download.answer,
                   cache = download.fromDisk ? disk() : nullptr, name = fileNameOf(key)] {
        promise->start();
        if (job->wanted) {
            const QByteArray bytes = cache ? cache->read(name) : answer;
            Decoded result = decode(bytes, kind);
            // A file that is not what was kept goes.
            if (cache && result.image.isNull() && !bytes.isEmpty())
                cache->remove(name);
            promise->addResult(std::move(result));
        }
        promise->finish();
    });
}

void NetworkImageLoader::decoded(const QString &key, QFutureWatcher<Decoded> *watcher)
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
    const Decoded result = watcher->result();
    if (result.image.isNull() && found->fromDisk) {
        // No fresh copy on disk, or a spoilt one: downloaded instead, if it can be.
        found->fromDisk = false;
        const bool paused = found->kind == Kind::Picture && failedLately(key);
        if (!found->tickets.isEmpty() && m_manager && !paused)
            fetch(key, *found);
        else
            settle(key, QImage());
        return;
    }
    if (result.image.isNull()) {
        fail(key, found->url, result.refusal);
        return;
    }
    const bool downloaded = !found->fromDisk;
    const QByteArray answer = std::exchange(found->answer, {});
    remember(key, result.image);
    settle(key, result.image);
    // Written after it is shown: a scaled picture is encoded again first.
    if (downloaded)
        keepOnDisk(key, result.scaled ? QByteArray() : answer,
                   result.scaled ? result.image : QImage());
}

void NetworkImageLoader::keepOnDisk(const QString &key, const QByteArray &answer,
                                    const QImage &scaled)
{
    pool()->start([cache = disk(), name = fileNameOf(key), answer, scaled] {
        if (!scaled.isNull()) {
            QByteArray encoded;
            QBuffer out(&encoded);
            out.open(QIODevice::WriteOnly);
            scaled.save(&out, "PNG");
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
    for (const Ticket ticket : tickets) {
        const auto waiter = m_waiters.find(ticket);
        if (waiter == m_waiters.end())
            continue;
        disconnect(waiter->receiverGone);
        const Waiter taken = std::move(*waiter);
        m_waiters.erase(waiter);
        if (taken.done)
            taken.done(image);
    }
}

QImage NetworkImageLoader::fromMemory(const QString &key)
{
    const auto found = m_memory.find(key);
    if (found == m_memory.end())
        return {};
    m_recent.splice(m_recent.begin(), m_recent, found->position);
    return found->image;
}

void NetworkImageLoader::remember(const QString &key, const QImage &image)
{
    const qint64 bytes = image.sizeInBytes();
    if (m_limits.memoryCount <= 0 || bytes > m_limits.memoryBytes)
        return;
    if (const auto old = m_memory.find(key); old != m_memory.end()) {
        m_memoryBytes -= old->bytes;
        m_recent.erase(old->position);
        m_memory.erase(old);
    }
    m_recent.push_front(key);
    m_memory.insert(key, Remembered{image, bytes, m_recent.begin()});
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
