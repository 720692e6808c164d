/*
 * Tests the view-controller layer: lazy view loading, stack push, pop, pop-to-root and replacement
 * with their appearance callbacks, and the navigation bar and its items. It also covers back
 * swipes, modal presentation, overlapping animated transitions, and the request receivers that
 * screens hand out. JournalScreen writes every lifecycle callback into a shared string list, so
 * tests can compare the exact order of events across screens. Tests set a root on a UiHarness,
 * drive the controllers, then call ui.advance or settle so animations and deferred deletions run.
 * cleanup() resets ui::Screen after every slot because one test changes the screen size and inset.
 */
#include "Animation.h"
#include "Button.h"
#include "NavigationController.h"
#include "Screen.h"
#include "UiHarness.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {

// A screen that writes its life into a shared journal.
class JournalScreen : public ui::ViewController
{
public:
    // Stores the journal pointer without owning it; the name also becomes the title that the
    // navigation bar shows.
    JournalScreen(const QString &name, QStringList *journal) : m_name(name), m_journal(journal)
    {
        setTitle(name);
    }
    // Counts viewDidLoad calls so a test can check that the view is built only once.
    int loads = 0;

protected:
    // Each callback appends 'name.event', such as 'A.load', so the journal is one flat ordered
    // trace of every screen sharing it.
    void viewDidLoad() override
    {
        ++loads;
        m_journal->append(m_name + QStringLiteral(".load"));
    }
    void viewWillAppear(bool) override
    {
        m_journal->append(m_name + QStringLiteral(".willAppear"));
    }
    void viewDidAppear(bool) override { m_journal->append(m_name + QStringLiteral(".didAppear")); }
    void viewWillDisappear(bool) override
    {
        m_journal->append(m_name + QStringLiteral(".willDisappear"));
    }
    void viewDidDisappear(bool) override
    {
        m_journal->append(m_name + QStringLiteral(".didDisappear"));
    }

private:
    QString m_name;
    QStringList *m_journal;
};

} // namespace

// cleanup() runs after each test slot, whether that slot passed or failed.
class TestControllers : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ui::Screen::reset(); }
    void viewIsMadeOnFirstUseOnly();
    void pushAndPopSendAppearanceEventsInOrder();
    void animatedPushEndsOnlyWhenTheSlideIsOver();
    void doubleClickPushesOnce_data();
    void doubleClickPushesOnce();
    void overlappingTransitionsEndWithOnlyTheTopShown_data();
    void overlappingTransitionsEndWithOnlyTheTopShown();
    void poppedScreensGoLater();
    void popToRootSkipsTheScreensInBetween();
    void setViewControllersReplacesTheStack();
    void pushedScreenGetsABackItemThatPops();
    void barHeightFollowsTheSafeArea_data();
    void barHeightFollowsTheSafeArea();
    void screenMayHideTheBarForItself();
    void barItemsRunTheirActions_data();
    void barItemsRunTheirActions();
    void backSwipeFollowsTheScreensFlag();
    void presentAndDismissWithCompletion_data();
    void presentAndDismissWithCompletion();
    void presentingTwiceIsRefused();
    void replacingTheRootFromItsOwnButtonIsSafe();
    void requestReceiverGoesWhenTheScreenLeaves_data();
    void requestReceiverGoesWhenTheScreenLeaves();
    void requestReceiverAskedForAfterLeavingAnswersNothing();
};

// view() builds the view on its first call only. isViewLoaded then turns true, later calls return
// the same pointer, viewDidLoad has run once, and the frame is the 375 by 667 screen.
void TestControllers::viewIsMadeOnFirstUseOnly()
{
    QStringList journal;
    JournalScreen screen(QStringLiteral("A"), &journal);
    QVERIFY(!screen.isViewLoaded());
    ui::View *view = screen.view();
    QVERIFY(screen.isViewLoaded());
    QCOMPARE(screen.view(), view);
    QCOMPARE(screen.loads, 1);
    QCOMPARE(view->frame().size(), QSizeF(375, 667));
}

