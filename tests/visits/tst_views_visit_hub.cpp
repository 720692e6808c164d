/*
 * Tests the data-visit hub screen by driving the whole shell through ShellFixture. The fixture
 * uses a fake ERP transport whose answers are queued per method before the tap that needs them,
 * and simulated time is advanced so requests, HUDs and pushes can settle. The Hub helper launches
 * the shell, answers the expo list, taps the main-menu entry and keeps the controller left on top.
 * Each test then queues answers for the locker, colleague-list or winner method and taps one of
 * the three buttons. It checks the parameters sent, the sheet, HUD or screen that appears, and the
 * navigation depth. initTestCase moves HOME and XDG_DATA_HOME into a temporary directory before
 * any fixture runs.
 */
#include "DrawnPixels.h"
#include "ErpAnswers.h"
#include "ShellFixture.h"

#include "KMDataVisitController.h"
#include "KMUnAttendController.h"
#include "KMVisitSurveyController.h"
#include "KMVisitWinDataController.h"
#include "QVBOptionSelectView.h"
#include "UIView+KMHUD.h"

#include "Alerts.h"
#include "Button.h"
#include "Images.h"
#include "Screen.h"
#include "TextField.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// ERP method names that the fake transport records and answers by; Hub answers kFairs as the hub
// opens, and the tests answer the other four before tapping.
const QString kFairs = u"sorvan.erp.appticket.get_fair"_s;
const QString kOwn = u"sorvan.erp.appvisit.get_locker"_s;
const QString kOther = u"sorvan.erp.appvisit.get_locker_new"_s;
const QString kMembers = u"sorvan.erp.appvisit.getlist_other"_s;
const QString kWinner = u"sorvan.erp.appvisit.get_fair_order_win_user_random_new"_s;

// The first expo's id is given as a number and the second's as text; tests expect mId "31" and
// later fair_id=32, so both forms must come out as the same textual id.
QJsonArray twoFairs()
{
    return QJsonArray{activityJson(31, u"春季家博会"_s), activityJson(u"32"_s, u"秋季家博会"_s)};
}

// Locker payload: the rows go under "data" and the counters under "count"; answerOk wraps it as
// the answer's data.
QJsonObject locker(const QJsonArray &items, const QJsonArray &count)
{
    return QJsonObject{{u"data"_s, items}, {u"count"_s, count}};
}

// Only the first owner carries fair_id and a mobile; surveys are expected to open on it (infoId
// "v1"), so the hub uses the first row.
QJsonArray twoOwners()
{
    return QJsonArray{QJsonObject{{u"id"_s, u"v1"_s},
                                  {u"fair_id"_s, u"31"_s},
                                  {u"contacts_name"_s, u"张三"_s},
                                  {u"contacts_mobile"_s, u"13800000001"_s}},
                      QJsonObject{{u"id"_s, u"v2"_s}, {u"contacts_name"_s, u"李四"_s}}};
}

// Four counters; remainingCounters shows the hub reading index 2 as the unsure count and index 3
// as the absent count, e.g. {0, 0, 2, 5} gives entries with (5) and (2), and surveys receive this
// array unchanged.
const QJsonArray kCount{9, 4, 2, 5};

// Only the first colleague has my_userid, which becomes other_user_id in requests and patchId on
// the hub; picking the second sends visit_other=1 alone.
QJsonArray twoColleagues()
{
    return QJsonArray{
        QJsonObject{{u"id"_s, u"a1"_s}, {u"my_userid"_s, u"u7"_s}, {u"employee_name"_s, u"王五"_s}},
        QJsonObject{{u"id"_s, u"a2"_s}, {u"employee_name"_s, u"赵六"_s}}};
}

