#include "ImageLoader.h"

#include "Logger.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

#include <utility>

namespace platform {

namespace {

constexpr int kTransferTimeoutMs = 30000;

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
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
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
    const QHash<QString, Download> running = std::exchange(m_downloads, {});
    for (const Download &download : running)
        abort(download.reply);
}

void NetworkImageLoader::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_manager = manager;
}

void NetworkImageLoader::setTlsSource(std::function<QSslConfiguration()> source)
{
    m_tls = std::move(source);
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

ImageLoader::Ticket NetworkImageLoader::load(const QUrl &url, QObject *receiver, Done done)
{
    if (!isLoadable(url))
        return 0;
    const QString key = keyOf(url);
    QImage image = fromMemory(key);
    if (image.isNull()) {
        image = fromDisk(key);
        if (!image.isNull())
            remember(key, image);
    }
    if (!image.isNull()) {
        if (done)
            done(image);
        return 0;
    }
    if (!m_manager)
        return 0;

    const Ticket ticket = m_nextTicket++;
    Waiter waiter{key, std::move(done), {}};
    if (receiver)
        waiter.receiverGone =
            connect(receiver, &QObject::destroyed, this, [this, ticket] { cancel(ticket); });
    m_waiters.insert(ticket, std::move(waiter));
    Download &download = m_downloads[key];
    download.tickets.append(ticket);
    if (!download.reply) {
        QNetworkRequest request(url);
        request.setTransferTimeout(kTransferTimeoutMs);
        if (m_tls)
            request.setSslConfiguration(m_tls());
        QNetworkReply *reply = m_manager->get(request);
        download.reply = reply;
        connect(reply, &QNetworkReply::finished, this,
                [this, key, reply] { finished(key, reply); });
    }
    return ticket;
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
    const QPointer<QNetworkReply> reply = download->reply;
    m_downloads.erase(download);
    abort(reply);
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
    const QList<Ticket> tickets = found->tickets;
    m_downloads.erase(found);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
        const QByteArray bytes = reply->readAll();
        image = QImage::fromData(bytes);
        if (!image.isNull()) {
            store(key, bytes);
            remember(key, image);
        }
    }
    if (image.isNull()) {
        // The scheme and host only: a path or query may carry a session.
        Logger::error(QStringLiteral("picture from %1://%2 not loaded (HTTP %3, error %4)")
                          .arg(reply->url().scheme(), reply->url().host())
                          .arg(status)
                          .arg(int(reply->error())));
    }
    // A done may cancel or load others: each waiter is taken out before its call.
    for (const Ticket ticket : tickets) {
        const auto waiter = m_waiters.find(ticket);
        if (waiter == m_waiters.end())
            continue;
        disconnect(waiter->receiverGone);
        const Waiter taken = std::move(*waiter);
        m_waiters.erase(waiter);
        if (!image.isNull() && taken.done)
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

QImage NetworkImageLoader::fromDisk(const QString &key)
{
    const QString path = cacheFolder() + QLatin1Char('/') + fileNameOf(key);
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    if (info.lastModified().secsTo(QDateTime::currentDateTime()) > m_limits.maxAgeSeconds) {
        QFile::remove(path);
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QImage image = QImage::fromData(file.readAll());
    if (image.isNull())
        QFile::remove(path);
    return image;
}

void NetworkImageLoader::store(const QString &key, const QByteArray &bytes)
{
    const QString folder = cacheFolder();
    if (!QDir().mkpath(folder))
        return;
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = folder + QLatin1Char('/') + fileNameOf(key);
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile file(part);
    // Created owner-only from the start, never readable by others for a moment.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size()) {
        file.remove();
        return;
    }
    file.close();
    QFile::remove(path);
    if (!file.rename(path)) {
        file.remove();
        return;
    }
    trimDisk();
}

void NetworkImageLoader::trimDisk()
{
    QDir folder(cacheFolder());
    // Newest first.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time);
    const QDateTime now = QDateTime::currentDateTime();
    qint64 total = 0;
    bool full = false;
    for (const QFileInfo &file : files) {
        total += file.size();
        full = full || total > m_limits.diskBytes;
        if (full || file.lastModified().secsTo(now) > m_limits.maxAgeSeconds)
            QFile::remove(file.absoluteFilePath());
    }
}

} // namespace platform
