/*
 * Drives the settings screen through ShellFixture. Each test launches the app, taps the settings
 * image in the bar and advances the clock, then checks the rows, row taps, the version check, the
 * upgrade link, sign-out or a rendered picture. Server replies are scripted on f.world.erp before
 * the tap that sends the request, and they only arrive when world.advance runs. So HUD text is
 * read both before and after those advances. Each data-driven test pairs a _data function that
 * builds rows with a test function that fetches the same column names.
 */
#include "ShellFixture.h"

#include "CKAlertViewController.h"
#include "KMSetMainVC.h"
#include "KMUpdatePwVC.h"
#include "KMVersionCheck.h"
#include "UIView+KMHUD.h"

#include "KMUser.h"

#include "ImageView.h"
#include "Label.h"
#include "UrlOpener.h"
#include "Window.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {

// Endpoint path used both to script sign-out replies and to count how many sign-out requests
// reached the fake server.
const QString kSignOut = QStringLiteral("/kmapi/login_out");

// Launches, taps the settings image and advances 400 ms so the push finishes. The top screen is
// returned as KMSetMainVC, which is null if another screen ended up on top.
KMSetMainVC *openSettings(ShellFixture &f)
{
    f.launch();
    tap(findByImageName(QStringLiteral("KM_Navbar_set_normal")));
    f.world.advance(400);
    return f.top<KMSetMainVC>();
}

// Reads the HUD on the whole window rather than on a screen's view, because the sign-out and
// upgrade messages checked with it are shown there. It is empty when no HUD is up.
QString windowHud(ShellFixture &f)
{
    KMHUDView *hud = currentHUD(f.world.app->window());
    return hud ? hud->detailsText() : QString();
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void rowTaps_data();
    void rowTaps();
    void versionCheck_data();
    void versionCheck();
    void upgradeThatOpensNothingSaysSo_data();
    void upgradeThatOpensNothingSaysSo();
    void signOutCancelled();
    void signOut_data();
    void signOut();
    void screenshot();
};

// The known row stores a name and a server version of 1.3.0, so the update row reads the local
// version followed by 1.3.0. The missing row stores only a sid, which leaves the name blank and
// nothing after the slash.
void TestSettings::rows_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("update");
    QTest::newRow("known") << true << "当前登录人：王小明"
                           << QStringLiteral("检查更新(%1/1.3.0)").arg(km_localVersion());
    QTest::newRow("missing name and version")
        << false << "当前登录人：" << QStringLiteral("检查更新(%1/)").arg(km_localVersion());
}

void TestSettings::rows()
{
    QFETCH(bool, known);
    QFETCH(QString, who);
    QFETCH(QString, update);
    ShellFixture f;
    // User info is written under the prefix plus the test account before launch, so the settings
    // screen can read it when it is built.
    if (known)
        f.world.ui.settings().setValue(
            QStringLiteral("KMUserDefaultsKeyOfUserInfo_") + AppTestWorld::kAccount,
            QVariantMap{{QStringLiteral("sid"), QStringLiteral("SID-MAIN")},
                        {QStringLiteral("employee_name"), QStringLiteral("王小明")},
                        {QStringLiteral("client_version"), QStringLiteral("1.3.0")}});
    else
        f.world.ui.settings().setValue(
            QStringLiteral("KMUserDefaultsKeyOfUserInfo_") + AppTestWorld::kAccount,
            QVariantMap{{QStringLiteral("sid"), QStringLiteral("SID-MAIN")}});
    KMSetMainVC *settings = openSettings(f);
    QVERIFY(settings);
    QCOMPARE(settings->title(), QStringLiteral("设置"));
    // One section per row in display order, the same order the tap and picture tests rely on.
    const QStringList texts{who, u"我的业主"_s, u"修改密码"_s, update, u"退出"_s};
    for (int section = 0; section < texts.size(); ++section) {
        auto *cell =
            qobject_cast<KMCommenTypeCell *>(settings->mTableView()->cellForRow({section, 0}));
        QVERIFY(cell);
        QCOMPARE(cell->titleLabel()->text(), texts.at(section));
        // Only sections 1 and 2 show the indicator. In every row the line and the red label stay
        // hidden, and each row is 40 high.
        QCOMPARE(cell->cellIndicatorView()->isVisibleTo(cell), section == 1 || section == 2);
        QVERIFY(!cell->lineView()->isVisibleTo(cell));
        QVERIFY(!cell->redLabel()->isVisibleTo(cell));
        QCOMPARE(cell->frame().height(), 40.0);
    }
}

