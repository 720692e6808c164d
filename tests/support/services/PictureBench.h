#pragma once

#include "ImageLoader.h"
#include "NetworkAccess.h"
#include "TestTlsServer.h"
#include "VirtualScheduler.h"

#include <QByteArray>
#include <QColor>
#include <QFileDevice>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSemaphore>
#include <QSize>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkReply;

// What the picture loader's tests share: a loader downloading from a TLS
// server on 127.0.0.1, with HOME (and so the cache folder) in a temporary
// folder and the loader's time limits on a virtual clock.
namespace picturebench {

// Keeps every reply it makes, so a test can see a download being aborted.
class RecordingNetwork : public platform::NetworkAccess
{
public:
    QList<QPointer<QNetworkReply>> replies;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *data) override;
};

// What one load handed over.
struct Received
{
    int calls = 0;
    QImage image;
    platform::ImageLoader::Done done();
};

QImage picture(const QSize &size = QSize(8, 6), const QColor &color = QColor(200, 40, 40));
QByteArray png(const QImage &image);
// A grey JPEG, as Qt writes it.
QByteArray jpeg(const QSize &size);
// A whole PNG of 16 bits a channel, of one colour: a few kilobytes sent,
// 8 bytes a pixel once decoded.
QByteArray deepPng(const QSize &size, const QColor &color);

// Sets a file's modification time `seconds` before now.
bool setAge(const QString &path, qint64 seconds);

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

// Copies go to disk on a worker after the picture is shown: this returns
// once every copy asked for so far is written.
void waitForStores(QThreadPool *pool = QThreadPool::globalInstance());

// A decode pool of one thread, which hold() keeps busy until the test lets
// it go (at the latest when this goes): what was queued on it before the
// hold runs first, nothing queued after it runs before then.
class HeldPool
{
public:
    HeldPool() { m_pool.setMaxThreadCount(1); }
    ~HeldPool() { letGo(); }
    QThreadPool *pool() { return &m_pool; }
    // `onLetGo`, if any, runs on the pool's thread the moment it is let go.
    void hold(std::function<void()> onLetGo = {});
    void letGo();

private:
    QSemaphore m_busy;
    // After the semaphore: it waits for its thread when it goes.
    QThreadPool m_pool;
    bool m_held = false;
};

// A test class takes this as a base, and calls start() from its init() and
// stop() from its cleanup().
class LoaderBench
{
protected:
    // Fails the test function when the server cannot start.
    void start();
    void stop();

    std::unique_ptr<platform::NetworkImageLoader>
    makeLoader(platform::ImageCacheLimits limits = {});
    QUrl url(const QString &path) const;
    // Where the copy of `url` goes, in the default cache folder.
    QString cacheFile(const QUrl &url) const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<testsupport::VirtualScheduler> m_clock;
    std::unique_ptr<TestTlsServer> m_server;
    std::unique_ptr<RecordingNetwork> m_network;
    // What the server sends unless a test says otherwise: picture() as a PNG.
    QByteArray m_png;
};

} // namespace picturebench
