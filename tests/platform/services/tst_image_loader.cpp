#include "ImageDiskCache.h"
#include "ImageHeaders.h"
#include "ImageLoader.h"
#include "NetworkAccess.h"
#include "PictureFixtures.h"
#include "ProcessMeters.h"
#include "TestTlsServer.h"
#include "VirtualScheduler.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QPointer>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/inotify.h>
#include <unistd.h>

// Test equipment: the C library's folder listing, taken over for this
// program, so that a test can hold the listing of one folder at its first
// entry for as long as it likes (a folder of thousands of files takes long
// to list; here, as long as the test says).
namespace {

struct ListingHold
{
    std::mutex mutex;
    std::condition_variable changed;
    std::string folder; // empty: nothing is held
    DIR *listing = nullptr;
    bool waiting = false;
};
ListingHold g_listingHold;

// From now on, the next listing of `folder` waits at its first entry until
// letGoOfListing().
void holdListingOf(const QString &folder)
{
    const std::lock_guard lock(g_listingHold.mutex);
    g_listingHold.folder = QFile::encodeName(folder).toStdString();
}

bool listingWaits()
{
    const std::lock_guard lock(g_listingHold.mutex);
    return g_listingHold.waiting;
}

void letGoOfListing()
{
    const std::lock_guard lock(g_listingHold.mutex);
    g_listingHold.folder.clear();
    g_listingHold.listing = nullptr;
    g_listingHold.changed.notify_all();
}

// The same for renames: the next file put in place in a folder (written
// whole under its temporary name) waits until letGoOfRename(); renames
// meanwhile go on.
struct RenameHold
{
    std::mutex mutex;
    std::condition_variable changed;
    std::string folder; // empty: nothing is held
    bool waiting = false;
};
RenameHold g_renameHold;

void holdRenameInto(const QString &folder)
{
    const std::lock_guard lock(g_renameHold.mutex);
    g_renameHold.folder = QFile::encodeName(folder).toStdString() + '/';
}

bool renameWaits()
{
    const std::lock_guard lock(g_renameHold.mutex);
    return g_renameHold.waiting;
}

void letGoOfRename()
{
    const std::lock_guard lock(g_renameHold.mutex);
    g_renameHold.folder.clear();
    g_renameHold.changed.notify_all();
}

} // namespace

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                         unsigned int flags) noexcept
{
    using Rename = int (*)(int, const char *, int, const char *, unsigned int);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    {
        std::unique_lock lock(g_renameHold.mutex);
        if (!g_renameHold.folder.empty() && !g_renameHold.waiting &&
            std::string_view(to).starts_with(g_renameHold.folder)) {
            g_renameHold.waiting = true;
            g_renameHold.changed.wait(lock, [] { return g_renameHold.folder.empty(); });
            g_renameHold.waiting = false;
        }
    }
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" DIR *opendir(const char *name)
{
    static const auto real = reinterpret_cast<DIR *(*)(const char *)>(dlsym(RTLD_NEXT, "opendir"));
    DIR *dir = real(name);
    const std::lock_guard lock(g_listingHold.mutex);
    if (dir && !g_listingHold.folder.empty() && g_listingHold.folder == name)
        g_listingHold.listing = dir;
    return dir;
}

extern "C" dirent64 *readdir64(DIR *dir)
{
    static const auto real = reinterpret_cast<dirent64 *(*)(DIR *)>(dlsym(RTLD_NEXT, "readdir64"));
    {
        std::unique_lock lock(g_listingHold.mutex);
        if (dir == g_listingHold.listing) {
            g_listingHold.waiting = true;
            g_listingHold.changed.wait(lock, [] { return g_listingHold.listing == nullptr; });
            g_listingHold.waiting = false;
        }
    }
    return real(dir);
}

using picturefixtures::JpegLayout;
using platform::ImageCacheLimits;
using platform::ImageLoader;
using platform::NetworkImageLoader;
using testsupport::peakMemoryBytes;
using testsupport::resetPeakMemory;
using testsupport::threadCpuNs;
using testsupport::VirtualScheduler;
using Kind = platform::ImageLoader::Kind;

namespace {

// Keeps every reply it makes, so a test can see a download being aborted.
class RecordingNetwork : public platform::NetworkAccess
{
public:
    QList<QPointer<QNetworkReply>> replies;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *data) override
    {
        QNetworkReply *reply = NetworkAccess::createRequest(op, request, data);
        replies.append(reply);
        return reply;
    }
};

// What one load handed over.
struct Received
{
    int calls = 0;
    QImage image;
    ImageLoader::Done done()
    {
        return [this](const QImage &image) {
            ++calls;
            this->image = image;
        };
    }
};

QImage picture(const QSize &size = QSize(8, 6), const QColor &color = QColor(200, 40, 40))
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

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A deflate stream of one fixed-code block, written by hand: literals and
// copies are all a picture of one colour needs.
class Deflate
{
public:
    Deflate() { bits(0b011, 3); } // last block, fixed codes
    void literal(quint8 byte) { symbol(byte); }
    // 3 to 258 bytes from 1 to 32768 bytes back.
    void copy(int length, int distance)
    {
        static constexpr int kLengths[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int kLengthBits[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr int kDistances[] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        int l = 28;
        while (kLengths[l] > length)
            --l;
        symbol(257 + l);
        bits(quint32(length - kLengths[l]), kLengthBits[l]);
        int d = 29;
        while (kDistances[d] > distance)
            --d;
        code(quint32(d), 5);
        bits(quint32(distance - kDistances[d]), d < 4 ? 0 : d / 2 - 1);
    }
    // Copies `count` bytes from `distance` back, in pieces a copy can take.
    void repeat(qint64 count, int distance)
    {
        while (count > 0) {
            qint64 piece = std::min<qint64>(count, 258);
            if (count - piece > 0 && count - piece < 3)
                piece -= 3;
            copy(int(piece), distance);
            count -= piece;
        }
    }
    QByteArray finish()
    {
        symbol(256);
        if (m_count > 0)
            m_out.append(char(m_pending));
        return m_out;
    }

private:
    // Extra bits go least significant first; codes most significant first.
    void bits(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_pending |= ((value >> i) & 1u) << m_count;
            if (++m_count == 8) {
                m_out.append(char(m_pending));
                m_pending = 0;
                m_count = 0;
            }
        }
    }
    void code(quint32 value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bits((value >> i) & 1u, 1);
    }
    void symbol(int value)
    {
        if (value < 144)
            code(quint32(0x30 + value), 8);
        else if (value < 256)
            code(quint32(0x190 + value - 144), 9);
        else if (value < 280)
            code(quint32(value - 256), 7);
        else
            code(quint32(0xc0 + value - 280), 8);
    }

    QByteArray m_out;
    quint32 m_pending = 0;
    int m_count = 0;
};

// An RGB PNG of one colour and any size, made without ever holding its
// pixels: 5000 x 5000 takes under a megabyte.
QByteArray solidPng(int width, int height, const QColor &color)
{
    const auto bigEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
    };
    // Each row: filter 0, then red, green and blue of every pixel.
    const int rowBytes = 1 + 3 * width;
    const quint8 rgb[3] = {quint8(color.red()), quint8(color.green()), quint8(color.blue())};
    Deflate deflate;
    deflate.literal(0);
    for (const quint8 channel : rgb)
        deflate.literal(channel);
    deflate.repeat(rowBytes - 4, 3);
    deflate.repeat(qint64(rowBytes) * (height - 1), rowBytes);
    // zlib around it: its header, and the Adler-32 of what it holds.
    quint64 a = 1;
    quint64 b = 0;
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < rowBytes; ++i) {
            a += i == 0 ? 0u : rgb[(i - 1) % 3];
            b += a;
        }
        a %= 65521u;
        b %= 65521u;
    }
    const QByteArray zlib =
        QByteArray("\x78\x01", 2) + deflate.finish() + bigEndian(quint32((b << 16) | a));
    const QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height)) +
                              QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n") + chunk("IHDR", header) + chunk("IDAT", zlib) +
           chunk("IEND", {});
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

