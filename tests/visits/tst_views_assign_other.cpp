/*
 * Tests the screen that lists the colleagues helping on an expo, adds one by ID number and deletes
 * one by row, all against the fake ERP transport of a ShellFixture. Most tests build an Assign
 * helper that launches the app, queues a list answer and pushes the screen for fair "31". They
 * then queue answers per ERP method, tap, and advance the world's clock in milliseconds. Answers
 * must be queued before the action that sends their call, and a delay on an answer keeps its HUD
 * visible for a check. Each test checks the HUD text and image, the parameters recorded for each
 * call, and the rows shown.
 */
#include "DrawnPixels.h"
#include "ShellFixture.h"

#include "KMAssignOtherCell.h"
#include "KMAssignOtherController.h"
#include "UIView+KMHUD.h"

#include "Button.h"
#include "Label.h"
#include "TextField.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// The three ERP method names the screen calls; queued answers and recorded calls are both keyed by
// them.
const QString kList = u"sorvan.erp.appvisit.getlist_visit_userid"_s;
const QString kAdd = u"sorvan.erp.appvisit.add_visit_userid"_s;
const QString kDelete = u"sorvan.erp.appvisit.del_visit_userid"_s;

// One colleague row; other_userid and idno are built from the id, so id "3" gives "o3" and
// "10013", while fair_id and my_userid stay fixed.
QJsonObject member(const QString &id, const QString &name)
{
    return QJsonObject{{u"id"_s, id},
                       {u"fair_id"_s, u"31"_s},
                       {u"my_userid"_s, u"u1"_s},
                       {u"other_userid"_s, u"o"_s + id},
                       {u"employee_name"_s, name},
                       {u"idno"_s, u"1001"_s + id}};
}

// The list payload with its rows under "rows", as listsTheColleagues shows inside a full code-0
// answer's "data".
QJsonObject rows(const QJsonArray &members)
{
    return QJsonObject{{u"rows"_s, members}};
}

// Default list: ids 1 and 2, expected on screen in this order.
const QJsonArray kTwo{member(u"1"_s, u"王五"_s), member(u"2"_s, u"赵六"_s)};

// The survey screen opens the list with the expo of the owner on call; here
// it is pushed straight onto a signed-in app.
struct Assign
{
    // The answer is queued after launch and before the push, because the list request goes out
    // once the screen is shown; 400 ms lets that undelayed answer land before the test starts.
    explicit Assign(const QJsonArray &members = kTwo)
    {
        f.launch();
        f.world.erp.answerOk(kList, rows(members));
        f.world.navigation()->pushViewController(screen = new KMAssignOtherController(u"31"_s),
                                                 false);
        f.world.advance(400);
    }
    // Reads each row's label in section 0; a row without a cell reads "?", so it cannot pass for a
    // real name.
    QStringList names() const
    {
        QStringList shown;
        for (int row = 0; row < screen->tableView()->numberOfRows(0); ++row) {
            auto *cell = screen->tableView()->cellForRow({0, row});
            shown << (cell ? cell->textLabel()->text() : u"?"_s);
        }
        return shown;
    }
    // A failed QVERIFY here returns only from this helper; the test goes on but is already marked
    // failed.
    void tapDelete(int row)
    {
        auto *cell = qobject_cast<KMAssignOtherCell *>(screen->tableView()->cellForRow({0, row}));
        QVERIFY(cell);
        QVERIFY(tap(cell->deleteButton()));
        f.world.advance(100);
    }
    // setText bypasses the field's input filtering, so the text is sent as given; 100 ms delivers
    // an undelayed answer but not one delayed 300 ms.
    void add(const QString &idno)
    {
        screen->searchField()->setText(idno);
        QVERIFY(tap(screen->addButton()));
        f.world.advance(100);
    }
    // Ids of every delete call in the order sent, showing which colleague the server was asked to
    // remove.
    QStringList deleted() const
    {
        QStringList ids;
        for (const RecordedErpCall &call : f.world.erp.callsTo(kDelete))
            ids << call.param(u"id"_s);
        return ids;
    }
    QString hud() const { return f.world.hudText(screen->view()); }
    QString hudImage() const { return f.world.hudImage(screen->view()); }

