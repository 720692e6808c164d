#pragma once

#include "ViewController.h"

namespace ui {

class Button;
class Label;

// The bar at the top of a navigation stack: white, a black 17-pt title in the
// middle and the top screen's left and right items.
class NavigationBar : public View
{
    Q_OBJECT
public:
    explicit NavigationBar(View *superview = nullptr);

    // `back` is shown on the left when the item has no left items of its own.
    void setItem(NavigationItem *item, const BarButtonItem *back);
    Label *titleLabel() const { return m_title; }
    QList<Button *> leftButtons() const { return m_leftButtons; }
    QList<Button *> rightButtons() const { return m_rightButtons; }
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);

protected:
    void layoutSubviews() override;

private:
    void rebuild();
    Button *makeButton(const BarButtonItem &item, const QString &name);

    QPointer<NavigationItem> m_item;
    std::optional<BarButtonItem> m_back;
    QMetaObject::Connection m_connection;
    Label *m_title;
    View *m_hairline;
    QList<Button *> m_leftButtons;
    QList<Button *> m_rightButtons;
    QColor m_tint = Qt::black;
};

// A stack of screens under one bar. Pushed screens slide in from the right;
// popped and replaced screens are deleted once their slide is over, and their
// request receivers the moment they leave the stack.
class NavigationController : public ViewController
{
    Q_OBJECT
public:
    explicit NavigationController(ViewController *root = nullptr, QObject *parent = nullptr);

    virtual void pushViewController(ViewController *screen, bool animated);
    // Returns the popped screen (already scheduled for deletion), or nullptr
    // when only the root is left.
    ViewController *popViewController(bool animated);
    QList<ViewController *> popToRootViewController(bool animated);
    QList<ViewController *> popToViewController(ViewController *screen, bool animated);
    // Screens left out of the new stack are deleted later.
    virtual void setViewControllers(const QList<ViewController *> &screens, bool animated);
    // Puts `screen` in the place of the top screen (nothing when `screen` is
    // null), through setViewControllers so that the new screen gets what a
    // subclass gives a new top screen.
    void replaceCurrentWithController(ViewController *screen, bool animated);
    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    // What is on top: a screen presented over the stack, or the top screen.
    ViewController *visibleViewController() const;

    NavigationBar *navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);
    // Pops the top screen as the left-edge swipe does, when that screen allows it.
    bool performBackSwipe();
    bool isInTransition() const { return m_transitions > 0; }

    // The left item given to pushed screens that have none: "返回", popping.
    virtual BarButtonItem backItem();

protected:
    void loadView() override;
    QList<ViewController *> appearanceChildren() const override;
    QList<ViewController *> childScreens() const override;
    void navigationBarPreferenceChanged() override;

private:
    void adopt(ViewController *screen);
    void show(ViewController *from, ViewController *to, bool forward, bool animated,
              const QList<ViewController *> &released);
    View *place(ViewController *to, ViewController *from, bool forward);
    // Begins the appearance events the change owes, as far as the stack's own
    // appearance allows; true when `finishShow` must end them.
    bool beginAppearance(ViewController *from, ViewController *to, bool animated);
    void animate(View *fromView, View *toView, bool forward, bool animated,
                 const std::function<void(bool)> &finish);
    // Static: it runs after the slide, when the stack may have gone, and the
    // screens it released must still go.
    static void finishShow(const QPointer<NavigationController> &self,
                           const QPointer<ViewController> &from, const QPointer<ViewController> &to,
                           const QList<QPointer<ViewController>> &released, bool endsAppearance);
    QRectF contentFrame(ViewController *screen) const;
    void showOnlyTop();
    void updateBar();
    bool barHiddenFor(ViewController *screen) const;

    QList<QPointer<ViewController>> m_stack;
    NavigationBar *m_bar = nullptr;
    bool m_barHidden = false;
    int m_transitions = 0;
    BarButtonItem m_currentBack;
};

} // namespace ui