// Setting the root loads A and shows it. A push loads B first, then sends both will-callbacks
// before both did-callbacks, the leaving screen ahead of the arriving one in each pair. A pop
// follows the same pattern with no load, because B's view already exists.
void TestControllers::pushAndPopSendAppearanceEventsInOrder()
{
    UiHarness ui;
    QStringList journal;
    auto *a = new JournalScreen(QStringLiteral("A"), &journal);
    auto *nav = new ui::NavigationController(a);
    ui.setRoot(nav);
    QCOMPARE(journal, (QStringList{u"A.load"_s, u"A.willAppear"_s, u"A.didAppear"_s}));

    journal.clear();
    auto *b = new JournalScreen(QStringLiteral("B"), &journal);
    nav->pushViewController(b, true);
    QCOMPARE(journal, (QStringList{u"B.load"_s, u"A.willDisappear"_s, u"B.willAppear"_s,
                                   u"A.didDisappear"_s, u"B.didAppear"_s}));
    QCOMPARE(nav->topViewController(), b);
    QVERIFY(!a->view()->isShownOnScreen());

    journal.clear();
    QCOMPARE(nav->popViewController(true), b);
    QCOMPARE(journal, (QStringList{u"B.willDisappear"_s, u"A.willAppear"_s, u"B.didDisappear"_s,
                                   u"A.didAppear"_s}));
    QVERIFY(a->view()->isShownOnScreen());
}

// With animation on, a push is a timed slide. B starts beyond x 300, sits between 0 and 375 after
// 150 ms, and only after 350 ms in total rests at x 0 with didAppear sent and the transition over.
void TestControllers::animatedPushEndsOnlyWhenTheSlideIsOver()
{
    UiHarness ui;
    ui::Animation::setEnabled(true);
    QStringList journal;
    auto *nav = new ui::NavigationController(new JournalScreen(QStringLiteral("A"), &journal));
    ui.setRoot(nav);
    journal.clear();
    auto *b = new JournalScreen(QStringLiteral("B"), &journal);
    nav->pushViewController(b, true);
    QVERIFY(nav->isInTransition());
    QVERIFY(!journal.contains(u"B.didAppear"_s));
    QCOMPARE_GT(b->view()->frame().x(), 300.0);
    ui.advance(150);
    QVERIFY(b->view()->frame().x() > 0 && b->view()->frame().x() < 375);
    ui.advance(200);
    QVERIFY(journal.contains(u"B.didAppear"_s));
    QCOMPARE(b->view()->frame().x(), 0.0);
    QVERIFY(!nav->isInTransition());
}

// Rows for a double click on a button that pushes and on the back item.
void TestControllers::doubleClickPushesOnce_data()
{
    QTest::addColumn<bool>("back");
    QTest::newRow("button that pushes") << false;
    QTest::newRow("back item") << true;
}

// The second click of a double click lands while the first transition runs and must change
// nothing. From the root plus two pushed screens one pop leaves 2; from the root alone one push
// makes 2.
void TestControllers::doubleClickPushesOnce()
{
    QFETCH(bool, back);

    UiHarness ui;
    ui::Animation::setEnabled(true);
    auto *root = new ui::ViewController;
    auto *nav = new ui::NavigationController(root);
    ui.setRoot(nav);
    auto *button = new ui::Button(ui::Button::Type::System, root->view());
    button->setTitle(QStringLiteral("详情"));
    button->setFrame(QRectF(20, 100, 100, 44));
    // The QPointer makes the tap handler do nothing once the navigation controller has been
    // deleted.
    QPointer<ui::NavigationController> guard(nav);
    QObject::connect(button, &ui::View::tapped, button, [guard] {
        if (guard)
            guard->pushViewController(new ui::ViewController, true);
    });
    if (back) {
        nav->pushViewController(new ui::ViewController, false);
        nav->pushViewController(new ui::ViewController, false);
        // Once screens are pushed, the back item is the bar's first left button.
        ui::Button *backButton = nav->navigationBar()->leftButtons().value(0);
        QVERIFY(backButton);
        QVERIFY2(doubleClick(backButton), qPrintable(lastError()));
        QVERIFY(nav->isInTransition());
        ui.advance(400);
        QCOMPARE(nav->viewControllers().size(), 2);
    } else {
        QVERIFY2(doubleClick(button), qPrintable(lastError()));
        QVERIFY(nav->isInTransition());
        ui.advance(400);
        QCOMPARE(nav->viewControllers().size(), 2);
        // Once the slide is over, taps work again.
        nav->popViewController(false);
        // After an unanimated pop back to 1, a single tap must push again and give 2.
        QVERIFY(tap(button));
        ui.advance(400);
        QCOMPARE(nav->viewControllers().size(), 2);
    }
    QVERIFY(!nav->isInTransition());
}

