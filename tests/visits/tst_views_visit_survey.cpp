/*
 * Drives the visit survey screen through the taps a staff member makes, then checks what it shows
 * and which ERP calls it sends. SurveyWorld launches the shell, queues answers for the five ERP
 * methods and pushes a KMVisitSurveyController; its helpers tap rows, answer sheets and read back
 * the recorded calls. Each slot builds its own SurveyWorld, so no state carries from one slot to
 * the next. Data-driven slots describe a scenario as step strings that run() replays in order,
 * then compare the sorted key=value parameters of what was sent. Tests advance the fixture's world
 * by explicit milliseconds so that delayed answers, toasts and pushes can play out.
 */
#include "ShellFixture.h"

#include "KMAssignOtherController.h"
#include "KMVisitOptionView.h"
#include "KMVisitResultForms.h"
#include "KMVisitResultToggleView.h"
#include "KMVisitSurveyController.h"
#include "KMVisitUserInfoView.h"
#include "PlaceholderTextView.h"

#include "Alerts.h"
#include "Button.h"
#include "Controls.h"
#include "NavigationController.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// ERP methods the screen calls: saving a result, fetching the next own or colleague's record,
// fetching the SMS text and fetching the bus lines. Tests match recorded calls against these
// names.
const QString kAdd = u"sorvan.erp.appvisit.add"_s;
const QString kOwn = u"sorvan.erp.appvisit.get_locker"_s;
const QString kOther = u"sorvan.erp.appvisit.get_locker_new"_s;
const QString kSms = u"sorvan.erp.appvisit.get_msg_content"_s;
const QString kBus = u"sorvan.erp.appvisit.get_all_pick_car"_s;

// Builds one record in the shape KMVisitItemInfo::fromJson reads. fair_id F9 and visit_num 2 are
// fixed, so withCommon can expect them in every save. contacts_id is derived from the id, so V2
// gives CV2. The two fair_time_data values become the 参加时间 choices.
QJsonObject owner(const QString &id, const QString &name)
{
    return {{u"id"_s, id},
            {u"fair_id"_s, u"F9"_s},
            {u"contacts_id"_s, u"C"_s + id},
            {u"visit_num"_s, 2},
            {u"send_time"_s, 1714521600},
            {u"contacts_name"_s, name},
            {u"contacts_mobile"_s, u"13812345678"_s},
            {u"ticket_type_name"_s, u"普通票"_s},
            {u"fair_time_data"_s, QJsonArray{QJsonObject{{u"value"_s, u"5月1日"_s}},
                                             QJsonObject{{u"value"_s, u"5月2日"_s}}}}};
}

// Wraps records as a next-owner answer, holding the data list and a count array. An empty items
// list is how lastOwnerOrFailureCloses signals that no one is left.
QJsonObject locker(const QJsonArray &items, const QJsonArray &count = {0, 0, 1, 2})
{
    return {{u"data"_s, items}, {u"count"_s, count}};
}

// Colleague passed to setOtherMember. Its name appears in the header title. Per nextOwner, a
// non-empty patchId switches the next-owner call to kOther.
KMAssignMember member(const QString &patchId)
{
    KMAssignMember m;
    m.mermberId = u"M1"_s;
    m.patchId = patchId;
    m.mermberName = u"李四"_s;
    return m;
}

