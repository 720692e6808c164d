#include "AppTestWorld.h"

#include "KMAssignOtherCell.h"
#include "KMAssignOtherController.h"
#include "KMDataVisitController.h"
#include "KMLoginVC.h"
#include "KMMainVC.h"
#include "KMUnAttendController.h"
#include "KMVerifyCodeVC.h"
#include "KMVisitSurveyController.h"
#include "SandboxProcess.h"

#include "IDNetWorking.h"
#include "KMAppConfig.h"

#include "Alerts.h"
#include "Button.h"
#include "NavigationController.h"
#include "TextField.h"
#include "UiDriver.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

constexpr int kWaitMs = 10000;

// One app over real HTTPS to the sandbox, requests cancelled at the end.
struct SandboxApp
{
    explicit SandboxApp(const SandboxProcess &sandbox)
    {
        IDNetWorking::setNetworkAccessManager(&network);
        KMAppConfig config;
        config.erpHost = sandbox.host();
        config.caBundlePath = sandbox.caPath();
        config.crashAppId = QStringLiteral("0a1b2c3d4e");
        KMAppConfig::setCurrent(config);
    }
    ~SandboxApp()
    {
        IDNetWorking::cancelAllRequest();
        IDNetWorking::setNetworkAccessManager(nullptr);
    }

    QNetworkAccessManager network;
    AppTestWorld world;
};

QStringList rowTexts(ui::TableView *table)
{
    QStringList texts;
    for (int row = 0; row < table->numberOfRows(0); ++row) {
        ui::TableViewCell *cell = table->cellForRow({0, row});
        texts << (cell ? cell->textLabel()->text() : QString());
    }
    return texts;
}

} // namespace

// The demo staff member follows up the demo expo against the sandbox
// process: his own owners, a colleague's, his helpers and the owners who
// will not come.
class TestVisitHubEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void followUpsOfTheDemoExpo();

private:
    void signIn(AppTestWorld &world);

    QTemporaryDir m_home;
    QTemporaryDir m_state;
    SandboxProcess m_sandbox;
};

void TestVisitHubEndToEnd::initTestCase()
{
    QVERIFY(m_state.isValid());
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    QVERIFY2(m_sandbox.start(m_state.path()), qPrintable(m_sandbox.error()));
}

void TestVisitHubEndToEnd::cleanupTestCase()
{
    QCOMPARE(m_sandbox.stop(), 0);
}

void TestVisitHubEndToEnd::signIn(AppTestWorld &world)
{
    QVERIFY(qobject_cast<KMLoginVC *>(world.topScreen()));
    const qsizetype mark = m_sandbox.logMark();
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMVerifyCodeVC *>(world.topScreen()), kWaitMs);
    settle();
    const QString sms = m_sandbox.smsCode(AppTestWorld::kAccount, mark);
    QVERIFY(!sms.isEmpty());
    QVERIFY(typeText(findByName(u"codeTextField"_s), sms));
    QVERIFY(tapText(u"确认登录"_s));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMMainVC *>(world.topScreen()), kWaitMs);
    settle();
}

void TestVisitHubEndToEnd::followUpsOfTheDemoExpo()
{
    SandboxApp session(m_sandbox);
    AppTestWorld &world = session.world;
    world.launch();
    signIn(world);
    if (QTest::currentTestFailed())
        return;
    ui::NavigationController *navigation = world.navigation();

    QTRY_VERIFY_WITH_TIMEOUT(findByText(u"数据回访"_s), kWaitMs);
    QVERIFY(tapText(u"数据回访"_s));
    world.advance(500);
    auto *hub = qobject_cast<KMDataVisitController *>(world.topScreen());
    QVERIFY(hub);
    QTRY_VERIFY_WITH_TIMEOUT(hub->selectedActivity(), kWaitMs);
    QCOMPARE(hub->selectedActivity()->mId, u"301"_s);
    QCOMPARE(hub->activityField()->text(), u"2026春季杭州家博会"_s);
    settle();
    renderToPng(world.app->window(), u"e2e_visit_hub"_s);

    // His own first owner not yet called.
    QVERIFY(tap(hub->visitOwnBtn()));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMVisitSurveyController *>(world.topScreen()), kWaitMs);
    auto *survey = qobject_cast<KMVisitSurveyController *>(world.topScreen());
    QCOMPARE(survey->visitInfo().infoId, u"4001"_s);
    QVERIFY(!survey->visitInfo().contactName.isEmpty());
    QCOMPARE(survey->visitInfo().countInfo.size(), 4);
    QVERIFY(!survey->otherMember());
    navigation->popViewController(false);
    world.advance(500);

    // The colleague who let him take over.
    QVERIFY(tap(hub->visitOtherBtn()));
    QTRY_VERIFY_WITH_TIMEOUT(currentAlert(), kWaitMs);
    QCOMPARE(currentAlert()->buttonTitles(), (QStringList{u"李芳"_s, u"取消"_s}));
    QVERIFY(answerAlert(u"李芳"_s));
    world.advance(500);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMVisitSurveyController *>(world.topScreen()), kWaitMs);
    survey = qobject_cast<KMVisitSurveyController *>(world.topScreen());
    QVERIFY(survey->otherMember());
    QCOMPARE(survey->otherMember()->patchId, u"102"_s);
    navigation->popViewController(false);
    world.advance(500);

    // His helpers: one more added by ID number, then removed again.
    auto *assign = new KMAssignOtherController(u"301"_s);
    navigation->pushViewController(assign, false);
    QTRY_COMPARE_WITH_TIMEOUT(rowTexts(assign->tableView()), QStringList{u"陈静"_s}, kWaitMs);
    assign->searchField()->setText(u"1003"_s);
    QVERIFY(tap(assign->addButton()));
    QTRY_COMPARE_WITH_TIMEOUT(rowTexts(assign->tableView()), (QStringList{u"赵新"_s, u"陈静"_s}),
                              kWaitMs);
    settle();
    renderToPng(world.app->window(), u"e2e_visit_helpers"_s);
    auto *cell = qobject_cast<KMAssignOtherCell *>(assign->tableView()->cellForRow({0, 0}));
    QVERIFY(cell);
    QVERIFY(tap(cell->deleteButton()));
    QTRY_COMPARE_WITH_TIMEOUT(rowTexts(assign->tableView()), QStringList{u"陈静"_s}, kWaitMs);
    navigation->popViewController(false);
    world.advance(500);

    // The owners who said they will not come.
    auto *absent = new KMUnAttendController(u"301"_s);
    navigation->pushViewController(absent, false);
    QTRY_VERIFY_WITH_TIMEOUT(!absent->customers().isEmpty(), kWaitMs);
    for (const KMCustomerModel &owner : absent->customers()) {
        QVERIFY(!owner.contacts_name.isEmpty());
        QVERIFY(!owner.contacts_mobile.isEmpty());
    }
    QVERIFY(absent->tableView()->isLoadMoreHidden());
    settle();
    renderToPng(world.app->window(), u"e2e_visit_absent"_s);
}

QTEST_MAIN(TestVisitHubEndToEnd)
#include "tst_app_visit_hub_e2e.moc"
