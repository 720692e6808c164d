/*
 * Helpers shared by the picture loader's tests: QImage-to-PNG and JPEG encoders, a network that
 * keeps every reply, a callback recorder, a pool a test can block, and a bench whose start()
 * builds a temporary home, a virtual clock, a TLS server and the recording network, and whose
 * stop() drops them in reverse. makeLoader() needs start() first, since it reads the network and
 * the server's certificate.
 */
#include "PictureBench.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QtTest>

#include <utility>

namespace picturebench {

QNetworkReply *RecordingNetwork::createRequest(Operation op, const QNetworkRequest &request,
                                               QIODevice *data)
{
    QNetworkReply *reply = NetworkAccess::createRequest(op, request, data);
    // Held through QPointer, so a reply the loader has deleted reads as null rather than dangling.
    replies.append(reply);
    return reply;
}

platform::ImageLoader::Done Received::done()
{
    // The callback captures this: the Received must outlive every load handed it. calls counts
    // deliveries; image keeps only the last.
    return [this](const QImage &image) {
        ++calls;
        this->image = image;
    };
}

QImage picture(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray jpeg(const QSize &size)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(90);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

QByteArray deepPng(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGBA64);
    image.fill(color);
    return png(image);
}

bool setAge(const QString &path, qint64 seconds)
{
    QFile file(path);
    // ExistingOnly makes a missing path fail instead of creating the file. Example: seconds 3600
    // sets the time to an hour before now.
    return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                            QFileDevice::FileModificationTime);
}

void waitForStores(QThreadPool *pool)
{
    pool->waitForDone();
}

void HeldPool::hold(std::function<void()> onLetGo)
{
    m_held = true;
    // The task blocks on a semaphore with no permits; with one thread allowed, everything queued
    // afterwards waits behind it.
    m_pool.start([this, onLetGo = std::move(onLetGo)] {
        m_busy.acquire();
        if (onLetGo)
            onLetGo();
    });
}

void HeldPool::letGo()
{
    // Only an outstanding hold is released, so a second letGo or the destructor after letGo adds
    // no spare permit that would let a later hold pass at once.
    if (std::exchange(m_held, false))
        m_busy.release();
}

void LoaderBench::start()
{
    m_home = std::make_unique<QTemporaryDir>();
    // QVERIFY returns from start() on failure, leaving the later members null.
    QVERIFY(m_home->isValid());
    qputenv("HOME", m_home->path().toUtf8());
    qputenv("XDG_CACHE_HOME", (m_home->path() + QStringLiteral("/.cache")).toUtf8());
    // The loader's time limits and pauses run on this clock; the network on the real one.
    m_clock = std::make_unique<testsupport::VirtualScheduler>();
    m_server = std::make_unique<TestTlsServer>();
    QVERIFY(m_server->start());
    m_png = png(picture());
    // The handler reads m_png on each request, so a test may replace it after start().
    m_server->setHandler([this](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "image/png", m_png, false};
    });
    m_network = std::make_unique<RecordingNetwork>();
}

void LoaderBench::stop()
{
    // The check is set on the class, not on a loader, so a test's check would otherwise reach the
    // next test.
    platform::ImageLoader::setPlainHttpCheck({});
    m_network.reset();
    m_server.reset();
    m_clock.reset();
    m_home.reset();
}

std::unique_ptr<platform::NetworkImageLoader>
LoaderBench::makeLoader(platform::ImageCacheLimits limits)
{
    auto loader = std::make_unique<platform::NetworkImageLoader>(QString(), limits);
    loader->setNetworkAccessManager(m_network.get());
    loader->setTlsSource([certificate = m_server->certificate()] {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // setCaCertificates replaces the default list, so the loader trusts only the test server's
        // certificate.
        tls.setCaCertificates({certificate});
        return tls;
    });
    return loader;
}

QUrl LoaderBench::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://%1%2").arg(m_server->hostAndPort(), path));
}

QString LoaderBench::cacheFile(const QUrl &url) const
{
    return platform::NetworkImageLoader::defaultCacheFolder() + QLatin1Char('/') +
           platform::NetworkImageLoader::cacheFileName(url);
}

} // namespace picturebench
