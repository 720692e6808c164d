#pragma once

#include "Installable.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVideoFrame>

#include <optional>

namespace platform {

// Where camera frames come from: the system camera, image files, or a test.
// frameArrived comes on the source's own thread. A backend that has frames
// on a thread of its own hands them over with deliverFrame(): at most one
// waits for the source's thread, a newer one replaces it, so a busy main
// thread never piles up camera buffers.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FrameSource() override;

    struct DeliveryStats
    {
        qint64 delivered = 0; // emitted as frameArrived
        qint64 replaced = 0;  // replaced while waiting for the source's thread
        // The most frames found still waiting for the source's thread when
        // another came.
        int largestWaiting = 0;
    };
    DeliveryStats deliveryStats() const;

    // False when there is nothing to read from (no camera, empty folder).
    virtual bool isAvailable() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual bool hasTorch() const { return false; }
    virtual void setTorch(bool) {}
    // Continuous auto-focus where the camera has it.
    virtual void setContinuousFocus() {}
    virtual QString description() const = 0;

signals:
    void frameArrived(const QVideoFrame &frame);
    void errorOccurred(const QString &message);

protected:
    // Callable from any thread: emits frameArrived at once on the source's
    // own thread, else from its event loop with the newest frame then waiting.
    void deliverFrame(const QVideoFrame &frame);

private:
    void emitWaitingFrame();

    mutable QMutex m_deliveryLock;
    std::optional<QVideoFrame> m_waitingFrame;
    DeliveryStats m_deliveryStats;
};

// Chooses the frame source of every camera screen, in one place.
class FrameSourceFactory : public Installable<FrameSourceFactory>
{
public:
    virtual ~FrameSourceFactory() = default;
    // A new source owned by `parent`; nullptr when this machine has none.
    virtual FrameSource *create(QObject *parent) = 0;

    // The system camera, or the files of --scan-frames when set.
    static FrameSourceFactory &defaultInstance();
    // An image file or a folder of frames played in a loop (name order) at 30 frames a second.
    static void setFramesPath(const QString &path);
};

} // namespace platform
