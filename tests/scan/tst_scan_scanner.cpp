/*
 * Tests the camera scanner and its preview against a fake camera, fake media permissions and a UI
 * harness whose clock the tests move by hand. Each test builds a Rig, lets the set-up run with one
 * turn of the harness, then feeds frames, codes or permission answers and checks status changes,
 * emitted codes, camera requests and painted pixels. Set-up finishes only after the harness
 * advances; scanning stops after each code until started again. The preview tests also count the
 * app's calls of QVideoFrame::toImage() through an override defined here, and compare painted
 * pixels with ones computed from synthetic frames.
 */
#include "ZRCameraPreviewView.h"
#include "ZRScanner.h"

#include "FakeMedia.h"
#include "ScanTestRig.h"
#include "SyntheticFrames.h"
#include "UiHarness.h"

#include "CodeRecognizer.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <dlfcn.h>

using namespace testsupport;
using platform::CameraPermission;
using platform::CodeFormat;
using Status = ZRScannerStatus;

// These declarations let QFETCH, QSignalSpy and QVariant carry the enum types used as test data
// columns and signal arguments.
Q_DECLARE_METATYPE(CameraPermission::Status)
Q_DECLARE_METATYPE(ZRScannerStatus)
Q_DECLARE_METATYPE(QVideoFrameFormat::PixelFormat)

namespace {

// Atomic because toImage() may be called off the test thread; tests read it before and after a
// push and compare the difference.
std::atomic<int> g_toImageCalls{0};

} // namespace

// Counts the app's calls of QVideoFrame::toImage(), then does what Qt does.
// This program's own definition is the one the app's code linked into it
// binds to; Qt's is the next one along.
QImage QVideoFrame::toImage() const
{
    // Counted before forwarding, so a call counts even if the conversion fails.
    ++g_toImageCalls;
    using Qt6ToImage = QImage (*)(const QVideoFrame *);
    // Resolved once, on the first call; dlsym with RTLD_NEXT skips this program's own definition
    // and finds the next one in load order.
    static const auto qt6ToImage =
        reinterpret_cast<Qt6ToImage>(dlsym(RTLD_NEXT, "_ZNK11QVideoFrame7toImageEv"));
    return qt6ToImage(this);
}

namespace {

// One stretch of what the camera sees for some frames: the codes it makes
// out, one a frame, in turn (an empty one: none).
struct Scene
{
    // Cycled one per frame for the scene's length; an empty string stands for a frame with no
    // code.
    QStringList codes;
    // Number of frames the scene lasts; tests multiply it by FakeFrameSource::FrameIntervalMs to
    // get the time to watch.
    int frames;
};
using Scenes = QList<Scene>;

// A scanner over the fake camera, set up and, when asked, scanning.
struct Rig
{
    // Members are destroyed in reverse order, so the scanner goes first, while the fake camera and
    // media it uses still exist.
    UiHarness ui;
    FakeMedia media;
    ScanTestRig camera;
    std::unique_ptr<ZRScanner> scanner;

    // Constructing the scanner only begins the set-up; advance(0) runs the queued work so it
    // reaches Ready or a failure status before the test goes on.
    ZRScanner *make()
    {
        scanner = std::make_unique<ZRScanner>();
        ui.advance(0);
        return scanner.get();
    }
    // Null when no camera was created, as with no camera present or a permission refused.
    FakeFrameSource *source() const { return ScanTestRig::sourceOf(scanner.get()); }
};

// The band order that colourBands paints and the preview tests expect, index 0 at the left or top.
const QList<QColor> g_bandColours{Qt::red, Qt::green, Qt::blue, Qt::white};

// Pictures of each colour in one frame: red, green, blue and white quarters
// from left to right, or from top to bottom.
QImage colourBands(QSize size, Qt::Orientation across)
{
    // x * 4 / width is 0 to 3 because x < width: for width 640, x = 159 gives 0 and x = 160 gives
    // 1, so each band is 160 columns.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int band =
                across == Qt::Horizontal ? x * 4 / size.width() : y * 4 / size.height();
            image.setPixel(x, y, g_bandColours.at(band).rgb());
        }
    }
    return image;
}

