/*
 * Qt Test cases for the UI layer's window layering, alerts, action sheets, animations and
 * notification delivery, each driven through a fresh UiHarness. A slot builds controllers and
 * views, drives them with the harness helpers (tap, doubleClick, answerAlert, findByText, settle,
 * advance), then checks window subviews, grabbed pixels, signal counters or the virtual clock's
 * pending count. Each _data slot supplies rows that the slot of the same name reads with QFETCH.
 * ui::Animation::setEnabled is global state, so each animation test sets it before animating. The
 * notification test uses the NotificationCenter singleton and needs no harness.
 */
#include "Alerts.h"
#include "Animation.h"
#include "Button.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "ScrollView.h"
#include "UiHarness.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace testsupport;

// QTest runs every private slot as a test function and runs each one once per row of its matching
// _data slot.
class TestWindowAlerts : public QObject
{
    Q_OBJECT

private slots:
    void bandsKeepTheirOrder();
    void signingOutRemovesTaggedOverlaysOnly();
    void alertReportsTheTappedIndex_data();
    void alertReportsTheTappedIndex();
    void alertDoesNotBlockAndCoversTheScreen();
    void dismissedAlertCallsNothing();
    void actionSheetRunsTheChosenAction();
    void actionOfAGoneReceiverDoesNotRun();
    void actionSheetGroupIsRoundedWithDividers_data();
    void actionSheetGroupIsRoundedWithDividers();
    void longAlertTextKeepsTheButtonsOnScreen();
    void twoAlertButtonsArePartedByALine();
    void animationsJumpToTheirEndWhenSwitchedOff();
    void animationsRunInVirtualTimeAndEndExactly();
    void animationOfAGoneViewJustStops();
    void notificationsReachLiveObserversInOrder();
    void quickSecondPressLeavesWhatTheFirstBroughtUp_data();
    void quickSecondPressLeavesWhatTheFirstBroughtUp();
};

// Views are added in an order different from the expected stacking, so the check shows that the
// window sorts them by layer rather than by insertion order.
void TestWindowAlerts::bandsKeepTheirOrder()
{
    UiHarness ui;
    auto *root = new ui::ViewController;
    ui.setRoot(root);
    auto *hud = new ui::View(QRectF(100, 300, 175, 80));
    ui.window()->addSubview(hud, ui::Window::Layer::Hud);
    auto *popup = new ui::View(QRectF(0, 0, 375, 667));
    ui.window()->addSubview(popup, ui::Window::Layer::Popup);
    auto *alert = new ui::AlertView(QStringLiteral("提示"), {}, QStringLiteral("好"));
    QVERIFY(alert->show());
    auto *modal = new ui::ViewController;
    QVERIFY(root->presentViewController(modal, false));
    // Added last, an overlay still goes under the HUD.
    auto *overlay = new ui::View(QRectF(0, 0, 375, 667));
    // The overlay carries the same tag that signingOutRemovesTaggedOverlaysOnly removes by.
    overlay->setTag(201708030);
    ui.window()->addSubview(overlay);
    // Bringing the overlay to the front only reorders it within its own default layer: the
    // expected list puts it just above the root view and below the pop-up.
    ui.window()->bringSubviewToFront(overlay);
    // The window's HUD shows over pop-ups and presented screens; only system
    // alerts lie above it.
    QCOMPARE(ui.window()->subviews(),
             (QList<ui::View *>{root->view(), overlay, popup, modal->view(), hud, alert}));
}

// Only subviews whose tag is strictly greater than the bound are removed.
void TestWindowAlerts::signingOutRemovesTaggedOverlaysOnly()
{
    UiHarness ui;
    ui.setRoot(new ui::ViewController);
    QPointer<ui::View> overlay = new ui::View(QRectF(0, 0, 375, 667));
    overlay->setTag(201708030);
    QPointer<ui::View> kept = new ui::View(QRectF(0, 0, 10, 10));
    kept->setTag(201708029);
    ui.window()->addSubview(overlay);
    ui.window()->addSubview(kept);
    // With bound 201708029, the overlay tagged 201708030 goes and the view tagged exactly
    // 201708029 stays.
    ui.window()->removeSubviewsTaggedAbove(201708029);
    // settle() runs before the QPointer checks so that any deferred deletion has finished.
    settle();
    QVERIFY(!overlay);
    QVERIFY(kept);
    // The root screen must stay visible: removing overlays must not touch it.
    QVERIFY(ui.window()->rootViewController()->view()->isShownOnScreen());
}

