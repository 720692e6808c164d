/*
 * Tests how the app's readers and writers of stored files behave when the name on disk holds
 * something other than an ordinary file, using real files in temporary folders and in the app's
 * data and cache folders. `readers()` builds one entry per reader, giving its file name, size
 * bound, sample content and the value expected from it. The first test lays one shape under that
 * name, reads it, and checks the value, the single log line and the file's mode. The second test
 * checks that folders the app makes or finds end at 0700. The third uses `Store` entries to put a
 * symlink under a kept name and checks that a write replaces the link unless it leads to a regular
 * file, which is written through.
 */
#include "CoreFakes.h"
#include "IDNetWorking.h"
#include "ImageDiskCache.h"
#include "ImageLoader.h"
#include "KMAccountArchive.h"
#include "KMAppConfig.h"
#include "KMCustomerModels.h"
#include "KMUser.h"
#include "PushClient.h"
#include "SecureStore.h"
#include "SettingsStore.h"
#include "TestTlsServer.h"
#include "VirtualScheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Stands by a FIFO while the app reads. A reader that opened it would wait
// for a writer for ever: the watch opens it for writing as soon as someone
// waits there, closes it at once (the reader then meets an empty file), and
// tells that it had to.
class FifoWatch
{
public:
    // `m_thread` is declared last, so `m_path` and both flags are built before `run()` starts on
    // the new thread; moving that member up would let the thread read them unbuilt.
    explicit FifoWatch(const QString &path)
        : m_path(QFile::encodeName(path)), m_thread([this] { run(); })
    {}
    ~FifoWatch()
    {
        // Setting the flag before joining lets the loop end within one 5 ms sleep; destroying a
        // joinable `std::thread` without the join would call `std::terminate`.
        m_stop = true;
        m_thread.join();
    }
    bool readerWaited() const { return m_waited; }

private:
    // Polls every 5 ms for as long as the watch lives, so it covers the whole read it is scoped
    // around.
    void run()
    {
        while (!m_stop) {
            // Without a reader this open fails at once (ENXIO).
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                // Latches and is never reset: one successful open for writing during the read is
                // enough for the test to fail.
                m_waited = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    QByteArray m_path;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_waited{false};
    std::thread m_thread;
};

// One of the app's readers of a file from disk.
struct Reader
{
    QString fileName;
    // Largest size in bytes the reader is expected to take; the "one byte over the bound" shape
    // writes `bound + 1` bytes.
    qint64 bound = 0;
    // A file of the app's own, put back to owner-only when read.
    bool owned = false;
    QByteArray content;
    // What the app takes from that content.
    QString value;
    // Runs the app's own reader on the path and returns what it took, or an empty text when it
    // took nothing.
    std::function<QString(const QString &path)> read;
};

QString certificateId(const QSslCertificate &certificate)
{
    // Compares certificates by the hex of their digest; a null certificate gives an empty text,
    // the same as a read that found nothing.
    return certificate.isNull() ? QString() : QString::fromLatin1(certificate.digest().toHex());
}

QHash<QString, Reader> readers()
{
    // Built once per process and copied out on each call, so the generated authority and client
    // certificate, and the ids expected from them, are the same for every data row and test row.
    static QHash<QString, Reader> all;
    if (!all.isEmpty())
        return all;
    // The value every text-based reader must return from well-formed content.
    const QString kept = u"kept-7"_s;
    all.insert(
        u"settings"_s,
        {u"defaults.json"_s, 1024 * 1024, true, R"({"k":"kept-7"})", kept, [](const QString &path) {
             return platform::JsonSettingsStore(path).value(u"k"_s).toString();
         }});
    // In the raw string the `\n` is a JSON escape, so the stored key is the service, a newline and
    // the account; this is where `read("com.app", "user")` is expected to find the value.
    all.insert(u"keychain"_s, {u"keychain.json"_s, 1024 * 1024, true,
                               R"({"com.app\nuser":"kept-7"})", kept, [](const QString &path) {
                                   return platform::FileSecureStore(path).read(u"com.app"_s,
                                                                               u"user"_s);
                               }});
    // The content carries the `kemoArchive` marker and keeps the data under `root`; an empty
    // result from `readArchive` becomes an empty text.
    all.insert(u"archive"_s,
               {u"ActivityList"_s, 4 * 1024 * 1024, true,
                R"({"kemoArchive":1,"root":{"k":"kept-7"}})", kept, [](const QString &path) {
                    const auto root = KMAccountArchive::readArchive(path);
                    return root ? root->value(u"k"_s).toString() : QString();
                }});
    // Not owned, with a 64 KiB bound. The client is pointed at the file's folder, and the value
    // only reaches `got` if `checkInbox` delivers the message before it returns.
    all.insert(u"push message"_s, {u"order-1.json"_s, 64 * 1024, false, R"({"k":"kept-7"})", kept,
                                   [](const QString &path) {
                                       platform::LocalPushClient push(QFileInfo(path).path());
                                       QString got;
                                       QObject::connect(&push,
                                                        &platform::PushClient::messageReceived,
                                                        [&got](const QVariantMap &message) {
                                                            got = message.value(u"k"_s).toString();
                                                        });
                                       push.checkInbox();
                                       return got;
                                   }});
    // The host is read from the `[erp]` section into `erpHost`.
    all.insert(u"configuration"_s,
               {u"kemo.ini"_s, 1024 * 1024, false, "[erp]\nhost=kept-7\n", kept,
                [](const QString &path) { return KMAppConfig::load(path).erpHost; }});

    QSslCertificate authority;
    QSslKey key;
    makeSelfSignedCertificate(&authority, &key);
    // `initTestCase` empties the system certificate source, so the first trusted certificate can
    // only have come from this bundle.
    all.insert(u"CA bundle"_s,
               {u"ca.pem"_s, 4 * 1024 * 1024, false, authority.toPem(), certificateId(authority),
                [](const QString &path) {
                    KMAppConfig config;
                    config.caBundlePath = path;
                    const QList<QSslCertificate> trusted =
                        IDNetWorking::sslConfiguration(config, false).caCertificates();
                    return trusted.isEmpty() ? QString() : certificateId(trusted.first());
                }});
    // The scratch folder goes away when `readers()` returns, so the PKCS#12 bytes are kept in
    // `content`, and each test writes its own copy.
    QTemporaryDir scratch;
    const QString p12 = scratch.filePath(u"client.p12"_s);
    QSslCertificate client;
    // Writes a file protected by "pass-7" and hands back its certificate, whose digest the reader
    // must reproduce using the same passphrase.
    makePkcs12File(p12, "pass-7", &client);
    QFile made(p12);
    made.open(QIODevice::ReadOnly);
    all.insert(u"client certificate"_s,
               {u"client.p12"_s, 1024 * 1024, false, made.readAll(), certificateId(client),
                [](const QString &path) {
                    KMAppConfig config;
                    config.clientCertificatePath = path;
                    config.clientCertificatePassphrase = u"pass-7"_s;
                    return certificateId(
                        IDNetWorking::sslConfiguration(config, true).localCertificate());
                }});
    return all;
}

bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    // Short-circuits: permissions are set only after a complete write, and the result is true only
    // if all three steps succeed.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           file.setPermissions(permissions);
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    // `lstat` describes a link itself rather than its target. The mask drops the file type and
    // keeps the permission and special bits, so a regular file at 0600 gives 0600. A failed
    // `lstat` gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Owner read and write only, 0600; `kOpen` adds group and other read, 0644.
constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr auto kOpen = kOwnerOnly | QFile::ReadGroup | QFile::ReadOther;

// One kind of file the app keeps, as its writer and its reader use it.
struct Store
{
    // Makes the folder and gives the stored name, where the app keeps it.
    std::function<QString()> place;
    std::function<void(const QString &path, const QString &value)> write;
    // An empty text when nothing can be read.
    std::function<QString(const QString &path)> read;
};

QString cacheName(const QString &path)
{
    return QFileInfo(path).fileName();
}

platform::ImageDiskCache cacheOf(const QString &path)
{
    return platform::ImageDiskCache(QFileInfo(path).path(), 1024 * 1024, 3600);
}

QHash<QString, Store> stores()
{
    // Returns a closure that makes the data folder each time it is called, because `init` removes
    // that folder before every test.
    const auto inDataFolder = [](const QString &name) {
        return [name] {
            QDir().mkpath(dataFolder());
            return dataFolder() + u'/' + name;
        };
    };
    return {
        {u"settings"_s,
         {inDataFolder(u"defaults.json"_s),
          [](const QString &path, const QString &value) {
              platform::JsonSettingsStore(path).setValue(u"k"_s, value);
          },
          [](const QString &path) {
              return platform::JsonSettingsStore(path).value(u"k"_s).toString();
          }}},
        {u"keychain"_s,
         {inDataFolder(u"keychain.json"_s),
          [](const QString &path, const QString &value) {
              platform::FileSecureStore(path).write(u"com.app"_s, u"user"_s, value);
          },
          [](const QString &path) {
              return platform::FileSecureStore(path).read(u"com.app"_s, u"user"_s);
          }}},
        {u"per-account list"_s,
         {[] {
              // The list's path depends on the account, so the account is set before the path is
              // asked for; the folder rows below show it as `Documents/13800000001/ArchiverPath`.
              kemoUser()->setAccount(u"13800000001"_s);
              return KMAccountArchive::kmPath_activityListPath();
          },
          [](const QString &path, const QString &value) {
              KMActivityListModel expo;
              expo.fair_name = value;
              KMActivityListModel::archiveList({expo}, path);
          },
          [](const QString &path) {
              const auto list = KMActivityListModel::unarchiveList(path);
              // An unreadable or empty list gives an empty text, the same as a missing file.
              return list && !list->isEmpty() ? list->first().fair_name : QString();
          }}},
        {u"cached picture"_s,
         {[] {
              // The picture is stored under the name "copy" in the loader's default cache folder;
              // `cacheOf` and `cacheName` split that path back into folder and entry name.
              const QString folder = platform::NetworkImageLoader::defaultCacheFolder();
              QDir().mkpath(folder);
              return folder + u"/copy"_s;
          },
          [](const QString &path, const QString &value) {
              cacheOf(path).write(cacheName(path), value.toUtf8());
          },
          [](const QString &path) {
              return QString::fromUtf8(cacheOf(path).read(cacheName(path)));
          }}},
    };
}

// What stands under a name, as far as a write could change it.
struct Node
{
    bool exists = false;
    // The full `st_mode`, type included, so a node replaced by another kind of node compares
    // unequal.
    mode_t mode = 0;
    // `st_rdev` is only meaningful for a device node; for other nodes it does not tell them apart.
    dev_t device = 0;
    QStringList entries;

    // Compares all four fields, so a new entry in a folder, a changed mode or a node that has
    // vanished each count as a change.
    bool operator==(const Node &) const = default;
};

Node nodeAt(const QString &path)
{
    struct stat info;
    // Missing names give a default `Node` with `exists` false, which is what a dangling link's
    // target looks like.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_mode, info.st_rdev,
            S_ISDIR(info.st_mode) ? QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                         QDir::Hidden | QDir::System)
                                  : QStringList()};
}

} // namespace

