#include "ScanScreenWorld.h"
#include "ShellFixture.h"

#include "KMAssignOtherCell.h"
#include "KMAssignOtherController.h"
#include "KMCheckTicketResultVC.h"
#include "KMCustomerInputCell.h"
#include "KMGiftDistributionController.h"
#include "KMGiftMultiSelectView.h"
#include "KMMainVC.h"
#include "KMNewCustomerVC.h"

#include "Alerts.h"
#include "Animation.h"
#include "Controls.h"
#include "Label.h"
#include "NavigationController.h"
#include "Screen.h"
#include "TableView.h"
#include "TextField.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

const QString kGifts = u"sorvan.erp.appgift.getUserGifts"_s;
const QString kGrant = u"sorvan.erp.appgift.grant_gifts"_s;
const QString kAssignList = u"sorvan.erp.appvisit.getlist_visit_userid"_s;
const QString kAssignDelete = u"sorvan.erp.appvisit.del_visit_userid"_s;
const QString kGates = u"sorvan.erp.appticket.ticket_entrance_list"_s;
const QString kTypes = u"sorvan.erp.scene.blacklist_type"_s;

// The screens move as they do for a person.
struct AnimationsOn
{
    AnimationsOn() { ui::Animation::setEnabled(true); }
    ~AnimationsOn() { ui::Animation::setEnabled(false); }
};

QPoint middleOf(const ui::View *view)
{
    return view->convertToWindow(view->bounds().center()).toPoint();
}

// A tap whose press comes `afterMs` after the previous event, on what shows
// there at that moment: the time passes first, then the point is found.
bool tapWhenDue(AppTestWorld &world, const std::function<ui::View *()> &target, int afterMs)
{
    const int last = 10;
    world.advance(afterMs - last);
    ui::View *view = target();
    if (!view)
        return false;
    const QPoint at = middleOf(view);
    return pressAt(at, last) && releaseAt(at, 40);
}

QJsonObject waitingGift(const QString &prizeId, const QString &name)
{
    return QJsonObject{{u"prizes_id"_s, prizeId},
                       {u"gifts_name"_s, name},
                       {u"gifts_num"_s, u"1"_s},
                       {u"gifts_img"_s, QString()},
                       {u"status"_s, 0},
                       {u"get_time"_s, QString()},
                       {u"end_time"_s, u"2026-03-22 18:00"_s}};
}

// One road of the burst table: it opens its screen in a world of its own,
// presses as the row says (timed by `ms`) and tells what came of it.
using Road = QString (*)(int ms);

QString shownNames(ui::TableView *list)
{
    QStringList names;
    for (int row = 0; row < list->numberOfRows(0); ++row) {
        ui::TableViewCell *cell = list->cellForRow({0, row});
        names << (cell ? cell->textLabel()->text() : u"?"_s);
    }
    return names.join(u", "_s);
}

// "分配其他人" with three colleagues: the top row's delete icon clicked twice,
// the presses `apartMs` apart. The delete's answer comes between them, as
// from a server close by.
QString assignDoubleDelete(int apartMs)
{
    ShellFixture f;
    f.launch();
    QJsonArray members;
    for (const auto &[id, name] :
         {std::pair{u"1"_s, u"王五"_s}, {u"2"_s, u"赵六"_s}, {u"3"_s, u"孙七"_s}})
        members.append(QJsonObject{{u"id"_s, id}, {u"employee_name"_s, name}});
    f.world.erp.answerOk(kAssignList, QJsonObject{{u"rows"_s, members}});
    f.world.erp.answerOk(kAssignDelete, QJsonObject{{u"ret"_s, true}});
    auto *screen = new KMAssignOtherController(u"31"_s);
    f.world.navigation()->pushViewController(screen, false);
    f.world.advance(400);
    AnimationsOn moving;
    auto *top = qobject_cast<KMAssignOtherCell *>(screen->tableView()->cellForRow({0, 0}));
    const std::optional<QPoint> at = top ? fingerPoint(top->deleteButton()) : std::nullopt;
    if (!at || !clickAt(*at, 500, 40))
        return lastError();
    f.world.advance(0);
    if (!clickAt(*at, apartMs - 40, 40))
        return lastError();
    f.world.advance(1000);
    return u"deleted %1; shown %2"_s.arg(f.world.erp.callCount(kAssignDelete))
        .arg(shownNames(screen->tableView()));
}

