/*
 * Drives NetworkImageLoader through a bench that runs a TLS test server, a recorded network and a
 * clock the test moves by hand; start() and stop() frame each test row. Each test sets the
 * server's handler, makes a loader, asks for addresses through load with a receiver QObject and a
 * Received callback, then checks what was handed, how many requests the server saw, how many
 * replies the network made and which files stand in the cache folder. A ticket of 0 from load goes
 * with an answer given before load returns (from memory) or with a refusal; any other ticket is a
 * request under way, which cancel or the receiver's end can stop. Decodes and disk reads run on a
 * pool that HeldPool can keep busy, so a test can put steps between a download and its decode.
 */
#include "ImageLoader.h"
#include "PictureBench.h"
#include "PictureFixtures.h"
#include "ProcessMeters.h"
#include "TestTlsServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>
#include <utility>

// The loader's own work: sharing, cancelling, refusing and keeping what it
// fetched; its decoder and its disk cache have test programs of their own.
using picturebench::HeldPool;
using picturebench::kOthers;
using picturebench::LoaderBench;
using picturebench::picture;
using picturebench::png;
using picturebench::Received;
using picturebench::waitForStores;
using picturefixtures::solidPng;
using platform::ImageCacheLimits;
using platform::ImageLoader;
using platform::NetworkImageLoader;
using testsupport::threadCpuNs;
using Kind = platform::ImageLoader::Kind;

// Each _data slot feeds rows to the test of the same name. The server, network, clock, home
// folder, sample PNG, url(), cacheFile() and makeLoader() used below come from LoaderBench.
class TestImageLoader : public QObject, protected LoaderBench
{
    Q_OBJECT

private slots:
    // Qt calls init before each test function, once per data row, so every row starts on a fresh
    // bench.
    void init();
    void cleanup();

    void pictureIsKeptInMemoryAndOnDisk();
    void pictureIsShownBeforeItsCopyIsWritten_data();
    void pictureIsShownBeforeItsCopyIsWritten();
    void addressesDifferingInTheirQueryAreKeptApart_data();
    void addressesDifferingInTheirQueryAreKeptApart();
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
    void pictureIsHandedAndKeptAtTheLargestSizeShown_data();
    void pictureIsHandedAndKeptAtTheLargestSizeShown();
    void largerSizeAskedDuringADecodeIsHandedAtThatSize_data();
    void largerSizeAskedDuringADecodeIsHandedAtThatSize();
};

void TestImageLoader::init()
{
    start();
}

// Stops the bench after every row, whether it passed or failed.
void TestImageLoader::cleanup()
{
    stop();
}

void TestImageLoader::pictureIsKeptInMemoryAndOnDisk()
{
    const QUrl address = url(QStringLiteral("/gifts/1.png?size=small"));
    auto loader = makeLoader();
    QObject receiver;
    Received first;
    // A non-zero ticket with no call yet: the download answers later, through the event loop that
    // QTRY_COMPARE turns.
    QVERIFY(loader->load(address, &receiver, first.done()) != 0);
    QCOMPARE(first.calls, 0);
    QTRY_COMPARE(first.calls, 1);
    QCOMPARE(first.image.size(), QSize(8, 6));
    QCOMPARE(first.image.pixelColor(3, 3), QColor(200, 40, 40));

    // From memory, before load returns.
    Received again;
    // The same address again is answered from memory inside load itself: ticket 0, the callback
    // already called, and no second request.
    QCOMPARE(loader->load(address, &receiver, again.done()), ImageLoader::Ticket(0));
    QCOMPARE(again.calls, 1);
    QCOMPARE(m_server->requests().size(), 1);

    // On disk in the app's cache folder under HOME, readable by the owner only.
    waitForStores();
    const QString file = cacheFile(address);
    QVERIFY2(file.startsWith(m_home->path() + QStringLiteral("/.cache/")), qPrintable(file));
    QVERIFY(QFileInfo(file).isFile());
    // The file's name does not carry the address's path.
    QVERIFY(!QFileInfo(file).fileName().contains(QStringLiteral("gifts")));
    // No permission bit in kOthers is set, on the file or on its folder.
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
    // Twenty milliseconds of events: with the pool's worker held, the disk read cannot run, so
    // nothing may be handed yet.
    QTest::qWait(20);
    QCOMPARE(fromDisk.calls, 0);
    held.letGo();
    QTRY_COMPARE(fromDisk.calls, 1);
    QCOMPARE(fromDisk.image.pixelColor(3, 3), QColor(200, 40, 40));
    // Still one request in all: the restarted loader was served by the file alone.
    QCOMPARE(m_server->requests().size(), 1);
}

