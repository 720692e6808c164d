/*
 * Hands frames from any thread over to the source's own thread, picks the default source, and
 * implements the camera and file sources. deliverFrame emits at once on the owner thread; from
 * another thread it keeps only the newest frame under m_deliveryLock and posts one queued
 * emitWaitingFrame call for it. The factory builds a file source when setFramesPath gave a path
 * and the camera otherwise. The file source lists its pictures when built; start() then chains
 * Scheduler tasks, each emitting the current picture and scheduling the next while the source is
 * active.
 */
#include "FrameSource.h"

#include "CameraFrameSource.h"
#include "FileFrameSource.h"
#include "Logger.h"
#include "VideoFrames.h"

#include <QCamera>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMediaDevices>
#include <QMutexLocker>
#include <QThread>
#include <QVideoSink>

namespace platform {

namespace {

// Set by setFramesPath and read on every create(); empty means the camera.
QString g_framesPath;

class DefaultFrameSourceFactory : public FrameSourceFactory
{
public:
    FrameSource *create(QObject *parent) override
    {
        FrameSource *source = g_framesPath.isEmpty()
                                  ? static_cast<FrameSource *>(new CameraFrameSource(parent))
                                  : new FileFrameSource(g_framesPath, parent);
        // An unavailable source is logged and deleted here, so callers get either a usable source
        // or nullptr.
        if (source->isAvailable())
            return source;
        Logger::error(QStringLiteral("no frames to read from %1").arg(source->description()));
        delete source;
        return nullptr;
    }
};

} // namespace

FrameSource::~FrameSource() = default;

FrameSource::DeliveryStats FrameSource::deliveryStats() const
{
    QMutexLocker locker(&m_deliveryLock);
    return m_deliveryStats;
}

void FrameSource::deliverFrame(const QVideoFrame &frame)
{
    // The owner thread skips the waiting slot; the lock only guards the counter, which
    // deliveryStats() reads under the same lock.
    if (QThread::currentThread() == thread()) {
        {
            QMutexLocker locker(&m_deliveryLock);
            ++m_deliveryStats.delivered;
        }
        emit frameArrived(frame);
        return;
    }
    QMutexLocker locker(&m_deliveryLock);
    // Three frames arriving before the event loop runs: the first finds none waiting and posts the
    // call, the next two each replace it (replaced 2, largestWaiting 1), and one frameArrived
    // carries the third.
    const int waiting = m_waitingFrame ? 1 : 0;
    m_deliveryStats.largestWaiting = std::max(m_deliveryStats.largestWaiting, waiting);
    m_deliveryStats.replaced += waiting;
    m_waitingFrame = frame;
    // The frame already waiting has its call posted; the newer one rides on it.
    if (!waiting)
        QMetaObject::invokeMethod(this, &FrameSource::emitWaitingFrame, Qt::QueuedConnection);
}

void FrameSource::emitWaitingFrame()
{
    QVideoFrame frame;
    {
        QMutexLocker locker(&m_deliveryLock);
        if (!m_waitingFrame)
            return;
        // The frame is taken out under the lock but emitted after it is released, so a backend
        // thread delivering meanwhile is not blocked and its frame posts a fresh call.
        frame = *std::exchange(m_waitingFrame, std::nullopt);
        ++m_deliveryStats.delivered;
    }
    emit frameArrived(frame);
}

FrameSourceFactory &FrameSourceFactory::defaultInstance()
{
    static DefaultFrameSourceFactory factory;
    return factory;
}

void FrameSourceFactory::setFramesPath(const QString &path)
{
    g_framesPath = path;
}

CameraFrameSource::CameraFrameSource(QObject *parent)
    : FrameSource(parent), m_device(QMediaDevices::defaultVideoInput())
{
    // With no default camera, m_camera stays null and every method below checks for that.
    if (m_device.isNull())
        return;
    m_camera = new QCamera(m_device, this);
    m_sink = new QVideoSink(this);
    m_session.setCamera(m_camera);
    m_session.setVideoSink(m_sink);
    // The sink reports from the backend's streaming thread.
    connect(
        m_sink, &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame &frame) { deliverFrame(frame); }, Qt::DirectConnection);
    connect(m_camera, &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString &message) { emit errorOccurred(message); });
}

CameraFrameSource::~CameraFrameSource()
{
    if (m_camera)
        m_camera->stop();
    // The sink outlives this class's part of the object: no frame may reach
    // the hand-over once it is gone.
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
}

