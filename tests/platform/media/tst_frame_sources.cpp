#include "CameraPermission.h"
#include "CodeRecognizer.h"
#include "FakeMedia.h"
#include "FileFrameSource.h"
#include "LumaFrame.h"
#include "SoundPlayer.h"
#include "SyntheticFrames.h"
#include "VirtualScheduler.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;
using namespace testsupport;

namespace {

// A backend that hands frames over from a thread of its own.
class BackendFrameSource : public FrameSource
{
public:
    using FrameSource::FrameSource;
    bool isAvailable() const override { return true; }
    void start() override {}
    void stop() override {}
    bool isActive() const override { return true; }
    QString description() const override { return QStringLiteral("backend"); }
    // Exposes the protected deliverFrame so that a separate thread can play the backend.
    void deliverFromBackend(const QVideoFrame &frame) { deliverFrame(frame); }
};

} // namespace

class tst_FrameSources : public QObject
{
    Q_OBJECT

private:
    static void writeGrey(const QString &path, int grey)
    {
        // Every pixel has the same grey, so one luma sample identifies which picture a frame came
        // from.
        QImage image(64, 36, QImage::Format_Grayscale8);
        image.fill(uint(grey));
        QVERIFY(image.save(path));
    }
    // The grey level of each frame, in the order they came.
    static QList<int> greysOf(const QList<QVideoFrame> &frames)
    {
        QList<int> greys;
        for (const QVideoFrame &frame : frames)
            greys << lumaOf(frame).row(0)[0];
        return greys;
    }

private slots:
    void playsAFolderInNameOrderInALoop()
    {
        VirtualScheduler clock;
        QTemporaryDir dir;
        // Written out of name order, so the playback order below can only come from sorting by
        // name.
        writeGrey(dir.filePath(QStringLiteral("frame-2.png")), 100);
        writeGrey(dir.filePath(QStringLiteral("frame-1.png")), 10);
        writeGrey(dir.filePath(QStringLiteral("frame-3.jpg")), 200);
        // Not an image, so it must be skipped: only three greys cycle below.
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a frame");
        notes.close();

        FileFrameSource source(dir.path());
        QVERIFY(source.isAvailable());
        QList<QVideoFrame> frames;
        connect(&source, &FrameSource::frameArrived, this,
                [&](const QVideoFrame &frame) { frames << frame; });
        source.start();
        QVERIFY(source.isActive());
        // The first frame is due at time 0 but arrives only once the clock is advanced, even by
        // zero.
        clock.advance(0);
        QCOMPARE(greysOf(frames), (QList<int>{10}));
        QCOMPARE(frames.constFirst().pixelFormat(), QVideoFrameFormat::Format_YUYV);

        // 30 a second: frames at 0, 33, 66 ... 966 ms in the first second.
        clock.advance(999);
        QCOMPARE(frames.size(), 30);
        // The three pictures repeat in name order: 10, 100, 200, then 10, 100 again.
        QCOMPARE(greysOf(frames.mid(0, 5)), (QList<int>{10, 100, 200, 10, 100}));
        // A picture shown again is read again: the source keeps no frame of
        // the pictures before (a folder of photographs would fill memory).
        QVERIFY(!(frames.at(3) == frames.at(0)));
        QVERIFY(!(frames.at(4) == frames.at(1)));

        source.stop();
        QVERIFY(!source.isActive());
        clock.advance(1000);
        QCOMPARE(frames.size(), 30);
        // Stopping leaves no pending timer behind.
        QCOMPARE(clock.pendingCount(), 0);
    }

    // The road of --scan-frames: photographed labels from a folder, through
    // the recognizer, in virtual time.
    void folderOfPhotosIsRecognized()
    {
        VirtualScheduler clock;
        const QString folder = QFINDTESTDATA("media/fixtures");
        QVERIFY(!folder.isEmpty());
        FileFrameSource source(folder);
        CodeRecognizer recognizer;
        connect(&source, &FrameSource::frameArrived, &recognizer, &CodeRecognizer::submit);
        QStringList texts;
        connect(&recognizer, &CodeRecognizer::recognized, this,
                [&](const QString &text) { texts << text; });
        source.start();
        for (int frame = 0; frame < 2; ++frame) {
            // 1000 / FramesPerSecond rounds down under integer division, so the extra millisecond
            // makes sure the second frame's due time has passed.
            clock.advance(frame == 0 ? 0 : 1000 / FileFrameSource::FramesPerSecond + 1);
            // Waiting after each frame lets both be decoded, instead of the second replacing the
            // first.
            QVERIFY(recognizer.waitForIdle());
        }
        // Texts come in the order the folder plays its files.
        QCOMPARE(texts, (QStringList{QStringLiteral("KM20261212077"),
                                     QStringLiteral("KM-T-20261212-0077")}));
    }