// "业主检票", "手机检票", the gate numbered `Gate` tapped `afterMs` after that,
// then "确定": the gate of the scan screen that opens.
template <int Gate> QString gateChosen(int afterMs)
{
    // The expo is open: the main screen offers the owners' gate.
    ShellFixture f(1);
    QJsonArray gates;
    for (int i = 1; i <= 4; ++i)
        gates.append(QJsonObject{{u"entrance_id"_s, QString::number(10 + i)},
                                 {u"fair_id"_s, u"301"_s},
                                 {u"entrance_name"_s, u"%1号门"_s.arg(i)}});
    f.world.erp.answerOk(kGates, QJsonObject{{u"rows"_s, gates}});
    f.launch();
    AnimationsOn moving;
    if (!tapText(u"业主检票"_s))
        return lastError();
    f.world.advance(400);
    if (!answerAlert(u"手机检票"_s))
        return lastError();
    // The list's answer comes at once.
    f.world.advance(0);
    f.world.advance(0);
    if (!tapWhenDue(
            f.world, [] { return findByText(u"%1号门"_s.arg(Gate)); }, afterMs))
        return u"no gate %1 to tap: "_s.arg(Gate) + screenTexts().join(u", "_s);
    f.world.advance(1000);
    if (!tapText(u"确定"_s))
        return lastError();
    f.world.advance(1000);
    auto *scanner = f.top<KMCodeScanController>();
    if (!scanner || !scanner->ticketEntrance())
        return u"no gate's scan screen"_s;
    return scanner->ticketEntrance()->name;
}

// The check result of a ticket without gifts, its ticket count row in view
// under the category row.
struct CheckResult
{
    CheckResult()
    {
        f.launch();
        // The categories, as the ERP keys them.
        f.world.erp.answerOk(kTypes, QJsonObject{{u"rows"_s, QJsonObject{{u"0"_s, u"正常票"_s},
                                                                         {u"2"_s, u"黄牛票"_s}}}});
        KMCheckTicketResultModel checked;
        checked.ticket_num = u"T20180803001"_s;
        checked.ticket_state = u"1"_s;
        checked.gift_num = u"0"_s;
        screen = new KMCheckTicketResultVC;
        screen->setResultModel(checked);
        f.world.navigation()->pushViewController(screen, false);
        f.world.advance(400);
        screen->mTableView()->scrollToRow({0, 1}, ui::TableView::ScrollPosition::None, false);
        settle();
    }
    // A pick reloads the list: a row's cell may be another one after it.
    KMCustomerInputCell *row(int index) const
    {
        return qobject_cast<KMCustomerInputCell *>(screen->mTableView()->cellForRow({0, index}));
    }
    ui::View *window() const { return f.world.app->window(); }

    ShellFixture f;
    KMCheckTicketResultVC *screen = nullptr;
};

// The ticket count's pop-up on the check result, "三票" picked `afterMs`
// after the tap that opened it: what the row shows.
QString optionPicked(int afterMs)
{
    CheckResult result;
    KMCustomerInputCell *count = result.row(1);
    AnimationsOn moving;
    if (!count || !tap(count->actBtn()))
        return lastError();
    if (!tapWhenDue(
            result.f.world, [&result] { return findByText(u"三票"_s, result.window()); }, afterMs))
        return u"no 三票 to pick"_s;
    result.f.world.advance(1000);
    count = result.row(1);
    return count ? textOf(count->inputTextField()) : u"no ticket count row"_s;
}

// "三票" picked from the ticket count's pop-up, then the category row's arrow
// tapped `afterMs` after that pick, while the pop-up closes or once it has:
// what the count row shows and whether the categories came up.
QString categoryAfterPick(int afterMs)
{
    CheckResult result;
    KMCustomerInputCell *count = result.row(1);
    AnimationsOn moving;
    if (!count || !tap(count->actBtn()))
        return lastError();
    if (!tapWhenDue(
            result.f.world, [&result] { return findByText(u"三票"_s, result.window()); }, 500))
        return u"no 三票 to pick"_s;
    if (!tapWhenDue(
            result.f.world,
            [&result]() -> ui::View * {
                KMCustomerInputCell *category = result.row(0);
                return category ? category->actBtn() : nullptr;
            },
            afterMs))
        return u"no category row"_s;
    result.f.world.advance(1000);
    count = result.row(1);
    return u"%1; categories %2"_s.arg(count ? textOf(count->inputTextField()) : u"?"_s)
        .arg(findByText(u"黄牛票"_s, result.window()) ? u"shown"_s : u"none"_s);
}

