#include "TouchGate.h"

#include "View.h"
#include "Window.h"

#include "Scheduler.h"

#include <QGuiApplication>
#include <QHash>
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
    // The area it covered when the finger now down came down (where it
    // began, when it began under that finger): with where it is, what has
    // passed over that finger.
    QRectF sincePress;
    int depth = 1;
};

// Where a widget was at a burst's first press, in the window's coordinates,
// and the part of it that showed there.
struct Placement
{
    QPointer<const QWidget> widget;
    const QMetaObject *kind = nullptr;
    QRect frame;
    QRect shown;
};

// Presses at one spot, each within the double-click interval of the release
// before, and what was in place at the first of them.
struct Burst
{
    QPointer<const QWidget> window;
    QPointF firstAt;
    qint64 lastRelease = 0;
    // The last press was released without having become a drag: the next one
    // may continue the burst.
    bool open = false;
    QHash<const QWidget *, Placement> widgets;
    // Widgets inside a list's cells, headers and footers, by the item shown.
    QMultiHash<quint64, Placement> items;
    // What came, went or moved on the window since the first press.
    std::vector<QRectF> changed;
    // The part of it that moved within a screen (a list's rows, a view a
    // screen slides over itself), which a press elsewhere soon after still
    // meets.
    std::vector<QRectF> movedInScreen;
};

