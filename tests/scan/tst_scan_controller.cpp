/*
 * Tests ZRScanController, the scan screen, by pushing it onto a navigation stack over a fake
 * camera and checking what it does. The checks cover how a code type becomes the format list on
 * the screen, the scanner and the recognizer, how a recognized code reaches scannedHandle and
 * stops the scanner, and how brightness reports and taps drive the torch button and its tip. They
 * also cover which alert shows for a refused permission or a missing camera, and how showing,
 * leaving and coming back start and stop the camera and set and restore app-wide state. Each test
 * builds a fresh Rig. After each navigation change it calls world.advance(0) before asserting,
 * then reads results from the scanner, the fake frame source and the fake UI.
 */
#include "ZRScanController.h"
#include "ZRScanPreviewView.h"

#include "AppTestWorld.h"
#include "FakeMedia.h"
#include "ScanTestRig.h"

#include "Application.h"
#include "Button.h"
#include "CodeRecognizer.h"
#include "Label.h"
#include "NavigationController.h"
#include "UiDriver.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using platform::CameraPermission;
using platform::CodeFormat;
using Status = ZRScannerStatus;

// The data columns in cameraAlerts carry this enum, and QTest can only hold column types that are
// registered as metatypes.
Q_DECLARE_METATYPE(CameraPermission::Status)

namespace {

// A navigation stack with a plain first screen, over the fake camera.
struct Rig
{
    // Holds the fake UI root, the media fakes (permission and frames) and the clock that the tests
    // advance.
    AppTestWorld world;
    ScanTestRig camera;
    ui::NavigationController *navigation = nullptr;
    // A QPointer, so backPopsOrDismisses can see that the screen was destroyed once it left the
    // stack.
    QPointer<ZRScanController> screen;

    // The plain first screen gives a push something to pop back to, which is why the stack holds
    // one controller after leaving.
    Rig()
    {
        auto *first = new ui::ViewController;
        first->setTitle(QStringLiteral("首页"));
        navigation = new ui::NavigationController(first);
        world.ui.setRoot(navigation);
    }
    // Pushes without animation, so the navigation stack then holds the screen. Without a pushed
    // screen, screen stays null and scanner() must not be called.
    ZRScanController *open(ZRScanController *scan = new ZRScanController)
    {
        screen = scan;
        navigation->pushViewController(scan, false);
        world.advance(0);
        return scan;
    }
    // Valid only while screen is alive; it dereferences the QPointer without a check.
    ZRScanner *scanner() const { return screen->scanner(); }
    // The torch counts as shown only when both the button and its tip label are visible; one alone
    // is not enough.
    bool torchShows() const
    {
        return !screen->flashButton()->isHidden() && !screen->flashTipLabel()->isHidden();
    }
};

} // namespace

class TestScanController : public QObject
{
    Q_OBJECT

private slots:
    void codeTypeLists_data();
    void codeTypeLists();
    void codeTypeBeforeAndAfterLoading();
    void codeGoesToScannedHandleOnce();
    void torchButtonFollowsBrightness_data();
    void torchButtonFollowsBrightness();
    void darkPictureShowsTheTorch();
    void torchButtonSwitchesTheTorch();
    void cameraAlerts_data();
    void cameraAlerts();
    void refusalAnsweredWhileShownAlertsAtOnce();
    void cameraRunsOnlyWhileShown();
    void leavingRestoresAndComingBackScansAgain();
    void backPopsOrDismisses();
    void topBar();
    void longTitleEndsBeforeTheBackButton_data();
    void longTitleEndsBeforeTheBackButton();
};

