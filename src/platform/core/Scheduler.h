#pragma once

#include "Installable.h"

#include <QObject>
#include <QtGlobal>

#include <functional>

namespace platform {

// Every delayed or repeating call of the app goes through the scheduler, so
// tests can swap in a virtual clock and run minutes of retries instantly.
// All tasks run on the thread that owns the scheduler (the main thread).
class Scheduler : public Installable<Scheduler>
{
public:
    using TaskId = quint64;

    virtual ~Scheduler() = default;

    // Runs `task` once after `delayMs`. When `context` is given and destroyed
    // before then, the task is dropped (a late timer never reaches a dead screen).
    virtual TaskId schedule(qint64 delayMs, QObject *context, std::function<void()> task) = 0;
    virtual void cancel(TaskId id) = 0;
    // Monotonic milliseconds; only differences mean anything.
    virtual qint64 nowMs() const = 0;

    // The real scheduler on Qt timers.
    static Scheduler &defaultInstance();
};

class RealScheduler : public Scheduler
{
public:
    RealScheduler();
    ~RealScheduler() override;

    TaskId schedule(qint64 delayMs, QObject *context, std::function<void()> task) override;
    void cancel(TaskId id) override;
    qint64 nowMs() const override;

private:
    struct Private;
    Private *d;
};

} // namespace platform