struct Press
{
    QPointer<const QWidget> window;
    QPointF at;
    bool held = false;
    bool mayAct = true;
    bool dragged = false;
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
Burst g_burst;
Press g_press;
qint64 g_lastEventTime = -1;

qint64 doubleClickInterval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

qreal doubleClickDistance()
{
    return QGuiApplication::styleHints()->mouseDoubleClickDistance();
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

// A change within a screen: a list's rows moving, or a view a screen moves
// over itself, under a finger that may be on its way to what was there. A
// screen, alert, sheet or pop-up coming, going or moving as a whole (with
// what is inside it) is not: a tap elsewhere once it stopped is aimed at
// what it shows or uncovered.
bool withinScreen(const View *view, const Window *window)
{
    if (view->listItem() != 0)
        return true;
    if (view->parentWidget() == window)
        return false;
    for (const View *each = view; each; each = each->superview()) {
        if (each->isScreenLevel())
            return false;
    }
    return true;
}

// A change where the finger is down takes the press away: what it came down
// on is not what is there now.
void takePressAway(const Window *window, const QRectF &area)
{
    if (g_press.held && g_press.window.data() == window && area.contains(g_press.at))
        g_press.mayAct = false;
}

void recordChange(Window *window, const QRectF &area, bool inScreen)
{
    if (g_burst.window.data() != window)
        return;
    // Only a burst that may still go on needs it; the next press after a
    // pause starts afresh.
    const bool goesOn = g_press.held || (g_burst.open && TouchGate::now() - g_burst.lastRelease <
                                                             2 * doubleClickInterval());
    if (!goesOn)
        return;
    g_burst.changed.push_back(area);
    if (inScreen)
        g_burst.movedInScreen.push_back(area);
}

void noteChange(View *view, Window *window, const QRectF &area)
{
    // What came to rest or went where a finger is held: that finger came
    // down on something else.
    takePressAway(window, area);
    recordChange(window, area, withinScreen(view, window));
}

// What a view going at once had hidden. A dimming cover (a translucent
// background) only dimmed what lay under it outside its subviews: that is
// as it was.
std::vector<QRectF> hiddenBy(View *view, Window *window)
{
    const QColor background = view->backgroundColor();
    const bool dims = view->alpha() < 1 || (background.isValid() && background.alpha() < 255);
    if (!dims)
        return {areaOnScreen(view, window)};
    std::vector<QRectF> areas;
    for (View *subview : view->subviews()) {
        if (!subview->isHidden())
            areas.push_back(areaOnScreen(subview, window));
    }
    return areas;
}

quint64 itemShownBy(const QWidget *widget)
{
    for (; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        const auto *view = qobject_cast<const View *>(widget);
        if (view && view->listItem() != 0)
            return view->listItem();
    }
    return 0;
}

// Every widget a press could reach, as Qt finds the one under a point: shown,
// and not letting presses through to what lies under it.
void placeChildren(const QWidget *parent, const QPoint &origin, const QRect &shown, quint64 item)
{
    for (const QObject *child : parent->children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        if (!widget || widget->isWindow() || widget->isHidden() ||
            widget->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        const QRect frame(origin + widget->pos(), widget->size());
        const Placement placement{widget, widget->metaObject(), frame, frame & shown};
        const auto *view = qobject_cast<const View *>(widget);
        const quint64 own = view && view->listItem() != 0 ? view->listItem() : item;
        if (own != 0)
            g_burst.items.insert(own, placement);
        else
            g_burst.widgets.insert(widget, placement);
        placeChildren(widget, frame.topLeft(), placement.shown, own);
    }
}

void beginBurst(const QWidget *window, const QPointF &at)
{
    g_burst.window = window;
    g_burst.firstAt = at;
    g_burst.changed.clear();
    g_burst.movedInScreen.clear();
    g_burst.widgets.clear();
    g_burst.items.clear();
    placeChildren(window, QPoint(), window->rect(), 0);
}

// The widget was at the same place, showing there (in a list, a widget of
// the same kind showing the same item), at the burst's first press.
bool inPlace(const QWidget *window, const QWidget *widget, const QPoint &point)
{
    const QRect frame(widget->mapTo(window, QPoint()), widget->size());
    // In a list the widget may be another one now: cells are handed out
    // again, headers made anew.
    const auto same = [widget, &frame, &point](const Placement &then) {
        return then.kind == widget->metaObject() && then.frame == frame &&
               then.shown.contains(point);
    };
    if (const quint64 item = itemShownBy(widget)) {
        for (auto it = g_burst.items.constFind(item);
             it != g_burst.items.cend() && it.key() == item; ++it) {
            if (same(*it))
                return true;
        }
        return false;
    }
    const auto it = g_burst.widgets.constFind(widget);
    return it != g_burst.widgets.cend() && it->widget.data() == widget && same(*it);
}

// Whatever the press lands on was in place at the burst's first press.
bool wasInPlace(const QWidget *window, const QPointF &at)
{
    const QPoint point = at.toPoint();
    const QWidget *hit = window->childAt(point);
    return !hit || inPlace(window, hit, point);
}

// The row the press lands on showed the same item there at the burst's
// first press, when its list was in place then: rows a reload showed anew or
// moved moved under the finger. The rows of a list that came since are at
// rest as they came.
bool rowsInPlace(const QWidget *window, const QPointF &at)
{
    const QPoint point = at.toPoint();
    const QWidget *hit = window->childAt(point);
    const QWidget *row = hit;
    for (; row && !row->isWindow(); row = row->parentWidget()) {
        const auto *view = qobject_cast<const View *>(row);
        if (view && view->listItem() != 0)
            break;
    }
    if (!row || row->isWindow())
        return true;
    const QWidget *list = row->parentWidget();
    return !list || !inPlace(window, list, point) || inPlace(window, hit, point);
}

enum class Swept {
    Now,        // where it is
    SinceBegan, // where it began, too
    SincePress, // where it was when the held finger came down, too
};

bool movingOver(const QWidget *window, const QPointF &at, Swept swept)
{
    for (const Moving &moving : g_moving) {
        if (moving.window.data() != window || !moving.view)
            continue;
        QRectF area = areaOnScreen(moving.view, moving.window);
        if (swept == Swept::SinceBegan)
            area |= moving.from;
        else if (swept == Swept::SincePress)
            area |= moving.sincePress;
        if (area.contains(at))
            return true;
    }
    return false;
}

bool landsOn(const std::vector<QRectF> &areas, const QPointF &at)
{
    return std::any_of(areas.cbegin(), areas.cend(),
                       [&at](const QRectF &area) { return area.contains(at); });
}

std::vector<Moving>::iterator findMoving(const View *view)
{
    return std::find_if(g_moving.begin(), g_moving.end(),
                        [view](const Moving &each) { return each.view == view; });
}

// Whether a press at `at` may act. A press that does not go on with the
// burst begins a new one.
bool judgePress(const QWidget *window, const QPointF &at, qint64 time)
{
    const bool soon = g_burst.window.data() == window && g_burst.open &&
                      time - g_burst.lastRelease < doubleClickInterval();
    const bool sameSpot = soon && QLineF(g_burst.firstAt, at).length() <= doubleClickDistance();
    if (sameSpot) {
        return !movingOver(window, at, Swept::SinceBegan) && !landsOn(g_burst.changed, at) &&
               wasInPlace(window, at);
    }
    // Two taps at two spots, not a double click: what moved within its
    // screen since the last burst began is not at rest yet.
    const bool acts = !movingOver(window, at, Swept::Now) &&
                      (!soon || (!landsOn(g_burst.movedInScreen, at) && rowsInPlace(window, at)));
    beginBurst(window, at);
    return acts;
}

void pressCameDown(const QWidget *window, const QPointF &at, qint64 time)
{
    const bool acts = judgePress(window, at, time);
    for (Moving &moving : g_moving) {
        if (moving.window.data() == window && moving.view)
            moving.sincePress = areaOnScreen(moving.view, moving.window);
    }
    g_press = {window, at, true, acts, false};
    g_burst.open = false;
}

void pressWentUp(const QWidget *window, qint64 time)
{
    // Something on its way over the finger, though it began elsewhere.
    if (movingOver(window, g_press.at, Swept::SincePress))
        g_press.mayAct = false;
    g_press.held = false;
    if (g_burst.window.data() == window) {
        g_burst.lastRelease = time;
        g_burst.open = !g_press.dragged;
    }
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
    g_moving.push_back({view, window, from, from});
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
    QRectF end;
    if (view->hostWindow() == moving.window)
        end = areaOnScreen(view, moving.window);
    // The held finger lost its press only if the view came over it while
    // it was down: what the view had left by then had been judged at the
    // press.
    takePressAway(moving.window, moving.sincePress | end);
    recordChange(moving.window, moving.from | end, withinScreen(view, moving.window));
}

void TouchGate::changedAtOnce(View *view)
{
    Window *window = view ? view->hostWindow() : nullptr;
    if (!window)
        return;
    noteChange(view, window, areaOnScreen(view, window));
}

void TouchGate::wentAtOnce(View *view)
{
    Window *window = view ? view->hostWindow() : nullptr;
    if (!window)
        return;
    for (const QRectF &area : hiddenBy(view, window))
        noteChange(view, window, area);
}

void TouchGate::forget(View *view)
{
    auto it = findMoving(view);
    if (it == g_moving.end())
        return;
    const Moving moving = *it;
    g_moving.erase(it);
    if (moving.window)
        noteChange(view, moving.window, moving.from);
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
            pressCameDown(m_window, mouse->position(), time);
        } else if (event->type() == QEvent::MouseMove && g_press.held &&
                   QLineF(g_press.at, mouse->position()).length() > kTapDistance) {
            g_press.dragged = true;
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   mouse->buttons() == Qt::NoButton) {
            pressWentUp(m_window, time);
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
