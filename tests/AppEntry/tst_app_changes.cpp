/*
 * Runs each user-confirmed change against a fake ERP. The ERP's answer is held back, the staff
 * member leaves by tapping where the back control sits, and then the answer is let through.
 * ChangeWorld ties a ShellFixture to the back control and to an optional probe of what the screen
 * did afterwards. Each step function drives one screen up to its confirming tap. The data-driven
 * slots fill in the answers, run the steps, tap back, advance fake time and compare a single
 * summary string. Further slots cover sessions that end while an answer is pending, and outcome
 * toasts waiting under a window spinner.
 */
#include "ErpAnswers.h"
#include "ShellFixture.h"

#include "KMAssignOtherCell.h"
#include "KMAssignOtherController.h"
#include "KMCheckTicketResultVC.h"
#include "KMCreateGardenView.h"
#include "KMCustomerInputCell.h"
#include "KMGardenSearchVC.h"
#include "KMLocationChooseVC.h"
#include "KMNewCustomerVC.h"
#include "KMTextInputCell.h"
#include "KMTopSearchView.h"
#include "KMUpdatePwVC.h"
#include "KMVirtualCallController.h"
#include "KMVisitResultForms.h"
#include "KMVisitResultToggleView.h"
#include "KMVisitSurveyController.h"
#include "KMVisitWinDataController.h"
#include "PlaceholderTextView.h"
#include "UIView+KMHUD.h"

#include "KMAccountArchive.h"
#include "KMCheckTicketReq.h"
#include "KMCustomerModels.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"
#include "KMVisitModels.h"

#include "Button.h"
#include "NavigationController.h"
#include "TableView.h"
#include "TextField.h"
#include "UiDriver.h"
#include "Window.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// Longer than any step of a row: the answer comes only when the row lets it.
constexpr qint64 kHoldMs = 60000;

// ERP method names that the fake transport keys answers, delays, call counts and abort counts by;
// each data row's "method" column holds one of them.
const QString kReset = u"sorvan.erp.appticket.reset_pwd"_s;
const QString kCategorize = u"sorvan.erp.scene.tickets_review_categorize"_s;
const QString kVisitAdd = u"sorvan.erp.appvisit.add"_s;
const QString kNextOwner = u"sorvan.erp.appvisit.get_locker"_s;
const QString kWinSet = u"sorvan.erp.appvisit.set_fair_order_win_user_new"_s;
const QString kNextWinner = u"sorvan.erp.appvisit.get_fair_order_win_user_random_new"_s;
const QString kAssignList = u"sorvan.erp.appvisit.getlist_visit_userid"_s;
const QString kAssignAdd = u"sorvan.erp.appvisit.add_visit_userid"_s;
const QString kAssignDelete = u"sorvan.erp.appvisit.del_visit_userid"_s;
const QString kBind = u"sorvan.erp.super.getVirtualNum"_s;
const QString kUnbind = u"sorvan.erp.super.delVirtualNum"_s;
const QString kTicketAdd = u"sorvan.erp.super.add_super_ticket"_s;
const QString kPrepay = u"sorvan.erp.appticket.owner_prepay"_s;
const QString kGardenAdd = u"sorvan.erp.xiaoqu.add"_s;
const QString kGardenSearch = u"sorvan.erp.xiaoqu.get_sel_list"_s;

// A signed-in app, and what one row did on it.
struct ChangeWorld
{
    // Owns the app world and the fake ERP; everything below reaches the app through it.
    ShellFixture f;
    // Found by the step functions before their confirming tap, while the control is still visible;
    // QPointer turns null if the control is deleted, and QVERIFY(w.back) then stops the row.
    QPointer<ui::View> back;
    // What the row's screen goes on to do after the answer, where it tells.
    std::function<QString()> afterAnswer;

    // The fake transport, where each row queues its answers before launch.
    FakeErpTransport &erp() { return f.world.erp; }
    // Pushes without animation, then lets 400 ms of fake time pass so the screen is loaded before
    // the steps look for its controls.
    void push(ui::ViewController *screen)
    {
        f.world.navigation()->pushViewController(screen, false);
        f.world.advance(400);
    }
    // Null when no view carrying that image is in the window.
    ui::View *navigationBack() const
    {
        return findByImageName(u"KM_Navbar_back_normal"_s, f.world.app->window());
    }
    // A toast over the window, else one on the screen shown.
    QString toast() const
    {
        // Checked in order: the window, then the navigation view, then hudText() with no view; the
        // first non-empty text wins and an empty string means no toast anywhere.
        const QString onWindow = f.world.hudText(f.world.app->window());
        if (!onWindow.isEmpty())
            return onWindow;
        const QString onNavigation = f.world.hudText(f.world.navigation()->view());
        return onNavigation.isEmpty() ? f.world.hudText() : onNavigation;
    }
};