// The new-owner form scrolled to its "是否赠送礼品" switch, off, which is
// clicked twice, the presses `apartMs` apart; each change reloads the form,
// which makes the switch's header anew. Where the switch ends.
QString giftSwitchDoubleClicked(int apartMs)
{
    ShellFixture f;
    f.launch();
    f.world.erp.answerOk(
        u"sorvan.erp.super.get_channel"_s,
        QJsonObject{{u"activity"_s,
                     QJsonArray{QJsonObject{{u"id"_s, u"G2"_s}, {u"activity_name"_s, u"抱枕"_s}}}},
                    {u"channel"_s, QJsonArray()}});
    if (!tapText(u"  新增"_s))
        return lastError();
    f.world.advance(400);
    auto *form = f.top<KMNewCustomerVC>();
    if (!form)
        return u"no form"_s;
    // The gift row that the switch shows then fits under it: nothing scrolls.
    form->mTableView()->scrollToRow({3, 0}, ui::TableView::ScrollPosition::Middle, false);
    settle();
    AnimationsOn moving;
    auto *giftSwitch = findByType<ui::Switch>();
    const std::optional<QPoint> at = giftSwitch ? fingerPoint(giftSwitch) : std::nullopt;
    if (!at || !clickAt(*at, 500, 40) || !clickAt(*at, apartMs - 40, 40))
        return lastError();
    f.world.advance(1000);
    giftSwitch = findByType<ui::Switch>();
    if (!giftSwitch)
        return u"no switch"_s;
    return giftSwitch->isOn() ? u"on"_s : u"off"_s;
}

// The gift list of a scanned ticket with one gift waiting; where its "发放"
// shows.
struct GiftList
{
    GiftList()
    {
        f.open(KMCodeScanFromType::KMCodeScanFromTypeGift);
        f.world.erp.answerOk(kGifts, QJsonArray{waitingGift(u"8001"_s, u"礼品1"_s)});
        f.world.erp.answerOk(kGrant);
        if (!f.scan(u"KM26030002"_s))
            return;
        if (ui::View *handOut = findByText(u"发放"_s, f.screen->multiSelectView()))
            at = fingerPoint(handOut);
    }
    QString outcome() const
    {
        return u"grants %1; confirmation %2"_s.arg(f.world.erp.callCount(kGrant))
            .arg(f.screen->presentedViewController() ? u"shown"_s : u"none"_s);
    }

    ScanScreenWorld f;
    std::optional<QPoint> at;
};

// Three presses on "发放", `pauseMs` between a release and the next press:
// the confirmation's "确定" comes under the finger with the first.
QString grantPresses(int pauseMs)
{
    GiftList gifts;
    AnimationsOn moving;
    if (!gifts.at || !clickAt(*gifts.at, 500, 40) || !clickAt(*gifts.at, pauseMs, 40) ||
        !clickAt(*gifts.at, pauseMs, 40))
        return lastError();
    gifts.f.world.advance(1000);
    return gifts.outcome();
}

// "发放", then "取消" on the confirmation it opens, then "发放" again `afterMs`
// after that: "发放" lay under the confirmation's card.
QString grantAfterCancel(int afterMs)
{
    GiftList gifts;
    AnimationsOn moving;
    if (!gifts.at || !clickAt(*gifts.at, 500, 40))
        return lastError();
    if (!tapWhenDue(
            gifts.f.world, [] { return findByText(u"取消"_s); }, 500))
        return u"no 取消"_s;
    if (gifts.f.screen->presentedViewController())
        return u"the confirmation stayed"_s;
    if (!clickAt(*gifts.at, afterMs, 40))
        return lastError();
    gifts.f.world.advance(1000);
    return gifts.outcome();
}

// A press held on "发放" while an alert comes over it, released `holdMs`
// after it came down.
QString grantHeldUnderAlert(int holdMs)
{
    GiftList gifts;
    AnimationsOn moving;
    if (!gifts.at || !pressAt(*gifts.at, 500))
        return lastError();
    gifts.f.world.advance(holdMs / 2);
    (new ui::AlertView(u"提示"_s, u"网络已断开"_s, u"知道了"_s))->show();
    if (!releaseAt(*gifts.at, holdMs / 2))
        return lastError();
    gifts.f.world.advance(1000);
    return gifts.outcome();
}

} // namespace

