/*
 * Checks what the app delegate does from launch onwards: which root a stored session gives, how a
 * session end returns to sign-in and clears state, when the push registration id is uploaded or
 * attached, and how push payloads, return URLs and notifications reach the pay helper's signals.
 * It also checks what reaches the log and the crash reporter. Each test builds a fresh
 * AppTestWorld and stores any session before world.launch(). It then drives the world's fake ERP
 * transport, push client, settings, log and crash store and inspects the delegate, the navigation
 * stack and those fakes.
 */
#include "AppTestWorld.h"

#include "KMAlertView.h"
#include "KMLoginVC.h"
#include "KMMainVC.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"

#include "IDNetWorking.h"
#include "KMCheckTicketReq.h"
#include "KMPayHelper.h"
#include "KMRequestHelper.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"

#include "Alerts.h"
#include "CrashReporter.h"
#include "NavigationController.h"
#include "UiDriver.h"
#include "UrlOpener.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

// Start-up, the two roots, the session end, and what the delegate routes.
class TestAppStartup : public QObject
{
    Q_OBJECT

private slots:
    void startsOnTheRootTheStoredSessionAllows_data();
    void startsOnTheRootTheStoredSessionAllows();
    void startingWithoutSessionEndsTheStoredOne();
    void sessionEndReturnsToSignIn_data();
    void sessionEndReturnsToSignIn();
    void registrationIdWaitsForTheSignedInRoot();
    void knownRegistrationIdGoesWithTheFirstRequests();
    void pushPayloadReachesTheDepositCallback_data();
    void pushPayloadReachesTheDepositCallback();
    void returnUrlsAreRouted_data();
    void returnUrlsAreRouted();
    void notificationsGoToThePushClient();
    void failuresAndCrashesAreLogged();
    void logNamesNoAccountNorRegistrationId();
    void uncaughtColourErrorIsLoggedByItsName_data();
    void uncaughtColourErrorIsLoggedByItsName();
};

// Only an account with a non-empty session id counts as signed in; an account with an empty id
// starts on sign-in, like nothing stored.
void TestAppStartup::startsOnTheRootTheStoredSessionAllows_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("sid");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("nothing stored") << QString() << QString() << false;
    QTest::newRow("account, empty session id") << "13800000001" << QString() << false;
    QTest::newRow("account and session") << "13800000001"
                                         << "SID-STORED-1" << true;
}

void TestAppStartup::startsOnTheRootTheStoredSessionAllows()
{
    QFETCH(QString, account);
    QFETCH(QString, sid);
    QFETCH(bool, signedIn);
    AppTestWorld world;
    // Nothing is stored for the empty account, so the first row launches on clean settings.
    if (!account.isEmpty())
        world.storeSession(account, sid, QStringLiteral("SKEY-1"));
    AppDelegate &app = world.launch();

    QVERIFY(app.window()->isVisible());
    QCOMPARE(ui::Window::keyWindow(), app.window());
    QCOMPARE(app.window()->backgroundColor(), QColor(Qt::white));
    QCOMPARE(app.isLoginState(), signedIn);
    // Either way the navigation stack holds exactly one controller, the root.
    QCOMPARE(world.navigation()->viewControllers().size(), 1);
    if (signedIn) {
        QVERIFY(qobject_cast<KMMainVC *>(world.topScreen()));
        QCOMPARE(kemoUser()->sid(), sid);
        QCOMPARE(kemoUser()->skey(), QStringLiteral("SKEY-1"));
    } else {
        QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
    }
    // The crash reporter gets a fixed application id and the build's version whatever the session.
    QCOMPARE(world.ui.crashes().applicationId(), QStringLiteral("0a1b2c3d4e"));
    QCOMPARE(world.ui.crashes().appVersion(), QStringLiteral(KEMO_VERSION));
    // Crash reports name no account.
    QCOMPARE(world.ui.crashes().userIdentifier(), QString());
    QVERIFY(world.ui.push().isRegistered());
    // Only the signed-in root is rendered, to a PNG named main_screen.
    if (signedIn)
        renderToPng(app.window(), QStringLiteral("main_screen"));
}