// The old-password cell gets the account's current password; the new and confirm cells get the
// same new one, so the confirmation matches.
void fillPassword(KMUpdatePwVC *screen)
{
    for (KMTextInputCell *cell :
         {screen->oldPassCell(), screen->passCell(), screen->surePassCell()})
        QVERIFY(typeText(cell->inputTextView(),
                         cell == screen->oldPassCell() ? AppTestWorld::kPassword : u"Kemo2025b"_s));
}

// The steps of a row up to its confirmed change, with `back` found.
using Steps = void (*)(ChangeWorld &);

// fromType 1 pushes the change screen directly, as the settings screen does. Any other value
// clears the account's stored user info before launch and signs in, so the app itself puts the
// change screen on top. Both paths then pick the screen up with top<KMUpdatePwVC>().
void changePassword(ChangeWorld &w, uint fromType)
{
    if (fromType == 1) {
        w.f.launch();
        // Stores the same password that fillPassword types into the old-password cell.
        kemoUser()->setPassword(AppTestWorld::kPassword);
        auto *screen = new KMUpdatePwVC;
        screen->setFromType(1);
        w.push(screen);
    } else {
        w.f.world.ui.settings().remove(KMUserDefaultsKeyOfUserInfo + u'_' + AppTestWorld::kAccount);
        w.f.launch();
        w.f.world.signInToMain(u"1"_s);
        w.f.world.advance(400);
    }
    auto *screen = w.f.top<KMUpdatePwVC>();
    QVERIFY(screen);
    fillPassword(screen);
    // Taken before "完成" because the test later taps where this control was, whatever covers it by
    // then.
    w.back = w.navigationBack();
    QVERIFY(tapText(u"完成"_s));
}

void changePasswordInSettings(ChangeWorld &w)
{
    changePassword(w, 1);
}

// The sign-in demands the change.
void changePasswordAtSignIn(ChangeWorld &w)
{
    changePassword(w, 0);
}

void categorize(ChangeWorld &w)
{
    // A single category, so the picker that opens from the count row offers a known choice.
    w.erp().answerOk(u"sorvan.erp.scene.blacklist_type"_s,
                     QJsonObject{{u"rows"_s, QJsonObject{{u"1"_s, u"黄牛票"_s}}}});
    w.f.launch();
    KMCheckTicketResultModel checked;
    checked.ticket_num = u"T20180803001"_s;
    checked.ticket_state = u"1"_s;
    checked.gift_num = u"0"_s;
    auto *screen = new KMCheckTicketResultVC;
    screen->setResultModel(checked);
    w.push(screen);
    // Row (0,1) is scrolled in and settled before cellForRow, so the cell is laid out when it is
    // cast and tapped.
    screen->mTableView()->scrollToRow({0, 1}, ui::TableView::ScrollPosition::None, false);
    settle();
    auto *count = qobject_cast<KMCustomerInputCell *>(screen->mTableView()->cellForRow({0, 1}));
    QVERIFY(count && tap(count->actBtn()));
    // A zero-time advance lets the tapped button's picker appear before its "三票" entry is looked
    // for in the window.
    w.f.world.advance(0);
    QVERIFY(tapText(u"三票"_s, w.f.world.app->window()));
    w.f.world.advance(400);
    w.back = w.navigationBack();
    QVERIFY(tapText(u"继续检票"_s, screen->view()));
}

// A visit-list owner record; the id also builds contacts_id, for example "V2" gives "CV2".
QJsonObject visitOwner(const QString &id)
{
    return {{u"id"_s, id},
            {u"fair_id"_s, u"F9"_s},
            {u"contacts_id"_s, u"C"_s + id},
            {u"visit_num"_s, 2},
            {u"contacts_name"_s, u"张三"_s},
            {u"contacts_mobile"_s, u"13812345678"_s},
            {u"fair_time_data"_s, QJsonArray{QJsonObject{{u"value"_s, u"5月1日"_s}}}}};
}