// The survey screen pushed over the main screen, as the hub does.
struct SurveyWorld
{
    // Answers are queued after launch() and before the controller exists, so any request the
    // screen makes already finds one. Both next-owner methods answer with V2, so either path
    // refills the screen with the same record.
    explicit SurveyWorld(const std::optional<KMAssignMember> &other = {}, bool unSure = false,
                         const QJsonObject &first = owner(u"V1"_s, u"张三"_s))
    {
        f.launch();
        erp().answerOk(kBus,
                       QJsonArray{QJsonObject{{u"id"_s, u"L1"_s}, {u"pick_name"_s, u"东线"_s}},
                                  QJsonObject{{u"id"_s, u"L2"_s}, {u"pick_name"_s, u"北线"_s}}});
        erp().answerOk(kSms, QJsonArray{u"短信"_s});
        erp().answerOk(kAdd, QJsonObject{});
        erp().answerOk(kOwn, locker({owner(u"V2"_s, u"王五"_s)}), u"下一位"_s);
        erp().answerOk(kOther, locker({owner(u"V2"_s, u"王五"_s)}), u"下一位"_s);
        screen = new KMVisitSurveyController(KMVisitItemInfo::fromJson(first), unSure);
        screen->setOtherMember(other);
        f.world.navigation()->pushViewController(screen, false);
        f.world.advance(400);
    }
    FakeErpTransport &erp() { return f.world.erp; }
    void advance() { f.world.advance(100); }
    KMVisitAttendView *attend() { return screen->attendView(); }
    // Finds the first KMVisitOptionView under the screen's view whose title matches. It returns
    // null when none matches, and choose() reports that as failure.
    KMVisitOptionView *row(const QString &title)
    {
        return qobject_cast<KMVisitOptionView *>(findFirst(
            [&](ui::View *v) {
                auto *row = qobject_cast<KMVisitOptionView *>(v);
                return row && row->title() == title;
            },
            screen->view()));
    }
    // Taps the row's box and picks the choice in its sheet.
    bool choose(const QString &rowTitle, const QString &choice)
    {
        // Fails without going further when the row is missing or the tap does not land. advance()
        // gives the sheet time to appear before answerAlert picks a button by its title.
        KMVisitOptionView *option = row(rowTitle);
        if (!option || !tap(option->optionBox()))
            return false;
        advance();
        return answerAlert(choice);
    }
    // Result buttons are matched by their current title. It returns false when no button carries
    // that title, so a misspelt step fails the QVERIFY2 in run().
    bool tapResult(const QString &title)
    {
        for (ui::Button *button : screen->toggleView()->typeButtons()) {
            if (button->currentTitle() == title) {
                const bool ok = tap(button);
                advance();
                return ok;
            }
        }
        return false;
    }
    // The note editor sits inside the attend and not-sure forms, but the refused form is itself a
    // note view, so the casts are tried in this order. It returns null when the bottom view is
    // none of these.
    KMVisitNoteView *shownNote()
    {
        ui::View *form = screen->currentBottomView();
        if (auto *a = qobject_cast<KMVisitAttendView *>(form))
            return a->noteView();
        if (auto *n = qobject_cast<KMVisitNotSureView *>(form))
            return n->noteView();
        return qobject_cast<KMVisitNoteView *>(form);
    }
    // Steps of a table row: "result:不参加", "row:参加人数=2", "note:text", "sms:off".
    void run(const QStringList &steps)
    {
        for (const QString &step : steps) {
            const QString what = step.section(u':', 0, 0);
            const QString arg = step.section(u':', 1);
            if (what == u"result"_s) {
                QVERIFY2(tapResult(arg), qPrintable(step));
            } else if (what == u"row"_s) {
                QVERIFY2(choose(arg.section(u'=', 0, 0), arg.section(u'=', 1)),
                         qPrintable(step + u' ' + lastError()));
            } else if (what == u"note"_s) {
                QVERIFY(shownNote());
                QVERIFY(pasteText(shownNote()->remarkView(), arg));
            } else if (what == u"sms"_s) {
                QVERIFY(tap(screen->sendMsgSwitch()));
            }
            advance();
        }
    }
    void submit()
    {
        QVERIFY(tap(screen->commitButton()));
        advance();
    }
    // Every parameter but the method, sorted, per call.
    QList<QStringList> sent(const QString &method) const
    {
        QList<QStringList> calls;
        for (const RecordedErpCall &call : f.world.erp.callsTo(method)) {
            QStringList keys;
            for (const auto &[key, value] : call.params.pairs) {
                if (key != u"method"_s)
                    keys << key + u'=' + value;
            }
            keys.sort();
            calls << keys;
        }
        return calls;
    }
    QString hud() const { return f.world.hudText(screen->view()); }
    // Reads the toast on the navigation view, which is still there after the survey screen has
    // been popped.
    QString navHud() const { return f.world.hudText(f.world.navigation()->view()); }

