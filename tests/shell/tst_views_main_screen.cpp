/*
 * Qt Test cases for the main screen (KMMainVC) after a launch through ShellFixture. They cover the
 * scan disc's place, the quick-button row (whose shape follows the scene is_open answer), the
 * bottom menu and where each button leads, the check-ticket and cash action sheets, loading gates
 * and the gate chooser, version comparison and the upgrade alert, the location-based city look-up,
 * and pixel checks on a rendered picture. Each test scripts server answers on f.world.erp before
 * f.launch(), then taps through the UI and moves the fake clock. A 400 ms step is what the tests
 * give a push or presentation to finish. Screen metrics set by one test are undone in cleanup, and
 * the city put on the shared kemoUser() is cleared by the test that sets it.
 */
#include "ShellFixture.h"

#include "CKAlertViewController.h"
#include "KMChooseTicketGateController.h"
#include "KMCodeScanController.h"
#include "KMMainBottomMenuView.h"
#include "KMNewCustomerVC.h"
#include "KMVersionCheck.h"

#include "KMUser.h"
#include "KMUserdefalutKeys.h"

#include "Animation.h"
#include "Button.h"
#include "Screen.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {

// Builds a gate list answer with count rows: row i has id 10 + i and the name "i号门", so the gate
// at index k has id 11 + k. A count of 0 gives an empty list.
QJsonObject gates(int count)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list.append(
            QJsonObject{{QStringLiteral("entrance_id"), QString::number(10 + i)},
                        {QStringLiteral("fair_id"), QStringLiteral("301")},
                        {QStringLiteral("entrance_name"), QStringLiteral("%1号门").arg(i)}});
    return QJsonObject{{QStringLiteral("rows"), list}};
}

// Opens the gate list the way a person does for that mode.
bool askForGates(KMCodeScanFromType mode)
{
    // Merchant mode has its own menu item. Every other mode goes through the owner check-ticket
    // sheet and picks "手机检票".
    if (mode == KMCodeScanFromType::KMCodeScanFromTypeMerchantGate)
        return tapText(QStringLiteral("商家检票"));
    return tapText(QStringLiteral("业主检票")) && answerAlert(QStringLiteral("手机检票"));
}

} // namespace

class TestMainScreen : public QObject
{
    Q_OBJECT

private slots:
    // Resets any size or inset a test set on ui::Screen, so the next test lays out on the default
    // screen.
    void cleanup() { ui::Screen::reset(); }
    void quickButtons_data();
    void quickButtons();
    void secondOpenAnswerReplacesTheButton();
    void scanButtonPlace_data();
    void scanButtonPlace();
    void menuLayout();
    void buttonsOpenTheirScreens_data();
    void buttonsOpenTheirScreens();
    void checkTicketSheet();
    void turnToCashSheet();
    void gateLoading_data();
    void gateLoading();
    void gateChooserClosedOpensNothing_data();
    void gateChooserClosedOpensNothing();
    void gateChooserSlidesInAndOut();
    void gateListFailure();
    void versionOrder_data();
    void versionOrder();
    void versionCheck_data();
    void versionCheck();
    void cityLookUp_data();
    void cityLookUp();
    void knownCityStartsNoLookUp();
    void screenshot();
};

void TestMainScreen::quickButtons_data()
{
    // "ok:<n>" answers with a number, except "ok:\"1\"", which answers with the text "1".
    // "refused" returns an error code, and "transport" fails the request before any answer.
    QTest::addColumn<QString>("answer"); // "ok:<is_open>", "refused", "transport"
    QTest::addColumn<bool>("open");
    QTest::newRow("open") << "ok:1" << true;
    // The text "1" opens the scene just as the number 1 does. Any other number, like 2, leaves it
    // closed.
    QTest::newRow("open as text") << "ok:\"1\"" << true;
    QTest::newRow("closed") << "ok:0" << false;
    QTest::newRow("other value") << "ok:2" << false;
    QTest::newRow("refused") << "refused" << false;
    QTest::newRow("transport failure") << "transport" << false;
}

