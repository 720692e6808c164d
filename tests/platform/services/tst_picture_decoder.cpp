#include "ImageHeaders.h"
#include "ImageLoader.h"
#include "PictureBench.h"
#include "PictureFixtures.h"
#include "ProcessMeters.h"
#include "TestTlsServer.h"

#include <QFileInfo>
#include <QHash>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

// The decoder behind the picture loader: the limits of what it decodes and
// holds, read from the headers first, and the memory budget decodes share.
using picturebench::deepPng;
using picturebench::HeldPool;
using picturebench::jpeg;
using picturebench::LoaderBench;
using picturebench::picture;
using picturebench::png;
using picturebench::Received;
using picturebench::waitForStores;
using picturefixtures::JpegLayout;
using picturefixtures::pngWithEndChunkClaiming;
using picturefixtures::solidPng;
using platform::ImageCacheLimits;
using platform::ImageLoader;
using platform::NetworkImageLoader;
using testsupport::peakMemoryBytes;
using testsupport::resetPeakMemory;
using Kind = platform::ImageLoader::Kind;

class TestPictureDecoder : public QObject, protected LoaderBench
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void largePicturesAreRefusedOrScaledOffTheMainThread_data();
    void largePicturesAreRefusedOrScaledOffTheMainThread();
    void tilesAreOneSquareOf256_data();
    void tilesAreOneSquareOf256();
    void decodesUnderWayShareOneBudget();
    void chunkLengthsPastTheEndAreRefusedPromptly_data();
    void chunkLengthsPastTheEndAreRefusedPromptly();
};

void TestPictureDecoder::init()
{
    start();
}

void TestPictureDecoder::cleanup()
{
    stop();
}

void TestPictureDecoder::largePicturesAreRefusedOrScaledOffTheMainThread_data()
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

void TestPictureDecoder::largePicturesAreRefusedOrScaledOffTheMainThread()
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

void TestPictureDecoder::tilesAreOneSquareOf256_data()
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

void TestPictureDecoder::tilesAreOneSquareOf256()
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

void TestPictureDecoder::decodesUnderWayShareOneBudget()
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
    if (testsupport::kAddressSanitizer)
        QSKIP(
            qPrintable(QStringLiteral("peak not comparable under the address sanitizer (%1 bytes)")
                           .arg(grown)));
    QVERIFY2(grown <= 64 * 1024 * 1024, qPrintable(QString::number(grown)));
}

void TestPictureDecoder::chunkLengthsPastTheEndAreRefusedPromptly_data()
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

void TestPictureDecoder::chunkLengthsPastTheEndAreRefusedPromptly()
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

QTEST_MAIN(TestPictureDecoder)
#include "tst_picture_decoder.moc"