// "不参加" with a note, as the issue tells it.
void submitSurvey(ChangeWorld &w)
{
    // The next-owner answer is queued but must stay unasked: afterAnswer reports its call count,
    // and the rows expect 0 once the screen has been left.
    w.erp().answerOk(u"sorvan.erp.appvisit.get_msg_content"_s, QJsonArray{u"短信"_s});
    w.erp().answerOk(kNextOwner,
                     QJsonObject{{u"data"_s, QJsonArray{visitOwner(u"V2"_s)}},
                                 {u"count"_s, QJsonArray{0, 0, 1, 2}}},
                     u"下一位"_s);
    w.f.launch();
    // Captures w by reference; it is only called from seen(), while w is still alive in the test
    // slot.
    w.afterAnswer = [&w] { return u"next owners asked: %1"_s.arg(w.erp().callCount(kNextOwner)); };
    auto *screen =
        new KMVisitSurveyController(KMVisitItemInfo::fromJson(visitOwner(u"V1"_s)), false);
    w.push(screen);
    // value(1) gives null when there is no second button, which makes QVERIFY fail instead of
    // dereferencing.
    ui::Button *refused = screen->toggleView()->typeButtons().value(1);
    QVERIFY(refused && tap(refused));
    w.f.world.advance(100);
    auto *form = qobject_cast<KMVisitNoteView *>(screen->currentBottomView());
    QVERIFY(form);
    QVERIFY(pasteText(form->remarkView(), u"出差，不来了"_s));
    w.f.world.advance(100);
    w.back = w.navigationBack();
    QVERIFY(tap(screen->commitButton()));
    // The submitting HUD on the screen's own view shows the request went out before back is
    // tapped.
    QCOMPARE(w.f.world.hudText(screen->view()), u"提交中……"_s);
}

void submitWinner(ChangeWorld &w)
{
    // A second winner is ready to be served, so a screen that went on after the answer would raise
    // the "next winners asked" count.
    w.erp().answerOk(kNextWinner, QJsonObject{{u"win_id"_s, u"W2"_s}}, u"下一位中奖者"_s);
    w.f.launch();
    w.afterAnswer = [&w] {
        return u"next winners asked: %1"_s.arg(w.erp().callCount(kNextWinner));
    };
    const QJsonObject first{{u"contacts_name"_s, u"张三"_s},
                            {u"contacts_mobile"_s, u"139"_s},
                            {u"id"_s, u"I1"_s},
                            {u"win_id"_s, u"W1"_s},
                            {u"fair_id"_s, u"F9"_s}};
    auto *screen = new KMVisitWinDataController(KMWinInfo::fromJson(first));
    w.push(screen);
    // Tapping the result field opens an alert, and "前往领取" picks the result that commit then sends.
    QVERIFY(tap(screen->resultfield()));
    w.f.world.advance(100);
    QVERIFY(answerAlert(u"前往领取"_s));
    w.f.world.advance(100);
    w.back = w.navigationBack();
    QVERIFY(tap(screen->commitButton()));
}

KMAssignOtherController *openAssign(ChangeWorld &w)
{
    // One colleague in the list gives assignDelete a cell at row (0,0) to delete.
    w.erp().answerOk(
        kAssignList,
        QJsonObject{{u"rows"_s,
                     QJsonArray{QJsonObject{{u"id"_s, u"1"_s}, {u"employee_name"_s, u"王五"_s}}}}});
    w.f.launch();
    auto *screen = new KMAssignOtherController(u"31"_s);
    w.push(screen);
    w.back = w.navigationBack();
    return screen;
}

void assignAdd(ChangeWorld &w)
{
    KMAssignOtherController *screen = openAssign(w);
    QVERIFY(typeText(screen->searchField(), u"1003"_s));
    QVERIFY(tap(screen->addButton()));
}

void assignDelete(ChangeWorld &w)
{
    KMAssignOtherController *screen = openAssign(w);
    auto *cell = qobject_cast<KMAssignOtherCell *>(screen->tableView()->cellForRow({0, 0}));
    QVERIFY(cell && tap(cell->deleteButton()));
}

// Null when it could not be opened.
KMVirtualCallController *openVirtualCall(ChangeWorld &w)
{
    w.f.launch();
    // Counts URL open requests, which is how a dialled number shows up in the fake UI.
    w.afterAnswer = [&w] { return u"dialled: %1"_s.arg(w.f.world.ui.urls().requested().size()); };
    // The main-screen button text starts with two spaces, and findByText matches it as written.
    if (!tap(findByText(u"  虚拟拨号"_s)))
        return nullptr;
    w.f.world.advance(400);
    auto *screen = w.f.top<KMVirtualCallController>();
    if (!screen || !typeText(screen->textField(), u"13712345678"_s))
        return nullptr;
    w.back = w.navigationBack();
    return screen;
}

void bind(ChangeWorld &w)
{
    KMVirtualCallController *screen = openVirtualCall(w);
    QVERIFY(screen && tap(screen->callBtn()));
}