// A stored account with an empty session id, plus a leftover info record and password, is what
// launch must clean up.
void TestAppStartup::startingWithoutSessionEndsTheStoredOne()
{
    AppTestWorld world;
    world.storeSession(AppTestWorld::kAccount, QString());
    // Left by an older run: a session record without a session id, and a password.
    world.ui.settings().setValue(KMUserDefaultsKeyOfUserInfo + QLatin1Char('_') +
                                     AppTestWorld::kAccount,
                                 QVariantMap{{QStringLiteral("skey"), QStringLiteral("OLD")}});
    world.ui.settings().setValue(KMUserDefaultsKeyOfUserPassword, QStringLiteral("secret"));
    world.launch();

    // The per-account info key is the info prefix, an underscore and the account; it and the
    // password go, while the account key stays to prefill the form.
    QVERIFY(!world.ui.settings().contains(KMUserDefaultsKeyOfUserInfo + QLatin1Char('_') +
                                          AppTestWorld::kAccount));
    QVERIFY(!world.ui.settings().contains(KMUserDefaultsKeyOfUserPassword));
    QCOMPARE(world.ui.settings().value(KMUserDefaultsKeyOfUserAccount).toString(),
             AppTestWorld::kAccount);
    QVERIFY(kemoUser()->skey().isEmpty());
    // The sign-in form offers the stored account and no password.
    auto *account = qobject_cast<ui::TextField *>(findByName(u"accountField"_s));
    auto *password = qobject_cast<ui::TextField *>(findByName(u"passwordField"_s));
    QCOMPARE(account->text(), AppTestWorld::kAccount);
    QCOMPARE(password->text(), QString());
}

// 1005 and 1007 share one title and 1011 and 1012 the other; the title is the only per-code
// difference checked.
void TestAppStartup::sessionEndReturnsToSignIn_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("alertTitle");
    QTest::newRow("1005 session over") << 1005 << "登录已过期，请重新登录";
    QTest::newRow("1007 signed in elsewhere") << 1007 << "登录已过期，请重新登录";
    QTest::newRow("1011 bad signature") << 1011 << "签名错误，请重新登录";
    QTest::newRow("1012 no signature") << 1012 << "签名错误，请重新登录";
}