// The main menu opens the hub, as a staff member would.
struct Hub
{
    // The default answer is a success with twoFairs; tests about failed or empty expo lists pass
    // their own answer instead.
    explicit Hub(const FakeErpTransport::Answer &fairs = FakeErpTransport::json(
                     {{u"code"_s, 0}, {u"msg"_s, u"成功"_s}, {u"data"_s, twoFairs()}}))
    {
        // The answer is registered before the tap, so the request the hub sends as it opens finds
        // it; after 400 ms the top controller is taken, and it is null if the hub never opened.
        f.launch();
        f.world.erp.answer(kFairs, fairs);
        tapText(u"数据回访"_s);
        f.world.advance(400);
        screen = f.top<KMDataVisitController>();
    }
    // "key=value" of every parameter but the method, sorted, per call.
    QStringList sent(const QString &method) const
    {
        // Each recorded call becomes one string, e.g. params method, visit_result=3 and fair_id=31
        // give "fair_id=31&visit_result=3"; sorting makes the result independent of the order in
        // which parameters were added.
        QStringList calls;
        for (const RecordedErpCall &call : f.world.erp.callsTo(method)) {
            QStringList keys;
            for (const auto &[key, value] : call.params.pairs) {
                if (key != u"method"_s)
                    keys << key + u'=' + value;
            }
            keys.sort();
            calls << keys.join(u'&');
        }
        return calls;
    }
    // A failing QVERIFY here returns only from this helper, but the failure is still recorded for
    // the running test.
    void tapButton(ui::Button *button, qint64 ms = 400)
    {
        QVERIFY(tap(button));
        f.world.advance(ms);
    }
    // Returns an empty list when no alert or a non-sheet alert is current, so tests compare with
    // an empty list to mean "no sheet".
    QStringList sheet() const
    {
        auto *sheet = qobject_cast<ui::ActionSheet *>(currentAlert());
        return sheet ? sheet->buttonTitles() : QStringList();
    }
    // Answers the current alert by its button title and prints that title if no such button
    // exists, then waits for what the choice triggers.
    void choose(const QString &title)
    {
        QVERIFY2(answerAlert(title), qPrintable(title));
        f.world.advance(400);
    }
    // Empty when no HUD is showing; tests compare against QString() for that.
    QString hud() const { return f.world.hudText(screen->view()); }
    QString hudImage() const { return f.world.hudImage(screen->view()); }
    // Size of the navigation stack: 2 is the hub above the main menu, 3 means one screen was
    // pushed over the hub.
    int depth() const { return int(f.world.navigation()->viewControllers().size()); }
    // The colleague list answered and the sheet of names shown.
    void openColleagues()
    {
        // The colleague list is answered before the tap, so this leaves the sheet of names showing
        // for a following choose().
        f.world.erp.answerOk(kMembers, QJsonObject{{u"rows"_s, twoColleagues()}});
        tapButton(screen->visitOtherBtn());
    }

    ShellFixture f;
    // QPointer, so a controller that has been destroyed reads as null instead of dangling.
    QPointer<KMDataVisitController> screen;
};

} // namespace

class TestVisitHub : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensWithTheFirstExpo();
    void pickingAnotherExpoChangesWhatIsSent();
    void expoNameEndsBeforeTheArrow_data();
    void expoNameEndsBeforeTheArrow();
    void withoutExposNothingIsAsked_data();
    void withoutExposNothingIsAsked();
    void ownDataOpensTheSurvey();
    void colleagueDataOpensTheSurvey_data();
    void colleagueDataOpensTheSurvey();
    void noColleague();
    void remainingCounters_data();
    void remainingCounters();
    void unsurePass_data();
    void unsurePass();
    void absentOwnersOpenTheirList();
    void handOutTappedTwiceAsksOnce_data();
    void handOutTappedTwiceAsksOnce();
    void secondButtonWhileAskingOpensOneScreen_data();
    void secondButtonWhileAskingOpensOneScreen();
    void winner_data();
    void winner();
    void failures_data();
    void failures();

private:
    // Lives for the whole test run so the redirected HOME stays valid; the directory is removed
    // when the test object is destroyed.
    QTemporaryDir m_home;
};

void TestVisitHub::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before any fixture launches, so whatever the app stores under these locations lands in
    // the temporary directory.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + u"/.local/share"_s).toUtf8());
}