// Row 7 uses a value past the named types and expects the same combined list as row 2. The
// bar-code list keeps this order, and QR comes first in the combined one.
void TestScanController::codeTypeLists_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<platform::CodeFormats>("formats");
    const platform::CodeFormats bars = {CodeFormat::EAN13, CodeFormat::EAN8, CodeFormat::Code128,
                                        CodeFormat::Code39, CodeFormat::Code93};
    QTest::newRow("0: QR codes") << qint64(0) << platform::CodeFormats{CodeFormat::QRCode};
    QTest::newRow("1: bar codes") << qint64(1) << bars;
    QTest::newRow("2: both") << qint64(2) << platform::CodeFormats{CodeFormat::QRCode} + bars;
    QTest::newRow("7: both") << qint64(7) << platform::CodeFormats{CodeFormat::QRCode} + bars;
}

void TestScanController::codeTypeLists()
{
    QFETCH(qint64, type);
    QFETCH(platform::CodeFormats, formats);
    // Checks the static mapping first, then that the same list lands on the controller, the
    // scanner and the recognizer when the type is set before loading.
    QCOMPARE(ZRScanController::codeFormatsForType(ZRScanCodeType(type)), formats);

    Rig rig;
    auto *screen = new ZRScanController;
    screen->setScanCodeType(ZRScanCodeType(type));
    rig.open(screen);
    QCOMPARE(screen->metadataObjectTypes(), formats);
    QCOMPARE(rig.scanner()->metadataObjectTypes(), formats);
    QCOMPARE(rig.scanner()->recognizer()->formats(), formats);
}

void TestScanController::codeTypeBeforeAndAfterLoading()
{
    Rig rig;
    ZRScanController *screen = rig.open();
    // The default type, with no setter call, is ZRScanCodeTypeAll.
    QCOMPARE(screen->scanCodeType(), ZRScanCodeType::ZRScanCodeTypeAll);
    // After loading the list reaches the scanner at once; a QR code is then refused.
    screen->setScanCodeType(ZRScanCodeType::ZRScanCodeTypeBarCode);
    QCOMPARE(rig.scanner()->recognizer()->formats(),
             ZRScanController::codeFormatsForType(ZRScanCodeType::ZRScanCodeTypeBarCode));
    QSignalSpy codes(screen, &ZRScanController::scannedHandle);
    // Only bar formats are listed now, so a QR code shown to the camera yields no signal.
    QVERIFY(rig.camera.showCode(screen, QStringLiteral("Q-1"), CodeFormat::QRCode, 2));
    QCOMPARE(codes.count(), 0);
    // The same type again hands nothing over: a list set on the scanner stays.
    rig.scanner()->setMetadataObjectTypes({CodeFormat::Code93});
    screen->setScanCodeType(ZRScanCodeType::ZRScanCodeTypeBarCode);
    QCOMPARE(rig.scanner()->metadataObjectTypes(), platform::CodeFormats{CodeFormat::Code93});
    // An empty list means the list of the current type.
    screen->setMetadataObjectTypes({});
    QCOMPARE(rig.scanner()->metadataObjectTypes(),
             ZRScanController::codeFormatsForType(ZRScanCodeType::ZRScanCodeTypeBarCode));
}

void TestScanController::codeGoesToScannedHandleOnce()
{
    Rig rig;
    ZRScanController *screen = rig.open();
    // The scanner runs as soon as the pushed screen appears.
    QCOMPARE(rig.scanner()->status(), Status::ZRScannerStatusScanning);
    QSignalSpy codes(screen, &ZRScanController::scannedHandle);
    QVERIFY(rig.camera.showCode(screen, QStringLiteral("KM2024-88"), CodeFormat::QRCode, 5));
    QCOMPARE(codes.count(), 1);
    // The first signal argument is the recognized text, unchanged.
    QCOMPARE(codes.at(0).at(0).toString(), QStringLiteral("KM2024-88"));
    // After one code the scanner stops, which is why only one signal arrives.
    QCOMPARE(rig.scanner()->status(), Status::ZRScannerStatusStopped);
}

