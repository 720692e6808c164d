#pragma once

#include <QObject>
#include <QRectF>
#include <QTransform>

#include <functional>

namespace ui {

class View;

enum class AnimationCurve { Linear, EaseInOut, EaseIn, EaseOut };

struct AnimationOptions
{
    AnimationCurve curve = AnimationCurve::EaseInOut;
    qint64 delayMs = 0;
    // 0 repeats without end; such an animation never completes and does
    // not run at all while animations are off.
    int repeatCount = 1;
    bool autoreverses = false;
    // A damping ratio above 0 runs the progress along a damped spring
    // instead of the curve: it leaves 0 at `springVelocity` (whole distances
    // per second), may pass 1 and swing back (the lower the ratio, the more),
    // and has settled when the duration ends.
    qreal springDamping = 0;
    qreal springVelocity = 0;
    // A transition of the owner view (a screen, an alert, a sheet or a pop-up
    // coming or going, a list's row moving): presses on what it moves act on
    // nothing while it runs, nor for the rest of the burst of presses it came
    // in once it has ended (TouchGate).
    bool transition = false;
};

// Every animation of the view system runs here, timed by the app scheduler,
// so tests move it with virtual time or switch all of it off. Switched off,
// an animation jumps to its end state at once and completes synchronously.
// The end state is always set exactly (progress 1.0 is always delivered).
class Animation
{
public:
    using Id = quint64;
    using Curve = AnimationCurve;
    using Options = AnimationOptions;

    // Calls step(progress from 0 to 1, curved; a spring may pass 1) every frame until done. Stops
    // without completing when owner goes; without an owner it jumps to the end. An earlier
    // animation of the same owner and key is cancelled first (its completion gets false).
    static Id run(QObject *owner, const QString &key, qint64 durationMs,
                  std::function<void(qreal)> step,
                  std::function<void(bool finished)> completion = {}, Options options = {});
    static void cancel(Id id);
    static void cancelAll(QObject *owner);
    static bool isRunning(QObject *owner, const QString &key);

    static void setEnabled(bool enabled);
    static bool isEnabled();

    static Id frame(View *view, const QRectF &to, qint64 durationMs,
                    std::function<void(bool)> completion = {}, Options options = {});
    static Id alpha(View *view, qreal to, qint64 durationMs,
                    std::function<void(bool)> completion = {}, Options options = {});
    static Id transform(View *view, const QTransform &to, qint64 durationMs,
                        std::function<void(bool)> completion = {}, Options options = {});
    // Rotation about the view's centre, from one angle to another (radians);
    // matrices are not interpolated, so half and full turns work.
    static Id rotation(View *view, qreal fromRadians, qreal toRadians, qint64 durationMs,
                       std::function<void(bool)> completion = {}, Options options = {});

    static constexpr qint64 kFrameMs = 16;
};

} // namespace ui
