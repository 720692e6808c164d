// The main thread while pictures arrive, measured as its longest stall: the
// longest time between two turns of its event loop (a frame is 16 ms), and
// the most processor time it spent in one turn.
// - Fifty ticket-type icons downloaded while the picture cache's folder
//   already holds 0, 1,000 or 5,000 files: a list of owners scrolled on a
//   phone that has been in use for a while.
// - Four large pictures read back from the disk cache, as after a restart.
// And how long a downloaded picture larger than a screen takes to show,
// against decoding it alone, its floor; and how long the fifty icons take to
// show with 0, 5,000 or 20,000 files in the cache folder, against the same
// with an empty folder, run alternately with it (goal: at most 1.5 times).
//
// The pictures come over TLS from a server on 127.0.0.1 in a thread of its
// own, so that only the loader's work counts on the main thread.
#include "ImageLoader.h"
#include "NetworkAccess.h"
#include "ProcessMeters.h"
#include "TestTlsServer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

using platform::NetworkImageLoader;
using testsupport::threadCpuNs;

namespace {

constexpr int kIcons = 50;
constexpr int kStoredPictures = 4;

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// 23 x 18 points at three pixels a point, each its own colour.
QByteArray icon(int index)
{
    QImage image(69, 54, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv(index * 7 % 360, 200, 220));
    return encoded(image, "PNG");
}

// A photograph's worth of detail, so that decoding it costs what a real one does.
QImage noise(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0x3f3f3fu) | 0x404040u;
    }
    return image;
}

// The picture server, answering from a fixed table in a thread of its own,
// and the network the loaders reach it on. The first download of a process
// starts its network thread and loads the system's certificates, whatever
// the loader does: done once here, before anything is measured.
class PictureHost
{
public:
    explicit PictureHost(QHash<QByteArray, QByteArray> pictures) : m_pictures(std::move(pictures))
    {
        m_server = new TestTlsServer;
        m_server->setHandler([this](const TestTlsServer::Request &request) {
            return TestTlsServer::Answer{200, "image/png", m_pictures.value(request.path), false};
        });
        m_server->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_server, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_server, [this] { m_started = m_server->start(); }, Qt::BlockingQueuedConnection);
        if (m_started)
            warmUp();
    }
    ~PictureHost()
    {
        m_thread.quit();
        m_thread.wait();
    }
    bool started() const { return m_started; }
    QUrl url(const QByteArray &path) const
    {
        return QUrl(QStringLiteral("https://%1").arg(m_server->hostAndPort()) +
                    QString::fromLatin1(path));
    }
    // A loader trusting this host, decoding on `pool` (null: the global one).
    std::unique_ptr<NetworkImageLoader> makeLoader(const QString &folder, QThreadPool *pool)
    {
        auto loader = std::make_unique<NetworkImageLoader>(folder);
        loader->setNetworkAccessManager(&m_network);
        loader->setDecodePool(pool);
        loader->setTlsSource([certificate = m_server->certificate()] {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates({certificate});
            return tls;
        });
        return loader;
    }

private:
    void warmUp()
    {
        QTemporaryDir cache;
        auto loader = makeLoader(cache.path(), nullptr);
        QObject row;
        bool arrived = false;
        loader->load(url("/warm-up.png"), &row, [&arrived](const QImage &) { arrived = true; });
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (arrived)
                loop.quit();
        });
        poll.start(1);
        loop.exec();
    }

    const QHash<QByteArray, QByteArray> m_pictures;
    QThread m_thread;
    TestTlsServer *m_server = nullptr;
    bool m_started = false;
    platform::NetworkAccess m_network;
};

// The longest gap between two turns of the main thread's event loop, in
// nanoseconds, over every round of a benchmark, each from its start (what
// the main thread does before it first returns to its loop counts too): as
// a clock on the wall sees it, and in the main thread's own processor time,
// which leaves out the time other programs on a busy machine held the
// processor.
class StallMeter
{
public:
    StallMeter()
    {
        m_tick.setInterval(0);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            m_longest = std::max(m_longest, now - m_last);
            m_longestBusy = std::max(m_longestBusy, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
            if (m_until && m_until())
                m_loop.quit();
        });
    }
    // A round starts: from here the main thread's time counts.
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_tick.start();
    }
    // Runs the event loop until `done` holds; returns the time since start().
    qint64 runUntil(std::function<bool()> done)
    {
        m_until = std::move(done);
        m_loop.exec();
        m_tick.stop();
        return m_clock.nsecsElapsed();
    }
    void report(benchmark::State &state) const
    {
        state.counters["longest_stall_ms"] = double(m_longest) / 1e6;
        state.counters["longest_busy_ms"] = double(m_longestBusy) / 1e6;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    QEventLoop m_loop;
    std::function<bool()> m_until;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longest = 0;
    qint64 m_longestBusy = 0;
};