void TestVisitHub::opensWithTheFirstExpo()
{
    // Built by hand rather than through Hub so the expo list can be given a 500 ms delay and the
    // loading HUD observed.
    ShellFixture f;
    f.launch();
    f.world.erp.answer(
        kFairs, FakeErpTransport::json(QJsonObject{{u"code"_s, 0}, {u"data"_s, twoFairs()}}, 500));
    QVERIFY(tapText(u"数据回访"_s));
    // After 400 ms the 500 ms answer is still pending, so the loading HUD must be up; 200 ms later
    // (600 in all) the answer has arrived and the HUD is gone.
    f.world.advance(400);
    auto *hub = f.top<KMDataVisitController>();
    QVERIFY(hub);
    QCOMPARE(f.world.hudText(hub->view()), u"获取活动数据……"_s);
    f.world.advance(200);
    QVERIFY(!currentHUD(hub->view()));

    // The plain expo list: neither "get_all" nor "limit_num".
    const RecordedErpCall call = f.world.erp.callsTo(kFairs).constLast();
    QVERIFY(!call.hasParam(u"get_all"_s));
    QVERIFY(!call.hasParam(u"limit_num"_s));
    QCOMPARE(hub->activityField()->text(), u"春季家博会"_s);
    QCOMPARE(hub->selectedActivity()->mId, u"31"_s);
    // The expo's name keeps the inner margin of the field's rounded border.
    const int textLeft = drawnTextLeft(hub->activityField());
    QVERIFY2(textLeft >= 7 && textLeft <= 12, qPrintable(u"drawn %1 px in"_s.arg(textLeft)));
    QCOMPARE(hub->visitOwnBtn()->currentTitle(), u"回访自己数据"_s);
    QCOMPARE(hub->visitOtherBtn()->currentTitle(), u"回访他人数据"_s);
    QCOMPARE(hub->visitWinningBtn()->currentTitle(), u"回访中奖数据"_s);
    // The three buttons stack up from the bottom, 15 points apart.
    const qreal bottom = hub->view()->bounds().height();
    QCOMPARE(hub->visitWinningBtn()->frame().bottom(), bottom - 15);
    QCOMPARE(hub->visitOtherBtn()->frame().bottom(), hub->visitWinningBtn()->frame().top() - 15);
    QCOMPARE(hub->visitOwnBtn()->frame().bottom(), hub->visitOtherBtn()->frame().top() - 15);
}

void TestVisitHub::pickingAnotherExpoChangesWhatIsSent()
{
    Hub h;
    // Calls counted before choosing, because picking an expo must send nothing by itself.
    const qsizetype callsBefore = h.f.world.erp.calls().size();
    QVERIFY(tap(h.screen->activityField()));
    h.f.world.advance(400);
    // A tap on the field opens the pop-up list rather than starting to edit the text.
    QVERIFY(!h.screen->activityField()->isEditing());
    QVBOptionSelectView *popup = h.screen->activityListView();
    QVERIFY(popup && popup->isShowing());
    ui::TableView *options = popup;
    QCOMPARE(options->numberOfRows(0), 2);
    QCOMPARE(options->cellForRow({0, 0})->textLabel()->text(), u"春季家博会"_s);
    QCOMPARE(options->cellForRow({0, 1})->textLabel()->text(), u"秋季家博会"_s);

    QVERIFY(tap(options->cellForRow({0, 1})));
    h.f.world.advance(400);
    QVERIFY(!popup->isShowing());
    QCOMPARE(h.screen->activityField()->text(), u"秋季家博会"_s);
    // The count is unchanged, so the choice stayed local to the hub.
    QCOMPARE(h.f.world.erp.calls().size(), callsBefore);

    // An empty locker is enough here: the test only checks that the own button now sends the
    // second expo's id.
    h.f.world.erp.answerOk(kOwn, locker({}, {0, 0, 0, 0}));
    h.tapButton(h.screen->visitOwnBtn());
    QCOMPARE(h.sent(kOwn), QStringList{u"fair_id=32"_s});
}

void TestVisitHub::expoNameEndsBeforeTheArrow_data()
{
    // Each row gives a name and whether the field should show it whole or cut with "…".
    QTest::addColumn<QString>("name");
    // Whether the name is made longer until, set whole, it would reach under the arrow.
    QTest::addColumn<bool>("toTheArrow");
    QTest::addColumn<bool>("whole");
    // Short names fit; a name grown until it reaches the arrow, or one wider than the field, must
    // be cut.
    QTest::newRow("short") << u"秋季家博会"_s << false << true;
    QTest::newRow("ending under the arrow") << u"2026秋季杭州"_s << true << false;
    QTest::newRow("wider than the field")
        << u"2026秋季杭州国际家居建材博览会暨家装节暨婚庆博览会"_s << false << false;
}