// Grey levels that differ between any two neighbouring pixels, across and down.
QImage greyPattern(QSize size)
{
    // Values run from 40 to 199; neighbours across differ by 37 modulo 160 and down by 91 modulo
    // 160, never 0, so a one-pixel shift in the preview changes the expected grey.
    QImage image(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.scanLine(y)[x] = uchar(40 + (x * 37 + y * 91) % 160);
    return image;
}

// The grey picture as a camera's NV12 frame of video range: black at 16,
// white at 235.
QVideoFrame videoRangeFrame(const QImage &grey)
{
    // Maps full-range grey g to 16 + round(g * 219 / 255): g = 0 gives 16, g = 255 gives 235, g =
    // 40 gives 50.
    QVideoFrameFormat format(grey.size(), QVideoFrameFormat::Format_NV12);
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(format);
    // If the frame cannot be mapped, an invalid frame is returned instead.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < grey.height(); ++y) {
        uchar *row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        for (int x = 0; x < grey.width(); ++x)
            row[x] = uchar(16 + (grey.constScanLine(y)[x] * 219 + 127) / 255);
    }
    // The interleaved chroma plane has half as many rows, rounded up, and width bytes per row for
    // the width/2 U and V pairs; 128 is neutral chroma, so the frame stays grey.
    for (int y = 0; y < (grey.height() + 1) / 2; ++y)
        std::fill_n(frame.bits(1) + qsizetype(y) * frame.bytesPerLine(1), grey.width(), 128);
    frame.unmap();
    return frame;
}

// True when each of the red, green and blue channels is within tolerance of the expected colour;
// alpha is not compared.
bool near(QRgb painted, QColor expected, int tolerance)
{
    return qAbs(qRed(painted) - expected.red()) <= tolerance &&
           qAbs(qGreen(painted) - expected.green()) <= tolerance &&
           qAbs(qBlue(painted) - expected.blue()) <= tolerance;
}

// A camera that is listed but cannot be opened.
class BrokenCameraFactory : public platform::FrameSourceFactory
{
public:
    // The source is made but marked unavailable, so opening it fails during the set-up.
    platform::FrameSource *create(QObject *parent) override
    {
        auto *source = new FakeFrameSource(parent);
        source->setAvailable(false);
        made = source;
        return source;
    }
    // A QPointer, so it becomes null once the scanner deletes the source; the test checks exactly
    // that.
    QPointer<FakeFrameSource> made;
};

} // namespace

// Each private slot is a test run by QTest; a slot with a _data twin runs once per row of that
// table.
class TestScanScanner : public QObject
{
    Q_OBJECT

private slots:
    void setUpStatus_data();
    void setUpStatus();
    void cameraThatCannotOpenFailsTheSetUp();
    void setUpWaitsForTheCameraQuestion_data();
    void setUpWaitsForTheCameraQuestion();
    void oneCodePerStartWhileFramesKeepComing();
    void codeInViewIsReadOnce_data();
    void codeInViewIsReadOnce();
    void eachStartReadsTheNextCode();
    void emptyCodeIsIgnored();
    void codesWhileNotScanningAreDropped();
    void secondStartOrStopDoesNothing();
    void startActsOnlyFromReadyOrStopped_data();
    void startActsOnlyFromReadyOrStopped();
    void codeLists();
    void listHandedOverBeforeSetUpIsUsed();
    void barCodeListRefusesQrCodes();
    void brightnessOfEveryFrame();
    void torchGoesToTheCamera();
    void previewPaintsTheLatestFrameOnce();
    void previewMakesThePictureBeforeThePaint();
    void previewPaintsFromTheFramesOwnPlanes_data();
    void previewPaintsFromTheFramesOwnPlanes();
    void previewShowsThePixelUnderEachPixel_data();
    void previewShowsThePixelUnderEachPixel();
};
// Registers the scene list so it can be a column of the data table.
Q_DECLARE_METATYPE(Scenes)

void TestScanScanner::setUpStatus_data()
{
    // The log column holds lines that must each appear somewhere in the harness log; an empty list
    // checks nothing.
    QTest::addColumn<CameraPermission::Status>("permission");
    QTest::addColumn<bool>("cameraPresent");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QStringList>("log");
    const QStringList noCamera = {
        QStringLiteral("error configuring camera input: no camera on this machine"),
        QStringLiteral("failed to add camera input to capture session")};
    QTest::newRow("allowed") << CameraPermission::Status::Authorized << true
                             << Status::ZRScannerStatusReady << QStringList();
    QTest::newRow("denied") << CameraPermission::Status::Denied << true
                            << Status::ZRScannerStatusUnauthorized << QStringList();
    QTest::newRow("restricted") << CameraPermission::Status::Restricted << true
                                << Status::ZRScannerStatusUnauthorized << QStringList();
    QTest::newRow("no camera") << CameraPermission::Status::Authorized << false
                               << Status::ZRScannerStatusSetupFailed << noCamera;
}