// top names the screen expected on top at the end. T is the screen pushed by the second step, or
// the replacement; S is the first pushed screen or the extra one for pops. presented says whether
// a modal must still be shown.
void TestControllers::overlappingTransitionsEndWithOnlyTheTopShown_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("top");
    QTest::addColumn<bool>("presented");

    // Stack R, F (and S for the pops); the second change comes 100 ms into
    // the first one's 300 ms slide.
    QTest::newRow("pop during push") << u"push"_s << u"pop"_s << u"F"_s << false;
    QTest::newRow("push during pop") << u"pop"_s << u"push"_s << u"T"_s << false;
    QTest::newRow("pop to root during push") << u"push"_s << u"popToRoot"_s << u"R"_s << false;
    QTest::newRow("replace during push") << u"push"_s << u"replace"_s << u"T"_s << false;
    QTest::newRow("replace during pop") << u"pop"_s << u"replace"_s << u"T"_s << false;
    QTest::newRow("present during push") << u"push"_s << u"present"_s << u"S"_s << true;
    QTest::newRow("present during pop") << u"pop"_s << u"present"_s << u"F"_s << true;
    QTest::newRow("dismiss during push") << u"push"_s << u"dismiss"_s << u"S"_s << false;
    QTest::newRow("dismiss during pop") << u"pop"_s << u"dismiss"_s << u"F"_s << false;
    QTest::newRow("push during present") << u"present"_s << u"push"_s << u"S"_s << true;
    QTest::newRow("pop during dismiss") << u"dismiss"_s << u"pop"_s << u"F"_s << false;
}

void TestControllers::overlappingTransitionsEndWithOnlyTheTopShown()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, top);
    QFETCH(bool, presented);

    UiHarness ui;
    ui::Animation::setEnabled(true);
    QHash<QString, QPointer<ui::ViewController>> screens;
    auto make = [&screens](const QString &name) {
        auto *screen = new ui::ViewController;
        screen->setTitle(name);
        screens.insert(name, screen);
        return screen;
    };
    auto *nav = new ui::NavigationController(make(u"R"_s));
    ui.setRoot(nav);
    nav->pushViewController(make(u"F"_s), false);
    // S is pushed first when a pop comes first, or when a pop follows anything but a push, so the
    // pop has a screen above F. For "pop during dismiss", S is pushed and the pop brings back F.
    if (first == u"pop"_s || (second == u"pop"_s && first != u"push"_s))
        nav->pushViewController(make(u"S"_s), false);
    QPointer<ui::ViewController> modal;
    // Rows that dismiss get a modal shown up front without animation, so the dismiss has something
    // to remove.
    if (first == u"dismiss"_s || second == u"dismiss"_s) {
        modal = new ui::ViewController;
        QVERIFY(nav->presentViewController(modal, false));
    }
    // Both steps then start from rest.
    ui.advance(400);

    // A push makes S, or T when S already exists. A present stores the new modal in modal so the
    // end checks can see it.
    auto run = [&](const QString &step) {
        if (step == u"push"_s)
            nav->pushViewController(make(screens.contains(u"S"_s) ? u"T"_s : u"S"_s), true);
        else if (step == u"pop"_s)
            nav->popViewController(true);
        else if (step == u"popToRoot"_s)
            nav->popToRootViewController(true);
        else if (step == u"replace"_s)
            nav->replaceCurrentWithController(make(u"T"_s), true);
        else if (step == u"present"_s)
            QVERIFY(nav->topViewController()->presentViewController(modal = new ui::ViewController,
                                                                    true));
        else if (step == u"dismiss"_s)
            nav->dismissViewController(true);
    };
    run(first);
    ui.advance(100);
    run(second);
    // 1000 ms is well past both slides, so isInTransition must be false by then.
    ui.advance(1000);

    QVERIFY(!nav->isInTransition());
    ui::ViewController *expected = screens.value(top);
    QVERIFY(expected);
    QCOMPARE(nav->topViewController(), expected);
    // Only the top screen's view may be on screen; every other screen is either unloaded or
    // hidden.
    for (ui::ViewController *screen : nav->viewControllers()) {
        QCOMPARE(screen->isViewLoaded() && screen->view()->isShownOnScreen(), screen == expected);
    }
    // The top screen's frame sits below the 64-point bar at full width: 667 minus 64 is 603.
    QCOMPARE(expected->view()->frame(), QRectF(0, 64, 375, 603));
    // The navigation view must accept touches again once both transitions have ended.
    QVERIFY(nav->view()->receivesTouches());
    // modal is a QPointer, so a dismissed and deleted modal reads false here.
    QCOMPARE(bool(modal) && modal->isViewLoaded() && modal->view()->isShownOnScreen(), presented);
    // With nothing presented, the top screen must report itself visible and its view must cover
    // the screen centre.
    if (!presented) {
        QVERIFY(expected->isVisible());
        QVERIFY(showsAtScreenCentre(expected->view()));
    }
}

