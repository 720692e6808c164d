#include "CameraPermission.h"
#include "FakeMedia.h"
#include "FileFrameSource.h"
#include "LumaFrame.h"
#include "SoundPlayer.h"
#include "VirtualScheduler.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;
using namespace testsupport;

class tst_FrameSources : public QObject
{
    Q_OBJECT

private:
    static void writeGrey(const QString &path, int grey)
    {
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
        writeGrey(dir.filePath(QStringLiteral("frame-2.png")), 100);
        writeGrey(dir.filePath(QStringLiteral("frame-1.png")), 10);
        writeGrey(dir.filePath(QStringLiteral("frame-3.jpg")), 200);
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
        clock.advance(0);
        QCOMPARE(greysOf(frames), (QList<int>{10}));
        QCOMPARE(frames.constFirst().pixelFormat(), QVideoFrameFormat::Format_YUYV);

        // 30 a second: frames at 0, 33, 66 ... 966 ms in the first second.
        clock.advance(999);
        QCOMPARE(frames.size(), 30);
        QCOMPARE(greysOf(frames.mid(0, 5)), (QList<int>{10, 100, 200, 10, 100}));

        source.stop();
        QVERIFY(!source.isActive());
        clock.advance(1000);
        QCOMPARE(frames.size(), 30);
        QCOMPARE(clock.pendingCount(), 0);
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
        QCOMPARE(greysOf(frames), (QList<int>{77, 77, 77, 77}));
    }

    void nothingToPlayIsUnavailable_data()
    {
        QTest::addColumn<QString>("name");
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
        QCOMPARE(clock.pendingCount(), 0);

        FrameSourceFactory::setFramesPath(source.description());
        QObject owner;
        QCOMPARE(FrameSourceFactory::defaultInstance().create(&owner), nullptr);
        FrameSourceFactory::setFramesPath(QString());
    }

    void factoryChoosesFilesWhenAPathIsSet()
    {
        QTemporaryDir dir;
        writeGrey(dir.filePath(QStringLiteral("a.png")), 50);
        FrameSourceFactory::setFramesPath(dir.path());
        QObject owner;
        FrameSource *source = FrameSourceFactory::defaultInstance().create(&owner);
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
        QVERIFY(answers.isEmpty());
        auto *gone = new QObject;
        permission.requestAccess(gone, [&](bool granted) { answers << !granted; });
        delete gone;
        QCoreApplication::processEvents();
        QCOMPARE(answers, QList<bool>{true});
    }

    void fakePermissionAnswersOnlyTheLiving()
    {
        FakeMedia media;
        media.permission().setStatus(CameraPermission::Status::NotDetermined);
        QList<bool> answers;
        {
            QObject receiver;
            CameraPermission::instance().requestAccess(&receiver,
                                                       [&](bool granted) { answers << granted; });
            QVERIFY(media.permission().hasPendingRequest());
        }
        QVERIFY(media.permission().answer(false));
        QVERIFY(answers.isEmpty());
        QCOMPARE(CameraPermission::instance().status(), CameraPermission::Status::Denied);

        QObject receiver;
        CameraPermission::instance().requestAccess(&receiver,
                                                   [&](bool granted) { answers << granted; });
        QVERIFY(media.permission().answer(true));
        QVERIFY(!media.permission().answer(true));
        QCOMPARE(answers, QList<bool>{true});
    }

    void fakeMediaInstallsAndUninstalls()
    {
        {
            FakeMedia media;
            SoundPlayer::instance().play(QStringLiteral("scannedCodeBeep"));
            SoundPlayer::instance().play(QStringLiteral("scannedCodeMismatch"));
            QCOMPARE(media.sounds().played(), (QStringList{QStringLiteral("scannedCodeBeep"),
                                                           QStringLiteral("scannedCodeMismatch")}));
            QObject owner;
            FrameSource *source = FrameSourceFactory::instance().create(&owner);
            QCOMPARE(source, media.source());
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
        SoundPlayer &player = SoundPlayer::defaultInstance();
        player.play(QStringLiteral("scannedCodeBeep"));
        player.play(QStringLiteral("scannedCodeBeep"));
        player.play(QStringLiteral("missing"));
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(tst_FrameSources)
#include "tst_frame_sources.moc"
