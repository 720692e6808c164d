/*
 * The base camera screen. The constructor takes the default scan overlay. viewDidLoad makes the
 * ZRScanner, wires its signals, saves the app's idle-timer, navigation-bar and status-bar state,
 * and stacks the camera picture, the overlay and the top bar. viewWillAppear applies the screen's
 * settings, then starts scanning or shows an alert depending on the scanner's status;
 * viewWillDisappear stops scanning and puts back the saved state. The code formats are resolved
 * lazily from the scan code type and pushed to the scanner once it reports its output added, or
 * whenever they change. Read codes are re-emitted as scannedHandle.
 */
#include "ZRScanController.h"

#include "ZRCameraPreviewView.h"
#include "ZRScanPreviewView.h"

#include "Alerts.h"
#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "Logger.h"
#include "NavigationController.h"
#include "Screen.h"

#include <QGuiApplication>

namespace {
// Between the back button and the title.
constexpr qreal kTitleGap = 5;
} // namespace

// The overlay is held through a QPointer, so it reads null if it is deleted elsewhere; the
// destructor relies on that.
ZRScanController::ZRScanController(QObject *parent)
    : ui::ViewController(parent), m_preivewView(ZRScanPreviewView::defaultPreview())
{
    // The picture covers the whole screen from its first layout.
    setPrefersNavigationBarHidden(true);
}

ZRScanController::~ZRScanController()
{
    // Views the screen made before its view loaded are still its own.
    if (m_preivewView && !m_preivewView->parentWidget())
        delete m_preivewView.data();
    // topBarView makes the bar lazily and only configTopBar gives it a parent, so a bar asked for
    // before the view loaded is deleted here.
    if (m_topBarView && !m_topBarView->parentWidget())
        delete m_topBarView.data();
}

ZRScanController *ZRScanController::defaultScanCtroller()
{
    // An unparented controller; the caller owns it.
    return new ZRScanController;
}

platform::CodeFormats ZRScanController::codeFormatsForType(ZRScanCodeType type)
{
    using platform::CodeFormat;
    const platform::CodeFormats barCodes = {CodeFormat::EAN13, CodeFormat::EAN8,
                                            CodeFormat::Code128, CodeFormat::Code39,
                                            CodeFormat::Code93};
    switch (type) {
    case ZRScanCodeType::ZRScanCodeTypeQRCode:
        return {CodeFormat::QRCode};
    case ZRScanCodeType::ZRScanCodeTypeBarCode:
        return barCodes;
    default:
        // Covers ZRScanCodeTypeAll, the member's default, and any other value: QR first, then the
        // five bar-code formats.
        return platform::CodeFormats{CodeFormat::QRCode} + barCodes;
    }
}

void ZRScanController::setScanCodeType(ZRScanCodeType type)
{
    // Setting the type it already has keeps a list set explicitly through setMetadataObjectTypes.
    if (type == m_scanCodeType)
        return;
    m_scanCodeType = type;
    setMetadataObjectTypes(codeFormatsForType(type));
}

platform::CodeFormats ZRScanController::metadataObjectTypes()
{
    // The first read fixes the list from the current type; with the default type that is all six
    // formats.
    if (!m_typesKept) {
        m_metadataObjectTypes = codeFormatsForType(m_scanCodeType);
        m_typesKept = true;
    }
    return m_metadataObjectTypes;
}

void ZRScanController::setMetadataObjectTypes(const platform::CodeFormats &types)
{
    // The check applies only once a list is kept, so the first call always records its list and
    // passes it on.
    if (m_typesKept && types == m_metadataObjectTypes)
        return;
    // Empty means the type's list: with type QRCode, setMetadataObjectTypes({}) stores {QRCode}.
    m_metadataObjectTypes = types.isEmpty() ? codeFormatsForType(m_scanCodeType) : types;
    m_typesKept = true;
    // Before the view loads there is no scanner yet; the list reaches it later through the
    // connection made in viewDidLoad.
    if (m_scanner)
        m_scanner->setMetadataObjectTypes(m_metadataObjectTypes);
}

void ZRScanController::startScanning()
{
    // Without a scanner only the overlay's scanning line moves.
    if (m_scanner)
        m_scanner->startScanning();
    m_preivewView->startScanningAnimation();
}

void ZRScanController::stopScanning()
{
    if (m_scanner)
        m_scanner->stopScanning();
    m_preivewView->stopScanningAnimation();
}

