/*
 * Tests two alert kinds and the app's navigation controller inside an AppTestWorld. KMAlertView
 * reports the cancel flag and button index to a callback. CKAlertViewController is a centred panel
 * whose geometry, spring-in animation, button highlight and handler timing are measured. Handlers
 * are bound to a receiver object and must not run once it is deleted. Navigation cases check which
 * screens get the image-only back button and what replacing or setting the stack keeps.
 */
#include "AppTestWorld.h"

#include "CKAlertViewController.h"
#include "KMAlertView.h"
#include "KMNavigationController.h"

#include "Animation.h"
#include "Button.h"
#include "Images.h"
#include "UiDriver.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {
// The three arguments of one alert callback, kept in call order.
struct Click
{
    KMAlertView *alert;
    bool isCancel;
    int index;
};

QList<std::shared_ptr<CKAlertAction>> actionsNamed(const QStringList &titles, QStringList *log,
                                                   const QObject *receiver)
{
    QList<std::shared_ptr<CKAlertAction>> actions;
    for (const QString &title : titles) {
        // Each action appends its own title to log when run; a null log records nothing.
        actions.append(
            CKAlertAction::actionWithTitle(title, receiver, [log](CKAlertAction *action) {
                if (log)
                    log->append(action->title());
            }));
    }
    return actions;
}

CKAlertViewController *presentAlert(AppTestWorld &world, const QString &title,
                                    const QString &message, const QStringList &buttons,
                                    QStringList *log = nullptr, const QObject *receiver = nullptr)
{
    auto *alert = CKAlertViewController::alertControllerWithTitle(title, message);
    // The receiver defaults to the alert itself; handlersOfAGoneReceiverDoNotRun passes an object
    // it then deletes.
    for (const auto &action : actionsNamed(buttons, log, receiver ? receiver : alert))
        alert->addAction(action);
    world.navigation()->presentViewController(alert, false);
    // Layout and settle make the frames final before the geometry checks read them.
    alert->view()->layoutIfNeeded();
    settle();
    return alert;
}

QList<ui::View *> taggedChildren(ui::View *content, qint64 from, qint64 to)
{
    QList<ui::View *> found;
    for (ui::View *view : content->subviews()) {
        // The range is half-open, [from, to). The alert tags buttons from 10 and separator lines
        // from 1000, as centredAlertGeometry expects.
        if (view->tag() >= from && view->tag() < to)
            found.append(view);
    }
    return found;
}

class PlainScreen : public ui::ViewController
{
public:
    explicit PlainScreen(const QString &name) { setTitle(name); }
};
} // namespace

// Both alerts and the navigation controller.
class TestAppAlerts : public QObject
{
    Q_OBJECT

private slots:
    void alertReportsCancelAndIndex_data();
    void alertReportsCancelAndIndex();
    void newAlertClosesTheOldOneSilently();
    void centredAlertGeometry_data();
    void centredAlertGeometry();
    void centredAlertRunsTheHandlerThenGoes();
    void handlersOfAGoneReceiverDoNotRun_data();
    void handlersOfAGoneReceiverDoNotRun();
    void centredAlertAppearsOnce();
    void centredAlertSpringsIn();
    void highlightClearsAfterATenthOfASecond();
    void backButtonOnPushedScreensOnly();
    void replacingTheTopScreen();
    void settingAStackKeepsScreensAlreadyIn();
};

void TestAppAlerts::alertReportsCancelAndIndex_data()
{
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("isCancel");
    QTest::addColumn<int>("index");
    // The cancel button is index 0 and reported as cancel, and further buttons count from 1. With
    // an empty cancel title, the first further button becomes index 0.
    QTest::newRow("cancel") << "取消"
                            << "取消" << true << 0;
    QTest::newRow("first further") << "取消"
                                   << "退出" << false << 1;
    QTest::newRow("second further") << "取消"
                                    << "稍后" << false << 2;
    QTest::newRow("no cancel button") << ""
                                      << "退出" << false << 0;
}