// Every file the app reads from disk, whatever stands under its name; the
// folders that hold what the app keeps, and what writing a kept file does to
// a link found under its name.
class TestStoredFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void readersTakeOnlyRegularFilesWithinTheirBound_data();
    void readersTakeOnlyRegularFilesWithinTheirBound();
    void dataFoldersAreOwnerOnly_data();
    void dataFoldersAreOwnerOnly();
    void writersReplaceALinkToAnythingButAFile_data();
    void writersReplaceALinkToAnythingButAFile();
};

void TestStoredFiles::initTestCase()
{
    // The trusted list is then the configured bundle alone.
    IDNetWorking::setSystemCaSource([] { return QList<QSslCertificate>(); });
}

void TestStoredFiles::cleanupTestCase()
{
    // Clears the source installed in `initTestCase`.
    IDNetWorking::setSystemCaSource({});
}

void TestStoredFiles::init()
{
    // Each row starts with neither folder present, so any folder found afterwards was made by the
    // code under test.
    QDir(dataFolder()).removeRecursively();
    QDir(platform::NetworkImageLoader::defaultCacheFolder()).removeRecursively();
}

void TestStoredFiles::readersTakeOnlyRegularFilesWithinTheirBound_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("shape");
    const QStringList names{u"settings"_s,          u"keychain"_s,      u"archive"_s,
                            u"push message"_s,      u"configuration"_s, u"CA bundle"_s,
                            u"client certificate"_s};
    for (const QString &name : names) {
        QStringList shapes{u"regular file"_s, u"FIFO"_s, u"link to /dev/zero"_s,
                           u"one byte over the bound"_s};
        // The three owned readers each get five rows and the other four readers get four, 31 rows
        // in all; the extra row is placed second.
        if (readers().value(name).owned)
            shapes.insert(1, u"open to others"_s);
        for (const QString &shape : shapes)
            QTest::addRow("%s: %s", qPrintable(name), qPrintable(shape)) << name << shape;
    }
}

