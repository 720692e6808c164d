#include "AppNetwork.h"
#include "AppTestWorld.h"

#include "KMCheckTicketResultVC.h"
#include "KMCodeScanController.h"
#include "KMCustomerInputCell.h"
#include "KMGiftDistributionController.h"
#include "KMGiftInputPhoneView.h"
#include "KMGiftMultiSelectView.h"
#include "KMLocationChooseVC.h"
#include "KMMainVC.h"
#include "KMNewCustomerVC.h"
#include "KMPayTicketMoneyVC.h"
#include "KMTopSearchView.h"
#include "SandboxApp.h"
#include "SandboxProcess.h"
#include "ScanTestRig.h"
#include "ZRScanner.h"

#include "DialogPaymentClient.h"
#include "PushClient.h"

#include "ImageLoader.h"
#include "KMAppConfig.h"
#include "KMCustomerReq.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"

#include "Controls.h"
#include "NavigationController.h"
#include "TextField.h"
#include "UiDriver.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {
constexpr int kWaitMs = 10000;
}

// The real app objects over real HTTPS against the sandbox process: a demo
// staff member signs in with the SMS code the sandbox "sends" and reaches
// the main screen; a gift picture comes over the app's own network.
class TestAppEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void signInWithSmsCodeToTheMainScreen();
    void ownerGateCheckFromACameraFrame();
    void giftHandedOutOnThePhoneRoad();
    void giftPictureComesOverTheAppNetwork();
    void plainHttpPicturesOnlyFromAHostNamedOnPurpose();
    void depositPaidByQrCodeArrivesAsAPush();
    void depositPaidOnTheOwnersBehalf();
    void newOwnerFromTheMainScreenPaysTheDeposit();

private:
    KMPayTicketMoneyVC *openDepositScreen(AppTestWorld &world, const QString &ticketNumber);

    QTemporaryDir m_state;
    SandboxProcess m_sandbox;
};

void TestAppEndToEnd::initTestCase()
{
    QVERIFY(m_state.isValid());
    // Deposits are paid only when a test says so.
    QVERIFY2(
        m_sandbox.start(m_state.path(), {QStringLiteral("--pay-delay"), QStringLiteral("off")}),
        qPrintable(m_sandbox.error()));
}

void TestAppEndToEnd::cleanupTestCase()
{
    QCOMPARE(m_sandbox.stop(), 0);
}

void TestAppEndToEnd::signInWithSmsCodeToTheMainScreen()
{
    SandboxApp session(m_sandbox);
    AppTestWorld &world = session.world;

    AppDelegate &app = world.launch();
    session.signIn(QStringLiteral("e2e_code_entry"));
    if (QTest::currentTestFailed())
        return;
    renderToPng(app.window(), QStringLiteral("e2e_main"));

    QVERIFY(app.isLoginState());
    QVERIFY(!kemoUser()->sid().isEmpty());
    QCOMPARE(kemoUser()->employee_name(), QStringLiteral("王小明"));
    QCOMPARE(world.ui.settings().value(KMUserDefaultsKeyOfUserAccount).toString(),
             AppTestWorld::kAccount);
    QVERIFY(world.ui.settings().contains(KMUserDefaultsKeyOfUserInfo + QLatin1Char('_') +
                                         AppTestWorld::kAccount));
}

