/*
 * Runs a stack of screens under a top bar. NavigationBar turns the top screen's NavigationItem
 * into buttons, plus a back item when that item has no left items. It rebuilds whenever the item
 * signals a change, then lays out left buttons, right buttons and the title between them.
 * NavigationController keeps the stack as guarded pointers, so screens deleted elsewhere drop out
 * of viewControllers. Push, pop, popTo and setViewControllers edit the stack first; once the view
 * is loaded they call show. show runs place, beginAppearance, animate and finally finishShow,
 * which hides the old view, ends appearances, deletes released screens and, after the last
 * overlapping slide, shows the top alone. Before the view loads, removed screens are only
 * scheduled for deletion.
 */
#include "NavigationController.h"

#include "Animation.h"
#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "Screen.h"

namespace ui {

NavigationBar::NavigationBar(View *superview) : View({}, superview)
{
    setBackgroundColor(Qt::white);
    // Title and hairline are the bar's own children; layoutSubviews gives them their frames.
    m_title = new Label({}, this);
    m_title->setObjectName(QStringLiteral("navigationBar.title"));
    m_title->setFont(systemFont(17));
    m_title->setTextColor(Qt::black);
    m_title->setTextAlignment(Qt::AlignHCenter);
    m_hairline = new View({}, this);
    m_hairline->setBackgroundColor(QColor(0xb2, 0xb2, 0xb2));
}

void NavigationBar::setItem(NavigationItem *item, const BarButtonItem *back)
{
    // The old item's connection goes first, so its later changes no longer rebuild this bar.
    if (m_connection)
        disconnect(m_connection);
    m_item = item;
    m_back.reset();
    // The back item is copied, so the pointer need not outlive the call; a null back clears any
    // earlier one.
    if (back)
        m_back = *back;
    if (item)
        m_connection = connect(item, &NavigationItem::changed, this, [this] { rebuild(); });
    rebuild();
}

void NavigationBar::setTintColor(const QColor &color)
{
    m_tint = color;
    // Only buttons made after this take the new tint, so every button is made anew.
    rebuild();
}

Button *NavigationBar::makeButton(const BarButtonItem &item, const QString &name)
{
    auto *button = new Button(Button::Type::System, this);
    button->setObjectName(name);
    button->setTitleFont(systemFont(16));
    // A valid tint on the item wins over the bar's tint.
    button->setTitleColor(item.tintColor.isValid() ? item.tintColor : m_tint);
    if (!item.imageName.isEmpty())
        button->setImage(item.imageName);
    if (!item.title.isEmpty())
        button->setTitle(item.title);
    // Connected only when both action and receiver are set; with the receiver as context, the
    // connection ends when the receiver is destroyed.
    if (item.action && item.receiver)
        connect(button, &View::tapped, item.receiver.data(), item.action);
    button->setEnabled(item.enabled);
    return button;
}

void NavigationBar::rebuild()
{
    // Buttons go later: the tap being handled may be on one of them.
    for (Button *button : m_leftButtons + m_rightButtons) {
        button->hide();
        button->deleteLater();
    }
    m_leftButtons.clear();
    m_rightButtons.clear();
    // Without an item the bar shows an empty title and no buttons.
    m_title->setText(m_item ? m_item->title() : QString());
    QList<BarButtonItem> left = m_item ? m_item->leftItems() : QList<BarButtonItem>();
    if (left.isEmpty() && m_back)
        left.append(*m_back);
    for (int i = 0; i < left.size(); ++i)
        m_leftButtons.append(
            makeButton(left.at(i), QStringLiteral("navigationBar.left.%1").arg(i)));
    const QList<BarButtonItem> right = m_item ? m_item->rightItems() : QList<BarButtonItem>();
    for (int i = 0; i < right.size(); ++i)
        m_rightButtons.append(
            makeButton(right.at(i), QStringLiteral("navigationBar.right.%1").arg(i)));
    layoutSubviews();
}

void NavigationBar::layoutSubviews()
{
    const qreal barWidth = frame().width();
    // Buttons and title fill the bottom 44 px of the bar, leaving whatever is above them empty.
    const qreal top = frame().height() - 44;
    qreal x = 8;
    for (Button *button : m_leftButtons) {
        // Each button is at least 44 wide, or its fitted width plus 8.
        const qreal w = qMax<qreal>(44, button->sizeThatFits({}).width() + 8);
        button->setFrame(QRectF(x, top, w, 44));
        x += w;
    }
    const qreal leftEnd = x;
    qreal right = barWidth - 8;
    for (Button *button : m_rightButtons) {
        const qreal w = qMax<qreal>(44, button->sizeThatFits({}).width() + 8);
        right -= w;
        button->setFrame(QRectF(right, top, w, 44));
    }
    // The title keeps the same inset on both sides, so it stays centred. Take a 375 px bar with
    // left buttons ending at 68 and a 44-wide right button, so right ends at 323 and the right
    // side uses 52. Then side is 72, and the title runs from 72 with a width of 231; the 0 minimum
    // keeps crowded bars from a negative width.
    const qreal side = qMax(leftEnd, barWidth - right) + 4;
    m_title->setFrame(QRectF(side, top, qMax<qreal>(0, barWidth - 2 * side), 44));
    // A half-pixel line along the bar's bottom edge.
    m_hairline->setFrame(QRectF(0, frame().height() - 0.5, barWidth, 0.5));
}

NavigationController::NavigationController(ViewController *root, QObject *parent)
    : ViewController(parent)
{
    if (root) {
        adopt(root);
        m_stack.append(root);
    }
}

void NavigationController::adopt(ViewController *screen)
{
    screen->m_parentController = this;
    // As QObject parent, the controller deletes the screen with itself unless the screen goes
    // earlier.
    screen->setParent(this);
    screen->keepRequestReceivers();
}

void NavigationController::loadView()
{
    ViewController::loadView();
    m_bar = new NavigationBar(view());
    m_bar->setObjectName(QStringLiteral("navigationBar"));
    m_bar->setFrame(QRectF(0, 0, Screen::width(), Screen::topBarHeight()));
    m_bar->setAutoresizing(View::FlexibleWidth);
    // The first screen appears with no previous screen and no slide.
    if (ViewController *top = topViewController())
        show(nullptr, top, true, false, {});
}

NavigationBar *NavigationController::navigationBar()
{
    // Calling view() loads the view when needed, so m_bar exists before it is returned.
    view();
    return m_bar;
}

QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> result;
    for (const auto &screen : m_stack) {
        // Guarded pointers of deleted screens are null and are left out.
        if (screen)
            result.append(screen);
    }
    return result;
}

