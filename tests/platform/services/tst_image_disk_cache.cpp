#include "ImageDiskCache.h"
#include "ImageLoader.h"
#include "PictureBench.h"
#include "TestTlsServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Test equipment: calls of the C library taken over for this program, so
// that a test can hold one of them for as long as it likes: the listing of a
// folder at its first entry (a folder of thousands of files takes long to
// list; here, as long as the test says), a file put in place in a folder, a
// look at one file's size and age.
namespace {

// One held call: the first call that matches what is held waits until the
// test lets go; calls meanwhile go on.
class Hold
{
public:
    void hold(std::string target)
    {
        const std::lock_guard lock(m_mutex);
        m_target = std::move(target);
    }
    bool waits()
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    void letGo()
    {
        const std::lock_guard lock(m_mutex);
        m_target.clear();
        m_changed.notify_all();
    }
    template <typename Matches> bool holds(Matches matches)
    {
        const std::lock_guard lock(m_mutex);
        return !m_target.empty() && matches(m_target);
    }
    template <typename Matches> void waitIf(Matches matches)
    {
        std::unique_lock lock(m_mutex);
        if (m_target.empty() || m_waiting || !matches(m_target))
            return;
        m_waiting = true;
        m_changed.wait(lock, [this] { return m_target.empty(); });
        m_waiting = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_target; // empty: nothing is held
    bool m_waiting = false;
};

Hold g_listingHold;
// The listing opened of the held folder, the one whose entries wait.
std::atomic<DIR *> g_heldListing = nullptr;
Hold g_renameHold;
Hold g_lookHold;

// From now on, the next listing of `folder` waits at its first entry until
// letGoOfListing().
void holdListingOf(const QString &folder)
{
    g_heldListing = nullptr;
    g_listingHold.hold(QFile::encodeName(folder).toStdString());
}
bool listingWaits()
{
    return g_listingHold.waits();
}
void letGoOfListing()
{
    g_listingHold.letGo();
}

// The next file put in place in `folder` (written whole under its temporary
// name) waits until letGoOfRename().
void holdRenameInto(const QString &folder)
{
    g_renameHold.hold(QFile::encodeName(folder).toStdString() + '/');
}
bool renameWaits()
{
    return g_renameHold.waits();
}
void letGoOfRename()
{
    g_renameHold.letGo();
}

// The next look at `path` (by anyone) waits, once it has seen the file,
// until letGoOfLook().
void holdLookAt(const QString &path)
{
    g_lookHold.hold(QFile::encodeName(path).toStdString());
}
bool lookWaits()
{
    return g_lookHold.waits();
}
void letGoOfLook()
{
    g_lookHold.letGo();
}

} // namespace

extern "C" int statx(int folder, const char *path, int flags, unsigned int mask,
                     struct statx *found) noexcept
{
    using Look = int (*)(int, const char *, int, unsigned int, struct statx *);
    static const auto real = reinterpret_cast<Look>(dlsym(RTLD_NEXT, "statx"));
    const int result = real(folder, path, flags, mask, found);
    g_lookHold.waitIf([path](const std::string &held) { return held == path; });
    return result;
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                         unsigned int flags) noexcept
{
    using Rename = int (*)(int, const char *, int, const char *, unsigned int);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    g_renameHold.waitIf(
        [to](const std::string &held) { return std::string_view(to).starts_with(held); });
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" DIR *opendir(const char *name)
{
    static const auto real = reinterpret_cast<DIR *(*)(const char *)>(dlsym(RTLD_NEXT, "opendir"));
    DIR *dir = real(name);
    if (dir && g_listingHold.holds([name](const std::string &held) { return held == name; }))
        g_heldListing = dir;
    return dir;
}

extern "C" dirent64 *readdir64(DIR *dir)
{
    static const auto real = reinterpret_cast<dirent64 *(*)(DIR *)>(dlsym(RTLD_NEXT, "readdir64"));
    g_listingHold.waitIf([dir](const std::string &) { return dir == g_heldListing.load(); });
    return real(dir);
}

using picturebench::HeldPool;
using picturebench::LoaderBench;
using picturebench::Received;
using picturebench::setAge;
using picturebench::waitForStores;
using platform::ImageCacheLimits;
using platform::NetworkImageLoader;

namespace {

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

class TestImageDiskCache : public QObject, protected LoaderBench
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storesNeverListTheCacheFolder();
    void diskEntriesLiveForTheirMaximumAge_data();
    void diskEntriesLiveForTheirMaximumAge();
    void diskDropsTheOldestBeyondItsSize_data();
    void diskDropsTheOldestBeyondItsSize();
    void freshnessIsDecidedWhenTheCopyIsRead_data();
    void freshnessIsDecidedWhenTheCopyIsRead();
    void readsAndDecodesGoOnWhileTheFolderIsListed();
    void copyStoredWhileTheFolderIsListedCountsOnce();
    void copyStoredTwiceAtOnceCountsOnce();
    void copyRemovedWhileTheFolderIsListedIsNotCounted();
    void copyAnEarlierRunLeftGoesByItsAgeAtTheFirstStore_data();
    void copyAnEarlierRunLeftGoesByItsAgeAtTheFirstStore();
    void onlyARegularFileWithinTheLimitIsReadBack_data();
    void onlyARegularFileWithinTheLimitIsReadBack();
};

void TestImageDiskCache::init()
{
    start();
}

void TestImageDiskCache::cleanup()
{
    letGoOfListing();
    letGoOfRename();
    letGoOfLook();
    stop();
}

void TestImageDiskCache::storesNeverListTheCacheFolder()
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

void TestImageDiskCache::diskEntriesLiveForTheirMaximumAge_data()
{
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<bool>("downloadedAgain");
    const qint64 week = ImageCacheLimits().maxAgeSeconds;
    QTest::newRow("a day") << qint64(24 * 3600) << false;
    QTest::newRow("a minute short of the limit") << week - 60 << false;
    QTest::newRow("a minute past the limit") << week + 60 << true;
}

void TestImageDiskCache::diskEntriesLiveForTheirMaximumAge()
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

void TestImageDiskCache::diskDropsTheOldestBeyondItsSize_data()
{
    QTest::addColumn<bool>("restartedBeforeTheLast");
    QTest::newRow("all in one run") << false;
    QTest::newRow("the older ones from an earlier run") << true;
}

void TestImageDiskCache::diskDropsTheOldestBeyondItsSize()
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

void TestImageDiskCache::freshnessIsDecidedWhenTheCopyIsRead_data()
{
    QTest::addColumn<qint64>("ageWhenAsked");
    QTest::addColumn<qint64>("ageWhenRead");
    QTest::addColumn<bool>("downloaded");
    const qint64 week = ImageCacheLimits().maxAgeSeconds;
    const qint64 day = 24 * 3600;
    QTest::newRow("stale when asked for, fresh when read") << week + 60 << day << false;
    QTest::newRow("fresh when asked for, stale when read") << day << week + 60 << true;
}

void TestImageDiskCache::freshnessIsDecidedWhenTheCopyIsRead()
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

void TestImageDiskCache::readsAndDecodesGoOnWhileTheFolderIsListed()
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

void TestImageDiskCache::copyStoredWhileTheFolderIsListedCountsOnce()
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

void TestImageDiskCache::copyStoredTwiceAtOnceCountsOnce()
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

void TestImageDiskCache::copyRemovedWhileTheFolderIsListedIsNotCounted()
{
    // An earlier run left two copies; there is room for two.
    const QString folder = NetworkImageLoader::defaultCacheFolder();
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : {QStringLiteral("older"), QStringLiteral("removed")}) {
        QFile copy(folder + QLatin1Char('/') + name);
        QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(m_png) == m_png.size());
    }
    QVERIFY(setAge(folder + QStringLiteral("/older"), 20));
    QVERIFY(setAge(folder + QStringLiteral("/removed"), 10));
    auto cache = std::make_shared<platform::ImageDiskCache>(
        folder, m_png.size() * 2 + m_png.size() / 2, ImageCacheLimits().maxAgeSeconds);