void TestMainScreen::quickButtons()
{
    QFETCH(QString, answer);
    QFETCH(bool, open);
    ShellFixture f;
    const QString isOpen = QStringLiteral("sorvan.erp.scene.is_open");
    // For the number rows, mid(3) drops the "ok:" prefix, so "ok:2" sends is_open 2.
    if (answer == QLatin1String("refused"))
        f.world.erp.refuse(isOpen, 1, QStringLiteral("活动未开始"));
    else if (answer == QLatin1String("transport"))
        f.world.erp.failTransport(isOpen);
    else if (answer == QLatin1String("ok:\"1\""))
        f.world.erp.answerOk(isOpen, QJsonObject{{QStringLiteral("is_open"), QStringLiteral("1")}});
    else
        f.world.erp.answerOk(isOpen,
                             QJsonObject{{QStringLiteral("is_open"), answer.mid(3).toInt()}});
    f.launch();
    KMMainVC *main = f.mainScreen();
    QVERIFY(main);
    // The scene state is asked for exactly once per launch, whatever the answer.
    QCOMPARE(f.world.erp.callCount(isOpen), 1);

    // The quick-button row sits 45 pt below the scan disc, with 100 x 30 buttons.
    const qreal y = main->scanBtn()->frame().bottom() + 45;
    QCOMPARE(main->addBtn()->frame().top(), y);
    QCOMPARE(main->addBtn()->frame().size(), QSizeF(100, 30));
    // Open: three buttons at x 19, 138 and 257, each 19 pt after the one before it. Closed: the
    // free width of 175 is split into three gaps, so the buttons sit at 58.33 and 58.33 + 100 +
    // 58.33 = 216.67.
    if (open) {
        QVERIFY(main->checkTicketBtn());
        QCOMPARE(main->addBtn()->frame().left(), 19.0);
        QCOMPARE(main->checkTicketBtn()->frame(), QRectF(138, y, 100, 30));
        QCOMPARE(main->virtualCallBtn()->frame().left(), 257.0);
        QVERIFY(findByText(QStringLiteral("业主检票")));
    } else {
        QVERIFY(!main->checkTicketBtn());
        QCOMPARE(main->addBtn()->frame().left(), 175.0 / 3);
        QCOMPARE(main->virtualCallBtn()->frame().left(), 2 * 175.0 / 3 + 100);
        QVERIFY(!findByText(QStringLiteral("业主检票")));
    }
    QCOMPARE(main->virtualCallBtn()->frame().top(), y);
}

// Setting the buttons again replaces the check-ticket button instead of adding a second one: the
// old object is deleted and the QPointer becomes null. Setting false removes it.
void TestMainScreen::secondOpenAnswerReplacesTheButton()
{
    ShellFixture f(1);
    f.launch();
    KMMainVC *main = f.mainScreen();
    QPointer<ui::Button> first = main->checkTicketBtn();
    main->configActionBtns(true);
    settle();
    QVERIFY(!first);
    QCOMPARE(findAllByText(QStringLiteral("业主检票")).size(), 1);
    main->configActionBtns(false);
    settle();
    QVERIFY(findAllByText(QStringLiteral("业主检票")).isEmpty());
}

void TestMainScreen::scanButtonPlace_data()
{
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<qreal>("inset");
    QTest::addColumn<QRectF>("frame");
    // Centre ceil((667 - 200 - 64) x 0.4) = 162; ceil((812 - 200 - 88) x 0.4) = 210.
    QTest::newRow("375 x 667") << QSizeF(375, 667) << 0.0 << QRectF(93.75, 68.25, 187.5, 187.5);
    // In both rows the disc is 187.5 pt wide, half of 375, at x 93.75. Its top is the centre minus
    // 93.75, so 162 gives 68.25 and 210 gives 116.25.
    QTest::newRow("375 x 812 with inset")
        << QSizeF(375, 812) << 34.0 << QRectF(93.75, 116.25, 187.5, 187.5);
}

void TestMainScreen::scanButtonPlace()
{
    QFETCH(QSizeF, screen);
    QFETCH(qreal, inset);
    QFETCH(QRectF, frame);
    // Metrics are set before the fixture is built, so the main screen lays out on them. cleanup
    // restores the defaults.
    ui::Screen::setSize(screen);
    ui::Screen::setBottomSafeAreaInset(inset);
    ShellFixture f;
    f.launch();
    KMMainVC *main = f.mainScreen();
    QCOMPARE(main->scanBtn()->frame(), frame);
    QCOMPARE(main->scanBtn()->backgroundImageName(), QStringLiteral("KM_Main_Scan_Normal"));
    QCOMPARE(main->scanTitleLabel()->text(), QStringLiteral("扫一扫\n新增外推票"));
    QCOMPARE(main->scanTitleLabel()->frame().center(), frame.center());
    // The two-line label shares the disc's centre and is 30 pt narrower on each side.
    QCOMPARE(main->scanTitleLabel()->frame().width(), frame.width() - 60);
}