// Files of other pictures, as many as asked, of a few kilobytes each (20,000
// of them are more than the cache holds: the first store trims it).
bool fillCache(const QString &folder, int files)
{
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray content(4096, 'x');
    for (int i = 0; i < files; ++i) {
        const QString name = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex());
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
    }
    return true;
}

// The floor: the same loop with nothing to do for as long as the fifty icons
// take, which shows what the machine itself adds (a busy machine holds a
// thread off its processor for tens of milliseconds now and then).
void BM_GuiStall_Idle(benchmark::State &state)
{
    StallMeter meter;
    for (auto _ : state) {
        meter.start();
        QElapsedTimer clock;
        clock.start();
        const qint64 elapsed = meter.runUntil([&] { return clock.elapsed() >= 300; });
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    meter.report(state);
}
BENCHMARK(BM_GuiStall_Idle)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GuiStall_FiftyIcons(benchmark::State &state)
{
    const int cachedFiles = int(state.range(0));
    QHash<QByteArray, QByteArray> icons;
    for (int i = 0; i < kIcons; ++i)
        icons.insert("/icons/" + QByteArray::number(i) + ".png", icon(i));
    PictureHost host(icons);
    if (!host.started()) {
        state.SkipWithError("no picture server");
        return;
    }
    StallMeter meter;
    qint64 total = 0;
    for (auto _ : state) {
        QTemporaryDir cache;
        const QString folder = cache.path() + QStringLiteral("/images");
        if (!fillCache(folder, cachedFiles)) {
            state.SkipWithError("cannot fill the cache folder");
            return;
        }
        // The files were written just now, as they were not on a phone in
        // use: let the kernel write them out before measuring, or its
        // write-back holds up the main thread's own look at the folder.
        sync();
        QThreadPool pool;
        auto loader = host.makeLoader(folder, &pool);
        QObject row;
        int arrived = 0;
        int shown = 0;
        meter.start();
        for (auto it = icons.cbegin(); it != icons.cend(); ++it)
            loader->load(host.url(it.key()), &row, [&](const QImage &image) {
                ++arrived;
                shown += image.isNull() ? 0 : 1;
            });
        // Every icon shown, and every copy written.
        const qint64 elapsed =
            meter.runUntil([&] { return arrived == kIcons && pool.activeThreadCount() == 0; });
        pool.waitForDone();
        state.SetIterationTime(double(elapsed) / 1e9);
        total += elapsed;
        if (shown != kIcons)
            state.SkipWithError("an icon did not arrive");
    }
    meter.report(state);
    state.counters["all_shown_ms"] = double(total) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_GuiStall_FiftyIcons)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Time from the fifty requests until every icon shows, with `cachedFiles` in
// the cache folder (written before, and flushed to the disk).
qint64 fiftyIconsShownNs(PictureHost &host, const QHash<QByteArray, QByteArray> &icons,
                         int cachedFiles)
{
    QTemporaryDir cache;
    const QString folder = cache.path() + QStringLiteral("/images");
    if (!fillCache(folder, cachedFiles))
        return -1;
    sync();
    QThreadPool pool;
    auto loader = host.makeLoader(folder, &pool);
    QObject row;
    int shown = 0;
    QElapsedTimer clock;
    QEventLoop loop;
    clock.start();
    for (auto it = icons.cbegin(); it != icons.cend(); ++it)
        loader->load(host.url(it.key()), &row, [&](const QImage &image) {
            shown += image.isNull() ? 0 : 1;
            if (shown == kIcons)
                loop.quit();
        });
    if (shown < kIcons)
        loop.exec();
    const qint64 elapsed = clock.nsecsElapsed();
    pool.waitForDone();
    return elapsed;
}

void BM_FiftyIconsShown(benchmark::State &state)
{
    const int cachedFiles = int(state.range(0));
    QHash<QByteArray, QByteArray> icons;
    for (int i = 0; i < kIcons; ++i)
        icons.insert("/icons/" + QByteArray::number(i) + ".png", icon(i));
    PictureHost host(icons);
    if (!host.started()) {
        state.SkipWithError("no picture server");
        return;
    }
    std::vector<double> ratios;
    qint64 emptyTotal = 0;
    qint64 filledTotal = 0;
    for (auto _ : state) {
        const qint64 empty = fiftyIconsShownNs(host, icons, 0);
        const qint64 filled = fiftyIconsShownNs(host, icons, cachedFiles);
        if (empty <= 0 || filled <= 0) {
            state.SkipWithError("cannot fill the cache folder");
            return;
        }
        state.SetIterationTime(double(filled) / 1e9);
        emptyTotal += empty;
        filledTotal += filled;
        ratios.push_back(double(filled) / double(empty));
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["empty_ms"] = double(emptyTotal) / 1e6 / double(state.iterations());
    state.counters["shown_ms"] = double(filledTotal) / 1e6 / double(state.iterations());
    state.counters["vsEmpty_min"] = ratios.front();
    state.counters["vsEmpty_median"] = ratios[ratios.size() / 2];
    state.counters["vsEmpty_max"] = ratios.back();
}
BENCHMARK(BM_FiftyIconsShown)
    ->Arg(0)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_GuiStall_LargePicturesFromDisk(benchmark::State &state)
{
    PictureHost host({});
    if (!host.started()) {
        state.SkipWithError("no picture server");
        return;
    }
    QTemporaryDir cache;
    const QString folder = cache.path() + QStringLiteral("/images");
    QList<QUrl> addresses;
    const QByteArray stored = encoded(noise(QSize(1200, 1200)), "PNG");
    QDir().mkpath(folder);
    for (int i = 0; i < kStoredPictures; ++i) {
        addresses.append(host.url("/gifts/" + QByteArray::number(i) + ".png"));
        QFile file(folder + QLatin1Char('/') + NetworkImageLoader::cacheFileName(addresses.last()));
        if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size()) {
            state.SkipWithError("cannot fill the cache folder");
            return;
        }
    }
    StallMeter meter;
    for (auto _ : state) {
        // A new loader each time: its memory is empty, as after a restart.
        QThreadPool pool;
        auto loader = host.makeLoader(folder, &pool);
        QObject row;
        int arrived = 0;
        int shown = 0;
        meter.start();
        for (const QUrl &address : std::as_const(addresses))
            loader->load(address, &row, [&](const QImage &image) {
                ++arrived;
                shown += image.isNull() ? 0 : 1;
            });
        const qint64 elapsed = meter.runUntil([&] { return arrived == kStoredPictures; });
        pool.waitForDone();
        state.SetIterationTime(double(elapsed) / 1e9);
        if (shown != kStoredPictures)
            state.SkipWithError("a picture did not arrive");
    }
    meter.report(state);
}
BENCHMARK(BM_GuiStall_LargePicturesFromDisk)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// From the request to the picture on screen, for a 2400 x 1800 photograph,
// which is shown at 1200 x 900.
void BM_LargePictureShown(benchmark::State &state)
{
    const QByteArray photo = encoded(noise(QSize(2400, 1800)), "JPEG");
    PictureHost host({{"/gifts/photo.jpg", photo}});
    if (!host.started()) {
        state.SkipWithError("no picture server");
        return;
    }
    StallMeter meter;
    qint64 total = 0;
    for (auto _ : state) {
        QTemporaryDir cache;
        QThreadPool pool;
        auto loader = host.makeLoader(cache.path(), &pool);
        QObject row;
        int arrived = 0;
        QSize shown;
        meter.start();
        loader->load(host.url("/gifts/photo.jpg"), &row, [&](const QImage &image) {
            ++arrived;
            shown = image.size();
        });
        const qint64 elapsed = meter.runUntil([&] { return arrived > 0; });
        pool.waitForDone();
        state.SetIterationTime(double(elapsed) / 1e9);
        total += elapsed;
        if (shown != QSize(1200, 900))
            state.SkipWithError("the picture did not arrive");
    }
    // The floor: the same bytes decoded and scaled, nothing else.
    QElapsedTimer floor;
    floor.start();
    QBuffer buffer;
    buffer.setData(photo);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(QSize(1200, 900));
    const bool decoded = !reader.read().isNull();
    const qint64 floorNs = floor.nsecsElapsed();
    if (!decoded)
        state.SkipWithError("the picture does not decode");
    const double shownNs = double(total) / double(state.iterations());
    state.counters["decode_only_ms"] = double(floorNs) / 1e6;
    state.counters["vsDecodeOnly"] = floorNs > 0 ? shownNs / double(floorNs) : 0;
}
BENCHMARK(BM_LargePictureShown)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