// What the field draws, the "…" of a name too long included, ends before
// its arrow: the first expo as the list brings it, then another one chosen.
void TestVisitHub::expoNameEndsBeforeTheArrow()
{
    QFETCH(QString, name);
    QFETCH(bool, toTheArrow);
    QFETCH(bool, whole);
    ui::TextField probe;
    const QFontMetricsF metrics(probe.font());
    // The field spans the screen less 15 pt on either side; the arrow's box
    // at its right is 15 pt wider than the arrow; the text starts 7 pt in,
    // the inner margin of the field's rounded border.
    const qreal arrowBox =
        ui::Images::named(u"KM_MyCustomer_Arrow_Normal"_s).deviceIndependentSize().width() + 15;
    // Grows the name one character at a time until, set whole, it would pass the arrow's left
    // edge: if the screen were 375 pt and arrowBox 30 pt, it stops once 7 + advance exceeds 375 −
    // 30 − 30 = 315.
    while (toTheArrow && 7 + metrics.horizontalAdvance(name) <= ui::Screen::width() - 30 - arrowBox)
        name += u'会';
    const QJsonArray fairs{activityJson(31, name), activityJson(32, u"春季家博会"_s)};
    Hub h(FakeErpTransport::json({{u"code"_s, 0}, {u"msg"_s, u"成功"_s}, {u"data"_s, fairs}}));
    ui::TextField *field = h.screen->activityField();
    // Returns an empty string when the field passes and a description of the first problem
    // otherwise; metrics is captured by reference and outlives every call.
    const auto check = [field, &metrics](const QString &expected, bool expectWhole) -> QString {
        ui::View *arrow = findByImageName(u"KM_MyCustomer_Arrow_Normal"_s, field);
        if (!arrow)
            return u"no arrow"_s;
        // The arrow's left edge in field coordinates is the limit the drawn text must not pass.
        const qreal arrowLeft = arrow->mapTo(field, QPoint()).x();
        QLineEdit *editor = field->editor();
        // A line edit draws its text 2 pt inside its text margins.
        const QRect area = editor->contentsRect().marginsRemoved(editor->textMargins());
        // The drawn text's left edge, found from the editor's contents rect less its text margins,
        // plus the 2 pt a line edit adds.
        const qreal textLeft = editor->mapTo(field, area.topLeft()).x() + 2;
        const QString shown = field->displayedText();
        const qreal textRight = textLeft + metrics.horizontalAdvance(shown);
        if (field->text() != expected)
            return u"the field holds %1"_s.arg(field->text());
        // When expected whole, the displayed text must equal the name; otherwise it must differ
        // and end with "…".
        if ((shown == expected) != expectWhole || (!expectWhole && !shown.endsWith(u'…')))
            return u"%1 shown for %2"_s.arg(shown, expected);
        if (textRight > arrowLeft)
            return u"%1 runs to %2, under the arrow at %3"_s.arg(shown).arg(textRight).arg(
                arrowLeft);
        return {};
    };
    QString problem = check(name, whole);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Chosen in the pop-up, back and forth.
    for (int row : {1, 0}) {
        QVERIFY(tap(h.screen->activityField()));
        h.f.world.advance(400);
        QVBOptionSelectView *popup = h.screen->activityListView();
        QVERIFY(popup && popup->isShowing());
        QVERIFY(tap(static_cast<ui::TableView *>(popup)->cellForRow({0, row})));
        h.f.world.advance(400);
    }
    problem = check(name, whole);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestVisitHub::withoutExposNothingIsAsked_data()
{
    // Each row pairs the expo-list answer with the toast the hub should show for it.
    QTest::addColumn<FakeErpTransport::Answer>("answer");
    QTest::addColumn<QString>("toast");
    const auto json = [](const QJsonObject &object) { return FakeErpTransport::json(object); };
    // A refusal shows the server's msg; an empty msg falls back to a generic text, a transport
    // timeout shows the timeout text, and an empty list shows no toast at all.
    QTest::newRow("refused") << json({{u"code"_s, 1}, {u"msg"_s, u"无权限"_s}}) << "无权限";
    QTest::newRow("refused without a message")
        << json({{u"code"_s, 1}, {u"msg"_s, u""_s}}) << "请求失败，请稍后重试";
    FakeErpTransport::Answer timeout;
    timeout.transportError = QNetworkReply::TimeoutError;
    QTest::newRow("no answer") << timeout << "请求超时，请稍后重试";
    QTest::newRow("no expo") << json({{u"code"_s, 0}, {u"data"_s, QJsonArray()}}) << "";
}

void TestVisitHub::withoutExposNothingIsAsked()
{
    QFETCH(FakeErpTransport::Answer, answer);
    QFETCH(QString, toast);
    Hub h(answer);
    QVERIFY(h.screen);
    QCOMPARE(h.hud(), toast);
    QVERIFY(!h.screen->selectedActivity());

    // Time is advanced past the toast and the recorded calls are cleared, so only calls caused by
    // the taps below are counted.
    h.f.world.advance(1500);
    h.f.world.erp.clearCalls();
    for (ui::Button *button :
         {h.screen->visitOwnBtn(), h.screen->visitOtherBtn(), h.screen->visitWinningBtn()})
        h.tapButton(button);
    QVERIFY(tap(h.screen->activityField()));
    h.f.world.advance(400);
    // With no expo selected, no pop-up is created, no button sends anything and nothing is pushed
    // (depth stays 2).
    QVERIFY(!h.screen->activityListView());
    QVERIFY(h.f.world.erp.calls().isEmpty());
    QCOMPARE(h.depth(), 2);
}

// Own data opens the survey on the first row, not in unsure mode, with no colleague attached.
void TestVisitHub::ownDataOpensTheSurvey()
{
    Hub h;
    h.f.world.erp.answerOk(kOwn, locker(twoOwners(), kCount));
    h.tapButton(h.screen->visitOwnBtn());
    QCOMPARE(h.sent(kOwn), QStringList{u"fair_id=31"_s});
    auto *survey = h.f.top<KMVisitSurveyController>();
    QVERIFY(survey);
    QCOMPARE(survey->visitInfo().infoId, u"v1"_s);
    QCOMPARE(survey->visitInfo().contactName, u"张三"_s);
    QCOMPARE(survey->visitInfo().countInfo, kCount);
    QVERIFY(!survey->isUnSure());
    QVERIFY(!survey->otherMember());
}

void TestVisitHub::colleagueDataOpensTheSurvey_data()
{
    QTest::addColumn<QString>("colleague");
    QTest::addColumn<QString>("keys");
    QTest::newRow("with id") << "王五"
                             << "fair_id=31&other_user_id=u7&visit_other=1";
    // A record without its id still asks for a colleague's data.
    QTest::newRow("without id") << "赵六"
                                << "fair_id=31&visit_other=1";
}

void TestVisitHub::colleagueDataOpensTheSurvey()
{
    QFETCH(QString, colleague);
    QFETCH(QString, keys);
    Hub h;
    // The 300 ms delay keeps the loading HUD visible at 100 ms; by 500 ms the list has arrived and
    // the HUD is gone.
    h.f.world.erp.setDelay(kMembers, 300);
    h.f.world.erp.answerOk(kMembers, QJsonObject{{u"rows"_s, twoColleagues()}});
    QVERIFY(tap(h.screen->visitOtherBtn()));
    h.f.world.advance(100);
    QCOMPARE(h.hud(), u"获取回访人员列表"_s);
    h.f.world.advance(400);
    QCOMPARE(h.hud(), QString());
    QCOMPARE(h.sent(kMembers), QStringList{u"fair_id=31"_s});
    // The sheet lists names in row order, followed by the cancel button.
    QCOMPARE(h.sheet(), (QStringList{u"王五"_s, u"赵六"_s, u"取消"_s}));

    h.f.world.erp.answerOk(kOther, locker(twoOwners(), kCount));
    h.choose(colleague);
    QCOMPARE(h.sent(kOther), QStringList{keys});
    // Choosing a colleague asks kOther and never kOwn.
    QCOMPARE(h.f.world.erp.callCount(kOwn), 0);
    auto *survey = h.f.top<KMVisitSurveyController>();
    QVERIFY(survey);
    QCOMPARE(survey->visitInfo().infoId, u"v1"_s);
    QCOMPARE(survey->visitInfo().countInfo, kCount);
    QVERIFY(!survey->isUnSure());
    QVERIFY(survey->otherMember());
    QCOMPARE(survey->otherMember()->mermberName, colleague);
}

// An empty colleague list ends in a success-style HUD instead of an empty sheet.
void TestVisitHub::noColleague()
{
    Hub h;
    h.f.world.erp.answerOk(kMembers, QJsonObject{{u"rows"_s, QJsonArray()}});
    h.tapButton(h.screen->visitOtherBtn());
    QCOMPARE(h.hud(), u"无可回访他人数据"_s);
    QCOMPARE(h.hudImage(), u"icon_hud_success"_s);
    QVERIFY(!currentAlert());
}

void TestVisitHub::remainingCounters_data()
{
    QTest::addColumn<bool>("own");
    QTest::addColumn<QJsonArray>("count");
    QTest::addColumn<QStringList>("sheet"); // empty: none, the server's message instead
    const QStringList none;
    // Own data offers both the absent (index 3) and unsure (index 2) entries; colleague data
    // offers only unsure; counters sent as text are read like numbers.
    QTest::newRow("own: both") << true << QJsonArray{0, 0, 2, 5}
                               << QStringList{u"不参加业主（5）"_s, u"不确定业主（2）"_s,
                                              u"取消"_s};
    QTest::newRow("colleague: both")
        << false << QJsonArray{0, 0, 2, 5} << QStringList{u"不确定业主（2）"_s, u"取消"_s};
    QTest::newRow("own: counters as texts") << true << QJsonArray{u"0"_s, u"0"_s, u"0"_s, u"7"_s}
                                            << QStringList{u"不参加业主（7）"_s, u"取消"_s};
    // No sheet when the only usable count is one the mode does not offer, when both counts are
    // zero, or when fewer than four counters arrive.
    QTest::newRow("colleague: absent only") << false << QJsonArray{0, 0, 0, 5} << none;
    QTest::newRow("own: nothing left") << true << QJsonArray{3, 3, 0, 0} << none;
    QTest::newRow("own: three counters") << true << QJsonArray{0, 0, 2} << none;
    QTest::newRow("own: no counters") << true << QJsonArray() << none;
}

void TestVisitHub::remainingCounters()
{
    QFETCH(bool, own);
    QFETCH(QJsonArray, count);
    QFETCH(QStringList, sheet);
    Hub h;
    // The third argument is the server message, shown as the toast whenever no sheet appears.
    h.f.world.erp.answerOk(own ? kOwn : kOther, locker({}, count), u"暂无可回访数据"_s);
    if (own) {
        h.tapButton(h.screen->visitOwnBtn());
    } else {
        h.openColleagues();
        h.choose(u"王五"_s);
    }
    // Empty data never pushes a screen, whatever the counters say.
    QCOMPARE(h.depth(), 2);
    QCOMPARE(h.sheet(), sheet);
    QCOMPARE(h.hud(), sheet.isEmpty() ? u"暂无可回访数据"_s : QString());
}

void TestVisitHub::unsurePass_data()
{
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("ownersLeft");
    QTest::newRow("own") << true << true;
    QTest::newRow("colleague") << false << true;
    QTest::newRow("own, all done") << true << false;
    QTest::newRow("colleague, all done") << false << false;
}

void TestVisitHub::unsurePass()
{
    QFETCH(bool, own);
    QFETCH(bool, ownersLeft);
    Hub h;
    const QString method = own ? kOwn : kOther;
    // once() serves only the first call, with the counters that produce the sheet; the later
    // answerOk serves the unsure pass that follows.
    h.f.world.erp.once(
        method, FakeErpTransport::json({{u"code"_s, 0}, {u"data"_s, locker({}, {0, 0, 2, 5})}}));
    h.f.world.erp.answerOk(method, locker(ownersLeft ? twoOwners() : QJsonArray(), kCount));
    if (own) {
        h.tapButton(h.screen->visitOwnBtn());
    } else {
        h.openColleagues();
        h.choose(u"王五"_s);
        // While a colleague is chosen, the hub keeps their my_userid as patchId.
        QCOMPARE(h.screen->currenMember()->patchId, u"u7"_s);
    }
    h.choose(u"不确定业主（2）"_s);

    // The unsure pass resends the same method with the same parameters plus visit_result=3.
    QCOMPARE(h.sent(method).constLast(),
             own ? u"fair_id=31&visit_result=3"_s
                 : u"fair_id=31&other_user_id=u7&visit_other=1&visit_result=3"_s);
    // The chosen colleague is cleared once the unsure pass has answered, whatever its result.
    QVERIFY(!h.screen->currenMember());
    // When the unsure pass returns no rows, nothing is pushed and a success-style completion HUD
    // is shown instead.
    if (!ownersLeft) {
        QCOMPARE(h.depth(), 2);
        QCOMPARE(h.hud(), u"已完成回访"_s);
        QCOMPARE(h.hudImage(), u"icon_hud_success"_s);
        return;
    }
    auto *survey = h.f.top<KMVisitSurveyController>();
    QVERIFY(survey);
    QVERIFY(survey->isUnSure());
    QCOMPARE(survey->visitInfo().countInfo, kCount);
    QCOMPARE(bool(survey->otherMember()), !own);
    if (!own)
        QCOMPARE(survey->otherMember()->patchId, u"u7"_s);
}

void TestVisitHub::absentOwnersOpenTheirList()
{
    Hub h;
    h.f.world.erp.answerOk(kOwn, locker({}, {0, 0, 0, 5}));
    // The absent list's own request is answered with an empty object so its screen can open.
    h.f.world.erp.answerOk(u"sorvan.erp.appvisit.getlist_no_come"_s, QJsonObject{});
    h.tapButton(h.screen->visitOwnBtn());
    h.choose(u"不参加业主（5）"_s);
    auto *absent = h.f.top<KMUnAttendController>();
    QVERIFY(absent);
    // The absent list receives the selected expo's id as text.
    QCOMPARE(absent->fairId(), u"31"_s);
}

void TestVisitHub::handOutTappedTwiceAsksOnce_data()
{
    // The repeated action is the own button, the unsure sheet entry or the winner button.
    QTest::addColumn<QString>("which");
    QTest::newRow("own") << "own";
    QTest::newRow("unsure") << "unsure";
    QTest::newRow("winner") << "winner";
}

void TestVisitHub::handOutTappedTwiceAsksOnce()
{
    QFETCH(QString, which);
    Hub h;
    const bool winner = which == u"winner"_s;
    const QString method = winner ? kWinner : kOwn;
    ui::Button *button = winner ? h.screen->visitWinningBtn() : h.screen->visitOwnBtn();
    // Counters {0, 0, 2, 0} make the first tap show a sheet with only the unsure entry, which is
    // then chosen twice.
    if (which == u"unsure"_s) {
        h.f.world.erp.once(
            kOwn, FakeErpTransport::json({{u"code"_s, 0}, {u"data"_s, locker({}, {0, 0, 2, 0})}}));
        h.tapButton(button);
    }
    // The 1000 ms delay keeps the first request pending while the second tap arrives.
    h.f.world.erp.setDelay(method, 1000);
    h.f.world.erp.answerOk(kOwn, locker(twoOwners(), kCount));
    h.f.world.erp.answerOk(kWinner, QJsonObject{{u"win_id"_s, u"w1"_s}, {u"id"_s, u"9"_s}});
    // Counted after any setup calls, so exactly one more is allowed.
    const int before = h.f.world.erp.callCount(method);
    // The unsure pass is still asking when the own button is tapped.
    if (which == u"unsure"_s)
        h.choose(u"不确定业主（2）"_s);
    else
        h.tapButton(button, 100);
    if (winner) {
        // Disabled while it asks; the handler itself refuses as well.
        QVERIFY(!button->isEnabled());
        // Calling the handler directly gets past the disabled button, checking that the handler
        // refuses a second request too.
        h.screen->visitWinningHandle();
    } else {
        h.tapButton(button, 100);
    }
    // After 1500 ms the delayed answer is in: one extra call, one pushed screen (depth 3), and a
    // survey only in the own and unsure rows.
    h.f.world.advance(1500);
    QCOMPARE(h.f.world.erp.callCount(method), before + 1);
    QCOMPARE(h.depth(), 3);
    if (auto *survey = h.f.top<KMVisitSurveyController>())
        QCOMPARE(survey->isUnSure(), which == u"unsure"_s);
    // The button is enabled again once the request has finished.
    QVERIFY(button->isEnabled());
}

void TestVisitHub::secondButtonWhileAskingOpensOneScreen_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("own, then winner") << "回访自己数据"
                                      << "回访中奖数据";
    QTest::newRow("winner, then own") << "回访中奖数据"
                                      << "回访自己数据";
    QTest::newRow("own, then colleagues") << "回访自己数据"
                                          << "回访他人数据";
    QTest::newRow("winner, then colleagues") << "回访中奖数据"
                                             << "回访他人数据";
}