void TestAppStartup::sessionEndReturnsToSignIn()
{
    QFETCH(int, code);
    QFETCH(QString, alertTitle);
    AppTestWorld world;
    // Static across rows, so each row stores its own session id: SID-END-1 for the first row,
    // SID-END-2 for the second, and so on.
    static int session = 0;
    const QString sid = QStringLiteral("SID-END-%1").arg(++session);
    world.storeSession(AppTestWorld::kAccount, sid, QStringLiteral("SKEY-END"));
    AppDelegate &app = world.launch();
    ui::Window *window = app.window();

    // What the signed-in root may have left open when the answer comes.
    QPointer<ui::View> overlay = new ui::View(QRectF(0, 0, 375, 667));
    // The view tagged KMOverlayViewTag must be removed, while the one tagged one less must
    // survive, so removal goes by the exact tag.
    overlay->setTag(KMOverlayViewTag);
    window->addSubview(overlay);
    QPointer<ui::View> kept = new ui::View(QRectF(0, 0, 10, 10));
    kept->setTag(KMOverlayViewTag - 1);
    window->addSubview(kept);
    // A spinner HUD, a popup-layer view, a shown action sheet and a presented controller are the
    // other leftovers that must be gone after the session ends.
    QPointer<KMHUDView> spinner = sv_showActivityMessage(window, QStringLiteral("注销中，请稍后"));
    QPointer<ui::View> popup = new ui::View(QRectF(0, 300, 375, 367));
    window->addSubview(popup, ui::Window::Layer::Popup);
    QPointer<ui::ActionSheet> sheet = new ui::ActionSheet;
    sheet->addAction(QStringLiteral("拨打"));
    sheet->show();
    QPointer<ui::ViewController> presented = new ui::ViewController;
    world.navigation()->presentViewController(presented, false);

    // The fake answers the is_open call with the given code; the request's completion fails the
    // test if it is ever run.
    world.erp.endSession(QStringLiteral("sorvan.erp.scene.is_open"), code);
    KMBaseReq::checkTicketReqForIsOpenStateFinishRequest(
        qApp, [](const auto &) { QFAIL("a session end calls no completion"); });
    world.advance();

    QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
    QVERIFY(!app.isLoginState());
    auto *alert = qobject_cast<KMAlertView *>(currentAlert());
    QVERIFY(alert);
    QCOMPARE(alert->title(), alertTitle);
    QCOMPARE(alert->message(), QString());
    QCOMPARE(alert->buttonTitles(), QStringList{QStringLiteral("确定")});
    // The delegate keeps the alert as its current one until it is answered.
    QCOMPARE(app.currentAlertView(), alert);
    renderToPng(window, QStringLiteral("session_end_%1").arg(code));

    // The session end drops the account's info record, sid and skey but keeps the account, both in
    // settings and on the user.
    QVERIFY(!world.ui.settings().contains(KMUserDefaultsKeyOfUserInfo + QLatin1Char('_') +
                                          AppTestWorld::kAccount));
    QCOMPARE(world.ui.settings().value(KMUserDefaultsKeyOfUserAccount).toString(),
             AppTestWorld::kAccount);
    QVERIFY(kemoUser()->sid().isEmpty());
    QVERIFY(kemoUser()->skey().isEmpty());
    QCOMPARE(kemoUser()->account(), AppTestWorld::kAccount);

    // settle lets deferred teardown run; a QPointer reading null shows the object was deleted,
    // while the spinner may instead be finished and the sheet hidden.
    settle();
    QVERIFY(!overlay);
    QVERIFY(kept);
    QVERIFY(!spinner || spinner->isFinished());
    QVERIFY(!currentHUD(window));
    QVERIFY(!popup);
    QVERIFY(!sheet || !sheet->isShowing());
    QVERIFY(!presented);

    // Answering 确定 clears the delegate's current alert and leaves sign-in on top.
    QVERIFY(answerAlert(QStringLiteral("确定")));
    settle();
    QVERIFY(!app.currentAlertView());
    QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
}

// An id that arrives before sign-in is stored on the user but not uploaded; signing in uploads it
// once, and while signed in each new id goes up when it arrives.
void TestAppStartup::registrationIdWaitsForTheSignedInRoot()
{
    AppTestWorld world;
    world.erp.answerOk(QStringLiteral("sorvan.erp.appticket.setregid"));
    AppDelegate &app = world.launch();

    world.ui.push().completeRegistration(QStringLiteral("REGID-42"));
    world.advance();
    QCOMPARE(kemoUser()->regid(), QStringLiteral("REGID-42"));
    QCOMPARE(world.erp.callCount(QStringLiteral("sorvan.erp.appticket.setregid")), 0);

    world.signInToMain();
    QVERIFY(qobject_cast<KMMainVC *>(world.topScreen()));
    QVERIFY(app.isLoginState());
    const auto uploads = world.erp.callsTo(QStringLiteral("sorvan.erp.appticket.setregid"));
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.first().param(QStringLiteral("regid")), QStringLiteral("REGID-42"));

    // A new id while signed in goes up at once.
    world.ui.push().completeRegistration(QStringLiteral("REGID-43"));
    world.advance();
    // Two uploads: REGID-42 at sign-in, then REGID-43 now.
    QCOMPARE(world.erp.callCount(QStringLiteral("sorvan.erp.appticket.setregid")), 2);
    QCOMPARE(world.erp.lastCall().param(QStringLiteral("regid")), QStringLiteral("REGID-43"));
}

