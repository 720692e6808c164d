/*
 * Keeps a tree of views on top of QWidget: each view holds a fractional frame and a bounds origin,
 * and these are rounded into integer widget geometry. setFrame repositions the widget and, when
 * the size changes, resizes subviews by their autoresizing flags, refreshes the corner mask and
 * runs layout; setNeedsLayout instead posts a LayoutRequest that event() turns into the same
 * runLayout. Subviews are stacked within bands. One global first responder is handed between
 * views, and it is resigned when its view is hidden, removed or covered. Screen-level views report
 * their appearing and going to TouchGate, and presses become taps only through a Touch that
 * TouchGate allows to act.
 */
#include "View.h"

#include "TouchGate.h"
#include "Window.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ui {

namespace {

// The one view being edited across all windows; QPointer turns null if that view is destroyed.
QPointer<View> g_firstResponder;

// What shows of the view, in the window's coordinates: its frame cut by the
// views above it (each clips its subviews).
QRectF shownOnWindow(const View *view)
{
    // Starts from the view's own rect in window coordinates and cuts it by each ancestor's rect,
    // stopping below the Window: a view at x 90..130 in a parent spanning 0..100 shows 90..100.
    QRectF shown = view->convertToWindow(view->bounds());
    for (const View *above = view->superview(); above && !qobject_cast<const Window *>(above);
         above = above->superview())
        shown &= above->convertToWindow(above->bounds());
    return shown;
}

// Whether `cover` is drawn over `view`: where their lines of views up to the
// window meet, the branch of `cover` comes later among that view's children,
// which are kept back to front.
bool drawnOver(const View *cover, const View *view)
{
    // Walks up from `view`; at each ancestor it looks for the child of that ancestor on `cover`'s
    // side, and the first ancestor both share decides by their order among its children, later
    // meaning drawn on top.
    const QWidget *viewBranch = view;
    for (const QWidget *common = view->parentWidget(); common;
         viewBranch = common, common = common->parentWidget()) {
        const QWidget *coverBranch = cover;
        while (coverBranch && coverBranch->parentWidget() != common)
            coverBranch = coverBranch->parentWidget();
        if (coverBranch)
            return common->children().indexOf(coverBranch) > common->children().indexOf(viewBranch);
    }
    // No shared ancestor: the two are in different trees, so neither covers the other.
    return false;
}

// A card, dialog, sheet or screen that has just come over the input being
// edited, where that input shows, ends its editing: keys go only where they
// can be seen. An input scrolled out of its list is judged by where it lies.
void endEditingCoveredBy(const View *cover)
{
    // The responder is kept when it lies inside the cover, when the cover is not shown or is on
    // another window, or when the cover sits below it.
    View *responder = g_firstResponder;
    if (!responder || responder == cover || responder->isDescendantOf(cover) ||
        !cover->isShownOnScreen() || cover->hostWindow() != responder->hostWindow() ||
        !drawnOver(cover, responder))
        return;
    QRectF input = shownOnWindow(responder);
    // Fully clipped away, as when scrolled out of its list: its unclipped frame stands in, so
    // covering where it lies still ends editing.
    if (input.isEmpty())
        input = responder->convertToWindow(responder->bounds());
    // Only a cover over the input's centre counts, so a small pop-up beside a field leaves it
    // editing.
    if (shownOnWindow(cover).contains(input.center()))
        responder->resignFirstResponder();
}

} // namespace

View::View(const QRectF &frame, View *superview) : QWidget(nullptr), m_frame(frame)
{
    // Qt paints no background; paintEvent draws the view's own background colour, corners and
    // border.
    setAttribute(Qt::WA_NoSystemBackground);
    // With no superview yet this uses no bounds origin; attach applies the geometry again under
    // the parent's origin.
    applyGeometry();
    if (superview)
        superview->addSubview(this);
}

View::~View()
{
    // Drops any transition TouchGate still holds for this view, which counts the area it began in
    // as changed.
    TouchGate::forget(this);
}

void View::setFrame(const QRectF &frame)
{
    const QSizeF oldSize = m_frame.size();
    m_frame = frame;
    applyGeometry();
    // A move alone only repositions the widget; subviews, mask and layout depend on size only.
    if (oldSize != frame.size()) {
        autoresizeSubviews(oldSize, frame.size());
        updateMask();
        runLayout();
    }
}

void View::setCenter(const QPointF &center)
{
    QRectF frame = m_frame;
    frame.moveCenter(center);
    setFrame(frame);
}