    ShellFixture f;
    QPointer<KMAssignOtherController> screen;
};

} // namespace

class TestAssignOther : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsTheColleagues();
    void addPutsTheColleagueOnTop_data();
    void addPutsTheColleagueOnTop();
    void emptyFieldSendsNothing();
    void idFieldTakesDigitsOnly_data();
    void idFieldTakesDigitsOnly();
    void addWithoutRecordReloads();
    void failedAddKeepsTheField_data();
    void failedAddKeepsTheField();
    void deleteRemovesTheRowTapped();
    void refusedDeleteKeepsTheRow_data();
    void refusedDeleteKeepsTheRow();
    void deleteAfterAReloadRemovesTheRightRow();
    void failedReloadKeepsTheList();
    void olderListAnswerIsDropped();

private:
    // initTestCase points HOME and XDG_DATA_HOME into this directory, so anything the app writes
    // under them lands here and is removed with it.
    QTemporaryDir m_home;
};

void TestAssignOther::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + u"/.local/share"_s).toUtf8());
}

void TestAssignOther::listsTheColleagues()
{
    ShellFixture f;
    f.launch();
    // The list answer is delayed 500 ms: after 100 ms the loading HUD shows, and after 600 ms it
    // is gone.
    f.world.erp.answer(kList,
                       FakeErpTransport::json({{u"code"_s, 0}, {u"data"_s, rows(kTwo)}}, 500));
    auto *screen = new KMAssignOtherController(u"31"_s);
    f.world.navigation()->pushViewController(screen, false);
    f.world.advance(100);
    QCOMPARE(screen->title(), u"分配其他人"_s);
    QCOMPARE(f.world.hudText(screen->view()), u"获取已分配的人员"_s);
    f.world.advance(500);
    QVERIFY(!currentHUD(screen->view()));
    QCOMPARE(f.world.erp.callsTo(kList).constLast().param(u"fair_id"_s), u"31"_s);
    QCOMPARE(screen->members().size(), 2);
    QCOMPARE(screen->members().at(1).mermberId, u"2"_s);
    QCOMPARE(screen->searchField()->placeholder(), u"请输入要搜索的ID号"_s);
    QCOMPARE(screen->searchField()->keyboardType(), ui::KeyboardType::NumberPad);
    // With a 375 px wide view, the add button sits at x 307 and is 60 wide, ending 8 px from the
    // edge; the field runs from x 8 and is 375 - 68 - 15 - 8 = 284 wide, leaving 15 px before the
    // button.
    const qreal width = screen->view()->bounds().width();
    QCOMPARE(screen->addButton()->frame(), QRectF(width - 68, 10, 60, 40));
    QCOMPARE(screen->searchField()->frame(), QRectF(8, 10, width - 68 - 15 - 8, 40));
    // The placeholder keeps the inner margin of the field's rounded border.
    const int textLeft = drawnTextLeft(screen->searchField());
    // drawnTextLeft measures the placeholder from the rendered pixels; the 7–12 px window allows
    // for font rendering.
    QVERIFY2(textLeft >= 7 && textLeft <= 12, qPrintable(u"drawn %1 px in"_s.arg(textLeft)));
    auto *cell = qobject_cast<KMAssignOtherCell *>(screen->tableView()->cellForRow({0, 0}));
    QVERIFY(cell);
    QCOMPARE(cell->textLabel()->text(), u"王五"_s);
    QCOMPARE(cell->deleteButton()->frame().height(), 36.0);
    // The delete button is 36 px high and ends 15 px inside the cell's content view.
    QCOMPARE(cell->deleteButton()->frame().right(), cell->contentView()->bounds().width() - 15);
}

void TestAssignOther::addPutsTheColleagueOnTop_data()
{
    QTest::addColumn<QString>("typed");
    // The blanks row is sent unfiltered because add() sets the text directly.
    QTest::newRow("digits") << "100103";
    // Sent as typed: the server judges the number.
    QTest::newRow("blanks") << "  ";
}