// A whole PNG of 16 bits a channel, of one colour: a few kilobytes sent,
// 8 bytes a pixel once decoded.
QByteArray deepPng(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGBA64);
    image.fill(color);
    return png(image);
}

// A whole PNG whose end chunk holds four bytes of data and claims `claimed`.
QByteArray pngWithEndChunkClaiming(quint32 claimed)
{
    QByteArray bytes = png(picture());
    bytes.truncate(bytes.lastIndexOf("IEND") - 4);
    QByteArray field(4, '\0');
    qToBigEndian(claimed, field.data());
    const QByteArray typeAndData = QByteArray("IEND") + QByteArray(4, 'x');
    QByteArray check(4, '\0');
    qToBigEndian(crc32(typeAndData), check.data());
    return bytes + field + typeAndData + check;
}

bool setAge(const QString &path, qint64 seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                            QFileDevice::FileModificationTime);
}

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

// Copies go to disk on a worker after the picture is shown: this returns
// once every copy asked for so far is written.
void waitForStores(QThreadPool *pool = QThreadPool::globalInstance())
{
    pool->waitForDone();
}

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
    void hold(std::function<void()> onLetGo = {})
    {
        m_held = true;
        m_pool.start([this, onLetGo = std::move(onLetGo)] {
            m_busy.acquire();
            if (onLetGo)
                onLetGo();
        });
    }
    void letGo()
    {
        if (std::exchange(m_held, false))
            m_busy.release();
    }

private:
    QSemaphore m_busy;
    // After the semaphore: it waits for its thread when it goes.
    QThreadPool m_pool;
    bool m_held = false;
};

// Watches a folder for being opened as a folder, which listing it takes.
class FolderOpenWatch
{
public:
    explicit FolderOpenWatch(const QString &folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~FolderOpenWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    // Since the last call: a file opened inside names itself, the folder does not.
    int folderOpens()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t length = 0;
        while ((length = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if ((event->mask & IN_ISDIR) && event->len == 0)
                    ++opens;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pictureIsKeptInMemoryAndOnDisk();
    void pictureIsShownBeforeItsCopyIsWritten_data();
    void pictureIsShownBeforeItsCopyIsWritten();
    void storesNeverListTheCacheFolder();
    void addressesDifferingInTheirQueryAreKeptApart_data();
    void addressesDifferingInTheirQueryAreKeptApart();
    void diskEntriesLiveForTheirMaximumAge_data();
    void diskEntriesLiveForTheirMaximumAge();
    void diskDropsTheOldestBeyondItsSize_data();
    void diskDropsTheOldestBeyondItsSize();
    void memoryKeepsTheMostRecentlyUsed_data();
    void memoryKeepsTheMostRecentlyUsed();
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
    void oneDownloadServesEveryoneWaiting();
    void addressAskedAgainWaitsForTheDecodeUnderWay();
    void decodeNobodyWantsAnyMoreDoesNotStart();
    void requestEndsWithItsReceiverOrTicket_data();
    void requestEndsWithItsReceiverOrTicket();
    void failedAnswersAreNotKept_data();
    void failedAnswersAreNotKept();
    void failedPictureAddressIsLeftAloneAWhile_data();
    void failedPictureAddressIsLeftAloneAWhile();
    void redirectsLeadOnlyWhereALoadWouldGo_data();
    void redirectsLeadOnlyWhereALoadWouldGo();
    void bodiesOverTheCapAreRefused_data();
    void bodiesOverTheCapAreRefused();
    void drippingHostIsStoppedByTheTimeLimit_data();
    void drippingHostIsStoppedByTheTimeLimit();
    void largePicturesAreRefusedOrScaledOffTheMainThread_data();
    void largePicturesAreRefusedOrScaledOffTheMainThread();
    void tilesAreOneSquareOf256_data();
    void tilesAreOneSquareOf256();
    void pictureIsHandedAndKeptAtTheLargestSizeShown_data();
    void pictureIsHandedAndKeptAtTheLargestSizeShown();
    void decodesUnderWayShareOneBudget();
    void freshnessIsDecidedWhenTheCopyIsRead_data();
    void freshnessIsDecidedWhenTheCopyIsRead();
    void readsAndDecodesGoOnWhileTheFolderIsListed();
    void copyStoredWhileTheFolderIsListedCountsOnce();
    void copyStoredTwiceAtOnceCountsOnce();
    void chunkLengthsPastTheEndAreRefusedPromptly_data();
    void chunkLengthsPastTheEndAreRefusedPromptly();

private:
    std::unique_ptr<NetworkImageLoader> makeLoader(ImageCacheLimits limits = {});
    QUrl url(const QString &path) const;
    QString cacheFile(const QUrl &url) const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<VirtualScheduler> m_clock;
    std::unique_ptr<TestTlsServer> m_server;
    std::unique_ptr<RecordingNetwork> m_network;
    QByteArray m_png;
};

void TestImageLoader::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", m_home->path().toUtf8());
    qputenv("XDG_CACHE_HOME", (m_home->path() + QStringLiteral("/.cache")).toUtf8());
    // The loader's time limits and pauses run on this clock; the network on the real one.
    m_clock = std::make_unique<VirtualScheduler>();
    m_server = std::make_unique<TestTlsServer>();
    QVERIFY(m_server->start());
    m_png = png(picture());
    m_server->setHandler([this](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "image/png", m_png, false};
    });
    m_network = std::make_unique<RecordingNetwork>();
}

void TestImageLoader::cleanup()
{
    letGoOfListing();
    letGoOfRename();
    ImageLoader::setPlainHttpCheck({});
    m_network.reset();
    m_server.reset();
    m_clock.reset();
    m_home.reset();
}

std::unique_ptr<NetworkImageLoader> TestImageLoader::makeLoader(ImageCacheLimits limits)
{
    auto loader = std::make_unique<NetworkImageLoader>(QString(), limits);
    loader->setNetworkAccessManager(m_network.get());
    loader->setTlsSource([certificate = m_server->certificate()] {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({certificate});
        return tls;
    });
    return loader;
}

QUrl TestImageLoader::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://%1%2").arg(m_server->hostAndPort(), path));
}

QString TestImageLoader::cacheFile(const QUrl &url) const
{
    return NetworkImageLoader::defaultCacheFolder() + QLatin1Char('/') +
           NetworkImageLoader::cacheFileName(url);
}

void TestImageLoader::pictureIsKeptInMemoryAndOnDisk()
{
    const QUrl address = url(QStringLiteral("/gifts/1.png?size=small"));
    auto loader = makeLoader();
    QObject receiver;
    Received first;
    QVERIFY(loader->load(address, &receiver, first.done()) != 0);
    QCOMPARE(first.calls, 0);
    QTRY_COMPARE(first.calls, 1);
    QCOMPARE(first.image.size(), QSize(8, 6));
    QCOMPARE(first.image.pixelColor(3, 3), QColor(200, 40, 40));

    // From memory, before load returns.
    Received again;
    QCOMPARE(loader->load(address, &receiver, again.done()), ImageLoader::Ticket(0));
    QCOMPARE(again.calls, 1);
    QCOMPARE(m_server->requests().size(), 1);

    // On disk in the app's cache folder under HOME, readable by the owner only.
    waitForStores();
    const QString file = cacheFile(address);
    QVERIFY2(file.startsWith(m_home->path() + QStringLiteral("/.cache/")), qPrintable(file));
    QVERIFY(QFileInfo(file).isFile());
    QVERIFY(!QFileInfo(file).fileName().contains(QStringLiteral("gifts")));
    QCOMPARE(QFile::permissions(file) & kOthers, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(NetworkImageLoader::defaultCacheFolder()) & kOthers,
             QFileDevice::Permissions());

    // A new loader, as after a restart, with no network at all. The file is
    // read and decoded by a worker: with the only one busy, nothing comes.
    HeldPool held;
    held.hold();
    NetworkImageLoader restarted;
    restarted.setDecodePool(held.pool());
    Received fromDisk;
    QVERIFY(restarted.load(address, &receiver, fromDisk.done()) != 0);
    QTest::qWait(20);
    QCOMPARE(fromDisk.calls, 0);
    held.letGo();
    QTRY_COMPARE(fromDisk.calls, 1);
    QCOMPARE(fromDisk.image.pixelColor(3, 3), QColor(200, 40, 40));
    QCOMPARE(m_server->requests().size(), 1);
}