void unbind(ChangeWorld &w)
{
    KMVirtualCallController *screen = openVirtualCall(w);
    // The first tap binds and dials: the row's setup answers kBind for unbind rows, and the
    // QCOMPARE below confirms one dial. The second tap sends the release being tested.
    QVERIFY(screen && tap(screen->callBtn()));
    w.f.world.advance(100);
    QCOMPARE(w.f.world.ui.urls().requested().size(), 1);
    QVERIFY(tap(screen->callBtn()));
}

// Scrolls the row in and settles before casting; null when the cell is not a KMCustomerInputCell.
KMCustomerInputCell *formCell(KMNewCustomerVC *form, int section, int row)
{
    form->mTableView()->scrollToRow({section, row}, ui::TableView::ScrollPosition::None, false);
    settle();
    return qobject_cast<KMCustomerInputCell *>(form->mTableView()->cellForRow({section, row}));
}

// "完成" and "确认" on a filled form of an unpaid ticket with a deposit.
void registerTicket(ChangeWorld &w)
{
    w.f.launch();
    // Replaces any archived expo list with exactly one expo, "301".
    QFile::remove(KMAccountArchive::kmPath_activityListPath());
    KMActivityListModel expo;
    expo.mId = u"301"_s;
    expo.fair_name = u"春季家博会"_s;
    KMActivityListModel::archiveList({expo}, KMAccountArchive::kmPath_activityListPath());
    w.erp().answerOk(u"sorvan.erp.super.get_channel"_s,
                     QJsonObject{{u"activity"_s, QJsonArray()}, {u"channel"_s, QJsonArray()}});
    w.erp().answerOk(u"sorvan.erp.appticket.ticket_fair_info"_s,
                     QJsonObject{{u"fairtype_name"_s, u"家博会门票"_s}});
    w.erp().answerOk(u"sorvan.erp.appticket.get_member"_s, QJsonObject{{u"state"_s, 0}});
    // Queued here and not by the test slot, which skips kTicketAdd and kGardenAdd because their
    // answers need these fields.
    w.erp().answerOk(kTicketAdd, QJsonObject{{u"super_id"_s, 88},
                                             {u"fair_id"_s, u"301"_s},
                                             {u"ticket_num"_s, u"KM1"_s},
                                             {u"ticket_price"_s, 30}});
    w.erp().answerOk(kPrepay, QJsonObject{{u"qr_code"_s, u"QR"_s}, {u"order_id"_s, 7}});
    QVERIFY(tap(findByText(u"  新增"_s)));
    w.f.world.advance(400);
    auto *form = w.f.top<KMNewCustomerVC>();
    QVERIFY(form);
    // Section and row pairs of the ticket number, name and phone inputs, each ended with
    // endEditing so the next field starts fresh.
    const QList<std::tuple<int, int, QString>> typed{
        {0, 1, u"KM1"_s}, {1, 0, u"张三"_s}, {1, 1, u"13712345678"_s}};
    for (const auto &[section, row, text] : typed) {
        KMCustomerInputCell *cell = formCell(form, section, row);
        QVERIFY(cell && typeText(cell->inputTextField(), text));
        form->view()->endEditing();
    }
    QVERIFY(tap(formCell(form, 1, 2)->actBtn()));
    w.f.world.advance(400);
    auto *chooser = w.f.top<KMLocationChooseVC>();
    QVERIFY(chooser);
    // Emits the chooser's finish signal directly, as picking a place on the map would.
    emit chooser->didFinishChooseLocationBlock(u"幸福小区"_s, KMCoordinate{30.5, 114.3});
    // If the chooser did not leave on its own, it is popped so the form is on top again.
    if (w.f.top<KMLocationChooseVC>())
        w.f.world.navigation()->popViewController(false);
    w.f.world.advance(400);
    // On this form the way out is the "取消" button, not the navigation back control.
    w.back = findByText(u"取消"_s);
    QVERIFY(tapText(u"完成"_s));
    w.f.world.advance(100);
    QVERIFY(answerAlert(u"确认"_s));
}