    ShellFixture f;
    // Held in a QPointer, so it reads as null rather than dangling if the popped controller is
    // deleted.
    QPointer<KMVisitSurveyController> screen;
};

// Adds the keys every save of the default owner V1 carries, then sorts to match sent(). is_sms
// defaults to 1 because the switch starts on. For example, withCommon({state=1}, 0) gives
// {fair_id=F9, id=V1, is_sms=0, state=1, visit_num=2}.
QStringList withCommon(QStringList keys, const QString &sms = u"1"_s)
{
    keys << u"fair_id=F9"_s << u"id=V1"_s << u"visit_num=2"_s << u"is_sms="_s + sms;
    keys.sort();
    return keys;
}

} // namespace

class TestVisitSurvey : public QObject
{
    Q_OBJECT

private slots:
    void opensOnTheOwner();
    void submitKeys_data();
    void submitKeys();
    void attendChecks_data();
    void attendChecks();
    void attendTimeChoices_data();
    void attendTimeChoices();
    void nextOwner_data();
    void nextOwner();
    void lastOwnerOrFailureCloses_data();
    void lastOwnerOrFailureCloses();
    void refusedSubmitKeepsInput_data();
    void refusedSubmitKeepsInput();
    void doubleTapSubmitsOnce();
    void smsRequestPerState_data();
    void smsRequestPerState();
    void smsCachedPerKey();
    void lateSmsAnswerForAnotherWayIsNotShown();
    void busLinesFetchedOnceTheyCome();
    void call_data();
    void call();
    void assignButtonOpensTheColleagues();
};

void TestVisitSurvey::opensOnTheOwner()
{
    SurveyWorld w;
    QCOMPARE(w.screen->title(), u"回访调查"_s);
    KMVisitUserInfoView *header = w.screen->visitUserInfoView();
    QCOMPARE(header->titleLabel()->text(), u"正在回访自己的数据"_s);
    QCOMPARE(header->nameLabel()->text(), u"姓名：张三"_s);
    QCOMPARE(header->phoneLabel()->text(), u"手机号：13812345678"_s);
    // The dispatch button is shown and the SMS switch starts on for the staff member's own data.
    QVERIFY(header->dispatchButton()->isVisible());
    QVERIFY(w.screen->sendMsgSwitch()->isOn());
    QCOMPARE(w.screen->currentBottomView(), w.attend());
    // Nothing is asked until a result, the way or the line changes.
    QCOMPARE(w.erp().callCount(kSms), 0);
    QVERIFY(w.attend()->noteView()->smsLabel()->text().isEmpty());
}

// Each row pairs its steps with the full sorted save parameters. Choosing 更多 people sends
// ren_num=5. The bus sends way=5 plus the line's id, and 北线 is L2 in the queued bus answer. Going
// on one's own sends way=6 and no pick_car_id. An untouched not-sure form still sends reason=1.
// note= is sent empty when nothing was typed.
void TestVisitSurvey::submitKeys_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("attend by bus")
        << QStringList{u"row:参加时间=5月2日"_s, u"row:参加人数=2"_s, u"row:交通方式=索凡大巴"_s,
                       u"row:大把路线=北线"_s, u"note:带孩子"_s}
        << withCommon({u"state=2"_s, u"come_time=5月2日"_s, u"ren_num=2"_s, u"way=5"_s,
                       u"pick_car_id=L2"_s, u"note=带孩子"_s});
    QTest::newRow("attend on their own, more people")
        << QStringList{u"row:参加时间=5月1日"_s, u"row:参加人数=更多"_s, u"row:交通方式=自己去"_s}
        << withCommon(
               {u"state=2"_s, u"come_time=5月1日"_s, u"ren_num=5"_s, u"way=6"_s, u"note="_s});
    QTest::newRow("refused, no SMS")
        << QStringList{u"result:不参加"_s, u"note:没时间"_s, u"sms:off"_s}
        << withCommon({u"state=1"_s, u"note=没时间"_s}, u"0"_s);
    QTest::newRow("not sure, untouched reason")
        << QStringList{u"result:不确定"_s} << withCommon({u"state=3"_s, u"reason=1"_s, u"note="_s});
    QTest::newRow("not sure, hung up") << QStringList{u"result:不确定"_s, u"row:回访结果=挂断"_s}
                                       << withCommon({u"state=3"_s, u"reason=4"_s, u"note="_s});
    QTest::newRow("not sure, other") << QStringList{u"result:不确定"_s, u"row:回访结果=其他"_s}
                                     << withCommon({u"state=3"_s, u"reason=5"_s, u"note="_s});
}