void TestImageLoader::pictureIsShownBeforeItsCopyIsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("kept as it came") << png(picture()) << QSize(8, 6);
    // Kept re-encoded at the size shown.
    QTest::newRow("scaled, a phone screenshot")
        << solidPng(1125, 2436, QColor(20, 160, 40)) << QSize(554, 1200);
}

void TestImageLoader::pictureIsShownBeforeItsCopyIsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shown);
    m_server->setHandler([&](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "image/png", bytes, false};
    });
    auto loader = makeLoader();
    const QUrl address = url(QStringLiteral("/gifts/1.png"));
    QObject row;
    bool writtenWhenShown = true;
    QSize size;
    QVERIFY(loader->load(address, &row, [&](const QImage &image) {
        writtenWhenShown = QFileInfo::exists(cacheFile(address));
        size = image.size();
    }) != 0);
    QTRY_COMPARE(size, shown);
    QVERIFY(!writtenWhenShown);
    waitForStores();
    QVERIFY(QFileInfo::exists(cacheFile(address)));
    QCOMPARE(QImageReader(cacheFile(address)).size(), shown);
}

void TestImageLoader::storesNeverListTheCacheFolder()
{
    // Files of other pictures, from earlier runs.
    const QString folder = NetworkImageLoader::defaultCacheFolder();
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < 50; ++i) {
        QFile other(folder + QStringLiteral("/other%1").arg(i));
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write(m_png) == m_png.size());
    }
    auto loader = makeLoader();
    QObject row;
    Received first;
    loader->load(url(QStringLiteral("/gifts/0.png")), &row, first.done());
    QTRY_COMPARE(first.calls, 1);
    waitForStores();

    // With the cache known, each store only adds its own file.
    FolderOpenWatch watch(folder);
    QVERIFY(watch.isValid());
    for (int i = 1; i <= 3; ++i) {
        Received received;
        const QUrl address = url(QStringLiteral("/gifts/%1.png").arg(i));
        loader->load(address, &row, received.done());
        QTRY_COMPARE(received.calls, 1);
        waitForStores();
        QVERIFY(QFileInfo::exists(cacheFile(address)));
    }
    QCOMPARE(watch.folderOpens(), 0);
}

void TestImageLoader::addressesDifferingInTheirQueryAreKeptApart_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("another value") << "/gifts/1.png?size=small"
                                   << "/gifts/1.png?size=large";
    QTest::newRow("a query added") << "/gifts/1.png"
                                   << "/gifts/1.png?v=2";
}

void TestImageLoader::addressesDifferingInTheirQueryAreKeptApart()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // The server draws each address in its own colour.
    const QByteArray red = png(picture(QSize(8, 6), QColor(200, 40, 40)));
    const QByteArray blue = png(picture(QSize(8, 6), QColor(40, 40, 200)));
    m_server->setHandler([&](const TestTlsServer::Request &request) {
        const bool isFirst = request.path == first.toLatin1();
        return TestTlsServer::Answer{200, "image/png", isFirst ? red : blue, false};
    });
    auto loader = makeLoader();
    QObject receiver;
    Received a, b;
    QVERIFY(loader->load(url(first), &receiver, a.done()) != 0);
    QTRY_COMPARE(a.calls, 1);
    QVERIFY(loader->load(url(second), &receiver, b.done()) != 0);
    QTRY_COMPARE(b.calls, 1);
    QCOMPARE(a.image.pixelColor(3, 3), QColor(200, 40, 40));
    QCOMPARE(b.image.pixelColor(3, 3), QColor(40, 40, 200));
    QCOMPARE(m_server->requests().size(), 2);

    // Each has its own file: after a restart each reads back its own picture.
    QVERIFY(cacheFile(url(first)) != cacheFile(url(second)));
    waitForStores();
    NetworkImageLoader restarted;
    for (const auto &[path, color] :
         {std::pair{first, QColor(200, 40, 40)}, std::pair{second, QColor(40, 40, 200)}}) {
        Received fromDisk;
        QVERIFY(restarted.load(url(path), &receiver, fromDisk.done()) != 0);
        QTRY_COMPARE(fromDisk.calls, 1);
        QCOMPARE(fromDisk.image.pixelColor(3, 3), color);
    }
    QCOMPARE(m_server->requests().size(), 2);
}

void TestImageLoader::diskEntriesLiveForTheirMaximumAge_data()
{
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<bool>("downloadedAgain");
    const qint64 week = ImageCacheLimits().maxAgeSeconds;
    QTest::newRow("a day") << qint64(24 * 3600) << false;
    QTest::newRow("a minute short of the limit") << week - 60 << false;
    QTest::newRow("a minute past the limit") << week + 60 << true;
}

void TestImageLoader::diskEntriesLiveForTheirMaximumAge()
{
    QFETCH(qint64, ageSeconds);
    QFETCH(bool, downloadedAgain);
    const QUrl address = url(QStringLiteral("/gifts/1.png"));
    QObject receiver;
    {
        auto loader = makeLoader();
        Received received;
        loader->load(address, &receiver, received.done());
        QTRY_COMPARE(received.calls, 1);
    }
    waitForStores();
    QVERIFY(setAge(cacheFile(address), ageSeconds));

    auto loader = makeLoader();
    Received received;
    QVERIFY(loader->load(address, &receiver, received.done()) != 0);
    QTRY_COMPARE(received.calls, 1);
    QVERIFY(!received.image.isNull());
    QCOMPARE(m_server->requests().size(), downloadedAgain ? 2 : 1);
    // A new download is kept as new.
    waitForStores();
    const qint64 age =
        QFileInfo(cacheFile(address)).lastModified().secsTo(QDateTime::currentDateTime());
    QCOMPARE(age < 60, downloadedAgain);
}

void TestImageLoader::diskDropsTheOldestBeyondItsSize_data()
{
    QTest::addColumn<bool>("restartedBeforeTheLast");
    QTest::newRow("all in one run") << false;
    QTest::newRow("the older ones from an earlier run") << true;
}

void TestImageLoader::diskDropsTheOldestBeyondItsSize()
{
    QFETCH(bool, restartedBeforeTheLast);
    ImageCacheLimits limits;
    limits.diskBytes = m_png.size() * 2 + m_png.size() / 2; // room for two
    QObject receiver;
    const QList<QUrl> addresses = {url(QStringLiteral("/gifts/1.png")),
                                   url(QStringLiteral("/gifts/2.png")),
                                   url(QStringLiteral("/gifts/3.png"))};
    auto loader = makeLoader(limits);
    for (int i = 0; i < addresses.size(); ++i) {
        if (restartedBeforeTheLast && i == addresses.size() - 1)
            loader = makeLoader(limits);
        // Older ones are older by whole seconds, whatever the clock's grain.
        for (int j = 0; j < i; ++j)
            QVERIFY(setAge(cacheFile(addresses[j]), (i - j) * 10));
        Received received;
        loader->load(addresses[i], &receiver, received.done());
        QTRY_COMPARE(received.calls, 1);
        waitForStores();
    }
    QVERIFY(!QFileInfo::exists(cacheFile(addresses[0])));
    QVERIFY(QFileInfo::exists(cacheFile(addresses[1])));
    QVERIFY(QFileInfo::exists(cacheFile(addresses[2])));
}