// "新增小区" from the community search, as the owner record opens it.
void createCommunity(ChangeWorld &w)
{
    // The stored city matches the geocoded city, so the chooser accepts the fixed location.
    w.f.world.ui.settings().setValue(
        KMUserDefaultsKeyOfLocationCityS + u'_' + AppTestWorld::kAccount, u"杭州市"_s);
    w.erp().answerOk(kGardenSearch, QJsonObject{{u"rows"_s, QJsonArray()}});
    w.erp().answerJson(u"/geocoder/v2/"_s, geocodeAnswer(u"杭州市西湖区文二西路"_s, u"杭州市"_s));
    w.erp().answerOk(kGardenAdd, QJsonObject{{u"id"_s, u"X9"_s}});
    w.f.launch();
    auto *search = new KMGardenSearchVC;
    // Shared so the afterAnswer lambda keeps the spy alive after this function returns.
    auto communities = std::make_shared<QSignalSpy>(search, &KMGardenSearchVC::didChooseGarden);
    w.afterAnswer = [communities] {
        return u"communities handed back: %1"_s.arg(communities->size());
    };
    w.push(search);
    ui::TextField *field = search->topSearchView()->searchBar()->textField();
    QVERIFY(typeText(field, u"zz"_s));
    QVERIFY(pressReturn(field));
    // Two zero-time advances run work queued by the search, and then whatever that work queues in
    // turn.
    w.f.world.advance(0);
    w.f.world.advance(0);
    QVERIFY(tap(search->addGardenBtn()));
    w.f.world.advance(400);
    auto *chooser = w.f.top<KMLocationChooseVC>();
    QVERIFY(chooser);
    // A location fix near the geocoded address, answered from kGeocoder.
    w.f.world.ui.location().fix(30.2847, 120.1275);
    w.f.world.advance(0);
    w.f.world.advance(0);
    // The first right-hand navigation button opens the create-garden view whose done button is
    // tapped below.
    QVERIFY(tap(w.f.world.navigation()->navigationBar()->rightButtons().value(0)));
    w.back = w.navigationBack();
    QVERIFY(tap(chooser->createGardenView()->doneBtn()));
}

// "退出" on the settings screen, confirmed: "注销中" holds the window until
// the sign-out's answer.
void signOut(ChangeWorld &w)
{
    // The settings screen opens from its navigation icon; "退出" asks for confirmation, which
    // answerAlert gives.
    QVERIFY(tap(findByImageName(u"KM_Navbar_set_normal"_s, w.f.world.app->window())));
    w.f.world.advance(400);
    QVERIFY(tapText(u"退出"_s));
    w.f.world.advance(100);
    QVERIFY(answerAlert(u"退出"_s));
    QCOMPARE(w.f.world.hudText(w.f.world.app->window()), u"注销中，请稍后"_s);
}

// What the staff member sees once the answer has come, and what the row's
// screen would have gone on to do.
QString seen(ChangeWorld &w)
{
    // Formats as "class | toast", plus " | probe" when the row set afterAnswer; an empty toast
    // gives two spaces, as in "KMMainVC |  | dialled: 0".
    QString text = w.f.topClass() + u" | "_s + w.toast();
    if (w.afterAnswer)
        text += u" | "_s + w.afterAnswer();
    return text;
}

} // namespace

// Lets QTest store the Steps function pointer in a data column.
Q_DECLARE_METATYPE(Steps)

// A change the staff member confirmed runs to its end when they leave its
// screen: the ERP's answer is held, the staff member goes back through the
// window as a finger does, then the answer comes.
class TestAppChanges : public QObject
{
    Q_OBJECT

private slots:
    void confirmedChangeOutlivesItsScreen_data();
    void confirmedChangeOutlivesItsScreen();
    void endedSessionTellsNothing_data();
    void endedSessionTellsNothing();
    void outcomeLeavesAWindowSpinnerAlone();
    void outcomeStillWaitingWhenTheAppEnds();
};