void TestStoredFiles::readersTakeOnlyRegularFilesWithinTheirBound()
{
    QFETCH(QString, reader);
    QFETCH(QString, shape);
    const Reader r = readers().value(reader);
    QTemporaryDir dir;
    const QString path = dir.filePath(r.fileName);
    // Only these two shapes should yield the value; every other shape must yield an empty text.
    const bool taken = shape == u"regular file"_s || shape == u"open to others"_s;
    if (shape == u"regular file"_s) {
        QVERIFY(writeFile(path, r.content, kOwnerOnly));
    } else if (shape == u"open to others"_s) {
        QVERIFY(writeFile(path, r.content, kOpen));
    } else if (shape == u"FIFO"_s) {
        // Created at 0600 so that only the FIFO type, and not its mode, makes it unacceptable.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (shape == u"link to /dev/zero"_s) {
        // A reader that followed the link would meet a character device that yields zeros without
        // end.
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    } else {
        // What the reader takes, with blanks after it up to one byte past
        // its bound: whole and well-formed, only too large.
        QByteArray large = r.content;
        // For settings, the 14-byte content plus 1048563 newlines makes 1048577 bytes, one more
        // than the 1048576 bound.
        large.append(QByteArray(r.bound + 1 - large.size(), '\n'));
        QVERIFY(writeFile(path, large, kOwnerOnly));
    }

    testsupport::RecordingLogger log;
    QString value;
    if (shape == u"FIFO"_s) {
        // The watch polls during the read; afterwards its flag shows whether the reader ever had
        // the FIFO open.
        const FifoWatch watch(path);
        value = r.read(path);
        QVERIFY2(!watch.readerWaited(), "the reader opened the FIFO and waited for a writer");
    } else {
        value = r.read(path);
    }
    QCOMPARE(value, taken ? r.value : QString());
    if (taken) {
        QCOMPARE(log.lines(), QStringList());
        // Covers the 0644 "open to others" row as well: an owned file must be put back to 0600
        // after being read.
        if (r.owned)
            QCOMPARE(modeOf(path), mode_t(0600));
    } else {
        // Named once, and why: the path itself may name the account.
        QCOMPARE(log.lines().size(), 1);
        const QString line = log.lines().first();
        // With the bound filled in, a settings row expects "larger than 1048576 bytes".
        const QString why = shape == u"one byte over the bound"_s
                                ? u"larger than %1 bytes"_s.arg(r.bound)
                                : u"not a regular file"_s;
        QVERIFY2(line.contains(why), qPrintable(line));
        // The temporary folder's path must not appear in the log line.
        QVERIFY2(!line.contains(dir.path()), qPrintable(line));
    }
    // A push message is taken once, whatever it was.
    if (reader == u"push message"_s)
        QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
}

