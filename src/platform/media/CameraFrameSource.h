#pragma once

#include "FrameSource.h"

#include <QCameraDevice>
#include <QMediaCaptureSession>

class QCamera;
class QVideoSink;

namespace platform {

// The system's default camera through the media backend. Without a camera
// it is unavailable and start() does nothing.
class CameraFrameSource : public FrameSource
{
    Q_OBJECT
public:
    explicit CameraFrameSource(QObject *parent = nullptr);
    ~CameraFrameSource() override;

    bool isAvailable() const override { return m_camera != nullptr; }
    void start() override;
    void stop() override;
    bool isActive() const override;
    bool hasTorch() const override;
    void setTorch(bool on) override;
    void setContinuousFocus() override;
    QString description() const override;

private:
    QCameraDevice m_device;
    QMediaCaptureSession m_session;
    QCamera *m_camera = nullptr;
    QVideoSink *m_sink = nullptr;
};

} // namespace platform