void TestMainScreen::menuLayout()
{
    ShellFixture f;
    f.launch();
    KMMainBottomMenuView *menu = f.mainScreen()->menuView();
    const ui::View *view = f.mainScreen()->view();
    // The menu is 230 pt tall and pinned to the bottom of the main view.
    QCOMPARE(menu->frame().height(), 230.0);
    QCOMPARE(menu->frame().bottom(), view->bounds().height());
    QStringList titles;
    for (KMCenterButton *button : menu->buttons())
        titles << button->title();
    QCOMPARE(titles, (QStringList{u"我的业主"_s, u"数据回访"_s, u"大巴车接送"_s, u"商家检票"_s,
                                  u"发放礼品"_s, u"余额转现金"_s}));
    // Rows of three 85-pt buttons, 30 pt from the sides and apart.
    QCOMPARE(menu->buttons().at(0)->frame(), QRectF(30, 20, 85, 85));
    QCOMPARE(menu->buttons().at(2)->frame(), QRectF(260, 20, 85, 85));
    // Item 4 is the middle of the second row: x is 30 + 85 + 30 = 145, and y is 20 + 85 + 20 =
    // 125.
    QCOMPARE(menu->buttons().at(4)->frame(), QRectF(145, 125, 85, 85));
    QCOMPARE(menu->buttons().at(1)->imageName(ui::Button::Highlighted),
             QStringLiteral("KM_Main_VisitRecord_Hign"));
}

void TestMainScreen::buttonsOpenTheirScreens_data()
{
    // Rows give the visible text to tap, or "scan" or "settings" for buttons found another way.
    // The leading spaces in "  新增" and "  虚拟拨号" are part of those buttons' texts.
    QTest::addColumn<QString>("tapped");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("title");
    QTest::newRow("my owners") << "我的业主"
                               << "KMMyCustomerVC"
                               << "我的业主管理";
    QTest::newRow("follow-ups") << "数据回访"
                                << "KMDataVisitController"
                                << "数据回访";
    QTest::newRow("bus") << "大巴车接送"
                         << "KMBusTransferController"
                         << "我的业主管理";
    QTest::newRow("gifts") << "发放礼品"
                           << "KMCodeScanController"
                           << "发放礼品";
    QTest::newRow("new ticket") << "  新增"
                                << "KMNewCustomerVC"
                                << "新增外推票";
    QTest::newRow("virtual call") << "  虚拟拨号"
                                  << "KMVirtualCallController"
                                  << "虚拟拨号";
    QTest::newRow("scan button") << "scan"
                                 << "KMCodeScanController"
                                 << "扫一扫";
    QTest::newRow("settings") << "settings"
                              << "KMSetMainVC"
                              << "设置";
}

void TestMainScreen::buttonsOpenTheirScreens()
{
    QFETCH(QString, tapped);
    QFETCH(QString, screen);
    QFETCH(QString, title);
    ShellFixture f;
    f.launch();
    if (tapped == QLatin1String("scan"))
        QVERIFY(tap(f.mainScreen()->scanBtn()));
    else if (tapped == QLatin1String("settings"))
        QVERIFY(tap(findByImageName(QStringLiteral("KM_Navbar_set_normal"))));
    else
        QVERIFY2(tapText(tapped), qPrintable(lastError()));
    // 400 ms lets the push finish before the top screen is read.
    f.world.advance(400);
    QCOMPARE(f.topClass(), screen);
    QCOMPARE(f.world.topScreen()->title(), title);
    // Each button pushes exactly one screen above the main one.
    QCOMPARE(f.world.navigation()->viewControllers().size(), 2);
    // top<T>() is null when the top screen is another class, so these checks only run on the rows
    // they concern. The scan disc opens new-ticket mode and the gift item opens gift mode, both
    // without a gate.
    if (auto *scanner = f.top<KMCodeScanController>()) {
        QCOMPARE(scanner->codeScanFromType(), tapped == QLatin1String("scan")
                                                  ? KMCodeScanFromType::KMCodeScanFromTypeNewTicket
                                                  : KMCodeScanFromType::KMCodeScanFromTypeGift);
        QVERIFY(!scanner->ticketEntrance());
    }
    // The new-ticket form opened from the main screen starts with no scanned QR code.
    if (auto *form = f.top<KMNewCustomerVC>())
        QCOMPARE(form->qrScanCodeS(), QString());
}