void TestScanController::torchButtonFollowsBrightness_data()
{
    QTest::addColumn<bool>("scanning");
    QTest::addColumn<bool>("sensitive");
    QTest::addColumn<QList<double>>("brightness");
    QTest::addColumn<bool>("shows");
    // The threshold sits below zero: 0 counts as bright and -0.1 as dark. In rows with several
    // values, only the last one decides, so dark then 0.4 hides the button.
    QTest::newRow("0 is bright") << true << true << QList<double>{0} << false;
    QTest::newRow("-0.1 is dark") << true << true << QList<double>{-0.1} << true;
    QTest::newRow("dark, then bright") << true << true << QList<double>{-0.1, 0.4} << false;
    QTest::newRow("bright, dark, dark") << true << true << QList<double>{2, -3, -1} << true;
    // The button shows only while scanning and with brightness following on; either one missing
    // keeps it hidden even for a dark value.
    QTest::newRow("before scanning") << false << true << QList<double>{-0.1} << false;
    QTest::newRow("not following") << true << false << QList<double>{-0.1} << false;
}

void TestScanController::torchButtonFollowsBrightness()
{
    QFETCH(bool, scanning);
    QFETCH(bool, sensitive);
    QFETCH(QList<double>, brightness);
    QFETCH(bool, shows);
    Rig rig;
    auto *screen = new ZRScanController;
    screen->setEnableBrightnessSensitive(sensitive);
    if (scanning) {
        rig.open(screen);
    } else {
        // Loaded but not shown: set up (Ready), not scanning.
        rig.screen = screen;
        // Calling view() loads the screen without showing it, so the scanner is set up but not
        // started.
        screen->view();
        rig.world.advance(0);
        QCOMPARE(screen->scanner()->status(), Status::ZRScannerStatusReady);
    }
    for (double value : brightness)
        emit screen->scanner()->scannerDidCaptureBrightnessSensitive(value);
    QCOMPARE(rig.torchShows(), shows);
    if (shows)
        QCOMPARE(screen->flashTipLabel()->text(), QStringLiteral("轻触照亮"));
    // This screen was never pushed, so no navigation stack owns it and the test must delete it.
    if (!scanning)
        delete screen;
}

void TestScanController::darkPictureShowsTheTorch()
{
    Rig rig;
    ZRScanController *screen = rig.open();
    // Here the fake camera's picture is dark (12) rather than the signal being emitted directly,
    // so the brightness path from the frames is exercised too.
    rig.camera.showBrightness(screen, 12);
    QVERIFY(rig.torchShows());
    QCOMPARE(textOf(screen->flashTipLabel()), QStringLiteral("轻触照亮"));
    // Placed over the bottom of the crop.
    const QRectF crop = screen->preivewView()->getScanCropRect();
    // Layout: the button's bottom sits 40 points above the crop's bottom and it is centred on the
    // view, while the tip's bottom sits 20 points above the crop's bottom.
    QCOMPARE(screen->flashButton()->frame().bottom(), crop.bottom() - 40);
    QCOMPARE(screen->flashButton()->center().x(), screen->view()->bounds().center().x());
    QCOMPARE(screen->flashTipLabel()->frame().bottom(), crop.bottom() - 20);
    // A bright picture (230) hides both the button and the tip again.
    rig.camera.showBrightness(screen, 230);
    QVERIFY(!rig.torchShows());
}

void TestScanController::torchButtonSwitchesTheTorch()
{
    Rig rig;
    ZRScanController *screen = rig.open();
    FakeFrameSource *source = ScanTestRig::sourceOf(rig.scanner());
    // Without a torch on the fake source, a tap would have nothing to switch.
    source->setHasTorch(true);
    // -1 is dark, which makes the button appear so it can be tapped.
    emit rig.scanner()->scannerDidCaptureBrightnessSensitive(-1);
    QVERIFY(tap(screen->flashButton()));
    QVERIFY(screen->flashButton()->isSelected());
    QVERIFY(source->torchOn());
    // The button's selected state and the tip text track whether the torch is on.
    QCOMPARE(screen->flashTipLabel()->text(), QStringLiteral("轻触关闭"));
    // Lit by the torch, the picture turns bright: the button stays.
    emit rig.scanner()->scannerDidCaptureBrightnessSensitive(1.5);
    QVERIFY(rig.torchShows());
    // A second tap turns the torch off and puts the first tip text back.
    QVERIFY(tap(screen->flashButton()));
    QVERIFY(!source->torchOn());
    QCOMPARE(screen->flashTipLabel()->text(), QStringLiteral("轻触照亮"));
}