// Columns give the cancel title, the title to tap, and the index clicked must report. With a
// cancel button it is index 0 and the further buttons are 1 and 2; without one, the first further
// button becomes 0.
void TestWindowAlerts::alertReportsTheTappedIndex_data()
{
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("index");
    QTest::newRow("cancel") << "取消"
                            << "取消" << 0;
    QTest::newRow("first further") << "取消"
                                   << "退出" << 1;
    QTest::newRow("second further") << "取消"
                                    << "稍后" << 2;
    QTest::newRow("no cancel button") << ""
                                      << "退出" << 0;
}

void TestWindowAlerts::alertReportsTheTappedIndex()
{
    QFETCH(QString, cancel);
    QFETCH(QString, answer);
    QFETCH(int, index);
    UiHarness ui;
    auto *alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("确认要退出登录吗？"),
                                    cancel, {QStringLiteral("退出"), QStringLiteral("稍后")});
    QList<int> answers;
    QObject::connect(alert, &ui::AlertView::clicked, alert,
                     [&answers](int tapped) { answers.append(tapped); });
    // An empty cancel title means there is no cancel button, reported as -1.
    QCOMPARE(alert->cancelButtonIndex(), cancel.isEmpty() ? -1 : 0);
    QVERIFY(alert->show());
    QCOMPARE(currentAlert(), alert);
    QCOMPARE(currentAlert()->message(), QStringLiteral("确认要退出登录吗？"));
    QVERIFY(answerAlert(answer));
    QCOMPARE(answers, QList<int>{index});
    QCOMPARE(currentAlert(), nullptr);
    // Once the alert has closed, answering again fails because no alert is showing.
    QVERIFY(!answerAlert(answer));
}

// The alert is shown over a live button, which lets the test prove both that show() returns at
// once and that taps on the covered screen go nowhere until the alert is answered.
void TestWindowAlerts::alertDoesNotBlockAndCoversTheScreen()
{
    UiHarness ui;
    auto *screen = new ui::ViewController;
    ui.setRoot(screen);
    auto *button = new ui::Button(ui::Button::Type::System, screen->view());
    button->setTitle(QStringLiteral("付款"));
    button->setFrame(QRectF(20, 300, 100, 44));
    int paid = 0;
    QObject::connect(button, &ui::View::tapped, button, [&paid] { ++paid; });
    bool after = false;
    auto *alert = new ui::AlertView({}, {}, QStringLiteral("取消"), {QStringLiteral("付款")});
    alert->show();
    after = true; // show() came back at once: no event loop of its own
    QVERIFY(after);
    // The alert's own button of that title is found first; the screen's is covered.
    QCOMPARE(findByText(QStringLiteral("付款")), alert->buttons().at(1));
    // tap() reports false when the button cannot be hit, and the tapped signal never fires.
    QVERIFY(!tap(button));
    QCOMPARE(paid, 0);
    QVERIFY(answerAlert(QStringLiteral("取消")));
    // After the alert is cancelled, the same button is reachable again.
    QVERIFY(tap(button));
    QCOMPARE(paid, 1);
}

