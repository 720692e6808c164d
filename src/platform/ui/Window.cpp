/*
 * Keeps the most recent key window and hosts the app's root screen together with bands of direct
 * subviews above it. makeKeyAndVisible sends the root its first appearance events when the window
 * is first shown. setRootViewController swaps roots in a fixed order: request receivers are
 * dropped, appear and disappear transitions begin, the old view is hidden, the transitions end,
 * and then TouchGate is told. A TouchGate filter is installed on the platform window once, at the
 * first show that has a native handle.
 */
#include "Window.h"

#include "Screen.h"
#include "TouchGate.h"
#include "ViewController.h"

#include <QWindow>

namespace ui {

namespace {
// A QPointer, so keyWindow() returns nullptr once the last key window has been deleted.
QPointer<Window> g_keyWindow;
} // namespace

Window::Window() : View(QRectF(QPointF(), Screen::size()))
{
    setBackgroundColor(Qt::white);
    setWindowTitle(QStringLiteral("Kemo"));
    setFixedSize(size());
    // The window itself is a root of its own band order.
    setStackingBand(0);
}

Window::~Window()
{
    // The root was parented to this window by setRootViewController; the QPointer check skips a
    // root that is already gone.
    if (m_root)
        delete m_root.data();
}

Window *Window::keyWindow()
{
    return g_keyWindow;
}

void Window::makeKeyAndVisible()
{
    g_keyWindow = this;
    // Read before show(), so only a hidden-to-visible call starts the root's appearance, and a
    // second call sends no events again.
    const bool wasVisible = isVisible();
    show();
    if (!wasVisible && m_root && m_root->appearance() == ViewController::Appearance::Disappeared) {
        m_root->beginAppearanceTransition(true, false);
        m_root->endAppearanceTransition();
    }
}

void Window::setRootViewController(ViewController *root)
{
    // Without this guard, re-setting the current root would drop its receivers and deleteLater it.
    if (root == m_root)
        return;
    ViewController *old = m_root;
    m_root = root;
    // Receivers go before any disappear event, so a reply that arrives during the swap is dropped.
    if (old)
        old->dropRequestReceivers();
    if (root) {
        root->setParent(this);
        root->keepRequestReceivers();
        // The hint comes before view(), so a view made here already has the screen frame; setFrame
        // also covers a view that was loaded earlier.
        root->setViewFrameHint(QRectF(QPointF(), Screen::size()));
        View *view = root->view();
        view->setFrame(QRectF(QPointF(), Screen::size()));
        addSubview(view, Layer::Root);
    }
    // On a hidden window no transition is sent; makeKeyAndVisible gives the root its appearance
    // later.
    const bool shown = isVisible();
    if (old && shown)
        old->beginAppearanceTransition(false, false);
    if (root && shown)
        root->beginAppearanceTransition(true, false);
    // Both transitions begin before the old view hides, and the old one ends before the new one.
    if (old) {
        if (old->isViewLoaded())
            old->view()->hide();
        if (shown)
            old->endAppearanceTransition();
        // Deferred, since the swap can run inside the old root's own call-backs.
        old->deleteLater();
    }
    if (root && shown)
        root->endAppearanceTransition();
    // A new root (signed in, signed out) is a new screen under the finger.
    if (root && shown)
        TouchGate::changedAtOnce(root->view());
}

void Window::addSubview(View *view, Layer layer)
{
    if (!view)
        return;
    // The band is the Layer's number, for example Modal gives 3.
    view->setStackingBand(int(layer));
    View::addSubview(view);
}

void Window::removeSubviewsTaggedAbove(qint64 tag)
{
    for (View *view : subviews()) {
        // Strictly above, so a view whose tag equals `tag` stays.
        if (view->tag() > tag) {
            view->removeFromSuperview();
            view->deleteLater();
        }
    }
}

QList<View *> Window::subviewsIn(Layer layer) const
{
    QList<View *> result;
    for (View *view : subviews()) {
        if (view->stackingBand() == int(layer))
            result.append(view);
    }
    return result;
}

void Window::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    // The platform window exists from the first show on.
    if (!m_gated && windowHandle()) {
        // m_gated makes sure the filter goes in only once; windowHandle() can still be null on an
        // early show.
        windowHandle()->installEventFilter(new TouchGate(this));
        m_gated = true;
    }
}

bool Window::isScreenLevelSubview(const View *view) const
{
    if (!view || view->parentWidget() != this)
        return false;
    const int band = view->stackingBand();
    // Bands 1, 2, 3 and 5 count; Root (0) and Hud (4) do not.
    return band >= int(Layer::Overlay) && band <= int(Layer::Alert) && band != int(Layer::Hud);
}

qreal Window::bottomSafeAreaInset() const
{
    return Screen::bottomSafeAreaInset();
}

void Window::resizeToScreen()
{
    setFixedSize(Screen::size().toSize());
    setFrame(QRectF(QPointF(), Screen::size()));
}

} // namespace ui