void View::applyGeometry()
{
    QPointF origin;
    if (View *parent = superview())
        origin = parent->m_boundsOrigin;
    // Round the edges, not origin and size apart, so that views which meet at
    // a fractional edge still meet after rounding.
    int left = int(std::lround(m_frame.left() - origin.x()));
    int top = int(std::lround(m_frame.top() - origin.y()));
    const int right = int(std::lround(m_frame.right() - origin.x()));
    const int bottom = int(std::lround(m_frame.bottom() - origin.y()));
    // A hairline (0.5 pt) still shows as one pixel rather than vanishing: the
    // pixel that holds its middle, so that a line on a parent's bottom edge
    // (43.5 to 44 in a 44-high cell) stays inside the parent.
    int width = qMax(0, right - left);
    int height = qMax(0, bottom - top);
    // Hairline case: top 43.5 and height 0.5 round to 44 and 44, giving height 0; the centre 43.75
    // floors to 43, so the row drawn is 43 with height 1.
    if (width == 0 && m_frame.width() > 0) {
        left = int(std::floor(m_frame.center().x() - origin.x()));
        width = 1;
    }
    if (height == 0 && m_frame.height() > 0) {
        top = int(std::floor(m_frame.center().y() - origin.y()));
        height = 1;
    }
    setGeometry(left, top, width, height);
}

View *View::superview() const
{
    // Null when the parent widget is not a View, or when there is no parent.
    return qobject_cast<View *>(parentWidget());
}

QList<View *> View::subviews() const
{
    // In children() order, which Qt keeps back to front.
    QList<View *> result;
    for (QObject *child : children()) {
        if (auto *view = qobject_cast<View *>(child))
            result.append(view);
    }
    return result;
}

void View::attach(View *view)
{
    // Re-adding a current child leaves its stacking to the caller.
    if (view->parentWidget() == this)
        return;
    // Qt hides a widget when it changes parent; keep what the screen asked for.
    const bool hidden = view->m_hidden;
    view->setParent(this);
    view->m_hidden = hidden;
    view->applyGeometry();
    // A view the screen hid stays hidden after moving to a new parent.
    if (!hidden)
        view->show();
}

void View::addSubview(View *view)
{
    if (!view || view == this)
        return;
    attach(view);
    placeSubview(view, true);
    // Only screen-level views are reported here as appearing and may end the editing of an input
    // they cover.
    if (view->isScreenLevel()) {
        TouchGate::changedAtOnce(view);
        endEditingCoveredBy(view);
    }
}

void View::insertSubview(View *view, int index)
{
    if (!view || view == this)
        return;
    attach(view);
    QList<View *> order = subviews();
    order.removeAll(view);
    order.insert(qBound(0, index, int(order.size())), view);
    // Raising each view in list order leaves the stack in exactly that order; the index is
    // clamped, so 10 among 3 others puts the view in front. Bands are not consulted here.
    for (View *each : order)
        each->raise();
}

void View::insertSubviewBelow(View *view, View *sibling)
{
    // A sibling that is missing or not our child falls back to adding the view in front of its
    // band.
    if (!sibling || sibling->superview() != this) {
        addSubview(view);
        return;
    }
    attach(view);
    view->stackUnder(sibling);
}

void View::insertSubviewAbove(View *view, View *sibling)
{
    if (!sibling || sibling->superview() != this) {
        addSubview(view);
        return;
    }
    attach(view);
    QList<View *> order = subviews();
    order.removeAll(view);
    const int at = int(order.indexOf(sibling)) + 1;
    // Placing the view under the sibling's next neighbour puts it directly above the sibling; when
    // the sibling is last, raising does the same.
    if (at < order.size())
        view->stackUnder(order.at(at));
    else
        view->raise();
}

void View::bringSubviewToFront(View *view)
{
    if (view && view->superview() == this) {
        placeSubview(view, true);
        if (view->isScreenLevel())
            endEditingCoveredBy(view);
    }
}

void View::sendSubviewToBack(View *view)
{
    if (view && view->superview() == this)
        placeSubview(view, false);
}

void View::placeSubview(View *view, bool front)
{
    const QList<View *> siblings = subviews();
    if (front) {
        // Raised to the very top, then tucked under the first sibling of a higher band: with bands
        // 0, 0, 1 a band-0 view ends up just below the band-1 one.
        view->raise();
        for (View *each : siblings) {
            if (each != view && each->m_band > view->m_band) {
                view->stackUnder(each);
                break;
            }
        }
        return;
    }
    // Lowered to the very bottom, then lifted to sit just above the last sibling of a lower band,
    // if there is one.
    view->lower();
    View *below = nullptr;
    for (View *each : siblings) {
        if (each != view && each->m_band < view->m_band)
            below = each;
    }
    if (!below)
        return;
    QList<View *> order = subviews();
    order.removeAll(view);
    const int at = int(order.indexOf(below)) + 1;
    if (at < order.size())
        view->stackUnder(order.at(at));
    else
        view->raise();
}