void TestAppAlerts::alertReportsCancelAndIndex()
{
    QFETCH(QString, cancel);
    QFETCH(QString, answer);
    QFETCH(bool, isCancel);
    QFETCH(int, index);
    AppTestWorld world;
    world.launch();
    QList<Click> clicks;
    QObject screen;
    auto *alert = new KMAlertView(QStringLiteral("提示"), QStringLiteral("确定退出？"), &screen,
                                  [&clicks](KMAlertView *a, bool c, int i) {
                                      clicks.append({a, c, i});
                                  },
                                  cancel, {QStringLiteral("退出"), QStringLiteral("稍后")});
    QVERIFY(alert->show());
    QCOMPARE(world.app->currentAlertView(), alert);
    QVERIFY(answerAlert(answer));
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.first().alert, alert);
    QCOMPARE(clicks.first().isCancel, isCancel);
    QCOMPARE(clicks.first().index, index);
    settle();
    // After settle(), the app no longer has a current alert.
    QVERIFY(!world.app->currentAlertView());
}

void TestAppAlerts::newAlertClosesTheOldOneSilently()
{
    AppTestWorld world;
    world.launch();
    int firstRuns = 0;
    int secondRuns = 0;
    QObject screen;
    // A QPointer, since building the second alert may delete the first.
    QPointer<KMAlertView> first = new KMAlertView(
        QStringLiteral("上传失败"), {}, &screen, [&](KMAlertView *, bool, int) { ++firstRuns; },
        QStringLiteral("好"));
    first->show();
    auto *second = new KMAlertView(
        QStringLiteral("登录已过期"), {}, &screen, [&](KMAlertView *, bool, int) { ++secondRuns; },
        QStringLiteral("确定"));
    // The second alert already closed or deleted the first before being shown itself.
    QVERIFY(!first || !first->isShowing());
    second->show();
    QCOMPARE(ui::SystemAlert::visibleAlerts().size(), 1);
    QCOMPARE(currentAlert()->title(), QStringLiteral("登录已过期"));
    // The silently closed alert never runs its handler.
    QCOMPARE(firstRuns, 0);
    QCOMPARE(world.app->currentAlertView(), second);
    QVERIFY(answerAlert(QStringLiteral("确定")));
    QCOMPARE(secondRuns, 1);
    QCOMPARE(firstRuns, 0);
}

void TestAppAlerts::centredAlertGeometry_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("buttons");
    // Expected, relative to the first button's y where it matters.
    QTest::addColumn<QList<QRectF>>("buttonFrames");
    QTest::addColumn<QList<QRectF>>("lineFrames");
    QTest::addColumn<qreal>("buttonsHeight");
    // Half of the 285-wide panel, 142.5. One or two actions share a single 45 row, while three
    // stack for a total of 135. With text, one or two actions get one inset line (x 20, width
    // 245), and three get a full-width line above each button. Without text, the top line is
    // dropped.
    const qreal half = 285 / 2.0;
    QTest::newRow("one action") << "新版本"
                                << "修复了已知问题" << QStringList{u"确定"_s}
                                << QList<QRectF>{{0, 0, 285, 45}}
                                << QList<QRectF>{{20, 0, 245, 0.5}} << 45.0;
    QTest::newRow("two actions") << "新版本"
                                 << "修复了已知问题" << QStringList{u"取消"_s, u"升级"_s}
                                 << QList<QRectF>{{0, 0, half, 45}, {half, 0, half, 45}}
                                 << QList<QRectF>{{20, 0, 245, 0.5}} << 45.0;
    QTest::newRow("three actions")
        << "新版本"
        << "修复了已知问题" << QStringList{u"一"_s, u"二"_s, u"三"_s}
        << QList<QRectF>{{0, 0, 285, 45}, {0, 45, 285, 45}, {0, 90, 285, 45}}
        << QList<QRectF>{{0, 0, 285, 0.5}, {0, 45, 285, 0.5}, {0, 90, 285, 0.5}} << 135.0;
    QTest::newRow("no text, two actions")
        << ""
        << "" << QStringList{u"取消"_s, u"升级"_s}
        << QList<QRectF>{{0, 0, half, 45}, {half, 0, half, 45}} << QList<QRectF>{} << 45.0;
    QTest::newRow("no text, three actions")
        << ""
        << "" << QStringList{u"一"_s, u"二"_s, u"三"_s}
        << QList<QRectF>{{0, 0, 285, 45}, {0, 45, 285, 45}, {0, 90, 285, 45}}
        << QList<QRectF>{{0, 45, 285, 0.5}, {0, 90, 285, 0.5}} << 135.0;
    QTest::newRow("title only") << "支付成功"
                                << "" << QStringList{u"好"_s} << QList<QRectF>{{0, 0, 285, 45}}
                                << QList<QRectF>{{20, 0, 245, 0.5}} << 45.0;
    // With no actions, there are no buttons, no lines and no button height.
    QTest::newRow("no actions") << "新版本"
                                << "修复了已知问题" << QStringList{} << QList<QRectF>{}
                                << QList<QRectF>{} << 0.0;
}