void TestImageLoader::memoryKeepsTheMostRecentlyUsed_data()
{
    const qint64 bytes = QImage::fromData(png(picture())).sizeInBytes();
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("by count") << 2 << bytes * 100;
    QTest::newRow("by size") << 100 << bytes * 2;
}

void TestImageLoader::memoryKeepsTheMostRecentlyUsed()
{
    QFETCH(int, count);
    QFETCH(qint64, bytes);
    ImageCacheLimits limits;
    limits.memoryCount = count;
    limits.memoryBytes = bytes;
    auto loader = makeLoader(limits);
    QObject receiver;
    const auto fetch = [&](const QString &path) {
        Received received;
        const bool downloaded = loader->load(url(path), &receiver, received.done()) != 0;
        return QTest::qWaitFor([&] { return received.calls == 1; }) && downloaded;
    };
    QVERIFY(fetch(QStringLiteral("/a.png")));
    QVERIFY(fetch(QStringLiteral("/b.png")));
    QVERIFY(!fetch(QStringLiteral("/a.png"))); // a is now the most recently used
    QVERIFY(fetch(QStringLiteral("/c.png")));  // so b goes
    waitForStores();
    QVERIFY(QDir(NetworkImageLoader::defaultCacheFolder()).removeRecursively());
    QVERIFY(!fetch(QStringLiteral("/a.png")));
    QVERIFY(!fetch(QStringLiteral("/c.png")));
    QVERIFY(fetch(QStringLiteral("/b.png")));
}

void TestImageLoader::onlyWebAddressesAreFetched_data()
{
    QTest::addColumn<QString>("address");
    // The one host the configuration allows over plain http, if any.
    QTest::addColumn<QString>("plainHttpHost");
    QTest::addColumn<bool>("loadable");
    QTest::newRow("https") << "https://127.0.0.1/gifts/1.png"
                           << "" << true;
    QTest::newRow("http") << "http://127.0.0.1:8080/gifts/1.png?v=2"
                          << "" << false;
    QTest::newRow("http, another host allowed") << "http://127.0.0.1:8080/gifts/1.png"
                                                << "localhost" << false;
    QTest::newRow("http, its host allowed") << "http://127.0.0.1:8080/gifts/1.png?v=2"
                                            << "127.0.0.1" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://127.0.0.1/gifts/1.png"
                                       << "" << true;
    QTest::newRow("local file") << "file://%1/picture.png"
                                << "" << false;
    QTest::newRow("inline data") << "data:image/png;base64,%2"
                                 << "" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/gifts/1.png"
                         << "127.0.0.1" << false;
    QTest::newRow("app resource") << "qrc:/images/KeMo_Icon_head@2x.png"
                                  << "" << false;
    QTest::newRow("relative") << "gifts/1.png"
                              << "" << false;
    QTest::newRow("no host") << "https:///gifts/1.png"
                             << "" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
}

void TestImageLoader::onlyWebAddressesAreFetched()
{
    QFETCH(QString, address);
    QFETCH(QString, plainHttpHost);
    QFETCH(bool, loadable);
    if (!plainHttpHost.isEmpty())
        ImageLoader::setPlainHttpCheck(
            [plainHttpHost](const QString &host) { return host == plainHttpHost; });
    // The local file and the inline data hold a real picture.
    QFile local(m_home->filePath(QStringLiteral("picture.png")));
    QVERIFY(local.open(QIODevice::WriteOnly) && local.write(m_png) == m_png.size());
    local.close();
    const QUrl parsed(address.arg(m_home->path(), QString::fromLatin1(m_png.toBase64())));
    QCOMPARE(ImageLoader::isLoadable(parsed), loadable);
    if (loadable)
        return;

    auto loader = makeLoader();
    QObject receiver;
    Received received;
    QCOMPARE(loader->load(parsed, &receiver, received.done()), ImageLoader::Ticket(0));
    QCoreApplication::processEvents();
    QCOMPARE(received.calls, 0);
    QVERIFY(m_network->replies.isEmpty());
    QVERIFY(!QFileInfo::exists(NetworkImageLoader::defaultCacheFolder()));
}

void TestImageLoader::oneDownloadServesEveryoneWaiting()
{
    auto loader = makeLoader();
    QObject row1, row2;
    Received a, b, c, unbound, other;
    const QUrl address = url(QStringLiteral("/gifts/1.png"));
    const ImageLoader::Ticket ta = loader->load(address, &row1, a.done());
    const ImageLoader::Ticket tb = loader->load(address, &row2, b.done());
    const ImageLoader::Ticket tc = loader->load(address, &row1, c.done());
    const ImageLoader::Ticket td = loader->load(address, nullptr, unbound.done());
    QVERIFY(ta != 0 && tb != 0 && tc != 0 && td != 0);
    QCOMPARE(QSet<ImageLoader::Ticket>({ta, tb, tc, td}).size(), 4);
    loader->load(url(QStringLiteral("/gifts/2.png")), &row2, other.done());
    QTRY_VERIFY(a.calls == 1 && b.calls == 1 && c.calls == 1 && unbound.calls == 1 &&
                other.calls == 1);
    QCOMPARE(m_network->replies.size(), 2);
    QCOMPARE(m_server->requests().size(), 2);
}

void TestImageLoader::addressAskedAgainWaitsForTheDecodeUnderWay()
{
    HeldPool held;
    auto loader = makeLoader();
    loader->setDecodePool(held.pool());
    const QUrl address = url(QStringLiteral("/gifts/1.png"));
    QObject row;
    Received left, later;
    // Held after the look for a copy on disk, before the download's decode.
    const ImageLoader::Ticket ticket = loader->load(address, &row, left.done());
    held.hold();
    QTRY_VERIFY(!m_network->replies.isEmpty());
    const QPointer<QNetworkReply> reply = m_network->replies.first();
    QTRY_VERIFY(!reply || reply->isFinished());

    // Its decode waits for a worker when the row lets it go and asks again.
    loader->cancel(ticket);
    QVERIFY(loader->load(address, &row, later.done()) != 0);
    held.letGo();
    QTRY_COMPARE(later.calls, 1);
    QCOMPARE(later.image.size(), QSize(8, 6));
    QCOMPARE(left.calls, 0);
    QCOMPARE(m_network->replies.size(), 1);
    QCOMPARE(m_server->requests().size(), 1);
}

void TestImageLoader::decodeNobodyWantsAnyMoreDoesNotStart()
{
    // 3 million pixels, as large as a whole decode may be: tens of
    // milliseconds of a worker's time.
    const QByteArray large = solidPng(1732, 1732, QColor(20, 160, 40));
    m_server->setHandler([&](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "image/png", large, false};
    });
    // The pool's one thread is busy until let go. Its own processor time
    // is read as it is let go and again by the task queued after the decode:
    // between them, the decode ran or did not.
    std::atomic<qint64> letGoAt = 0;
    std::atomic<qint64> nextAt = 0;
    HeldPool held;
    auto loader = makeLoader();
    loader->setDecodePool(held.pool());
    const QUrl address = url(QStringLiteral("/gifts/large.png"));
    QObject row;
    Received left;
    // Held after the look for a copy on disk, before the download's decode.
    const ImageLoader::Ticket ticket = loader->load(address, &row, left.done());
    held.hold([&letGoAt] { letGoAt = threadCpuNs(); });
    QTRY_VERIFY(!m_network->replies.isEmpty());
    const QPointer<QNetworkReply> reply = m_network->replies.first();
    QTRY_VERIFY(!reply || reply->isFinished());
    loader->cancel(ticket);

    held.pool()->start([&] { nextAt = threadCpuNs(); });
    held.letGo();
    held.pool()->waitForDone();
    QCoreApplication::processEvents();
    const qint64 decodeNs = nextAt - letGoAt;
    QVERIFY2(decodeNs < 5'000'000, qPrintable(QString::number(decodeNs)));
    QCOMPARE(left.calls, 0);
    QVERIFY(!QFileInfo::exists(cacheFile(address)));

    // Asked for again, it is fetched again.
    Received later;
    QVERIFY(loader->load(address, &row, later.done()) != 0);
    QTRY_COMPARE(later.calls, 1);
    QCOMPARE(later.image.size(), QSize(1200, 1200));
    QCOMPARE(m_server->requests().size(), 2);
}

