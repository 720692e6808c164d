/*
 * Checks the prize-winner visit screen the same way. WinWorld launches the shell, queues a
 * successful save (kSet) and a next winner W2 from kRandom, and pushes a KMVisitWinDataController
 * for the first winner. Tests pick a result from the result field's sheet, submit, and compare
 * each recorded save as one sorted '&'-joined string. A successful save is followed by a kRandom
 * request whose winner replaces the one shown. A refused next-winner request closes the screen.
 */
#include "DrawnPixels.h"
#include "ShellFixture.h"

#include "KMVisitUserInfoView.h"
#include "KMVisitWinDataController.h"
#include "PlaceholderTextView.h"

#include "Button.h"
#include "Controls.h"
#include "Label.h"
#include "NavigationController.h"
#include "TextField.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

const QString kSet = u"sorvan.erp.appvisit.set_fair_order_win_user_new"_s;
const QString kRandom = u"sorvan.erp.appvisit.get_fair_order_win_user_random_new"_s;

// One winner record for KMWinInfo::fromJson. id is "I" plus the win id, so W1 gives IW1 as
// resultKeys expects. visit_note and sms_txt prefill the remark and the SMS label.
QJsonObject winner(const QString &winId, const QString &name)
{
    return {{u"contacts_name"_s, name},     {u"contacts_mobile"_s, u"13912345678"_s},
            {u"jianpiao_state"_s, 1},       {u"order_count"_s, 0},
            {u"time"_s, 1714521600},        {u"gift_name"_s, u"电饭煲"_s},
            {u"id"_s, u"I"_s + winId},      {u"win_id"_s, winId},
            {u"fair_id"_s, u"F9"_s},        {u"visit_note"_s, u"上次未接"_s},
            {u"sms_txt"_s, u"恭喜您中奖"_s}};
}

// The prize-winner screen pushed over the main screen, as the hub does.
struct WinWorld
{
    explicit WinWorld(const QJsonObject &first = winner(u"W1"_s, u"张三"_s))
    {
        f.launch();
        erp().answerOk(kSet);
        erp().answerOk(kRandom, winner(u"W2"_s, u"王五"_s), u"下一位中奖者"_s);
        screen = new KMVisitWinDataController(KMWinInfo::fromJson(first));
        f.world.navigation()->pushViewController(screen, false);
        f.world.advance(400);
    }
    FakeErpTransport &erp() { return f.world.erp; }
    // Taps the result field, waits for its sheet and picks the title. It returns false if either
    // step fails.
    bool choose(const QString &result)
    {
        if (!tap(screen->resultfield()))
            return false;
        f.world.advance(100);
        return answerAlert(result);
    }
    void submit()
    {
        // A disabled commit button passes too, so tests can try to submit when the screen has
        // turned the button off.
        QVERIFY(tap(screen->commitButton()) || !screen->commitButton()->isEnabled());
        f.world.advance(100);
    }
    // Like the survey's sent(), but each call collapses into one string with keys in alphabetical
    // order, such as fair_id=F9&id=IW1&…&win_id=W1.
    QStringList sentSet() const
    {
        QStringList calls;
        for (const RecordedErpCall &call : f.world.erp.callsTo(kSet)) {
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
    QString hud() const { return f.world.hudText(screen->view()); }

    ShellFixture f;
    QPointer<KMVisitWinDataController> screen;
};

} // namespace

class TestVisitWinData : public QObject
{
    Q_OBJECT

private slots:
    void showsTheWinner_data();
    void showsTheWinner();
    void resultKeys_data();
    void resultKeys();
    void onlyTheStaffMembersChoiceCounts_data();
    void onlyTheStaffMembersChoiceCounts();
    void nextWinnerReplacesTheSubmittedOne();
    void submittedWinnerCannotBeSubmittedAgain();
    void refusedSubmitKeepsEverything();
    void failedNextWinnerCloses();
    void doubleTapSubmitsOnce();
    void call_data();
    void call();
};

// A check state of 1 with an order count of 3 shows arrived and ordered. Zero or negative values
// show neither.
void TestVisitWinData::showsTheWinner_data()
{
    QTest::addColumn<int>("checkState");
    QTest::addColumn<int>("orderCount");
    QTest::addColumn<QString>("arrival");
    QTest::addColumn<QString>("order");
    QTest::newRow("came and ordered") << 1 << 3 << u"到场"_s << u"下单"_s;
    QTest::newRow("neither") << 0 << 0 << u"未到场"_s << u"未下单"_s;
    QTest::newRow("negative") << -1 << -2 << u"未到场"_s << u"未下单"_s;
}

void TestVisitWinData::showsTheWinner()
{
    QFETCH(int, checkState);
    QFETCH(int, orderCount);
    QFETCH(QString, arrival);
    QFETCH(QString, order);
    QJsonObject first = winner(u"W1"_s, u"张三"_s);
    first.insert(u"jianpiao_state"_s, checkState);
    first.insert(u"order_count"_s, orderCount);
    // Without a time, the date label keeps only its prefix. The type label is hidden for winners.
    first.remove(u"time"_s);
    WinWorld w(first);
    QCOMPARE(w.screen->title(), u"回访中奖数据"_s);
    KMVisitUserInfoView *header = w.screen->visitUserInfoView();
    QCOMPARE(header->titleLabel()->text(), u"正在回访中奖数据"_s);
    QCOMPARE(header->nameLabel()->text(), u"姓名：张三"_s);
    QCOMPARE(header->dateLabel()->text(), u"送票时间："_s);
    QVERIFY(!header->typeLabel()->isVisible());
    QCOMPARE(w.screen->arrivalView()->subTitleLabel()->text(), arrival);
    QCOMPARE(w.screen->hasOrderView()->subTitleLabel()->text(), order);
    QCOMPARE(w.screen->giftView()->titleLabel()->text(), u"所中奖品"_s);
    QCOMPARE(w.screen->giftView()->subTitleLabel()->text(), u"电饭煲"_s);
    QCOMPARE(w.screen->remarkView()->text(), u"上次未接"_s);
    QCOMPARE(w.screen->smsLabel()->text(), u"恭喜您中奖"_s);
    QVERIFY(w.screen->sendMsgSwitch()->isOn());
    QVERIFY(w.screen->resultfield()->text().isEmpty());
}

// The three choices send visit_state 1, 2 and 3. visit_note is the prefilled remark sent
// unchanged.
void TestVisitWinData::resultKeys_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("smsOff");
    QTest::addColumn<QString>("keys");
    QTest::newRow("unreachable") << u"无法接通"_s << false
                                 << u"fair_id=F9&id=IW1&is_sms=1&visit_note=上次未接&"
                                    u"visit_state=1&win_id=W1"_s;
    QTest::newRow("collects") << u"前往领取"_s << false
                              << u"fair_id=F9&id=IW1&is_sms=1&visit_note=上次未接&"
                                 u"visit_state=2&win_id=W1"_s;
    QTest::newRow("declines, no SMS") << u"不愿去"_s << true
                                      << u"fair_id=F9&id=IW1&is_sms=0&visit_note=上次未接&"
                                         u"visit_state=3&win_id=W1"_s;
}

