#pragma once

#include "CameraPermission.h"
#include "FrameSource.h"
#include "Scheduler.h"
#include "SoundPlayer.h"

#include <QPointer>
#include <QStringList>

#include <functional>

namespace testsupport {

// A camera that shows what the test pushes.
class FakeFrameSource : public platform::FrameSource
{
    Q_OBJECT
public:
    using FrameSource::FrameSource;

    bool isAvailable() const override { return m_available; }
    void start() override;
    void stop() override;
    bool isActive() const override { return m_active; }
    bool hasTorch() const override { return m_hasTorch; }
    void setTorch(bool on) override { m_torchRequests << on; }
    void setContinuousFocus() override { ++m_focusRequests; }
    QString description() const override { return QStringLiteral("fake camera"); }

    // Emits frameArrived, whether started or not: a backend may deliver a
    // frame already in flight after stop.
    void push(const QVideoFrame &frame) { emit frameArrived(frame); }
    // A camera held at one scene: shows `frame` 30 times a second on the
    // app's scheduler while running, until told another. An invalid frame
    // shows nothing.
    void keepShowing(const QVideoFrame &frame);
    // The same with a scene that changes at every frame: `frames` in turn,
    // from the first.
    void keepShowing(const QList<QVideoFrame> &frames);
    static constexpr qint64 FrameIntervalMs = 1000 / 30;
    void fail(const QString &message) { emit errorOccurred(message); }

    void setAvailable(bool available) { m_available = available; }
    void setHasTorch(bool hasTorch) { m_hasTorch = hasTorch; }
    int starts() const { return m_starts; }
    int stops() const { return m_stops; }
    // Every setTorch call, in order.
    QList<bool> torchRequests() const { return m_torchRequests; }
    bool torchOn() const { return !m_torchRequests.isEmpty() && m_torchRequests.last(); }
    int focusRequests() const { return m_focusRequests; }

private:
    void scheduleShow();

    bool m_available = true;
    bool m_active = false;
    QList<QVideoFrame> m_shown;
    qsizetype m_nextShown = 0;
    platform::Scheduler::TaskId m_showTask = 0;
    bool m_hasTorch = true;
    int m_starts = 0;
    int m_stops = 0;
    int m_focusRequests = 0;
    QList<bool> m_torchRequests;
};

class FakeFrameSourceFactory : public platform::FrameSourceFactory
{
public:
    // No camera: create() gives nullptr.
    void setCameraPresent(bool present) { m_present = present; }
    platform::FrameSource *create(QObject *parent) override;
    // The last source made (null once its owner deleted it).
    QPointer<FakeFrameSource> current() const { return m_current; }
    int created() const { return m_created; }

private:
    bool m_present = true;
    int m_created = 0;
    QPointer<FakeFrameSource> m_current;
};

// Answers a request for access only when the test calls answer().
class FakeCameraPermission : public platform::CameraPermission
{
public:
    Status status() const override { return m_status; }
    void setStatus(Status status) { m_status = status; }
    void requestAccess(QObject *receiver, std::function<void(bool)> answer) override;

    bool hasPendingRequest() const { return bool(m_answer); }
    int requests() const { return m_requests; }
    // Answers the pending request (as the user would), at once when its
    // receiver still lives; the status follows. False when none was pending.
    bool answer(bool granted);

private:
    Status m_status = Status::Authorized;
    int m_requests = 0;
    QPointer<QObject> m_receiver;
    std::function<void(bool)> m_answer;
};

class FakeSoundPlayer : public platform::SoundPlayer
{
public:
    void play(const QString &name) override { m_played << name; }
    QStringList played() const { return m_played; }
    void clear() { m_played.clear(); }

private:
    QStringList m_played;
};

// Installs the four media fakes for its lifetime: no test opens a camera or
// plays a sound.
class FakeMedia
{
public:
    FakeMedia();
    ~FakeMedia();
    FakeMedia(const FakeMedia &) = delete;
    FakeMedia &operator=(const FakeMedia &) = delete;

    FakeFrameSourceFactory &frames() { return m_frames; }
    FakeCameraPermission &permission() { return m_permission; }
    FakeSoundPlayer &sounds() { return m_sounds; }
    // The source the last screen made, or nullptr.
    FakeFrameSource *source() const { return m_frames.current(); }

private:
    FakeFrameSourceFactory m_frames;
    FakeCameraPermission m_permission;
    FakeSoundPlayer m_sounds;
};

} // namespace testsupport
