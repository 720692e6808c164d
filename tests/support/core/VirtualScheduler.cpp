/*
 * Keeps scheduled tasks in a map ordered by due time and then by id, and runs them only when the
 * test calls runNext() or advance(). The virtual clock starts at 0 and only moves forward. Tasks
 * given a context run only if that object still exists when they fall due.
 */
#include "VirtualScheduler.h"

namespace testsupport {

VirtualScheduler::VirtualScheduler()
{
    platform::Scheduler::setInstance(this);
}

VirtualScheduler::~VirtualScheduler()
{
    platform::Scheduler::setInstance(nullptr);
}

platform::Scheduler::TaskId VirtualScheduler::schedule(qint64 delayMs, QObject *context,
                                                       std::function<void()> task)
{
    const TaskId id = m_next++;
    // A negative delay is clamped to 0, so the task falls due now; the increasing id keeps tasks
    // due at the same time in scheduling order.
    m_tasks.emplace(std::make_pair(m_now + qMax<qint64>(0, delayMs), id),
                    Task{id, context != nullptr, context, std::move(task)});
    return id;
}

void VirtualScheduler::cancel(TaskId id)
{
    // A linear search by id, because the map is keyed by due time; an unknown or already run id is
    // ignored.
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->second.id == id) {
            m_tasks.erase(it);
            return;
        }
    }
}

bool VirtualScheduler::runNext()
{
    if (m_tasks.empty())
        return false;
    auto it = m_tasks.begin();
    m_now = qMax(m_now, it->first.first);
    Task task = std::move(it->second);
    m_tasks.erase(it);
    // A guarded task whose context has been destroyed is dropped without running, yet still counts
    // as the task run by this call.
    if (!task.guarded || task.context)
        task.run();
    return true;
}

void VirtualScheduler::advance(qint64 ms)
{
    const qint64 until = m_now + ms;
    // A task scheduled while this loop runs is also run if it falls due by `until`: from 0,
    // advance(100) runs a task due at 40 that schedules one 30 ms later, then that one at 70.
    while (!m_tasks.empty() && m_tasks.begin()->first.first <= until)
        runNext();
    // The clock ends at `until` even when no task was due, so nowMs() reads exactly the sum of the
    // advances.
    m_now = until;
}

qint64 VirtualScheduler::nextDelay() const
{
    return m_tasks.empty() ? -1 : m_tasks.begin()->first.first - m_now;
}

} // namespace testsupport