void ZRScanController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::black);

    // A child of the controller, so it is deleted with it.
    m_scanner = new ZRScanner(this);
    connect(m_scanner, &ZRScanner::scannerDidSessionStatusChanged, this,
            &ZRScanController::scannerStatusChanged);
    // The formats are set only after the scanner says its output was added; metadataObjectTypes()
    // resolves them if none were set.
    connect(m_scanner, &ZRScanner::scannerDidAddMetadataOutputSucceed, this,
            [this] { m_scanner->setMetadataObjectTypes(metadataObjectTypes()); });
    connect(m_scanner, &ZRScanner::scannerDidCaptureBrightnessSensitive, this,
            [this](double brightness) {
                // A negative reading counts as dark.
                if (m_enableBrightnessSensitive)
                    showFlashLight(brightness < 0);
            });
    connect(m_scanner, &ZRScanner::scanSuccessResult, this, &ZRScanController::didScanCode);

    // Saved once, when the view loads and before viewWillAppear changes them; viewWillDisappear
    // restores these values at each departure.
    m_preIdleTimerDisabled = ui::Application::isIdleTimerDisabled();
    if (ui::NavigationController *navigation = navigationController())
        m_preNavigationBarHidden = navigation->isNavigationBarHidden();
    m_preStatusBarStyle = ui::Application::statusBarStyle();

    view()->addSubview(m_preivewView);
    configTopBar();

    // The camera picture takes the overlay's frame and sits below it, so the overlay and the bar
    // (added above the overlay) are drawn over it.
    ZRCameraPreviewView *preview = m_scanner->previewLayer();
    preview->setFrame(m_preivewView->frame());
    view()->insertSubviewBelow(preview, m_preivewView);
}

void ZRScanController::configTopBar()
{
    // The bar is the status bar plus 44 tall: with a 20-point status bar it is 64 tall, its line
    // centre is at 42 and the back button spans 20–64.
    const qreal statusBar = ui::Screen::statusBarHeight();
    ui::View *bar = topBarView();
    bar->setFrame(QRectF(0, 0, view()->bounds().width(), statusBar + 44));
    view()->addSubview(bar);
    // The bar's content line sits below the status bar.
    const qreal lineCenter = statusBar + 22;

    auto *back = new ui::Button(ui::Button::Type::Custom, bar);
    back->setObjectName(QStringLiteral("scanBackButton"));
    back->setImage(QStringLiteral("zr_navigationBar_backArrow_normal"));
    back->setImage(QStringLiteral("zr_navigationBar_backArrow_highlighted"),
                   ui::Button::Highlighted);
    back->setFrame(QRectF(5, lineCenter - 22, 44, 44));
    connect(back, &ui::View::tapped, this, &ZRScanController::backButtonClicked);

    auto *title = new ui::Label(m_topBarTitle, bar);
    title->setFont(ui::systemFont(16));
    title->setTextColor(Qt::white);
    title->setTextAlignment(Qt::AlignHCenter);
    title->sizeToFit();
    // Centred, so a long title (a gate's name) ends in "…" as far from the
    // right edge as the back button keeps from the left one.
    const qreal room = bar->bounds().width() - 2 * (back->frame().right() + kTitleGap);
    // With a 375-wide bar, the back button's right edge is at 49, so room = 375 − 2 × 54 = 267; a
    // 300-wide title is cut to 267 and centred at 187.5.
    QRectF titleFrame = title->frame();
    titleFrame.setWidth(qMin(titleFrame.width(), qMax<qreal>(room, 0)));
    title->setFrame(titleFrame);
    title->setCenter(QPointF(bar->bounds().width() / 2, lineCenter));
    m_topBarTitleView = title;
}

ui::View *ZRScanController::topBarView()
{
    // Made lazily and left without a parent until configTopBar adds it.
    if (!m_topBarView) {
        m_topBarView = new ui::View;
        m_topBarView->setBackgroundColor(QColor(0, 0, 0, 178));
    }
    return m_topBarView;
}

ui::Button *ZRScanController::flashButton()
{
    // Needs the loaded view and the overlay's crop rectangle. The button's bottom sits 40 above
    // the crop's bottom, and the tip label's bottom sits 20 above it, below the button. Both start
    // hidden.
    if (!m_flashButton) {
        m_flashButton = new ui::Button(ui::Button::Type::Custom, view());
        m_flashButton->setObjectName(QStringLiteral("scanFlashButton"));
        m_flashButton->setImage(QStringLiteral("zr_flashlight_normal"));
        m_flashButton->setImage(QStringLiteral("zr_flashlight_highlighted"), ui::Button::Selected);
        m_flashButton->setHidden(true);
        m_flashButton->sizeToFit();
        const QRectF crop = m_preivewView->getScanCropRect();
        QRectF frame = m_flashButton->frame();
        frame.moveBottom(crop.bottom() - 40);
        frame.moveLeft((view()->bounds().width() - frame.width()) / 2);
        m_flashButton->setFrame(frame);
        connect(m_flashButton, &ui::View::tapped, this, &ZRScanController::flashClicked);
    }
    return m_flashButton;
}

ui::Label *ZRScanController::flashTipLabel()
{
    if (!m_flashTipLabel) {
        m_flashTipLabel = new ui::Label(QStringLiteral("轻触照亮"), view());
        m_flashTipLabel->setFont(ui::systemFont(12));
        m_flashTipLabel->setTextColor(Qt::white);
        m_flashTipLabel->setTextAlignment(Qt::AlignHCenter);
        m_flashTipLabel->setHidden(true);
        m_flashTipLabel->sizeToFit();
        const QRectF crop = m_preivewView->getScanCropRect();
        QRectF frame = m_flashTipLabel->frame();
        frame.moveBottom(crop.bottom() - 20);
        frame.moveLeft((view()->bounds().width() - frame.width()) / 2);
        m_flashTipLabel->setFrame(frame);
    }
    return m_flashTipLabel;
}