    // A camera's frames while the main thread is busy: the newest waits,
    // the older ones are let go, never a queue of camera buffers.
    void backendFramesWaitOneAtATime()
    {
        BackendFrameSource source;
        QList<int> greys;
        QList<QThread *> threads;
        connect(&source, &FrameSource::frameArrived, this, [&](const QVideoFrame &frame) {
            greys << lumaOf(frame).row(0)[0];
            threads << QThread::currentThread();
        });
        QThread *backend = QThread::create([&source] {
            for (int grey = 10; grey <= 50; grey += 10)
                source.deliverFromBackend(SyntheticFrames::blank(grey, {64, 36}));
        });
        backend->start();
        QVERIFY(backend->wait(5000));
        delete backend;
        const FrameSource::DeliveryStats waiting = source.deliveryStats();
        // Nothing is handed over yet, because delivery to the owner's thread is posted. Each of
        // the five frames replaces the one before, giving 4 replaced and at most 1 waiting.
        QCOMPARE(waiting.delivered, 0);
        QCOMPARE(waiting.replaced, 4);
        QCOMPARE(waiting.largestWaiting, 1);

        // Runs the posted delivery, which carries only the surviving frame, grey 50.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(greys, QList<int>{50});
        QCOMPARE(threads, QList<QThread *>{QThread::currentThread()});
        QCOMPARE(source.deliveryStats().delivered, 1);

        // Frames on the source's own thread go out at once, and none waits.
        source.deliverFromBackend(SyntheticFrames::blank(60, {64, 36}));
        QCOMPARE(greys, (QList<int>{50, 60}));
        // The direct delivery never waited, so the largest backlog stays at 1.
        QCOMPARE(source.deliveryStats().largestWaiting, 1);
    }

    void singleFileRepeats()
    {
        VirtualScheduler clock;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ticket.png"));
        writeGrey(path, 77);
        FileFrameSource source(path);
        QList<QVideoFrame> frames;
        connect(&source, &FrameSource::frameArrived, this,
                [&](const QVideoFrame &frame) { frames << frame; });
        source.start();
        clock.advance(100);
        // At 30 frames a second, 100 ms covers frames at 0, 33, 66 and 99 ms, which makes four
        // copies of the one file.
        QCOMPARE(greysOf(frames), (QList<int>{77, 77, 77, 77}));
    }

    void nothingToPlayIsUnavailable_data()
    {
        QTest::addColumn<QString>("name");
        // An empty name makes the source use the empty temporary folder itself.
        QTest::newRow("empty folder") << QString();
        QTest::newRow("missing path") << QStringLiteral("missing");
    }
    void nothingToPlayIsUnavailable()
    {
        QFETCH(QString, name);
        VirtualScheduler clock;
        QTemporaryDir dir;
        FileFrameSource source(name.isEmpty() ? dir.path() : dir.filePath(name));
        QVERIFY(!source.isAvailable());
        source.start();
        QVERIFY(!source.isActive());
        // Starting a source with nothing to play schedules no timer.
        QCOMPARE(clock.pendingCount(), 0);

        // Points the factory at the same empty or missing path, and the factory then makes no
        // source.
        FrameSourceFactory::setFramesPath(source.description());
        QObject owner;
        QCOMPARE(FrameSourceFactory::defaultInstance().create(&owner), nullptr);
        // Clears the global path so that later tests see the default again.
        FrameSourceFactory::setFramesPath(QString());
    }

