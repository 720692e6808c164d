/*
 * Plays frames from a private thread, as a system camera delivers them. setRunning creates or
 * deletes a QTimer on that thread through a blocking queued call. Each tick delivers the next
 * frame in turn from that thread. The destructor stops the timer before it ends the thread.
 */
#include "BackendCamera.h"

#include <QTimer>

namespace testsupport {

BackendCamera::BackendCamera(const QList<QVideoFrame> &frames, QObject *parent)
    : FrameSource(parent), m_frames(frames)
{
    m_thread.start();
    m_ticker.moveToThread(&m_thread);
}

BackendCamera::~BackendCamera()
{
    stop();
    m_thread.quit();
    m_thread.wait();
}

void BackendCamera::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    // Blocking, so the timer exists or is gone once start() or stop() returns.
    QMetaObject::invokeMethod(
        &m_ticker,
        [this, running] {
            if (!running) {
                delete m_timer;
                m_timer = nullptr;
                return;
            }
            m_timer = new QTimer;
            m_timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
                // m_sent counts ticks and the index wraps around the list. With 3 frames, ticks 0
                // to 4 deliver frames 0, 1, 2, 0, 1.
                deliverFrame(m_frames.at(int(m_sent++ % m_frames.size())));
            });
            m_timer->start(1000 / 30);
        },
        Qt::BlockingQueuedConnection);
}

platform::FrameSource *BackendCameraFactory::create(QObject *parent)
{
    return m_camera = new BackendCamera(m_frames, parent);
}

} // namespace testsupport