// On a slow server a second button is tapped before the first one's answer
// has opened its screen: only the first asks, and one screen opens.
void TestVisitHub::secondButtonWhileAskingOpensOneScreen()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    Hub h;
    // Each title maps to the method its button asks first; the colleague button asks for the
    // member list.
    const QHash<QString, QString> methods{
        {u"回访自己数据"_s, kOwn}, {u"回访中奖数据"_s, kWinner}, {u"回访他人数据"_s, kMembers}};
    h.f.world.erp.setDelay(methods.value(first), 1000);
    h.f.world.erp.answerOk(kOwn, locker(twoOwners(), kCount));
    h.f.world.erp.answerOk(kWinner, QJsonObject{{u"win_id"_s, u"w1"_s}, {u"id"_s, u"9"_s}});
    h.f.world.erp.answerOk(kMembers, QJsonObject{{u"rows"_s, twoColleagues()}});
    QVERIFY(tapText(first));
    h.f.world.advance(100);
    // lastError explains why the second title could not be tapped.
    QVERIFY2(tapText(second), qPrintable(lastError()));
    h.f.world.advance(1500);

    // The second button sent nothing, and no sheet or alert appeared on top of the one pushed
    // screen.
    QCOMPARE(h.f.world.erp.callCount(methods.value(first)), 1);
    QCOMPARE(h.f.world.erp.callCount(methods.value(second)), 0);
    QCOMPARE(h.depth(), 3);
    if (first == u"回访自己数据"_s)
        QVERIFY(h.f.top<KMVisitSurveyController>());
    else
        QVERIFY(h.f.top<KMVisitWinDataController>());
    QVERIFY(!currentAlert());
    // Once the answer is in, the hub asks again.
    h.f.world.navigation()->popViewController(false);
    h.f.world.advance(400);
    QVERIFY(tapText(second));
    h.f.world.advance(400);
    QCOMPARE(h.f.world.erp.callCount(methods.value(second)), 1);
}