void CameraFrameSource::start()
{
    if (m_camera)
        m_camera->start();
}

void CameraFrameSource::stop()
{
    if (m_camera)
        m_camera->stop();
}

bool CameraFrameSource::isActive() const
{
    return m_camera && m_camera->isActive();
}

bool CameraFrameSource::hasTorch() const
{
    return m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn);
}

void CameraFrameSource::setTorch(bool on)
{
    const QCamera::TorchMode mode = on ? QCamera::TorchOn : QCamera::TorchOff;
    // The mode is set only where supported; otherwise the call does nothing.
    if (m_camera && m_camera->isTorchModeSupported(mode))
        m_camera->setTorchMode(mode);
}

void CameraFrameSource::setContinuousFocus()
{
    if (m_camera && m_camera->isFocusModeSupported(QCamera::FocusModeAuto))
        m_camera->setFocusMode(QCamera::FocusModeAuto);
}

QString CameraFrameSource::description() const
{
    return m_device.isNull() ? QStringLiteral("no camera") : m_device.description();
}

FileFrameSource::FileFrameSource(const QString &path, QObject *parent)
    : FrameSource(parent), m_path(path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        QStringList filters;
        // The filters are built from the suffixes QImageReader supports; a path that is neither a
        // folder nor a file leaves the list empty, so isAvailable() is false.
        for (const QByteArray &suffix : QImageReader::supportedImageFormats())
            filters << QStringLiteral("*.") + QString::fromLatin1(suffix);
        const QDir dir(path);
        for (const QString &name : dir.entryList(filters, QDir::Files | QDir::Readable, QDir::Name))
            m_files << dir.filePath(name);
    } else if (info.isFile()) {
        m_files << path;
    }
}

FileFrameSource::~FileFrameSource()
{
    stop();
}

void FileFrameSource::start()
{
    // A second start(), or one with no pictures, does nothing.
    if (m_active || m_files.isEmpty())
        return;
    m_active = true;
    m_startMs = Scheduler::instance().nowMs();
    m_shown = 0;
    scheduleNext();
}

void FileFrameSource::stop()
{
    if (!m_active)
        return;
    m_active = false;
    Scheduler::instance().cancel(m_task);
    m_task = 0;
    // Dropping the picture means the next start() decodes it again.
    m_frame = {};
    m_frameIndex = -1;
}

void FileFrameSource::scheduleNext()
{
    // Due times count from the start, so a late tick does not slow the rate.
    // A machine that reads the pictures slower than that shows them later,
    // not in a burst that would leave the event loop no time: the count then
    // goes on from a frame's time after now.
    constexpr qint64 interval = 1000 / FramesPerSecond;
    const qint64 now = Scheduler::instance().nowMs();
    // At 30 frames a second the interval is 33 ms; with m_shown 3, shownMs is 100. Started at 0
    // and now 200, the tick is 100 ms late, so m_startMs becomes 133 and the next is due at 233,
    // 33 ms away.
    const qint64 shownMs = m_shown * 1000 / FramesPerSecond;
    if (now - (m_startMs + shownMs) > interval)
        m_startMs = now + interval - shownMs;
    const qint64 due = m_startMs + shownMs;
    const qint64 delay = std::max<qint64>(0, due - now);
    m_task = Scheduler::instance().schedule(delay, this, [this] {
        // A slot reached from emitFrame may call stop(), so m_active is checked again before
        // rescheduling.
        m_task = 0;
        emitFrame();
        ++m_shown;
        if (m_active)
            scheduleNext();
    });
}

void FileFrameSource::emitFrame()
{
    // The index cycles through the files by frames shown; with one file it stays 0, so that
    // picture is decoded once per start.
    const int index = int(m_shown % m_files.size());
    if (index != m_frameIndex) {
        // The picture before is let go first: the source never holds two.
        m_frame = {};
        m_frameIndex = -1;
        const QImage image(m_files.at(index));
        // An unreadable picture sends no frame this tick; m_frameIndex stays -1, so it is tried
        // again when its turn returns.
        if (image.isNull()) {
            emit errorOccurred(QStringLiteral("cannot read %1").arg(m_files.at(index)));
            return;
        }
        m_frame = videoFrameFromImage(image, QVideoFrameFormat::Format_YUYV);
        m_frameIndex = index;
    }
    deliverFrame(m_frame);
}

} // namespace platform
