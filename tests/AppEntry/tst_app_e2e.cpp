#include "AppNetwork.h"
#include "AppTestWorld.h"

#include "KMLoginVC.h"
#include "KMMainVC.h"
#include "KMVerifyCodeVC.h"
#include "SandboxProcess.h"

#include "IDNetWorking.h"
#include "ImageLoader.h"
#include "KMAppConfig.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"

#include "TextField.h"
#include "UiDriver.h"

#include <QNetworkAccessManager>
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
    void giftPictureComesOverTheAppNetwork();

private:
    QTemporaryDir m_state;
    SandboxProcess m_sandbox;
};

void TestAppEndToEnd::initTestCase()
{
    QVERIFY(m_state.isValid());
    QVERIFY2(m_sandbox.start(m_state.path()), qPrintable(m_sandbox.error()));
}

void TestAppEndToEnd::cleanupTestCase()
{
    QCOMPARE(m_sandbox.stop(), 0);
}

void TestAppEndToEnd::signInWithSmsCodeToTheMainScreen()
{
    AppTestWorld world;
    QNetworkAccessManager network;
    IDNetWorking::setNetworkAccessManager(&network);
    KMAppConfig config;
    config.erpHost = m_sandbox.host();
    config.caBundlePath = m_sandbox.caPath();
    config.crashAppId = QStringLiteral("0a1b2c3d4e");
    KMAppConfig::setCurrent(config);

    AppDelegate &app = world.launch();
    QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
    const qsizetype mark = m_sandbox.logMark();
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMVerifyCodeVC *>(world.topScreen()), kWaitMs);
    settle();
    renderToPng(app.window(), QStringLiteral("e2e_code_entry"));

    const QString sms = m_sandbox.smsCode(AppTestWorld::kAccount, mark);
    QVERIFY(!sms.isEmpty());
    auto *code = qobject_cast<ui::TextField *>(findByName(u"codeTextField"_s));
    QVERIFY(typeText(code, sms));
    QVERIFY(tapText(QStringLiteral("确认登录")));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMMainVC *>(world.topScreen()), kWaitMs);
    settle();
    renderToPng(app.window(), QStringLiteral("e2e_main"));

    QVERIFY(app.isLoginState());
    QVERIFY(!kemoUser()->sid().isEmpty());
    QCOMPARE(kemoUser()->employee_name(), QStringLiteral("王小明"));
    QCOMPARE(world.ui.settings().value(KMUserDefaultsKeyOfUserAccount).toString(),
             AppTestWorld::kAccount);
    QVERIFY(world.ui.settings().contains(KMUserDefaultsKeyOfUserInfo + QLatin1Char('_') +
                                         AppTestWorld::kAccount));

    IDNetWorking::cancelAllRequest();
    IDNetWorking::setNetworkAccessManager(nullptr);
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

QTEST_MAIN(TestAppEndToEnd)
#include "tst_app_e2e.moc"