ViewController *NavigationController::topViewController() const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

ViewController *NavigationController::visibleViewController() const
{
    // A screen presented over the stack wins; otherwise the top screen. Either way, the chain of
    // presentations is followed to its end.
    ViewController *visible = presentedViewController();
    if (!visible) {
        visible = topViewController();
        if (visible && visible->presentedViewController())
            visible = visible->presentedViewController();
    }
    while (visible && visible->presentedViewController())
        visible = visible->presentedViewController();
    return visible;
}

bool NavigationController::barHiddenFor(ViewController *screen) const
{
    return m_barHidden || (screen && screen->prefersNavigationBarHidden());
}

QRectF NavigationController::contentFrame(ViewController *screen) const
{
    // The view's size once loaded, else the screen's. const_cast is needed because view() is not
    // const.
    const QSizeF size = isViewLoaded()
                            ? const_cast<NavigationController *>(this)->view()->frame().size()
                            : Screen::size();
    if (barHiddenFor(screen))
        return QRectF(QPointF(), size);
    const qreal bar = Screen::topBarHeight();
    // With a bar height of 64 and a 375 by 667 view, the content is (0, 64, 375, 603).
    return QRectF(0, bar, size.width(), size.height() - bar);
}

BarButtonItem NavigationController::backItem()
{
    BarButtonItem item;
    item.title = QStringLiteral("返回");
    item.action = [this] { popViewController(true); };
    // With the controller as receiver, a tap pops only while the controller lives.
    item.receiver = this;
    return item;
}