Q_DECLARE_METATYPE(Road)

// A hurried double click through the window, where a person's finger lands:
// the second press never answers what the first one opened.
class TestAppDoubleClick : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ui::Screen::reset(); }
    void handOutNeverConfirmsItself_data();
    void handOutNeverConfirmsItself();
    void signInOpensOnlyTheMainScreen_data();
    void signInOpensOnlyTheMainScreen();
    void aBurstActsOnlyOnWhatWasInPlace_data();
    void aBurstActsOnlyOnWhatWasInPlace();
};

void TestAppDoubleClick::handOutNeverConfirmsItself_data()
{
    QTest::addColumn<int>("gifts");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("gesture");

    QTest::newRow("the only gift, double click") << 1 << 0 << u"double click"_s;
    QTest::newRow("the middle of three, double click") << 3 << 1 << u"double click"_s;
    // The confirmation came with the release: it has been up for 120 ms.
    QTest::newRow("the only gift, held 300 ms, pressed again 120 ms after")
        << 1 << 0 << u"slow double click"_s;
    QTest::newRow("the only gift, a second tap after the interval") << 1 << 0 << u"two taps"_s;
}

void TestAppDoubleClick::handOutNeverConfirmsItself()
{
    QFETCH(int, gifts);
    QFETCH(int, row);
    QFETCH(QString, gesture);
    const bool doubleClicked = gesture != u"two taps"_s;

    ScanScreenWorld f;
    f.open(KMCodeScanFromType::KMCodeScanFromTypeGift);
    QJsonArray list;
    for (int i = 0; i < gifts; ++i)
        list.append(waitingGift(QString::number(8001 + i), u"礼品%1"_s.arg(i + 1)));
    f.world.erp.answerOk(kGifts, list);
    f.world.erp.answerOk(kGrant);
    QVERIFY(f.scan(u"KM26030002"_s));
    KMGiftMultiSelectView *giftList = f.screen->multiSelectView();
    QVERIFY(giftList->isShownOnScreen());
    const QList<ui::View *> buttons = findAllByText(u"发放"_s, giftList);
    QCOMPARE(buttons.size(), gifts);
    // Topmost first is not top to bottom: order them as they show.
    QList<ui::View *> ordered = buttons;
    std::sort(ordered.begin(), ordered.end(), [](ui::View *a, ui::View *b) {
        return a->convertToWindow(QPointF()).y() < b->convertToWindow(QPointF()).y();
    });
    ui::View *handOut = ordered.at(row);
    const QPoint at = handOut->convertToWindow(handOut->bounds().center()).toPoint();

    if (gesture == u"double click"_s) {
        QVERIFY2(doubleClick(handOut), qPrintable(lastError()));
    } else if (gesture == u"slow double click"_s) {
        QVERIFY(clickAt(at, 500, 300));
        QVERIFY(clickAt(at, 120, 40));
    } else {
        QVERIFY2(tap(handOut), qPrintable(lastError()));
        f.world.advance(0);
        QVERIFY(tapAt(at));
    }
    f.world.advance(0);
    f.world.advance(0);

    auto *confirmation =
        qobject_cast<KMGiftDistributionController *>(f.screen->presentedViewController());
    if (doubleClicked) {
        // The confirmation's "确定" was under the pointer for the second press.
        QVERIFY(confirmation);
        ui::View *sure = findByText(u"确定"_s, confirmation->view());
        QVERIFY(sure);
        QVERIFY(sure->convertToWindow(sure->bounds()).contains(at));
        QCOMPARE(confirmation->giftItem().prizeId, QString::number(8001 + row));
        QCOMPARE(f.world.erp.callCount(kGrant), 0);
    } else {
        QCOMPARE(f.world.erp.callCount(kGrant), 1);
        QCOMPARE(f.world.erp.lastCall().param(u"prizes_id_str"_s), QString::number(8001 + row));
    }
}

void TestAppDoubleClick::signInOpensOnlyTheMainScreen_data()
{
    QTest::addColumn<bool>("doubleClicked");
    QTest::newRow("double click") << true;
    QTest::newRow("a second tap after the interval") << false;
}