void TestAppStartup::knownRegistrationIdGoesWithTheFirstRequests()
{
    AppTestWorld world;
    world.storeSession(AppTestWorld::kAccount, QStringLiteral("SID-STORED-1"),
                       QStringLiteral("SKEY-1"));
    // The push client holds an id from an earlier run; its answer to this
    // run's registration has not come yet.
    world.ui.push().completeRegistration(QStringLiteral("REGID-KEPT"));
    AppDelegate &app = world.launch();

    QVERIFY(app.isLoginState());
    const auto calls = world.erp.calls();
    QVERIFY(!calls.isEmpty());
    // Every ERP request made during launch carries the kept id as its regid form field.
    for (const auto &call : calls)
        QCOMPARE(call.form.value(QStringLiteral("regid")), QStringLiteral("REGID-KEPT"));
    // No password was typed in this run: nothing is uploaded.
    QCOMPARE(world.erp.callCount(QStringLiteral("sorvan.erp.appticket.setregid")), 0);
}

void TestAppStartup::pushPayloadReachesTheDepositCallback_data()
{
    QTest::addColumn<QVariant>("payload");
    QTest::addColumn<bool>("accountStored");
    QTest::addColumn<QStringList>("expected"); // empty: the block is not run
    const QStringList none;
    QTest::newRow("texts") << QVariant(uR"({"order_id":"1","pay_state":"1","party":"0"})"_s) << true
                           << QStringList{u"1"_s, u"1"_s, u"0"_s};
    // Without a stored account the block is not run, even for a valid payload.
    QTest::newRow("texts, no account")
        << QVariant(uR"({"order_id":"1","pay_state":"1","party":"0"})"_s) << false << none;
    QTest::newRow("numbers become decimal text")
        << QVariant(uR"({"order_id":2024061500012345,"pay_state":1,"party":0.5})"_s) << true
        << QStringList{u"2024061500012345"_s, u"1"_s, u"0.5"_s};
    // Above 2^53 a double would round the id to another order's.
    QTest::newRow("order id beyond a double's integers")
        << QVariant(uR"({"order_id":9007199254740993,"pay_state":"1","party":"0"})"_s) << true
        << QStringList{u"9007199254740993"_s, u"1"_s, u"0"_s};
    // null, objects and arrays become empty strings, as absent keys do, yet the block still runs
    // with three values.
    QTest::newRow("other values become empty")
        << QVariant(uR"({"order_id":null,"pay_state":{"a":1},"party":[1]})"_s) << true
        << QStringList{u""_s, u""_s, u""_s};
    QTest::newRow("missing keys become empty")
        << QVariant(uR"({"order_id":"9"})"_s) << true << QStringList{u"9"_s, u""_s, u""_s};
    // An array, broken JSON, empty text, a map instead of text, or no payload at all: the block is
    // not run.
    QTest::newRow("array") << QVariant(uR"(["1","1","0"])"_s) << true << none;
    QTest::newRow("truncated JSON") << QVariant(uR"({"order_id":"1","pay)"_s) << true << none;
    QTest::newRow("empty text") << QVariant(QString()) << true << none;
    QTest::newRow("not a text") << QVariant(QVariantMap{{u"order_id"_s, u"1"_s}}) << true << none;
    QTest::newRow("no payload") << QVariant() << true << none;
}

void TestAppStartup::pushPayloadReachesTheDepositCallback()
{
    QFETCH(QVariant, payload);
    QFETCH(bool, accountStored);
    QFETCH(QStringList, expected);
    AppTestWorld world;
    if (accountStored)
        world.storeSession(AppTestWorld::kAccount, QStringLiteral("SID-PUSH"));
    world.launch();
    QList<QStringList> received;
    // received is checked right after deliverMessage with no advance, so the block must run within
    // that call.
    QObject::connect(KMPayHelper::sharedInstance(), &KMPayHelper::codePayHelperBlock,
                     [&received](const QString &order, const QString &state, const QString &party) {
                         received.append({order, state, party});
                     });

    QVariantMap message{{QStringLiteral("title"), QStringLiteral("支付结果")}};
    // An invalid QVariant in the data means the payload key is left out of the message.
    if (payload.isValid())
        message.insert(QStringLiteral("payload"), payload);
    world.ui.push().deliverMessage(message);

    if (expected.isEmpty())
        QVERIFY(received.isEmpty());
    else
        QCOMPARE(received, QList<QStringList>{expected});
}