void View::removeFromSuperview()
{
    if (!parentWidget())
        return;
    // Editing ends while the view is still in its window, so the responder's end hooks run before
    // detaching.
    if (View *responder = g_firstResponder;
        responder && (responder == this || responder->isDescendantOf(this)))
        responder->resignFirstResponder();
    const bool hidden = m_hidden;
    // setParent hides the widget; m_hidden keeps the screen's own choice for a later attach.
    setParent(nullptr);
    m_hidden = hidden;
}

bool View::isDescendantOf(const View *ancestor) const
{
    // Strict: a view is not its own descendant.
    for (const QWidget *each = parentWidget(); each; each = each->parentWidget()) {
        if (each == ancestor)
            return true;
    }
    return false;
}

View *View::viewWithTag(qint64 tag)
{
    // Depth-first in stacking order, this view first; the first match wins.
    if (m_tag == tag)
        return this;
    for (View *child : subviews()) {
        if (View *found = child->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

bool View::receivesTouches() const
{
    // Any ancestor that ignores touches makes the whole branch ignore them.
    for (const View *view = this; view; view = view->superview()) {
        if (!view->m_interaction)
            return false;
    }
    return true;
}

void View::setDefaultAction(QObject *receiver, std::function<void()> action)
{
    m_defaultActionReceiver = receiver;
    // A null receiver also clears the action.
    m_defaultAction = receiver ? std::move(action) : std::function<void()>();
}

std::function<void()> View::defaultAction() const
{
    // The nearest view up the chain whose action and receiver are both set supplies it.
    for (const View *view = this; view; view = view->superview()) {
        if (view->m_defaultAction && view->m_defaultActionReceiver)
            return view->m_defaultAction;
    }
    return {};
}

void View::setVisible(bool visible)
{
    // A hidden input, or one inside a hidden view, takes no more keys; what
    // it holds reaches its owner as editing ends.
    if (!visible)
        endEditing();
    // True only when the visibility actually flips, so repeated calls report nothing to TouchGate.
    const bool changes = m_hidden == visible;
    m_hidden = !visible;
    QWidget::setVisible(visible);
    if (changes && isScreenLevel()) {
        if (visible)
            TouchGate::changedAtOnce(this);
        else
            TouchGate::wentAtOnce(this);
    }
    if (changes && visible && isScreenLevel())
        endEditingCoveredBy(this);
}

bool View::isScreenLevel() const
{
    // On the window: a pop-up, presented screen, alert or overlay, never
    // the root screen or the HUD.
    const auto *window = qobject_cast<const Window *>(parentWidget());
    return m_screenLevel || (window && window->isScreenLevelSubview(this));
}

void View::setScreenLevel(bool screenLevel)
{
    // Reported only when the view becomes screen level while it is already on screen; views not
    // shown are reported when they are added or shown.
    const bool arrives = screenLevel && !m_screenLevel && isShownOnScreen();
    m_screenLevel = screenLevel;
    if (arrives) {
        TouchGate::changedAtOnce(this);
        endEditingCoveredBy(this);
    }
}

void View::setAlpha(qreal alpha)
{
    // Alpha is clamped to 0..1; below 0.01 the view counts as hidden for editing, on-screen checks
    // and touches.
    m_alpha = qBound(0.0, alpha, 1.0);
    // As good as hidden (isShownOnScreen()).
    if (m_alpha < 0.01)
        endEditing();
    if (m_alpha >= 1) {
        // Fully opaque views drop the effect, so they are drawn without an opacity pass.
        setGraphicsEffect(nullptr);
    } else {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(m_alpha);
    }
    updateMouseTransparency();
}

void View::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void View::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    updateMask();
    update();
}

void View::setBorder(qreal width, const QColor &color)
{
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

void View::setClipsToBounds(bool clips)
{
    m_clips = clips;
    updateMask();
    update();
}

void View::setTransform(const QTransform &transform)
{
    m_transform = transform;
    update();
}

void View::updateMask()
{
    // The mask clips the view and its subviews to the rounded shape; without clipping or rounding,
    // nothing is masked.
    if (m_clips && m_cornerRadius > 0 && width() > 0 && height() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, width(), height()), m_cornerRadius, m_cornerRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
}

void View::setUserInteractionEnabled(bool enabled)
{
    m_interaction = enabled;
    updateMouseTransparency();
}

void View::updateMouseTransparency()
{
    // Like a phone: a view that ignores touches, or is (nearly) invisible, lets
    // them through to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_interaction || m_alpha < 0.01);
}

QPointF View::convertToWindow(const QPointF &point) const
{
    QPointF result = point;
    const View *view = this;
    while (view && !qobject_cast<const Window *>(view)) {
        // Each level takes off its own bounds origin, then adds its frame origin in the parent.
        // Example: (5,5) in a view at (10,20), inside a scroller at (0,100) with bounds origin
        // (0,50), goes to (15,25) and then to (15,75).
        result = result - view->m_boundsOrigin + view->m_frame.topLeft();
        view = view->superview();
    }
    return result;
}

QRectF View::convertToWindow(const QRectF &rect) const
{
    // Only the origin moves: the size is kept and the drawing transform is ignored.
    return QRectF(convertToWindow(rect.topLeft()), rect.size());
}

QPointF View::convertFromWindow(const QPointF &point) const
{
    // The inverse of convertToWindow, because that mapping is a pure offset, namely the window
    // position of (0,0).
    return point - convertToWindow(QPointF(0, 0));
}

QPointF View::convertTo(const QPointF &point, const View *other) const
{
    const QPointF inWindow = convertToWindow(point);
    // A null `other` means window coordinates.
    return other ? other->convertFromWindow(inWindow) : inWindow;
}

QRectF View::convertTo(const QRectF &rect, const View *other) const
{
    return QRectF(convertTo(rect.topLeft(), other), rect.size());
}

Window *View::hostWindow() const
{
    // Includes this view itself.
    for (QWidget *each = const_cast<View *>(this); each; each = each->parentWidget()) {
        if (auto *window = qobject_cast<Window *>(each))
            return window;
    }
    return nullptr;
}

bool View::isShownOnScreen() const
{
    const View *view = this;
    // A hidden or near-transparent view anywhere on the path hides it; reaching the Window defers
    // to its widget visibility, and a detached tree is not on screen.
    while (view) {
        if (view->m_hidden || view->m_alpha < 0.01)
            return false;
        if (qobject_cast<const Window *>(view))
            return view->isVisible();
        view = view->superview();
    }
    return false;
}

void View::setNeedsLayout()
{
    // Several requests before the event loop runs coalesce into one posted event.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void View::layoutIfNeeded()
{
    // Running now clears the flag, so the event already posted finds nothing pending and does no
    // second layout.
    if (m_layoutPending)
        runLayout();
    for (View *child : subviews())
        child->layoutIfNeeded();
}

void View::runLayout()
{
    // Cleared first, so a setNeedsLayout made during layoutSubviews or the handler posts a new
    // pass.
    m_layoutPending = false;
    layoutSubviews();
    if (m_layoutHandler)
        m_layoutHandler();
}

QSizeF View::sizeThatFits(const QSizeF &) const
{
    return m_frame.size();
}

void View::sizeToFit()
{
    setFrameSize(sizeThatFits(m_frame.size()));
}

void View::handleTap()
{
    emit tapped();
}

bool View::handlesTaps() const
{
    // A view becomes a tap target by having something connected to tapped.
    return isSignalConnected(QMetaMethod::fromSignal(&View::tapped));
}

void View::connectNotify(const QMetaMethod &signal)
{
    // Connecting to tapped also turns touches on for this view.
    if (signal == QMetaMethod::fromSignal(&View::tapped))
        setUserInteractionEnabled(true);
    QWidget::connectNotify(signal);
}

bool View::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    if (g_firstResponder == this)
        return true;
    // The hook runs before the current responder is asked to resign, so a refused begin leaves
    // that responder editing.
    if (!shouldBeginEditing())
        return false;
    if (g_firstResponder && !g_firstResponder->resignFirstResponder())
        return false;
    // Set before didBeginEditing so that isFirstResponder() already holds inside it.
    g_firstResponder = this;
    didBeginEditing();
    return true;
}

bool View::resignFirstResponder()
{
    if (g_firstResponder != this)
        return false;
    // Cleared before didEndEditing, so a nested resign from inside that hook returns false instead
    // of running again.
    g_firstResponder = nullptr;
    didEndEditing();
    return true;
}

bool View::isFirstResponder() const
{
    return g_firstResponder == this;
}

View *View::firstResponder()
{
    return g_firstResponder;
}

bool View::endEditing()
{
    View *responder = g_firstResponder;
    // Resigns the responder if it is this view or lies inside it; returns false when there was
    // nothing to end here.
    if (responder && (responder == this || responder->isDescendantOf(this)))
        return responder->resignFirstResponder();
    return false;
}

void View::setBoundsOrigin(const QPointF &origin)
{
    if (m_boundsOrigin == origin)
        return;
    // Only the subviews move, as when scrolling; this view's own frame stays.
    m_boundsOrigin = origin;
    for (View *child : subviews())
        child->applyGeometry();
}

void View::autoresizeSubviews(const QSizeF &oldSize, const QSizeF &newSize)
{
    const qreal dx = newSize.width() - oldSize.width();
    const qreal dy = newSize.height() - oldSize.height();
    for (View *child : subviews()) {
        const Autoresizing mask = child->m_autoresizing;
        if (mask == NoAutoresizing)
            continue;
        QRectF frame = child->m_frame;
        const int flexX = int(mask.testFlag(FlexibleLeftMargin)) +
                          int(mask.testFlag(FlexibleWidth)) +
                          int(mask.testFlag(FlexibleRightMargin));
        const int flexY = int(mask.testFlag(FlexibleTopMargin)) +
                          int(mask.testFlag(FlexibleHeight)) +
                          int(mask.testFlag(FlexibleBottomMargin));
        if (flexX > 0) {
            // The size change is split evenly among the flexible parts: widening by 30 with a
            // flexible left margin and width moves left by 15 and adds 15 to the width.
            const qreal share = dx / flexX;
            if (mask.testFlag(FlexibleLeftMargin))
                frame.moveLeft(frame.left() + share);
            if (mask.testFlag(FlexibleWidth))
                frame.setWidth(qMax(0.0, frame.width() + share));
        }
        if (flexY > 0) {
            const qreal share = dy / flexY;
            if (mask.testFlag(FlexibleTopMargin))
                frame.moveTop(frame.top() + share);
            if (mask.testFlag(FlexibleHeight))
                frame.setHeight(qMax(0.0, frame.height() + share));
        }
        // setFrame resizes this child's own subviews in turn when its size changed.
        child->setFrame(frame);
    }
}

// Hook for subclasses, painted between the background and the border.
void View::draw(QPainter &)
{}

void View::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF local(0, 0, width(), height());
    // The transform pivots on the view's centre and affects only this view's own painting, not its
    // geometry, its touches or its subview widgets.
    if (!m_transform.isIdentity()) {
        const QPointF mid = local.center();
        painter.translate(mid);
        painter.setTransform(m_transform, true);
        painter.translate(-mid);
    }
    if (m_background.isValid() && m_background.alpha() > 0) {
        if (m_cornerRadius > 0) {
            QPainterPath path;
            path.addRoundedRect(local, m_cornerRadius, m_cornerRadius);
            painter.fillPath(path, m_background);
        } else {
            painter.fillRect(local, m_background);
        }
    }
    draw(painter);
    if (m_borderWidth > 0 && m_borderColor.isValid()) {
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen width, so the stroke stays inside the widget instead of being cut
        // at its edges.
        const qreal half = m_borderWidth / 2;
        painter.drawRoundedRect(local.adjusted(half, half, -half, -half), m_cornerRadius,
                                m_cornerRadius);
    }
}

void View::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt can resize the widget directly, so the rounded mask follows every size.
    updateMask();
}

bool View::event(QEvent *event)
{
    // Runs only if still pending; a layoutIfNeeded that came first has already done the work.
    if (event->type() == QEvent::LayoutRequest && m_layoutPending)
        runLayout();
    return QWidget::event(event);
}

void View::mousePressEvent(QMouseEvent *event)
{
    // An ignored press passes to the parent widget, so a list under a view that cannot act can
    // still be dragged.
    if (!handlesTaps() || event->button() != Qt::LeftButton || !receivesTouches() ||
        !m_touch.press(event)) {
        event->ignore();
        return;
    }
    event->accept();
}

void View::mouseMoveEvent(QMouseEvent *event)
{
    // Once the press has become a drag, moves go to the parent instead.
    if (!m_touch.move(event))
        event->ignore();
}

void View::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_touch.isTracking()) {
        event->ignore();
        return;
    }
    // The tap is judged against this view's own rect; tracking ends either way.
    if (m_touch.release(event, rect()))
        handleTap();
}

} // namespace ui