// Each row gives the body the server sends and the size the picture must be handed and kept at.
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
    // Starts true, so the check below passes only if the callback ran and found no file at that
    // moment.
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
    // The copy on disk has the size that was shown, not the size that came.
    QCOMPARE(QImageReader(cacheFile(address)).size(), shown);
}

// Pairs of paths that differ only in their query.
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
        // The request path includes the query, so each of the pair gets its own colour.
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
    // Two requests: a different query is a different address, not served from the first one's
    // entry.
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

void TestImageLoader::memoryKeepsTheMostRecentlyUsed_data()
{
    // The size one decoded 8 x 6 picture takes in memory; each row limits memory to two pictures,
    // by count or by bytes, with the other limit far out of reach.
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
    // True only when load started a fetch (non-zero ticket) and the callback came; false means it
    // was answered at once from memory.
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
    // With the disk copies gone, the fetches below can only be served from memory or the server,
    // so false shows what memory still holds.
    QVERIFY(QDir(NetworkImageLoader::defaultCacheFolder()).removeRecursively());
    QVERIFY(!fetch(QStringLiteral("/a.png")));
    QVERIFY(!fetch(QStringLiteral("/c.png")));
    // b was the one dropped, so it alone is fetched again.
    QVERIFY(fetch(QStringLiteral("/b.png")));
}