void TestImageLoader::requestEndsWithItsReceiverOrTicket_data()
{
    QTest::addColumn<bool>("byReceiver");
    QTest::addColumn<bool>("othersWait");
    QTest::newRow("receiver gone, alone") << true << false;
    QTest::newRow("receiver gone, others wait") << true << true;
    QTest::newRow("ticket cancelled, alone") << false << false;
    QTest::newRow("ticket cancelled, others wait") << false << true;
}

void TestImageLoader::requestEndsWithItsReceiverOrTicket()
{
    QFETCH(bool, byReceiver);
    QFETCH(bool, othersWait);
    // The first request hangs until it is aborted; later ones are answered.
    int seen = 0;
    m_server->setHandler([this, &seen, othersWait](const TestTlsServer::Request &) {
        const bool hang = ++seen == 1 && !othersWait;
        return TestTlsServer::Answer{200, "image/png", m_png, hang};
    });
    auto loader = makeLoader();
    const QUrl address = url(QStringLiteral("/gifts/1.png"));
    auto row = std::make_unique<QObject>();
    QObject otherRow;
    Received gone, other;
    const ImageLoader::Ticket ticket = loader->load(address, row.get(), gone.done());
    if (othersWait)
        loader->load(address, &otherRow, other.done());
    if (!othersWait)
        QTRY_COMPARE(m_server->requests().size(), 1); // under way
    const QPointer<QNetworkReply> reply = m_network->replies.value(0);

    if (byReceiver)
        row.reset();
    else
        loader->cancel(ticket);

    if (othersWait) {
        QTRY_COMPARE(other.calls, 1);
        QCOMPARE(m_server->requests().size(), 1);
    } else {
        QVERIFY(reply && reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        // Asking again starts afresh.
        Received later;
        QVERIFY(loader->load(address, &otherRow, later.done()) != 0);
        QTRY_COMPARE(later.calls, 1);
    }
    QCOMPARE(gone.calls, 0);
    loader->cancel(ticket); // already over: ignored
}

void TestImageLoader::failedAnswersAreNotKept_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not found") << 404 << png(picture());
    QTest::newRow("server error") << 500 << png(picture());
    QTest::newRow("not a picture") << 200 << QByteArray("<html>busy</html>");
    QTest::newRow("empty") << 200 << QByteArray();
}

void TestImageLoader::failedAnswersAreNotKept()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_server->setHandler([&](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{status, "image/png", body, false};
    });
    auto loader = makeLoader();
    const QUrl address = url(QStringLiteral("/gifts/1.png"));
    QObject receiver;
    Received failed;
    QVERIFY(loader->load(address, &receiver, failed.done()) != 0);
    QTRY_VERIFY(!m_network->replies.isEmpty());
    const QPointer<QNetworkReply> reply = m_network->replies.first();
    QTRY_VERIFY(!reply || reply->isFinished());
    // Told, with no picture.
    QTRY_COMPARE(failed.calls, 1);
    QVERIFY(failed.image.isNull());
    QVERIFY(!QFileInfo::exists(cacheFile(address)));

    // Nothing was kept: the next request, once the address has rested,
    // asks the server again.
    m_clock->advance(NetworkImageLoader::kFailedPicturePauseMs);
    m_server->setHandler([this](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "image/png", m_png, false};
    });
    Received later;
    QVERIFY(loader->load(address, &receiver, later.done()) != 0);
    QTRY_COMPARE(later.calls, 1);
    QCOMPARE(m_server->requests().size(), 2);
}

void TestImageLoader::failedPictureAddressIsLeftAloneAWhile_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qint64>("pause");
    // A list row asks again each time it is configured; the map retries
    // its tiles on its own back-off.
    QTest::newRow("picture") << Kind::Picture << QSize(8, 6)
                             << NetworkImageLoader::kFailedPicturePauseMs;
    QTest::newRow("tile") << Kind::MapTile << QSize(256, 256) << qint64(0);
}

void TestImageLoader::failedPictureAddressIsLeftAloneAWhile()
{
    QFETCH(Kind, kind);
    QFETCH(QSize, size);
    QFETCH(qint64, pause);
    const QByteArray found = png(picture(size));
    bool missing = true;
    m_server->setHandler([&](const TestTlsServer::Request &) {
        return missing ? TestTlsServer::Answer{404, "text/html", "missing", false}
                       : TestTlsServer::Answer{200, "image/png", found, false};
    });
    auto loader = makeLoader();
    const QUrl address = url(QStringLiteral("/icons/spring.png"));
    QObject row;
    Received failed;
    QVERIFY(loader->load(address, &row, failed.done(), kind) != 0);
    QTRY_COMPARE(failed.calls, 1);
    QVERIFY(failed.image.isNull());
    missing = false;

    const auto askAgain = [&] {
        Received again;
        const bool asked = loader->load(address, &row, again.done(), kind) != 0;
        if (asked && !QTest::qWaitFor([&] { return again.calls == 1; }))
            return -1;
        QCoreApplication::processEvents();
        return asked ? int(m_server->requests().size()) : 0;
    };
    if (pause > 0) {
        // The row is configured again and again: the server is not asked.
        QCOMPARE(askAgain(), 0);
        m_clock->advance(pause - 1);
        QCOMPARE(askAgain(), 0);
        QCOMPARE(m_server->requests().size(), 1);
        m_clock->advance(1);
    }
    QCOMPARE(askAgain(), 2);
}

void TestImageLoader::redirectsLeadOnlyWhereALoadWouldGo_data()
{
    QTest::addColumn<bool>("toPlainHttp");
    // The one host the configuration allows over plain http, if any.
    QTest::addColumn<QString>("plainHttpHost");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("to https") << false << "" << true;
    QTest::newRow("to plain http, no host allowed") << true << "" << false;
    QTest::newRow("to plain http, another host allowed") << true << "localhost" << false;
    QTest::newRow("to plain http, its host allowed") << true << "127.0.0.1" << true;
}

void TestImageLoader::redirectsLeadOnlyWhereALoadWouldGo()
{
    QFETCH(bool, toPlainHttp);
    QFETCH(QString, plainHttpHost);
    QFETCH(bool, loaded);
    if (!plainHttpHost.isEmpty())
        ImageLoader::setPlainHttpCheck(
            [plainHttpHost](const QString &host) { return host == plainHttpHost; });
    // The same picture, over plain http too.
    TestTlsServer plain;
    plain.servePlainHttp();
    QVERIFY(plain.start());
    plain.setHandler([this](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "image/png", m_png, false};
    });
    const QByteArray target = toPlainHttp
                                  ? "http://" + plain.hostAndPort().toLatin1() + "/gifts/1.png"
                                  : url(QStringLiteral("/gifts/moved/1.png")).toEncoded();
    m_server->setHandler([this, target](const TestTlsServer::Request &request) {
        if (request.path != "/gifts/1.png")
            return TestTlsServer::Answer{200, "image/png", m_png, false};
        TestTlsServer::Answer moved{302, "text/html", "moved", false};
        moved.location = target;
        return moved;
    });
    auto loader = makeLoader();
    const QUrl address = url(QStringLiteral("/gifts/1.png"));
    QObject row;
    Received received;
    QVERIFY(loader->load(address, &row, received.done()) != 0);
    QTRY_COMPARE(received.calls, 1);
    QCOMPARE(!received.image.isNull(), loaded);
    QCOMPARE(plain.requests().size(), toPlainHttp && loaded ? 1 : 0);
    waitForStores();
    QCOMPARE(QFileInfo::exists(cacheFile(address)), loaded);
}