// Dismissing an alert in code must not emit clicked, and the dismissed alert must be deleted once
// events settle.
void TestWindowAlerts::dismissedAlertCallsNothing()
{
    UiHarness ui;
    QPointer<ui::AlertView> first =
        new ui::AlertView(QStringLiteral("一"), {}, QStringLiteral("好"));
    int calls = 0;
    QObject::connect(first, &ui::AlertView::clicked, first, [&calls](int) { ++calls; });
    first->show();
    // The app shows one alert at a time: a new one dismisses the one before.
    auto *second = new ui::AlertView(QStringLiteral("二"), {}, QStringLiteral("好"));
    first->dismiss();
    second->show();
    settle();
    QVERIFY(!first);
    QCOMPARE(calls, 0);
    // Only the second alert remains among the system alerts.
    QCOMPARE(ui::SystemAlert::visibleAlerts().size(), 1);
    QCOMPARE(currentAlert()->title(), QStringLiteral("二"));
}

// The action is tied to the screen object as its receiver. Deleting the receiver before the answer
// suppresses the action, yet answering still closes the sheet.
void TestWindowAlerts::actionOfAGoneReceiverDoesNotRun()
{
    UiHarness ui;
    ui.setRoot(new ui::ViewController);
    auto *sheet = new ui::ActionSheet;
    int runs = 0;
    // The screen that asked is gone by the time the answer comes.
    auto *screen = new QObject;
    sheet->addAction(QStringLiteral("卡门"), ui::ActionSheet::ActionStyle::Default, screen,
                     [&runs] { ++runs; });
    QVERIFY(sheet->show());
    delete screen;
    QVERIFY(answerAlert(QStringLiteral("卡门")));
    QCOMPARE(runs, 0);
    QCOMPARE(currentAlert(), nullptr);
}

// Actions are added with a receiver that outlives the answer, so only the tapped action's callback
// runs.
void TestWindowAlerts::actionSheetRunsTheChosenAction()
{
    UiHarness ui;
    ui.setRoot(new ui::ViewController);
    auto *sheet = new ui::ActionSheet;
    QStringList ran;
    QObject screen;
    sheet->addAction(
        QStringLiteral("手机检票"), ui::ActionSheet::ActionStyle::Default, &screen,
        [&ran] { ran << QStringLiteral("phone"); }, Qt::black);
    sheet->addAction(
        QStringLiteral("卡门"), ui::ActionSheet::ActionStyle::Default, &screen,
        [&ran] { ran << QStringLiteral("card"); }, Qt::black);
    // A cancel action takes no receiver or callback, only a title, style and colour.
    sheet->addAction(QStringLiteral("取消"), ui::ActionSheet::ActionStyle::Cancel, Qt::black);
    QVERIFY(sheet->show());
    // Titles keep the order in which they were added, and the cancel action is last.
    QCOMPARE(currentAlert()->buttonTitles(), (QStringList{u"手机检票"_s, u"卡门"_s, u"取消"_s}));
    QCOMPARE(sheet->buttons().at(1)->titleColor(), QColor(Qt::black));
    // The cancel action sits apart at the bottom.
    QVERIFY(sheet->buttons().at(2)->convertToWindow(sheet->buttons().at(2)->bounds()).top() >
            sheet->buttons().at(1)->convertToWindow(sheet->buttons().at(1)->bounds()).bottom());
    QVERIFY(answerAlert(QStringLiteral("卡门")));
    QCOMPARE(ran, QStringList{QStringLiteral("card")});
    QCOMPARE(currentAlert(), nullptr);
}

// Columns give the sheet title (empty for none) and how many non-cancel actions to add before the
// cancel action.
void TestWindowAlerts::actionSheetGroupIsRoundedWithDividers_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("actions");
    QTest::newRow("sign-out confirmation") << "" << 1;
    QTest::newRow("three actions") << "" << 3;
    QTest::newRow("titled") << "选择检票方式" << 2;
}