// Checks the status right after construction, after the set-up turn, the number of status signals,
// log lines and the camera's state, for each permission and camera case.
void TestScanScanner::setUpStatus()
{
    QFETCH(CameraPermission::Status, permission);
    QFETCH(bool, cameraPresent);
    QFETCH(Status, status);
    QFETCH(QStringList, log);
    Rig rig;
    rig.media.permission().setStatus(permission);
    rig.media.frames().setCameraPresent(cameraPresent);

    rig.scanner = std::make_unique<ZRScanner>();
    QSignalSpy changes(rig.scanner.get(), &ZRScanner::scannerDidSessionStatusChanged);
    // Denied and restricted are known at construction, so the status is already Unauthorized
    // before the harness advances.
    const bool refusedAtOnce = permission != CameraPermission::Status::Authorized;
    QCOMPARE(rig.scanner->status(),
             refusedAtOnce ? Status::ZRScannerStatusUnauthorized : Status::ZRScannerStatusNew);
    rig.ui.advance(0);
    QCOMPARE(rig.scanner->status(), status);
    // The refusal was told during creation, before anyone could listen.
    QCOMPARE(changes.count(), refusedAtOnce ? 0 : 1);
    // The log is joined into one string so each expected line can match anywhere in it.
    for (const QString &line : log)
        QVERIFY2(rig.ui.log().lines().join(u'\n').contains(line), qPrintable(line));
    // The camera runs only while scanning, focusing by itself where it can.
    if (rig.source()) {
        QVERIFY(!rig.source()->isActive());
        QCOMPARE(rig.source()->focusRequests(), 1);
    }
    // Nothing starts a scanner that cannot scan.
    rig.scanner->startScanning();
    // Scanning must start only when the set-up ended Ready.
    QCOMPARE(rig.scanner->status() == Status::ZRScannerStatusScanning,
             status == Status::ZRScannerStatusReady);
}

void TestScanScanner::cameraThatCannotOpenFailsTheSetUp()
{
    Rig rig;
    BrokenCameraFactory broken;
    // The factory is swapped only around make(); restoring it before the locals go out of scope
    // keeps the global instance from pointing at the broken factory, which is destroyed before the
    // rig.
    platform::FrameSourceFactory::setInstance(&broken);
    rig.make();
    platform::FrameSourceFactory::setInstance(&rig.media.frames());
    QCOMPARE(rig.scanner->status(), Status::ZRScannerStatusSetupFailed);
    // The failed source must have been deleted, not left alive.
    QVERIFY(!broken.made);
    // The whole log is compared, so no other lines may appear.
    QCOMPARE(
        rig.ui.log().lines(),
        (QStringList{QStringLiteral("error configuring camera input: fake camera is not available"),
                     QStringLiteral("failed to add camera input to capture session")}));
}

void TestScanScanner::setUpWaitsForTheCameraQuestion_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<Status>("status");
    QTest::newRow("granted") << true << Status::ZRScannerStatusReady;
    QTest::newRow("declined") << false << Status::ZRScannerStatusUnauthorized;
}

void TestScanScanner::setUpWaitsForTheCameraQuestion()
{
    QFETCH(bool, granted);
    QFETCH(Status, status);
    Rig rig;
    // NotDetermined makes the set-up wait for an answer; 100 ms of harness time must not move it
    // past New or make a source.
    rig.media.permission().setStatus(CameraPermission::Status::NotDetermined);
    rig.make();
    QSignalSpy changes(rig.scanner.get(), &ZRScanner::scannerDidSessionStatusChanged);
    rig.ui.advance(100);
    QCOMPARE(rig.scanner->status(), Status::ZRScannerStatusNew);
    QVERIFY(!rig.media.frames().current());

    // Answering and advancing completes the set-up; exactly one status change follows, and a
    // source exists only if access was granted.
    QVERIFY(rig.media.permission().answer(granted));
    rig.ui.advance(0);
    QCOMPARE(rig.scanner->status(), status);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(bool(rig.media.frames().current()), granted);
}

void TestScanScanner::oneCodePerStartWhileFramesKeepComing()
{
    Rig rig;
    rig.make()->startScanning();
    QSignalSpy codes(rig.scanner.get(), &ZRScanner::scanSuccessResult);
    // Ten frames carry the same code, yet only one result arrives, because the first code stops
    // scanning and the camera, exactly once.
    QVERIFY(rig.camera.showCode(rig.scanner.get(), QStringLiteral("T-20240501-0001"),
                                CodeFormat::QRCode, 10));
    QCOMPARE(codes.count(), 1);
    QCOMPARE(codes.at(0).at(0).toString(), QStringLiteral("T-20240501-0001"));
    QCOMPARE(rig.scanner->status(), Status::ZRScannerStatusStopped);
    QVERIFY(!rig.source()->isActive());
    QCOMPARE(rig.source()->stops(), 1);
}