// The scheme matches case-insensitively; only the safepay host with a stored session gives a
// payment result, and another scheme or none gives nothing.
void TestAppStartup::returnUrlsAreRouted_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("paymentResult");
    QTest::newRow("payment return")
        << "sorvankemo://safepay/?resultStatus=9000&memo=&result=ok" << true << true;
    QTest::newRow("payment return, signed out")
        << "sorvankemo://safepay/?resultStatus=9000&memo=&result=ok" << false << false;
    QTest::newRow("authorisation return") << "sorvankemo://platformapi/?x=1" << true << false;
    QTest::newRow("any other host") << "sorvankemo://elsewhere/" << true << false;
    QTest::newRow("scheme in capitals")
        << "SorvanKemo://safepay/?resultStatus=9000&memo=&result=ok" << true << true;
    QTest::newRow("another app's scheme")
        << "otherapp://safepay/?resultStatus=9000&memo=&result=ok" << true << false;
    QTest::newRow("no scheme") << "//safepay/?resultStatus=9000&memo=&result=ok" << true << false;
}

void TestAppStartup::returnUrlsAreRouted()
{
    QFETCH(QString, url);
    QFETCH(bool, signedIn);
    QFETCH(bool, paymentResult);
    AppTestWorld world;
    if (signedIn)
        world.storeSession(AppTestWorld::kAccount, QStringLiteral("SID-PAY"));
    AppDelegate &app = world.launch();
    const QStringList before = screenTexts();
    QList<QVariantMap> results;
    // The listener gets its own context object, so destroying it later disconnects the lambda.
    auto listening = std::make_unique<QObject>();
    QObject::connect(KMPayHelper::sharedInstance(), &KMPayHelper::payHelperBlock, listening.get(),
                     [&results](const QVariantMap &result) { results.append(result); });

    // Through the system's door, as the payment app comes back.
    QVERIFY(platform::AppUrls::deliver(QUrl(url)));
    QCOMPARE(results.size(), paymentResult ? 1 : 0);
    if (paymentResult) {
        QCOMPARE(results.first().value(QStringLiteral("resultStatus")).toString(),
                 QStringLiteral("9000"));
    }
    // The delegate's URL handler also reports the URL as handled and leaves the screen texts
    // unchanged.
    QVERIFY(app.application(QUrl(url), {}));
    QCOMPARE(screenTexts(), before);

    // No deposit screen waiting: the result is dropped.
    const qsizetype heard = results.size();
    listening.reset();
    QVERIFY(app.applicationOpenUrl(QUrl(url)));
    QCOMPARE(results.size(), heard);
}

// A notification flagged true is handed to the push client and its order reaches the deposit block
// without a banner. One flagged false is not handed. A flagged one with a completion handler runs
// it once, and application(userInfo) hands its payload on too.
void TestAppStartup::notificationsGoToThePushClient()
{
    AppTestWorld world;
    world.storeSession(AppTestWorld::kAccount, QStringLiteral("SID-NOTE"));
    AppDelegate &app = world.launch();
    QStringList orders;
    QObject::connect(
        KMPayHelper::sharedInstance(), &KMPayHelper::codePayHelperBlock,
        [&orders](const QString &order, const QString &, const QString &) { orders << order; });
    const QVariantMap userInfo{{QStringLiteral("payload"),
                                QStringLiteral(R"({"order_id":"7","pay_state":"1","party":"0"})")}};
    const QStringList before = screenTexts();

    app.userNotificationCenter(AppDelegate::Notification{userInfo, true});
    QCOMPARE(world.ui.push().handedNotifications().size(), 1);
    QCOMPARE(orders, QStringList{u"7"_s});
    QCOMPARE(screenTexts(), before); // no banner while in front

    app.userNotificationCenter(AppDelegate::Notification{userInfo, false});
    QCOMPARE(world.ui.push().handedNotifications().size(), 1);

    int completions = 0;
    app.userNotificationCenter(AppDelegate::Notification{userInfo, true}, [&] { ++completions; });
    QCOMPARE(completions, 1);
    app.application(userInfo);
    // Three hand-offs and three orders in all across the four deliveries.
    QCOMPARE(world.ui.push().handedNotifications().size(), 3);
    QCOMPARE(orders.size(), 3);
}

