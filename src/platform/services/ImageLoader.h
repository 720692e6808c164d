#pragma once

#include "AnswerLimits.h"
#include "ImageMemoryCache.h"
#include "Installable.h"

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QThreadPool;

namespace platform {

class DecodeBudget;
class ImageDiskCache;

// Pictures from web addresses (gift pictures, ticket-type icons, map tiles).
// Only absolute https addresses are fetched, and http ones to a host allowed
// on purpose (see setPlainHttpCheck); anything else is refused.
class ImageLoader : public Installable<ImageLoader>
{
public:
    using Ticket = quint64;
    using Done = std::function<void(const QImage &)>;
    // What a picture is for sets its limits: a map tile is exactly one
    // 256-pixel square; a picture is scaled down to what a screen shows.
    enum class Kind { Picture, MapTile };

    virtual ~ImageLoader() = default;

    // `done` runs at most once, on the main thread, with the picture, or
    // with a null image when there is none to be had (the download failed
    // or its answer was refused; without a network, no copy on disk); never
    // after `receiver` (if any) is destroyed or the ticket is cancelled:
    // either ends the request, and a download nobody else waits for is
    // stopped. A picture already in memory is handed over before this
    // returns, and the ticket is then 0; it is 0 too, and `done` never
    // runs, for a refused address.
    // `shownSize`: the most device pixels the picture takes on screen,
    // across and down. A picture larger than that comes scaled down,
    // keeping its shape, to the smallest size that still covers it, and is
    // kept in memory at the largest size asked for. Empty: the picture as
    // it is (within the limits of `kind`).
    virtual Ticket load(const QUrl &url, QObject *receiver, Done done, Kind kind = Kind::Picture,
                        const QSize &shownSize = {}) = 0;
    // Unknown or finished tickets are ignored.
    virtual void cancel(Ticket ticket) = 0;

    static bool isLoadable(const QUrl &url);
    // Plain http shows what is fetched to anyone on the way and lets them
    // change it (a gift is chosen by its picture; a tile address carries the
    // map key): it is refused unless this says its host is meant. None: no
    // http at all.
    static void setPlainHttpCheck(std::function<bool(const QString &host)> shouldAllow);

    // A NetworkImageLoader with no network: it answers from its disk cache only.
    static ImageLoader &defaultInstance();
};

struct ImageCacheLimits
{
    int memoryCount = 200;
    qint64 memoryBytes = 32 * 1024 * 1024;
    qint64 diskBytes = 64 * 1024 * 1024;
    qint64 maxAgeSeconds = 7 * 24 * 3600;
};

// Downloads on the app's network manager, with the app's TLS trust, and keeps
// what it got in memory and in a folder on disk. Requests for the same
// address share one download, and one decode. Whatever touches the disk or
// decodes runs on a worker thread, never on the main one: whether a copy on
// disk is there and fresh is found out by the worker that reads it, and
// only then is the picture downloaded; a picture read back from disk
// arrives like a downloaded one, just sooner, and a new picture is shown
// before its copy is written. Decodes under way share one memory budget.
class NetworkImageLoader : public QObject, public ImageLoader
{
    Q_OBJECT
public:
    // Whatever a host sends, a download ends at these sizes, and after these
    // graces it must keep a pace (AnswerLimits).
    static constexpr qint64 kMaxPictureBytes = 5 * 1024 * 1024;
    static constexpr qint64 kMaxTileBytes = 1024 * 1024;
    static constexpr qint64 kPictureGraceMs = 60 * 1000;
    static constexpr qint64 kTileGraceMs = 30 * 1000;
    // A picture larger than this on either side is scaled down to it: a
    // phone screen is 375 points wide, 1125 pixels at three pixels a point.
    static constexpr int kMaxPictureSide = 1200;
    // A picture address that failed is not asked again for this long (map
    // tiles are retried by the map, on its own back-off).
    static constexpr qint64 kFailedPicturePauseMs = 60 * 1000;
    // What the decodes under way may hold together, by what their headers
    // say they will: a decode that would go past it waits until others end
    // (one alone may take more). It counts a picture too until its copy is
    // written to disk.
    static constexpr qint64 kDecodeBudgetBytes = 48 * 1024 * 1024;

    // An empty folder means defaultCacheFolder(), read on first use. The
    // first one made sets the C library, for the whole process, to hand
    // blocks of 4 MB and more back to the system as soon as they are freed
    // (the .cpp says why).
    explicit NetworkImageLoader(const QString &cacheFolder = {}, ImageCacheLimits limits = {});
    ~NetworkImageLoader() override;