void TestAppAlerts::centredAlertGeometry()
{
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QStringList, buttons);
    QFETCH(QList<QRectF>, buttonFrames);
    QFETCH(QList<QRectF>, lineFrames);
    QFETCH(qreal, buttonsHeight);
    AppTestWorld world;
    world.launch();
    CKAlertViewController *alert = presentAlert(world, title, message, buttons);
    ui::View *content = alert->contentView();

    // Stays 0 with neither title nor message, which puts the buttons at the panel's top.
    qreal textBottom = 0;
    if (!title.isEmpty()) {
        const QRectF frame = alert->titleLabel()->frame();
        QCOMPARE(frame.topLeft(), QPointF(20, 25));
        QCOMPARE(frame.width(), 245.0);
        QVERIFY(frame.height() > 0);
        textBottom = frame.bottom();
    }
    if (!message.isEmpty()) {
        const QRectF frame = alert->messageLabel()->frame();
        // The message sits 25 from the top without a title, otherwise 20 below the title.
        QCOMPARE(frame.y(), title.isEmpty() ? 25.0 : alert->titleLabel()->frame().bottom() + 20);
        QCOMPARE(frame.x(), 20.0);
        textBottom = frame.bottom();
    }
    // Buttons start 15 below the lowest text, or at 0 when there is no text.
    const qreal firstY = textBottom > 0 ? textBottom + 15 : 0;
    QCOMPARE(alert->getFirstButtonY(), firstY);

    const QList<ui::View *> buttonViews = taggedChildren(content, 10, 20);
    QCOMPARE(buttonViews.size(), buttonFrames.size());
    for (int i = 0; i < buttonViews.size(); ++i) {
        QCOMPARE(buttonViews[i]->tag(), 10 + i);
        QCOMPARE(buttonViews[i]->frame(), buttonFrames[i].translated(0, firstY));
        QCOMPARE(static_cast<ui::Button *>(buttonViews[i])->title(), buttons[i]);
    }
    const QList<ui::View *> lineViews = taggedChildren(content, 1000, 1100);
    QCOMPARE(lineViews.size(), lineFrames.size());
    for (int i = 0; i < lineViews.size(); ++i)
        QCOMPARE(lineViews[i]->frame(), lineFrames[i].translated(0, firstY));

    const QRectF panel = alert->shadowView()->frame();
    QCOMPARE(panel.width(), 285.0);
    QCOMPARE(panel.height(), firstY + buttonsHeight);
    // The panel is centred in the 375 by 667 window.
    QCOMPARE(panel.center(), QPointF(375 / 2.0, 667 / 2.0));
    QCOMPARE(content->frame(), QRectF(QPointF(), panel.size()));
    // One render is saved, for the titled two-button layout.
    if (buttons.size() == 2 && !title.isEmpty())
        renderToPng(world.app->window(), QStringLiteral("centred_alert"));
}

void TestAppAlerts::centredAlertRunsTheHandlerThenGoes()
{
    AppTestWorld world;
    world.launch();
    QStringList log;
    QPointer<CKAlertViewController> alert =
        presentAlert(world, QStringLiteral("新版本"), QStringLiteral("请升级"),
                     {QStringLiteral("取消"), QStringLiteral("升级")}, &log);
    // Taps outside the panel do nothing.
    QVERIFY(!tap(alert->view()) || alert);
    QVERIFY(tapText(QStringLiteral("升级")));
    QCOMPARE(log, QStringList{QStringLiteral("升级")});
    // A second tap after the handler either finds no button or adds nothing to the log.
    QVERIFY(!tapText(QStringLiteral("取消")) || log.size() == 1);
    world.advance(200);
    QVERIFY(!alert);
    QVERIFY(!world.navigation()->presentedViewController());
    QCOMPARE(log.size(), 1);
}

void TestAppAlerts::handlersOfAGoneReceiverDoNotRun_data()
{
    QTest::addColumn<bool>("centred");
    QTest::newRow("system alert") << false;
    QTest::newRow("centred alert") << true;
}

