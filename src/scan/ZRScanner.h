#pragma once

#include "ZRCameraPreviewView.h"

#include "CodeFormat.h"
#include "FrameSource.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

namespace platform {
class CodeRecognizer;
} // namespace platform

enum class ZRScannerStatus {
    ZRScannerStatusNew = 0,
    ZRScannerStatusUnauthorized,
    ZRScannerStatusSetupFailed,
    ZRScannerStatusReady,
    ZRScannerStatusScanning,
    ZRScannerStatusStopped,
};

// The code families a camera screen asks for.
enum class ZRScanCodeType : qint64 {
    ZRScanCodeTypeQRCode = 0,
    ZRScanCodeTypeBarCode = 1,
    ZRScanCodeTypeAll = 2,
};

// The camera engine of the scanner screens: one frame source, a recognizer
// on its own worker, and the preview. It checks the camera permission when
// made and sets itself up from the event loop; the camera runs only while
// scanning. Reading a code stops scanning; the code is delivered on the main
// thread, and one start never delivers two codes.
//
// A code delivered lately is not read again while it stays in view: only
// once it has been missing from several frames in a row, or once scanning
// has run for a few seconds since the last start. A screen that scans again
// right after each answer would otherwise send a code held at the camera
// many times a second, and two codes in view by turns at every frame. The
// last few codes delivered are each held back so; any other code is read at
// once. Main thread only.
class ZRScanner : public QObject
{
    Q_OBJECT
public:
    // Decoded frames in a row without the last code after which it counts
    // as gone from view: a third of a second of camera, more than the odd
    // frame in which a code in view is not made out.
    static constexpr int kFramesToLeaveView = 10;
    // How long after a start a held code may stay in view unread.
    static constexpr qint64 kHoldMs = 3000;
    // Codes held back at once, the latest delivered: a hand of tickets
    // fanned out before the camera, and more than that.
    static constexpr int kHeldCodes = 4;

    explicit ZRScanner(QObject *parent = nullptr);
    ~ZRScanner() override;

    ZRScannerStatus status() const { return m_status; }
    // Acts only from Ready or Stopped.
    void startScanning();
    // Acts only from Ready or Scanning.
    void stopScanning();
    // 1 on, 0 off; nothing on a camera without a torch.
    void setTorchMode(int mode);

    // The live picture; made on first request and owned by whatever view it
    // is added to (until then by the scanner).
    ZRCameraPreviewView *previewLayer();

    // Empty: the default list. Applies from the next frame on.
    void setMetadataObjectTypes(const platform::CodeFormats &types);
    platform::CodeFormats metadataObjectTypes();
    // Kept for callers; recognition reads the whole frame. A null rectangle is ignored.
    void setRectOfInterest(const QRectF &rect);
    QRectF rectOfInterest() const { return m_rectOfInterest; }

    platform::CodeRecognizer *recognizer() const { return m_recognizer; }
    platform::FrameSource *frameSource() const { return m_source; }

signals:
    void scannerWillStartSetup();
    void scannerDidAddDeviceInputSucceed();
    // Sent during set-up, before the code list is applied: a listener may
    // hand over its list here.
    void scannerDidAddMetadataOutputSucceed();
    void scannerDidSessionStatusChanged(ZRScannerStatus status);
    // Above 0 on a lit picture, below 0 on a dark one.
    void scannerDidCaptureBrightnessSensitive(double brightness);
    void scanSuccessResult(const QString &code);

private:
    void checkCameraPermission();
    void setupCaptureSession();
    void failSetup(const QString &reason);
    void setStatus(ZRScannerStatus status);
    void presentFrame(const QVideoFrame &frame);
    void handleCode(const QString &code);
    void handleFrameWithoutCode();
    // Counts a decoded frame showing `code` (empty: none) against the held
    // codes and lets go of those gone from view; true when `code` is held.
    bool countHeldCodes(const QString &code);

    struct HeldCode
    {
        QString code;
        int framesWithout = 0;
    };

    ZRScannerStatus m_status = ZRScannerStatus::ZRScannerStatusNew;
    // The codes delivered lately, oldest first, while they are held back
    // (see the class comment).
    QList<HeldCode> m_heldCodes;
    qint64 m_heldUntilMs = 0;
    platform::CodeRecognizer *m_recognizer;
    QPointer<platform::FrameSource> m_source;
    QPointer<ZRCameraPreviewView> m_preview;
    platform::CodeFormats m_types;
    bool m_typesKept = false;
    QRectF m_rectOfInterest;
    bool m_awaitingPermission = false;
    bool m_setupWaiting = false;
};