void TestScanController::cameraAlerts_data()
{
    QTest::addColumn<CameraPermission::Status>("permission");
    QTest::addColumn<bool>("cameraPresent");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("button");
    // Denied and restricted give the same alert. The message includes the display name that
    // cameraAlerts sets before opening the screen.
    QTest::newRow("denied") << CameraPermission::Status::Denied << true
                            << QStringLiteral("相机被禁用")
                            << QStringLiteral(
                                   "请在iPhone的\"设置-隐私-相机\"中允许索凡测试访问你的相机")
                            << QStringLiteral("确定");
    QTest::newRow("restricted") << CameraPermission::Status::Restricted << true
                                << QStringLiteral("相机被禁用")
                                << QStringLiteral(
                                       "请在iPhone的\"设置-隐私-相机\"中允许索凡测试访问你的相机")
                                << QStringLiteral("确定");
    // A present permission with no camera gets a different title and an empty message.
    QTest::newRow("no camera") << CameraPermission::Status::Authorized << false
                               << QStringLiteral("无法捕获图像") << QString()
                               << QStringLiteral("确定");
}

void TestScanController::cameraAlerts()
{
    QFETCH(CameraPermission::Status, permission);
    QFETCH(bool, cameraPresent);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, button);
    // Set before opening, because the alert message is built from the application's display name.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("索凡测试"));
    Rig rig;
    rig.world.media.permission().setStatus(permission);
    rig.world.media.frames().setCameraPresent(cameraPresent);
    rig.open();
    ui::SystemAlert *alert = currentAlert();
    QVERIFY(alert);
    QCOMPARE(alert->title(), title);
    QCOMPARE(alert->message(), message);
    // Each alert has exactly one button.
    QCOMPARE(alert->buttonTitles(), QStringList{button});
    QVERIFY(answerAlert(button));
    // Answering may close the alert through queued work, so the clock is advanced before checking.
    rig.world.advance(0);
    QVERIFY(!currentAlert());
    // Nothing opens: there is no settings page to go to.
    QVERIFY(rig.world.ui.urls().opened().isEmpty());

    // Shown again each time the screen comes back, and only then.
    auto *next = new ui::ViewController;
    rig.navigation->pushViewController(next, false);
    rig.world.advance(0);
    // The alert is tied to the scan screen appearing: it stays away while another screen covers it
    // and returns after the pop.
    QVERIFY(!currentAlert());
    rig.navigation->popViewController(false);
    rig.world.advance(0);
    QVERIFY(currentAlert());
    QCOMPARE(currentAlert()->title(), title);
}

void TestScanController::refusalAnsweredWhileShownAlertsAtOnce()
{
    Rig rig;
    // NotDetermined means the permission question is still open, so no alert can show yet.
    rig.world.media.permission().setStatus(CameraPermission::Status::NotDetermined);
    rig.open();
    QVERIFY(!currentAlert());
    // A refusal that arrives while the screen is visible raises the alert without the screen
    // reappearing, and it leaves the scanner Unauthorized.
    QVERIFY(rig.world.media.permission().answer(false));
    rig.world.advance(0);
    QVERIFY(currentAlert());
    QCOMPARE(currentAlert()->title(), QStringLiteral("相机被禁用"));
    QCOMPARE(rig.scanner()->status(), Status::ZRScannerStatusUnauthorized);
}