// A popped screen survives until the deferred deletion that settle() runs.
void TestControllers::poppedScreensGoLater()
{
    UiHarness ui;
    auto *nav = new ui::NavigationController(new ui::ViewController);
    ui.setRoot(nav);
    QPointer<ui::ViewController> pushed = new ui::ViewController;
    nav->pushViewController(pushed, false);
    nav->popViewController(false);
    // Still alive for the rest of the call-back that popped it.
    QVERIFY(pushed);
    settle();
    QVERIFY(!pushed);
    QCOMPARE(nav->popViewController(false), nullptr); // the root stays
}

// popToRoot returns the removed screens top first, C then B. Only C, the visible one, and A get
// appearance callbacks, and B gets none. Both are deleted once settle() runs.
void TestControllers::popToRootSkipsTheScreensInBetween()
{
    UiHarness ui;
    QStringList journal;
    auto *a = new JournalScreen(QStringLiteral("A"), &journal);
    auto *nav = new ui::NavigationController(a);
    ui.setRoot(nav);
    QPointer<JournalScreen> b = new JournalScreen(QStringLiteral("B"), &journal);
    QPointer<JournalScreen> c = new JournalScreen(QStringLiteral("C"), &journal);
    nav->pushViewController(b, false);
    nav->pushViewController(c, false);
    journal.clear();
    const QList<ui::ViewController *> popped = nav->popToRootViewController(false);
    QCOMPARE(popped, (QList<ui::ViewController *>{c, b}));
    QCOMPARE(journal, (QStringList{u"C.willDisappear"_s, u"A.willAppear"_s, u"C.didDisappear"_s,
                                   u"A.didAppear"_s}));
    settle();
    QVERIFY(!b && !c);
    QCOMPARE(nav->viewControllers(), (QList<ui::ViewController *>{a}));
}

// setViewControllers keeps a, adds d, and deletes the dropped b and c after settle(). The bar
// shows d's title and a back item, since d has a screen below it.
void TestControllers::setViewControllersReplacesTheStack()
{
    UiHarness ui;
    auto *a = new ui::ViewController;
    auto *nav = new ui::NavigationController(a);
    ui.setRoot(nav);
    QPointer<ui::ViewController> b = new ui::ViewController;
    QPointer<ui::ViewController> c = new ui::ViewController;
    nav->pushViewController(b, false);
    nav->pushViewController(c, false);
    auto *d = new ui::ViewController;
    d->setTitle(QStringLiteral("新表单"));
    nav->setViewControllers({a, d}, true);
    settle();
    QVERIFY(!b && !c);
    QCOMPARE(nav->viewControllers(), (QList<ui::ViewController *>{a, d}));
    QVERIFY(d->isVisible());
    QCOMPARE(textOf(findByName(QStringLiteral("navigationBar.title"))), QStringLiteral("新表单"));
    QVERIFY(findByText(QStringLiteral("返回")));
}

