#pragma once

#include <QObject>
#include <QPointF>

#include <optional>

class QMouseEvent;
class QWidget;

namespace ui {

class View;

// A phone's touch rules, kept once for every control:
// - A double click is two presses at one spot: a press that begins within
//   the system's double-click interval of the previous release and within
//   its double-click distance of the first press of that burst belongs to
//   the burst. Any press of a burst acts only on what was in place at the
//   burst's first press: the same widget (or, in a list, one of the same
//   kind in a cell, header or footer showing the same item), at the same
//   window position and showing at that point, where nothing has come, gone
//   or moved since.
// - A press elsewhere, after a pause of at least the interval, or the first
//   after a drag starts a new burst and acts on whatever is at rest under
//   it. A press elsewhere that comes within the interval still finds what
//   moved within its screen since the last burst began (a list's rows
//   sliding, or shown anew or moved by a reload; a view the screen slid
//   over itself) not at rest; a screen, alert, sheet or pop-up that came,
//   went or moved as a whole is at rest once it stopped.
// - Nothing acts while a transition moves it (for a press of a burst, nor
//   where it began). Screen-level transitions (a push or pop, a screen
//   presented or dismissed, an alert, sheet or pop-up opening or closing)
//   and a list's rows moving as rows are inserted or removed report here
//   what they move; the area a transition covered where it began and where
//   it ended counts as changed, and so does a view that appears or goes at
//   once. Whatever comes, goes or moves where a finger is held takes that
//   press away, so its release acts on nothing. A dimming cover (an
//   alert's, a pop-up's) that goes changes nothing it only dimmed.
// - A list's rows and headers shown again by a reload show the same items
//   in place; rows inserted or removed move the rows after them
//   (View::listItem()).
// - A press that moves past the tap distance is a drag of the scroll view
//   under it: the control it began on lets go, and taps only on a release
//   inside it. A control whose job is the drag (a picker wheel, a text
//   taller than its box, a field being edited) keeps it instead.
// A press that may not act still reaches the widgets, so a list under it can
// be dragged; controls ask pressActs() and keep a Touch. The window puts one
// gate on its platform window, so that presses are judged as the window
// system hands them over, before Qt picks the widget that gets them.
class TouchGate : public QObject
{
    Q_OBJECT
public:
    explicit TouchGate(QWidget *window);

    // How far a press may move and still be a tap, in points.
    static constexpr qreal kTapDistance = 10;

    // The clock of the window system's event timestamps (milliseconds),
    // moved on between events by the app's scheduler, so that what happens
    // between two presses is timed against them.
    static qint64 now();

    // Begin and end of a transition that moves `view` and what is in it;
    // they may nest. The area it covered at either end counts as moved.
    static void transitionBegan(View *view);
    static void transitionEnded(View *view);
    // A view that appears at once, with nothing moving.
    static void changedAtOnce(View *view);
    // A view that goes at once: what its translucent background only dimmed
    // outside its subviews has not changed.
    static void wentAtOnce(View *view);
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