void TestVisitWinData::resultKeys()
{
    QFETCH(QString, choice);
    QFETCH(bool, smsOff);
    QFETCH(QString, keys);
    WinWorld w;
    QVERIFY(w.choose(choice));
    QCOMPARE(w.screen->resultfield()->text(), choice);
    QVERIFY(!w.screen->resultfield()->isEditing());
    // The result keeps the inner margin of the field's rounded border.
    const int textLeft = drawnTextLeft(w.screen->resultfield());
    // The chosen text must be drawn between 7 and 12 px from the field's left edge.
    QVERIFY2(textLeft >= 7 && textLeft <= 12, qPrintable(u"drawn %1 px in"_s.arg(textLeft)));
    if (smsOff)
        QVERIFY(tap(w.screen->sendMsgSwitch()));
    w.submit();
    QCOMPARE(w.sentSet(), QStringList{keys});
}

// A visit_state already present in the record does not preselect a result.
void TestVisitWinData::onlyTheStaffMembersChoiceCounts_data()
{
    QTest::addColumn<QString>("arrivedState");
    QTest::newRow("none") << u""_s;
    QTest::newRow("arrived as collects") << u"2"_s;
}

void TestVisitWinData::onlyTheStaffMembersChoiceCounts()
{
    QFETCH(QString, arrivedState);
    QJsonObject first = winner(u"W1"_s, u"张三"_s);
    first.insert(u"visit_state"_s, arrivedState);
    WinWorld w(first);
    w.submit();
    QCOMPARE(w.hud(), u"请选择回访结果"_s);
    QCOMPARE(w.erp().callCount(kSet), 0);
    // "取消" chooses nothing.
    w.f.world.advance(2000);
    QVERIFY(tap(w.screen->resultfield()));
    // Cancelling the sheet leaves the result unchosen, so the next submit sends nothing.
    QVERIFY(answerAlert(u"取消"_s));
    w.f.world.advance(2000);
    w.submit();
    QCOMPARE(w.erp().callCount(kSet), 0);
}