void ZRScanController::showFlashLight(bool dark)
{
    const ZRScannerStatus status = m_scanner ? m_scanner->status() : ZRScannerStatus{};
    if (status != ZRScannerStatus::ZRScannerStatusScanning &&
        status != ZRScannerStatus::ZRScannerStatusStopped)
        return;
    // With the torch on the button stays, whatever the picture.
    if (flashButton()->isSelected())
        return;
    // Acts only when visibility would change: a hidden button in the dark shows, and a shown one
    // in bright light hides.
    if (flashButton()->isHidden() != dark)
        return;
    flashButton()->setHidden(!dark);
    flashTipLabel()->setHidden(!dark);
    // The torch is off whenever this is reached, so the tip goes back to the switch-on prompt.
    flashTipLabel()->setText(QStringLiteral("轻触照亮"));
}

void ZRScanController::flashClicked()
{
    ui::Button *button = flashButton();
    // Selected means the torch is on; torch mode 1 turns it on and 0 turns it off.
    button->setSelected(!button->isSelected());
    if (m_scanner)
        m_scanner->setTorchMode(button->isSelected() ? 1 : 0);
    flashTipLabel()->setText(button->isSelected() ? QStringLiteral("轻触关闭")
                                                  : QStringLiteral("轻触照亮"));
}

void ZRScanController::backButtonClicked()
{
    ui::NavigationController *navigation = navigationController();
    // On top of a navigation stack the screen is popped; otherwise it is dismissed.
    if (navigation && navigation->topViewController() == this)
        navigation->popViewController(true);
    else
        dismissViewController(true);
}

void ZRScanController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    ui::Application::setIdleTimerDisabled(true);
    if (ui::NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    ui::Application::setStatusBarStyle(ui::StatusBarStyle::LightContent);

    // Relies on viewDidLoad having made m_scanner. Statuses not listed here need no action on
    // appearing.
    switch (m_scanner->status()) {
    case ZRScannerStatus::ZRScannerStatusUnauthorized:
    case ZRScannerStatus::ZRScannerStatusSetupFailed:
        showCameraAlert(m_scanner->status());
        break;
    case ZRScannerStatus::ZRScannerStatusReady:
    case ZRScannerStatus::ZRScannerStatusStopped:
        startScanning();
        break;
    default:
        break;
    }
}

void ZRScanController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    stopScanning();
    ui::Application::setIdleTimerDisabled(m_preIdleTimerDisabled);
    if (ui::NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(m_preNavigationBarHidden, false);
    ui::Application::setStatusBarStyle(m_preStatusBarStyle);
}

bool ZRScanController::isOnScreen() const
{
    // Appearing counts as on screen, so a Ready status that arrives during the transition starts
    // scanning.
    return appearance() == Appearance::Appearing || appearance() == Appearance::Appeared;
}

void ZRScanController::scannerStatusChanged(ZRScannerStatus status)
{
    // The camera runs only while the screen shows; appearing starts it
    // otherwise. A failure found while the screen shows is told at once.
    if (!isOnScreen())
        return;
    if (status == ZRScannerStatus::ZRScannerStatusReady)
        startScanning();
    else if (status == ZRScannerStatus::ZRScannerStatusUnauthorized ||
             status == ZRScannerStatus::ZRScannerStatusSetupFailed)
        showCameraAlert(status);
}

void ZRScanController::showCameraAlert(ZRScannerStatus status)
{
    // Only one camera alert shows at a time; the QPointer clears once the alert is deleted.
    if (m_cameraAlert && m_cameraAlert->isShowing())
        return;
    if (status == ZRScannerStatus::ZRScannerStatusUnauthorized) {
        // %1 takes the app's display name.
        const QString message = QStringLiteral("请在iPhone的\"设置-隐私-相机\"中允许%1访问你的相机")
                                    .arg(QGuiApplication::applicationDisplayName());
        // "确定" would open the app's page of the system settings where the
        // system can open it; no desktop can, so it only closes the alert.
        m_cameraAlert = new ui::AlertView(QStringLiteral("相机被禁用"), message, QString(),
                                          {QStringLiteral("确定")});
    } else {
        m_cameraAlert =
            new ui::AlertView(QStringLiteral("无法捕获图像"), QString(), QStringLiteral("确定"));
    }
    // If showing fails, the alert is deleted and the pointer clears, so a later failure can try
    // again.
    if (!m_cameraAlert->show())
        delete m_cameraAlert.data();
}

void ZRScanController::didScanCode(const QString &code)
{
    // Subclasses override this; calling the base class keeps the signal.
    emit scannedHandle(code);
}
