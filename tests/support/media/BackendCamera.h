#pragma once

#include "FrameSource.h"

#include <QList>
#include <QThread>
#include <QVideoFrame>

#include <atomic>

class QTimer;

namespace testsupport {

// A camera whose backend runs on a thread of its own and hands each frame
// over from there, as the system camera does: `frames` in turn, 30 a second
// in real time while started. For benchmarks of the main thread's share.
class BackendCamera : public platform::FrameSource
{
public:
    BackendCamera(const QList<QVideoFrame> &frames, QObject *parent);
    ~BackendCamera() override;

    bool isAvailable() const override { return !m_frames.isEmpty(); }
    void start() override { setRunning(true); }
    void stop() override { setRunning(false); }
    bool isActive() const override { return m_running; }
    QString description() const override { return QStringLiteral("backend camera"); }

    // Frames handed over so far.
    qint64 sent() const { return m_sent; }

private:
    void setRunning(bool running);

    QList<QVideoFrame> m_frames;
    QThread m_thread;
    QObject m_ticker;
    QTimer *m_timer = nullptr; // lives on m_thread
    bool m_running = false;
    std::atomic<qint64> m_sent = 0; // written on m_thread only
};

// Makes a BackendCamera of its frames for every scanner.
class BackendCameraFactory : public platform::FrameSourceFactory
{
public:
    explicit BackendCameraFactory(const QList<QVideoFrame> &frames) : m_frames(frames) {}
    platform::FrameSource *create(QObject *parent) override;
    // The last camera made.
    BackendCamera *camera() const { return m_camera; }

private:
    QList<QVideoFrame> m_frames;
    BackendCamera *m_camera = nullptr;
};

} // namespace testsupport