void TestSettings::rowTaps_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("screen");
    // The name row opens nothing, so after tapping it the settings screen itself is still on top.
    QTest::newRow("who") << "当前登录人：王小明"
                         << "KMSetMainVC";
    QTest::newRow("my owners") << "我的业主"
                               << "KMMyCustomerVC";
    QTest::newRow("password") << "修改密码"
                              << "KMUpdatePwVC";
}

void TestSettings::rowTaps()
{
    QFETCH(QString, row);
    QFETCH(QString, screen);
    ShellFixture f;
    KMSetMainVC *settings = openSettings(f);
    QVERIFY(tapText(row));
    f.world.advance(400);
    QCOMPARE(f.topClass(), screen);
    // The tapped row must not stay selected after the tap.
    QVERIFY(!settings->mTableView()->selectedRow());
    // The cast is non-null only in the password case, where the change screen must have been
    // opened with from-type 1.
    if (auto *change = f.top<KMUpdatePwVC>())
        QCOMPARE(change->fromType(), 1u);
    // No row tap may send a sign-out request.
    QCOMPARE(f.world.erp.callCount(kSignOut), 0);
}

void TestSettings::versionCheck_data()
{
    QTest::addColumn<QString>("server"); // "!refused", "!transport"
    QTest::addColumn<QString>("hud");
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("alert");
    // A server value beginning with ! picks a failure instead of a version: !refused makes the
    // server refuse with code 1, and !transport fails the connection. 0.9.9 and the local version
    // both count as current. The newer row is the only one that expects an alert, with an empty
    // HUD.
    QTest::newRow("older") << "0.9.9"
                           << "已是最新版本"
                           << "icon_hud_success" << false;
    QTest::newRow("same") << km_localVersion() << "已是最新版本"
                          << "icon_hud_success" << false;
    QTest::newRow("newer") << "1.3.0"
                           << ""
                           << "" << true;
    QTest::newRow("refused") << "!refused"
                             << "版本信息获取失败"
                             << "icon_hud_failed" << false;
    QTest::newRow("transport") << "!transport"
                               << "请求超时，请稍后重试"
                               << "icon_hud_failed" << false;
}