// %1 and %2 in the rows are filled in the test with the home folder and the sample PNG in base64.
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
    // Three slashes leave the host empty.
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
    // The plain http check is set only for rows that name an allowed host.
    if (!plainHttpHost.isEmpty())
        ImageLoader::setPlainHttpCheck(
            [plainHttpHost](const QString &host) { return host == plainHttpHost; });
    // The local file and the inline data hold a real picture.
    QFile local(m_home->filePath(QStringLiteral("picture.png")));
    QVERIFY(local.open(QIODevice::WriteOnly) && local.write(m_png) == m_png.size());
    local.close();
    // Rows without %1 or %2 keep their address as written.
    const QUrl parsed(address.arg(m_home->path(), QString::fromLatin1(m_png.toBase64())));
    QCOMPARE(ImageLoader::isLoadable(parsed), loadable);
    // Loadable rows check isLoadable only; the rest must also be refused by load.
    if (loadable)
        return;

    auto loader = makeLoader();
    QObject receiver;
    Received received;
    // Refused: ticket 0, and after events have run there is still no callback, no reply, and the
    // cache folder was never made.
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
    // A request with no receiver is still served by the same download.
    const ImageLoader::Ticket td = loader->load(address, nullptr, unbound.done());
    QVERIFY(ta != 0 && tb != 0 && tc != 0 && td != 0);
    // Four distinct tickets for four requests of one address.
    QCOMPARE(QSet<ImageLoader::Ticket>({ta, tb, tc, td}).size(), 4);
    loader->load(url(QStringLiteral("/gifts/2.png")), &row2, other.done());
    QTRY_VERIFY(a.calls == 1 && b.calls == 1 && c.calls == 1 && unbound.calls == 1 &&
                other.calls == 1);
    // Two replies, one per address, however many asked for the first.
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
    // Waits for the download to finish (or its reply to be deleted), so that its decode is queued
    // behind the held worker.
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
    // The callback records the worker's processor time at the moment it is let go.
    held.hold([&letGoAt] { letGoAt = threadCpuNs(); });
    QTRY_VERIFY(!m_network->replies.isEmpty());
    const QPointer<QNetworkReply> reply = m_network->replies.first();
    QTRY_VERIFY(!reply || reply->isFinished());
    loader->cancel(ticket);

    // Queued behind the decode on the single worker, so it runs only once the decode has run or
    // been passed over.
    held.pool()->start([&] { nextAt = threadCpuNs(); });
    held.letGo();
    held.pool()->waitForDone();
    QCoreApplication::processEvents();
    // Under 5 ms of the worker's own processor time between let go and the next task means the
    // decode did not run.
    const qint64 decodeNs = nextAt - letGoAt;
    QVERIFY2(decodeNs < 5'000'000, qPrintable(QString::number(decodeNs)));
    QCOMPARE(left.calls, 0);
    // Nothing was stored for the cancelled download.
    QVERIFY(!QFileInfo::exists(cacheFile(address)));

    // Asked for again, it is fetched again.
    Received later;
    QVERIFY(loader->load(address, &row, later.done()) != 0);
    QTRY_COMPARE(later.calls, 1);
    // The 1732 x 1732 picture is handed at 1200 x 1200, and a second request went to the server.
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
        // Only the first request hangs, and only when nobody else waits; with others waiting it is
        // answered, since they still want it.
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
    // value(0) gives a null pointer if no reply was made yet.
    const QPointer<QNetworkReply> reply = m_network->replies.value(0);

    // Destroying the receiver ends its request just as cancelling its ticket does.
    if (byReceiver)
        row.reset();
    else
        loader->cancel(ticket);

    // Others waiting: the one download goes on and serves them. Alone: its reply is aborted.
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
    // Waits for the failed reply to finish, or to be deleted, before the outcome is checked.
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
    // The second request reached the server: the failure was not kept as an answer.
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
    // Tiles get no pause: a failed tile may be asked for again at once.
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
    // From now on the server would answer with the picture.
    missing = false;

    // Gives 0 if load refused at once, -1 if the callback never came, else the server's request
    // count.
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
        // One millisecond short of the pause the address is still left alone; the next millisecond
        // lets it be asked, giving two requests.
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
    // The redirect goes either to that plain http server or to another path on the https server.
    const QByteArray target = toPlainHttp
                                  ? "http://" + plain.hostAndPort().toLatin1() + "/gifts/1.png"
                                  : url(QStringLiteral("/gifts/moved/1.png")).toEncoded();
    // Only /gifts/1.png is moved with a 302; any other path gets the picture.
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
    // The plain server is asked only when the redirect to it was followed.
    QCOMPARE(plain.requests().size(), toPlainHttp && loaded ? 1 : 0);
    waitForStores();
    // A copy is kept under the first address only when the picture came.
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
    // Zero padding brings the body to exactly bodyBytes.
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
    // The reply may already be deleted; its error is checked only while it lives.
    if (!loaded && reply) {
        // Stopped by the loader, not read to its end.
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    }
}

void TestImageLoader::drippingHostIsStoppedByTheTimeLimit_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint64>("limit");
    // Each kind has its own time limit for the whole download.
    QTest::newRow("picture") << Kind::Picture << NetworkImageLoader::kPictureGraceMs;
    QTest::newRow("tile") << Kind::MapTile << NetworkImageLoader::kTileGraceMs;
}

