/*
 * Points the app at a running sandbox and drives it through sign-in. The constructor sets the
 * app's network manager and configuration to the sandbox's host and CA, and the destructor cancels
 * outstanding requests and detaches that manager. signIn goes from the login screen, through the
 * code screen, to the main screen, using the SMS code the sandbox logs after a mark. openVisitHub
 * builds on signIn. Every screen change is waited for with a bounded timeout.
 */
#include "SandboxApp.h"

#include "IDNetWorking.h"
#include "KMAppConfig.h"
#include "KMDataVisitController.h"
#include "KMLoginVC.h"
#include "KMMainVC.h"
#include "KMVerifyCodeVC.h"
#include "SandboxProcess.h"

#include "UiDriver.h"

#include <QtTest>

namespace {

// Real HTTPS to a process on a loaded machine.
constexpr int kWaitMs = 10000;

} // namespace

SandboxApp::SandboxApp(SandboxProcess &sandbox) : m_sandbox(sandbox)
{
    // The app's requests go through the `network` member, which the destructor unsets before the
    // member itself is destroyed.
    IDNetWorking::setNetworkAccessManager(&network);
    KMAppConfig config;
    config.erpHost = sandbox.host();
    config.caBundlePath = sandbox.caPath();
    config.crashAppId = QStringLiteral("0a1b2c3d4e");
    KMAppConfig::setCurrent(config);
}

SandboxApp::~SandboxApp()
{
    IDNetWorking::cancelAllRequest();
    IDNetWorking::setNetworkAccessManager(nullptr);
}

void SandboxApp::signIn(const QString &codeScreenPng)
{
    using namespace testsupport;
    QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
    // Taken before the sign-in request, so smsCode only finds a code logged for this attempt.
    const qsizetype mark = m_sandbox.logMark();
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMVerifyCodeVC *>(world.topScreen()), kWaitMs);
    settle();
    if (!codeScreenPng.isEmpty())
        renderToPng(world.app->window(), codeScreenPng);

    const QString sms = m_sandbox.smsCode(AppTestWorld::kAccount, mark);
    QVERIFY(!sms.isEmpty());
    QVERIFY(typeText(findByName(QStringLiteral("codeTextField")), sms));
    QVERIFY(tapText(QStringLiteral("确认登录")));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMMainVC *>(world.topScreen()), kWaitMs);
    settle();
}

void SandboxApp::openVisitHub(KMDataVisitController *&hub)
{
    using namespace testsupport;
    hub = nullptr;
    world.launch();
    signIn();
    // A failed QVERIFY inside signIn only returns from signIn, so the failure is checked here
    // before going on.
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(findByText(QStringLiteral("数据回访")), kWaitMs);
    QVERIFY(tapText(QStringLiteral("数据回访")));
    world.advance(500);
    auto *screen = qobject_cast<KMDataVisitController *>(world.topScreen());
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->selectedActivity(), kWaitMs);
    hub = screen;
}
