/*
 * Implements the screen controller: its view is created lazily on first use, it presents at most
 * one other screen at a time in the window's modal layer, and it tracks whether it is appearing or
 * disappearing. Presenting makes this screen the QObject parent of the presented one. Appearance
 * transitions run on the presented screen and, for full-screen styles, on the root of this
 * screen's container chain. Each is bracketed by TouchGate::transitionBegan/transitionEnded on the
 * presented view. Dismissal reverses this, drops request receivers through the whole presented
 * tree, hides the view and deletes the screen on the next event loop turn.
 */
#include "ViewController.h"

#include "Animation.h"
#include "NavigationController.h"
#include "Screen.h"
#include "Window.h"

#include <QLoggingCategory>

namespace ui {

// Each setter emits changed() even when the value is the same, so listeners refresh on every call.
void NavigationItem::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

void NavigationItem::setLeftItems(const QList<BarButtonItem> &items)
{
    m_left = items;
    emit changed();
}

void NavigationItem::setRightItems(const QList<BarButtonItem> &items)
{
    m_right = items;
    emit changed();
}

void NavigationItem::setHidesBackButton(bool hides)
{
    m_hidesBack = hides;
    emit changed();
}

ViewController::ViewController(QObject *parent) : QObject(parent)
{}

ViewController::~ViewController()
{
    // The QPointers read null for a presented screen or view already destroyed elsewhere, so
    // neither is deleted twice.
    if (m_presented)
        delete m_presented.data();
    if (m_view)
        delete m_view.data();
}

View *ViewController::view()
{
    // m_loading stops re-entry: a view() call made from inside loadView() returns null instead of
    // recursing. If loadView() set no view, a plain screen-sized view is used. viewDidLoad() runs
    // once, after the flag is cleared.
    if (!m_view && !m_loading) {
        m_loading = true;
        loadView();
        if (!m_view)
            setView(new View(QRectF(QPointF(), Screen::size())));
        m_loading = false;
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView()
{
    // The frame hint wins when valid, which lets presentViewController size the view before it
    // exists.
    auto *view = new View(m_frameHint.isValid() ? m_frameHint : QRectF(QPointF(), Screen::size()));
    view->setBackgroundColor(Qt::white);
    setView(view);
}

void ViewController::setView(View *view)
{
    m_view = view;
    // The handler captures this, so viewDidLayoutSubviews() follows the view's own
    // layoutSubviews().
    if (view)
        view->setLayoutHandler([this] { viewDidLayoutSubviews(); });
}

QObject *ViewController::requestReceiver()
{
    if (!m_requestReceiver) {
        m_requestReceiver = new QObject(this);
        m_requestReceiver->setObjectName(QStringLiteral("requestReceiver"));
        // A receiver made after dropRequestReceivers() is still returned, but it is deleted on the
        // next event loop turn, so whatever is tied to it is cut off.
        if (m_requestsDropped)
            m_requestReceiver->deleteLater();
    }
    return m_requestReceiver;
}

void ViewController::dropRequestReceivers()
{
    m_requestsDropped = true;
    delete m_requestReceiver.data();
    // Dropping recurses into child screens and the presented screen, so dismissing one screen cuts
    // off requests for its whole subtree.
    for (ViewController *child : childScreens())
        child->dropRequestReceivers();
    if (m_presented)
        m_presented->dropRequestReceivers();
}

void ViewController::setTitle(const QString &title)
{
    m_title = title;
    m_navigationItem.setTitle(title);
}

NavigationController *ViewController::navigationController() const
{
    // Starts at the parent, so a NavigationController never finds itself; the nearest one up the
    // chain wins.
    for (ViewController *each = m_parentController; each; each = each->m_parentController) {
        if (auto *navigation = qobject_cast<NavigationController *>(each))
            return navigation;
    }
    return nullptr;
}

ViewController *ViewController::parentViewController() const
{
    return m_parentController;
}

void ViewController::setPrefersNavigationBarHidden(bool hidden)
{
    // The parent is told only on a real change.
    if (m_barHidden == hidden)
        return;
    m_barHidden = hidden;
    if (m_parentController)
        m_parentController->navigationBarPreferenceChanged();
}

ViewController *ViewController::containerRoot()
{
    ViewController *root = this;
    while (root->m_parentController)
        root = root->m_parentController;
    return root;
}

bool ViewController::presentViewController(ViewController *screen, bool animated,
                                           std::function<void()> completion)
{
    // Returns false for null, for this screen itself, when a screen is already presented, or when
    // no window is found.
    if (!screen || screen == this)
        return false;
    // A refused screen that nobody owns would be lost: callers hand over a
    // new screen and keep no pointer to it.
    auto refuse = [screen] {
        if (!screen->parent() && !screen->m_presenter)
            screen->deleteLater();
        return false;
    };
    if (m_presented) {
        qWarning("ui: a screen that already presents another cannot present a second one");
        return refuse();
    }
    // The view is not loaded just to find a window; an unloaded screen falls back to the key
    // window.
    Window *window = isViewLoaded() ? view()->hostWindow() : nullptr;
    if (!window)
        window = Window::keyWindow();
    if (!window)
        return refuse();

    m_presented = screen;
    screen->m_presenter = this;
    screen->setParent(this);
    screen->keepRequestReceivers();
    const QRectF full(QPointF(), Screen::size());
    // Setting the hint before view() sizes a lazily loaded view; setFrame() covers a view loaded
    // earlier.
    screen->setViewFrameHint(full);
    View *presentedView = screen->view();
    presentedView->setFrame(full);
    window->addSubview(presentedView, Window::Layer::Modal);

    // Only FullScreen hides what is under it; other styles leave the container root in its
    // appeared state.
    const bool covers = screen->m_style == PresentationStyle::FullScreen;
    ViewController *under = containerRoot();
    screen->beginAppearanceTransition(true, animated);
    if (covers)
        under->beginAppearanceTransition(false, animated);

    QPointer<ViewController> guardScreen(screen);
    QPointer<ViewController> guardUnder(under);
    QPointer<View> guardView(presentedView);
    // The closure holds QPointers because the screens or view may be deleted while the animation
    // runs.
    auto done = [guardScreen, guardUnder, guardView, covers, completion](bool) {
        if (guardView)
            TouchGate::transitionEnded(guardView);
        if (guardScreen)
            guardScreen->endAppearanceTransition();
        if (covers && guardUnder)
            guardUnder->endAppearanceTransition();
        if (completion)
            completion();
    };
    // An animated full-screen view starts one screen height lower and slides up over 300 ms: with
    // a height of 800 it starts at (0, 800) and ends at (0, 0).
    if (animated && covers)
        presentedView->setFrame(full.translated(0, full.height()));
    TouchGate::transitionBegan(presentedView);
    if (animated && covers)
        Animation::frame(presentedView, full, 300, done);
    else
        done(true);
    return true;
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    if (m_presented)
        dismissPresented(animated, std::move(completion));
    else if (m_presenter)
        m_presenter->dismissPresented(animated, std::move(completion));
    else if (completion)
        completion();
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion)
{
    ViewController *screen = m_presented;
    // With nothing presented this returns without calling completion.
    if (!screen)
        return;
    // Whatever the dismissed screen presents goes with it.
    if (screen->m_presented)
        screen->dismissPresented(false, {});
    // Cleared at once, so this screen may present again while the old one is still animating out.
    m_presented = nullptr;
    screen->dropRequestReceivers();

    const bool covers = screen->m_style == PresentationStyle::FullScreen;
    ViewController *under = containerRoot();
    screen->beginAppearanceTransition(false, animated);
    if (covers)
        under->beginAppearanceTransition(true, animated);

    QPointer<ViewController> guardScreen(screen);
    QPointer<ViewController> guardUnder(under);
    // Null when the dismissed screen never loaded its view.
    QPointer<View> guardView(screen->isViewLoaded() ? screen->view() : nullptr);
    auto done = [guardScreen, guardUnder, guardView, covers, completion](bool) {
        if (guardView)
            TouchGate::transitionEnded(guardView);
        // The view is hidden, the presenter link cut and the screen deleted later, after the
        // animation ends.
        if (guardScreen) {
            guardScreen->endAppearanceTransition();
            if (guardScreen->isViewLoaded())
                guardScreen->view()->hide();
            guardScreen->m_presenter = nullptr;
            guardScreen->deleteLater();
        }
        if (covers && guardUnder)
            guardUnder->endAppearanceTransition();
        if (completion)
            completion();
    };
    TouchGate::transitionBegan(guardView);
    if (animated && covers && screen->isViewLoaded()) {
        View *presentedView = screen->view();
        // Slides the view down by one screen height.
        Animation::frame(presentedView, presentedView->frame().translated(0, Screen::height()), 300,
                         done);
    } else {
        done(true);
    }
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing) {
        // A second begin in the same direction is ignored. view() forces the view to load before
        // viewWillAppear().
        if (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing)
            return;
        m_appearance = Appearance::Appearing;
        m_transitionAnimated = animated;
        view();
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing)
            return;
        m_appearance = Appearance::Disappearing;
        m_transitionAnimated = animated;
        viewWillDisappear(animated);
    }
    // Children begin after this screen's own callback.
    for (ViewController *child : appearanceChildren())
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    // Only a transitional state ends; the animated flag is the one stored when the transition
    // began.
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    } else {
        return;
    }
    for (ViewController *child : appearanceChildren())
        child->endAppearanceTransition();
}

QList<ViewController *> ViewController::appearanceChildren() const
{
    // Has no children here, so transitions stop at this screen unless a subclass returns some.
    return {};
}

} // namespace ui