    // The listing has seen the copy's size when it goes (a stale one read
    // back, a spoilt one decoded).
    holdLookAt(folder + QStringLiteral("/removed"));
    std::jthread listing([cache] { cache->index(); });
    // Before the thread is joined, should the test end early.
    const auto letGo = qScopeGuard([] { letGoOfLook(); });
    QTRY_VERIFY(lookWaits());
    cache->remove(QStringLiteral("removed"));
    letGoOfLook();
    listing.join();

    // Counted, it would push the older one out.
    cache->write(QStringLiteral("new"), m_png);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({QStringLiteral("new"), QStringLiteral("older")}));
}

void TestImageDiskCache::copyAnEarlierRunLeftGoesByItsAgeAtTheFirstStore_data()
{
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<bool>("kept");
    const qint64 week = ImageCacheLimits().maxAgeSeconds;
    QTest::newRow("a minute short of the limit") << week - 60 << true;
    QTest::newRow("a minute past the limit") << week + 60 << false;
}

void TestImageDiskCache::copyAnEarlierRunLeftGoesByItsAgeAtTheFirstStore()
{
    QFETCH(qint64, ageSeconds);
    QFETCH(bool, kept);
    const QUrl earlier = url(QStringLiteral("/gifts/earlier.png"));
    QObject row;
    {
        auto before = makeLoader();
        Received received;
        before->load(earlier, &row, received.done());
        QTRY_COMPARE(received.calls, 1);
        waitForStores();
    }
    QVERIFY(setAge(cacheFile(earlier), ageSeconds));

    // Never asked for again, it goes all the same.
    auto loader = makeLoader();
    Received received;
    loader->load(url(QStringLiteral("/gifts/1.png")), &row, received.done());
    QTRY_COMPARE(received.calls, 1);
    waitForStores();
    QCOMPARE(QFileInfo::exists(cacheFile(earlier)), kept);
}