void TestVisitSurvey::submitKeys()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, keys);
    SurveyWorld w;
    w.run(steps);
    w.submit();
    // Exactly one save is expected, carrying exactly these keys.
    QCOMPARE(w.sent(kAdd), QList<QStringList>{keys});
}

// Each row leaves out required choices. The first missing one is reported, as the empty row
// showing the time message shows. The bus line is required only when the way is the bus.
void TestVisitSurvey::attendChecks_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << u"请选择参加时间"_s;
    QTest::newRow("no count") << QStringList{u"row:参加时间=5月1日"_s, u"row:交通方式=自己去"_s}
                              << u"请选择参加人数"_s;
    QTest::newRow("no way") << QStringList{u"row:参加时间=5月1日"_s, u"row:参加人数=1"_s}
                            << u"请选择交通方式"_s;
    QTest::newRow("bus without line")
        << QStringList{u"row:参加时间=5月1日"_s, u"row:参加人数=1"_s, u"row:交通方式=索凡大巴"_s}
        << u"请选择大巴路线"_s;
}

void TestVisitSurvey::attendChecks()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, message);
    SurveyWorld w;
    w.run(steps);
    w.submit();
    QCOMPARE(w.hud(), message);
    // A failed check only shows its toast: no save is sent.
    QCOMPARE(w.erp().callCount(kAdd), 0);
}

// Number values become their text. Empty strings, missing or null values and entries that are not
// objects are dropped. A value that is not an array, or that leaves nothing after dropping, opens
// no sheet.
void TestVisitSurvey::attendTimeChoices_data()
{
    QTest::addColumn<QJsonValue>("times");    // "fair_time_data"
    QTest::addColumn<QStringList>("choices"); // empty: no sheet
    const auto value = [](const QJsonValue &v) { return QJsonObject{{u"value"_s, v}}; };
    QTest::newRow("texts") << QJsonValue(QJsonArray{value(u"5月1日"_s), value(u"5月2日"_s)})
                           << QStringList{u"5月1日"_s, u"5月2日"_s};
    QTest::newRow("numbers") << QJsonValue(QJsonArray{value(501), value(u"5月2日"_s)})
                             << QStringList{u"501"_s, u"5月2日"_s};
    QTest::newRow("empty and missing values")
        << QJsonValue(QJsonArray{value(u""_s), QJsonObject{}, value(QJsonValue::Null),
                                 value(u"5月3日"_s), u"5月4日"_s})
        << QStringList{u"5月3日"_s};
    QTest::newRow("nothing to choose")
        << QJsonValue(QJsonArray{value(u""_s), QJsonObject{}}) << QStringList{};
    QTest::newRow("no list") << QJsonValue(u"5月1日"_s) << QStringList{};
}

// "参加时间" offers only choices that can be sent; blank ones would fail the
// check after being picked.
void TestVisitSurvey::attendTimeChoices()
{
    QFETCH(QJsonValue, times);
    QFETCH(QStringList, choices);
    QJsonObject first = owner(u"V1"_s, u"张三"_s);
    first.insert(u"fair_time_data"_s, times);
    SurveyWorld w({}, false, first);
    QVERIFY(tap(w.row(u"参加时间"_s)->optionBox()));
    w.advance();
    // A null cast here means the tap opened no action sheet.
    auto *sheet = qobject_cast<ui::ActionSheet *>(currentAlert());
    if (choices.isEmpty()) {
        QVERIFY(!sheet);
        return;
    }
    QVERIFY(sheet);
    // The sheet lists the usable choices in order, followed by 取消.
    QCOMPARE(sheet->buttonTitles(), choices + QStringList{u"取消"_s});
    QVERIFY(answerAlert(choices.first()));
    w.advance();
    QCOMPARE(w.row(u"参加时间"_s)->optionTitle(), choices.first());
}

