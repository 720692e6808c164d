#include "ZRScanner.h"

#include "ZRCameraPreviewView.h"

#include "CameraPermission.h"
#include "CodeRecognizer.h"
#include "FrameSource.h"
#include "Logger.h"
#include "Scheduler.h"

#include <QCoreApplication>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using platform::CameraPermission;

namespace {

// Frames and the reader's buffers are megabytes each. glibc keeps what was
// freed for later (and, after a large block was freed, serves the next
// large ones from its heap rather than from fresh pages), so without this a
// process holds on to a camera screen's memory long after the screen.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

ZRScanner::ZRScanner(QObject *parent)
    : QObject(parent), m_recognizer(new platform::CodeRecognizer(this))
{
    m_recognizer->setDecoding(false);
    connect(m_recognizer, &platform::CodeRecognizer::recognized, this, &ZRScanner::handleCode);
    connect(m_recognizer, &platform::CodeRecognizer::noCodeFound, this,
            &ZRScanner::handleFrameWithoutCode);
    connect(m_recognizer, &platform::CodeRecognizer::brightnessMeasured, this,
            &ZRScanner::scannerDidCaptureBrightnessSensitive);
    checkCameraPermission();
    emit scannerWillStartSetup();
    // QCamera lives on the main thread; the set-up runs from its event loop,
    // after whoever made the scanner has connected to it.
    QMetaObject::invokeMethod(this, &ZRScanner::setupCaptureSession, Qt::QueuedConnection);
}

ZRScanner::~ZRScanner()
{
    if (m_source)
        m_source->stop();
    if (m_preview && !m_preview->parentWidget())
        delete m_preview.data();
    // Once the source, the recognizer and its thread, owned by this object,
    // are gone too.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &releaseFreedMemory, Qt::QueuedConnection);
}

void ZRScanner::checkCameraPermission()
{
    CameraPermission &permission = CameraPermission::instance();
    switch (permission.status()) {
    case CameraPermission::Status::Authorized:
        return;
    case CameraPermission::Status::NotDetermined:
        // The set-up waits for the answer.
        m_awaitingPermission = true;
        permission.requestAccess(this, [this](bool granted) {
            m_awaitingPermission = false;
            if (!granted)
                setStatus(ZRScannerStatus::ZRScannerStatusUnauthorized);
            if (m_setupWaiting) {
                m_setupWaiting = false;
                setupCaptureSession();
            }
        });
        return;
    case CameraPermission::Status::Restricted:
    case CameraPermission::Status::Denied:
        setStatus(ZRScannerStatus::ZRScannerStatusUnauthorized);
        return;
    }
}

void ZRScanner::setupCaptureSession()
{
    if (m_awaitingPermission) {
        m_setupWaiting = true;
        return;
    }
    if (status() != ZRScannerStatus::ZRScannerStatusNew)
        return;
    platform::FrameSource *source = platform::FrameSourceFactory::instance().create(this);
    if (!source) {
        failSetup(QStringLiteral("no camera on this machine"));
        return;
    }
    if (!source->isAvailable()) {
        const QString description = source->description();
        delete source;
        failSetup(QStringLiteral("%1 is not available").arg(description));
        return;
    }
    m_source = source;
    m_source->setContinuousFocus();
    emit scannerDidAddDeviceInputSucceed();

    emit scannerDidAddMetadataOutputSucceed();
    m_recognizer->setFormats(metadataObjectTypes());
    connect(m_source, &platform::FrameSource::frameArrived, this, &ZRScanner::presentFrame);
    setStatus(ZRScannerStatus::ZRScannerStatusReady);
}

void ZRScanner::presentFrame(const QVideoFrame &frame)
{
    if (m_preview)
        m_preview->presentFrame(frame);
    m_recognizer->submit(frame);
}

void ZRScanner::failSetup(const QString &reason)
{
    platform::Logger::error(QStringLiteral("error configuring camera input: %1").arg(reason));
    platform::Logger::error(QStringLiteral("failed to add camera input to capture session"));
    setStatus(ZRScannerStatus::ZRScannerStatusSetupFailed);
}

void ZRScanner::setStatus(ZRScannerStatus status)
{
    m_status = status;
    emit scannerDidSessionStatusChanged(status);
}

void ZRScanner::startScanning()
{
    if (m_status != ZRScannerStatus::ZRScannerStatusReady &&
        m_status != ZRScannerStatus::ZRScannerStatusStopped)
        return;
    m_status = ZRScannerStatus::ZRScannerStatusScanning;
    m_heldUntilMs = platform::Scheduler::instance().nowMs() + kHoldMs;
    m_recognizer->setDecoding(true);
    m_source->start();
    emit scannerDidSessionStatusChanged(ZRScannerStatus::ZRScannerStatusScanning);
}

void ZRScanner::stopScanning()
{
    // Never from New, Unauthorized or SetupFailed: that would skip the
    // set-up, or hide why the camera does not run.
    if (m_status != ZRScannerStatus::ZRScannerStatusReady &&
        m_status != ZRScannerStatus::ZRScannerStatusScanning)
        return;
    m_status = ZRScannerStatus::ZRScannerStatusStopped;
    m_recognizer->setDecoding(false);
    m_source->stop();
    emit scannerDidSessionStatusChanged(ZRScannerStatus::ZRScannerStatusStopped);
}

void ZRScanner::handleCode(const QString &code)
{
    // Frames already in flight when scanning stopped deliver nothing.
    if (code.isEmpty() || m_status != ZRScannerStatus::ZRScannerStatusScanning)
        return;
    if (countHeldCodes(code) && platform::Scheduler::instance().nowMs() < m_heldUntilMs)
        return;
    m_heldCodes.removeIf([&code](const HeldCode &held) { return held.code == code; });
    if (m_heldCodes.size() >= kHeldCodes)
        m_heldCodes.removeFirst();
    m_heldCodes.append({code});
    m_status = ZRScannerStatus::ZRScannerStatusStopped;
    m_recognizer->setDecoding(false);
    m_source->stop();
    emit scannerDidSessionStatusChanged(ZRScannerStatus::ZRScannerStatusStopped);
    QMetaObject::invokeMethod(
        this, [this, code] { emit scanSuccessResult(code); }, Qt::QueuedConnection);
}

void ZRScanner::handleFrameWithoutCode()
{
    if (m_status == ZRScannerStatus::ZRScannerStatusScanning)
        countHeldCodes(QString());
}

bool ZRScanner::countHeldCodes(const QString &code)
{
    bool held = false;
    for (auto it = m_heldCodes.begin(); it != m_heldCodes.end();) {
        if (it->code == code) {
            // Seen again: the odd frame in which it was not made out is forgotten.
            it->framesWithout = 0;
            held = true;
            ++it;
        } else if (++it->framesWithout >= kFramesToLeaveView) {
            it = m_heldCodes.erase(it);
        } else {
            ++it;
        }
    }
    return held;
}

void ZRScanner::setTorchMode(int mode)
{
    if (m_source && m_source->hasTorch())
        m_source->setTorch(mode == 1);
}

ZRCameraPreviewView *ZRScanner::previewLayer()
{
    if (!m_preview)
        m_preview = new ZRCameraPreviewView;
    return m_preview;
}

void ZRScanner::setMetadataObjectTypes(const platform::CodeFormats &types)
{
    if (m_typesKept && types == m_types)
        return;
    m_types = types.isEmpty() ? platform::defaultCodeFormats() : types;
    m_typesKept = true;
    const ZRScannerStatus now = status();
    if (now == ZRScannerStatus::ZRScannerStatusReady ||
        now == ZRScannerStatus::ZRScannerStatusScanning ||
        now == ZRScannerStatus::ZRScannerStatusStopped)
        m_recognizer->setFormats(m_types);
}

platform::CodeFormats ZRScanner::metadataObjectTypes()
{
    if (!m_typesKept) {
        m_types = platform::defaultCodeFormats();
        m_typesKept = true;
    }
    return m_types;
}

void ZRScanner::setRectOfInterest(const QRectF &rect)
{
    if (!rect.isNull())
        m_rectOfInterest = rect;
}
