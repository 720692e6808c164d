#include "ImageLoader.h"

#include "DecodeBudget.h"
#include "DecodeJob.h"
#include "ImageDiskCache.h"
#include "Logger.h"
#include "PictureDecoder.h"
#include "Scheduler.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QThreadPool>

#include <memory>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

// Silence on the line; the whole download has its own, longer, limit.
constexpr int kTransferTimeoutMs = 30000;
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

// On a worker: the copy written, re-encoded when the picture was scaled.
void storeCopy(ImageDiskCache &cache, const QString &name, const QByteArray &answer,
               const QImage &stored)
{
    if (stored.isNull()) {
        cache.write(name, answer);
        return;
    }
    QByteArray encoded;
    QBuffer out(&encoded);
    out.open(QIODevice::WriteOnly);
    stored.save(&out, "PNG");
    cache.write(name, encoded);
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
    : m_folder(cacheFolder), m_limits(limits),
      m_budget(std::make_shared<DecodeBudget>(kDecodeBudgetBytes)),
      m_memory(limits.memoryCount, limits.memoryBytes)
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
    QHash<QString, Retrieval> running = std::exchange(m_retrievals, {});
    for (Retrieval &retrieval : running)
        stop(retrieval);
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
    PictureDecoder decoder(bytes, kind);
    return decoder.finish(shownSize);
}

ImageLoader::Ticket NetworkImageLoader::load(const QUrl &url, QObject *receiver, Done done,
                                             Kind kind, const QSize &shownSize)
{
    if (!isLoadable(url))
        return 0;
    const QString key = keyOf(url);
    // A tile is shown as it is.
    const QSize shown = kind == Kind::Picture ? shownSize : QSize();
    const QImage image = m_memory.find(key, shown);
    if (!image.isNull()) {
        if (done)
            done(image);
        return 0;
    }
    const bool underWay = m_retrievals.contains(key);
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
    Retrieval &retrieval = m_retrievals[key];
    retrieval.tickets.append(ticket);
    if (underWay) {
        if (retrieval.job) {
            retrieval.job->setWanted(true);
            retrieval.job->setShownSize(shownSizeFor(retrieval));
        }
        return ticket;
    }
    retrieval.kind = kind;
    retrieval.url = url;
    // A worker looks for a fresh copy on disk first; without one, the
    // picture is downloaded.
    retrieval.fromDisk = true;
    startDecode(key, retrieval);
    return ticket;
}

QSize NetworkImageLoader::shownSizeFor(const Retrieval &retrieval) const
{
    QSize largest;
    for (const Ticket ticket : retrieval.tickets) {
        const QSize shown = m_waiters.value(ticket).shownSize;
        // One who wants the whole picture gets it, and so does everyone.
        if (shown.isEmpty())
            return {};
        largest = largest.expandedTo(shown);
    }
    return largest;
}

