#pragma once

#include "Scheduler.h"

#include <QPointer>

#include <map>

namespace testsupport {

// A scheduler whose clock only moves when the test says so. Installs itself
// as the app's scheduler for its lifetime.
class VirtualScheduler : public platform::Scheduler
{
public:
    VirtualScheduler();
    ~VirtualScheduler() override;

    TaskId schedule(qint64 delayMs, QObject *context, std::function<void()> task) override;
    void cancel(TaskId id) override;
    qint64 nowMs() const override { return m_now; }

    // Moves the clock forward, running every task that falls due, in time order.
    void advance(qint64 ms);
    // Runs the next due task, moving the clock to it; false when none is left.
    bool runNext();
    int pendingCount() const { return int(m_tasks.size()); }
    // Delay from now to the next task, or -1 when none is pending.
    qint64 nextDelay() const;

private:
    struct Task
    {
        TaskId id;
        bool guarded;
        QPointer<QObject> context;
        std::function<void()> run;
    };
    qint64 m_now = 0;
    TaskId m_next = 1;
    // (due time, id) keeps tasks of the same time in the order they were made.
    std::map<std::pair<qint64, TaskId>, Task> m_tasks;
};

} // namespace testsupport