void TestVisitWinData::nextWinnerReplacesTheSubmittedOne()
{
    WinWorld w;
    QVERIFY(w.choose(u"前往领取"_s));
    QVERIFY(tap(w.screen->sendMsgSwitch()));
    w.submit();
    // Exactly one next-winner request is made, for the same fair, and its message becomes the
    // toast.
    QCOMPARE(w.erp().callsTo(kRandom).size(), 1);
    QCOMPARE(w.erp().callsTo(kRandom).first().param(u"fair_id"_s), u"F9"_s);
    QCOMPARE(w.hud(), u"下一位中奖者"_s);
    QCOMPARE(w.screen->winInfo().winId, u"W2"_s);
    QCOMPARE(w.screen->visitUserInfoView()->nameLabel()->text(), u"姓名：王五"_s);
    QVERIFY(w.screen->resultfield()->text().isEmpty());
    QVERIFY(w.screen->sendMsgSwitch()->isOn());

    // The new winner needs a choice of its own, then goes out with its own keys.
    w.f.world.advance(2000);
    // Submitting W2 without a choice sends nothing new.
    w.submit();
    QCOMPARE(w.erp().callCount(kSet), 1);
    w.f.world.advance(2000);
    QVERIFY(w.choose(u"无法接通"_s));
    w.submit();
    QCOMPARE(w.erp().callCount(kSet), 2);
    QVERIFY(w.sentSet().last().contains(u"win_id=W2"_s));
}

void TestVisitWinData::submittedWinnerCannotBeSubmittedAgain()
{
    WinWorld w;
    // A next-winner answer with an empty win_id keeps W1 on screen with the toast. W1 then cannot
    // be saved a second time, even after a new choice and direct slot calls.
    w.erp().answerOk(kRandom, QJsonObject{{u"win_id"_s, u""_s}}, u"暂无中奖数据"_s);
    QVERIFY(w.choose(u"前往领取"_s));
    w.submit();
    QCOMPARE(w.hud(), u"暂无中奖数据"_s);
    QCOMPARE(w.screen->winInfo().winId, u"W1"_s);
    QCOMPARE(w.f.world.navigation()->topViewController(), w.screen.get());

    w.f.world.advance(2000);
    w.screen->commitButtonClicked();
    QVERIFY(w.choose(u"不愿去"_s));
    w.screen->commitButtonClicked();
    w.f.world.advance(100);
    QCOMPARE(w.erp().callCount(kSet), 1);
}

void TestVisitWinData::refusedSubmitKeepsEverything()
{
    WinWorld w;
    // A refusal without words shows the generic retry text, asks for no next winner and keeps the
    // choice.
    w.erp().refuse(kSet, 1, QString());
    QVERIFY(w.choose(u"不愿去"_s));
    w.submit();
    QCOMPARE(w.hud(), u"请求失败，请稍后重试"_s);
    QCOMPARE(w.erp().callCount(kRandom), 0);
    QCOMPARE(w.screen->resultfield()->text(), u"不愿去"_s);

    w.erp().answerOk(kSet);
    w.f.world.advance(2000);
    w.submit();
    QCOMPARE(w.erp().callCount(kSet), 2);
    QVERIFY(w.sentSet().last().contains(u"visit_state=3"_s));
}

void TestVisitWinData::failedNextWinnerCloses()
{
    WinWorld w;
    // A refused next-winner request pops the screen, and its message shows on the screen
    // underneath.
    w.erp().refuse(kRandom, 1, u"活动已结束"_s);
    QVERIFY(w.choose(u"无法接通"_s));
    w.submit();
    w.f.world.advance(400);
    QVERIFY(!w.f.world.navigation()->viewControllers().contains(w.screen.get()));
    QCOMPARE(w.f.world.hudText(w.f.world.navigation()->view()), u"活动已结束"_s);
}

void TestVisitWinData::doubleTapSubmitsOnce()
{
    WinWorld w;
    w.erp().setDelay(kSet, 3000);
    QVERIFY(w.choose(u"无法接通"_s));
    QVERIFY(tap(w.screen->commitButton()));
    // The direct second call arrives while the 3000 ms save is pending. Only one save goes out,
    // and its answer still brings W2.
    w.screen->commitButtonClicked();
    w.f.world.advance(3100);
    QCOMPARE(w.erp().callCount(kSet), 1);
    QCOMPARE(w.screen->winInfo().winId, u"W2"_s);
}

void TestVisitWinData::call_data()
{
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("url"); // empty: nothing dialled
    QTest::addColumn<QString>("toast");
    QTest::newRow("number") << u"13912345678"_s << u"tel:13912345678"_s << u""_s;
    QTest::newRow("no number") << u""_s << u""_s << u""_s;
    // A dial code such as *21# is refused with a toast rather than dialled.
    QTest::newRow("dial code") << u"*21#"_s << u""_s << u"无法拨打该号码"_s;
}

void TestVisitWinData::call()
{
    QFETCH(QString, mobile);
    QFETCH(QString, url);
    QFETCH(QString, toast);
    QJsonObject first = winner(u"W1"_s, u"张三"_s);
    first.insert(u"contacts_mobile"_s, mobile);
    WinWorld w(first);
    QVERIFY(tap(w.screen->visitUserInfoView()->callButton()));
    w.f.world.advance(100);
    const QList<QUrl> dialled = w.f.world.ui.urls().requested();
    if (url.isEmpty())
        QVERIFY(dialled.isEmpty());
    else
        QCOMPARE(dialled, QList<QUrl>{QUrl(url)});
    QCOMPARE(w.hud(), toast);
}

QTEST_MAIN(TestVisitWinData)
#include "tst_views_visit_win_data.moc"