void TestWindowAlerts::actionSheetGroupIsRoundedWithDividers()
{
    QFETCH(QString, title);
    QFETCH(int, actions);

    UiHarness ui;
    ui.setRoot(new ui::ViewController);
    auto *sheet = new ui::ActionSheet(title);
    // The actions are titled with their index. The cancel action is appended last, so
    // buttons().last() is always the cancel button.
    for (int i = 0; i < actions; ++i)
        sheet->addAction(QStringLiteral("动作%1").arg(i));
    sheet->addAction(QStringLiteral("取消"), ui::ActionSheet::ActionStyle::Cancel);
    QVERIFY(sheet->show());
    settle();
    const QImage shot = ui.window()->grab().toImage();
    // The pixel near the window's top-left corner is taken as the dimmed backdrop colour. It must
    // differ from white, or the corner checks below could not tell a row from the backdrop.
    const QColor dimmed = shot.pixelColor(2, 2);
    QVERIFY(dimmed != QColor(Qt::white));

    QList<QRectF> rows;
    for (int i = 0; i < actions; ++i)
        rows << sheet->buttons().at(i)->convertToWindow(sheet->buttons().at(i)->bounds());
    ui::Button *cancel = sheet->buttons().last();
    const QRectF cancelRect = cancel->convertToWindow(cancel->bounds());
    // Outside the rounded corners of the group and of the cancel button the
    // dimmed screen shows, not a white row.
    QRectF group = rows.first().united(rows.last());
    if (!title.isEmpty())
        group.setTop(findByText(title)->convertToWindow(QPointF()).y() - 14);
    for (const QRectF &box : {group, cancelRect}) {
        // Probes sit 1 pixel inside the left and top edges and 2 inside the right and bottom
        // edges, where the rounding of the corners leaves backdrop rather than row.
        for (const QPointF &corner :
             {box.topLeft() + QPointF(1, 1), box.topRight() + QPointF(-2, 1),
              box.bottomLeft() + QPointF(1, -2), box.bottomRight() + QPointF(-2, -2)})
            QCOMPARE(shot.pixelColor(corner.toPoint()), dimmed);
    }
    // A hairline parts every row from the one above it (and the first from the title).
    for (int i = title.isEmpty() ? 1 : 0; i < actions; ++i) {
        const qreal above = i == 0 ? rows.first().top() - 0.5 : rows.at(i - 1).bottom();
        // Rows sit exactly half a point apart. For example, a row ending at 600 is followed by one
        // starting at 600.5.
        QCOMPARE(rows.at(i).top() - above, 0.5);
        // The half-point line covers the pixel row where the row above ends.
        const QColor line = shot.pixelColor(
            QPoint(int(group.center().x()), int(std::floor(rows.at(i).top() - 0.25))));
        // The divider must be neither a white row nor the backdrop. On failure, the sampled
        // colour's name is printed.
        QVERIFY2(line != QColor(Qt::white) && line != dimmed, qPrintable(line.name()));
    }
    // Answering closes the sheet before the harness goes away.
    QVERIFY(answerAlert(QStringLiteral("动作0")));
}

void TestWindowAlerts::twoAlertButtonsArePartedByALine()
{
    UiHarness ui;
    ui.setRoot(new ui::ViewController);
    auto *alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("确认要退出登录吗？"),
                                    QStringLiteral("取消"), {QStringLiteral("退出")});
    QVERIFY(alert->show());
    settle();
    const QImage shot = ui.window()->grab().toImage();
    const QRectF left = alert->buttons().at(0)->convertToWindow(alert->buttons().at(0)->bounds());
    const QRectF right = alert->buttons().at(1)->convertToWindow(alert->buttons().at(1)->bounds());
    // The reference button colour is sampled 12 points below the left button's centre, off its
    // title text.
    const QColor button = shot.pixelColor(left.center().toPoint() + QPoint(0, 12));
    // Between the two buttons, across their whole height, a line of another
    // colour than theirs: the half-point gap must survive rounding to pixels.
    int linePixels = 0;
    // The scan runs from 2 pixels left of the left button's right edge to 2 pixels past the right
    // button's left edge, along the same sampled row.
    for (int x = int(left.right()) - 2; x <= int(right.left()) + 2; ++x) {
        if (shot.pixelColor(x, int(left.center().y()) + 12) != button)
            ++linePixels;
    }
    // Exactly one differing pixel means the half-point divider rendered as a single pixel column:
    // it was neither dropped nor doubled by rounding.
    QCOMPARE(linePixels, 1);
    QVERIFY(answerAlert(QStringLiteral("取消")));
}