// Each row names its steps, the ERP method they send, how that method answers, whether back can
// leave the screen, and the expected summary string.
void TestAppChanges::confirmedChangeOutlivesItsScreen_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("answer"); // "ok", "refused: MSG", "ok, kept: MSG", "timeout"
    QTest::addColumn<bool>("canLeave");  // false: an overlay holds the staff member
    QTest::addColumn<QString>("sees");

    QTest::newRow("修改密码 from the settings") << &changePasswordInSettings << kReset << "ok"
                                                << true << "KMLoginVC | 密码已修改，请重新登录";
    QTest::newRow("修改密码 demanded at sign-in") << &changePasswordAtSignIn << kReset << "ok"
                                                  << true << "KMLoginVC | 密码已修改，请重新登录";
    QTest::newRow("修改密码 from the settings, refused")
        << &changePasswordInSettings << kReset << "refused: 原密码错误" << true
        << "KMMainVC | 修改密码失败：原密码错误";
    QTest::newRow("继续检票 with a count")
        << &categorize << kCategorize << "ok" << true << "KMMainVC | ";
    QTest::newRow("继续检票 with a count, no answer")
        << &categorize << kCategorize << "timeout" << true
        << "KMMainVC | 备注信息提交失败：请求超时，请稍后重试";
    QTest::newRow("回访调查 不参加 with a note")
        << &submitSurvey << kVisitAdd << "ok" << true << "KMMainVC |  | next owners asked: 0";
    QTest::newRow("回访调查 不参加 with a note, refused")
        << &submitSurvey << kVisitAdd << "refused: 该业主已回访" << true
        << "KMMainVC | 回访结果提交失败：该业主已回访 | next owners asked: 0";
    QTest::newRow("中奖 回访结果 提交")
        << &submitWinner << kWinSet << "ok" << true << "KMMainVC |  | next winners asked: 0";
    QTest::newRow("中奖 回访结果 提交, no answer")
        << &submitWinner << kWinSet << "timeout" << true
        << "KMMainVC | 中奖回访结果提交失败：请求超时，请稍后重试 | next winners asked: 0";
    QTest::newRow("分配其他人 新增") << &assignAdd << kAssignAdd << "ok" << true << "KMMainVC | ";
    QTest::newRow("分配其他人 新增, refused") << &assignAdd << kAssignAdd << "refused: 未找到该工号"
                                              << true << "KMMainVC | 分配失败：未找到该工号";
    QTest::newRow("分配其他人 删除")
        << &assignDelete << kAssignDelete << "ok" << true << "KMMainVC | ";
    QTest::newRow("分配其他人 删除, kept by the ERP")
        << &assignDelete << kAssignDelete << "ok, kept: 该同事仍有待回访业主" << true
        << "KMMainVC | 取消分配失败：该同事仍有待回访业主";
    QTest::newRow("虚拟拨号 bind") << &bind << kBind << "ok" << true << "KMMainVC |  | dialled: 0";
    QTest::newRow("虚拟拨号 bind, refused")
        << &bind << kBind << "refused: 号码格式不正确" << true
        << "KMMainVC | 虚拟号码获取失败：号码格式不正确 | dialled: 0";
    QTest::newRow("虚拟拨号 release")
        << &unbind << kUnbind << "ok" << true << "KMMainVC |  | dialled: 1";
    QTest::newRow("虚拟拨号 release, no answer")
        << &unbind << kUnbind << "timeout" << true
        << "KMMainVC | 虚拟号码解绑失败：请求超时，请稍后重试 | dialled: 1";
    // These two rows keep an overlay over the back control until the answer comes, so canLeave is
    // false and the same screen stays on top.
    QTest::newRow("新增外推票 确认")
        << &registerTicket << kTicketAdd << "ok" << false << "KMPayTicketMoneyVC | ";
    QTest::newRow("新增小区 确定") << &createCommunity << kGardenAdd << "ok" << false
                                   << "KMMainVC |  | communities handed back: 1";
}