// A failed push request is logged on one line as its error details, request name and code; an
// uncaught exception as its type, reason and call stack, and it adds one crash report.
void TestAppStartup::failuresAndCrashesAreLogged()
{
    AppTestWorld world;
    world.launch();
    world.ui.push().failRequest(QStringLiteral("registerApp"), 1011,
                                {{QStringLiteral("reason"), QStringLiteral("no network")}});
    QCOMPARE(world.ui.log().lines().last(),
             QStringLiteral(R"(error ={"reason":"no network"},registerApp,error =1011)"));

    try {
        throw std::runtime_error("boom");
    } catch (...) {
        platform::reportUncaughtException(std::current_exception());
    }
    const QString line = world.ui.log().lines().last();
    QVERIFY2(line.startsWith(QStringLiteral("exception type : std::runtime_error \n crash reason : "
                                            "boom \n call stack info : ")),
             qPrintable(line));
    QCOMPARE(world.ui.crashes().reports().size(), 1);
}

// The failure details carry the registration id and the session holds the account, yet neither may
// appear anywhere in the joined log, and the crash reporter gets no user identifier.
void TestAppStartup::logNamesNoAccountNorRegistrationId()
{
    AppTestWorld world;
    world.storeSession(AppTestWorld::kAccount, QStringLiteral("SID-STORED-1"),
                       QStringLiteral("SKEY-1"));
    world.erp.answerOk(QStringLiteral("sorvan.erp.appticket.setregid"));
    AppDelegate &app = world.launch();
    QVERIFY(app.isLoginState());

    world.ui.push().completeRegistration(QStringLiteral("REGID-42"));
    world.advance();
    QCOMPARE(kemoUser()->regid(), QStringLiteral("REGID-42"));
    world.ui.push().failRequest(QStringLiteral("registerApp"), 1011,
                                {{QStringLiteral("reason"), QStringLiteral("no network")},
                                 {QStringLiteral("regid"), QStringLiteral("REGID-42")}});
    try {
        throw std::runtime_error("boom");
    } catch (...) {
        platform::reportUncaughtException(std::current_exception());
    }

    const QString log = world.ui.log().lines().join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QStringLiteral("no network")) && log.contains(QStringLiteral("boom")),
             qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("REGID-42")), qPrintable(log));
    QVERIFY2(!log.contains(AppTestWorld::kAccount), qPrintable(log));
    QCOMPARE(world.ui.crashes().reports().size(), 1);
    QCOMPARE(world.ui.crashes().userIdentifier(), QString());
}

// Both a five-digit hex text and an empty one are invalid colours.
void TestAppStartup::uncaughtColourErrorIsLoggedByItsName_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("five digits") << "#12345";
    QTest::newRow("empty") << "";
}

void TestAppStartup::uncaughtColourErrorIsLoggedByItsName()
{
    QFETCH(QString, text);
    AppTestWorld world;
    world.launch();
    // colorWithHexString must throw; the logged type is the error's own name, and its reason
    // quotes the text, so the empty row's reason has nothing after 颜色值.
    try {
        colorWithHexString(text);
        QFAIL("no exception");
    } catch (...) {
        platform::reportUncaughtException(std::current_exception());
    }
    const QString expected =
        QStringLiteral("exception type : 无效的颜色值 \n crash reason : 颜色值%1是无效的. "
                       "正确的格式是#RBG、#ARGB、#RRGGBB或#AARRGGBB \n call stack info : ")
            .arg(text);
    const QString line = world.ui.log().lines().last();
    QVERIFY2(line.startsWith(expected), qPrintable(line));
}

QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