void TestScanController::cameraRunsOnlyWhileShown()
{
    Rig rig;
    auto *screen = new ZRScanController;
    // Loads the view without a Rig push, so rig.screen stays null until open(screen).
    screen->view();
    rig.world.advance(0);
    // Set up before it shows: ready, the camera off.
    QCOMPARE(screen->scanner()->status(), Status::ZRScannerStatusReady);
    // Setting up does not start the frame source; only appearing does.
    QVERIFY(!ScanTestRig::sourceOf(screen->scanner())->isActive());
    rig.open(screen);
    QCOMPARE(screen->scanner()->status(), Status::ZRScannerStatusScanning);
    QVERIFY(ScanTestRig::sourceOf(screen->scanner())->isActive());
}

void TestScanController::leavingRestoresAndComingBackScansAgain()
{
    Rig rig;
    // Application settings are process-wide, so the test sets a known baseline first instead of
    // relying on earlier tests.
    ui::Application::setIdleTimerDisabled(false);
    ui::Application::setStatusBarStyle(ui::StatusBarStyle::Default);
    QVERIFY(!rig.navigation->isNavigationBarHidden());
    ZRScanController *screen = rig.open();
    FakeFrameSource *source = ScanTestRig::sourceOf(rig.scanner());
    QVERIFY(ui::Application::isIdleTimerDisabled());
    QCOMPARE(ui::Application::statusBarStyle(), ui::StatusBarStyle::LightContent);
    QVERIFY(rig.navigation->isNavigationBarHidden());
    // The screen fills the whole 375 x 667 fake screen because the navigation bar is hidden.
    QCOMPARE(screen->view()->frame(), QRectF(0, 0, 375, 667));

    auto *next = new ui::ViewController;
    rig.navigation->pushViewController(next, false);
    rig.world.advance(0);
    // Covering the screen restores each app-wide setting it changed and stops both the scanner and
    // the frame source.
    QVERIFY(!ui::Application::isIdleTimerDisabled());
    QCOMPARE(ui::Application::statusBarStyle(), ui::StatusBarStyle::Default);
    QVERIFY(!rig.navigation->isNavigationBarHidden());
    QCOMPARE(rig.scanner()->status(), Status::ZRScannerStatusStopped);
    QVERIFY(!source->isActive());

    // Reappearing applies the settings again and restarts scanning.
    rig.navigation->popViewController(false);
    rig.world.advance(0);
    QVERIFY(ui::Application::isIdleTimerDisabled());
    QCOMPARE(ui::Application::statusBarStyle(), ui::StatusBarStyle::LightContent);
    QVERIFY(rig.navigation->isNavigationBarHidden());
    QCOMPARE(rig.scanner()->status(), Status::ZRScannerStatusScanning);
    QVERIFY(source->isActive());

    // After a code, leaving and coming back reads again.
    QSignalSpy codes(screen, &ZRScanController::scannedHandle);
    // A code stops the scanner, as codeGoesToScannedHandleOnce shows. The second code is only
    // delivered because leaving and coming back started the scanner again, giving two signals.
    QVERIFY(rig.camera.showCode(screen, QStringLiteral("one")));
    rig.navigation->pushViewController(new ui::ViewController, false);
    rig.world.advance(0);
    rig.navigation->popViewController(false);
    rig.world.advance(0);
    QVERIFY(rig.camera.showCode(screen, QStringLiteral("two")));
    QCOMPARE(codes.count(), 2);
}