void TestStoredFiles::dataFoldersAreOwnerOnly_data()
{
    QTest::addColumn<QString>("action");
    // The folders are there already, open to others (0755), as an earlier
    // version left them.
    QTest::addColumn<bool>("foundOpen");
    // Under the data folder; "." is the data folder itself.
    QTest::addColumn<QStringList>("folders");
    const QString account = u"Documents/13800000001"_s;
    const QStringList archive{u"."_s, u"Documents"_s, account, account + u"/ArchiverPath"_s};
    // Three actions, each found absent and found open, plus one row that only reads settings:
    // seven rows.
    for (const bool open : {false, true}) {
        const char *found = open ? ", found open" : "";
        QTest::addRow("settings written%s", found)
            << u"write settings"_s << open << QStringList{u"."_s};
        QTest::addRow("archive path%s", found) << u"archive"_s << open << archive;
        QTest::addRow("push inbox%s", found)
            << u"push"_s << open << QStringList{u"."_s, u"push-inbox"_s};
    }
    QTest::addRow("settings read, found open") << u"read settings"_s << true << QStringList{u"."_s};
}

void TestStoredFiles::dataFoldersAreOwnerOnly()
{
    QFETCH(QString, action);
    QFETCH(bool, foundOpen);
    QFETCH(QStringList, folders);
    const QDir data(dataFolder());
    // In found-open rows, each listed folder is first made at 0755 and the settings file written
    // at 0644, so the action has to tighten both.
    const QString settings = platform::SettingsStore::defaultPath();
    if (foundOpen) {
        for (const QString &folder : folders) {
            QVERIFY(data.mkpath(folder));
            QVERIFY(QFile::setPermissions(data.filePath(folder), kOpen | QFile::ExeOwner |
                                                                     QFile::ExeGroup |
                                                                     QFile::ExeOther));
        }
        QVERIFY(writeFile(settings, R"({"k":"v"})", kOpen));
    }

    testsupport::VirtualScheduler clock;
    platform::MemorySettingsStore memory;
    // A memory store is installed as the instance only for the action and removed before the
    // folders are checked.
    platform::SettingsStore::setInstance(&memory);
    if (action == u"write settings"_s) {
        platform::JsonSettingsStore(settings).setValue(u"k"_s, u"w"_s);
    } else if (action == u"read settings"_s) {
        QCOMPARE(platform::JsonSettingsStore(settings).value(u"k"_s).toString(), u"v"_s);
        // A read alone must also put an open settings file back to 0600.
        QCOMPARE(modeOf(settings), mode_t(0600));
    } else if (action == u"archive"_s) {
        kemoUser()->setAccount(u"13800000001"_s);
        QVERIFY(!KMAccountArchive::kmPath_activityListPath().isEmpty());
    } else {
        platform::LocalPushClient push(platform::LocalPushClient::defaultInboxFolder());
        push.registerApp();
    }
    platform::SettingsStore::setInstance(nullptr);

    for (const QString &folder : folders) {
        const QString path = data.filePath(folder);
        QVERIFY2(QFileInfo(path).isDir(), qPrintable(folder));
        // `& 0777` drops the special bits, so only the permission bits must equal 0700.
        QCOMPARE(modeOf(path) & 0777, mode_t(0700));
    }
}