// Cancel leaves the main screen on top. "卡门" opens card-gate scanning directly, and the check at
// 614 shows it loads no gate list.
void TestMainScreen::checkTicketSheet()
{
    ShellFixture f(1);
    f.launch();
    QVERIFY(tapText(QStringLiteral("业主检票")));
    QVERIFY(currentAlert());
    QCOMPARE(currentAlert()->buttonTitles(), (QStringList{u"手机检票"_s, u"卡门"_s, u"取消"_s}));
    QVERIFY(answerAlert(QStringLiteral("取消")));
    f.world.advance(400);
    QCOMPARE(f.topClass(), QStringLiteral("KMMainVC"));

    QVERIFY(tapText(QStringLiteral("业主检票")));
    QVERIFY(answerAlert(QStringLiteral("卡门")));
    f.world.advance(400);
    auto *scanner = f.top<KMCodeScanController>();
    QVERIFY(scanner);
    QCOMPARE(scanner->codeScanFromType(), KMCodeScanFromType::KMCodeScanFromTypeCardGate);
    QCOMPARE(scanner->topBarTitle(), QStringLiteral("扫一扫"));
    QCOMPARE(f.world.erp.callCount(QStringLiteral("sorvan.erp.appticket.ticket_entrance_list")), 0);
}

void TestMainScreen::turnToCashSheet()
{
    ShellFixture f;
    f.launch();
    QVERIFY(tapText(QStringLiteral("余额转现金")));
    QCOMPARE(currentAlert()->buttonTitles(),
             (QStringList{u"余额转现金"_s, u"转现记录"_s, u"取消"_s}));
    QVERIFY(answerAlert(QStringLiteral("余额转现金")));
    f.world.advance(400);
    QCOMPARE(f.top<KMCodeScanController>()->codeScanFromType(),
             KMCodeScanFromType::KMCodeScanFromTypeTurnCash);

    // The scanner is popped without animation so the sheet can be opened again for its second
    // choice.
    f.world.navigation()->popViewController(false);
    f.world.advance(400);
    QVERIFY(tapText(QStringLiteral("余额转现金")));
    QVERIFY(answerAlert(QStringLiteral("转现记录")));
    f.world.advance(400);
    QCOMPARE(f.topClass(), QStringLiteral("KMTurnCashRecordController"));
    QCOMPARE(f.world.topScreen()->title(), QStringLiteral("转现列表"));
}

void TestMainScreen::gateLoading_data()
{
    // Mode 2 rows get owner titles and mode 4 rows get merchant titles. chosen is the gate index
    // expected on the scanner. With a single gate it is taken without the chooser, and with none
    // the scanner opens with no gate and the plain title.
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("chosen"); // -1: none
    QTest::addColumn<QString>("title");
    QTest::newRow("owner, none") << qint64(2) << 0 << -1 << "扫一扫";
    QTest::newRow("owner, one") << qint64(2) << 1 << 0 << "业主-检票口 1号门";
    QTest::newRow("owner, three, the third") << qint64(2) << 3 << 2 << "业主-检票口 3号门";
    QTest::newRow("owner, two, untouched") << qint64(2) << 2 << 0 << "业主-检票口 1号门";
    QTest::newRow("merchant, none") << qint64(4) << 0 << -1 << "扫一扫";
    QTest::newRow("merchant, one") << qint64(4) << 1 << 0 << "商家-检票口 1号门";
    QTest::newRow("merchant, two, the second") << qint64(4) << 2 << 1 << "商家-检票口 2号门";
}

void TestMainScreen::gateLoading()
{
    QFETCH(qint64, mode);
    QFETCH(int, count);
    QFETCH(int, chosen);
    QFETCH(QString, title);
    ShellFixture f(1);
    f.world.erp.answerOk(QStringLiteral("sorvan.erp.appticket.ticket_entrance_list"), gates(count));
    f.launch();
    // The table holds the modes' numbers, which the enum keeps as its values.
    QVERIFY(askForGates(static_cast<KMCodeScanFromType>(mode)));
    // The loading HUD shows as soon as the gates are asked for.
    QCOMPARE(f.world.hudText(), QStringLiteral("加载中"));
    // The zero step lets the scripted answer arrive, and the 400 ms step lets the resulting
    // transition finish.
    f.world.advance(0);
    f.world.advance(400);
    // Only two or more gates bring up the chooser. It is presented over the main screen, which
    // stays the top of the navigation stack.
    if (count >= 2) {
        auto *chooser =
            qobject_cast<KMChooseTicketGateController *>(f.mainScreen()->presentedViewController());
        QVERIFY(chooser);
        QCOMPARE(f.topClass(), QStringLiteral("KMMainVC"));
        QVERIFY(findByText(QStringLiteral("选择检票口")));
        // Index 0 is never tapped, so the "untouched" row shows the first gate is picked by
        // default.
        if (chosen > 0)
            QVERIFY(tapText(QStringLiteral("%1号门").arg(chosen + 1)));
        QVERIFY(tapText(QStringLiteral("确定")));
        f.world.advance(400);
        QVERIFY(!f.mainScreen()->presentedViewController());
    }
    auto *scanner = f.top<KMCodeScanController>();
    QVERIFY(scanner);
    QCOMPARE(qint64(scanner->codeScanFromType()), mode);
    QCOMPARE(scanner->topBarTitle(), title);
    QCOMPARE(scanner->ticketEntrance().has_value(), chosen >= 0);
    if (chosen >= 0)
        QCOMPARE(scanner->ticketEntrance()->entranceId, QString::number(11 + chosen));
    // The loading HUD is gone once the scanner is open.
    QCOMPARE(f.world.hudText(f.mainScreen()->view()), QString());
}

