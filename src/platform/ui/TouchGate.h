#pragma once

#include <QObject>
#include <QPointF>

#include <optional>

class QMouseEvent;
class QWidget;

namespace ui {

class View;

// A phone's touch rules, kept once for every control:
// - A press acts only on what has been in place since before the finger came
//   down. Screen-level transitions (a push or pop, a screen presented or
//   dismissed, an alert, sheet or pop-up opening or closing) report here what
//   they move; a press that begins on the area a transition moves or
//   uncovers acts on nothing while it runs, nor within the system's
//   double-click interval of the moment it came to rest, and a transition
//   that starts under a held finger takes that press away. Everything else
//   (a list's rows, shown again on a reload or a scroll) is in place.
// - A press that moves past the tap distance is a drag of the scroll view
//   under it: the control it began on lets go, and taps only on a release
//   inside it.
// A press that may not act still reaches the widgets, so a list under it can
// be dragged; controls ask pressActs() and keep a Touch. The window puts one
// gate on its platform window, so that presses are seen as the window
// system hands them over, before Qt picks the widget that gets them.
class TouchGate : public QObject
{
    Q_OBJECT
public:
    explicit TouchGate(QWidget *window);

    // How far a press may move and still be a tap, in points.
    static constexpr qreal kTapDistance = 10;

    // The clock of the window system's event timestamps (milliseconds),
    // moved on between events by the app's scheduler, so that what comes to
    // rest is timed against the presses.
    static qint64 now();

    // Begin and end of a transition that moves `view` and what is in it;
    // they may nest. The area it covered at either end counts as moved.
    static void transitionBegan(View *view);
    static void transitionEnded(View *view);
    // A view that appears or goes at once, with nothing moving.
    static void changedAtOnce(View *view);
    // A view going away before its transition ended (views call this).
    static void forget(View *view);

    // False when the press that `event` belongs to (its press, moves or
    // release) may not act on a control. Events that did not come through
    // a window (sent straight to a widget) always act.
    static bool pressActs(const QMouseEvent *event);
    // Where the press that `event` belongs to came down, in the window's
    // coordinates, while the finger is down.
    static std::optional<QPointF> pressPosition(const QMouseEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};

// What a control keeps of a press on it. It takes a press that may act,
// gives it up once it has become a drag, and makes it a tap when released
// inside the control.
class Touch
{
public:
    // On a press: false when the control must leave it to the views under it.
    bool press(const QMouseEvent *event);
    // On a move: false when the control is not tracking a press (any more);
    // the move then goes on to the view under it, a list that drags.
    bool move(const QMouseEvent *event);
    // On the release: whether the press was a tap inside `area` (the
    // control's own coordinates). Tracking ends either way.
    bool release(const QMouseEvent *event, const QRectF &area);
    bool isTracking() const { return m_tracking; }

private:
    bool m_tracking = false;
    QPointF m_from;
};

} // namespace ui