void NavigationController::updateBar()
{
    if (!m_bar)
        return;
    ViewController *top = topViewController();
    m_bar->setHidden(barHiddenFor(top));
    if (!top) {
        m_bar->setItem(nullptr, nullptr);
        return;
    }
    NavigationItem *item = top->navigationItem();
    // Shown only above the root, and only when the top screen has no left items of its own and
    // does not hide the back button.
    const bool needsBack =
        m_stack.size() > 1 && item->leftItems().isEmpty() && !item->hidesBackButton();
    // Kept in a member, so the pointer passed below stays valid after this call.
    m_currentBack = backItem();
    m_bar->setItem(item, needsBack ? &m_currentBack : nullptr);
    // The bar is raised over screen views added after it.
    view()->bringSubviewToFront(m_bar);
}

void NavigationController::navigationBarPreferenceChanged()
{
    if (!isViewLoaded())
        return;
    updateBar();
    // The top screen's frame follows the bar's new visibility.
    if (ViewController *top = topViewController(); top && top->isViewLoaded())
        top->view()->setFrame(contentFrame(top));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    m_barHidden = hidden;
    navigationBarPreferenceChanged();
}

// What shows is set in steps while screens slide: placing shows the new top
// at once, the callers hide the screens a change skips over, and each slide's
// finish hides the screen it slid out. Slides that overlap finish in any
// order, so none of these is the end state: the last finish hands that to
// showOnlyTop, which shows the top of the stack alone.
void NavigationController::show(ViewController *from, ViewController *to, bool forward,
                                bool animated, const QList<ViewController *> &released)
{
    // place comes first: it adds the new view and updates the bar before any appearance event
    // begins.
    View *toView = place(to, from, forward);
    View *fromView = from && from->isViewLoaded() ? from->view() : nullptr;
    const bool endsAppearance = beginAppearance(from, to, animated);
    // The finish captures guarded pointers, so finishShow can tell which objects still exist once
    // the slide ends.
    auto finish = [self = QPointer(this), from = QPointer(from), to = QPointer(to),
                   released = QList<QPointer<ViewController>>(released.cbegin(), released.cend()),
                   endsAppearance](bool) { finishShow(self, from, to, released, endsAppearance); };
    animate(fromView, toView, forward, animated, finish);
}

View *NavigationController::place(ViewController *to, ViewController *from, bool forward)
{
    // The hint is set before view(), which may load the view here.
    to->setViewFrameHint(contentFrame(to));
    View *toView = to->view();
    toView->setFrame(contentFrame(to));
    // Going back, the new view goes below the outgoing one, which slides off over it; going
    // forward, the new view goes on top and slides in over the old one.
    if (from && from->isViewLoaded() && !forward)
        view()->insertSubviewBelow(toView, from->view());
    else
        view()->addSubview(toView);
    toView->show();
    updateBar();
    return toView;
}

bool NavigationController::beginAppearance(ViewController *from, ViewController *to, bool animated)
{
    switch (appearance()) {
    case Appearance::Appeared:
        // Both sides get begin events now; returning true leaves their ends to finishShow.
        if (from)
            from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
        return true;
    case Appearance::Appearing:
        // The stack changed while it comes on screen (a screen presented over
        // it is being dismissed): the new top comes with it, and the old one
        // will not.
        if (from) {
            from->beginAppearanceTransition(false, false);
            from->endAppearanceTransition();
        }
        to->beginAppearanceTransition(true, animated);
        return false;
    case Appearance::Disappearing:
        // Only the top gets the end of the stack's own transition.
        if (from)
            from->endAppearanceTransition();
        return false;
    // Nothing is on screen, so no appearance events are owed.
    case Appearance::Disappeared:
        return false;
    }
    return false;
}