void TestAssignOther::addPutsTheColleagueOnTop()
{
    QFETCH(QString, typed);
    Assign a;
    // The 300 ms delay keeps "提交中" up after add's 100 ms; 400 more ms brings the answer.
    a.f.world.erp.setDelay(kAdd, 300);
    a.f.world.erp.answerOk(kAdd, QJsonObject{{u"one_visit_data"_s, member(u"3"_s, u"孙八"_s)}});
    a.add(typed);
    QCOMPARE(a.hud(), u"提交中"_s);
    a.f.world.advance(400);
    const RecordedErpCall call = a.f.world.erp.callsTo(kAdd).constLast();
    QCOMPARE(call.param(u"fair_id"_s), u"31"_s);
    QCOMPARE(call.param(u"idno"_s), typed);
    // The one_visit_data record goes on top without reloading, so the list has still been called
    // only once.
    QCOMPARE(a.names(), (QStringList{u"孙八"_s, u"王五"_s, u"赵六"_s}));
    QCOMPARE(a.screen->searchField()->text(), QString());
    QVERIFY(!currentHUD(a.screen->view()));
    QCOMPARE(a.f.world.erp.callCount(kList), 1);

    // An older row's delete button still removes the colleague it shows.
    a.f.world.erp.answerOk(kDelete, QJsonObject{{u"ret"_s, 1}});
    // After the insert, row 2 shows 赵六, id 2; the delete call must carry that id.
    a.tapDelete(2);
    QCOMPARE(a.deleted(), QStringList{u"2"_s});
    QCOMPARE(a.names(), (QStringList{u"孙八"_s, u"王五"_s}));
}

void TestAssignOther::emptyFieldSendsNothing()
{
    Assign a;
    // An empty field shows a failure HUD and sends no add call at all.
    a.add(QString());
    QCOMPARE(a.hud(), u"请输入要添加的ID号"_s);
    QCOMPARE(a.hudImage(), u"icon_hud_failed"_s);
    QCOMPARE(a.f.world.erp.callCount(kAdd), 0);
}

void TestAssignOther::idFieldTakesDigitsOnly_data()
{
    // Each row starts editing on "before", feeds "input" by one of three paths, and expects
    // "shown"; the add that follows sends "shown", or nothing when it is empty.
    QTest::addColumn<QString>("before"); // the field's text before, the cursor at its end
    QTest::addColumn<QString>("action"); // "type", "paste" or "commit" (input method)
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");

    QTest::newRow("digits typed") << ""
                                  << "type"
                                  << "100103"
                                  << "100103";
    QTest::newRow("letters and blanks typed among digits") << ""
                                                           << "type"
                                                           << "10a 01B0 3"
                                                           << "100103";
    QTest::newRow("only blanks typed") << ""
                                       << "type"
                                       << "  "
                                       << "";
    QTest::newRow("digits pasted") << "10"
                                   << "paste"
                                   << "0103"
                                   << "100103";
    // As the app's other digits-only fields: a paste is taken whole or not at all.
    QTest::newRow("letters pasted") << "10"
                                    << "paste"
                                    << "abc"
                                    << "10";
    // Digits copied in groups keep the digits.
    QTest::newRow("digits and a blank pasted") << "10"
                                               << "paste"
                                               << "01 03"
                                               << "100103";
    // Full-width digits are not taken as digits, so the paste is refused whole and the field stays
    // empty.
    QTest::newRow("full-width digits pasted") << ""
                                              << "paste"
                                              << "１００１"
                                              << "";
    QTest::newRow("Chinese committed") << "10"
                                       << "commit"
                                       << "一零"
                                       << "10";
}