void TestWindowAlerts::longAlertTextKeepsTheButtonsOnScreen()
{
    UiHarness ui;
    ui.setRoot(new ui::ViewController);
    QString text;
    // 120 numbered sentences make the message far taller than the window.
    for (int i = 1; i <= 120; ++i)
        text += QStringLiteral("服务器返回的第%1行说明。").arg(i);
    auto *alert = new ui::AlertView(QStringLiteral("提示"), text, QStringLiteral("取消"),
                                    {QStringLiteral("重试")});
    int answered = -1;
    QObject::connect(alert, &ui::AlertView::clicked, alert,
                     [&answered](int index) { answered = index; });
    QVERIFY(alert->show());
    settle();
    for (ui::Button *button : alert->buttons()) {
        const QRectF rect = button->convertToWindow(button->bounds());
        // Every button must lie wholly inside the window, and a failure names the offending
        // button's title.
        QVERIFY2(ui.window()->bounds().contains(rect), qPrintable(button->currentTitle()));
    }
    // The text scrolls inside the alert.
    auto *scroll = qobject_cast<ui::ScrollView *>(findByName(QStringLiteral("alertMessageScroll")));
    QVERIFY(scroll);
    // Content taller than the frame means the text really has to scroll.
    QCOMPARE_LT(scroll->frame().height(), scroll->contentSize().height());
    // Dragging by -100 moves the content up, so the vertical offset must grow past zero.
    QVERIFY(dragScroll(scroll, -100));
    QCOMPARE_GT(scroll->contentOffset().y(), 0.0);
    QVERIFY(answerAlert(QStringLiteral("重试")));
    // With a cancel button at index 0, the retry button reports index 1.
    QCOMPARE(answered, 1);
}

// With animations off, the frame change is applied and the completion called with true before
// frame() returns, with no time advanced.
void TestWindowAlerts::animationsJumpToTheirEndWhenSwitchedOff()
{
    UiHarness ui;
    ui::Animation::setEnabled(false);
    ui::View view(QRectF(0, 0, 10, 10));
    bool finished = false;
    ui::Animation::frame(&view, QRectF(142.5, 58.33, 20, 20), 300,
                         [&finished](bool done) { finished = done; });
    QVERIFY(finished);
    QCOMPARE(view.frame(), QRectF(142.5, 58.33, 20, 20));
    // A rotation without end does not run at all.
    ui::AnimationOptions endless;
    // A repeat count of 0 combined with autoreversing is the endless case that must not run at
    // all.
    endless.repeatCount = 0;
    endless.autoreverses = true;
    ui::Animation::rotation(&view, 0, 6.283, 3000, {}, endless);
    QVERIFY(view.transform().isIdentity());
    // No timers may be left queued on the harness's virtual clock.
    QCOMPARE(ui.clock().pendingCount(), 0);
}

// Time advances only through ui.advance, so progress and the exact end state can be checked
// deterministically.
void TestWindowAlerts::animationsRunInVirtualTimeAndEndExactly()
{
    UiHarness ui;
    ui::Animation::setEnabled(true);
    ui::View view(QRectF(0, 0, 10, 10));
    int completions = 0;
    ui::Animation::alpha(&view, 0.0, 1000, [&completions](bool) { ++completions; });
    ui.advance(500);
    // Halfway through the 1000 ms fade, alpha must be strictly between the start and the target.
    QVERIFY(view.alpha() > 0.1 && view.alpha() < 0.9);
    QCOMPARE(completions, 0);
    // 500 + 600 = 1100 ms passes the end, so alpha is exactly the target and the completion has
    // run once.
    ui.advance(600);
    QCOMPARE(view.alpha(), 0.0);
    QCOMPARE(completions, 1);
    // A second animation of the same kind replaces the first.
    bool firstFinished = true;
    ui::Animation::frame(&view, QRectF(100, 0, 10, 10), 300,
                         [&firstFinished](bool done) { firstFinished = done; });
    // Starting a second frame animation cancels the first, whose completion receives false.
    ui::Animation::frame(&view, QRectF(0, 200, 10, 10), 300);
    QVERIFY(!firstFinished);
    // After 400 ms the 300 ms replacement has ended, and only its target frame applies.
    ui.advance(400);
    QCOMPARE(view.frame(), QRectF(0, 200, 10, 10));
}

