#pragma once

#include "TouchGate.h"

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <functional>

namespace ui {

class Window;

// A rectangle of the screen with its own subviews. The frame is kept in
// floating-point points, as the screens compute it (142.5, 58.33...), and only
// rounded when it is applied to the widget, so frame() returns exactly what
// was set. Subviews are laid out relative to the superview's bounds origin,
// which scroll views move.
//
// Ownership follows Qt: a subview belongs to its superview. removeFromSuperview()
// detaches without deleting; the caller then owns the view.
class View : public QWidget
{
    Q_OBJECT
public:
    enum AutoresizingFlag {
        NoAutoresizing = 0,
        FlexibleLeftMargin = 1,
        FlexibleWidth = 2,
        FlexibleRightMargin = 4,
        FlexibleTopMargin = 8,
        FlexibleHeight = 16,
        FlexibleBottomMargin = 32,
    };
    Q_DECLARE_FLAGS(Autoresizing, AutoresizingFlag)

    explicit View(const QRectF &frame = {}, View *superview = nullptr);
    ~View() override;

    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    // (boundsOrigin, frame size)
    QRectF bounds() const { return QRectF(m_boundsOrigin, m_frame.size()); }
    QPointF center() const { return m_frame.center(); }
    void setCenter(const QPointF &center);
    void setFrameSize(const QSizeF &size) { setFrame(QRectF(m_frame.topLeft(), size)); }
    void setFrameOrigin(const QPointF &origin) { setFrame(QRectF(origin, m_frame.size())); }

    View *superview() const;
    // Back to front.
    QList<View *> subviews() const;
    void addSubview(View *view);
    void insertSubview(View *view, int index);
    void insertSubviewBelow(View *view, View *sibling);
    void insertSubviewAbove(View *view, View *sibling);
    void bringSubviewToFront(View *view);
    void sendSubviewToBack(View *view);
    void removeFromSuperview();
    bool isDescendantOf(const View *ancestor) const;

    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    // Depth first, this view included.
    View *viewWithTag(qint64 tag);

    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal alpha);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal borderWidth() const { return m_borderWidth; }
    QColor borderColor() const { return m_borderColor; }
    void setBorder(qreal width, const QColor &color);
    // Children are always clipped to the rectangle (a widget rule); with a corner
    // radius this also clips them to the rounded shape.
    bool clipsToBounds() const { return m_clips; }
    void setClipsToBounds(bool clips);
    // Applies to what the view itself draws (background, image, text), about its
    // centre; subviews are not transformed.
    QTransform transform() const { return m_transform; }
    void setTransform(const QTransform &transform);

    // Hidden stays hidden when the view moves to another superview.
    void setVisible(bool visible) override;

    bool isUserInteractionEnabled() const { return m_interaction; }
    void setUserInteractionEnabled(bool enabled);
    // This view and every view above it take touches. Events sent straight to
    // a view (a double click's second press) skip the hit test that would
    // otherwise have passed them by.
    bool receivesTouches() const;

    // A card, sheet or dialog that a screen lays over itself: its coming and
    // going (shown, hidden, added, removed) is a screen-level change for the
    // touch rules (TouchGate), as an alert's or a pop-up's on the window is.
    // Marked while on screen, it has just come.
    bool isScreenLevel() const;
    void setScreenLevel(bool screenLevel);

    // The item of a list this view shows, set by the list on its cells,
    // section headers and footers; 0 for a view of no list. For the touch
    // rules (TouchGate) a cell handed to another item is not the one a finger
    // pressed, and one showing the same item again (or a header made anew for
    // the same section) is.
    quint64 listItem() const { return m_listItem; }
    void setListItem(quint64 item) { m_listItem = item; }

    Autoresizing autoresizing() const { return m_autoresizing; }
    void setAutoresizing(Autoresizing mask) { m_autoresizing = mask; }