    void factoryChoosesFilesWhenAPathIsSet()
    {
        QTemporaryDir dir;
        writeGrey(dir.filePath(QStringLiteral("a.png")), 50);
        FrameSourceFactory::setFramesPath(dir.path());
        QObject owner;
        FrameSource *source = FrameSourceFactory::defaultInstance().create(&owner);
        // Cleared before the checks because a failing QVERIFY returns early and would otherwise
        // leave the path set.
        FrameSourceFactory::setFramesPath(QString());
        QVERIFY(qobject_cast<FileFrameSource *>(source));
        QCOMPARE(source->parent(), &owner);
    }

    // Without a camera the screen is told so (nullptr) and nothing fails.
    void noCameraGivesNoSource()
    {
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera");
        QObject owner;
        QCOMPARE(FrameSourceFactory::defaultInstance().create(&owner), nullptr);
    }

    void defaultPermissionGrantsLaterAndOnlyToTheLiving()
    {
        CameraPermission &permission = CameraPermission::defaultInstance();
        QCOMPARE(permission.status(), CameraPermission::Status::Authorized);
        QList<bool> answers;
        QObject receiver;
        permission.requestAccess(&receiver, [&](bool granted) { answers << granted; });
        // The answer is not given during the call; it arrives when events are processed.
        QVERIFY(answers.isEmpty());
        auto *gone = new QObject;
        permission.requestAccess(gone, [&](bool granted) { answers << !granted; });
        // The deleted receiver's callback would have added false, so answers holding only true
        // shows it never ran.
        delete gone;
        QCoreApplication::processEvents();
        QCOMPARE(answers, QList<bool>{true});
    }

    void fakePermissionAnswersOnlyTheLiving()
    {
        FakeMedia media;
        // Starting undetermined keeps the request pending until the fake is answered.
        media.permission().setStatus(CameraPermission::Status::NotDetermined);
        QList<bool> answers;
        {
            QObject receiver;
            CameraPermission::instance().requestAccess(&receiver,
                                                       [&](bool granted) { answers << granted; });
            QVERIFY(media.permission().hasPendingRequest());
        }
        // A pending request existed, so answer returns true, but its receiver is gone and no
        // callback runs. The status still becomes Denied.
        QVERIFY(media.permission().answer(false));
        QVERIFY(answers.isEmpty());
        QCOMPARE(CameraPermission::instance().status(), CameraPermission::Status::Denied);

        QObject receiver;
        CameraPermission::instance().requestAccess(&receiver,
                                                   [&](bool granted) { answers << granted; });
        QVERIFY(media.permission().answer(true));
        // The only pending request was answered just above, so a second answer finds none.
        QVERIFY(!media.permission().answer(true));
        QCOMPARE(answers, QList<bool>{true});
    }

    void fakeMediaInstallsAndUninstalls()
    {
        {
            FakeMedia media;
            SoundPlayer::instance().play(QStringLiteral("scannedCodeBeep"));
            SoundPlayer::instance().play(QStringLiteral("scannedCodeMismatch"));
            // The installed fake records the name of each sound played, in order.
            QCOMPARE(media.sounds().played(), (QStringList{QStringLiteral("scannedCodeBeep"),
                                                           QStringLiteral("scannedCodeMismatch")}));
            QObject owner;
            FrameSource *source = FrameSourceFactory::instance().create(&owner);
            QCOMPARE(source, media.source());
            // With no camera present, the factory gives nullptr.
            media.frames().setCameraPresent(false);
            QCOMPARE(FrameSourceFactory::instance().create(&owner), nullptr);
        }
        QVERIFY(!SoundPlayer::isInstalled());
        QVERIFY(!FrameSourceFactory::isInstalled());
        QVERIFY(!CameraPermission::isInstalled());
    }

    // No audio device here, and no sounds compiled into this test: playing
    // must neither fail nor wait.
    void realSoundPlayerSurvivesNoDevice()
    {
        // defaultInstance is the real player, not any installed fake.
        SoundPlayer &player = SoundPlayer::defaultInstance();
        player.play(QStringLiteral("scannedCodeBeep"));
        player.play(QStringLiteral("scannedCodeBeep"));
        player.play(QStringLiteral("missing"));
        // Lets any queued playback work run, so a failure there would show up inside this test.
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(tst_FrameSources)
#include "tst_frame_sources.moc"