void TestScanScanner::codeInViewIsReadOnce_data()
{
    QTest::addColumn<Scenes>("scenes");
    QTest::addColumn<QStringList>("read");
    const QString a = QStringLiteral("KM26030003");
    const QString b = QStringLiteral("KM26030001");
    const QString c = QStringLiteral("SJ30100001");
    // A single empty string gives frames in which no code is seen.
    const QStringList none{QString()};
    // Number of frames without a code after which a code counts as gone from view.
    const int gone = ZRScanner::kFramesToLeaveView;
    // 33 ms a frame: 88 frames end before the 3 s, 100 after them.
    QTest::newRow("held for under 3 s") << Scenes{{{a}, 88}} << QStringList{a};
    QTest::newRow("held past 3 s") << Scenes{{{a}, 100}} << QStringList{a, a};
    QTest::newRow("taken away and shown again")
        << Scenes{{{a}, 5}, {none, gone}, {{a}, 3}} << QStringList{a, a};
    // One frame short of leaving view, so the code is still the one already read.
    QTest::newRow("out of sight for fewer frames")
        << Scenes{{{a}, 5}, {none, gone - 1}, {{a}, 3}} << QStringList{a};
    // A four-frame cycle with one miss; a single missed frame does not count as leaving view.
    QTest::newRow("missed in one frame of four")
        << Scenes{{{a, a, a, QString()}, 88}} << QStringList{a};
    QTest::newRow("another code") << Scenes{{{a}, 5}, {{b}, 3}} << QStringList{a, b};
    QTest::newRow("the first code back within a few frames")
        << Scenes{{{a}, 5}, {{b}, 3}, {{a}, 3}} << QStringList{a, b};
    QTest::newRow("the first code back after it left view")
        << Scenes{{{a}, 5}, {{b}, gone}, {{a}, 3}} << QStringList{a, b, a};
    QTest::newRow("two codes in turn") << Scenes{{{a, b}, 88}} << QStringList{a, b};
    QTest::newRow("three codes in turn") << Scenes{{{a, b, c}, 88}} << QStringList{a, b, c};
    // The first frame after the 3 s shows a; its start holds both again.
    QTest::newRow("two codes in turn for 5 s") << Scenes{{{a, b}, 150}} << QStringList{a, b, a};
    QTest::newRow("one of two codes taken away")
        << Scenes{{{a, b}, 10}, {{b}, gone}, {{a, b}, 3}} << QStringList{a, b, a};
    QStringList hand;
    // kHeldCodes + 1 codes, named KM2603 plus a four-digit index, so i = 7 gives KM26030007.
    for (int i = 0; i <= ZRScanner::kHeldCodes; ++i)
        hand << QStringLiteral("KM2603%1").arg(i, 4, 10, QLatin1Char('0'));
    // Each code is shown twice over 2 * size frames; with one more code than are held, each comes
    // back as new and is read twice.
    QTest::newRow("more codes in turn than are held")
        << Scenes{{hand, 2 * int(hand.size())}} << hand + hand;
}

// Codes held before the camera while scanning starts again after every
// code, as the gates do: each read once, not at every frame.
void TestScanScanner::codeInViewIsReadOnce()
{
    // Scenes are played in order, each lasting its frame count at the fake camera's interval.
    QFETCH(Scenes, scenes);
    QFETCH(QStringList, read);
    Rig rig;
    ZRScanner *scanner = rig.make();
    QStringList codes;
    // Restarting from inside the result handler mirrors a gate; the scanner is the context object,
    // so the lambda runs only while it exists.
    QObject::connect(scanner, &ZRScanner::scanSuccessResult, scanner,
                     [&codes, scanner](const QString &code) {
                         codes << code;
                         scanner->startScanning();
                     });
    scanner->startScanning();
    for (const Scene &scene : scenes) {
        rig.camera.holdCodes(scanner, scene.codes);
        rig.camera.watch(scanner, scene.frames * FakeFrameSource::FrameIntervalMs);
    }
    QCOMPARE(codes, read);
    // The handler restarts after every code, so scanning is still on at the end.
    QCOMPARE(scanner->status(), Status::ZRScannerStatusScanning);
}

