/*
 * Behaviour of the media fakes. FakeFrameSource replays its shown frames on the platform scheduler
 * while active. The factory hands out sources unless the camera is set absent. The permission fake
 * holds a request until answer(). FakeMedia installs the fakes as platform instances and removes
 * them on destruction.
 */
#include "FakeMedia.h"

namespace testsupport {

void FakeFrameSource::start()
{
    ++m_starts;
    m_active = true;
    scheduleShow();
}

void FakeFrameSource::stop()
{
    ++m_stops;
    m_active = false;
    // Cancels the pending show task; start() schedules a new one.
    platform::Scheduler::instance().cancel(m_showTask);
    m_showTask = 0;
}

void FakeFrameSource::keepShowing(const QVideoFrame &frame)
{
    keepShowing(frame.isValid() ? QList<QVideoFrame>{frame} : QList<QVideoFrame>());
}

void FakeFrameSource::keepShowing(const QList<QVideoFrame> &frames)
{
    m_shown = frames;
    m_nextShown = 0;
    scheduleShow();
}

void FakeFrameSource::scheduleShow()
{
    // At most one show task is pending. Nothing is scheduled while stopped or with no frames.
    if (!m_active || m_showTask || m_shown.isEmpty())
        return;
    m_showTask = platform::Scheduler::instance().schedule(FrameIntervalMs, this, [this] {
        m_showTask = 0;
        if (m_shown.isEmpty())
            return;
        const QVideoFrame frame = m_shown.at(m_nextShown++ % m_shown.size());
        // The next show is scheduled before the push, so a frame handler that calls stop() cancels
        // that fresh task.
        scheduleShow();
        push(frame);
    });
}

platform::FrameSource *FakeFrameSourceFactory::create(QObject *parent)
{
    if (!m_present)
        return nullptr;
    ++m_created;
    m_current = new FakeFrameSource(parent);
    return m_current;
}

void FakeCameraPermission::requestAccess(QObject *receiver, std::function<void(bool)> answer)
{
    ++m_requests;
    m_receiver = receiver;
    m_answer = std::move(answer);
}

bool FakeCameraPermission::answer(bool granted)
{
    if (!m_answer)
        return false;
    m_status = granted ? Status::Authorized : Status::Denied;
    // Cleared before the call, so a handler that requests access again keeps its new request.
    auto handler = std::exchange(m_answer, nullptr);
    // Only to a receiver still alive, as the real answer comes.
    if (m_receiver)
        handler(granted);
    return true;
}

FakeMedia::FakeMedia()
{
    platform::FrameSourceFactory::setInstance(&m_frames);
    platform::CameraPermission::setInstance(&m_permission);
    platform::SoundPlayer::setInstance(&m_sounds);
}

FakeMedia::~FakeMedia()
{
    platform::FrameSourceFactory::setInstance(nullptr);
    platform::CameraPermission::setInstance(nullptr);
    platform::SoundPlayer::setInstance(nullptr);
}

} // namespace testsupport