void TestMainScreen::gateChooserClosedOpensNothing_data()
{
    QTest::addColumn<bool>("doubleClicked");
    QTest::newRow("a tap on ×") << false;
    // The second click comes 66 ms into the slide down and lasts 10 ms,
    // while "确定" passes under the pointer.
    QTest::newRow("a double click on ×") << true;
}

void TestMainScreen::gateChooserClosedOpensNothing()
{
    QFETCH(bool, doubleClicked);
    ShellFixture f;
    f.world.erp.answerOk(QStringLiteral("sorvan.erp.appticket.ticket_entrance_list"), gates(20));
    f.launch();
    // Animation is on only for the double-click row, so the slide down is still under way when the
    // second press arrives. The scope guard turns it off again on every exit, including an early
    // return from a failed check.
    ui::Animation::setEnabled(doubleClicked);
    const auto animationsOff = qScopeGuard([] { ui::Animation::setEnabled(false); });
    QVERIFY(askForGates(KMCodeScanFromType::KMCodeScanFromTypeMerchantGate));
    f.world.advance(0);
    f.world.advance(400);
    QPointer<KMChooseTicketGateController> chooser =
        qobject_cast<KMChooseTicketGateController *>(f.mainScreen()->presentedViewController());
    QVERIFY(chooser);
    // Three 80-pt gates a row in the 300-pt panel; four rows in the 180-pt grid.
    QCOMPARE(chooser->gateCollectionView()->itemsPerRow(), 3);
    QCOMPARE(chooser->gateCollectionView()->rectForItem(3), QRectF(22, 45, 80, 30));
    QVERIFY(findByText(QStringLiteral("12号门")));
    QVERIFY(!findByText(QStringLiteral("13号门")));
    ui::View *close = findByImageName(QStringLiteral("btn_circle_close"));
    if (doubleClicked) {
        const std::optional<QPoint> at = fingerPoint(close);
        QVERIFY2(at, qPrintable(lastError()));
        QVERIFY(clickAt(*at, 500, 40));
        QVERIFY(pressAt(*at, 66));
        QPointer<ui::View> sure = findByText(QStringLiteral("确定"), chooser->view());
        // At the moment of the press, the confirm button lies under the pointer, which is the case
        // this row exists for.
        QVERIFY(sure && sure->convertToWindow(sure->bounds()).contains(*at));
        QVERIFY(releaseAt(*at, 10));
        // By the release the chooser may already have removed the button. If it is still there, it
        // must still be under the pointer.
        QVERIFY(!sure || sure->convertToWindow(sure->bounds()).contains(*at));
    } else {
        QVERIFY(tap(close));
    }
    // Two 400 ms steps let the slide and the dismissal finish. The chooser is then deleted and
    // nothing was pushed, so a click landing on "确定" during the close did not confirm a gate.
    f.world.advance(400);
    f.world.advance(400);
    QVERIFY(!chooser);
    QVERIFY(!f.mainScreen()->presentedViewController());
    QCOMPARE(f.topClass(), QStringLiteral("KMMainVC"));
}