// The ID number is digits only, whatever the keyboard lets a person enter.
void TestAssignOther::idFieldTakesDigitsOnly()
{
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(QString, input);
    QFETCH(QString, shown);

    Assign a;
    ui::TextField *field = a.screen->searchField();
    field->setText(before);
    // Tapping starts editing so the input goes through the field's own handling, unlike setText.
    QVERIFY2(tap(field), qPrintable(lastError()));
    QVERIFY(field->isEditing());
    if (action == u"type"_s)
        typeText(field, input);
    else if (action == u"paste"_s)
        pasteText(field, input);
    else
        commitText(field, input);
    QCOMPARE(field->text(), shown);

    a.f.world.erp.answerOk(kAdd, QJsonObject{{u"one_visit_data"_s, member(u"3"_s, u"孙八"_s)}});
    QVERIFY(tap(a.screen->addButton()));
    a.f.world.advance(100);
    // An empty field must be refused locally; otherwise the filtered text is exactly the idno
    // sent.
    if (shown.isEmpty()) {
        QCOMPARE(a.hud(), u"请输入要添加的ID号"_s);
        QCOMPARE(a.f.world.erp.callCount(kAdd), 0);
    } else {
        QCOMPARE(a.f.world.erp.callsTo(kAdd).constLast().param(u"idno"_s), shown);
    }
}

void TestAssignOther::addWithoutRecordReloads()
{
    Assign a;
    // An ok answer without a one_visit_data record makes the screen reload the list; the second
    // list answer is queued for it, and its order is kept with no blank row.
    a.f.world.erp.answerOk(kAdd, QJsonObject{});
    a.f.world.erp.answerOk(kList, rows({member(u"1"_s, u"王五"_s), member(u"2"_s, u"赵六"_s),
                                        member(u"3"_s, u"孙八"_s)}));
    a.add(u"100103"_s);
    a.f.world.advance(400);
    QCOMPARE(a.f.world.erp.callCount(kList), 2);
    QCOMPARE(a.names(), (QStringList{u"王五"_s, u"赵六"_s, u"孙八"_s}));
    QVERIFY(!a.names().contains(QString()));
    QCOMPARE(a.screen->searchField()->text(), QString());
}

void TestAssignOther::failedAddKeepsTheField_data()
{
    // A null msg means the transport fails; an empty but non-null msg is a refusal with no text,
    // which falls back to the generic toast.
    QTest::addColumn<QString>("msg"); // null: no answer
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused") << u"该员工不存在"_s << "该员工不存在";
    QTest::newRow("refused silently") << u""_s << "请求失败，请稍后重试";
    QTest::newRow("no answer") << QString() << "请求超时，请稍后重试";
}

void TestAssignOther::failedAddKeepsTheField()
{
    QFETCH(QString, msg);
    QFETCH(QString, toast);
    Assign a;
    if (msg.isNull())
        a.f.world.erp.failTransport(kAdd);
    else
        a.f.world.erp.refuse(kAdd, 1, msg);
    a.add(u"999"_s);
    QCOMPARE(a.hud(), toast);
    QCOMPARE(a.hudImage(), u"icon_hud_failed"_s);
    // The typed ID stays in the field after any failure, and the list is unchanged.
    QCOMPARE(a.screen->searchField()->text(), u"999"_s);
    QCOMPARE(a.names(), (QStringList{u"王五"_s, u"赵六"_s}));
}

void TestAssignOther::deleteRemovesTheRowTapped()
{
    Assign a;
    a.f.world.erp.setDelay(kDelete, 300);
    a.f.world.erp.answerOk(kDelete, QJsonObject{{u"ret"_s, true}});
    a.tapDelete(0);
    QCOMPARE(a.hud(), u"提交中"_s);
    a.f.world.advance(400);
    QCOMPARE(a.deleted(), QStringList{u"1"_s});
    QCOMPARE(a.names(), QStringList{u"赵六"_s});
    QVERIFY(!currentHUD(a.screen->view()));
}

void TestAssignOther::refusedDeleteKeepsTheRow_data()
{
    // Four failures: code 0 whose data.ret is 0, with its msg shown; code 1 with a msg; code 1
    // with an empty msg, shown as the generic text; and a transport timeout.
    QTest::addColumn<FakeErpTransport::Answer>("answer");
    QTest::addColumn<QString>("toast");
    const auto json = [](const QJsonObject &object) { return FakeErpTransport::json(object); };
    QTest::newRow("not deleted") << json({{u"code"_s, 0},
                                          {u"msg"_s, u"删除失败"_s},
                                          {u"data"_s, QJsonObject{{u"ret"_s, 0}}}})
                                 << "删除失败";
    QTest::newRow("refused") << json({{u"code"_s, 1}, {u"msg"_s, u"无权删除"_s}}) << "无权删除";
    QTest::newRow("refused silently")
        << json({{u"code"_s, 1}, {u"msg"_s, u""_s}}) << "请求失败，请稍后重试";
    FakeErpTransport::Answer timeout;
    timeout.transportError = QNetworkReply::TimeoutError;
    QTest::newRow("no answer") << timeout << "请求超时，请稍后重试";
}

