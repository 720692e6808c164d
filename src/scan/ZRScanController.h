#pragma once

#include "ZRScanner.h"
#include "ZRScanPreviewView.h"

#include "Application.h"
#include "ViewController.h"

#include <QPointer>

namespace ui {
class AlertView;
class Button;
class Label;
} // namespace ui

// The base of the camera screens: the live picture under the scan overlay, a
// translucent top bar with a back button and the title, and a torch button
// that shows when the picture is dark. While on screen it keeps the display
// awake, hides the navigation bar and uses the light status bar, and puts
// all three back when it leaves. The camera runs only while the screen shows.
class ZRScanController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit ZRScanController(QObject *parent = nullptr);
    ~ZRScanController() override;
    static ZRScanController *defaultScanCtroller();

    // Made when the view loads.
    ZRScanner *scanner() const { return m_scanner; }
    ZRScanPreviewView *preivewView() const { return m_preivewView; }

    ZRScanCodeType scanCodeType() const { return m_scanCodeType; }
    void setScanCodeType(ZRScanCodeType type);
    platform::CodeFormats metadataObjectTypes();
    // Empty: the list of the current scanCodeType.
    void setMetadataObjectTypes(const platform::CodeFormats &types);
    static platform::CodeFormats codeFormatsForType(ZRScanCodeType type);

    // Read once, when the view loads.
    QString topBarTitle() const { return m_topBarTitle; }
    void setTopBarTitle(const QString &title) { m_topBarTitle = title; }
    // Whether the torch button follows the picture's brightness.
    bool enableBrightnessSensitive() const { return m_enableBrightnessSensitive; }
    void setEnableBrightnessSensitive(bool enable) { m_enableBrightnessSensitive = enable; }
    // Nothing reads it: recognition always covers the whole camera frame.
    bool enableInterestRect() const { return m_enableInterestRect; }
    void setEnableInterestRect(bool enable) { m_enableInterestRect = enable; }

    // Scanner and the overlay's line together.
    void startScanning();
    void stopScanning();

    ui::View *topBarView();
    ui::Button *flashButton();
    ui::Label *flashTipLabel();
    void showFlashLight(bool dark);
    void flashClicked();
    void backButtonClicked();

signals:
    void scannedHandle(const QString &code);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // A code read by the scanner, which has stopped. Emits scannedHandle.
    virtual void didScanCode(const QString &code);
    // Showing or about to show: the camera runs only then.
    bool isOnScreen() const;

private:
    void configTopBar();
    void scannerStatusChanged(ZRScannerStatus status);
    void showCameraAlert(ZRScannerStatus status);

    ZRScanner *m_scanner = nullptr;
    QPointer<ZRScanPreviewView> m_preivewView;
    ZRScanCodeType m_scanCodeType = ZRScanCodeType::ZRScanCodeTypeAll;
    platform::CodeFormats m_metadataObjectTypes;
    bool m_typesKept = false;
    QString m_topBarTitle = QStringLiteral("扫一扫");
    bool m_enableBrightnessSensitive = true;
    bool m_enableInterestRect = true;
    bool m_preIdleTimerDisabled = false;
    bool m_preNavigationBarHidden = false;
    ui::StatusBarStyle m_preStatusBarStyle = ui::StatusBarStyle::Default;
    QPointer<ui::View> m_topBarView;
    QPointer<ui::Label> m_topBarTitleView;
    ui::Button *m_flashButton = nullptr;
    ui::Label *m_flashTipLabel = nullptr;
    QPointer<ui::AlertView> m_cameraAlert;
};