void TestImageDiskCache::onlyARegularFileWithinTheLimitIsReadBack_data()
{
    // What stands under the copy's name: "fifo", "zero" (a link to
    // /dev/zero) or a file of this many bytes.
    QTest::addColumn<QString>("what");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("read");
    const qint64 limit = NetworkImageLoader::kMaxPictureBytes;
    QTest::newRow("a FIFO") << "fifo" << qint64(0) << false;
    QTest::newRow("a link to /dev/zero") << "zero" << qint64(0) << false;
    QTest::newRow("a file as large as the largest download") << "file" << limit << true;
    QTest::newRow("a file one byte larger") << "file" << limit + 1 << false;
}

void TestImageDiskCache::onlyARegularFileWithinTheLimitIsReadBack()
{
    QFETCH(QString, what);
    QFETCH(qint64, bytes);
    QFETCH(bool, read);
    const QString folder = NetworkImageLoader::defaultCacheFolder();
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/copy");
    QByteArray content = m_png;
    if (what == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (what == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        content.append(QByteArray(bytes - content.size(), '\0'));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    // On a thread of its own, as on a decode worker: one that never ends
    // is left behind when the deadline passes.
    struct Outcome
    {
        std::atomic<bool> done = false;
        QByteArray bytes;
    };
    const auto outcome = std::make_shared<Outcome>();
    const auto cache = std::make_shared<platform::ImageDiskCache>(
        folder, ImageCacheLimits().diskBytes, ImageCacheLimits().maxAgeSeconds);
    std::thread([outcome, cache] {
        outcome->bytes = cache->read(QStringLiteral("copy"));
        outcome->done = true;
    }).detach();
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 2000);
    QCOMPARE(outcome->bytes.size(), read ? content.size() : 0);
    QCOMPARE(outcome->bytes == content, read);
}

QTEST_MAIN(TestImageDiskCache)
#include "tst_image_disk_cache.moc"