void TestAssignOther::refusedDeleteKeepsTheRow()
{
    QFETCH(FakeErpTransport::Answer, answer);
    QFETCH(QString, toast);
    Assign a;
    a.f.world.erp.answer(kDelete, answer);
    a.tapDelete(1);
    QCOMPARE(a.hud(), toast);
    QCOMPARE(a.hudImage(), u"icon_hud_failed"_s);
    QCOMPARE(a.names(), (QStringList{u"王五"_s, u"赵六"_s}));
}

void TestAssignOther::deleteAfterAReloadRemovesTheRightRow()
{
    Assign a;
    // The delete of row 1 (赵六, id 2) is held 1000 ms while a reload brings a new order and a
    // newcomer; when it answers, id 2 was sent and 赵六 is the row gone.
    a.f.world.erp.setDelay(kDelete, 1000);
    a.f.world.erp.answerOk(kDelete, QJsonObject{{u"ret"_s, 1}});
    a.tapDelete(1);
    // Meanwhile the list comes back in another order, with a newcomer.
    a.f.world.erp.answerOk(kList, rows({member(u"4"_s, u"周九"_s), member(u"2"_s, u"赵六"_s),
                                        member(u"1"_s, u"王五"_s)}));
    a.screen->requestForMembers();
    a.f.world.advance(100);
    QCOMPARE(a.names(), (QStringList{u"周九"_s, u"赵六"_s, u"王五"_s}));
    a.f.world.advance(1000);
    QCOMPARE(a.deleted(), QStringList{u"2"_s});
    QCOMPARE(a.names(), (QStringList{u"周九"_s, u"王五"_s}));
}

void TestAssignOther::failedReloadKeepsTheList()
{
    Assign a;
    a.f.world.erp.refuse(kList, 1, u"服务器繁忙"_s);
    // The table is scrolled to its top so the pull gesture can start a refresh.
    a.screen->tableView()->setContentOffset(QPointF(0, 0));
    settle();
    QVERIFY(pullToRefresh(a.screen->tableView()));
    a.f.world.advance(100);
    // The second list call is the refresh; its refusal shows the server's text, ends the refresh
    // and keeps the old rows.
    QCOMPARE(a.f.world.erp.callCount(kList), 2);
    QCOMPARE(a.hud(), u"服务器繁忙"_s);
    QVERIFY(!a.screen->tableView()->isRefreshing());
    QCOMPARE(a.names(), (QStringList{u"王五"_s, u"赵六"_s}));
}

void TestAssignOther::olderListAnswerIsDropped()
{
    Assign a;
    // Each once answer serves a single call: the first request gets 旧 after 800 ms, the second
    // gets 新 after 100 ms.
    a.f.world.erp.once(kList,
                       FakeErpTransport::json(
                           {{u"code"_s, 0}, {u"data"_s, rows({member(u"8"_s, u"旧"_s)})}}, 800));
    a.f.world.erp.once(kList,
                       FakeErpTransport::json(
                           {{u"code"_s, 0}, {u"data"_s, rows({member(u"9"_s, u"新"_s)})}}, 100));
    a.screen->requestForMembers();
    a.screen->requestForMembers();
    // By 1000 ms both replies are in, yet only the newer request's list shows: the older answer,
    // arriving last, is discarded and leaves no HUD.
    a.f.world.advance(1000);
    QCOMPARE(a.f.world.erp.pendingReplies(), 0);
    QCOMPARE(a.names(), QStringList{u"新"_s});
    QVERIFY(!currentHUD(a.screen->view()));
}

QTEST_MAIN(TestAssignOther)
#include "tst_views_assign_other.moc"