void TestVisitHub::winner_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("toast");
    // A numeric win_id such as 88 must reach the winner screen as the text "88".
    QTest::newRow("a winner") << QJsonObject{{u"code"_s, 0},
                                             {u"msg"_s, u"成功"_s},
                                             {u"data"_s,
                                              QJsonObject{{u"win_id"_s, 88},
                                                          {u"id"_s, u"9"_s},
                                                          {u"contacts_name"_s, u"钱七"_s}}}}
                              << true << "";
    // Empty data, or a win_id that is an empty string, opens nothing, and the server's msg is
    // shown instead.
    QTest::newRow("no winner left") << QJsonObject{{u"code"_s, 0},
                                                   {u"msg"_s, u"中奖客户已全部回访"_s},
                                                   {u"data"_s, QJsonObject{}}}
                                    << false << "中奖客户已全部回访";
    QTest::newRow("empty winner id")
        << QJsonObject{{u"code"_s, 0},
                       {u"msg"_s, u"暂无中奖客户"_s},
                       {u"data"_s, QJsonObject{{u"win_id"_s, u""_s}, {u"id"_s, u"9"_s}}}}
        << false << "暂无中奖客户";
}

void TestVisitHub::winner()
{
    QFETCH(QJsonObject, answer);
    QFETCH(bool, opened);
    QFETCH(QString, toast);
    Hub h;
    h.f.world.erp.answerJson(kWinner, answer);
    h.tapButton(h.screen->visitWinningBtn());
    QCOMPARE(h.sent(kWinner), QStringList{u"fair_id=31"_s});
    // The winner button is enabled again in every row once the answer has been handled.
    QVERIFY(h.screen->visitWinningBtn()->isEnabled());
    auto *win = h.f.top<KMVisitWinDataController>();
    QCOMPARE(bool(win), opened);
    if (opened) {
        QCOMPARE(win->winInfo().winId, u"88"_s);
        QCOMPARE(win->winInfo().contactName, u"钱七"_s);
    } else {
        QCOMPARE(h.hud(), toast);
    }
}