// A patchId of "-" runs without a colleague. A colleague with a patch id switches to kOther with
// other_user_id and visit_other=1. A colleague with an empty patch id still uses kOwn, though the
// header names them. An unSure screen adds visit_result=3 to either call.
void TestVisitSurvey::nextOwner_data()
{
    QTest::addColumn<QString>("patchId"); // "-": own data
    QTest::addColumn<bool>("unSure");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("title");
    QTest::newRow("own") << u"-"_s << false << kOwn << QStringList{u"fair_id=F9"_s}
                         << u"正在回访自己的数据"_s;
    QTest::newRow("own, not sure")
        << u"-"_s << true << kOwn << QStringList{u"fair_id=F9"_s, u"visit_result=3"_s}
        << u"正在回访自己的数据"_s;
    QTest::newRow("colleague") << u"U7"_s << false << kOther
                               << QStringList{u"fair_id=F9"_s, u"other_user_id=U7"_s,
                                              u"visit_other=1"_s}
                               << u"正在回访 李四 的数据"_s;
    QTest::newRow("colleague, not sure") << u"U7"_s << true << kOther
                                         << QStringList{u"fair_id=F9"_s, u"other_user_id=U7"_s,
                                                        u"visit_other=1"_s, u"visit_result=3"_s}
                                         << u"正在回访 李四 的数据"_s;
    QTest::newRow("colleague without id")
        << u""_s << false << kOwn << QStringList{u"fair_id=F9"_s} << u"正在回访 李四 的数据"_s;
}

void TestVisitSurvey::nextOwner()
{
    QFETCH(QString, patchId);
    QFETCH(bool, unSure);
    QFETCH(QString, method);
    QFETCH(QStringList, keys);
    QFETCH(QString, title);
    std::optional<KMAssignMember> other;
    if (patchId != u"-"_s)
        other = member(patchId);
    SurveyWorld w(other, unSure);
    QCOMPARE(w.screen->visitUserInfoView()->titleLabel()->text(), title);
    w.run({u"result:不参加"_s, u"note:再联系"_s, u"sms:off"_s});
    w.submit();

    QCOMPARE(w.sent(method), QList<QStringList>{keys});
    // The other next-owner method must not be called at all.
    QCOMPARE(w.erp().callCount(method == kOwn ? kOther : kOwn), 0);
    // The screen stays on top and is refilled in place with V2, keeping the same header title.
    QCOMPARE(w.f.world.navigation()->topViewController(), w.screen.get());
    QCOMPARE(w.screen->visitInfo().infoId, u"V2"_s);
    QCOMPARE(w.screen->visitUserInfoView()->nameLabel()->text(), u"姓名：王五"_s);
    QCOMPARE(w.screen->visitUserInfoView()->titleLabel()->text(), title);
    // The result stays chosen, its form is empty again, the SMS goes out again.
    QCOMPARE(w.screen->toggleView()->currentIndex(), 1);
    QVERIFY(w.screen->refusedView()->remark().isEmpty());
    QVERIFY(w.screen->sendMsgSwitch()->isOn());
    QCOMPARE(w.screen->refusedView()->smsLabel()->text(), u"短信"_s);

    // The next submit records the new owner.
    w.f.world.advance(2000);
    w.submit();
    // There are two saves in total, and the second carries the new owner's id.
    QCOMPARE(w.sent(kAdd).size(), 2);
    QVERIFY(w.sent(kAdd).last().contains(u"id=V2"_s));
}

// An empty next-owner list and a refused next-owner call both close the screen. The toast is the
// server's message, or the generic retry text when a refusal carries none.
void TestVisitSurvey::lastOwnerOrFailureCloses_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("toast");
    QTest::newRow("no one left") << false << u"已无可回访数据"_s << u"已无可回访数据"_s;
    QTest::newRow("refused") << true << u"活动已结束"_s << u"活动已结束"_s;
    QTest::newRow("refused without words") << true << u""_s << u"请求失败，请稍后重试"_s;
}