void TestScanController::backPopsOrDismisses()
{
    {
        Rig rig;
        ZRScanController *screen = rig.open();
        // A pushed screen's back button pops it, and the pop destroys it, which the null QPointer
        // confirms.
        QVERIFY(tap(findByName(QStringLiteral("scanBackButton"), screen->view())));
        rig.world.advance(0);
        QCOMPARE(rig.navigation->viewControllers().size(), 1);
        QVERIFY(!rig.screen);
        // The navigation bar that the screen hid is shown again after the pop.
        QVERIFY(!rig.navigation->isNavigationBarHidden());
    }
    {
        Rig rig;
        auto *screen = new ZRScanController;
        rig.screen = screen;
        // A presented screen is not on the stack, so back has to dismiss it; the stack keeps only
        // the first screen.
        rig.navigation->topViewController()->presentViewController(screen, false);
        rig.world.advance(0);
        QCOMPARE(screen->scanner()->status(), Status::ZRScannerStatusScanning);
        QVERIFY(tap(findByName(QStringLiteral("scanBackButton"), screen->view())));
        rig.world.advance(0);
        QVERIFY(!rig.screen);
        QCOMPARE(rig.navigation->viewControllers().size(), 1);
    }
}

void TestScanController::topBar()
{
    Rig rig;
    auto *screen = new ZRScanController;
    // The default title, before any setter call.
    QCOMPARE(screen->topBarTitle(), QStringLiteral("扫一扫"));
    screen->setTopBarTitle(QStringLiteral("业主-检票口 A1"));
    rig.open(screen);
    QVERIFY(findByText(QStringLiteral("业主-检票口 A1"), screen->view()));
    // The title is read when the view is built, so setting it after opening does not change the
    // shown label.
    screen->setTopBarTitle(QStringLiteral("later"));
    QVERIFY(!findByText(QStringLiteral("later"), screen->view()));
    // The top bar spans the full width and is 64 points high.
    QCOMPARE(screen->topBarView()->frame(), QRectF(0, 0, 375, 64));
    // Bar, overlay and picture: the picture lies under the overlay.
    const QList<ui::View *> layers = screen->view()->subviews();
    // The checks compare sibling indices, where lower means drawn earlier, and so lower in the
    // stack.
    QVERIFY(layers.indexOf(screen->scanner()->previewLayer()) <
            layers.indexOf(screen->preivewView()));
    QVERIFY(layers.indexOf(screen->preivewView()) < layers.indexOf(screen->topBarView()));
    QCOMPARE(screen->preivewView()->frame(), QRectF(0, 0, 375, 667));
}

void TestScanController::longTitleEndsBeforeTheBackButton_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("cut");
    // The short title fits, while the long gate name must be shortened to keep clear of the back
    // button.
    QTest::newRow("short") << QStringLiteral("业主-检票口 A1") << false;
    QTest::newRow("long gate name")
        << QStringLiteral("业主-检票口 国际会展中心北广场东侧三号入口临时检票通道") << true;
}

// The title stays centred; a long one (a gate's name) ends in "…" as far
// from the right edge as the back button keeps it from the left one.
void TestScanController::longTitleEndsBeforeTheBackButton()
{
    // The label is found by its full text, so shortening must change only what is drawn, not the
    // label's text.
    QFETCH(QString, title);
    QFETCH(bool, cut);
    Rig rig;
    auto *screen = new ZRScanController;
    screen->setTopBarTitle(title);
    rig.open(screen);
    auto *label = qobject_cast<ui::Label *>(findByText(title, screen->view()));
    QVERIFY(label);
    ui::View *back = findByName(QStringLiteral("scanBackButton"), screen->view());
    QVERIFY(back);
    const QRectF titleFrame = label->frame();
    // The title must begin at or past the back button's right edge.
    QVERIFY2(titleFrame.left() >= back->frame().right(),
             qPrintable(QStringLiteral("title from %1, back button to %2")
                            .arg(titleFrame.left())
                            .arg(back->frame().right())));
    // It stays centred on the bar, at 187.5 across the 375-point width.
    QCOMPARE(titleFrame.center().x(), 375.0 / 2);
    // The natural width comes from an unbounded size request. The frame is narrower than that
    // exactly when the title was cut.
    const qreal natural = label->sizeThatFits(QSizeF(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)).width();
    QCOMPARE(titleFrame.width() < natural, cut);
}

QTEST_MAIN(TestScanController)
#include "tst_scan_controller.moc"
