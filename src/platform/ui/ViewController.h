#pragma once

#include "View.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace ui {

class NavigationController;

// One item of a bar: a text or an image, and what a tap does.
struct BarButtonItem
{
    QString title = {};
    QString imageName = {};
    // Runs on a tap while `receiver` lives; without a receiver a tap does nothing.
    std::function<void()> action = {};
    QColor tintColor = {}; // invalid: the bar's default
    bool enabled = true;
    QPointer<QObject> receiver = {};
};

// What a screen shows in the navigation bar.
class NavigationItem : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QList<BarButtonItem> leftItems() const { return m_left; }
    QList<BarButtonItem> rightItems() const { return m_right; }
    void setLeftItem(const BarButtonItem &item) { setLeftItems({item}); }
    void setRightItem(const BarButtonItem &item) { setRightItems({item}); }
    void setLeftItems(const QList<BarButtonItem> &items);
    void setRightItems(const QList<BarButtonItem> &items);
    // Without left items a pushed screen gets the navigation controller's back item.
    bool hidesBackButton() const { return m_hidesBack; }
    void setHidesBackButton(bool hides);

signals:
    void changed();

private:
    QString m_title;
    QList<BarButtonItem> m_left;
    QList<BarButtonItem> m_right;
    bool m_hidesBack = false;
};

// A screen. Its view is made on first use (loadView, then viewDidLoad); the
// appear/disappear events come from the window, navigation and presentation.
// A screen that is popped, dismissed or replaced as root is deleted later
// (deleteLater, once its slide is over); its request receiver goes at once.
class ViewController : public QObject
{
    Q_OBJECT
public:
    enum class PresentationStyle {
        FullScreen,
        // The presenter stays visible under the presented screen, which draws
        // its own (usually dimmed) background.
        OverFullScreen,
    };

    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    View *view();
    bool isViewLoaded() const { return m_view != nullptr; }
    QString title() const { return m_title; }
    // Also the navigation item's title.
    void setTitle(const QString &title);
    NavigationItem *navigationItem() { return &m_navigationItem; }

    NavigationController *navigationController() const;
    ViewController *parentViewController() const;

    // Screens of a navigation stack may hide the bar for themselves.
    bool prefersNavigationBarHidden() const { return m_barHidden; }
    void setPrefersNavigationBarHidden(bool hidden);
    // Whether a swipe from the left edge pops this screen (on by default).
    bool isBackSwipeEnabled() const { return m_backSwipe; }
    void setBackSwipeEnabled(bool enabled) { m_backSwipe = enabled; }

    PresentationStyle modalPresentationStyle() const { return m_style; }
    void setModalPresentationStyle(PresentationStyle style) { m_style = style; }
    // Shows `screen` above everything of this screen's window (modal band).
    // Refused while this screen already presents one; a refused screen that
    // has no owner is deleted later.
    bool presentViewController(ViewController *screen, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the screen this one presents, or, when it presents none, this
    // screen itself from its presenter. The dismissed screen is deleted later.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController *presentedViewController() const { return m_presented; }
    ViewController *presentingViewController() const { return m_presenter; }

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return m_appearance; }
    bool isVisible() const { return m_appearance == Appearance::Appeared; }

    // Containers call these around showing and hiding a screen's view; they
    // are passed on to the visible child screens.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // The frame the view gets when it is made (containers set it first).
    void setViewFrameHint(const QRectF &frame) { m_frameHint = frame; }

    // What this screen's requests are answered to, and the context of its
    // timers and connections that must end when it leaves. A reply reaches
    // only a receiver that lives, and this one is deleted the moment the
    // screen leaves its stack, is dismissed or stops being the window's root:
    // before the slide out starts, so an answer that comes during the slide is
    // dropped. Made on first use, and anew when the screen is shown again;
    // one asked for by a screen that has left goes with the next turn of the
    // event loop, so nothing it starts then comes back.
    QObject *requestReceiver();
    // Containers call this when the screen leaves them: it ends the request
    // receivers of this screen and of every screen it holds or presents.
    void dropRequestReceivers();
    // Containers call this when they take the screen (again).
    void keepRequestReceivers() { m_requestsDropped = false; }

protected:
    virtual void loadView();
    void setView(View *view);
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    virtual void viewDidLayoutSubviews() {}
    // The child screens that get this screen's appearance events.
    virtual QList<ViewController *> appearanceChildren() const;
    // Every child screen this one holds, shown or not.
    virtual QList<ViewController *> childScreens() const { return {}; }
    virtual void navigationBarPreferenceChanged() {}

private:
    friend class NavigationController;
    ViewController *containerRoot();
    void dismissPresented(bool animated, std::function<void()> completion);

    QPointer<View> m_view;
    QPointer<QObject> m_requestReceiver;
    bool m_requestsDropped = false;
    QString m_title;
    NavigationItem m_navigationItem;
    bool m_barHidden = false;
    bool m_backSwipe = true;
    bool m_loading = false;
    bool m_transitionAnimated = false;
    PresentationStyle m_style = PresentationStyle::FullScreen;
    QPointer<ViewController> m_parentController;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenter;
    Appearance m_appearance = Appearance::Disappeared;
    QRectF m_frameHint;
};

} // namespace ui