void TestAppDoubleClick::signInOpensOnlyTheMainScreen()
{
    QFETCH(bool, doubleClicked);

    AppTestWorld world;
    world.launch();
    world.advance(0);
    world.erp.answerOk(u"/kmapi/send_login_smscode"_s, QJsonObject{{u"life"_s, 300}});
    world.erp.answerOk(u"/kmapi/login"_s, AppTestWorld::signInAnswer(u"SID-DBL"_s, u"0"_s));
    world.submitSignIn(AppTestWorld::kAccount, AppTestWorld::kPassword);
    auto *code = qobject_cast<ui::TextField *>(findByName(u"codeTextField"_s));
    QVERIFY(code);
    QVERIFY(typeText(code, u"482913"_s));
    ui::View *signIn = findByText(u"确认登录"_s);
    QVERIFY(signIn);
    const QPoint at = signIn->convertToWindow(signIn->bounds().center()).toPoint();

    if (doubleClicked) {
        QVERIFY2(doubleClick(signIn), qPrintable(lastError()));
    } else {
        QVERIFY2(tap(signIn), qPrintable(lastError()));
        world.advance(0);
        QVERIFY(tapAt(at));
    }
    world.advance(0);
    world.advance(400);

    // The main screen is up either way; only a deliberate tap reaches what it
    // shows where "确认登录" was.
    QVERIFY(qobject_cast<KMMainVC *>(world.navigation()->viewControllers().value(0)));
    QCOMPARE(world.navigation()->viewControllers().size(), doubleClicked ? 1 : 2);
}

// Presses at one spot, each within the double-click interval of the release
// before, are one burst: they act only on what was in place at its first
// press. A press after a pause, or elsewhere, acts on what is at rest.
void TestAppDoubleClick::aBurstActsOnlyOnWhatWasInPlace_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("outcome");

    // The row deleted slides away and the next one's icon comes under the
    // pointer.
    for (int apart : {370, 390})
        QTest::addRow("分配其他人: the top delete icon double clicked, presses %d ms apart", apart)
            << &assignDoubleDelete << apart << u"deleted 1; shown 赵六, 孙七"_s;
    for (int after : {450, 500, 700})
        QTest::addRow("a gate tapped %d ms after 手机检票, then 确定", after)
            << &gateChosen<3> << after << u"3号门"_s;
    // Two taps at two spots: the sheet went and the chooser came with the
    // first, and is at rest.
    for (int after : {370, 390})
        QTest::addRow("gate 2 tapped %d ms after 手机检票, then 确定", after)
            << &gateChosen<2> << after << u"2号门"_s;
    QTest::newRow("an option pop-up pick 450 ms after it was opened")
        << &optionPicked << 450 << u"三票"_s;
    // The closing list still covers the category row at 150 ms and has
    // shrunk off it by 250 ms; its fading cover only dims the row, and goes
    // 300 ms after the pick, while the finger that came at 280 ms is down.
    QTest::newRow("the category row 150 ms after a pick, under the closing list")
        << &categoryAfterPick << 150 << u"三票; categories none"_s;
    for (int after : {250, 280, 350})
        QTest::addRow("the category row %d ms after a pick", after)
            << &categoryAfterPick << after << u"三票; categories shown"_s;
    for (int after : {200, 350})
        QTest::addRow("发放 %d ms after 取消 closed the confirmation over it", after)
            << &grantAfterCancel << after << u"grants 0; confirmation shown"_s;
    // The reload after each change makes the switch's header anew, showing
    // the same section: the same switch, in place.
    for (int apart : {120, 350})
        QTest::addRow("是否赠送礼品 double clicked, presses %d ms apart", apart)
            << &giftSwitchDoubleClicked << apart << u"off"_s;
    QTest::newRow("three presses on 发放, 200 ms between them")
        << &grantPresses << 200 << u"grants 0; confirmation shown"_s;
    QTest::newRow("a press held on 发放 while an alert comes over it, then released")
        << &grantHeldUnderAlert << 200 << u"grants 0; confirmation none"_s;
}

void TestAppDoubleClick::aBurstActsOnlyOnWhatWasInPlace()
{
    QFETCH(Road, road);
    QFETCH(int, ms);
    QFETCH(QString, outcome);
    QCOMPARE(road(ms), outcome);
}

QTEST_MAIN(TestAppDoubleClick)
#include "tst_app_double_click.moc"