void TestMainScreen::gateChooserSlidesInAndOut()
{
    ShellFixture f;
    f.world.erp.answerOk(QStringLiteral("sorvan.erp.appticket.ticket_entrance_list"), gates(2));
    f.launch();
    ui::Animation::setEnabled(true);
    const auto animationsOff = qScopeGuard([] { ui::Animation::setEnabled(false); });
    QVERIFY(askForGates(KMCodeScanFromType::KMCodeScanFromTypeMerchantGate));
    f.world.advance(0);
    QPointer<KMChooseTicketGateController> chooser =
        qobject_cast<KMChooseTicketGateController *>(f.mainScreen()->presentedViewController());
    QVERIFY(chooser);
    const qreal height = ui::Screen::height();
    // It comes up from below the screen...
    QCOMPARE(chooser->view()->frame(), QRectF(0, height, ui::Screen::width(), height));
    // Mid-way at 150 ms and in place by 310 ms, so the slide takes longer than 150 ms and at most
    // 310 ms.
    f.world.advance(150);
    QVERIFY(chooser->view()->frame().y() > 0 && chooser->view()->frame().y() < height);
    f.world.advance(160);
    QCOMPARE(chooser->view()->frame(), QRectF(0, 0, ui::Screen::width(), height));

    // ...and goes back down when closed.
    QVERIFY(tap(findByImageName(QStringLiteral("btn_circle_close"))));
    f.world.advance(150);
    QVERIFY(chooser);
    QVERIFY(chooser->view()->frame().y() > 0 && chooser->view()->frame().y() < height);
    f.world.advance(160);
    // The zero step lets the dismissal finish its queued work before the checks that the chooser
    // is gone.
    f.world.advance(0);
    QVERIFY(!f.mainScreen()->presentedViewController());
    QVERIFY(!chooser);
    QCOMPARE(f.topClass(), QStringLiteral("KMMainVC"));
}

void TestMainScreen::gateListFailure()
{
    // A refused gate list shows the server's message with no icon, clears it within 1.3 s, and
    // opens nothing.
    ShellFixture f(1);
    f.world.erp.refuse(QStringLiteral("sorvan.erp.appticket.ticket_entrance_list"), 1,
                       QStringLiteral("当前没有进行中的展会"));
    f.launch();
    QVERIFY(askForGates(KMCodeScanFromType::KMCodeScanFromTypeOwnerGate));
    f.world.advance(0);
    QCOMPARE(f.world.hudText(), QStringLiteral("当前没有进行中的展会"));
    QCOMPARE(f.world.hudImage(), QString());
    f.world.advance(1300);
    QCOMPARE(f.world.hudText(), QString());
    QCOMPARE(f.topClass(), QStringLiteral("KMMainVC"));
    QVERIFY(!f.mainScreen()->presentedViewController());
}

void TestMainScreen::versionOrder_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("current");
    QTest::newRow("equal") << "1.2.9"
                           << "1.2.9" << true;
    QTest::newRow("local newer") << "1.3.0"
                                 << "1.2.9" << true;
    QTest::newRow("server newer") << "1.2.9"
                                  << "1.3.0" << false;
    // Digit runs compare by value, so 10 is above 9 even though "10" sorts before "9" as text.
    QTest::newRow("digit runs by value") << "1.2.9"
                                         << "1.2.10" << false;
    QTest::newRow("digit runs by value, local") << "1.2.10"
                                                << "1.2.9" << true;
    // A server version with an extra part is newer, so "1.2" is not current against "1.2.1".
    QTest::newRow("longer server") << "1.2"
                                   << "1.2.1" << false;
    // Read as the same number but not the same text: offered as an upgrade.
    QTest::newRow("same value, other text") << "1.2"
                                            << "1.02" << false;
    // A server version given as "(null)" compares lower, so the local one counts as current.
    QTest::newRow("a missing version reads lower") << "1.0.0"
                                                   << "(null)" << true;
}

void TestMainScreen::versionOrder()
{
    QFETCH(QString, local);
    QFETCH(QString, server);
    QFETCH(bool, current);
    QCOMPARE(km_isLocalVersionCurrent(local, server), current);
}

void TestMainScreen::versionCheck_data()
{
    // The download page is given with every row. "!refused" makes the version request fail instead
    // of answering.
    QTest::addColumn<QString>("server"); // "!refused": the request fails
    QTest::addColumn<QString>("download");
    QTest::addColumn<bool>("alert");
    QTest::addColumn<bool>("opens");
    const QString page = QStringLiteral("https://127.0.0.1/download/sorvan-kemo");
    QTest::newRow("same") << km_localVersion() << page << false << false;
    QTest::newRow("older") << "0.9.9" << page << false << false;
    // Only a newer server version brings the alert. Equal, older and failed rows show nothing.
    QTest::newRow("newer") << "1.0.10" << page << true << true;
    QTest::newRow("failed") << "!refused" << page << false << false;
    // A newer version with a link that is not an absolute web address still shows the alert, but
    // tapping upgrade opens nothing.
    QTest::newRow("newer, link not a web page") << "2.0"
                                                << "javascript:alert(1)" << true << false;
    QTest::newRow("newer, relative link") << "2.0"
                                          << "/download" << true << false;
}