// After a code stops scanning, a new frame yields nothing until startScanning() starts the camera
// again.
void TestScanScanner::eachStartReadsTheNextCode()
{
    Rig rig;
    rig.make()->startScanning();
    QSignalSpy codes(rig.scanner.get(), &ZRScanner::scanSuccessResult);
    QVERIFY(rig.camera.showCode(rig.scanner.get(), QStringLiteral("A-1")));
    // Stopped by the code: another frame gives nothing.
    QVERIFY(!rig.camera.showCode(rig.scanner.get(), QStringLiteral("B-2")));
    rig.scanner->startScanning();
    QVERIFY(rig.source()->isActive());
    QVERIFY(
        rig.camera.showCode(rig.scanner.get(), QStringLiteral("6901234567892"), CodeFormat::EAN13));
    QCOMPARE(codes.count(), 2);
    QCOMPARE(codes.at(0).at(0).toString(), QStringLiteral("A-1"));
    QCOMPARE(codes.at(1).at(0).toString(), QStringLiteral("6901234567892"));
}

// An empty recognized string must neither emit a result nor stop scanning or the camera.
void TestScanScanner::emptyCodeIsIgnored()
{
    Rig rig;
    rig.make()->startScanning();
    QSignalSpy codes(rig.scanner.get(), &ZRScanner::scanSuccessResult);
    // The recognizer's signal is emitted directly, bypassing the fake camera.
    emit rig.scanner->recognizer()->recognized(QString());
    rig.ui.advance(0);
    QCOMPARE(codes.count(), 0);
    QCOMPARE(rig.scanner->status(), Status::ZRScannerStatusScanning);
    QVERIFY(rig.source()->isActive());
}

// A code reaching the scanner while Ready, before any start, or after a stop is dropped.
void TestScanScanner::codesWhileNotScanningAreDropped()
{
    Rig rig;
    rig.make();
    QSignalSpy codes(rig.scanner.get(), &ZRScanner::scanSuccessResult);
    // A code of a frame that was in flight when scanning stopped.
    emit rig.scanner->recognizer()->recognized(QStringLiteral("late"));
    rig.scanner->startScanning();
    rig.scanner->stopScanning();
    emit rig.scanner->recognizer()->recognized(QStringLiteral("late"));
    // Lets any queued delivery run before counting.
    rig.ui.advance(0);
    QCOMPARE(codes.count(), 0);
    QCOMPARE(rig.scanner->status(), Status::ZRScannerStatusStopped);
}

// Repeated calls change nothing: one status change and one camera start or stop each.
void TestScanScanner::secondStartOrStopDoesNothing()
{
    Rig rig;
    rig.make();
    QSignalSpy changes(rig.scanner.get(), &ZRScanner::scannerDidSessionStatusChanged);
    rig.scanner->startScanning();
    rig.scanner->startScanning();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(rig.source()->starts(), 1);
    rig.scanner->stopScanning();
    rig.scanner->stopScanning();
    QCOMPARE(changes.count(), 2);
    QCOMPARE(rig.source()->stops(), 1);
    QCOMPARE(changes.at(0).at(0).value<Status>(), Status::ZRScannerStatusScanning);
    QCOMPARE(changes.at(1).at(0).value<Status>(), Status::ZRScannerStatusStopped);
}

// Rows: started before the set-up turn, and started after a set-up that failed for want of a
// camera.
void TestScanScanner::startActsOnlyFromReadyOrStopped_data()
{
    QTest::addColumn<bool>("cameraPresent");
    QTest::addColumn<bool>("setUp");
    QTest::addColumn<Status>("status");
    QTest::newRow("before the set-up") << true << false << Status::ZRScannerStatusNew;
    QTest::newRow("set-up failed") << false << true << Status::ZRScannerStatusSetupFailed;
}

// Start and stop before or after a failed set-up leave the status as it was; when the set-up
// simply had not run, it still completes afterwards and scanning can start.
void TestScanScanner::startActsOnlyFromReadyOrStopped()
{
    QFETCH(bool, cameraPresent);
    QFETCH(bool, setUp);
    QFETCH(Status, status);
    Rig rig;
    rig.media.frames().setCameraPresent(cameraPresent);
    rig.scanner = std::make_unique<ZRScanner>();
    if (setUp)
        rig.ui.advance(0);
    rig.scanner->startScanning();
    QCOMPARE(rig.scanner->status(), status);
    // Stopping keeps the reason too: a stop before the set-up would otherwise
    // leave a scanner that never sets up.
    rig.scanner->stopScanning();
    QCOMPARE(rig.scanner->status(), status);
    // For the "before the set-up" row this runs the delayed set-up, which must still reach Ready.
    rig.ui.advance(0);
    if (!setUp) {
        QCOMPARE(rig.scanner->status(), Status::ZRScannerStatusReady);
        rig.scanner->startScanning();
        QVERIFY(rig.source()->isActive());
    }
}