void TestVisitSurvey::lastOwnerOrFailureCloses()
{
    QFETCH(bool, refused);
    QFETCH(QString, message);
    QFETCH(QString, toast);
    SurveyWorld w;
    if (refused)
        w.erp().refuse(kOwn, 1, message);
    else
        w.erp().answerOk(kOwn, locker({}), message);
    w.run({u"result:不参加"_s});
    w.submit();
    // Lets the pop finish before the navigation stack is checked.
    w.f.world.advance(400);
    QVERIFY(!w.f.world.navigation()->viewControllers().contains(w.screen.get()));
    // The toast is seen on the screen the staff member returns to.
    QCOMPARE(w.navHud(), toast);
}

void TestVisitSurvey::refusedSubmitKeepsInput_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("toast");
    QTest::newRow("server's words") << u"重复提交"_s << u"重复提交"_s;
    QTest::newRow("no words") << u""_s << u"请求失败，请稍后重试"_s;
}

void TestVisitSurvey::refusedSubmitKeepsInput()
{
    QFETCH(QString, message);
    QFETCH(QString, toast);
    SurveyWorld w;
    w.erp().refuse(kAdd, 1, message);
    w.run({u"result:不参加"_s, u"note:改天"_s});
    w.submit();
    QCOMPARE(w.hud(), toast);
    // A refused save does not ask for the next owner, and the typed note stays in the form.
    QCOMPARE(w.erp().callCount(kOwn), 0);
    QCOMPARE(w.screen->refusedView()->remark(), u"改天"_s);

    // With a good answer queued again, the unchanged form can be resubmitted. Only this success
    // asks for the next owner.
    w.erp().answerOk(kAdd, QJsonObject{});
    w.f.world.advance(2000);
    w.submit();
    QCOMPARE(w.erp().callCount(kAdd), 2);
    QCOMPARE(w.erp().callCount(kOwn), 1);
}

void TestVisitSurvey::doubleTapSubmitsOnce()
{
    SurveyWorld w;
    w.run({u"result:不参加"_s});
    // Both answers are delayed 3000 ms. The second commit therefore arrives while the save is
    // pending, and the third while the next-owner request is pending.
    w.erp().setDelay(kAdd, 3000);
    w.erp().setDelay(kOwn, 3000);
    QVERIFY(tap(w.screen->commitButton()));
    // Calls the slot directly, so this attempt does not depend on the button still accepting taps.
    w.screen->commitVisitResult();
    w.f.world.advance(3100);
    // Still waiting for the next owner.
    w.screen->commitVisitResult();
    w.f.world.advance(3100);
    QCOMPARE(w.erp().callCount(kAdd), 1);
    QCOMPARE(w.erp().callCount(kOwn), 1);
    QCOMPARE(w.screen->visitInfo().infoId, u"V2"_s);
    // The next owner can be submitted.
    w.f.world.advance(2000);
    w.submit();
    QCOMPARE(w.erp().callCount(kAdd), 2);
}

// keys holds the expected SMS parameters. form picks the note view that should show the text: 0 is
// attend, 1 is refused and 2 is not sure. A bus way without a line asks nothing, while a chosen
// line adds pick_car_id (东线 is L1).
void TestVisitSurvey::smsRequestPerState_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("keys"); // empty: nothing asked
    QTest::addColumn<int>("form");         // the form the text lands in
    QTest::newRow("refused") << QStringList{u"result:不参加"_s}
                             << QStringList{u"fair_id=F9"_s, u"state=1"_s} << 1;
    QTest::newRow("not sure") << QStringList{u"result:不确定"_s}
                              << QStringList{u"fair_id=F9"_s, u"state=3"_s} << 2;
    QTest::newRow("on their own") << QStringList{u"row:交通方式=自己去"_s}
                                  << QStringList{u"fair_id=F9"_s, u"state=2"_s, u"way=6"_s} << 0;
    QTest::newRow("bus, no line yet")
        << QStringList{u"row:交通方式=索凡大巴"_s} << QStringList{} << 0;
    QTest::newRow("bus line") << QStringList{u"row:交通方式=索凡大巴"_s, u"row:大把路线=东线"_s}
                              << QStringList{u"fair_id=F9"_s, u"pick_car_id=L1"_s, u"state=2"_s,
                                             u"way=5"_s}
                              << 0;
}