// Deleting the view mid-animation must drop the animation: no completion call and no pending
// timers.
void TestWindowAlerts::animationOfAGoneViewJustStops()
{
    UiHarness ui;
    ui::Animation::setEnabled(true);
    auto *view = new ui::View(QRectF(0, 0, 10, 10));
    bool called = false;
    ui::Animation::frame(view, QRectF(0, 100, 10, 10), 300, [&called](bool) { called = true; });
    delete view;
    ui.advance(1000);
    QVERIFY(!called);
    QCOMPARE(ui.clock().pendingCount(), 0);
}

// Observers of one name are called in registration order, and an observer registered under another
// name is not called. A destroyed observer object is skipped, and an observer may remove itself
// during delivery.
void TestWindowAlerts::notificationsReachLiveObserversInOrder()
{
    auto &center = platform::NotificationCenter::instance();
    const QString name = QStringLiteral("KMUserNotificationKeyForFreshLogin");
    QStringList heard;
    QObject first;
    auto *second = new QObject;
    QObject third;
    center.addObserver(&first, name, [&heard](const QVariant &, const QVariantMap &) {
        heard << QStringLiteral("first");
    });
    center.addObserver(second, name, [&heard](const QVariant &, const QVariantMap &) {
        heard << QStringLiteral("second");
    });
    // thirdId is zeroed before assignment because the lambda captures it by reference and reads it
    // only when called, after addObserver has returned the id.
    platform::NotificationCenter::ObserverId thirdId = 0;
    thirdId = center.addObserver(
        &third, name, [&heard, &center, &thirdId](const QVariant &object, const QVariantMap &info) {
            heard << object.toString() + info.value(QStringLiteral("k")).toString();
            center.removeObserver(thirdId); // only once
        });
    center.addObserver(&first, QStringLiteral("other"),
                       [&heard](const QVariant &, const QVariantMap &) { heard << u"other"_s; });
    center.post(name, QStringLiteral("x"), {{QStringLiteral("k"), QStringLiteral("y")}});
    // The third observer hears the posted object "x" joined to the info value "y".
    QCOMPARE(heard, (QStringList{u"first"_s, u"second"_s, u"xy"_s}));
    delete second;
    heard.clear();
    // This post carries no object or info. Only first remains, because second was deleted and
    // third removed itself.
    center.post(name);
    QCOMPARE(heard, QStringList{QStringLiteral("first")});
    // Removing by object drops all of first's registrations, including the one under the other
    // name.
    center.removeObserver(&first);
    QCOMPARE(center.observerCount(name), 0);
}

// QTEST_MAIN expands to main(), which runs every slot declared in the class. Slot definitions
// below it still belong to that class.
QTEST_MAIN(TestWindowAlerts)
void TestWindowAlerts::quickSecondPressLeavesWhatTheFirstBroughtUp_data()
{
    QTest::addColumn<QString>("brings");
    QTest::addColumn<bool>("doubleClicked");
    QTest::addColumn<int>("firstTaps");
    QTest::addColumn<int>("broughtTaps");

    // As part of a double click, the second press must not reach a control the first press just
    // brought up. Two separate taps do reach it.
    QTest::newRow("a view over it, double click") << u"view"_s << true << 1 << 0;
    QTest::newRow("an alert, double click") << u"alert"_s << true << 1 << 0;
    QTest::newRow("a pushed screen, double click") << u"screen"_s << true << 1 << 0;
    QTest::newRow("a view over it, two taps") << u"view"_s << false << 1 << 1;
    QTest::newRow("a pushed screen, two taps") << u"screen"_s << false << 1 << 1;
    QTest::newRow("an alert, two taps") << u"alert"_s << false << 1 << 1;
    // A double click on a control that stays is two taps on it.
    QTest::newRow("nothing, double click") << QString() << true << 2 << 0;
}