void TestAppChanges::confirmedChangeOutlivesItsScreen()
{
    QFETCH(Steps, steps);
    QFETCH(QString, method);
    QFETCH(QString, answer);
    QFETCH(bool, canLeave);
    QFETCH(QString, sees);

    ChangeWorld w;
    // Released only once it is bound.
    if (method == kUnbind)
        w.erp().answerOk(kBind, QJsonObject{{u"virtualNum"_s, u"17000000001"_s},
                                            {u"bindId"_s, u"B1"_s},
                                            {u"platform"_s, u"ax"_s}});
    // The answer column picks the fake reply: "timeout" fails the transport; "refused: MSG"
    // refuses with code 3 and message MSG; "ok, kept: MSG" answers ok with ret 0 and that message.
    // For example, "refused: 原密码错误".section(": ", 1) gives "原密码错误".
    if (answer == u"timeout"_s) {
        w.erp().failTransport(method);
    } else if (answer.startsWith(u"refused: "_s)) {
        w.erp().refuse(method, 3, answer.section(u": "_s, 1));
    } else if (answer.startsWith(u"ok, kept: "_s)) {
        w.erp().answerOk(method, QJsonObject{{u"ret"_s, 0}}, answer.section(u": "_s, 1));
    } else if (method == kBind) {
        w.erp().answerOk(kBind, QJsonObject{{u"virtualNum"_s, u"17000000001"_s},
                                            {u"bindId"_s, u"B1"_s},
                                            {u"platform"_s, u"ax"_s}});
    } else if (method == kUnbind) {
        w.erp().answerOk(kUnbind);
    } else if (method == kAssignDelete) {
        w.erp().answerOk(method, QJsonObject{{u"ret"_s, 1}});
    } else if (method == kAssignAdd) {
        w.erp().answerOk(
            method, QJsonObject{{u"one_visit_data"_s,
                                 QJsonObject{{u"id"_s, u"2"_s}, {u"employee_name"_s, u"赵新"_s}}}});
    } else if (method != kTicketAdd && method != kGardenAdd) {
        w.erp().answerOk(method);
    }
    // Holds the answer for kHoldMs, so it cannot arrive while the row is still being stepped
    // through.
    w.erp().setDelay(method, kHoldMs);

    steps(w);
    // A QVERIFY inside a step returns only from that step, so the failure is checked here.
    if (QTest::currentTestFailed())
        return;
    w.f.world.advance(100);
    // Exactly one request was sent by the confirming tap.
    QCOMPARE(w.erp().callCount(method), 1);

    // Back, where the finger finds the back control: over it only the
    // overlay of a screen that holds the staff member until the answer.
    QVERIFY(w.back);
    // The centre of the back control in window coordinates, where a finger would land; tapAt goes
    // through whatever lies on top there.
    const QPoint backAt = w.back->mapTo(w.f.world.app->window(), w.back->rect().center());
    // Recorded before the tap, so leaving is judged by whether the top screen changed.
    ui::ViewController *screen = w.f.world.topScreen();
    QVERIFY(tapAt(backAt));
    w.f.world.advance(600);
    QCOMPARE(w.f.world.topScreen() != screen, canLeave);
    // Leaving the screen must not cancel the held request.
    QCOMPARE(w.erp().abortCount(method), 0);

    // Lets the held answer arrive, then 400 ms more for anything the app does in response.
    w.f.world.advance(kHoldMs);
    w.f.world.advance(400);
    QCOMPARE(w.erp().callCount(method), 1);
    QCOMPARE(w.erp().abortCount(method), 0);
    QCOMPARE(seen(w), sees);
}

// Every change is paired with four endings, so the four changes make sixteen rows.
void TestAppChanges::endedSessionTellsNothing_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("answer");  // "refused: MSG" or "timeout"
    QTest::addColumn<QString>("end");     // "sign-out", "sign-out, ended" or "session end"
    QTest::addColumn<qint64>("answerAt"); // ms after the change was sent

    // The sign-out is confirmed about 1.5 s after the change and answered
    // 5 s later: an answer at 3 s comes while "注销中" is on the window, one
    // at 20 s after the sign-out has ended the session.
    const QList<std::tuple<const char *, Steps, QString, QString>> changes{
        {"分配其他人 新增", &assignAdd, kAssignAdd, u"refused: 未找到该工号"_s},
        {"分配其他人 新增", &assignAdd, kAssignAdd, u"timeout"_s},
        {"回访调查 提交", &submitSurvey, kVisitAdd, u"refused: 该业主已回访"_s},
        {"回访调查 提交", &submitSurvey, kVisitAdd, u"timeout"_s}};
    for (const auto &[name, steps, method, answer] : changes) {
        // The row name uses the text before the colon: "refused: 未找到该工号" gives "分配其他人 新增,
        // refused".
        const QString what = QString::fromUtf8(name) + u", "_s + answer.section(u':', 0, 0);
        QTest::addRow("%s, while signing out", qPrintable(what))
            << steps << method << answer << u"sign-out"_s << qint64(3000);
        QTest::addRow("%s, after signing out", qPrintable(what))
            << steps << method << answer << u"sign-out"_s << qint64(20000);
        QTest::addRow("%s, while signing out, session ended by the ERP", qPrintable(what))
            << steps << method << answer << u"sign-out, ended"_s << qint64(3000);
        QTest::addRow("%s, after a session end", qPrintable(what))
            << steps << method << answer << u"session end"_s << qint64(20000);
    }
}