// A gate staff member opens the owner gate, picks a gate and shows a ticket's
// QR code to the camera: the sandbox checks it and the result screen shows
// the owner, with the match sound.
void TestAppEndToEnd::ownerGateCheckFromACameraFrame()
{
    SandboxApp session(m_sandbox);
    AppTestWorld &world = session.world;

    AppDelegate &app = world.launch();
    session.signIn();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(findByText(QStringLiteral("业主检票")) &&
                                 findByText(QStringLiteral("业主检票"))->isVisible(),
                             kWaitMs);
    QVERIFY(tapText(QStringLiteral("业主检票")));
    world.advance(500);
    QVERIFY(tapText(QStringLiteral("手机检票")));
    world.advance(500);
    // The demo expo has several gates: the chooser comes up with the first chosen.
    QTRY_VERIFY_WITH_TIMEOUT(findByText(QStringLiteral("确定")), kWaitMs);
    world.advance(500);
    QVERIFY(tapText(QStringLiteral("确定")));
    world.advance(1000);
    auto *scanner = qobject_cast<KMCodeScanController *>(world.topScreen());
    QVERIFY(scanner);
    QCOMPARE(scanner->topBarTitle(), QStringLiteral("业主-检票口 1号门（北门）"));
    QTRY_COMPARE_WITH_TIMEOUT(scanner->scanner()->status(),
                              ZRScannerStatus::ZRScannerStatusScanning, kWaitMs);

    ScanTestRig rig;
    QVERIFY(rig.showCode(scanner, QStringLiteral("KM26030001")));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMCheckTicketResultVC *>(world.topScreen()), kWaitMs);
    world.advance(1000);
    settle();
    renderToPng(app.window(), QStringLiteral("e2e_check_result"));
    auto *result = qobject_cast<KMCheckTicketResultVC *>(world.topScreen());
    QCOMPARE(result->title(), QStringLiteral("检票成功"));
    QCOMPARE(result->resultModel().ticket_num, QStringLiteral("KM26030001"));
    QVERIFY(findByText(QStringLiteral("KM26030001"), result->view()));
    QCOMPARE(world.media.sounds().played(), QStringList{QStringLiteral("scannedCodeBeep")});
}

// At the gift desk an owner without a ticket gives the phone number: the
// sandbox "texts" the owner a code, the staff member types it in, and one of
// the owner's gifts is handed out.
void TestAppEndToEnd::giftHandedOutOnThePhoneRoad()
{
    SandboxApp session(m_sandbox);
    AppTestWorld &world = session.world;

    AppDelegate &app = world.launch();
    session.signIn();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(findByText(QStringLiteral("发放礼品")), kWaitMs);
    QVERIFY2(tapText(QStringLiteral("发放礼品")), qPrintable(lastError()));
    world.advance(1000);
    auto *scanner = qobject_cast<KMCodeScanController *>(world.topScreen());
    QVERIFY(scanner);
    QTRY_COMPARE_WITH_TIMEOUT(scanner->scanner()->status(),
                              ZRScannerStatus::ZRScannerStatusScanning, kWaitMs);

    const QString phone = QStringLiteral("13900000001");
    QVERIFY2(tap(scanner->phoneButton()), qPrintable(lastError()));
    KMGiftInputPhoneView *card = scanner->giftInputView();
    QVERIFY(typeText(card->phoneField(), phone));
    const qsizetype mark = m_sandbox.logMark();
    QVERIFY(tap(card->sendBtn()));
    QTRY_VERIFY_WITH_TIMEOUT(!card->sendBtn()->isEnabled(), kWaitMs);
    // The sandbox's answer says the code went out; the toast then goes.
    QCOMPARE(world.hudText(scanner->view()), QStringLiteral("验证码已发送"));
    world.advance(2500);
    QCOMPARE(world.hudText(scanner->view()), QString());
    QCOMPARE(card->codeField()->text(), QString());
    const QString sms = m_sandbox.smsCode(phone, mark);
    QVERIFY(!sms.isEmpty());
    QVERIFY(typeText(card->codeField(), sms));
    QVERIFY(tap(card->sureButton()));

    KMGiftMultiSelectView *list = scanner->multiSelectView();
    QTRY_VERIFY_WITH_TIMEOUT(list->isShownOnScreen(), kWaitMs);
    QCOMPARE(list->currentCode(), phone);
    world.advance(500);
    settle();
    renderToPng(app.window(), QStringLiteral("e2e_gift_list"));
    QVERIFY2(tapText(QStringLiteral("发放"), list), qPrintable(lastError()));
    world.advance(0);
    auto *distribution =
        qobject_cast<KMGiftDistributionController *>(scanner->presentedViewController());
    QVERIFY(distribution);
    const QString prizeId = distribution->giftItem().prizeId;
    QVERIFY(tap(distribution->sureButton()));
    QTRY_COMPARE_WITH_TIMEOUT(world.media.sounds().played(),
                              QStringList{QStringLiteral("scannedCodeBeep")}, kWaitMs);
    const QList<KMGiftItem> gifts = list->giftItems();
    const auto given = std::find_if(gifts.cbegin(), gifts.cend(), [&prizeId](const KMGiftItem &g) {
        return g.prizeId == prizeId;
    });
    QVERIFY(given != gifts.cend());
    QCOMPARE(given->status, 1);
    QVERIFY(!scanner->isRequestRunning());
    QCOMPARE(scanner->scanner()->status(), ZRScannerStatus::ZRScannerStatusStopped);
}

