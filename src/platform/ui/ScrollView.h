#pragma once

#include "View.h"

#include <functional>

namespace ui {

// A view whose subviews live in a larger content area, moved by dragging or
// the mouse wheel. Subview frames are in content coordinates; the content
// offset is the bounds origin.
class ScrollView : public View
{
    Q_OBJECT
public:
    explicit ScrollView(View *superview = nullptr);

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF &size);
    QPointF contentOffset() const { return bounds().topLeft(); }
    // Clamped to the scrollable range.
    void setContentOffset(const QPointF &offset, bool animated = false);
    // Extra room around the content that can be scrolled to.
    EdgeInsets contentInsets() const { return m_insets; }
    void setContentInsets(const EdgeInsets &insets);
    QPointF minimumOffset() const;
    QPointF maximumOffset() const;
    // Scrolls as little as needed for the rectangle (content coordinates) to show.
    void scrollRectToVisible(const QRectF &rect, bool animated);
    // Brings `view` into sight in every scroll view above it (the field being edited).
    static void revealInScrollViews(View *view);

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool isDragging() const { return m_dragging; }

signals:
    // After every change of the content offset.
    void didScroll();

protected:
    virtual void contentOffsetChanged() {}
    // A press and release without movement, at a point in content coordinates.
    virtual void tappedAt(const QPointF &) {}
    // Whether what shows at that point (content coordinates) is `content` or
    // lies inside it: a row under a view that covers it (an empty-state
    // overlay passing a drag on to the list) is not tapped.
    bool showsAt(const QPointF &point, const QWidget *content) const;
    // How far the content may be pulled down beyond its top while dragging.
    virtual qreal pullRoom() const { return 0; }
    virtual void dragEnded() {}

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void applyOffset(const QPointF &offset);
    QPointF clamped(const QPointF &offset, qreal extraTop) const;

    QSizeF m_contentSize;
    EdgeInsets m_insets;
    bool m_scrollEnabled = true;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_pressTaps = false;
    QPointF m_pressPoint;
    QPointF m_pressOffset;
    // Wheel turns of less than a notch (smooth wheels) add up here.
    QPoint m_wheelRemainder;
};

} // namespace ui