void TestImageLoader::bodiesOverTheCapAreRefused_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint64>("bodyBytes");
    QTest::addColumn<bool>("sendLength");
    QTest::addColumn<bool>("loaded");
    const qint64 picture = NetworkImageLoader::kMaxPictureBytes;
    const qint64 tile = NetworkImageLoader::kMaxTileBytes;
    // Each body is a real picture with padding after its end, which a
    // decoder skips: only the cap can refuse it.
    QTest::newRow("picture at the cap") << Kind::Picture << picture << true << true;
    QTest::newRow("picture over the cap, length announced")
        << Kind::Picture << picture + 1 << true << false;
    QTest::newRow("picture over the cap, no length")
        << Kind::Picture << picture + 1 << false << false;
    QTest::newRow("tile at its cap") << Kind::MapTile << tile << false << true;
    QTest::newRow("tile over its cap, length announced")
        << Kind::MapTile << tile + 1 << true << false;
    QTest::newRow("tile over its cap, no length") << Kind::MapTile << tile + 1 << false << false;
}

void TestImageLoader::bodiesOverTheCapAreRefused()
{
    QFETCH(Kind, kind);
    QFETCH(qint64, bodyBytes);
    QFETCH(bool, sendLength);
    QFETCH(bool, loaded);
    QByteArray body = png(picture(kind == Kind::MapTile ? QSize(256, 256) : QSize(8, 6)));
    body.append(QByteArray(bodyBytes - body.size(), '\0'));
    m_server->setHandler([&](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer{200, "image/png", body, false};
        answer.sendLength = sendLength;
        return answer;
    });
    auto loader = makeLoader();
    QObject row;
    Received received;
    QVERIFY(loader->load(url(QStringLiteral("/big.png")), &row, received.done(), kind) != 0);
    QTRY_COMPARE(received.calls, 1);
    QCOMPARE(!received.image.isNull(), loaded);
    const QPointer<QNetworkReply> reply = m_network->replies.first();
    if (!loaded && reply) {
        // Stopped by the loader, not read to its end.
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    }
}

void TestImageLoader::drippingHostIsStoppedByTheTimeLimit_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("picture") << Kind::Picture << NetworkImageLoader::kPictureTimeLimitMs;
    QTest::newRow("tile") << Kind::MapTile << NetworkImageLoader::kTileTimeLimitMs;
}

void TestImageLoader::drippingHostIsStoppedByTheTimeLimit()
{
    QFETCH(Kind, kind);
    QFETCH(qint64, limit);
    // A byte every 20 ms: the line is never silent, and the body would
    // take minutes.
    m_server->setHandler([this](const TestTlsServer::Request &) {
        TestTlsServer::Answer answer{200, "image/png", m_png + QByteArray(10000, '\0'), false};
        answer.dripMs = 20;
        return answer;
    });
    auto loader = makeLoader();
    QObject row;
    Received received;
    QVERIFY(loader->load(url(QStringLiteral("/slow.png")), &row, received.done(), kind) != 0);
    QTRY_VERIFY(!m_network->replies.isEmpty());
    QNetworkReply *reply = m_network->replies.first();
    QTRY_VERIFY(reply->bytesAvailable() > 3);

    m_clock->advance(limit - 1);
    QCoreApplication::processEvents();
    QCOMPARE(received.calls, 0);
    QVERIFY(reply->isRunning());
    m_clock->advance(1);
    QCOMPARE(received.calls, 1);
    QVERIFY(received.image.isNull());
    // The connection is dropped, and the host with it.
    QTRY_VERIFY(m_network->replies.first().isNull() ||
                m_network->replies.first()->error() == QNetworkReply::OperationCanceledError);
}

void TestImageLoader::largePicturesAreRefusedOrScaledOffTheMainThread_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shown"); // empty: refused
    QTest::addColumn<QColor>("color");
    const QColor green(20, 160, 40);
    const QColor grey(90, 90, 90);
    // Under a megabyte, but 95 MB of pixels once decoded.
    QTest::newRow("PNG 5000 x 5000") << solidPng(5000, 5000, green) << QSize() << green;
    QTest::newRow("PNG 1125 x 2436, a phone screenshot")
        << solidPng(1125, 2436, green) << QSize(554, 1200) << green;
    QTest::newRow("PNG 1200 x 1200, as it is")
        << solidPng(1200, 1200, green) << QSize(1200, 1200) << green;
    QTest::newRow("JPEG 4000 x 3000, a camera photo")
        << jpeg(QSize(4000, 3000)) << QSize(1200, 900) << grey;
    // Scaled inside its decoder, which then holds little more than the
    // scaled picture.
    QTest::newRow("JPEG 6300 x 6300")
        << picturefixtures::solidJpeg(QSize(6300, 6300), {90, 128, 128}) << QSize(1200, 1200)
        << grey;
    // Under half a megabyte, but every coefficient of the whole picture is
    // kept however it is scaled: 240 MB.
    QTest::newRow("progressive JPEG 6300 x 6300")
        << picturefixtures::solidJpeg(QSize(6300, 6300), {90, 128, 128}, JpegLayout::Progressive)
        << QSize() << grey;
    QTest::newRow("JPEG 6300 x 6300, one scan per colour")
        << picturefixtures::solidJpeg(QSize(6300, 6300), {90, 128, 128},
                                      JpegLayout::ScanPerComponent)
        << QSize() << grey;
    QTest::newRow("progressive CMYK JPEG 6300 x 6300")
        << picturefixtures::solidJpeg(QSize(6300, 6300), {0, 0, 0, 165}, JpegLayout::Progressive)
        << QSize() << grey;
    QTest::newRow("CMYK JPEG 2000 x 2000")
        << picturefixtures::solidJpeg(QSize(2000, 2000), {0, 0, 0, 165}) << QSize() << grey;
    QTest::newRow("progressive JPEG 1600 x 1600, within the limit of a whole decode")
        << picturefixtures::solidJpeg(QSize(1600, 1600), {90, 128, 128}, JpegLayout::Progressive)
        << QSize(1200, 1200) << grey;
    // 300 bytes that would have the PNG decoder allocate 2 GB.
    QTest::newRow("PNG whose text chunk claims 2 GB")
        << picturefixtures::pngWithLyingChunk() << QSize() << grey;
    QTest::newRow("icon holding a PNG whose text chunk claims 2 GB")
        << picturefixtures::iconHoldingPng(picturefixtures::pngWithLyingChunk()) << QSize() << grey;
    // The decoder lays out the screen; the header's size is the frame's.
    QTest::newRow("GIF screen 1200 x 5000, frame 1200 x 1")
        << picturefixtures::gifWithLyingHeader(QSize(1200, 5000), QSize(1200, 1)) << QSize()
        << grey;
    QTest::newRow("GIF screen 1200 x 2400, frame 1200 x 1")
        << picturefixtures::gifWithLyingHeader(QSize(1200, 2400), QSize(1200, 1)) << QSize()
        << grey;
    QTest::newRow("icon of 16 x 16 holding a PNG of 5000 x 5000")
        << picturefixtures::iconHoldingPng(solidPng(5000, 5000, green)) << QSize() << green;
}