// A change whose session has ended, by a sign-out or by the ERP, says
// nothing on the sign-in screen: neither its refusal nor its time-out.
void TestAppChanges::endedSessionTellsNothing()
{
    QFETCH(Steps, steps);
    QFETCH(QString, method);
    QFETCH(QString, answer);
    QFETCH(QString, end);
    QFETCH(qint64, answerAt);

    // The sign-out endpoint, and a blacklist request used to learn of a session the ERP has ended.
    const QString signOutEndpoint = u"/kmapi/login_out"_s;
    const QString blacklist = u"sorvan.erp.scene.blacklist_type"_s;
    ChangeWorld w;
    if (answer == u"timeout"_s)
        w.erp().failTransport(method);
    else
        w.erp().refuse(method, 3, answer.section(u": "_s, 1));
    w.erp().setDelay(method, answerAt);
    // For "sign-out, ended" the sign-out itself is answered with the expired-session code 1005.
    if (end == u"sign-out, ended"_s)
        w.erp().endSession(signOutEndpoint, 1005, u"登录已过期，请重新登录"_s);
    else
        w.erp().answerOk(signOutEndpoint);
    // The sign-out's answer comes 5 s after it is sent, which keeps "注销中" on the window for that
    // time.
    w.erp().setDelay(signOutEndpoint, 5000);
    // Any blacklist request is answered as an expired session; the "session end" path sends one on
    // purpose below.
    w.erp().endSession(blacklist, 1005, u"登录已过期，请重新登录"_s);

    steps(w);
    if (QTest::currentTestFailed())
        return;
    w.f.world.advance(100);
    QVERIFY(w.back);
    QVERIFY(tapAt(w.back->mapTo(w.f.world.app->window(), w.back->rect().center())));
    w.f.world.advance(600);
    // Back has taken the staff member to the main screen before the session ends.
    QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
    if (end.startsWith(u"sign-out"_s)) {
        signOut(w);
    } else {
        // Another request learns that the ERP has ended the session.
        KMBaseReq::checkTicketReqForBlackListFinishRequest(
            w.f.mainScreen()->requestReceiver(),
            [](const KMReply<QList<KMCheckTicketBlackListModel>> &) {});
        w.f.world.advance(100);
        // The expired-session alert shows that the app saw the end of the session.
        QCOMPARE(currentAlert() ? currentAlert()->title() : QString(), u"登录已过期，请重新登录"_s);
    }
    if (QTest::currentTestFailed())
        return;

    // 25 s in 500 ms steps covers both answer times and the 5 s sign-out; whenever the sign-in
    // screen is on top, no toast may show.
    for (int waited = 0; waited < 25000; waited += 500) {
        w.f.world.advance(500);
        if (w.f.topClass() == u"KMLoginVC"_s)
            QCOMPARE(w.toast(), QString());
    }
    QCOMPARE(w.erp().callCount(method), 1);
    QCOMPARE(w.f.topClass(), u"KMLoginVC"_s);
    QCOMPARE(w.toast(), QString());
    // An empty sid shows the session was cleared.
    QVERIFY(kemoUser()->sid().isEmpty());
}

// A spinner on the window holds the staff member until its own answer (a
// registration, a deposit): the outcome of an earlier change must not end it.
void TestAppChanges::outcomeLeavesAWindowSpinnerAlone()
{
    ChangeWorld w;
    w.f.launch();
    ui::Window *window = w.f.world.app->window();
    // The spinner comes first; the outcome arriving after it must wait.
    sv_showActivityMessage(window, u"正在请求，请稍后"_s);
    w.f.world.app->showChangeOutcome(u"该业主已回访"_s, false);
    // The HUD is still the spinner, not a result toast.
    QCOMPARE(currentHUD(window)->mode(), KMHUDView::Mode::Indeterminate);
    w.f.world.advance(2000);
    QCOMPARE(w.f.world.hudText(window), u"正在请求，请稍后"_s);
    // The spinner still blocks taps on the main screen.
    QVERIFY(!tap(w.f.mainScreen()->view()));

    sv_hideHUD(window);
    w.f.world.advance(1000);
    // Told once the spinner has gone: under it nobody could read it.
    QCOMPARE(w.f.world.hudText(window), u"该业主已回访"_s);
    QCOMPARE(w.f.world.hudImage(window), u"icon_hud_failed"_s);
    // A second identical outcome leaves the same text and image on the window.
    w.f.world.app->showChangeOutcome(u"该业主已回访"_s, false);
    QCOMPARE(w.f.world.hudText(window), u"该业主已回访"_s);
    QCOMPARE(w.f.world.hudImage(window), u"icon_hud_failed"_s);
}

// The window takes the spinner with it: the outcome that waited for it goes
// too, and the app ends cleanly.
void TestAppChanges::outcomeStillWaitingWhenTheAppEnds()
{
    // No checks: the row passes when the window is torn down with an outcome still waiting and the
    // program exits without failing.
    ChangeWorld w;
    w.f.launch();
    sv_showActivityMessage(w.f.world.app->window(), u"正在请求，请稍后"_s);
    w.f.world.app->showChangeOutcome(u"该业主已回访"_s, false);
    w.f.world.advance(100);
}

// Builds a main() that runs every private slot of TestAppChanges.
QTEST_MAIN(TestAppChanges)
#include "tst_app_changes.moc"