void TestAppEndToEnd::giftPictureComesOverTheAppNetwork()
{
    // An empty picture cache, so the picture has to come from the sandbox.
    QTemporaryDir cache;
    QVERIFY(cache.isValid());
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    KMAppConfig config;
    config.erpHost = m_sandbox.host();
    config.caBundlePath = m_sandbox.caPath(); // the sandbox is trusted through this alone
    KMAppConfig::setCurrent(config);

    AppNetwork network; // as main() makes it
    QObject row;
    QImage picture;
    const QUrl address(QStringLiteral("https://%1/gifts/1.png").arg(m_sandbox.host()));
    QVERIFY(platform::ImageLoader::instance().load(
                address, &row, [&picture](const QImage &image) { picture = image; }) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(!picture.isNull(), kWaitMs);
    QCOMPARE(picture.size(), QSize(96, 96));
}

void TestAppEndToEnd::plainHttpPicturesOnlyFromAHostNamedOnPurpose()
{
    KMAppConfig config;
    config.erpHost = m_sandbox.host();
    KMAppConfig::setCurrent(config);
    AppNetwork network;
    const QUrl plain(QStringLiteral("http://pictures.internal/gifts/1.png"));
    QVERIFY(!platform::ImageLoader::isLoadable(plain));
    // Read from the configuration as it is when a picture is asked for.
    config.plainHttpHosts = {QStringLiteral("pictures.internal")};
    KMAppConfig::setCurrent(config);
    QVERIFY(platform::ImageLoader::isLoadable(plain));
    QVERIFY(
        !platform::ImageLoader::isLoadable(QUrl(QStringLiteral("http://other.internal/1.png"))));
}

// A ticket registered with a deposit to collect, and its deposit screen
// pushed over the main screen with the registration's values, showing the
// QR code of its first order.
KMPayTicketMoneyVC *TestAppEndToEnd::openDepositScreen(AppTestWorld &world,
                                                       const QString &ticketNumber)
{
    KMRegisteredTicket registered;
    bool answered = false;
    QObject context;
    KMBaseReq::customerReqForTicketAddWithParamer(
        {{u"method"_s, u"sorvan.erp.super.add_super_ticket"_s},
         {u"fair_id"_s, u"301"_s},
         {u"ticket_no"_s, ticketNumber},
         {u"owner_name"_s, u"新业主"_s},
         {u"owner_phone"_s, u"13712340000"_s},
         {u"pay_state"_s, u"0"_s}},
        &context, [&](const KMReply<KMRegisteredTicket> &reply) {
            answered = true;
            registered = reply.value;
        });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, kWaitMs); }();
    if (registered.superId.isEmpty())
        return nullptr;
    auto *screen = new KMPayTicketMoneyVC;
    screen->setTicket_id(registered.superId);
    screen->setFair_id(registered.fairId);
    screen->setTicket_price(registered.ticketPrice);
    screen->setTicket_num(registered.ticketNum);
    world.navigation()->pushViewController(screen, false);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->oderId().isEmpty(), kWaitMs); }();
    return screen;
}

// The owner pays the QR code (asked from the sandbox's command line); the
// sandbox's payment push reaches the app through the push client's inbox,
// the screen asks the server and shows the success, then the main screen.
void TestAppEndToEnd::depositPaidByQrCodeArrivesAsAPush()
{
    SandboxApp session(m_sandbox);
    AppTestWorld &world = session.world;
    platform::LocalPushClient push(m_state.filePath(u"push-inbox"_s));
    platform::PushClient::setInstance(&push);
    const auto restore = qScopeGuard([&] { platform::PushClient::setInstance(&world.ui.push()); });

    AppDelegate &app = world.launch();
    session.signIn();
    if (QTest::currentTestFailed())
        return;
    QPointer<KMPayTicketMoneyVC> screen = openDepositScreen(world, u"KM26038801"_s);
    QVERIFY(screen);
    QVERIFY(!screen->codeImageView()->image().isNull());
    renderToPng(app.window(), QStringLiteral("e2e_deposit_qr"));

    QProcess pay;
    pay.start(SandboxProcess::binary(),
              {u"--state-dir"_s, m_state.path(), u"--pay"_s, screen->oderId()});
    QVERIFY(pay.waitForFinished(kWaitMs));
    QCOMPARE(pay.exitCode(), 0);
    // Long before the screen's first poll (30 s).
    QTRY_VERIFY_WITH_TIMEOUT(findByText(u"支付成功！"_s), kWaitMs);
    settle();
    renderToPng(app.window(), QStringLiteral("e2e_deposit_paid"));
    QVERIFY(tapText(u"确定"_s));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMMainVC *>(world.topScreen()), kWaitMs);
}