void TestSettings::versionCheck()
{
    QFETCH(QString, server);
    QFETCH(QString, hud);
    QFETCH(QString, image);
    QFETCH(bool, alert);
    ShellFixture f;
    KMSetMainVC *settings = openSettings(f);
    // The version request method is scripted before the tap, so the first request already gets the
    // chosen answer.
    const QString method = QStringLiteral("sorvan.erp.appticket.lastest_version");
    if (server == QLatin1String("!refused"))
        f.world.erp.refuse(method, 1, QStringLiteral("版本信息获取失败"));
    else if (server == QLatin1String("!transport"))
        f.world.erp.failTransport(method);
    else
        f.versionAnswer(server, QStringLiteral("https://127.0.0.1/download/sorvan-kemo"));

    // The update row is found by its text, which here has nothing after the slash.
    QVERIFY(tapText(QStringLiteral("检查更新(%1/)").arg(km_localVersion())));
    // The checking HUD shows at once, before any reply arrives.
    QCOMPARE(f.world.hudText(settings->view()), QStringLiteral("检查新版本"));
    // Two zero-length advances let the reply arrive and its handler update the HUD. After them the
    // HUD holds the result text, or nothing when an alert is shown instead.
    f.world.advance(0);
    f.world.advance(0);
    QCOMPARE(f.world.hudText(settings->view()), hud);
    QCOMPARE(f.world.hudImage(settings->view()), image);
    auto *shown = qobject_cast<CKAlertViewController *>(settings->presentedViewController());
    QCOMPARE(bool(shown), alert);
    if (shown) {
        QCOMPARE(shown->title(), QStringLiteral("新版本"));
        // Tapping upgrade must open exactly one URL, the scripted download address.
        QVERIFY(tapText(QStringLiteral("升级")));
        f.world.advance(400);
        QCOMPARE(f.world.ui.urls().opened(),
                 QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1/download/sorvan-kemo"))});
    }
    // After 1300 ms any result HUD is gone.
    f.world.advance(1300);
    QCOMPARE(f.world.hudText(settings->view()), QString());
}

void TestSettings::upgradeThatOpensNothingSaysSo_data()
{
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QString>("download");
    QTest::addColumn<QString>("toast");
    // browser sets whether the URL opener may open anything. A tel: address with an opener that
    // can open still expects the failure toast, the same toast as having no browser.
    QTest::newRow("opened") << true << "https://127.0.0.1/download/sorvan-kemo"
                            << "";
    QTest::newRow("no browser") << false << "https://127.0.0.1/download/sorvan-kemo"
                                << "无法打开下载链接";
    QTest::newRow("not a web address") << true << "tel:10086"
                                       << "无法打开下载链接";
}

void TestSettings::upgradeThatOpensNothingSaysSo()
{
    QFETCH(bool, browser);
    QFETCH(QString, download);
    QFETCH(QString, toast);
    ShellFixture f;
    KMSetMainVC *settings = openSettings(f);
    f.world.ui.urls().setCanOpen(browser);
    // 99.0.0 is offered so that the new-version alert appears.
    f.versionAnswer(QStringLiteral("99.0.0"), download);
    QVERIFY(tapText(QStringLiteral("检查更新(%1/)").arg(km_localVersion())));
    f.world.advance(0);
    f.world.advance(0);
    QVERIFY(qobject_cast<CKAlertViewController *>(settings->presentedViewController()));
    QVERIFY(tapText(QStringLiteral("升级")));
    f.world.advance(400);
    // The opener is reset only after the upgrade tap has used the chosen setting. By then the
    // alert must already be dismissed.
    f.world.ui.urls().setCanOpen(true);
    QVERIFY(!settings->presentedViewController());
    QCOMPARE(windowHud(f), toast);
    // A failure toast uses the failed icon and is gone 1200 ms later.
    if (!toast.isEmpty()) {
        QCOMPARE(currentHUD(f.world.app->window())->customImageName(),
                 QStringLiteral("icon_hud_failed"));
        f.world.advance(1200);
        QCOMPARE(windowHud(f), QString());
    }
}

// Cancelling the confirmation must neither call the server nor leave the settings screen. The
// alert's title, message and button order are fixed.
void TestSettings::signOutCancelled()
{
    ShellFixture f;
    openSettings(f);
    QVERIFY(tapText(QStringLiteral("退出")));
    QVERIFY(currentAlert());
    QCOMPARE(currentAlert()->title(), QStringLiteral("提示"));
    QCOMPARE(currentAlert()->message(), QStringLiteral("确认要退出登录吗？"));
    QCOMPARE(currentAlert()->buttonTitles(), (QStringList{u"取消"_s, u"退出"_s}));
    QVERIFY(answerAlert(QStringLiteral("取消")));
    f.world.advance(0);
    QCOMPARE(f.world.erp.callCount(kSignOut), 0);
    QCOMPARE(f.topClass(), QStringLiteral("KMSetMainVC"));
}

void TestSettings::signOut_data()
{
    QTest::addColumn<QString>("answer"); // "ok", "refused", "transport", "ended"
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("hud");
    QTest::addColumn<QString>("alert");
    QTest::newRow("success") << "ok"
                             << "KMLoginVC"
                             << ""
                             << "";
    QTest::newRow("refused") << "refused"
                             << "KMSetMainVC"
                             << "退出失败"
                             << "";
    QTest::newRow("transport") << "transport"
                               << "KMSetMainVC"
                               << "请求超时，请稍后重试"
                               << "";
    // ended has the server end the session in its reply. That still lands on the sign-in screen,
    // but shows an expired-session alert instead of a HUD. Only refused and transport stay on
    // settings with a failure HUD.
    QTest::newRow("session ended meanwhile") << "ended"
                                             << "KMLoginVC"
                                             << ""
                                             << "登录已过期，请重新登录";
}

void TestSettings::signOut()
{
    QFETCH(QString, answer);
    QFETCH(QString, screen);
    QFETCH(QString, hud);
    QFETCH(QString, alert);
    ShellFixture f;
    openSettings(f);
    // The reply is scripted before the tap so that the single sign-out request receives it.
    if (answer == QLatin1String("ok"))
        f.world.erp.answerOk(kSignOut);
    else if (answer == QLatin1String("refused"))
        f.world.erp.refuse(kSignOut, 1, QStringLiteral("退出失败"));
    else if (answer == QLatin1String("transport"))
        f.world.erp.failTransport(kSignOut);
    else
        f.world.erp.endSession(kSignOut);

    QVERIFY(tapText(QStringLiteral("退出")));
    QVERIFY(answerAlert(QStringLiteral("退出")));
    // The waiting HUD is on the window right after the confirmation.
    QCOMPARE(windowHud(f), QStringLiteral("注销中，请稍后"));
    // Two zero advances deliver the reply, and the 400 ms lets any screen change finish before the
    // top screen is checked.
    f.world.advance(0);
    f.world.advance(0);
    f.world.advance(400);
    // Exactly one request is sent, whatever the answer.
    QCOMPARE(f.world.erp.callCount(kSignOut), 1);
    QCOMPARE(f.topClass(), screen);
    QCOMPARE(windowHud(f), hud);
    if (!hud.isEmpty())
        QCOMPARE(currentHUD(f.world.app->window())->customImageName(),
                 QStringLiteral("icon_hud_failed"));
    // With no alert up, an empty title is compared, so rows that name no alert must have none
    // showing.
    QCOMPARE(currentAlert() ? currentAlert()->title() : QString(), alert);
    // Signed out or not, as the answer said.
    QCOMPARE(kemoUser()->sid().isEmpty(), screen == QLatin1String("KMLoginVC"));
    // Any failure HUD lasts less than 1300 ms.
    f.world.advance(1300);
    QCOMPARE(windowHud(f), QString());
}

// The picture as written: five white rows 40 high under the bar, 5-pt grey
// gaps between them, each text in its row, the indicator only on the two
// rows that open a screen.
void TestSettings::screenshot()
{
    ShellFixture f;
    openSettings(f);
    ui::Window *window = f.world.app->window();
    const QString path = renderToPng(window, QStringLiteral("settings"));
    QVERIFY2(!path.isEmpty(), qPrintable(lastError()));
    QImage shot(path);
    QVERIFY(!shot.isNull());
    // The device pixel ratio is reset and the scale is taken as image width over window width, so
    // points map to image pixels. For example, a 750-wide image of a 375-wide window gives 2.
    shot.setDevicePixelRatio(1);
    const qreal scale = shot.width() / window->frame().width();
    const auto pixel = [&](qreal x, qreal y) {
        // toPoint rounds to whole points before scaling, so half-point positions such as rowTop -
        // 2.5 land on the nearest point.
        return shot.pixelColor(QPointF(x, y).toPoint() * scale);
    };
    const QColor white(Qt::white);
    const QColor grey(0xF8, 0xF8, 0xF8);

    const QStringList rows{QStringLiteral("当前登录人：王小明"), QStringLiteral("我的业主"),
                           QStringLiteral("修改密码"),
                           QStringLiteral("检查更新(%1/)").arg(km_localVersion()),
                           QStringLiteral("退出")};
    const qreal top = 64; // the bar
    for (int i = 0; i < rows.size(); ++i) {
        // Rows start 5 below the 64-point bar and repeat every 45 (40 of row plus a 5 gap). So row
        // 0 spans 69 to 109 and row 1 starts at 114. The grey check reads 2.5 above each row,
        // inside the gap.
        const qreal rowTop = top + 5 + 45 * i;
        QCOMPARE(pixel(200, rowTop - 2.5), grey);
        QCOMPARE(pixel(200, rowTop + 20), white);
        ui::View *label = findByText(rows.at(i));
        QVERIFY2(label, qPrintable(rows.at(i)));
        const QRectF onScreen(label->mapTo(window, QPoint()), label->frame().size());
        QVERIFY2(onScreen.top() >= rowTop && onScreen.bottom() <= rowTop + 40,
                 qPrintable(rows.at(i)));
        // Each label starts 12 in from the left edge.
        QCOMPARE(onScreen.left(), 12.0);
        // The 8 x 15 indicator, 14 in from the right: drawn or all white.
        bool drawn = false;
        // The box starts at x 375 - 22 = 353, so it ends 14 in from a 375-wide window's right
        // edge. Its top sits 12.5 below the row top, which centres 15 in 40.
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 8; ++x)
                drawn = drawn || pixel(375 - 22 + x, rowTop + 12.5 + y) != white;
        }
        QCOMPARE(drawn, i == 1 || i == 2);
    }
    // Below the fifth row, 64 + 5 + 225 + 100 = 394 must still be the grey background.
    QCOMPARE(pixel(200, top + 5 + 45 * 5 + 100), grey);
    QCOMPARE(textOf(f.world.navigation()->navigationBar()->titleLabel()), QStringLiteral("设置"));
}

QTEST_MAIN(TestSettings)
#include "tst_views_settings.moc"
