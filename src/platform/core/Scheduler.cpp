/*
 * Implements the real scheduler. Each task gets a fresh id and its own single-shot precise QTimer,
 * kept in a hash under that id until it fires or is cancelled. A clock started at construction
 * supplies nowMs.
 */
#include "Scheduler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace platform {

Scheduler &Scheduler::defaultInstance()
{
    static RealScheduler real;
    return real;
}

struct RealScheduler::Private
{
    QElapsedTimer clock;
    QHash<TaskId, QTimer *> timers;
    TaskId next = 1;
};

RealScheduler::RealScheduler() : d(new Private)
{
    d->clock.start();
}

RealScheduler::~RealScheduler()
{
    for (QTimer *timer : std::as_const(d->timers))
        delete timer;
    delete d;
}

Scheduler::TaskId RealScheduler::schedule(qint64 delayMs, QObject *context,
                                          std::function<void()> task)
{
    // Ids start at 1 and increase, so none is reused while the scheduler lives.
    const TaskId id = d->next++;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // guarded records whether a context was given at all, so a destroyed context can be told apart
    // from none.
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, guarded, guard, task] {
        // The timer removes its own entry first. It uses deleteLater because this code runs inside
        // the timer's own timeout signal.
        if (QTimer *t = d->timers.take(id))
            t->deleteLater();
        if (guarded && !guard)
            return;
        task();
    });
    d->timers.insert(id, timer);
    // QTimer takes an int, so the delay is clamped to 0..INT_MAX ms; a negative delay runs as 0.
    timer->start(int(qBound<qint64>(0, delayMs, qint64(INT_MAX))));
    return id;
}

void RealScheduler::cancel(TaskId id)
{
    // An unknown, already-run or already-cancelled id does nothing.
    if (QTimer *timer = d->timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

qint64 RealScheduler::nowMs() const
{
    return d->clock.elapsed();
}

} // namespace platform