void TestAppAlerts::handlersOfAGoneReceiverDoNotRun()
{
    QFETCH(bool, centred);
    AppTestWorld world;
    world.launch();
    QStringList log;
    // The screen that asked is gone by the time the answer comes.
    auto *screen = new QObject;
    if (centred) {
        presentAlert(world, QStringLiteral("新版本"), QString(), {QStringLiteral("升级")}, &log,
                     screen);
    } else {
        auto *alert = new KMAlertView(
            QStringLiteral("提示"), QString(), screen,
            [&log](KMAlertView *, bool, int) { log << QStringLiteral("升级"); },
            QStringLiteral("升级"));
        QVERIFY(alert->show());
    }
    // The receiver is deleted before the answer; the tap or answer still lands, yet the log stays
    // empty.
    delete screen;
    QVERIFY(centred ? tapText(QStringLiteral("升级")) : answerAlert(QStringLiteral("升级")));
    world.advance(200);
    QVERIFY(log.isEmpty());
}

void TestAppAlerts::centredAlertAppearsOnce()
{
    AppTestWorld world;
    world.launch();
    ui::Animation::setEnabled(true);
    CKAlertViewController *alert =
        presentAlert(world, QStringLiteral("支付成功"), QString(), {QStringLiteral("好")});
    // The panel starts transparent, is part-way at 250 ms, and is opaque with the identity
    // transform by 550 ms.
    QVERIFY(!alert->firstDisplay());
    QCOMPARE(alert->shadowView()->alpha(), 0.0);
    world.advance(250);
    QVERIFY(alert->shadowView()->alpha() > 0 && alert->shadowView()->alpha() < 1);
    world.advance(300);
    QCOMPARE(alert->shadowView()->alpha(), 1.0);
    QCOMPARE(alert->shadowView()->transform(), QTransform());
    // Another layout pass does not start it again.
    alert->view()->setFrame(QRectF(0, 0, 375, 600));
    alert->view()->layoutIfNeeded();
    QCOMPARE(alert->shadowView()->alpha(), 1.0);
    QCOMPARE(alert->shadowView()->frame().center(), QPointF(375 / 2.0, 300));
    ui::Animation::setEnabled(false);
}

// The panel springs in: it grows from transparent and 1.1 times its size,
// shrinks a little past its size, and settles exactly at it.
void TestAppAlerts::centredAlertSpringsIn()
{
    AppTestWorld world;
    world.launch();
    ui::Animation::setEnabled(true);
    // The guard turns animations off again even when a check returns early.
    const auto animationsOff = qScopeGuard([] { ui::Animation::setEnabled(false); });
    CKAlertViewController *alert =
        presentAlert(world, QStringLiteral("新版本"), QStringLiteral("修复了已知问题"),
                     {QStringLiteral("升级")});
    ui::View *panel = alert->shadowView();
    QCOMPARE(panel->alpha(), 0.0);
    QCOMPARE(panel->transform(), QTransform::fromScale(1.1, 1.1));
    qreal smallest = 1.1;
    // 31 steps of 16 ms make 496 ms. Each step checks that the scale stays uniform and records the
    // smallest scale, which must dip below 1.
    for (int ms = 0; ms < 496; ms += 16) {
        world.advance(16);
        const QTransform now = panel->transform();
        QCOMPARE(now.m11(), now.m22());
        smallest = qMin(smallest, now.m11());
        QVERIFY(panel->alpha() >= 0 && panel->alpha() <= 1);
        if (ms == 48)
            QVERIFY2(panel->alpha() > 0.5, "the spring starts fast");
    }
    QVERIFY2(smallest < 0.995, qPrintable(QString::number(smallest)));
    // At 512 ms, the panel is exactly opaque and untransformed.
    world.advance(16);
    QCOMPARE(panel->alpha(), 1.0);
    QCOMPARE(panel->transform(), QTransform());
}