void TestWindowAlerts::quickSecondPressLeavesWhatTheFirstBroughtUp()
{
    QFETCH(QString, brings);
    QFETCH(bool, doubleClicked);
    QFETCH(int, firstTaps);
    QFETCH(int, broughtTaps);

    UiHarness ui;
    auto *root = new ui::ViewController;
    auto *nav = new ui::NavigationController(root);
    ui.setRoot(nav);
    // frame is in window coordinates. The root-view button is placed 64 points higher in its view
    // so that it lands on the same window spot as the brought-up controls.
    const QRectF frame(20, 300, 335, 44);
    auto *first = new ui::Button(ui::Button::Type::System, root->view());
    first->setTitle(u"发放"_s);
    first->setFrame(frame.translated(0, -64));
    int firstTaps_ = 0;
    int broughtTaps_ = 0;
    // Whatever the first press brings up has a control right under the pointer.
    auto bringUp = [&] {
        ++firstTaps_;
        ui::Button *brought = nullptr;
        if (brings == u"view"_s) {
            brought = new ui::Button(ui::Button::Type::System);
            brought->setFrame(frame);
            ui.window()->addSubview(brought, ui::Window::Layer::Popup);
        } else if (brings == u"screen"_s) {
            auto *next = new ui::ViewController;
            brought = new ui::Button(ui::Button::Type::System, next->view());
            brought->setFrame(frame.translated(0, -64));
            nav->pushViewController(next, true);
        } else if (brings == u"alert"_s) {
            auto *alert = new ui::AlertView(u"确认发放当前礼品吗？"_s, {}, u"确定"_s);
            QObject::connect(alert, &ui::AlertView::clicked, alert,
                             [&broughtTaps_](int) { ++broughtTaps_; });
            alert->show();
            // The alert counts taps through its clicked signal, so the shared tapped connection
            // below is skipped.
            return;
        }
        if (brought) {
            brought->setTitle(u"确定"_s);
            QObject::connect(brought, &ui::View::tapped, brought,
                             [&broughtTaps_] { ++broughtTaps_; });
        }
    };
    QObject::connect(first, &ui::View::tapped, first, bringUp);

    // A probe alert shows where the alert's button appears. The first button is then moved under
    // that spot, and the probe is answered so that only later alerts are counted.
    if (brings == u"alert"_s) {
        // Put the button where the alert's button shows.
        auto *probe = new ui::AlertView(u"确认发放当前礼品吗？"_s, {}, u"确定"_s);
        QVERIFY(probe->show());
        settle();
        ui::View *sure = findByText(u"确定"_s);
        QVERIFY(sure);
        first->setFrame(sure->convertToWindow(sure->bounds()).translated(0, -64));
        QVERIFY(answerAlert(u"确定"_s));
        settle();
    }

    // In the "nothing" row no control is brought up, so both presses of the double click land on
    // the first button.
    if (doubleClicked) {
        QVERIFY2(doubleClick(first), qPrintable(lastError()));
    } else {
        QVERIFY2(tap(first), qPrintable(lastError()));
        settle();
        // For alert rows, the second tap goes where the first button sits, which is under the
        // alert's button. For the others, it goes to the centre of frame.
        QVERIFY(tapAt(brings == u"alert"_s
                          ? first->convertToWindow(first->bounds().center()).toPoint()
                          : frame.center().toPoint()));
    }
    settle();
    QCOMPARE(firstTaps_, firstTaps);
    QCOMPARE(broughtTaps_, broughtTaps);
    // A second separate tap answers the alert and closes it. A double click leaves it showing.
    if (brings == u"alert"_s && !doubleClicked)
        QVERIFY(!currentAlert());
    if (brings == u"alert"_s && doubleClicked)
        QVERIFY(currentAlert());
}

#include "tst_ui_window_alerts.moc"
