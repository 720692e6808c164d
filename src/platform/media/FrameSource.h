#pragma once

#include "Installable.h"

#include <QObject>
#include <QString>
#include <QVideoFrame>

namespace platform {

// Where camera frames come from: the system camera, image files, or a test.
// frameArrived may be emitted from any thread (a media backend's own).
class FrameSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FrameSource() override;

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