    // Points in this view's bounds to and from the window's coordinates.
    QPointF convertToWindow(const QPointF &point) const;
    QRectF convertToWindow(const QRectF &rect) const;
    QPointF convertFromWindow(const QPointF &point) const;
    QPointF convertTo(const QPointF &point, const View *other) const;
    QRectF convertTo(const QRectF &rect, const View *other) const;
    // The ui::Window this view is in, or nullptr.
    Window *hostWindow() const;
    // Shown on screen: in a window, not hidden, and every ancestor too.
    bool isShownOnScreen() const;

    // Layout: layoutSubviews() runs when the size changes, on setNeedsLayout()
    // (once, from the event loop) or at once with layoutIfNeeded().
    void setNeedsLayout();
    void layoutIfNeeded();
    // Runs after layoutSubviews(); lets a screen lay out a plain view.
    void setLayoutHandler(std::function<void()> handler) { m_layoutHandler = std::move(handler); }
    virtual QSizeF sizeThatFits(const QSizeF &size) const;
    void sizeToFit();

    // Text input: one view at a time is the first responder (the one being typed into).
    // Keys go only where they can be seen: the first responder resigns when it
    // or a view above it is hidden, faded out or removed, and when a
    // screen-level view (isScreenLevel()) comes over the middle of it.
    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    static View *firstResponder();
    // Ends editing of the first responder when it is this view or inside it.
    bool endEditing();
    // What the return key does in a field inside this view when the field
    // itself does nothing with it (a screen's one action: sign in, done...).
    // It holds while `receiver` lives.
    void setDefaultAction(QObject *receiver, std::function<void()> action);
    // The default action of this view or the nearest view above it.
    std::function<void()> defaultAction() const;

    // Used by scroll views: subviews are placed at (frame origin - bounds origin).
    void setBoundsOrigin(const QPointF &origin);

    // The window keeps its direct subviews in bands (root, overlays, HUD, ...);
    // a view never rises above a sibling of a higher band.
    int stackingBand() const { return m_band; }
    void setStackingBand(int band) { m_band = band; }

signals:
    // A tap anywhere on the view that no subview takes. Connecting to it turns
    // user interaction on.
    void tapped();

protected:
    virtual void layoutSubviews() {}
    // Draws the view's own content over its background, in bounds coordinates
    // with the transform applied.
    virtual void draw(QPainter &painter);
    // First-responder hooks for editable views.
    virtual bool shouldBeginEditing() { return true; }
    virtual void didBeginEditing() {}
    virtual void didEndEditing() {}
    // What a tap does; by default it reports tapped().
    virtual void handleTap();
    // Whether a press on the view starts a tap (something listens to tapped(),
    // or the view reacts to taps itself).
    virtual bool handlesTaps() const;
    void connectNotify(const QMetaMethod &signal) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // The press a tap of this view is tracking.
    Touch m_touch;

private:
    void applyGeometry();
    void placeSubview(View *view, bool front);
    void autoresizeSubviews(const QSizeF &oldSize, const QSizeF &newSize);
    void updateMask();
    void updateMouseTransparency();
    void runLayout();
    void attach(View *view);

    QRectF m_frame;
    QPointF m_boundsOrigin;
    qint64 m_tag = 0;
    qreal m_alpha = 1;
    QColor m_background;
    qreal m_cornerRadius = 0;
    qreal m_borderWidth = 0;
    QColor m_borderColor;
    bool m_clips = false;
    bool m_interaction = true;
    bool m_layoutPending = false;
    bool m_hidden = false;
    bool m_screenLevel = false;
    quint64 m_listItem = 0;
    int m_band = 1;
    QTransform m_transform;
    Autoresizing m_autoresizing;
    std::function<void()> m_layoutHandler;
    std::function<void()> m_defaultAction;
    QPointer<QObject> m_defaultActionReceiver;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(View::Autoresizing)

// Edges in points; QMarginsF is (left, top, right, bottom).
using EdgeInsets = QMarginsF;

} // namespace ui