// An empty list given to setMetadataObjectTypes restores the defaults, on the scanner and its
// recognizer.
void TestScanScanner::codeLists()
{
    Rig rig;
    ZRScanner *scanner = rig.make();
    const platform::CodeFormats defaults = platform::defaultCodeFormats();
    QCOMPARE(scanner->metadataObjectTypes(), defaults);
    QCOMPARE(scanner->recognizer()->formats(), defaults);
    scanner->setMetadataObjectTypes({CodeFormat::Code128});
    QCOMPARE(scanner->recognizer()->formats(), platform::CodeFormats{CodeFormat::Code128});
    scanner->setMetadataObjectTypes({});
    QCOMPARE(scanner->metadataObjectTypes(), defaults);
    QCOMPARE(scanner->recognizer()->formats(), defaults);
}

// A list set before the set-up runs, and again from inside its success signal, must be the one in
// force afterwards.
void TestScanScanner::listHandedOverBeforeSetUpIsUsed()
{
    Rig rig;
    rig.scanner = std::make_unique<ZRScanner>();
    rig.scanner->setMetadataObjectTypes({CodeFormat::EAN13, CodeFormat::Code39});
    // And once more during the set-up, as the screens do.
    QObject::connect(
        rig.scanner.get(), &ZRScanner::scannerDidAddMetadataOutputSucceed, rig.scanner.get(),
        [&rig] {
            rig.scanner->setMetadataObjectTypes({CodeFormat::EAN13, CodeFormat::Code39});
        });
    rig.ui.advance(0);
    const platform::CodeFormats expected{CodeFormat::EAN13, CodeFormat::Code39};
    QCOMPARE(rig.scanner->metadataObjectTypes(), expected);
    QCOMPARE(rig.scanner->recognizer()->formats(), expected);
}

void TestScanScanner::barCodeListRefusesQrCodes()
{
    Rig rig;
    rig.make()->setMetadataObjectTypes({CodeFormat::EAN13, CodeFormat::EAN8, CodeFormat::Code128,
                                        CodeFormat::Code39, CodeFormat::Code93});
    rig.scanner->startScanning();
    QSignalSpy codes(rig.scanner.get(), &ZRScanner::scanSuccessResult);
    // A QR code outside the list gives no result over three frames; the same text as Code128 gives
    // one.
    QVERIFY(rig.camera.showCode(rig.scanner.get(), QStringLiteral("K-77"), CodeFormat::QRCode, 3));
    QCOMPARE(codes.count(), 0);
    QVERIFY(rig.camera.showCode(rig.scanner.get(), QStringLiteral("K-77"), CodeFormat::Code128));
    QCOMPARE(codes.count(), 1);
}

// One brightness signal per frame: a dark frame of luma 10 gives a negative value, a bright one of
// 200 a positive one.
void TestScanScanner::brightnessOfEveryFrame()
{
    Rig rig;
    rig.make()->startScanning();
    QSignalSpy brightness(rig.scanner.get(), &ZRScanner::scannerDidCaptureBrightnessSensitive);
    rig.camera.showBrightness(rig.scanner.get(), 10);
    rig.camera.showBrightness(rig.scanner.get(), 200);
    QCOMPARE(brightness.count(), 2);
    QVERIFY(brightness.at(0).at(0).toDouble() < 0);
    QVERIFY(brightness.at(1).at(0).toDouble() > 0);
}

void TestScanScanner::torchGoesToTheCamera()
{
    Rig rig;
    rig.make();
    // The torch flag is set after make(), so it is read when setTorchMode() is called; 1 requests
    // on, 0 off.
    rig.source()->setHasTorch(true);
    rig.scanner->setTorchMode(1);
    QCOMPARE(rig.source()->torchRequests(), QList<bool>{true});
    rig.scanner->setTorchMode(0);
    QCOMPARE(rig.source()->torchRequests(), (QList<bool>{true, false}));

    Rig noTorch;
    noTorch.make();
    noTorch.source()->setHasTorch(false);
    // A camera without a torch receives no request.
    noTorch.scanner->setTorchMode(1);
    QVERIFY(noTorch.source()->torchRequests().isEmpty());

    // No camera: nothing to switch, nothing breaks.
    Rig none;
    none.media.frames().setCameraPresent(false);
    // Only checks that setting the torch with no source does not fail.
    none.make()->setTorchMode(1);
}

