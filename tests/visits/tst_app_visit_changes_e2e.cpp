#include "AppTestWorld.h"

#include "KMDataVisitController.h"
#include "KMVisitResultForms.h"
#include "KMVisitResultToggleView.h"
#include "KMVisitSurveyController.h"
#include "PlaceholderTextView.h"
#include "SandboxApp.h"
#include "SandboxAppTest.h"

#include "IDNetWorking.h"

#include "Button.h"
#include "UiDriver.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

constexpr int kWaitMs = 10000;

} // namespace

// A follow-up result submitted against the sandbox process and left at once,
// from an app whose connection had closed, as after half a minute idle.
class TestVisitChangesEndToEnd : public SandboxAppTest
{
    Q_OBJECT

private slots:
    void resultLeftAtOnceIsRecorded();
};

// "不参加" with a note, "提交", back before any answer: the ERP records the
// result, the staff member is told nothing, and the owner is not handed out
// again.
void TestVisitChangesEndToEnd::resultLeftAtOnceIsRecorded()
{
    SandboxApp session(sandbox());
    AppTestWorld &world = session.world;
    KMDataVisitController *hub = nullptr;
    session.openVisitHub(hub);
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
