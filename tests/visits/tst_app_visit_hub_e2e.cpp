#include "AppTestWorld.h"

#include "KMAssignOtherCell.h"
#include "KMAssignOtherController.h"
#include "KMBusTransferController.h"
#include "KMDataVisitController.h"
#include "KMUnAttendController.h"
#include "KMVisitSurveyController.h"
#include "KMVisitWinDataController.h"
#include "SandboxApp.h"
#include "SandboxAppTest.h"

#include "Alerts.h"
#include "Button.h"
#include "NavigationController.h"
#include "TextField.h"
#include "UiDriver.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

constexpr int kWaitMs = 10000;

QStringList rowTexts(ui::TableView *table)
{
    QStringList texts;
    for (int row = 0; row < table->numberOfRows(0); ++row) {
        ui::TableViewCell *cell = table->cellForRow({0, row});
        texts << (cell ? cell->textLabel()->text() : QString());
    }
    return texts;
}

// Taps the survey row's box and picks the choice in its sheet.
bool chooseRow(AppTestWorld &world, KMVisitSurveyController *survey, const QString &title,
               const QString &choice)
{
    auto *row = qobject_cast<KMVisitOptionView *>(findFirst(
        [&](ui::View *v) {
            auto *option = qobject_cast<KMVisitOptionView *>(v);
            return option && option->title() == title;
        },
        survey->view()));
    if (!row || !tap(row->optionBox()))
        return false;
    world.advance(300);
    // The bus lines come from the server on the first tap.
    if (!QTest::qWaitFor([] { return currentAlert() != nullptr; }, kWaitMs))
        return false;
    world.advance(300);
    const bool answered = answerAlert(choice);
    world.advance(300);
    return answered;
}

QStringList busOwnerIds(KMBusTransferController *bus)
{
    QStringList ids;
    for (const KMBusCustomer &customer : bus->customers())
        ids << customer.contactsId;
    return ids;
}

} // namespace

// The demo staff member follows up the demo expo against the sandbox
// process: his own owners, a colleague's, his helpers and the owners who
// will not come.
class TestVisitHubEndToEnd : public SandboxAppTest
{
    Q_OBJECT

private slots:
    void followUpsOfTheDemoExpo();
    void surveySubmittedAgainstTheSandbox();
    void prizeWinnerSubmittedAgainstTheSandbox();

private:
    void chooseBusFairAndDate(AppTestWorld &world, KMBusTransferController *bus, int fair,
                              int date);
};

void TestVisitHubEndToEnd::chooseBusFairAndDate(AppTestWorld &world, KMBusTransferController *bus,
                                                int fair, int date)
{
    // The screen's first load shows a HUD over the fields until it is in; on
    // a slow machine that is still the case here.
    QVERIFY2(QTest::qWaitFor([&] { return tap(bus->activityField()); }, kWaitMs),
             qPrintable(lastError()));
    world.advance(400);
    QVERIFY(bus->activityListView() && bus->activityListView()->isShowing());
    QVERIFY(tap(static_cast<ui::TableView *>(bus->activityListView())->cellForRow({0, fair})));
    world.advance(400);
    // The owners of the expo chosen load under a HUD too.
    QVERIFY2(QTest::qWaitFor([&] { return tap(bus->dateField()); }, kWaitMs),
             qPrintable(lastError()));
    world.advance(400);
    QVERIFY(bus->dateListView() && bus->dateListView()->isShowing());
    QVERIFY(tap(static_cast<ui::TableView *>(bus->dateListView())->cellForRow({0, date})));
    world.advance(400);
}