// The back item 返回 appears only on a pushed screen without a left item of its own, tapping it
// pops, and it is gone once the root is back on top.
void TestControllers::pushedScreenGetsABackItemThatPops()
{
    UiHarness ui;
    auto *root = new ui::ViewController;
    auto *nav = new ui::NavigationController(root);
    ui.setRoot(nav);
    QVERIFY(!findByText(QStringLiteral("返回")));
    auto *second = new ui::ViewController;
    nav->pushViewController(second, false);
    QVERIFY(tapText(QStringLiteral("返回")));
    QCOMPARE(nav->topViewController(), root);
    settle();
    QVERIFY(!findByText(QStringLiteral("返回")));

    // A screen with its own left item keeps it.
    auto *third = new ui::ViewController;
    third->navigationItem()->setLeftItem({QStringLiteral("关闭"), {}, {}, {}});
    nav->pushViewController(third, false);
    QVERIFY(findByText(QStringLiteral("关闭")));
    QVERIFY(!findByText(QStringLiteral("返回")));
}

// A bottom inset of 34 grows the bar from 64 to 88, and content fills the rest: 667 minus 64 is
// 603, and 812 minus 88 is 724.
void TestControllers::barHeightFollowsTheSafeArea_data()
{
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<qreal>("bottomInset");
    QTest::addColumn<QRectF>("content");
    QTest::newRow("no home indicator") << QSizeF(375, 667) << 0.0 << QRectF(0, 64, 375, 603);
    QTest::newRow("home indicator") << QSizeF(375, 812) << 34.0 << QRectF(0, 88, 375, 724);
}

void TestControllers::barHeightFollowsTheSafeArea()
{
    QFETCH(QSizeF, screen);
    QFETCH(qreal, bottomInset);
    QFETCH(QRectF, content);
    // Size and inset are set before the harness is made; cleanup() restores them for the following
    // tests.
    ui::Screen::setSize(screen);
    ui::Screen::setBottomSafeAreaInset(bottomInset);
    UiHarness ui;
    auto *root = new ui::ViewController;
    auto *nav = new ui::NavigationController(root);
    ui.setRoot(nav);
    QCOMPARE(root->view()->frame(), content);
    // The bar height equals the content's y, so content starts right under the bar.
    QCOMPARE(nav->navigationBar()->frame().height(), content.y());
    QCOMPARE(ui.window()->frame().size(), screen);
}

// A screen that prefers a hidden bar gets the full 375 by 667. The bar returns for a pushed screen
// that doesn't ask, and hides again when the first screen is back on top.
void TestControllers::screenMayHideTheBarForItself()
{
    UiHarness ui;
    auto *root = new ui::ViewController;
    root->setPrefersNavigationBarHidden(true);
    auto *nav = new ui::NavigationController(root);
    ui.setRoot(nav);
    QVERIFY(nav->navigationBar()->isHidden());
    QCOMPARE(root->view()->frame(), QRectF(0, 0, 375, 667));
    auto *second = new ui::ViewController;
    nav->pushViewController(second, false);
    QVERIFY(!nav->navigationBar()->isHidden());
    QCOMPARE(second->view()->frame(), QRectF(0, 64, 375, 603));
    nav->popViewController(false);
    QVERIFY(nav->navigationBar()->isHidden());
}

// Rows: with the receiver alive a tap runs the action once, and with it deleted the tap runs
// nothing.
void TestControllers::barItemsRunTheirActions_data()
{
    QTest::addColumn<bool>("receiverGone");
    QTest::addColumn<int>("taps");

    QTest::newRow("receiver lives") << false << 1;
    QTest::newRow("receiver gone") << true << 0;
}