void TestScanScanner::previewPaintsTheLatestFrameOnce()
{
    Rig rig;
    rig.make()->startScanning();
    // previewLayer() returns the same view on each call.
    ZRCameraPreviewView *preview = rig.scanner->previewLayer();
    QCOMPARE(rig.scanner->previewLayer(), preview);
    preview->setFrame(QRectF(0, 0, 90, 160));
    // Three frames arrive before any paint; only the latest is converted, once, at the render.
    for (int luma : {40, 80, 120})
        rig.source()->push(SyntheticFrames::blank(luma, QSize(160, 90)));
    QImage image(90, 160, QImage::Format_RGB32);
    preview->render(&image);
    // A second render with no new frame must not convert again.
    QCOMPARE(preview->conversions(), 1);
    // The latest frame shows, aspect-fill: a grey picture without black bars.
    QVERIFY(qAbs(qGray(image.pixel(45, 80)) - 120) <= 6);
    QVERIFY(qAbs(qGray(image.pixel(2, 2)) - 120) <= 6);
    preview->render(&image);
    QCOMPARE(preview->conversions(), 1);

    // 1280 x 720 into 375 x 667: the view is narrower, so the full height is kept and the width is
    // 720 * 375 / 667, about 404.8, centred on 640, giving a left edge near 437.6.
    QCOMPARE(ZRCameraPreviewView::aspectFillSourceRect(QSizeF(1280, 720), QSizeF(375, 667)),
             QRectF(640 - 720 * 375.0 / 667 / 2, 0, 720 * 375.0 / 667, 720));
}

// The picture is made at the next turn of the event loop rather than at the
// paint, which Qt holds back a few milliseconds: about as long as the
// recognizer takes over the same frame, whose code would wait for it.
void TestScanScanner::previewMakesThePictureBeforeThePaint()
{
    Rig rig;
    rig.make()->startScanning();
    ZRCameraPreviewView *preview = rig.scanner->previewLayer();
    preview->setFrame(QRectF(0, 0, 90, 160));
    rig.ui.window()->addSubview(preview, ui::Window::Layer::Overlay);
    for (int luma : {40, 120})
        rig.source()->push(SyntheticFrames::blank(luma, QSize(160, 90)));
    // Delivers the queued meta-call that makes the picture, without painting; only the later frame
    // of luma 120 is converted.
    QCoreApplication::sendPostedEvents(preview, QEvent::MetaCall);
    QCOMPARE(preview->conversions(), 1);
    QVERIFY(qAbs(qGray(preview->picture().pixel(45, 80)) - 120) <= 6);
    QImage image(90, 160, QImage::Format_RGB32);
    preview->render(&image);
    // The paint uses the picture already made, so the conversion count stays at 1.
    QCOMPARE(preview->conversions(), 1);
    QVERIFY(qAbs(qGray(image.pixel(45, 80)) - 120) <= 6);
}

void TestScanScanner::previewPaintsFromTheFramesOwnPlanes_data()
{
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    QTest::addColumn<Qt::Orientation>("across");
    // Packed, semi-planar, planar and RGB formats, each with bands across and down.
    const QList<std::pair<const char *, QVideoFrameFormat::PixelFormat>> formats{
        {"YUYV", QVideoFrameFormat::Format_YUYV},     {"UYVY", QVideoFrameFormat::Format_UYVY},
        {"NV12", QVideoFrameFormat::Format_NV12},     {"NV21", QVideoFrameFormat::Format_NV21},
        {"I420", QVideoFrameFormat::Format_YUV420P},  {"YV12", QVideoFrameFormat::Format_YV12},
        {"BGRX", QVideoFrameFormat::Format_BGRX8888},
    };
    for (const auto &[name, format] : formats) {
        QTest::addRow("%s, bands side by side", name) << format << Qt::Horizontal;
        QTest::addRow("%s, bands one above another", name) << format << Qt::Vertical;
    }
}

// A camera frame becomes a picture of the view's own size, made from its
// planes: Qt's own conversion would bring up a GPU stack and leave a
// full-size copy inside the frame, at every frame.
void TestScanScanner::previewPaintsFromTheFramesOwnPlanes()
{
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    QFETCH(Qt::Orientation, across);
    Rig rig;
    rig.make()->startScanning();
    ZRCameraPreviewView *preview = rig.scanner->previewLayer();
    preview->setFrame(QRectF(0, 0, 200, 100));
    // 16:9 in a 2:1 view: the frame's top and bottom are cut off, not its sides.
    const QVideoFrame frame = SyntheticFrames::fromImage(colourBands({640, 360}, across), format);
    QVERIFY(frame.isValid());
    // Compared after the render, so any toImage() call the preview makes for this frame would
    // show.
    const int callsBefore = g_toImageCalls;
    rig.source()->push(frame);
    QImage shown(200, 100, QImage::Format_RGB32);
    // Filled black first, so an area the preview did not paint would fail the colour checks.
    shown.fill(Qt::black);
    preview->render(&shown);
    QCOMPARE(g_toImageCalls - callsBefore, 0);
    QCOMPARE(preview->picture().size(), QSize(200, 100));
    // Frame rows 20 to 340 show: its bands of 90 rows become 22, 28, 28 and
    // 22 rows of the view.
    const QList<QPoint> bandCentres =
        across == Qt::Horizontal ? QList<QPoint>{{25, 50}, {75, 50}, {125, 50}, {175, 50}}
                                 : QList<QPoint>{{100, 10}, {100, 36}, {100, 64}, {100, 90}};
    for (int band = 0; band < 4; ++band) {
        const QRgb painted = shown.pixel(bandCentres.at(band));
        QVERIFY2(near(painted, g_bandColours.at(band), 12),
                 qPrintable(QStringLiteral("band %1: %2").arg(band).arg(painted, 8, 16)));
    }
    // The first and the last band reach the view's edges.
    QVERIFY(near(shown.pixel(0, 0), Qt::red, 12));
    // The corners check that the crop and scaling leave no border.
    QVERIFY(near(shown.pixel(199, 99), Qt::white, 12));
}