void TestVisitHub::failures_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("msg"); // null: no answer
    QTest::addColumn<QString>("toast");
    // For every method there are three rows: refused with a message, refused with an empty message
    // (generic text) and no answer (timeout text).
    for (const QString &method : {kOwn, kOther, kMembers, kWinner}) {
        QTest::addRow("%s refused", qPrintable(method)) << method << u"数据异常"_s << "数据异常";
        QTest::addRow("%s refused silently", qPrintable(method))
            << method << u""_s << "请求失败，请稍后重试";
        QTest::addRow("%s no answer", qPrintable(method))
            << method << QString() << "请求超时，请稍后重试";
    }
}

void TestVisitHub::failures()
{
    QFETCH(QString, method);
    QFETCH(QString, msg);
    QFETCH(QString, toast);
    Hub h;
    // kOther is asked only after a colleague is chosen, so the member list is answered first; the
    // refusal set up next does not affect that list.
    if (method == kOther)
        h.openColleagues();
    if (msg.isNull())
        h.f.world.erp.failTransport(method);
    else
        h.f.world.erp.refuse(method, 1, msg);
    if (method == kOwn)
        h.tapButton(h.screen->visitOwnBtn());
    else if (method == kOther)
        h.choose(u"王五"_s);
    else if (method == kMembers)
        h.tapButton(h.screen->visitOtherBtn());
    else
        h.tapButton(h.screen->visitWinningBtn());
    // Each failure shows the failure image, pushes nothing, leaves no alert and leaves the winner
    // button enabled.
    QCOMPARE(h.hud(), toast);
    QCOMPARE(h.hudImage(), u"icon_hud_failed"_s);
    QCOMPARE(h.depth(), 2);
    QVERIFY(!currentAlert());
    QVERIFY(h.screen->visitWinningBtn()->isEnabled());

    // The buttons work again afterwards.
    h.f.world.advance(1500);
    h.f.world.erp.answerOk(kOwn, locker(twoOwners(), kCount));
    h.tapButton(h.screen->visitOwnBtn());
    QVERIFY(h.f.top<KMVisitSurveyController>());
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestVisitHub)
#include "tst_views_visit_hub.moc"