// The item still shows and can be tapped after its receiver is gone; only the action is skipped.
// Replacing it with an image-only item removes the text button and keeps the title.
void TestControllers::barItemsRunTheirActions()
{
    QFETCH(bool, receiverGone);
    QFETCH(int, taps);

    UiHarness ui;
    auto *root = new ui::ViewController;
    root->setTitle(QStringLiteral("索凡可莫"));
    // The receiver is a child of root, so only the explicit delete below removes it before the
    // screen goes.
    auto *receiver = new QObject(root);
    int seen = 0;
    ui::BarButtonItem done{QStringLiteral("完成"), {}, [&seen] { ++seen; }};
    done.receiver = receiver;
    root->navigationItem()->setRightItem(done);
    ui.setRoot(new ui::NavigationController(root));
    if (receiverGone)
        delete receiver;
    QVERIFY(tapText(QStringLiteral("完成")));
    QCOMPARE(seen, taps);
    root->navigationItem()->setRightItem({{}, QStringLiteral("KM_Navbar_set_normal"), {}, {}});
    settle();
    QVERIFY(!findByText(QStringLiteral("完成")));
    QVERIFY(findByImageName(QStringLiteral("KM_Navbar_set_normal")));
    QVERIFY(findByText(QStringLiteral("索凡可莫")));
}

// performBackSwipe pops only when there is a screen below and the top screen allows swipes. The
// flag is read at swipe time, so turning it back on is enough.
void TestControllers::backSwipeFollowsTheScreensFlag()
{
    UiHarness ui;
    auto *nav = new ui::NavigationController(new ui::ViewController);
    ui.setRoot(nav);
    QVERIFY(!nav->performBackSwipe()); // nothing to go back to
    auto *locked = new ui::ViewController;
    locked->setBackSwipeEnabled(false);
    nav->pushViewController(locked, false);
    QVERIFY(!nav->performBackSwipe());
    QCOMPARE(nav->topViewController(), locked);
    locked->setBackSwipeEnabled(true);
    QVERIFY(nav->performBackSwipe());
    QCOMPARE(nav->viewControllers().size(), 1);
}

void TestControllers::presentAndDismissWithCompletion_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<bool>("animated");
    QTest::newRow("full screen") << false << false;
    QTest::newRow("full screen, animated") << false << true;
    QTest::newRow("over the presenter") << true << false;
}

// A full-screen modal makes the presenter disappear and reappear around it. OverFullScreen keeps
// the presenter shown, so neither A.didDisappear nor A.didAppear is journaled. Both completions
// run once, the modal is placed above the window's overlays at full size, and it is deleted after
// dismissal.
void TestControllers::presentAndDismissWithCompletion()
{
    QFETCH(bool, transparent);
    QFETCH(bool, animated);
    UiHarness ui;
    ui::Animation::setEnabled(animated);
    QStringList journal;
    auto *root = new JournalScreen(QStringLiteral("A"), &journal);
    ui.setRoot(new ui::NavigationController(root));
    auto *overlay = new ui::View(QRectF(0, 0, 375, 667));
    overlay->setTag(201708030);
    ui.window()->addSubview(overlay);
    journal.clear();

    QPointer<JournalScreen> modal = new JournalScreen(QStringLiteral("M"), &journal);
    if (transparent)
        modal->setModalPresentationStyle(ui::ViewController::PresentationStyle::OverFullScreen);
    int presented = 0;
    QVERIFY(root->presentViewController(modal, animated, [&presented] { ++presented; }));
    // 400 ms covers the slide when animated; without animation the completion has already run.
    ui.advance(400);
    QCOMPARE(presented, 1);
    QCOMPARE(root->presentedViewController(), modal.data());
    QCOMPARE(modal->presentingViewController(), root);
    QCOMPARE(journal.contains(u"A.didDisappear"_s), !transparent);
    QVERIFY(journal.contains(u"M.didAppear"_s));
    // Modal screens lie above the overlays.
    QVERIFY(ui.window()->subviews().indexOf(modal->view()) >
            ui.window()->subviews().indexOf(overlay));
    QCOMPARE(modal->view()->frame(), QRectF(0, 0, 375, 667));

    journal.clear();
    int dismissed = 0;
    modal->dismissViewController(animated, [&dismissed] { ++dismissed; });
    ui.advance(400);
    QCOMPARE(dismissed, 1);
    QCOMPARE(root->presentedViewController(), nullptr);
    QCOMPARE(journal.contains(u"A.didAppear"_s), !transparent);
    QVERIFY(journal.contains(u"M.didDisappear"_s));
    QVERIFY(!modal);
}

