#include "AppTestWorld.h"

#include "KMDataVisitController.h"
#include "KMVisitResultForms.h"
#include "KMVisitResultToggleView.h"
#include "KMVisitSurveyController.h"
#include "PlaceholderTextView.h"
#include "SandboxApp.h"
#include "SandboxProcess.h"

#include "IDNetWorking.h"

#include "Button.h"
#include "UiDriver.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

constexpr int kWaitMs = 10000;

} // namespace

// A follow-up result submitted against the sandbox process and left at once,
// from an app whose connection had closed, as after half a minute idle.
class TestVisitChangesEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void resultLeftAtOnceIsRecorded();

private:
    void openHub(SandboxApp &session, KMDataVisitController *&hub);

    QTemporaryDir m_home;
    QTemporaryDir m_state;
    SandboxProcess m_sandbox;
};

void TestVisitChangesEndToEnd::initTestCase()
{
    QVERIFY(m_state.isValid());
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    QVERIFY2(m_sandbox.start(m_state.path()), qPrintable(m_sandbox.error()));
}

void TestVisitChangesEndToEnd::cleanupTestCase()
{
    QCOMPARE(m_sandbox.stop(), 0);
}

void TestVisitChangesEndToEnd::openHub(SandboxApp &session, KMDataVisitController *&hub)
{
    hub = nullptr;
    AppTestWorld &world = session.world;
    world.launch();
    session.signIn();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(findByText(u"数据回访"_s), kWaitMs);
    QVERIFY(tapText(u"数据回访"_s));
    world.advance(500);
    auto *screen = qobject_cast<KMDataVisitController *>(world.topScreen());
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->selectedActivity(), kWaitMs);
    hub = screen;
}

// "不参加" with a note, "提交", back before any answer: the ERP records the
// result, the staff member is told nothing, and the owner is not handed out
// again.
void TestVisitChangesEndToEnd::resultLeftAtOnceIsRecorded()
{
    SandboxApp session(m_sandbox);
    AppTestWorld &world = session.world;
    KMDataVisitController *hub = nullptr;
    openHub(session, hub);
    QVERIFY(hub);

    QVERIFY(tap(hub->visitOwnBtn()));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMVisitSurveyController *>(world.topScreen()), kWaitMs);
    world.advance(500);
    auto *survey = qobject_cast<KMVisitSurveyController *>(world.topScreen());
    QCOMPARE(survey->visitInfo().infoId, u"4001"_s);
    ui::Button *refused = survey->toggleView()->typeButtons().value(1);
    QVERIFY(refused && refused->currentTitle() == u"不参加"_s);
    QVERIFY2(QTest::qWaitFor([&] { return tap(refused); }, kWaitMs), qPrintable(lastError()));
    world.advance(300);
    auto *form = qobject_cast<KMVisitNoteView *>(survey->currentBottomView());
    QVERIFY(form);
    // The result's SMS text loads under a HUD first.
    QTRY_VERIFY_WITH_TIMEOUT(IDNetWorking::allTasks().isEmpty(), kWaitMs);
    world.advance(300);
    QVERIFY(pasteText(form->remarkView(), u"出差，不来了"_s));

    // Idle long enough for the connection to have closed.
    session.network.clearConnectionCache();
    ui::View *back = findByImageName(u"KM_Navbar_back_normal"_s, world.app->window());
    QVERIFY(back);
    const QPoint backAt = back->mapTo(world.app->window(), back->rect().center());
    QVERIFY(tap(survey->commitButton()));
    QCOMPARE(world.hudText(survey->view()), u"提交中……"_s);
    QVERIFY(tapAt(backAt));
    world.advance(600);
    QCOMPARE(world.topScreen(), static_cast<ui::ViewController *>(hub));

    QTRY_VERIFY_WITH_TIMEOUT(IDNetWorking::allTasks().isEmpty(), kWaitMs);
    world.advance(0);
    QCOMPARE(world.hudText(world.app->window()), QString());
    QCOMPARE(world.hudText(hub->view()), QString());

    // The next owner handed out is the next one: 4001 has its result.
    world.advance(2000);
    QVERIFY(tap(hub->visitOwnBtn()));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMVisitSurveyController *>(world.topScreen()), kWaitMs);
    survey = qobject_cast<KMVisitSurveyController *>(world.topScreen());
    QCOMPARE(survey->visitInfo().infoId, u"4002"_s);
}

QTEST_MAIN(TestVisitChangesEndToEnd)
#include "tst_app_visit_changes_e2e.moc"