void TestImageLoader::largePicturesAreRefusedOrScaledOffTheMainThread()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shown);
    QFETCH(QColor, color);
    m_server->setHandler([&](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "image/png", bytes, false};
    });
    // No answer can come before the pool is let go unless the main thread
    // decoded it.
    HeldPool held;
    auto loader = makeLoader();
    loader->setDecodePool(held.pool());
    const QUrl address = url(QStringLiteral("/gifts/large.png"));
    QObject row;
    Received received;
    // From here: the peak of an earlier case must not hide this one's.
    QVERIFY(resetPeakMemory());
    const qint64 before = peakMemoryBytes();
    QVERIFY(before > 0);
    // Held after the look for a copy on disk, before the download's decode.
    QVERIFY(loader->load(address, &row, received.done()) != 0);
    held.hold();
    QTRY_VERIFY(!m_network->replies.isEmpty());
    const QPointer<QNetworkReply> reply = m_network->replies.first();
    QTRY_VERIFY(!reply || reply->isFinished());
    QTest::qWait(20);
    QCOMPARE(received.calls, 0);

    held.letGo();
    QTRY_COMPARE(received.calls, 1);
    // Never the 95 MB of a whole 5000 x 5000 picture at once.
    const qint64 grown = peakMemoryBytes() - before;
    QVERIFY2(grown < 40 * 1024 * 1024, qPrintable(QString::number(grown)));
    QCOMPARE(received.image.size(), shown.isEmpty() ? QSize(0, 0) : shown);
    waitForStores(held.pool());
    if (shown.isEmpty()) {
        QVERIFY(!QFileInfo::exists(cacheFile(address)));
        return;
    }
    QCOMPARE(received.image.pixelColor(shown.width() / 2, shown.height() / 2), color);
    // Kept at that size: from memory, and from disk after a restart.
    Received again;
    QCOMPARE(loader->load(address, &row, again.done()), ImageLoader::Ticket(0));
    QCOMPARE(again.image.size(), shown);
    NetworkImageLoader restarted;
    Received fromDisk;
    QVERIFY(restarted.load(address, &row, fromDisk.done()) != 0);
    QTRY_COMPARE(fromDisk.calls, 1);
    QCOMPARE(fromDisk.image.size(), shown);
}

void TestImageLoader::tilesAreOneSquareOf256_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("tile 256 x 256") << Kind::MapTile << QSize(256, 256) << true;
    QTest::newRow("tile 255 x 256") << Kind::MapTile << QSize(255, 256) << false;
    QTest::newRow("tile 256 x 512") << Kind::MapTile << QSize(256, 512) << false;
    QTest::newRow("tile 512 x 512") << Kind::MapTile << QSize(512, 512) << false;
    QTest::newRow("tile 8 x 6") << Kind::MapTile << QSize(8, 6) << false;
    QTest::newRow("picture 512 x 300") << Kind::Picture << QSize(512, 300) << true;
}

void TestImageLoader::tilesAreOneSquareOf256()
{
    QFETCH(Kind, kind);
    QFETCH(QSize, size);
    QFETCH(bool, loaded);
    const QByteArray body = png(picture(size));
    m_server->setHandler([&](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "image/png", body, false};
    });
    auto loader = makeLoader();
    const QUrl address = url(QStringLiteral("/tiles/18/1/2.png"));
    QObject map;
    Received received;
    QVERIFY(loader->load(address, &map, received.done(), kind) != 0);
    QTRY_COMPARE(received.calls, 1);
    QCOMPARE(received.image.isNull(), !loaded);
    if (loaded)
        QCOMPARE(received.image.size(), size);
    waitForStores();
    QCOMPARE(QFileInfo::exists(cacheFile(address)), loaded);
}

void TestImageLoader::pictureIsHandedAndKeptAtTheLargestSizeShown_data()
{
    // The sizes asked for in turn (empty: the picture as it is), what each
    // request got, and whether it got it at once, from memory.
    QTest::addColumn<QList<QSize>>("asked");
    QTest::addColumn<QList<QSize>>("handed");
    QTest::addColumn<QList<bool>>("fromMemory");
    // The picture is 1200 x 900.
    QTest::newRow("smaller after larger")
        << QList<QSize>{{400, 300}, {60, 45}} << QList<QSize>{{400, 300}, {400, 300}}
        << QList<bool>{false, true};
    QTest::newRow("larger after smaller: read again from disk, and kept")
        << QList<QSize>{{60, 45}, {400, 300}, {60, 45}}
        << QList<QSize>{{60, 45}, {400, 300}, {400, 300}} << QList<bool>{false, false, true};
    QTest::newRow("as it is after smaller")
        << QList<QSize>{{60, 45}, {}, {400, 300}}
        << QList<QSize>{{60, 45}, {1200, 900}, {1200, 900}} << QList<bool>{false, false, true};
    QTest::newRow("larger than the picture: as it is")
        << QList<QSize>{{2000, 2000}, {100, 100}} << QList<QSize>{{1200, 900}, {1200, 900}}
        << QList<bool>{false, true};
    QTest::newRow("another shape: covered both ways")
        << QList<QSize>{{100, 100}, {134, 100}} << QList<QSize>{{133, 100}, {134, 100}}
        << QList<bool>{false, false};
}

void TestImageLoader::pictureIsHandedAndKeptAtTheLargestSizeShown()
{
    QFETCH(QList<QSize>, asked);
    QFETCH(QList<QSize>, handed);
    QFETCH(QList<bool>, fromMemory);
    const QColor green(20, 160, 40);
    const QByteArray body = png(picture(QSize(1200, 900), green));
    m_server->setHandler([&](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "image/png", body, false};
    });
    auto loader = makeLoader();
    const QUrl address = url(QStringLiteral("/icons/spring.png"));
    QObject row;
    for (int i = 0; i < asked.size(); ++i) {
        Received received;
        const ImageLoader::Ticket ticket =
            loader->load(address, &row, received.done(), Kind::Picture, asked[i]);
        QCOMPARE(ticket == 0, fromMemory[i]);
        QTRY_COMPARE(received.calls, 1);
        QCOMPARE(received.image.size(), handed[i]);
        QCOMPARE(received.image.pixelColor(received.image.rect().center()), green);
        waitForStores();
    }
    // Downloaded once; kept on disk as it came.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(QImageReader(cacheFile(address)).size(), QSize(1200, 900));
}

void TestImageLoader::decodesUnderWayShareOneBudget()
{
    // As large as a whole decode may be, at 16 bits a channel: 24 MB each
    // once decoded, a few kilobytes sent.
    constexpr int kPictures = 6;
    QHash<QByteArray, QByteArray> bodies;
    for (int i = 0; i < kPictures; ++i)
        bodies.insert("/deep/" + QByteArray::number(i) + ".png",
                      deepPng(QSize(1732, 1732), QColor::fromHsv(i * 50, 200, 200)));
    m_server->setHandler([&](const TestTlsServer::Request &request) {
        return TestTlsServer::Answer{200, "image/png", bodies.value(request.path), false};
    });
    // A worker for each, and nothing kept in memory: only what the decodes
    // hold counts.
    QThreadPool pool;
    pool.setMaxThreadCount(kPictures);
    ImageCacheLimits limits;
    limits.memoryCount = 0;
    auto loader = makeLoader(limits);
    loader->setDecodePool(&pool);
    QObject row;
    QList<QSize> sizes(kPictures);
    int arrived = 0;
    QVERIFY(resetPeakMemory());
    const qint64 before = peakMemoryBytes();
    for (int i = 0; i < kPictures; ++i)
        loader->load(url(QStringLiteral("/deep/%1.png").arg(i)), &row,
                     [&sizes, &arrived, i](const QImage &image) {
                         sizes[i] = image.size();
                         ++arrived;
                     });
    QTRY_COMPARE_WITH_TIMEOUT(arrived, kPictures, 30000);
    pool.waitForDone();
    const qint64 grown = peakMemoryBytes() - before;
    QCOMPARE(sizes, QList<QSize>(kPictures, QSize(1200, 1200)));
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer holds freed blocks in quarantine and pads every
    // allocation, so the process's peak is not the loader's.
    QSKIP(qPrintable(
        QStringLiteral("peak not comparable under the address sanitizer (%1 bytes)").arg(grown)));
#endif
    QVERIFY2(grown <= 64 * 1024 * 1024, qPrintable(QString::number(grown)));
}

void TestImageLoader::freshnessIsDecidedWhenTheCopyIsRead_data()
{
    QTest::addColumn<qint64>("ageWhenAsked");
    QTest::addColumn<qint64>("ageWhenRead");
    QTest::addColumn<bool>("downloaded");
    const qint64 week = ImageCacheLimits().maxAgeSeconds;
    const qint64 day = 24 * 3600;
    QTest::newRow("stale when asked for, fresh when read") << week + 60 << day << false;
    QTest::newRow("fresh when asked for, stale when read") << day << week + 60 << true;
}