void NetworkImageLoader::download(const QString &key, Retrieval &retrieval)
{
    const bool tile = retrieval.kind == Kind::MapTile;
    const QUrl url = retrieval.url;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    // A redirect must lead to an address that would be loaded itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    if (m_tls)
        request.setSslConfiguration(m_tls());
    QNetworkReply *reply = m_manager->get(request);
    retrieval.reply = reply;
    connect(reply, &QNetworkReply::redirected, this, [reply](const QUrl &to) {
        if (isLoadable(to))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { downloaded(key, reply); });
    const AnswerLimits limits{tile ? kMaxTileBytes : kMaxPictureBytes,
                              tile ? kTileGraceMs : kPictureGraceMs};
    const QPointer<NetworkImageLoader> self(this);
    limits.watch(reply, [self, key, reply, maxBytes = limits.maxBytes](AnswerLimits::Overrun why) {
        if (self)
            self->overran(key, reply, why, maxBytes);
    });
}

void NetworkImageLoader::overran(const QString &key, QNetworkReply *reply,
                                 AnswerLimits::Overrun why, qint64 maxBytes)
{
    const auto found = m_retrievals.find(key);
    if (found == m_retrievals.end() || found->reply != reply)
        return;
    const QUrl url = reply->url();
    abort(reply);
    fail(key, url,
         why == AnswerLimits::Overrun::TooLarge
             ? QStringLiteral("larger than %1 bytes").arg(maxBytes)
             : QStringLiteral("took too long"));
}

void NetworkImageLoader::cancel(Ticket ticket)
{
    const auto waiter = m_waiters.find(ticket);
    if (waiter == m_waiters.end())
        return;
    disconnect(waiter->receiverGone);
    const QString key = waiter->key;
    m_waiters.erase(waiter);
    const auto retrieval = m_retrievals.find(key);
    if (retrieval == m_retrievals.end())
        return;
    retrieval->tickets.removeOne(ticket);
    if (!retrieval->tickets.isEmpty()) {
        if (retrieval->job)
            retrieval->job->setShownSize(shownSizeFor(*retrieval));
        return;
    }
    if (retrieval->decoding) {
        // It ends by itself: at once if no worker has come to it yet.
        retrieval->job->setWanted(false);
        return;
    }
    Retrieval dropped = std::move(*retrieval);
    m_retrievals.erase(retrieval);
    stop(dropped);
}

void NetworkImageLoader::stop(Retrieval &retrieval)
{
    if (retrieval.job)
        retrieval.job->setWanted(false);
    // A decode under way runs to its end, one not begun never begins;
    // nobody takes the result.
    if (retrieval.decoding) {
        retrieval.decoding->disconnect(this);
        retrieval.decoding->deleteLater();
    }
    abort(retrieval.reply);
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

void NetworkImageLoader::downloaded(const QString &key, QNetworkReply *reply)
{
    reply->deleteLater();
    const auto found = m_retrievals.find(key);
    if (found == m_retrievals.end() || found->reply != reply)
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

void NetworkImageLoader::startDecode(const QString &key, Retrieval &retrieval)
{
    auto job = std::make_shared<DecodeJob>(retrieval.kind, retrieval.answer,
                                           retrieval.fromDisk ? disk() : nullptr, fileNameOf(key));
    job->setShownSize(shownSizeFor(retrieval));
    auto *watcher = new QFutureWatcher<JobResult>(this);
    retrieval.job = job;
    retrieval.decoding = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, key, watcher] { decoded(key, watcher); });
    watcher->setFuture(job->future());
    job->start(pool(), m_budget);
}

void NetworkImageLoader::decoded(const QString &key, QFutureWatcher<JobResult> *watcher)
{
    watcher->deleteLater();
    const auto found = m_retrievals.find(key);
    if (found == m_retrievals.end() || found->decoding != watcher)
        return;
    found->decoding = nullptr;
    found->job.reset();
    if (watcher->future().resultCount() == 0) {
        // Not started, as nobody wanted it then; someone may have since.
        if (found->tickets.isEmpty())
            m_retrievals.erase(found);
        else
            startDecode(key, *found);
        return;
    }
    const JobResult result = watcher->result();
    const Decoded &decoded = result.decoded;
    if (decoded.image.isNull() && found->fromDisk) {
        downloadInstead(key, *found);
        return;
    }
    if (decoded.image.isNull()) {
        fail(key, found->url, decoded.refusal);
        return;
    }
    m_memory.keep(key, decoded.image, decoded.whole);
    const bool toStore = !found->fromDisk && !std::exchange(found->stored, true);
    const QByteArray answer = found->answer;
    handOut(key, *found, decoded);
    // Written after it is shown: a scaled picture is encoded again first.
    if (toStore)
        keepOnDisk(key, result, answer);
}

void NetworkImageLoader::downloadInstead(const QString &key, Retrieval &retrieval)
{
    // No fresh copy on disk, or a spoilt one: downloaded instead, if it can be.
    retrieval.fromDisk = false;
    const bool paused = retrieval.kind == Kind::Picture && failedLately(key);
    if (!retrieval.tickets.isEmpty() && m_manager && !paused)
        download(key, retrieval);
    else
        settle(key, QImage());
}

void NetworkImageLoader::handOut(const QString &key, Retrieval &retrieval, const Decoded &decoded)
{
    // Asked for larger since this decode began: those wait for another one.
    QList<Ticket> served;
    QList<Ticket> waiting;
    for (const Ticket ticket : std::as_const(retrieval.tickets)) {
        if (PictureDecoder::serves(decoded.image.size(), decoded.whole,
                                   m_waiters.value(ticket).shownSize))
            served.append(ticket);
        else
            waiting.append(ticket);
    }
    if (waiting.isEmpty()) {
        settle(key, decoded.image);
        return;
    }
    retrieval.tickets = waiting;
    startDecode(key, retrieval);
    for (const Ticket ticket : std::as_const(served))
        hand(ticket, decoded.image);
}

void NetworkImageLoader::keepOnDisk(const QString &key, const JobResult &result,
                                    const QByteArray &answer)
{
    // The result goes with the copy: its share of the budget is given back
    // once the copy is written.
    pool()->start([cache = disk(), name = fileNameOf(key), answer, result] {
        storeCopy(*cache, name, answer, result.decoded.stored);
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
    const auto found = m_retrievals.find(key);
    if (found != m_retrievals.end() && found->kind == Kind::Picture) {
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
    const auto found = m_retrievals.find(key);
    if (found == m_retrievals.end())
        return;
    const QList<Ticket> tickets = found->tickets;
    m_retrievals.erase(found);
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