void TestStoredFiles::writersReplaceALinkToAnythingButAFile_data()
{
    QTest::addColumn<QString>("store");
    // What the stored name links to, in a folder that is not the app's.
    QTest::addColumn<QString>("target");
    // Four stores times five targets gives 20 rows.
    for (const QString &store :
         {u"settings"_s, u"keychain"_s, u"per-account list"_s, u"cached picture"_s}) {
        for (const QString &target :
             {u"the zero device"_s, u"a FIFO"_s, u"a folder"_s, u"nothing"_s, u"a regular file"_s})
            QTest::addRow("%s: link to %s", qPrintable(store), qPrintable(target))
                << store << target;
    }
}

void TestStoredFiles::writersReplaceALinkToAnythingButAFile()
{
    QFETCH(QString, store);
    QFETCH(QString, target);
    const Store s = stores().value(store);
    testsupport::VirtualScheduler clock;
    platform::MemorySettingsStore memory;
    platform::SettingsStore::setInstance(&memory);
    // `QVERIFY`, `QCOMPARE` and `QSKIP` return early; the guard still removes the memory store
    // afterwards.
    const auto uninstall = qScopeGuard([] { platform::SettingsStore::setInstance(nullptr); });
    QTemporaryDir elsewhere;
    const QString linked = elsewhere.filePath(u"linked"_s);
    if (target == u"the zero device"_s) {
        // A node of its own, not /dev/zero: a writer that went through the
        // link as root would turn the machine's device into a file.
        if (::mknod(QFile::encodeName(linked).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            QSKIP("making a device takes root");
    } else if (target == u"a FIFO"_s) {
        // For "nothing", `linked` is never made, so the link made below dangles.
        QCOMPARE(::mkfifo(QFile::encodeName(linked).constData(), 0644), 0);
    } else if (target == u"a folder"_s) {
        QVERIFY(QDir().mkdir(linked));
    } else if (target == u"a regular file"_s) {
        // The store writes the target itself, so its content is well-formed and a read through the
        // link can return "kept-7".
        s.write(linked, u"kept-7"_s);
        QCOMPARE(s.read(linked), u"kept-7"_s);
    }
    // `place()` makes the stored name's folder; the link is then put there, naming `linked` in a
    // folder the app does not use.
    const QString path = s.place();
    QVERIFY(QFile::link(linked, path));
    // Snapshot of the target, compared after the write to show that it was left alone.
    const Node before = nodeAt(linked);
    const bool throughTheLink = target == u"a regular file"_s;

    testsupport::RecordingLogger log;
    // Only a link to a regular file yields a value; a device, FIFO, folder or missing target gives
    // an empty text.
    QCOMPARE(s.read(path), throughTheLink ? u"kept-7"_s : QString());
    {
        // A writer that opened the FIFO would wait there for a reader.
        const int reader = target == u"a FIFO"_s ? ::open(QFile::encodeName(linked).constData(),
                                                          O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                                                 : -1;
        const auto closing = qScopeGuard([reader] {
            if (reader >= 0)
                ::close(reader);
        });
        s.write(path, u"new-8"_s);
        if (reader >= 0) {
            char byte;
            // Returns 0 at end of file and -1 when nothing is waiting; only a positive count means
            // the write went into the FIFO.
            QVERIFY2(::read(reader, &byte, 1) <= 0, "written into the FIFO");
        }
    }

    if (throughTheLink) {
        // As an editor does: the file the link names is the stored file.
        QCOMPARE(QFileInfo(path).symLinkTarget(), linked);
        QCOMPARE(s.read(linked), u"new-8"_s);
        QCOMPARE(modeOf(linked), mode_t(0600));
    } else {
        QVERIFY2(nodeAt(linked) == before, "what the link named was changed");
        // The type is part of the comparison, so a link still standing at `path` fails; the write
        // must leave a regular file at 0600.
        QCOMPARE(nodeAt(path).mode, mode_t(S_IFREG | 0600));
    }
    // After a write, the stored name gives back the new value in every row.
    QCOMPARE(s.read(path), u"new-8"_s);
}

QTEST_GUILESS_MAIN(TestStoredFiles)
#include "tst_stored_files.moc"