void TestImageLoader::drippingHostIsStoppedByTheTimeLimit()
{
    QFETCH(Kind, kind);
    QFETCH(qint64, limit);
    // A byte every 20 ms: the line is never silent, and the body would
    // take minutes.
    m_server->setHandler([this](const TestTlsServer::Request &) {
        // 10000 padding bytes at 20 ms each is about 200 seconds.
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
    // Waits until bytes are flowing, so the reply is running when the clock moves.
    QTRY_VERIFY(reply->bytesAvailable() > 3);

    // One millisecond short of the limit: nothing handed and the reply still runs.
    m_clock->advance(limit - 1);
    QCoreApplication::processEvents();
    QCOMPARE(received.calls, 0);
    QVERIFY(reply->isRunning());
    m_clock->advance(1);
    // Checked with no events run: moving the clock past the limit hands the failure at once.
    QCOMPARE(received.calls, 1);
    QVERIFY(received.image.isNull());
    // The connection is dropped, and the host with it.
    QTRY_VERIFY(m_network->replies.first().isNull() ||
                m_network->replies.first()->error() == QNetworkReply::OperationCanceledError);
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
    // A size larger than the picture is not scaled up: it is handed at 1200 x 900.
    QTest::newRow("larger than the picture: as it is")
        << QList<QSize>{{2000, 2000}, {100, 100}} << QList<QSize>{{1200, 900}, {1200, 900}}
        << QList<bool>{false, true};
    // 100 x 100 is covered by 133 x 100 (1200 * 100 / 900 = 133.3); 134 x 100 needs 134 wide,
    // which 133 is not, so it is decoded again.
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
        // Ticket 0 exactly where the row expects the answer to come from memory.
        QCOMPARE(ticket == 0, fromMemory[i]);
        QTRY_COMPARE(received.calls, 1);
        QCOMPARE(received.image.size(), handed[i]);
        // The middle pixel shows the picture itself was handed, not an empty image of the right
        // size.
        QCOMPARE(received.image.pixelColor(received.image.rect().center()), green);
        waitForStores();
    }
    // Downloaded once; kept on disk as it came.
    QCOMPARE(m_server->requests().size(), 1);
    // However small the sizes handed, the copy on disk keeps the size the download came in.
    QCOMPARE(QImageReader(cacheFile(address)).size(), QSize(1200, 900));
}

void TestImageLoader::largerSizeAskedDuringADecodeIsHandedAtThatSize_data()
{
    QTest::addColumn<bool>("fromDisk");
    QTest::newRow("the download decoded") << false;
    QTest::newRow("the copy on disk decoded") << true;
}

void TestImageLoader::largerSizeAskedDuringADecodeIsHandedAtThatSize()
{
    QFETCH(bool, fromDisk);
    const QColor green(20, 160, 40);
    const QByteArray body = png(picture(QSize(1200, 900), green));
    m_server->setHandler([&](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "image/png", body, false};
    });
    const QUrl address = url(QStringLiteral("/icons/spring.png"));
    QObject row;
    if (fromDisk) {
        auto earlier = makeLoader();
        Received received;
        earlier->load(address, &row, received.done());
        QTRY_COMPARE(received.calls, 1);
        waitForStores();
    }
    HeldPool held;
    auto loader = makeLoader();
    loader->setDecodePool(held.pool());
    Received small, large;
    // For the disk case the worker is held before load, so the disk read waits; for the download,
    // after load, as below.
    if (fromDisk)
        held.hold();
    QVERIFY(loader->load(address, &row, small.done(), Kind::Picture, QSize(60, 45)) != 0);
    if (!fromDisk) {
        // Held after the look for a copy on disk, before the download's decode.
        held.hold();
        QTRY_VERIFY(!m_network->replies.isEmpty());
        const QPointer<QNetworkReply> reply = m_network->replies.first();
        QTRY_VERIFY(!reply || reply->isFinished());
    }
    // The decode for the small one ends on its worker, and is not yet taken
    // in when the larger one is asked for.
    held.letGo();
    held.pool()->waitForDone();
    // Asked while the small decode has ended on its worker but its result is not yet taken in on
    // the main thread, since no events have run.
    QVERIFY(loader->load(address, &row, large.done(), Kind::Picture, QSize(400, 300)) != 0);
    QTRY_VERIFY(small.calls == 1 && large.calls == 1);
    QCOMPARE(small.image.size(), QSize(60, 45));
    // The larger request gets its own size, not the small one the decode under way was making.
    QCOMPARE(large.image.size(), QSize(400, 300));
    QCOMPARE(large.image.pixelColor(large.image.rect().center()), green);
    // One request in all: the disk copy or the one download served both sizes.
    QCOMPARE(m_server->requests().size(), 1);
}

QTEST_MAIN(TestImageLoader)
#include "tst_image_loader.moc"