void TestVisitHubEndToEnd::followUpsOfTheDemoExpo()
{
    SandboxApp session(sandbox());
    AppTestWorld &world = session.world;
    world.launch();
    session.signIn();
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

// His first owner will come by his bus on the last day: the next owner comes
// in, the counters move, and the owner joins his bus list of that day.
void TestVisitHubEndToEnd::surveySubmittedAgainstTheSandbox()
{
    SandboxApp session(sandbox());
    AppTestWorld &world = session.world;
    KMDataVisitController *hub = nullptr;
    session.openVisitHub(hub);
    QVERIFY(hub);
    QCOMPARE(hub->selectedActivity()->mId, u"301"_s);

    QVERIFY(tap(hub->visitOwnBtn()));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMVisitSurveyController *>(world.topScreen()), kWaitMs);
    world.advance(500);
    auto *survey = qobject_cast<KMVisitSurveyController *>(world.topScreen());
    QCOMPARE(survey->visitInfo().infoId, u"4001"_s);
    const QJsonArray before = survey->visitInfo().countInfo;
    QCOMPARE(before, (QJsonArray{5, 2, 1, 1}));
    QTRY_COMPARE_WITH_TIMEOUT(survey->fairTimes(),
                              (QStringList{u"3月20日"_s, u"3月21日"_s, u"3月22日"_s}), kWaitMs);

    QVERIFY(chooseRow(world, survey, u"参加时间"_s, u"3月22日"_s));
    QVERIFY(chooseRow(world, survey, u"参加人数"_s, u"2"_s));
    QVERIFY(chooseRow(world, survey, u"交通方式"_s, u"索凡大巴"_s));
    QVERIFY(chooseRow(world, survey, u"大把路线"_s, u"1号线：西湖文化广场—博览中心"_s));
    // The SMS the owner gets names the line.
    QTRY_VERIFY_WITH_TIMEOUT(survey->attendView()->noteView()->smsLabel()->text().contains(
                                 u"1号线：西湖文化广场—博览中心"_s),
                             kWaitMs);
    settle();
    renderToPng(world.app->window(), u"e2e_visit_survey_bus"_s);

    // On a loaded machine the line's SMS text may still load under its HUD.
    QVERIFY2(QTest::qWaitFor([&] { return tap(survey->commitButton()); }, kWaitMs),
             qPrintable(lastError()));
    QTRY_COMPARE_WITH_TIMEOUT(survey->visitInfo().infoId, u"4002"_s, kWaitMs);
    QCOMPARE(world.topScreen(), survey);
    QCOMPARE(survey->visitInfo().countInfo, (QJsonArray{5, 3, 1, 1}));

    // The other two will not come; then the survey closes and says why.
    for (const QString &next : {u"4003"_s, QString()}) {
        world.advance(2000);
        ui::Button *refused = survey->toggleView()->typeButtons().value(1);
        QVERIFY(refused && refused->currentTitle() == u"不参加"_s);
        // A new owner's "参加" SMS text may still be loading under its HUD.
        QVERIFY2(QTest::qWaitFor([&] { return tap(refused); }, kWaitMs), qPrintable(lastError()));
        world.advance(300);
        // The result's SMS text loads under a HUD first.
        QVERIFY2(QTest::qWaitFor([&] { return tap(survey->commitButton()); }, kWaitMs),
                 qPrintable(lastError()));
        if (next.isEmpty())
            break;
        QTRY_COMPARE_WITH_TIMEOUT(survey->visitInfo().infoId, next, kWaitMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(world.topScreen(), static_cast<ui::ViewController *>(hub), kWaitMs);
    QCOMPARE(world.hudText(world.navigation()->view()), u"暂无待回访业主"_s);
    world.advance(2000);

    // His bus on the last day now carries that owner; the first day is as it was.
    auto *bus = new KMBusTransferController;
    world.navigation()->pushViewController(bus, false);
    QTRY_COMPARE_WITH_TIMEOUT(bus->fairItems().size(), 3, kWaitMs);
    chooseBusFairAndDate(world, bus, 0, 2);
    QTRY_COMPARE_WITH_TIMEOUT(busOwnerIds(bus), QStringList{u"1001"_s}, kWaitMs);
    chooseBusFairAndDate(world, bus, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(busOwnerIds(bus), (QStringList{u"1001"_s, u"1002"_s}), kWaitMs);
    // The summer expo, its second day.
    chooseBusFairAndDate(world, bus, 1, 1);
    QTRY_COMPARE_WITH_TIMEOUT(busOwnerIds(bus), (QStringList{u"1009"_s, u"1010"_s}), kWaitMs);
    QVERIFY(bus->tipLabel()->text().endsWith(u"宁波专线：万科城—会展中心"_s));
    settle();
    renderToPng(world.app->window(), u"e2e_bus_summer"_s);
}

// A prize winner's result is recorded, the next winner comes in on the same
// screen, and the recorded one is never handed out again.
void TestVisitHubEndToEnd::prizeWinnerSubmittedAgainstTheSandbox()
{
    SandboxApp session(sandbox());
    AppTestWorld &world = session.world;
    KMDataVisitController *hub = nullptr;
    session.openVisitHub(hub);
    QVERIFY(hub);

    QVERIFY(tap(hub->visitWinningBtn()));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KMVisitWinDataController *>(world.topScreen()), kWaitMs);
    world.advance(500);
    auto *winner = qobject_cast<KMVisitWinDataController *>(world.topScreen());
    QCOMPARE(winner->winInfo().winId, u"W301001"_s);
    settle();
    renderToPng(world.app->window(), u"e2e_visit_winner_first"_s);
    QVERIFY2(tap(winner->resultfield()), qPrintable(lastError()));
    world.advance(300);
    QVERIFY(answerAlert(u"前往领取"_s));
    world.advance(300);
    QCOMPARE(winner->chosenState(), u"2"_s);
    QVERIFY(tap(winner->commitButton()));
    QTRY_COMPARE_WITH_TIMEOUT(winner->winInfo().winId, u"W301002"_s, kWaitMs);
    QCOMPARE(world.topScreen(), winner);
    settle();
    renderToPng(world.app->window(), u"e2e_visit_winner"_s);

    // The last winner, once the toast is gone: afterwards nobody is left.
    world.advance(2000);
    QVERIFY2(tap(winner->resultfield()), qPrintable(lastError()));
    world.advance(300);
    QVERIFY(answerAlert(u"无法接通"_s));
    world.advance(300);
    QVERIFY(tap(winner->commitButton()));
    // The submit spinner shows first; on a slow machine the answer comes
    // well after it, so wait for the answer's text itself.
    QTRY_COMPARE_WITH_TIMEOUT(world.hudText(winner->view()), u"暂无待回访的中奖业主"_s, kWaitMs);
    QVERIFY(!winner->commitButton()->isEnabled());
    world.navigation()->popViewController(false);
    world.advance(2000);
    QVERIFY(tap(hub->visitWinningBtn()));
    QTRY_COMPARE_WITH_TIMEOUT(world.hudText(hub->view()), u"暂无待回访的中奖业主"_s, kWaitMs);
    QCOMPARE(world.topScreen(), hub);
}

QTEST_MAIN(TestVisitHubEndToEnd)
#include "tst_app_visit_hub_e2e.moc"