void TestImageLoader::freshnessIsDecidedWhenTheCopyIsRead()
{
    QFETCH(qint64, ageWhenAsked);
    QFETCH(qint64, ageWhenRead);
    QFETCH(bool, downloaded);
    const QUrl address = url(QStringLiteral("/gifts/1.png"));
    QObject receiver;
    {
        auto loader = makeLoader();
        Received received;
        loader->load(address, &receiver, received.done());
        QTRY_COMPARE(received.calls, 1);
    }
    waitForStores();
    QVERIFY(setAge(cacheFile(address), ageWhenAsked));

    // The main thread never looks at the copy: until a worker reads it,
    // its age may change.
    HeldPool held;
    held.hold();
    auto loader = makeLoader();
    loader->setDecodePool(held.pool());
    Received received;
    QVERIFY(loader->load(address, &receiver, received.done()) != 0);
    QCoreApplication::processEvents();
    QVERIFY(setAge(cacheFile(address), ageWhenRead));
    held.letGo();
    QTRY_COMPARE(received.calls, 1);
    QVERIFY(!received.image.isNull());
    QCOMPARE(m_server->requests().size(), downloaded ? 2 : 1);
}

void TestImageLoader::readsAndDecodesGoOnWhileTheFolderIsListed()
{
    // An earlier run left a copy of one picture, and files of others.
    const QString folder = NetworkImageLoader::defaultCacheFolder();
    const QUrl kept = url(QStringLiteral("/gifts/kept.png"));
    QObject row;
    {
        auto earlier = makeLoader();
        Received received;
        earlier->load(kept, &row, received.done());
        QTRY_COMPARE(received.calls, 1);
        waitForStores();
    }
    for (int i = 0; i < 50; ++i) {
        QFile other(folder + QStringLiteral("/other%1").arg(i));
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write(m_png) == m_png.size());
    }
    // One worker: were the listing to take it, nothing else would run.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    auto loader = makeLoader();
    loader->setDecodePool(&pool);
    holdListingOf(folder);
    // Before the pool waits for its workers, should the test end early.
    const auto letGo = qScopeGuard([] { letGoOfListing(); });

    // The first store lists the folder, which takes as long as the test says.
    Received first;
    loader->load(url(QStringLiteral("/gifts/1.png")), &row, first.done());
    QTRY_COMPARE(first.calls, 1);
    QTRY_VERIFY(listingWaits());

    // Meanwhile a download is decoded and stored; then, with the worker
    // free again, a copy is read back.
    const QUrl later = url(QStringLiteral("/gifts/2.png"));
    Received downloaded, fromDisk;
    loader->load(later, &row, downloaded.done());
    QTRY_COMPARE(downloaded.calls, 1);
    QCOMPARE(downloaded.image.size(), QSize(8, 6));
    QTRY_VERIFY(QFileInfo::exists(cacheFile(later)));
    loader->load(kept, &row, fromDisk.done());
    QTRY_COMPARE(fromDisk.calls, 1);
    QCOMPARE(fromDisk.image.size(), QSize(8, 6));
    QVERIFY(listingWaits());
    QCOMPARE(m_server->requests().size(), 3);

    letGoOfListing();
    pool.waitForDone();
    QVERIFY(QFileInfo::exists(cacheFile(later)));
    QVERIFY(QFileInfo::exists(cacheFile(kept)));
}

void TestImageLoader::copyStoredWhileTheFolderIsListedCountsOnce()
{
    // Room for three copies.
    ImageCacheLimits limits;
    limits.diskBytes = m_png.size() * 3 + m_png.size() / 2;
    const QString folder = NetworkImageLoader::defaultCacheFolder();
    const QUrl earlier = url(QStringLiteral("/gifts/earlier.png"));
    QObject row;
    {
        auto before = makeLoader(limits);
        Received received;
        before->load(earlier, &row, received.done());
        QTRY_COMPARE(received.calls, 1);
        waitForStores();
    }
    QVERIFY(setAge(cacheFile(earlier), 10));
    auto loader = makeLoader(limits);
    holdListingOf(folder);
    const auto letGo = qScopeGuard([] { letGoOfListing(); });
    const QUrl first = url(QStringLiteral("/gifts/1.png"));
    Received shown;
    loader->load(first, &row, shown.done());
    QTRY_COMPARE(shown.calls, 1);
    QTRY_VERIFY(listingWaits());
    // The listing finds the second picture's copy half-written.
    const QUrl second = url(QStringLiteral("/gifts/2.png"));
    QFile half(cacheFile(second) + QStringLiteral(".part"));
    QVERIFY(half.open(QIODevice::WriteOnly) && half.write(m_png) == m_png.size());
    half.close();
    letGoOfListing();
    waitForStores();

    // Stored whole, it is one copy, not two: nothing goes.
    Received later;
    loader->load(second, &row, later.done());
    QTRY_COMPARE(later.calls, 1);
    waitForStores();
    for (const QUrl &address : {earlier, first, second})
        QVERIFY2(QFileInfo::exists(cacheFile(address)), qPrintable(address.path()));
}

void TestImageLoader::copyStoredTwiceAtOnceCountsOnce()
{
    // Room for two copies; the same picture asked for again while its copy
    // is still being written is stored a second time meanwhile.
    const QString folder = NetworkImageLoader::defaultCacheFolder();
    platform::ImageDiskCache cache(folder, m_png.size() * 2 + m_png.size() / 2,
                                   ImageCacheLimits().maxAgeSeconds);
    cache.index();
    holdRenameInto(folder);
    std::jthread first([&cache, this] { cache.write(QStringLiteral("first"), m_png); });
    // Before the thread is joined, should the test end early.
    const auto letGo = qScopeGuard([] { letGoOfRename(); });
    QTRY_VERIFY(renameWaits());
    cache.write(QStringLiteral("first"), m_png);
    letGoOfRename();
    first.join();
    QCOMPARE(cache.read(QStringLiteral("first")), m_png);

    // Counted once, as the oldest: two more push it out.
    cache.write(QStringLiteral("second"), m_png);
    cache.write(QStringLiteral("third"), m_png);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({QStringLiteral("second"), QStringLiteral("third")}));
}

void TestImageLoader::chunkLengthsPastTheEndAreRefusedPromptly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("broken");
    // Read as a signed number, the first is -12: the reader would step back
    // onto the same chunk for ever; the second, far before the bytes.
    QTest::newRow("text chunk claiming 0xFFFFFFF4 bytes")
        << picturefixtures::pngWithLyingChunk(0xFFFFFFF4) << true;
    QTest::newRow("text chunk claiming 0x80000000 bytes")
        << picturefixtures::pngWithLyingChunk(0x80000000) << true;
    QTest::newRow("text chunk claiming 0x7FFFFFF0 bytes")
        << picturefixtures::pngWithLyingChunk(0x7FFFFFF0) << true;
    QTest::newRow("end chunk claiming one byte more than remains")
        << pngWithEndChunkClaiming(5) << true;
    QTest::newRow("end chunk claiming what remains") << pngWithEndChunkClaiming(4) << false;
}

void TestImageLoader::chunkLengthsPastTheEndAreRefusedPromptly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, broken);
    // On a thread of its own, as on a decode worker: one that never ends
    // is left behind when the deadline passes.
    struct Outcome
    {
        std::atomic<bool> done = false;
        std::atomic<bool> broken = false;
    };
    const auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, bytes] {
        outcome->broken = platform::ImageHeaders::read(bytes).broken;
        outcome->done = true;
    }).detach();
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 2000);
    QCOMPARE(bool(outcome->broken), broken);
}

QTEST_MAIN(TestImageLoader)
#include "tst_image_loader.moc"