void TestVisitSurvey::smsRequestPerState()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, keys);
    QFETCH(int, form);
    SurveyWorld w;
    // Replaces the constructor's SMS answer, so the shown text can be told apart from it.
    w.erp().answerOk(kSms, QJsonArray{u"您好，欢迎参展"_s});
    w.run(steps);
    if (keys.isEmpty()) {
        QCOMPARE(w.erp().callCount(kSms), 0);
        QVERIFY(w.attend()->noteView()->smsLabel()->text().isEmpty());
        return;
    }
    QCOMPARE(w.sent(kSms), QList<QStringList>{keys});
    KMVisitNoteView *target = form == 0   ? w.attend()->noteView()
                              : form == 1 ? w.screen->refusedView()
                                          : w.screen->notSureView()->noteView();
    QCOMPARE(target->smsLabel()->text(), u"您好，欢迎参展"_s);
    // A successful SMS answer shows no toast.
    QCOMPARE(w.hud(), QString());
}

void TestVisitSurvey::smsCachedPerKey()
{
    SurveyWorld w;
    w.erp().answerOk(kSms, QJsonArray{u"不参加短信"_s});
    w.run({u"result:不参加"_s});
    // Makes the following 不确定 request fail, which leaves that form's label empty.
    w.erp().failTransport(kSms);
    w.run({u"result:不确定"_s});
    QCOMPARE(w.erp().callCount(kSms), 2);
    QVERIFY(w.screen->notSureView()->noteView()->smsLabel()->text().isEmpty());

    // Back to "参加" asks nothing; "不参加" comes from the cache.
    w.run({u"result:参加"_s, u"result:不参加"_s});
    // The count stays at 2, so neither the switch back to 参加 nor the return to the cached 不参加 text
    // made a new request.
    QCOMPARE(w.erp().callCount(kSms), 2);
    QCOMPARE(w.screen->refusedView()->smsLabel()->text(), u"不参加短信"_s);

    // The failed key is asked again on its next trigger.
    w.erp().answerOk(kSms, QJsonArray{u"不确定短信"_s});
    w.run({u"result:不确定"_s});
    // A failed key is not cached, so it is requested again.
    QCOMPARE(w.erp().callCount(kSms), 3);
    QCOMPARE(w.screen->notSureView()->noteView()->smsLabel()->text(), u"不确定短信"_s);
}

void TestVisitSurvey::lateSmsAnswerForAnotherWayIsNotShown()
{
    SurveyWorld w;
    w.run({u"row:交通方式=索凡大巴"_s, u"row:大把路线=北线"_s});
    QCOMPARE(w.erp().callCount(kSms), 1);
    // Clears the recorded calls, so the counts below cover only the changes that follow.
    w.erp().clearCalls();
    w.f.world.advance(2000);
    // The rows change while the text for the bus line is still on its way,
    // as when the next owner comes in and the form is cleared.
    FakeErpTransport::Answer slow = FakeErpTransport::json(
        {{u"code"_s, 0}, {u"msg"_s, u""_s}, {u"data"_s, QJsonArray{u"大巴短信"_s}}}, 5000);
    // once() gives one SMS answer delayed 5000 ms. By the counts below, it is used by the request
    // that follows the line change, and the later request for 自己去 gets the prompt answer.
    w.erp().once(kSms, slow);
    w.erp().answerOk(kSms, QJsonArray{u"自己去短信"_s});
    // Sets titles directly rather than through sheets. Each change still triggers its own request.
    w.attend()->busLineView()->setOptionTitle(u"东线"_s);
    w.attend()->trafficView()->setOptionTitle(u"自己去"_s);
    w.advance();
    QCOMPARE(w.erp().callCount(kSms), 2);
    QCOMPARE(w.attend()->noteView()->smsLabel()->text(), u"自己去短信"_s);
    w.f.world.advance(5000);
    // The late bus text does not overwrite the label of the way now chosen.
    QCOMPARE(w.attend()->noteView()->smsLabel()->text(), u"自己去短信"_s);

    // The late text was kept: choosing that line again shows it at once.
    w.attend()->trafficView()->setOptionTitle(u"索凡大巴"_s);
    w.attend()->busLineView()->setOptionTitle(u"东线"_s);
    // No third request is made: the cached late text is shown at once.
    QCOMPARE(w.erp().callCount(kSms), 2);
    QCOMPARE(w.attend()->noteView()->smsLabel()->text(), u"大巴短信"_s);
}