void NavigationController::animate(View *fromView, View *toView, bool forward, bool animated,
                                   const std::function<void(bool)> &finish)
{
    // A second tap while screens slide (a double click on a button that
    // pushes) would push or pop once more. Both guards are needed: the gate
    // judges only presses that come through the window and lets an event
    // sent straight to a widget act, which only switching the stack's
    // interaction off stops; and a widget's own interaction says nothing of
    // what the slide brought, which the gate keeps from the rest of the burst
    // once the slide has ended. The bar changes with the screens: the whole
    // stack is on the move.
    if (m_transitions++ == 0)
        view()->setUserInteractionEnabled(false);
    TouchGate::transitionBegan(view());
    // Without a slide, finish runs inside this call and the count drops again at once.
    if (!animated || !fromView || !Animation::isEnabled()) {
        finish(true);
        return;
    }
    const qreal w = view()->frame().width();
    const QRectF target = toView->frame();
    if (forward) {
        toView->setFrame(target.translated(w, 0));
        // Forward: with a 375 px view, the new view starts at +375 and the old one moves to -125.
        // Backward mirrors this.
        Animation::frame(fromView, fromView->frame().translated(-w / 3, 0), 300);
    } else {
        toView->setFrame(target.translated(-w / 3, 0));
        Animation::frame(fromView, fromView->frame().translated(w, 0), 300);
    }
    // Only the incoming slide carries finish, so finishShow runs once per slide.
    Animation::frame(toView, target, 300, finish);
}

void NavigationController::finishShow(const QPointer<NavigationController> &self,
                                      const QPointer<ViewController> &from,
                                      const QPointer<ViewController> &to,
                                      const QList<QPointer<ViewController>> &released,
                                      bool endsAppearance)
{
    // The screen slid out may be on top again by now: a pop or a replacement
    // that came during this slide (and cut it short) brought it back, and its
    // view must stay.
    if (from && from->isViewLoaded() && from != to &&
        (!self || from != self->topViewController())) {
        View *oldView = from->view();
        // The frame is reset to the content frame, so a later slide starts from the right place
        // and not from where this one left it.
        oldView->hide();
        if (self)
            oldView->setFrame(self->contentFrame(from));
    }
    if (endsAppearance) {
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
    }
    for (const auto &screen : released) {
        // A released screen that became the target again is kept.
        if (screen && screen != to) {
            if (screen->isViewLoaded())
                screen->view()->hide();
            screen->deleteLater();
        }
    }
    if (!self)
        return;
    if (self->isViewLoaded())
        TouchGate::transitionEnded(self->view());
    // Only the last of overlapping slides turns interaction back on and settles what shows.
    if (--self->m_transitions == 0 && self->isViewLoaded()) {
        self->view()->setUserInteractionEnabled(true);
        self->showOnlyTop();
    }
}

void NavigationController::showOnlyTop()
{
    ViewController *top = topViewController();
    for (ViewController *screen : viewControllers()) {
        if (screen != top && screen->isViewLoaded())
            screen->view()->hide();
    }
    if (top) {
        View *topView = top->view();
        // The top's frame is reset, since an interrupted slide may have left it off place.
        topView->setFrame(contentFrame(top));
        topView->show();
    }
}

void NavigationController::pushViewController(ViewController *screen, bool animated)
{
    // Null, or a screen already in the stack, is ignored.
    if (!screen || viewControllers().contains(screen))
        return;
    ViewController *from = topViewController();
    adopt(screen);
    m_stack.append(screen);
    // Before the view loads only the stack changes; loadView shows the top later.
    if (isViewLoaded())
        show(from, screen, true, animated, {});
}

ViewController *NavigationController::popViewController(bool animated)
{
    const QList<ViewController *> screens = viewControllers();
    if (screens.size() < 2)
        return nullptr;
    // With stack A, B, C this pops to B: removed is [C], and C is returned.
    return popToViewController(screens.at(screens.size() - 2), animated).value(0);
}

QList<ViewController *> NavigationController::popToRootViewController(bool animated)
{
    const QList<ViewController *> screens = viewControllers();
    if (screens.isEmpty())
        return {};
    return popToViewController(screens.first(), animated);
}

