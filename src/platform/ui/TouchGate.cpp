#include "TouchGate.h"

#include "View.h"
#include "Window.h"

#include "Scheduler.h"

#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// A transition under way: the view it moves and the area it covered when it
// began.
struct Moving
{
    QPointer<View> view;
    QPointer<Window> window;
    QRectF from;
    int depth = 1;
};

// What a transition moved or uncovered, and when it came to rest.
struct Settled
{
    QPointer<Window> window;
    QRectF area;
    qint64 at = 0;
};

struct Press
{
    QPointer<const QWidget> window;
    QPointF at;
    bool held = false;
    bool mayAct = true;
};

// The last event's timestamp and the scheduler's time when it came.
struct ClockAnchor
{
    qint64 eventTime = 0;
    qint64 clock = 0;
    const platform::Scheduler *scheduler = nullptr;
};

ClockAnchor g_anchor;
std::vector<Moving> g_moving;
std::vector<Settled> g_settled;
Press g_press;
qint64 g_lastEventTime = -1;

qint64 doubleClickInterval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void anchorClock(qint64 eventTime)
{
    const platform::Scheduler &scheduler = platform::Scheduler::instance();
    g_anchor = {eventTime, scheduler.nowMs(), &scheduler};
}

QRectF areaOnScreen(View *view, Window *window)
{
    return view->convertToWindow(view->bounds()) & window->bounds();
}

// A change where the finger is down takes the press away: what it came down
// on is not what is there now.
void takePressAway(const Window *window, const QRectF &area)
{
    if (g_press.held && g_press.window.data() == window && area.contains(g_press.at))
        g_press.mayAct = false;
}

void settle(Window *window, const QRectF &area)
{
    const qint64 now = TouchGate::now();
    // Kept a while past the interval: a press may be judged a little after
    // the moment it carries.
    std::erase_if(g_settled, [now](const Settled &each) {
        return !each.window || now - each.at > 10 * doubleClickInterval();
    });
    g_settled.push_back({window, area, now});
}

bool landsOnChange(const QWidget *window, const QPointF &at, qint64 time)
{
    for (const Moving &moving : g_moving) {
        if (moving.window.data() == window && moving.view &&
            (moving.from | areaOnScreen(moving.view, moving.window)).contains(at))
            return true;
    }
    for (const Settled &settled : g_settled) {
        if (settled.window.data() == window && settled.area.contains(at) &&
            time - settled.at < doubleClickInterval())
            return true;
    }
    return false;
}

std::vector<Moving>::iterator findMoving(const View *view)
{
    return std::find_if(g_moving.begin(), g_moving.end(),
                        [view](const Moving &each) { return each.view == view; });
}

} // namespace

TouchGate::TouchGate(QWidget *window) : QObject(window), m_window(window)
{}

qint64 TouchGate::now()
{
    const platform::Scheduler &scheduler = platform::Scheduler::instance();
    // Another clock (a test's own): time goes on from the last event.
    if (g_anchor.scheduler != &scheduler || scheduler.nowMs() < g_anchor.clock)
        g_anchor = {g_anchor.eventTime, scheduler.nowMs(), &scheduler};
    return g_anchor.eventTime + (scheduler.nowMs() - g_anchor.clock);
}

void TouchGate::transitionBegan(View *view)
{
    Window *window = view ? view->hostWindow() : nullptr;
    if (!window)
        return;
    if (auto it = findMoving(view); it != g_moving.end()) {
        ++it->depth;
        return;
    }
    const QRectF from = areaOnScreen(view, window);
    g_moving.push_back({view, window, from});
    takePressAway(window, from);
}

void TouchGate::transitionEnded(View *view)
{
    if (!view)
        return;
    auto it = findMoving(view);
    if (it == g_moving.end() || --it->depth > 0)
        return;
    const Moving moving = *it;
    g_moving.erase(it);
    if (!moving.window)
        return;
    QRectF area = moving.from;
    if (view->hostWindow() == moving.window)
        area |= areaOnScreen(view, moving.window);
    settle(moving.window, area);
}

void TouchGate::changedAtOnce(View *view)
{
    Window *window = view ? view->hostWindow() : nullptr;
    if (!window)
        return;
    const QRectF area = areaOnScreen(view, window);
    takePressAway(window, area);
    settle(window, area);
}

void TouchGate::forget(View *view)
{
    auto it = findMoving(view);
    if (it == g_moving.end())
        return;
    const Moving moving = *it;
    g_moving.erase(it);
    if (moving.window)
        settle(moving.window, moving.from);
}

bool TouchGate::pressActs(const QMouseEvent *event)
{
    return qint64(event->timestamp()) != g_lastEventTime || g_press.mayAct;
}

std::optional<QPointF> TouchGate::pressPosition(const QMouseEvent *event)
{
    if (!g_press.held || qint64(event->timestamp()) != g_lastEventTime)
        return std::nullopt;
    return g_press.at;
}

bool TouchGate::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt hands the second press of a double click to the widgets as this
    // event, which they take as a press; it follows the press it stands for.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const qint64 time = qint64(mouse->timestamp());
        anchorClock(time);
        g_lastEventTime = time;
        if (event->type() == QEvent::MouseButtonPress && mouse->buttons() == mouse->button()) {
            // Judged before Qt hands the press to a widget.
            g_press = {m_window, mouse->position(), true,
                       !landsOnChange(m_window, mouse->position(), time)};
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   mouse->buttons() == Qt::NoButton) {
            g_press.held = false;
        }
        return false;
    }
    default:
        return false;
    }
}

bool Touch::press(const QMouseEvent *event)
{
    m_from = event->scenePosition();
    m_tracking = TouchGate::pressActs(event);
    return m_tracking;
}

bool Touch::move(const QMouseEvent *event)
{
    if (m_tracking && QLineF(m_from, event->scenePosition()).length() > TouchGate::kTapDistance)
        m_tracking = false;
    return m_tracking;
}

bool Touch::release(const QMouseEvent *event, const QRectF &area)
{
    const bool tap = m_tracking && TouchGate::pressActs(event) &&
                     QLineF(m_from, event->scenePosition()).length() <= TouchGate::kTapDistance &&
                     area.contains(event->position());
    m_tracking = false;
    return tap;
}

} // namespace ui