void TestMainScreen::versionCheck()
{
    QFETCH(QString, server);
    QFETCH(QString, download);
    QFETCH(bool, alert);
    QFETCH(bool, opens);
    ShellFixture f;
    if (server == QLatin1String("!refused"))
        f.world.erp.refuse(QStringLiteral("sorvan.erp.appticket.lastest_version"), 1,
                           QStringLiteral("版本信息获取失败"));
    else
        f.versionAnswer(server, download, QStringLiteral("修复已知问题，提升检票速度"));
    f.launch();
    // The alert is presented as a view controller over the main screen, not through the
    // action-sheet helper, so currentAlert() stays empty.
    auto *shown = qobject_cast<CKAlertViewController *>(f.mainScreen()->presentedViewController());
    QCOMPARE(bool(shown), alert);
    QVERIFY(!currentAlert());
    QCOMPARE(f.world.hudText(), QString());
    if (!alert)
        return;
    QCOMPARE(shown->title(), QStringLiteral("新版本"));
    QCOMPARE(shown->message(), QStringLiteral("修复已知问题，提升检票速度"));
    // Upgrade is the only action, so the alert offers no other way to close it.
    QCOMPARE(shown->actions().size(), 1);
    QVERIFY(tapText(QStringLiteral("升级")));
    f.world.advance(400);
    QVERIFY(!f.mainScreen()->presentedViewController());
    QCOMPARE(f.world.ui.urls().opened().size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(f.world.ui.urls().opened().first(), QUrl(download));
}

void TestMainScreen::cityLookUp_data()
{
    // "fix" reports a position and "fail" reports an error. storedCity is what must end up on the
    // user and in settings.
    QTest::addColumn<QString>("event"); // "fix", "fail"
    QTest::addColumn<QString>("answeredCity");
    QTest::addColumn<QString>("storedCity");
    QTest::newRow("found") << "fix"
                           << "上海市"
                           << "上海市";
    QTest::newRow("empty city") << "fix"
                                << ""
                                << "";
    QTest::newRow("no fix") << "fail"
                            << "上海市"
                            << "";
}

void TestMainScreen::cityLookUp()
{
    QFETCH(QString, event);
    QFETCH(QString, answeredCity);
    QFETCH(QString, storedCity);
    ShellFixture f;
    // The geocoder answer is scripted up front. Only a position fix should lead to it being
    // requested.
    f.world.erp.answerJson(
        QStringLiteral("/geocoder/v2/"),
        QJsonObject{{QStringLiteral("status"), 0},
                    {QStringLiteral("result"),
                     QJsonObject{{QStringLiteral("addressComponent"),
                                  QJsonObject{{QStringLiteral("city"), answeredCity}}},
                                 {QStringLiteral("pois"), QJsonArray()}}}});
    f.launch();
    testsupport::FakeLocationService *service = &f.world.ui.location();
    // Launch starts the location service exactly once and registers the main screen as its
    // listener.
    QCOMPARE(service->starts(), 1);
    QVERIFY(service->hasListener());
    if (event == QLatin1String("fix"))
        service->fix(31.2304, 121.4737);
    else
        service->fail();
    // The service is stopped after either a fix or a failure.
    QVERIFY(!service->isRunning());
    // One zero step sends the geocoder request and the next delivers its answer.
    f.world.advance(0);
    f.world.advance(0);
    QCOMPARE(f.world.erp.callCount(QStringLiteral("/geocoder/v2/")), event == u"fix"_s ? 1 : 0);
    // The city is kept on the shared user and in settings under a key built from the account. An
    // empty city or a failed fix leaves both empty.
    QCOMPARE(kemoUser()->poiSearchCity(), storedCity);
    const QString key =
        KMUserDefaultsKeyOfLocationCityS + QLatin1Char('_') + AppTestWorld::kAccount;
    QCOMPARE(f.world.ui.settings().value(key).toString(), storedCity);

    // Off screen the service reports to nobody.
    QVERIFY(tapText(QStringLiteral("我的业主")));
    f.world.advance(400);
    QVERIFY(!service->hasListener());
}

void TestMainScreen::knownCityStartsNoLookUp()
{
    ShellFixture f;
    f.world.ui.settings().setValue(KMUserDefaultsKeyOfLocationCityS + QLatin1Char('_') +
                                       AppTestWorld::kAccount,
                                   QStringLiteral("杭州市"));
    // Launch sees a city already known both in settings and on the user, so it starts no location
    // look-up.
    kemoUser()->setPoiSearchCity(QStringLiteral("杭州市"));
    f.launch();
    QCOMPARE(f.world.ui.location().starts(), 0);
    QCOMPARE(f.world.erp.callCount(QStringLiteral("/geocoder/v2/")), 0);
    // kemoUser() outlives the test, so the city is cleared to keep it out of later tests.
    kemoUser()->setPoiSearchCity(QString());
}

// The picture as written: the red scan disc, three light-blue quick buttons
// on one line, the menu's top line and its six items in two rows of three.
void TestMainScreen::screenshot()
{
    ShellFixture f(1);
    f.launch();
    ui::Window *window = f.world.app->window();
    const QString path = renderToPng(window, QStringLiteral("main_screen"));
    QVERIFY2(!path.isEmpty(), qPrintable(lastError()));
    QImage shot(path);
    QVERIFY(!shot.isNull());
    shot.setDevicePixelRatio(1);
    // Maps points to picture pixels: for example, a 750-pixel shot of a 375-pt window gives 2.
    const qreal scale = shot.width() / window->frame().width();
    const auto pixel = [&](QPointF at) { return shot.pixelColor((at * scale).toPoint()); };
    // Converts a view to window coordinates by mapping its origin there and keeping its frame
    // size.
    const auto onScreen = [window](ui::View *view) {
        return QRectF(view->mapTo(window, QPoint()), view->frame().size());
    };
    KMMainVC *main = f.mainScreen();

    // Half a radius above the disc's centre, clear of its text: the disc's red.
    const QRectF disc = onScreen(main->scanBtn());
    const QColor red = pixel(disc.center() - QPointF(0, disc.height() / 4 + 12));
    // Loose bounds on the colour, so small rendering differences still read as red.
    QVERIFY2(red.red() > 150 && red.green() < 80 && red.blue() < 110, qPrintable(red.name()));
    // At x 10, level with the disc's centre, the picture shows the white background.
    QCOMPARE(pixel(QPointF(10, disc.center().y())), QColor(Qt::white));

    // The check-ticket button is in this list, so the fixture here is built with 1 and the button
    // must exist.
    QList<ui::Button *> quick{main->addBtn(), main->checkTicketBtn(), main->virtualCallBtn()};
    qreal left = 0;
    for (ui::Button *button : quick) {
        QVERIFY(button);
        const QRectF rect = onScreen(button);
        QCOMPARE(rect.top(), onScreen(quick.first()).top());
        QVERIFY(rect.left() > left);
        left = rect.right();
        // Each button must start to the right of the previous one's right edge, so they never
        // overlap. A point 8 pt in from the top-right corner and 4 pt down must show the light
        // blue fill.
        QCOMPARE(pixel(rect.topRight() + QPointF(-8, 4)), QColor(0xB0, 0xEA, 0xFE));
    }
    QCOMPARE(textOf(main->checkTicketBtn()), QStringLiteral("业主检票"));

    const QRectF menu = onScreen(main->menuView());
    // At x 100, the menu's top edge shows its grey top line.
    QCOMPARE(pixel(QPointF(100, menu.top())), QColor(0xDE, 0xDF, 0xE1));
    const QStringList items{QStringLiteral("我的业主"),   QStringLiteral("数据回访"),
                            QStringLiteral("大巴车接送"), QStringLiteral("商家检票"),
                            QStringLiteral("发放礼品"),   QStringLiteral("余额转现金")};
    QList<QPointF> centres;
    for (const QString &item : items) {
        ui::View *title = findByText(item, main->menuView());
        QVERIFY2(title, qPrintable(item));
        centres << onScreen(title).center();
        QVERIFY(menu.contains(centres.last()));
    }
    // For each column, both rows share a y, the second row's x equals the first row's, and x grows
    // from left to right. The last check puts the second row below the first.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(centres.at(i).y(), centres.at(0).y());
        QCOMPARE(centres.at(i + 3).y(), centres.at(3).y());
        QCOMPARE(centres.at(i + 3).x(), centres.at(i).x());
        if (i > 0)
            QVERIFY(centres.at(i).x() > centres.at(i - 1).x());
    }
    QVERIFY(centres.at(3).y() > centres.at(0).y());
}

QTEST_MAIN(TestMainScreen)
#include "tst_views_main_screen.moc"