void TestScanScanner::previewShowsThePixelUnderEachPixel_data()
{
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    QTest::addColumn<bool>("videoRange");
    QTest::addColumn<QSize>("frameSize");
    const QList<std::pair<const char *, QVideoFrameFormat::PixelFormat>> formats{
        {"YUYV", QVideoFrameFormat::Format_YUYV},    {"UYVY", QVideoFrameFormat::Format_UYVY},
        {"NV12", QVideoFrameFormat::Format_NV12},    {"NV21", QVideoFrameFormat::Format_NV21},
        {"I420", QVideoFrameFormat::Format_YUV420P}, {"YV12", QVideoFrameFormat::Format_YV12},
        {"Y8", QVideoFrameFormat::Format_Y8},        {"Y16", QVideoFrameFormat::Format_Y16},
    };
    for (const auto &[name, format] : formats) {
        // One frame larger than the view, scaled down, and one smaller, scaled up.
        QTest::addRow("%s, frame larger than the view", name) << format << false << QSize(640, 360);
        QTest::addRow("%s, frame smaller than the view", name) << format << false << QSize(96, 54);
    }
    // The video-range row builds its own NV12 frame, so the format column only labels it.
    QTest::newRow("NV12 of video range")
        << QVideoFrameFormat::Format_NV12 << true << QSize(640, 360);
}

// Each pixel of the picture shows the frame pixel under its centre, the
// frame cropped to the view's shape, scaled up or down; in a view whose
// width is no multiple of anything.
void TestScanScanner::previewShowsThePixelUnderEachPixel()
{
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    QFETCH(bool, videoRange);
    QFETCH(QSize, frameSize);
    // 75 x 133 points; the 640 x 360 crop keeps full height and is 360 * 75 / 133, about 203.0,
    // wide, from about x = 218.5.
    const QSize viewSize(75, 133);
    Rig rig;
    rig.make()->startScanning();
    ZRCameraPreviewView *preview = rig.scanner->previewLayer();
    preview->setFrame(QRectF(QPointF(), QSizeF(viewSize)));
    const QImage pattern = greyPattern(frameSize);
    rig.source()->push(videoRange ? videoRangeFrame(pattern)
                                  : SyntheticFrames::fromImage(pattern, format));
    QImage shown(viewSize, QImage::Format_RGB32);
    preview->render(&shown);

    const QRectF crop = ZRCameraPreviewView::aspectFillSourceRect(frameSize, viewSize);
    QStringList wrong;
    for (int y = 0; y < viewSize.height(); ++y) {
        // For the 640 x 360 frame, y = 0 gives int(0.5 * 360 / 133) = 1 and x = 0 gives int(218.5
        // + 0.5 * 203.0 / 75) = 219.
        const int row = int(crop.top() + (y + 0.5) * crop.height() / viewSize.height());
        for (int x = 0; x < viewSize.width(); ++x) {
            const int column = int(crop.left() + (x + 0.5) * crop.width() / viewSize.width());
            // qGray of a grey pixel times 0x010101 puts the same level into red, green and blue.
            const QColor expected = QColor::fromRgb(qGray(pattern.pixel(column, row)) * 0x010101);
            // Video range has fewer steps: one more of rounding.
            if (!near(shown.pixel(x, y), expected, videoRange ? 3 : 2))
                wrong << QStringLiteral("(%1, %2)").arg(x).arg(y);
        }
    }
    // Only the first ten wrong positions are reported.
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 10).join(u' ')));
}

QTEST_MAIN(TestScanScanner)
#include "tst_scan_scanner.moc"