// The promoter pays on the owner's behalf: the payment panel shows the
// settlement's order text and returns through the "safepay" URL; the
// settled order is paid on the server, so the screen ends in success.
void TestAppEndToEnd::depositPaidOnTheOwnersBehalf()
{
    SandboxApp session(m_sandbox);
    AppTestWorld &world = session.world;
    platform::DialogPaymentClient panel;
    platform::PaymentClient::setInstance(&panel);
    const auto restore =
        qScopeGuard([&] { platform::PaymentClient::setInstance(&world.ui.payment()); });

    AppDelegate &app = world.launch();
    session.signIn();
    if (QTest::currentTestFailed())
        return;
    QPointer<KMPayTicketMoneyVC> screen = openDepositScreen(world, u"KM26038802"_s);
    QVERIFY(screen);
    QVERIFY(tap(screen->payOnBehalfBtn()));
    QVERIFY(answerAlert(u"付款"_s));
    QTRY_VERIFY_WITH_TIMEOUT(panel.panel(), kWaitMs);
    settle();
    renderToPng(app.window(), QStringLiteral("e2e_deposit_panel"));
    QVERIFY(findByText(u"模拟支付"_s, panel.panel()));
    QVERIFY(tapText(u"支付成功"_s, panel.panel()));
    QTRY_VERIFY_WITH_TIMEOUT(findByText(u"支付成功！"_s), kWaitMs);
    QCOMPARE(screen->allOrderIds().count(u','), 2);
    QVERIFY(tapText(u"确定"_s));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMMainVC *>(world.topScreen()), kWaitMs);
}