QList<ViewController *> NavigationController::popToViewController(ViewController *screen,
                                                                  bool animated)
{
    QList<ViewController *> screens = viewControllers();
    const int at = int(screens.indexOf(screen));
    // An unknown screen, or the current top, changes nothing.
    if (at < 0 || at == screens.size() - 1)
        return {};
    const QList<ViewController *> removed = screens.mid(at + 1);
    m_stack = QList<QPointer<ViewController>>(screens.cbegin(), screens.cbegin() + at + 1);
    for (ViewController *each : removed)
        each->dropRequestReceivers();
    ViewController *from = removed.last();
    if (!isViewLoaded()) {
        for (ViewController *each : removed)
            each->deleteLater();
        return removed;
    }
    for (ViewController *each : removed) {
        // Screens between the target and the old top are hidden at once; only the old top slides.
        // Popping A, B, C, D to B removes [C, D], hides C, slides D off over B and returns [D, C].
        if (each != from && each->isViewLoaded())
            each->view()->hide();
    }
    show(from, screen, false, animated, removed);
    // Most recently pushed first, as they came off the stack.
    QList<ViewController *> result(removed.crbegin(), removed.crend());
    return result;
}

void NavigationController::setViewControllers(const QList<ViewController *> &screens, bool animated)
{
    QList<ViewController *> wanted;
    for (ViewController *screen : screens) {
        // Null and repeated screens are dropped; the first place of a repeated screen counts.
        if (screen && !wanted.contains(screen))
            wanted.append(screen);
    }
    const QList<ViewController *> old = viewControllers();
    ViewController *oldTop = topViewController();
    QList<ViewController *> removed;
    for (ViewController *screen : old) {
        if (!wanted.contains(screen))
            removed.append(screen);
    }
    for (ViewController *screen : wanted)
        adopt(screen);
    m_stack = QList<QPointer<ViewController>>(wanted.cbegin(), wanted.cend());
    for (ViewController *screen : removed)
        screen->dropRequestReceivers();
    ViewController *newTop = topViewController();
    if (!isViewLoaded()) {
        for (ViewController *screen : removed)
            screen->deleteLater();
        return;
    }
    for (ViewController *screen : wanted) {
        // Views of wanted screens that are neither the old nor the new top are hidden at once.
        if (screen != newTop && screen != oldTop && screen->isViewLoaded())
            screen->view()->hide();
    }
    // The same top, or an empty stack, means no slide: the bar updates and removed screens go at
    // once.
    if (newTop == oldTop || !newTop) {
        updateBar();
        for (ViewController *screen : removed) {
            if (screen->isViewLoaded())
                screen->view()->hide();
            screen->deleteLater();
        }
        return;
    }
    for (ViewController *screen : removed) {
        if (screen != oldTop && screen->isViewLoaded())
            screen->view()->hide();
    }
    // The slide is forward when the new top was not in the old stack. Old [A, B] to [A, C] slides
    // forward from B to C and releases B; old [A, B, C] to [A, B] slides back.
    show(oldTop, newTop, !old.contains(newTop), animated, removed);
}

void NavigationController::replaceCurrentWithController(ViewController *screen, bool animated)
{
    if (!screen)
        return;
    QList<ViewController *> screens = viewControllers();
    // [A, B] with C becomes [A, C]; an empty stack becomes [C].
    if (!screens.isEmpty())
        screens.removeLast();
    screens.append(screen);
    setViewControllers(screens, animated);
}

bool NavigationController::performBackSwipe()
{
    ViewController *top = topViewController();
    // A swipe during a slide is refused, as is one with only the root left or a top that forbids
    // it.
    if (m_transitions > 0 || viewControllers().size() < 2 || !top || !top->isBackSwipeEnabled())
        return false;
    popViewController(true);
    return true;
}

QList<ViewController *> NavigationController::childScreens() const
{
    return viewControllers();
}

QList<ViewController *> NavigationController::appearanceChildren() const
{
    // Only the top screen receives the stack's appearance events; childScreens lists them all.
    if (ViewController *top = topViewController())
        return {top};
    return {};
}

} // namespace ui