void TestControllers::presentingTwiceIsRefused()
{
    UiHarness ui;
    auto *root = new ui::ViewController;
    ui.setRoot(root);
    // A screen already presenting returns false for a second present.
    QVERIFY(root->presentViewController(new ui::ViewController, false));
    // Nobody holds a refused screen: it goes, as a dismissed one does.
    QPointer<ui::ViewController> second = new ui::ViewController;
    QVERIFY(!root->presentViewController(second, false));
    settle();
    QVERIFY(!second);
    // One that has an owner stays with it.
    QPointer<ui::ViewController> owned = new ui::ViewController(root);
    QVERIFY(!root->presentViewController(owned, false));
    settle();
    QVERIFY(owned);
    // Dismissing first, then presenting, is how screens replace what they show.
    root->dismissViewController(false);
    auto *third = new ui::ViewController;
    QVERIFY(root->presentViewController(third, false));
    QCOMPARE(root->presentedViewController(), third);
}

// Replacing the window root from a button inside the old root must not delete the old root during
// the tap. A has already had didDisappear and B didAppear when the tap returns, and A goes only
// when settle() runs.
void TestControllers::replacingTheRootFromItsOwnButtonIsSafe()
{
    UiHarness ui;
    QStringList journal;
    QPointer<JournalScreen> first = new JournalScreen(QStringLiteral("A"), &journal);
    ui.setRoot(new ui::NavigationController(first));
    auto *button = new ui::Button(ui::Button::Type::System, first->view());
    button->setTitle(QStringLiteral("退出"));
    button->setFrame(QRectF(20, 100, 100, 44));
    ui::Window *window = ui.window();
    QObject::connect(button, &ui::View::tapped, button, [window, &journal] {
        window->setRootViewController(
            new ui::NavigationController(new JournalScreen(QStringLiteral("B"), &journal)));
    });
    journal.clear();
    QVERIFY(tapText(QStringLiteral("退出")));
    QVERIFY(first); // the old root outlives the tap that replaced it
    QVERIFY(journal.contains(u"A.didDisappear"_s));
    QVERIFY(journal.contains(u"B.didAppear"_s));
    settle();
    QVERIFY(!first);
    QVERIFY(!findByText(QStringLiteral("退出")));
    QCOMPARE(textOf(findByName(QStringLiteral("navigationBar.title"))), QStringLiteral("B"));
}

// Generates main(); the two request-receiver tests defined below are declared in the class, so
// they run as well.
QTEST_MAIN(TestControllers)
void TestControllers::requestReceiverGoesWhenTheScreenLeaves_data()
{
    // Each row is one way a screen leaves: popped, passed by a pop to the root, replaced,
    // dismissed, or taken with the screen that presented it. It may also leave as the window root,
    // or inside a whole stack that leaves.
    QTest::addColumn<QString>("how");

    QTest::newRow("popped") << u"pop"_s;
    QTest::newRow("passed by a pop to the root") << u"popToRoot"_s;
    QTest::newRow("replaced on the stack") << u"replace"_s;
    QTest::newRow("dismissed") << u"dismiss"_s;
    QTest::newRow("presented by a popped screen") << u"popPresenter"_s;
    QTest::newRow("window root replaced") << u"newRoot"_s;
    QTest::newRow("on a stack that was the window root") << u"stackUnderNewRoot"_s;
    QTest::newRow("on a presented stack dismissed") << u"dismissStack"_s;
}