// A promoter registers an owner from the main screen's "新增": the expo from
// the sandbox's list, an electronic ticket, the address found on the map
// chooser (geocoded, then searched, against the sandbox), a source and its
// channel, a pay state that leaves a deposit to collect; "完成" and the
// confirmation lead to the deposit screen, which the owner's payment ends.
void TestAppEndToEnd::newOwnerFromTheMainScreenPaysTheDeposit()
{
    SandboxApp session(m_sandbox);
    AppTestWorld &world = session.world;
    KMAppConfig config = KMAppConfig::current();
    config.mapBase = u"https://"_s + m_sandbox.host();
    config.mapKey = u"SandboxMapKey0000000000000000001"_s; // the sandbox's default
    KMAppConfig::setCurrent(config);
    platform::LocalPushClient push(m_state.filePath(u"push-inbox"_s));
    platform::PushClient::setInstance(&push);
    const auto restore = qScopeGuard([&] { platform::PushClient::setInstance(&world.ui.push()); });

    AppDelegate &app = world.launch();
    session.signIn();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(findByText(u"  新增"_s) && findByText(u"  新增"_s)->isVisible(),
                             kWaitMs);
    QVERIFY(tapText(u"  新增"_s));
    world.advance(500);
    QPointer<KMNewCustomerVC> form = qobject_cast<KMNewCustomerVC *>(world.topScreen());
    QVERIFY(form);
    const auto cell = [&](int section, int row) {
        form->mTableView()->scrollToRow({section, row}, ui::TableView::ScrollPosition::None, false);
        settle();
        return qobject_cast<KMCustomerInputCell *>(form->mTableView()->cellForRow({section, row}));
    };

    QVERIFY(tap(cell(0, 0)->actBtn()));
    QTRY_VERIFY_WITH_TIMEOUT((world.advance(100), findByText(u"2026春季杭州家博会"_s)), kWaitMs);
    world.advance(400);
    QVERIFY2(tapText(u"2026春季杭州家博会"_s), qPrintable(lastError()));
    world.advance(400);
    QVERIFY(tap(form->segmentCtl()->segments().at(1)));
    world.advance(100);
    QVERIFY(typeText(cell(1, 0)->inputTextField(), u"李四"_s));
    QVERIFY(typeText(cell(1, 1)->inputTextField(), u"13755550001"_s));
    form->view()->endEditing();

    QVERIFY(tap(cell(1, 2)->actBtn()));
    world.advance(500);
    QPointer<KMLocationChooseVC> chooser = qobject_cast<KMLocationChooseVC *>(world.topScreen());
    QVERIFY(chooser);
    world.ui.location().fix(30.2336, 120.2369);
    QTRY_VERIFY_WITH_TIMEOUT(chooser->currentPoiInfo().has_value(), kWaitMs);
    QCOMPARE(chooser->currentPoiInfo()->name, u"杭州市萧山区奔竞大道353号"_s);
    QVERIFY(typeText(chooser->topSearchView()->searchBar()->textField(), u"翠苑"_s));
    QTRY_VERIFY_WITH_TIMEOUT((world.advance(100), !chooser->dataSource().isEmpty()), kWaitMs);
    settle();
    QVERIFY2(tapText(u"翠苑一区"_s, chooser->searchResultTable()), qPrintable(lastError()));
    world.advance(100);
    renderToPng(app.window(), QStringLiteral("e2e_new_owner_place"));
    QVERIFY(tapText(u"完成"_s, chooser->view()->window()));
    world.advance(500);
    QCOMPARE(world.topScreen(), form.data());
    QCOMPARE(form->kmLocItem()->text(), u"翠苑一区"_s);

    form->mTableView()->scrollToRow({4, 0}, ui::TableView::ScrollPosition::None, false);
    settle();
    QVERIFY(tapText(u"客户来源"_s));
    QTRY_VERIFY_WITH_TIMEOUT((world.advance(100), findByText(u"小区推广"_s)), kWaitMs);
    world.advance(400);
    QVERIFY(tapText(u"小区推广"_s));
    QTRY_VERIFY_WITH_TIMEOUT((world.advance(100), findByText(u"翠苑一区驻点"_s)), kWaitMs);
    world.advance(400);
    QVERIFY(tapText(u"翠苑一区驻点"_s));
    world.advance(800);
    QCOMPARE(world.topScreen(), form.data());
    QVERIFY(findByText(u"客户来源-小区推广-翠苑一区驻点"_s));

    QVERIFY(tap(cell(2, 0)->actBtn()));
    world.advance(400);
    QVERIFY2(tapText(u"线下红包转帐支付"_s), qPrintable(lastError()));
    world.advance(400);
    settle();
    renderToPng(app.window(), QStringLiteral("e2e_new_owner_form"));

    QVERIFY(tapText(u"完成"_s));
    QTRY_VERIFY_WITH_TIMEOUT((world.advance(50), currentAlert()), kWaitMs);
    QCOMPARE(currentAlert()->message(), u"请再次确认该【13755550001】与业主的手机号是否一致"_s);
    QVERIFY(answerAlert(u"确认"_s));
    QTRY_VERIFY_WITH_TIMEOUT(
        (world.advance(100), qobject_cast<KMPayTicketMoneyVC *>(world.topScreen())), kWaitMs);
    QPointer<KMPayTicketMoneyVC> deposit = qobject_cast<KMPayTicketMoneyVC *>(world.topScreen());
    QCOMPARE(deposit->title(), u"收取押金"_s);
    // The sandbox numbered the electronic ticket.
    QVERIFY(deposit->ticket_num().startsWith(u"KM"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!deposit->oderId().isEmpty(), kWaitMs);
    world.advance(500);
    settle();
    renderToPng(app.window(), QStringLiteral("e2e_new_owner_deposit"));

    QProcess pay;
    pay.start(SandboxProcess::binary(),
              {u"--state-dir"_s, m_state.path(), u"--pay"_s, deposit->oderId()});
    QVERIFY(pay.waitForFinished(kWaitMs));
    QCOMPARE(pay.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(findByText(u"支付成功！"_s), kWaitMs);
    QVERIFY(tapText(u"确定"_s));
    QTRY_VERIFY_WITH_TIMEOUT((world.advance(100), qobject_cast<KMMainVC *>(world.topScreen())),
                             kWaitMs);
}

QTEST_MAIN(TestAppEndToEnd)
#include "tst_app_e2e.moc"
