#pragma once

#include "Installable.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <list>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

// Pictures from web addresses (gift pictures, ticket-type icons). Only
// absolute http and https addresses are fetched; for anything else, a failed
// download or an answer that is no picture, `done` is never called and the
// caller keeps its placeholder.
class ImageLoader : public Installable<ImageLoader>
{
public:
    using Ticket = quint64;
    using Done = std::function<void(const QImage &)>;

    virtual ~ImageLoader() = default;

    // `done` runs at most once, on the main thread, and never after `receiver`
    // (if any) is destroyed or the ticket is cancelled: either ends the
    // request, and a download nobody else waits for is stopped. A picture
    // already at hand is handed over before this returns, and the ticket is
    // then 0, as it is for a refused address.
    virtual Ticket load(const QUrl &url, QObject *receiver, Done done) = 0;
    // Unknown or finished tickets are ignored.
    virtual void cancel(Ticket ticket) = 0;

    static bool isLoadable(const QUrl &url);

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
// address share one download.
class NetworkImageLoader : public QObject, public ImageLoader
{
    Q_OBJECT
public:
    // An empty folder means defaultCacheFolder(), read on first use.
    explicit NetworkImageLoader(const QString &cacheFolder = {}, ImageCacheLimits limits = {});
    ~NetworkImageLoader() override;

    // Not owned. Without one, nothing is downloaded.
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    // Asked once per download, so it follows configuration changes.
    void setTlsSource(std::function<QSslConfiguration()> source);

    Ticket load(const QUrl &url, QObject *receiver, Done done) override;
    void cancel(Ticket ticket) override;

    QString cacheFolder() const;
    // The cache file of `url` within the folder: a hash, so the address
    // itself is never written to disk.
    static QString cacheFileName(const QUrl &url);
    static QString defaultCacheFolder();

private:
    struct Waiter
    {
        QString key;
        Done done;
        // Cancels the ticket when the receiver goes.
        QMetaObject::Connection receiverGone;
    };
    struct Download
    {
        QPointer<QNetworkReply> reply;
        QList<Ticket> tickets;
    };
    struct Remembered
    {
        QImage image;
        qint64 bytes = 0;
        std::list<QString>::iterator position;
    };

    QImage fromMemory(const QString &key);
    void remember(const QString &key, const QImage &image);
    QImage fromDisk(const QString &key);
    void store(const QString &key, const QByteArray &bytes);
    void trimDisk();
    void finished(const QString &key, QNetworkReply *reply);
    void abort(QNetworkReply *reply);

    mutable QString m_folder;
    ImageCacheLimits m_limits;
    QPointer<QNetworkAccessManager> m_manager;
    std::function<QSslConfiguration()> m_tls;
    Ticket m_nextTicket = 1;
    QHash<Ticket, Waiter> m_waiters;
    QHash<QString, Download> m_downloads;
    std::list<QString> m_recent; // most recently used first
    QHash<QString, Remembered> m_memory;
    qint64 m_memoryBytes = 0;
};

} // namespace platform