void TestVisitSurvey::busLinesFetchedOnceTheyCome()
{
    SurveyWorld w;
    w.run({u"row:交通方式=索凡大巴"_s});
    QVERIFY(w.attend()->busLineView()->isVisible());
    // Replaces the bus answer queued by SurveyWorld. The single call recorded below shows the
    // lines were not fetched while the screen opened.
    w.erp().refuse(kBus, 1, u"无路线"_s);
    QVERIFY(tap(w.attend()->busLineView()->optionBox()));
    w.advance();
    QCOMPARE(w.sent(kBus), QList<QStringList>{{u"fair_id=F9"_s}});
    // A refused line list opens no sheet and shows no toast.
    QVERIFY(!currentAlert());
    QCOMPARE(w.hud(), QString());

    w.erp().answerOk(kBus,
                     QJsonArray{QJsonObject{{u"id"_s, u"L3"_s}, {u"pick_name"_s, u"西线"_s}}});
    QVERIFY(w.choose(u"大把路线"_s, u"西线"_s));
    w.advance();
    QCOMPARE(w.erp().callCount(kBus), 2);
    QVERIFY(w.choose(u"大把路线"_s, u"西线"_s));
    // Once lines have arrived they are reused, so no further call is made.
    QCOMPARE(w.erp().callCount(kBus), 2);

    // "自己去" hides the line row again.
    w.run({u"row:交通方式=自己去"_s});
    QVERIFY(!w.attend()->busLineView()->isVisible());
}

// Trailing spaces are trimmed before dialling. An empty number dials nothing and shows nothing.
// Numbers with inner spaces or a host part are refused with a toast.
void TestVisitSurvey::call_data()
{
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("url"); // empty: nothing dialled
    QTest::addColumn<QString>("toast");
    QTest::newRow("number") << u"13812345678"_s << u"tel:13812345678"_s << u""_s;
    QTest::newRow("trailing space") << u"13812345678 "_s << u"tel:13812345678"_s << u""_s;
    QTest::newRow("no number") << u""_s << u""_s << u""_s;
    QTest::newRow("not a plain number") << u"138 1234 5678"_s << u""_s << u"无法拨打该号码"_s;
    QTest::newRow("a host") << u"//127.0.0.1/x"_s << u""_s << u"无法拨打该号码"_s;
}

void TestVisitSurvey::call()
{
    QFETCH(QString, mobile);
    QFETCH(QString, url);
    QFETCH(QString, toast);
    QJsonObject item = owner(u"V1"_s, u"张三"_s);
    item.insert(u"contacts_mobile"_s, mobile);
    SurveyWorld w({}, false, item);
    QVERIFY(tap(w.screen->visitUserInfoView()->callButton()));
    w.advance();
    // Lists every URL the screen asked the platform to open.
    const QList<QUrl> dialled = w.f.world.ui.urls().requested();
    if (url.isEmpty())
        QVERIFY(dialled.isEmpty());
    else
        QCOMPARE(dialled, QList<QUrl>{QUrl(url)});
    QCOMPARE(w.hud(), toast);
}

void TestVisitSurvey::assignButtonOpensTheColleagues()
{
    SurveyWorld w;
    // The dispatch button pushes KMAssignOtherController for the record's fair.
    QVERIFY(tap(w.screen->visitUserInfoView()->dispatchButton()));
    w.f.world.advance(400);
    auto *assign = w.f.top<KMAssignOtherController>();
    QVERIFY(assign);
    QCOMPARE(assign->fairId(), u"F9"_s);
}

QTEST_MAIN(TestVisitSurvey)
#include "tst_views_visit_survey.moc"
