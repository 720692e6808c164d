#include "ImageLoader.h"
#include "TestTlsServer.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using platform::ImageCacheLimits;
using platform::ImageLoader;
using platform::NetworkImageLoader;

namespace {

// Keeps every reply it makes, so a test can see a download being aborted.
class RecordingNetwork : public QNetworkAccessManager
{
public:
    QList<QPointer<QNetworkReply>> replies;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *data) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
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

QImage picture(const QColor &color = QColor(200, 40, 40))
{
    QImage image(8, 6, QImage::Format_RGB32);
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

} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pictureIsKeptInMemoryAndOnDisk();
    void addressesDifferingInTheirQueryAreKeptApart_data();
    void addressesDifferingInTheirQueryAreKeptApart();
    void diskEntriesLiveForTheirMaximumAge_data();
    void diskEntriesLiveForTheirMaximumAge();
    void diskDropsTheOldestBeyondItsSize();
    void memoryKeepsTheMostRecentlyUsed_data();
    void memoryKeepsTheMostRecentlyUsed();
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
    void oneDownloadServesEveryoneWaiting();
    void requestEndsWithItsReceiverOrTicket_data();
    void requestEndsWithItsReceiverOrTicket();
    void failedAnswersAreNotKept_data();
    void failedAnswersAreNotKept();

private:
    std::unique_ptr<NetworkImageLoader> makeLoader(ImageCacheLimits limits = {});
    QUrl url(const QString &path) const;
    QString cacheFile(const QUrl &url) const;

    std::unique_ptr<QTemporaryDir> m_home;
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
    m_network.reset();
    m_server.reset();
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
    const QString file = cacheFile(address);
    QVERIFY2(file.startsWith(m_home->path() + QStringLiteral("/.cache/")), qPrintable(file));
    QVERIFY(QFileInfo(file).isFile());
    QVERIFY(!QFileInfo(file).fileName().contains(QStringLiteral("gifts")));
    QCOMPARE(QFile::permissions(file) & kOthers, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(NetworkImageLoader::defaultCacheFolder()) & kOthers,
             QFileDevice::Permissions());

    // A new loader, as after a restart, with no network at all.
    NetworkImageLoader restarted;
    Received fromDisk;
    QCOMPARE(restarted.load(address, &receiver, fromDisk.done()), ImageLoader::Ticket(0));
    QCOMPARE(fromDisk.calls, 1);
    QCOMPARE(fromDisk.image.pixelColor(3, 3), QColor(200, 40, 40));
    QCOMPARE(m_server->requests().size(), 1);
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
    const QByteArray red = png(picture(QColor(200, 40, 40)));
    const QByteArray blue = png(picture(QColor(40, 40, 200)));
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
    NetworkImageLoader restarted;
    for (const auto &[path, color] :
         {std::pair{first, QColor(200, 40, 40)}, std::pair{second, QColor(40, 40, 200)}}) {
        Received fromDisk;
        QCOMPARE(restarted.load(url(path), &receiver, fromDisk.done()), ImageLoader::Ticket(0));
        QCOMPARE(fromDisk.calls, 1);
        QCOMPARE(fromDisk.image.pixelColor(3, 3), color);
    }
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
    QVERIFY(setAge(cacheFile(address), ageSeconds));

    auto loader = makeLoader();
    Received received;
    const ImageLoader::Ticket ticket = loader->load(address, &receiver, received.done());
    QCOMPARE(ticket != 0, downloadedAgain);
    QTRY_COMPARE(received.calls, 1);
    QCOMPARE(m_server->requests().size(), downloadedAgain ? 2 : 1);
    // A new download is kept as new.
    const qint64 age =
        QFileInfo(cacheFile(address)).lastModified().secsTo(QDateTime::currentDateTime());
    QCOMPARE(age < 60, downloadedAgain);
}

void TestImageLoader::diskDropsTheOldestBeyondItsSize()
{
    ImageCacheLimits limits;
    limits.diskBytes = m_png.size() * 2 + m_png.size() / 2; // room for two
    QObject receiver;
    const QList<QUrl> addresses = {url(QStringLiteral("/gifts/1.png")),
                                   url(QStringLiteral("/gifts/2.png")),
                                   url(QStringLiteral("/gifts/3.png"))};
    auto loader = makeLoader(limits);
    for (int i = 0; i < addresses.size(); ++i) {
        // Older ones are older by whole seconds, whatever the clock's grain.
        for (int j = 0; j < i; ++j)
            QVERIFY(setAge(cacheFile(addresses[j]), (i - j) * 10));
        Received received;
        loader->load(addresses[i], &receiver, received.done());
        QTRY_COMPARE(received.calls, 1);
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
    QVERIFY(QDir(NetworkImageLoader::defaultCacheFolder()).removeRecursively());
    QVERIFY(!fetch(QStringLiteral("/a.png")));
    QVERIFY(!fetch(QStringLiteral("/c.png")));
    QVERIFY(fetch(QStringLiteral("/b.png")));
}

void TestImageLoader::onlyWebAddressesAreFetched_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loadable");
    QTest::newRow("https") << "https://127.0.0.1/gifts/1.png" << true;
    QTest::newRow("http with port") << "http://127.0.0.1:8080/gifts/1.png?v=2" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://127.0.0.1/gifts/1.png" << true;
    QTest::newRow("local file") << "file://%1/picture.png" << false;
    QTest::newRow("inline data") << "data:image/png;base64,%2" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/gifts/1.png" << false;
    QTest::newRow("app resource") << "qrc:/images/KeMo_Icon_head@2x.png" << false;
    QTest::newRow("relative") << "gifts/1.png" << false;
    QTest::newRow("no host") << "https:///gifts/1.png" << false;
    QTest::newRow("empty") << "" << false;
}

void TestImageLoader::onlyWebAddressesAreFetched()
{
    QFETCH(QString, address);
    QFETCH(bool, loadable);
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
    QCOMPARE(m_network->replies.size(), 1);
    const QPointer<QNetworkReply> reply = m_network->replies.first();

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
    const QPointer<QNetworkReply> reply = m_network->replies.first();
    QTRY_VERIFY(!reply || reply->isFinished());
    QCoreApplication::processEvents();
    QCOMPARE(failed.calls, 0);
    QVERIFY(!QFileInfo::exists(cacheFile(address)));

    // Nothing was kept: the next request asks the server again.
    m_server->setHandler([this](const TestTlsServer::Request &) {
        return TestTlsServer::Answer{200, "image/png", m_png, false};
    });
    Received later;
    QVERIFY(loader->load(address, &receiver, later.done()) != 0);
    QTRY_COMPARE(later.calls, 1);
    QCOMPARE(m_server->requests().size(), 2);
}

QTEST_MAIN(TestImageLoader)
#include "tst_image_loader.moc"
