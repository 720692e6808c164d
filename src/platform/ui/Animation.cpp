/*
 * Runs timed animations off the shared scheduler. run() stores each animation in a global table
 * under a new id. Each tick measures elapsed time on the scheduler's clock, maps it through an
 * easing curve or a spring, calls the step function and books the next tick kFrameMs later. A new
 * animation with the same owner and key ends the running one first. finish() removes the entry,
 * cancels its pending tick, ends its transition on the touch gate and calls the completion only
 * while the owner lives. frame, alpha, transform and rotation build step functions for view
 * properties.
 */
#include "Animation.h"

#include "View.h"

#include "Scheduler.h"

#include <QPointer>

#include <cmath>
#include <map>

namespace ui {

namespace {

// One animation's state: start is in scheduler milliseconds and already includes the delay; task
// is the pending tick, 0 when none.
struct Running
{
    QPointer<QObject> owner;
    QString key;
    qint64 start = 0;
    qint64 duration = 0;
    Animation::Options options;
    std::function<void(qreal)> step;
    std::function<void(bool)> completion;
    platform::Scheduler::TaskId task = 0;
};

// Read only by run(): when false, animations started later apply their end state at once.
bool g_enabled = true;
// Ids start at 1, so the 0 that run() returns when nothing is kept never names a live animation.
Animation::Id g_next = 1;
std::map<Animation::Id, Running> g_running;

// Maps t in 0..1 to progress, each curve taking 0 to 0 and 1 to 1. EaseInOut gives 2 × 0.0625 =
// 0.125 at t = 0.25 and 1 − 0.125 = 0.875 at t = 0.75.
qreal curved(Animation::Curve curve, qreal t)
{
    switch (curve) {
    case Animation::Curve::Linear:
        return t;
    case Animation::Curve::EaseIn:
        return t * t;
    case Animation::Curve::EaseOut:
        return 1 - (1 - t) * (1 - t);
    case Animation::Curve::EaseInOut:
        return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

// A spring from 0 to 1: x'' = -w^2 (x - 1) - 2 z w x', x(0) = 0, x'(0) = v.
// Its stiffness is chosen so that the swing has shrunk to a thousandth of
// the distance when the duration ends.
qreal spring(qreal damping, qreal velocity, qreal t, qint64 durationMs)
{
    // Damping above 1 is treated as 1 (critical); a zero duration counts as 1 ms. For 500 ms and z
    // = 0.5, w = ln 1000 / 0.25 ≈ 27.6 per second, and e^(−z w s) reaches 1/1000 at s = 0.5 s.
    const qreal seconds = t * durationMs / 1000.0;
    const qreal z = qMin<qreal>(damping, 1);
    const qreal w = std::log(1000.0) / (z * qMax<qreal>(durationMs, 1) / 1000.0);
    const qreal decay = std::exp(-z * w * seconds);
    // Critically damped: 1 − e^(−ws)(1 + (w − v)s), which is 0 at the start with slope v.
    if (z >= 1)
        return 1 - decay * (1 + (w - velocity) * seconds);
    // Underdamped: swings around 1 at frequency wd; the sine term's weight (zw − v)/wd makes the
    // starting slope equal v.
    const qreal wd = w * std::sqrt(1 - z * z);
    return 1 - decay * (std::cos(wd * seconds) + (z * w - velocity) / wd * std::sin(wd * seconds));
}

qreal progressAt(const Animation::Options &options, qreal t, qint64 durationMs)
{
    // A positive springDamping chooses the spring and ignores the curve; an underdamped spring
    // passes 1 on its way.
    if (options.springDamping > 0)
        return spring(options.springDamping, options.springVelocity, t, durationMs);
    return curved(options.curve, t);
}

void tick(Animation::Id id);

// Does nothing once the animation has ended; the owner is the scheduler task's context object.
void scheduleTick(Animation::Id id, qint64 delay)
{
    auto it = g_running.find(id);
    if (it == g_running.end())
        return;
    it->second.task =
        platform::Scheduler::instance().schedule(delay, it->second.owner, [id] { tick(id); });
}

void finish(Animation::Id id, bool finished)
{
    auto it = g_running.find(id);
    if (it == g_running.end())
        return;
    // Moved out and erased before anything is called, so a completion that starts or cancels
    // animations sees the table without this entry, and a second finish of the same id does
    // nothing.
    Running done = std::move(it->second);
    g_running.erase(it);
    if (done.task)
        platform::Scheduler::instance().cancel(done.task);
    // Before the completion, which may take the view away.
    if (done.options.transition)
        TouchGate::transitionEnded(qobject_cast<View *>(done.owner.data()));
    // Skipped when the owner is gone, whether the animation finished or not.
    if (done.completion && done.owner)
        done.completion(finished);
}

void tick(Animation::Id id)
{
    auto it = g_running.find(id);
    if (it == g_running.end())
        return;
    Running &run = it->second;
    // The tick that called this has fired, so no task is pending until scheduleTick books the
    // next.
    run.task = 0;
    if (!run.owner) {
        g_running.erase(it);
        return;
    }
    const qint64 elapsed = platform::Scheduler::instance().nowMs() - run.start;
    // A zero duration counts as 1 ms, so the divisions below never divide by zero.
    const qint64 cycle = qMax<qint64>(1, run.duration);
    const qint64 cycles = run.options.autoreverses ? 2 : 1;
    const int repeat = run.options.repeatCount;
    // 300 ms, autoreversing, repeatCount 2: total = 300 × 2 × 2 = 1200 ms. A repeatCount of 0 or
    // less gives −1, which never ends on its own.
    const qint64 total = repeat > 0 ? cycle * cycles * repeat : -1;
    if (total >= 0 && elapsed >= total) {
        auto step = run.step;
        // The last value is exact, 0 for an autoreversing animation and 1 otherwise, without the
        // curve.
        step(run.options.autoreverses ? 0.0 : 1.0);
        finish(id, true);
        return;
    }
    // At 400 ms in that example, inCycle = 400 and t = 100/300 ≈ 0.33; since 400 ≥ 300 this is the
    // way back, so t becomes ≈ 0.67.
    const qint64 inCycle = elapsed % (cycle * cycles);
    qreal t = qreal(inCycle % cycle) / cycle;
    if (run.options.autoreverses && inCycle >= cycle)
        t = 1 - t;
    // A copy is called because the step may start or cancel animations, which changes g_running
    // and can destroy `run`; scheduleTick looks the id up again and stops if it is gone.
    auto step = run.step;
    step(progressAt(run.options, t, run.duration));
    scheduleTick(id, Animation::kFrameMs);
}

} // namespace

Animation::Id Animation::run(QObject *owner, const QString &key, qint64 durationMs,
                             std::function<void(qreal)> step, std::function<void(bool)> completion,
                             Options options)
{
    // Animations whose owner went never tick again (the scheduler drops their
    // task); forget them here.
    std::erase_if(g_running, [](const auto &entry) { return entry.second.owner.isNull(); });
    if (owner && !key.isEmpty()) {
        for (auto it = g_running.begin(); it != g_running.end(); ++it) {
            if (it->second.owner == owner && it->second.key == key) {
                // The break right after finish matters: finish erases the entry the iterator
                // points at. With a non-empty key and an owner this replacement keeps at most one
                // match.
                finish(it->first, false);
                break;
            }
        }
    }
    // Only transition animations on a View block touches through TouchGate; for others movedView
    // is null.
    auto *movedView = options.transition ? qobject_cast<View *>(owner) : nullptr;
    if (!g_enabled || !owner || (durationMs <= 0 && options.delayMs <= 0)) {
        if (options.repeatCount == 0 && (!g_enabled || !owner))
            return 0;
        // The immediate path: the step gets its last value once, the completion runs inside this
        // call, and 0 is returned since nothing is kept.
        TouchGate::transitionBegan(movedView);
        step(options.autoreverses ? 0.0 : 1.0);
        if (movedView)
            TouchGate::transitionEnded(movedView);
        if (completion)
            completion(true);
        return 0;
    }
    TouchGate::transitionBegan(movedView);
    const Id id = g_next++;
    Running running;
    running.owner = owner;
    running.key = key;
    // The delay is folded into start and the first tick comes at the delay, so elapsed starts near
    // 0.
    running.start = platform::Scheduler::instance().nowMs() + options.delayMs;
    running.duration = durationMs;
    running.options = options;
    running.step = std::move(step);
    running.completion = std::move(completion);
    g_running.emplace(id, std::move(running));
    scheduleTick(id, options.delayMs);
    return id;
}

void Animation::cancel(Id id)
{
    finish(id, false);
}

void Animation::cancelAll(QObject *owner)
{
    // Ids are gathered first because finish() erases from g_running, which the loop walks.
    std::vector<Id> ids;
    for (const auto &[id, running] : g_running) {
        if (running.owner == owner)
            ids.push_back(id);
    }
    for (Id id : ids)
        finish(id, false);
}

bool Animation::isRunning(QObject *owner, const QString &key)
{
    for (const auto &[id, running] : g_running) {
        if (running.owner == owner && running.key == key)
            return true;
    }
    return false;
}

void Animation::setEnabled(bool enabled)
{
    // Running animations keep ticking; only later calls to run() read this.
    g_enabled = enabled;
}

bool Animation::isEnabled()
{
    return g_enabled;
}

Animation::Id Animation::frame(View *view, const QRectF &to, qint64 durationMs,
                               std::function<void(bool)> completion, Options options)
{
    // The start frame is read now, at the call, not when the first tick comes after any delay.
    const QRectF from = view->frame();
    QPointer<View> guard(view);
    return run(
        view, QStringLiteral("frame"), durationMs,
        [guard, from, to](qreal t) {
            if (!guard)
                return;
            // At the end the exact target is set rather than an interpolated one.
            if (t >= 1) {
                guard->setFrame(to);
                return;
            }
            guard->setFrame(QRectF(from.x() + (to.x() - from.x()) * t,
                                   from.y() + (to.y() - from.y()) * t,
                                   from.width() + (to.width() - from.width()) * t,
                                   from.height() + (to.height() - from.height()) * t));
        },
        std::move(completion), options);
}

Animation::Id Animation::alpha(View *view, qreal to, qint64 durationMs,
                               std::function<void(bool)> completion, Options options)
{
    const qreal from = view->alpha();
    QPointer<View> guard(view);
    return run(
        view, QStringLiteral("alpha"), durationMs,
        [guard, from, to](qreal t) {
            if (guard)
                guard->setAlpha(t >= 1 ? to : from + (to - from) * t);
        },
        std::move(completion), options);
}

Animation::Id Animation::transform(View *view, const QTransform &to, qint64 durationMs,
                                   std::function<void(bool)> completion, Options options)
{
    const QTransform from = view->transform();
    QPointer<View> guard(view);
    return run(
        view, QStringLiteral("transform"), durationMs,
        [guard, from, to](qreal t) {
            if (!guard)
                return;
            if (t >= 1) {
                guard->setTransform(to);
                return;
            }
            // Each of the six affine entries is interpolated on its own; rotation() interpolates
            // the angle instead.
            guard->setTransform(QTransform(
                from.m11() + (to.m11() - from.m11()) * t, from.m12() + (to.m12() - from.m12()) * t,
                from.m21() + (to.m21() - from.m21()) * t, from.m22() + (to.m22() - from.m22()) * t,
                from.dx() + (to.dx() - from.dx()) * t, from.dy() + (to.dy() - from.dy()) * t));
        },
        std::move(completion), options);
}

Animation::Id Animation::rotation(View *view, qreal fromRadians, qreal toRadians, qint64 durationMs,
                                  std::function<void(bool)> completion, Options options)
{
    QPointer<View> guard(view);
    // Shares the key "transform" with transform(), so either replaces a running one of the other
    // on the same view.
    return run(
        view, QStringLiteral("transform"), durationMs,
        [guard, fromRadians, toRadians](qreal t) {
            if (guard)
                guard->setTransform(
                    QTransform().rotateRadians(fromRadians + (toRadians - fromRadians) * t));
        },
        std::move(completion), options);
}

} // namespace ui