void TestAppAlerts::highlightClearsAfterATenthOfASecond()
{
    AppTestWorld world;
    world.launch();
    CKAlertViewController *alert = presentAlert(world, QStringLiteral("新版本"), QString(),
                                                {QStringLiteral("取消"), QStringLiteral("升级")});
    // Tag 10 is the first button.
    auto *button = qobject_cast<CKHighLightButton *>(alert->contentView()->viewWithTag(10));
    QVERIFY(button);
    QCOMPARE(button->highlightedColor().rgba(), qRgb(247, 247, 247));
    button->setHighlighted(true);
    QCOMPARE(button->backgroundColor().rgba(), qRgb(247, 247, 247));
    // After unhighlighting, the colour holds for 99 ms and clears at 100 ms.
    button->setHighlighted(false);
    QCOMPARE(button->backgroundColor().rgba(), qRgb(247, 247, 247));
    world.advance(99);
    QCOMPARE(button->backgroundColor().rgba(), qRgb(247, 247, 247));
    world.advance(1);
    QVERIFY(!button->backgroundColor().isValid() || button->backgroundColor().alpha() == 0);
}

void TestAppAlerts::backButtonOnPushedScreensOnly()
{
    AppTestWorld world;
    world.launch();
    auto *nav = new KMNavigationController(new PlainScreen(QStringLiteral("首页")));
    world.app->window()->setRootViewController(nav);
    settle();
    // The root screen gets no left item, and no back image appears anywhere.
    QVERIFY(nav->viewControllers().first()->navigationItem()->leftItems().isEmpty());
    QVERIFY(!findByImageName(QStringLiteral("KM_Navbar_back_normal")));
    QCOMPARE(nav->navigationBar()->backgroundColor(), QColor(Qt::white));

    auto *second = new PlainScreen(QStringLiteral("我的业主"));
    nav->pushViewController(second, false);
    settle();
    QCOMPARE(second->navigationItem()->leftItems().size(), 1);
    QCOMPARE(second->navigationItem()->leftItems().first().imageName,
             QStringLiteral("KM_Navbar_back_normal"));
    // The back item is an image without text.
    QVERIFY(!findByText(QStringLiteral("返回")));
    QVERIFY(!ui::Images::named(QStringLiteral("KM_Navbar_back_normal")).isNull());
    ui::Animation::setEnabled(true);
    QVERIFY(tap(findByImageName(QStringLiteral("KM_Navbar_back_normal"))));
    // The back tap pops with animation; 1000 ms lets the pop finish.
    QVERIFY(nav->isInTransition()); // animated
    world.advance(1000);
    ui::Animation::setEnabled(false);
    QCOMPARE(nav->viewControllers().size(), 1);
}

void TestAppAlerts::replacingTheTopScreen()
{
    AppTestWorld world;
    world.launch();
    auto *root = new PlainScreen(QStringLiteral("首页"));
    auto *nav = new KMNavigationController(root);
    world.app->window()->setRootViewController(nav);
    auto *scan = new PlainScreen(QStringLiteral("扫一扫"));
    nav->pushViewController(scan, false);
    settle();

    // Replacing with null leaves the stack as it was.
    nav->replaceCurrentWithController(nullptr, false);
    QCOMPARE(nav->viewControllers(), (QList<ui::ViewController *>{root, scan}));

    auto *form = new PlainScreen(QStringLiteral("新增外推票"));
    QPointer<ui::ViewController> replaced(scan);
    // Replacing removes scan and deletes it; form takes its place with a back button that returns
    // to root.
    nav->replaceCurrentWithController(form, false);
    settle();
    QCOMPARE(nav->viewControllers(), (QList<ui::ViewController *>{root, form}));
    QVERIFY(!replaced);
    QCOMPARE(form->navigationItem()->leftItems().first().imageName,
             QStringLiteral("KM_Navbar_back_normal"));
    QVERIFY(tap(findByImageName(QStringLiteral("KM_Navbar_back_normal"))));
    settle();
    QCOMPARE(nav->topViewController(), root);
}

void TestAppAlerts::settingAStackKeepsScreensAlreadyIn()
{
    AppTestWorld world;
    world.launch();
    auto *root = new PlainScreen(QStringLiteral("首页"));
    auto *nav = new KMNavigationController(root);
    world.app->window()->setRootViewController(nav);
    settle();
    // Setting a stack whose screen is already the root gives it no back item.
    nav->setViewControllers({root}, false);
    QVERIFY(root->navigationItem()->leftItems().isEmpty());

    // A new last screen gets the button, even alone.
    auto *alone = new PlainScreen(QStringLiteral("设置"));
    nav->setViewControllers({alone}, false);
    settle();
    QCOMPARE(alone->navigationItem()->leftItems().size(), 1);
}

QTEST_MAIN(TestAppAlerts)
#include "tst_app_alerts.moc"
