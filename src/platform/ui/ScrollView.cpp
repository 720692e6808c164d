/*
 * Scrolls content by moving the view's bounds origin, driven by drags, the mouse wheel and calls
 * from code. Each offset change ends in applyOffset, which skips an unchanged offset and otherwise
 * calls contentOffsetChanged and emits didScroll. setContentOffset clamps to the range between
 * minimumOffset and maximumOffset and may animate there. A press that moves no more than
 * TouchGate::kTapDistance is reported through tappedAt. Beyond that it is a drag, which may
 * overrun the top by pullRoom and springs back after dragEnded.
 */
#include "ScrollView.h"

#include "Animation.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

namespace ui {

namespace {
// A wheel notch (120) moves 40 points.
constexpr int kAnglePerPoint = 3;
} // namespace

ScrollView::ScrollView(View *superview) : View({}, superview)
{
    setClipsToBounds(true);
}

void ScrollView::setContentSize(const QSizeF &size)
{
    m_contentSize = size;
}

void ScrollView::setContentInsets(const EdgeInsets &insets)
{
    m_insets = insets;
}

QPointF ScrollView::minimumOffset() const
{
    // Insets let the content scroll past its top-left: a left inset of 10 gives a minimum x of
    // -10.
    return {-m_insets.left(), -m_insets.top()};
}

QPointF ScrollView::maximumOffset() const
{
    const QPointF minimum = minimumOffset();
    // Content 1000 tall in a 600-point frame with no bottom inset gives a maximum y of 400.
    // Content shorter than the frame gives the minimum, so nothing scrolls.
    return {qMax(minimum.x(), m_contentSize.width() + m_insets.right() - frame().width()),
            qMax(minimum.y(), m_contentSize.height() + m_insets.bottom() - frame().height())};
}

QPointF ScrollView::clamped(const QPointF &offset, qreal extraTop) const
{
    const QPointF minimum = minimumOffset();
    const QPointF maximum = maximumOffset();
    // extraTop lowers only the vertical minimum, letting a drag pull the content down past its
    // top.
    return {qBound(minimum.x(), offset.x(), maximum.x()),
            qBound(minimum.y() - extraTop, offset.y(), maximum.y())};
}

void ScrollView::setContentOffset(const QPointF &offset, bool animated)
{
    const QPointF target = clamped(offset, 0);
    if (!animated) {
        // Cancelling first keeps a running animation from overwriting the offset just set.
        Animation::cancelAll(this);
        applyOffset(target);
        return;
    }
    const QPointF from = contentOffset();
    // An animation never ticks after its owner has gone.
    Animation::run(this, QStringLiteral("offset"), 250, [this, from, target](qreal t) {
        // The final tick lands exactly on the target instead of an interpolated point near it.
        applyOffset(t >= 1 ? target : from + (target - from) * t);
    });
}

void ScrollView::applyOffset(const QPointF &offset)
{
    // Skipping an unchanged offset keeps didScroll from firing for no movement.
    if (offset == contentOffset())
        return;
    setBoundsOrigin(offset);
    contentOffsetChanged();
    emit didScroll();
}

void ScrollView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    // A press that may not act can still drag the content; only its tap is lost.
    m_pressTaps = TouchGate::pressActs(event);
    m_pressPoint = event->position();
    m_pressOffset = contentOffset();
    // Accepting the press makes this view receive the following move and release events.
    event->accept();
}

void ScrollView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        // A control inside let go of a press that became a drag: the drag is
        // this view's, all the way from where the finger came down.
        const std::optional<QPointF> from = TouchGate::pressPosition(event);
        if (!from || !(event->buttons() & Qt::LeftButton)) {
            event->ignore();
            return;
        }
        m_pressed = true;
        m_dragging = false;
        m_pressTaps = false;
        // The press position arrives in window coordinates, so the drag is measured from where the
        // finger came down.
        m_pressPoint = mapFrom(window(), *from);
        m_pressOffset = contentOffset();
    }
    const QPointF delta = event->position() - m_pressPoint;
    // Movement within the tap distance keeps the gesture a possible tap.
    if (!m_dragging && QLineF(QPointF(), delta).length() <= TouchGate::kTapDistance)
        return;
    m_dragging = true;
    // With scrolling disabled the gesture is still marked as a drag, so the release does not tap.
    if (!m_scrollEnabled)
        return;
    Animation::cancelAll(this);
    QPointF target = m_pressOffset - delta;
    // Horizontal movement is locked when the content is no wider than the view.
    if (m_contentSize.width() <= frame().width())
        target.setX(contentOffset().x());
    applyOffset(clamped(target, pullRoom()));
}

void ScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (!m_dragging) {
        if (m_pressTaps && TouchGate::pressActs(event))
            tappedAt(event->position() + contentOffset());
        return;
    }
    m_dragging = false;
    // dragEnded is virtual; the QPointer check keeps this view from being touched if it is gone
    // afterwards.
    QPointer<ScrollView> self(this);
    dragEnded();
    // An offset outside the range, such as a pull past the top, animates back into it.
    if (self && contentOffset() != clamped(contentOffset(), 0))
        setContentOffset(contentOffset(), true);
}

bool ScrollView::showsAt(const QPointF &point, const QWidget *content) const
{
    if (!content)
        return false;
    // childAt takes view coordinates, so the content offset is taken off the content point first.
    const QWidget *hit = childAt((point - contentOffset()).toPoint());
    return hit && (hit == content || content->isAncestorOf(hit));
}

void ScrollView::wheelEvent(QWheelEvent *event)
{
    if (!m_scrollEnabled) {
        event->ignore();
        return;
    }
    // A touchpad reports exact pixels; a wheel reports eighths of a degree,
    // 120 to a notch, which a smooth wheel splits into small steps.
    QPointF delta = event->pixelDelta();
    if (delta.isNull()) {
        // Angles collect until they make whole points: 120 gives 40 points, and 50 gives 16 points
        // with 2 carried to the next event.
        m_wheelRemainder += event->angleDelta();
        const QPoint points(m_wheelRemainder.x() / kAnglePerPoint,
                            m_wheelRemainder.y() / kAnglePerPoint);
        m_wheelRemainder -= points * kAnglePerPoint;
        delta = QPointF(points);
    }
    if (m_contentSize.width() <= frame().width())
        delta.setX(0);
    if (!delta.isNull())
        setContentOffset(contentOffset() - delta);
    event->accept();
}

void ScrollView::scrollRectToVisible(const QRectF &rect, bool animated)
{
    const QSizeF size = frame().size();
    QPointF offset = contentOffset();
    // Bottom is checked before top, so a rectangle taller than the view ends with its top in
    // sight; the same order holds for right and left.
    if (rect.bottom() > offset.y() + size.height())
        offset.setY(rect.bottom() - size.height());
    if (rect.top() < offset.y())
        offset.setY(rect.top());
    if (rect.right() > offset.x() + size.width())
        offset.setX(rect.right() - size.width());
    if (rect.left() < offset.x())
        offset.setX(rect.left());
    if (offset != contentOffset())
        setContentOffset(offset, animated);
}

void ScrollView::revealInScrollViews(View *view)
{
    // The walk stops if the view is destroyed while a scroll runs; the view's bounds are converted
    // into each scroll view's coordinates, and each scroll is immediate.
    QPointer<View> target(view);
    for (View *above = view ? view->superview() : nullptr; above && target;
         above = above->superview()) {
        if (auto *scroll = qobject_cast<ScrollView *>(above))
            scroll->scrollRectToVisible(target->convertTo(target->bounds(), scroll), false);
    }
}

} // namespace ui