// A screen's request receiver must be deleted the moment the screen leaves, even though the screen
// itself lives on for its slide. A call queued earlier is then dropped. Where the root stays, its
// receiver survives.
void TestControllers::requestReceiverGoesWhenTheScreenLeaves()
{
    QFETCH(QString, how);

    UiHarness ui;
    ui::Animation::setEnabled(true);
    auto *root = new ui::ViewController;
    auto *nav = new ui::NavigationController(root);
    QPointer<ui::ViewController> leaving = new ui::ViewController;
    // For newRoot the leaving screen is itself the window root. The unused navigation controller
    // goes at once, and root is cleared so later checks skip it.
    if (how == u"newRoot"_s) {
        delete nav;
        root = nullptr;
        ui.setRoot(leaving);
    } else {
        ui.setRoot(nav);
    }
    if (how == u"pop"_s || how == u"replace"_s || how == u"popToRoot"_s)
        nav->pushViewController(leaving, false);
    if (how == u"popToRoot"_s)
        nav->pushViewController(new ui::ViewController, false);
    if (how == u"dismiss"_s)
        QVERIFY(root->presentViewController(leaving, false));
    if (how == u"popPresenter"_s) {
        auto *presenter = new ui::ViewController;
        nav->pushViewController(presenter, false);
        QVERIFY(presenter->presentViewController(leaving, false));
    }
    // Every screen of a stack that goes as a whole, the bottom one as well.
    QPointer<ui::ViewController> below;
    if (how == u"stackUnderNewRoot"_s) {
        // Here the root leaves with its whole stack, so it moves to below and root is cleared: its
        // receiver must go too instead of staying.
        below = root;
        root = nullptr;
        nav->pushViewController(leaving, false);
    }
    if (how == u"dismissStack"_s) {
        below = new ui::ViewController;
        auto *presented = new ui::NavigationController(below);
        presented->pushViewController(leaving, false);
        QVERIFY(root->presentViewController(presented, false));
    }
    // Receivers are taken after the setup's deferred work has run.
    settle();
    const QPointer<QObject> belowReceiver = below ? below->requestReceiver() : nullptr;

    const QPointer<QObject> receiver = leaving->requestReceiver();
    const QPointer<QObject> stays = root ? root->requestReceiver() : nullptr;
    // An answer already waiting in the event queue when the screen leaves.
    int answers = 0;
    // Qt drops a queued call whose context object has been deleted, so answers stays 0 only if the
    // receiver is gone before the event loop runs.
    QMetaObject::invokeMethod(
        receiver, [&answers] { ++answers; }, Qt::QueuedConnection);

    // The last branch serves both newRoot and stackUnderNewRoot: the window gets a fresh root.
    if (how == u"pop"_s || how == u"popPresenter"_s)
        nav->popViewController(true);
    else if (how == u"popToRoot"_s)
        nav->popToRootViewController(true);
    else if (how == u"replace"_s)
        nav->replaceCurrentWithController(new ui::ViewController, true);
    else if (how == u"dismiss"_s)
        leaving->dismissViewController(true);
    else if (how == u"dismissStack"_s)
        root->dismissViewController(true);
    else
        ui.window()->setRootViewController(new ui::ViewController);

    // Gone at once, while the screen itself still lives for its slide.
    QVERIFY(leaving);
    QVERIFY(!receiver);
    if (below)
        QVERIFY(!belowReceiver);
    // After 400 ms the slide has ended and the screen itself is deleted.
    ui.advance(400);
    QCOMPARE(answers, 0);
    QVERIFY(!leaving);
    if (root)
        QVERIFY(stays);
}

// A receiver asked for while the screen is already sliding out comes back alive. It is still
// deleted before the first pass of the event loop, so a call queued at once is dropped.
void TestControllers::requestReceiverAskedForAfterLeavingAnswersNothing()
{
    UiHarness ui;
    ui::Animation::setEnabled(true);
    auto *nav = new ui::NavigationController(new ui::ViewController);
    ui.setRoot(nav);
    QPointer<ui::ViewController> leaving = new ui::ViewController;
    nav->pushViewController(leaving, false);
    nav->popViewController(true);

    // During its slide out the screen still runs code that may send a
    // request: its answer, even the first thing the app's event loop
    // delivers, reaches nothing.
    QPointer<QObject> late = leaving->requestReceiver();
    QVERIFY(late);
    int answers = 0;
    QMetaObject::invokeMethod(
        late, [&answers] { ++answers; }, Qt::QueuedConnection);
    // A local loop quit by a zero timer runs one pass of pending events, the earliest point an
    // answer could be delivered.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(!late);
    ui.advance(400);
    QCOMPARE(answers, 0);
    QVERIFY(!leaving);
}

#include "tst_ui_controllers.moc"