    // Not owned. Without one, nothing is downloaded.
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    // Asked once per download, so it follows configuration changes.
    void setTlsSource(std::function<QSslConfiguration()> source);
    // Where pictures are decoded, read from disk and written to it; not
    // owned. Default: the global pool.
    void setDecodePool(QThreadPool *pool);

    Ticket load(const QUrl &url, QObject *receiver, Done done, Kind kind = Kind::Picture,
                const QSize &shownSize = {}) override;
    void cancel(Ticket ticket) override;

    QString cacheFolder() const;
    // The cache file of `url` within the folder: a hash, so the address
    // itself is never written to disk.
    static QString cacheFileName(const QUrl &url);
    static QString defaultCacheFolder();

    struct Decoded
    {
        // Within the limits of `kind`, and no larger than covers the size
        // asked for.
        QImage image;
        // `image` is the whole picture, not made smaller for the size asked for.
        bool whole = true;
        // When what was sent is larger than the limits: the picture at its
        // largest allowed size, kept on disk re-encoded instead, so that
        // reading it back stays small too.
        QImage stored;
        QString refusal; // why there is no picture
    };
    // Reads the size from the header first and never holds more than the
    // limits of `kind` in memory. Safe on any thread.
    static Decoded decode(const QByteArray &bytes, Kind kind, const QSize &shownSize = {});

private:
    struct Waiter
    {
        QString key;
        QSize shownSize;
        Done done;
        // Cancels the ticket when the receiver goes.
        QMetaObject::Connection receiverGone;
    };
    class DecodeJob;
    // What a decode hands back: the picture, and while a picture to store
    // waits to be written, its share of the budget.
    struct JobResult
    {
        Decoded decoded;
        std::shared_ptr<void> share;
    };
    // Getting the picture of one address: its copy on disk read, or it is
    // downloaded, then decoded.
    struct Retrieval
    {
        Kind kind = Kind::Picture;
        QUrl url;
        QPointer<QNetworkReply> reply;
        // Read from the disk cache rather than downloaded.
        bool fromDisk = false;
        // Its copy is on the way to the disk.
        bool stored = false;
        // What was downloaded, until it is decoded and kept.
        QByteArray answer;
        std::shared_ptr<DecodeJob> job;
        QPointer<QFutureWatcher<JobResult>> decoding;
        QList<Ticket> tickets;
    };

    std::shared_ptr<ImageDiskCache> disk();
    QThreadPool *pool() const;
    QSize shownSizeFor(const Retrieval &retrieval) const;
    void download(const QString &key, Retrieval &retrieval);
    void overran(const QString &key, QNetworkReply *reply, AnswerLimits::Overrun why,
                 qint64 maxBytes);
    void downloaded(const QString &key, QNetworkReply *reply);
    void startDecode(const QString &key, Retrieval &retrieval);
    void decoded(const QString &key, QFutureWatcher<JobResult> *watcher);
    // A copy on disk that gave no picture.
    void downloadInstead(const QString &key, Retrieval &retrieval);
    // Hands the picture to the tickets it serves, and decodes again for the
    // others; the retrieval may be gone after.
    void handOut(const QString &key, Retrieval &retrieval, const Decoded &decoded);
    void keepOnDisk(const QString &key, const JobResult &result, const QByteArray &answer);
    bool failedLately(const QString &key);
    void fail(const QString &key, const QUrl &url, const QString &reason);
    void settle(const QString &key, const QImage &image);
    void hand(Ticket ticket, const QImage &image);
    void stop(Retrieval &retrieval);
    void abort(QNetworkReply *reply);

    mutable QString m_folder;
    ImageCacheLimits m_limits;
    QPointer<QNetworkAccessManager> m_manager;
    std::function<QSslConfiguration()> m_tls;
    QThreadPool *m_pool = nullptr;
    // Shared with the workers that read and write it: it outlives the loader
    // while one of them still does.
    std::shared_ptr<ImageDiskCache> m_disk;
    bool m_diskIndexed = false;
    std::shared_ptr<DecodeBudget> m_budget;
    Ticket m_nextTicket = 1;
    QHash<Ticket, Waiter> m_waiters;
    // Kept while a decode runs, even when nobody waits any more: a new
    // request for the address waits for that decode instead of starting one.
    QHash<QString, Retrieval> m_retrievals;
    ImageMemoryCache m_memory;
    QHash<QString, qint64> m_failedUntil; // scheduler time
};

} // namespace platform
