/*
 * Tests the ticket-check result screen: its title and head size, the categorize form of category,
 * ticket-count and note rows, and what is sent when staff continue. ResultScreen starts a
 * signed-in app with a fake ERP that answers the category-list and categorize calls, pushes the
 * result screen with a model, and lets the push finish. Its helpers pick options from a row's
 * list, type a note, and tap the continue button, while sentKeys reads back the parameters of the
 * last categorize call. Tests steer the fake ERP (refusals, transport failures, one-off answers,
 * delays) and drive the fake clock with advance so toasts, requests and screen changes happen at
 * known moments.
 */
#include "ShellFixture.h"

#include "KMCheckTicketAlertView.h"
#include "KMCheckTicketResultVC.h"
#include "KMCheckTkResultHead.h"
#include "KMMarkInputCell.h"
#include "PlaceholderTextView.h"
#include "QVBOptionSelectView.h"
#include "UIView+KMHUD.h"

#include "Animation.h"
#include "Button.h"
#include "Label.h"
#include "TextField.h"
#include "TextView.h"
#include "Window.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {

// Service names the fake ERP matches calls on.
const QString kCategories = u"sorvan.erp.scene.blacklist_type"_s;
const QString kCategorize = u"sorvan.erp.scene.tickets_review_categorize"_s;
// sentKeys reports parameters in this order, so expected lists follow it.
const QStringList kCategorizeKeys{u"ticket_num"_s, u"ticket_count"_s, u"state"_s, u"note"_s};

// A passed ticket for an ordinary owner with no gifts; the ticket number is always sent with a
// categorize call.
KMCheckTicketResultModel checkedTicket()
{
    KMCheckTicketResultModel m;
    m.ticket_num = u"T20180803001"_s;
    m.ticket_state = u"1"_s;
    m.contacts_state = u"0"_s;
    m.contacts_name = u"张三"_s;
    m.gift_num = u"0"_s;
    return m;
}

// A signed-in app whose scanner pushed the result of a check.
struct ResultScreen
{
    ShellFixture f;
    QPointer<KMCheckTicketResultVC> screen;

    explicit ResultScreen(const KMCheckTicketResultModel &model = checkedTicket())
    {
        // The category list's rows are keys with labels; the key, not the label, is what a
        // category choice sends as state.
        f.world.erp.answerOk(kCategories,
                             QJsonObject{{u"rows"_s, QJsonObject{{u"0"_s, u"正常"_s},
                                                                 {u"1"_s, u"黄牛票"_s},
                                                                 {u"2"_s, u"黑名单"_s}}}});
        f.world.erp.answerOk(kCategorize);
        f.launch();
        screen = new KMCheckTicketResultVC;
        screen->setResultModel(model);
        f.world.navigation()->pushViewController(screen, true);
        // Moves the fake clock on so the push has run its course before tests look at the screen.
        f.world.advance(400);
    }

    // The row's cell, scrolled into view.
    KMCustomerInputCell *row(int index) const
    {
        // Cells exist only for shown rows, so the row is scrolled into view first.
        screen->mTableView()->scrollToRow({0, index}, ui::TableView::ScrollPosition::None, false);
        settle();
        return qobject_cast<KMCustomerInputCell *>(screen->mTableView()->cellForRow({0, index}));
    }
    // Taps the row's arrow and, once the list is up, the option of that text.
    bool choose(int index, const QString &option)
    {
        // Stops at the first failed tap and returns false, so callers can report lastError.
        if (!tap(row(index)->actBtn()))
            return false;
        // Lets the category request, if one is due, answer before the option list is searched.
        f.world.advance(0);
        // Searched over the whole window, as the list does not sit inside the row.
        if (!tapText(option, f.world.app->window()))
            return false;
        f.world.advance(400);
        return true;
    }
    // Types into the note and leaves it being edited.
    bool typeNote(const QString &text)
    {
        // Row 2 is the note; scrolled to the bottom so the text view is on screen to type into.
        screen->mTableView()->scrollToRow({0, 2}, ui::TableView::ScrollPosition::Bottom, false);
        settle();
        auto *cell = qobject_cast<KMMarkInputCell *>(screen->mTableView()->cellForRow({0, 2}));
        return cell && typeText(cell->textView(), text);
    }
    bool next()
    {
        const bool tapped = tapText(u"继续检票"_s, screen->view());
        // Lets the categorize call the tap started go out and answer.
        f.world.advance(0);
        return tapped;
    }
    bool onTop() const { return screen && f.world.topScreen() == screen; }
    QStringList sentKeys() const
    {
        // Only the latest call is read, so tests that send twice see the second one.
        const RecordedErpCall call = f.world.erp.callsTo(kCategorize).constLast();
        QStringList keys;
        for (const QString &key : kCategorizeKeys) {
            // A key is listed only when the call carries it, so an unchosen field leaves it out
            // rather than sending it empty.
            if (call.hasParam(key))
                keys << key + u'=' + call.param(key);
        }
        return keys;
    }
};

} // namespace

class TestCheckResult : public QObject
{
    Q_OBJECT

private slots:
    void titleAndHead_data();
    void titleAndHead();
    void categorizeSendsOnlyWhatWasChosen_data();
    void categorizeSendsOnlyWhatWasChosen();
    void nothingChosenGoesBackAtOnce_data();
    void nothingChosenGoesBackAtOnce();
    void noteStillBeingTypedIsSent();
    void refusedCategorizeKeepsTheScreen_data();
    void refusedCategorizeKeepsTheScreen();
    void categoryLoadFailsThenLoadsOnce_data();
    void categoryLoadFailsThenLoadsOnce();
    void emptyCategoryListOffersOneBlankEntry();
    void answersAfterLeavingChangeNothing();
    void headOpensTheReasonAndGiftAlerts();
};

// Head height is the history box's bottom plus 12. Without gifts the box starts at 334, with them
// at 412; so 0 or 1 entry gives 334 + 58 + 12 = 404, 3 entries with a gift 412 + 108 + 12 = 532, 4
// without 334 + 133 + 12 = 479, and 6 with gifts 412 + 133 + 12 = 557.
void TestCheckResult::titleAndHead_data()
{
    QTest::addColumn<QString>("ticketState");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("giftNum");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qreal>("headHeight");
    QTest::newRow("passed, plain") << u"1"_s << 0 << u"0"_s << u"检票成功"_s << 404.0;
    QTest::newRow("failed 0") << u"0"_s << 1 << QString() << u"检票失败"_s << 404.0;
    QTest::newRow("failed 2") << u"2"_s << 3 << u"1"_s << u"检票失败"_s << 532.0;
    QTest::newRow("empty state") << u""_s << 4 << u"0"_s << u"检票失败"_s << 479.0;
    QTest::newRow("missing state, six entries, gifts")
        << QString() << 6 << u"2"_s << u"检票失败"_s << 557.0;
}

void TestCheckResult::titleAndHead()
{
    QFETCH(QString, ticketState);
    QFETCH(int, entries);
    QFETCH(QString, giftNum);
    QFETCH(QString, title);
    QFETCH(qreal, headHeight);
    KMCheckTicketResultModel model = checkedTicket();
    model.ticket_state = ticketState;
    model.gift_num = giftNum;
    for (int i = 0; i < entries; ++i)
        model.history_list << KMCheckTicketHistoryModel{};
    ResultScreen r(model);

    // Only ticket state "1" titles the screen as passed; every other state, empty or missing
    // included, as failed.
    QCOMPARE(r.screen->title(), title);
    QCOMPARE(r.screen->resultHead()->frame(), QRectF(0, 0, 375, headHeight));
    // 12 pt free under the history box.
    const QRectF box = r.screen->resultHead()->historyBoxView()->frame();
    QCOMPARE(box.bottom() + 12, headHeight);
    QCOMPARE(textOf(r.row(0)->inputTextField()), u"分类"_s);
    QCOMPARE(textOf(r.row(1)->inputTextField()), u"票数"_s);
    // A 62-pt bar ending 64 pt above the 667-pt screen's bottom: top at 541.
    QCOMPARE(r.screen->bottomView()->frame(), QRectF(0, 667 - 64 - 62, 375, 62));
}

// A category or count that ends on its default sends nothing for it: "正常票" sends no state and a
// last choice of "一票" no ticket_count. Labels map to numbers: "黄牛票" → state 1, "黑名单" → 2, "两票" →
// 2, "三票" → 3, "多票" → 9.
void TestCheckResult::categorizeSendsOnlyWhatWasChosen_data()
{
    QTest::addColumn<QStringList>("categories"); // chosen in turn
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("sent");

    const QString num = u"ticket_num=T20180803001"_s;
    QTest::newRow("only a note") << QStringList() << QStringList() << u"同行三人"_s
                                 << QStringList{num, u"note=同行三人"_s};
    QTest::newRow("only a category")
        << QStringList{u"黄牛票"_s} << QStringList() << QString() << QStringList{num, u"state=1"_s};
    QTest::newRow("only a count") << QStringList() << QStringList{u"三票"_s} << QString()
                                  << QStringList{num, u"ticket_count=3"_s};
    QTest::newRow("everything") << QStringList{u"黑名单"_s} << QStringList{u"多票"_s} << u"a=b"_s
                                << QStringList{num, u"ticket_count=9"_s, u"state=2"_s,
                                               u"note=a=b"_s};
    QTest::newRow("three, then one ticket") << QStringList() << QStringList{u"三票"_s, u"一票"_s}
                                            << u"改了"_s << QStringList{num, u"note=改了"_s};
    QTest::newRow("normal category, two tickets")
        << QStringList{u"正常票"_s} << QStringList{u"两票"_s} << QString()
        << QStringList{num, u"ticket_count=2"_s};
    QTest::newRow("a category, then normal")
        << QStringList{u"黑名单"_s, u"正常票"_s} << QStringList{u"两票"_s} << QString()
        << QStringList{num, u"ticket_count=2"_s};
}

void TestCheckResult::categorizeSendsOnlyWhatWasChosen()
{
    QFETCH(QStringList, categories);
    QFETCH(QStringList, counts);
    QFETCH(QString, note);
    QFETCH(QStringList, sent);
    ResultScreen r;
    for (const QString &category : categories)
        QVERIFY2(r.choose(0, category), qPrintable(lastError()));
    for (const QString &count : counts)
        QVERIFY2(r.choose(1, count), qPrintable(lastError()));
    if (!note.isEmpty())
        QVERIFY2(r.typeNote(note), qPrintable(lastError()));
    // The category list is fetched only when row 0's arrow is first tapped, so untouched
    // categories make no request.
    QCOMPARE(r.f.world.erp.callCount(kCategories), categories.isEmpty() ? 0 : 1);

    QVERIFY(r.next());
    QCOMPARE(r.f.world.erp.callCount(kCategorize), 1);
    QCOMPARE(r.sentKeys(), sent);
    r.f.world.advance(400);
    QCOMPARE(r.f.topClass(), u"KMMainVC"_s);
}

// When every choice is back on its default and the note is empty, no request is made and the
// screen leaves with no HUD.
void TestCheckResult::nothingChosenGoesBackAtOnce_data()
{
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("counts");
    QTest::newRow("untouched") << QStringList() << QStringList();
    QTest::newRow("the defaults chosen") << QStringList{u"正常票"_s} << QStringList{u"一票"_s};
    QTest::newRow("chosen, then back to the defaults")
        << QStringList{u"黄牛票"_s, u"正常票"_s} << QStringList{u"两票"_s, u"一票"_s};
}

void TestCheckResult::nothingChosenGoesBackAtOnce()
{
    QFETCH(QStringList, categories);
    QFETCH(QStringList, counts);
    ResultScreen r;
    for (const QString &category : categories)
        QVERIFY2(r.choose(0, category), qPrintable(lastError()));
    for (const QString &count : counts)
        QVERIFY2(r.choose(1, count), qPrintable(lastError()));
    // The rows show their placeholders again.
    QCOMPARE(textOf(r.row(0)->inputTextField()), u"分类"_s);
    QCOMPARE(textOf(r.row(1)->inputTextField()), u"票数"_s);

    QVERIFY(tapText(u"继续检票"_s, r.screen->view()));
    QVERIFY(!currentHUD(r.screen->view()));
    r.f.world.advance(400);
    QCOMPARE(r.f.world.erp.callCount(kCategorize), 0);
    QCOMPARE(r.f.topClass(), u"KMMainVC"_s);
}

// The note is still being edited when continue is tapped: the mark item's text is still empty, yet
// the sent note carries what was typed.
void TestCheckResult::noteStillBeingTypedIsSent()
{
    ResultScreen r;
    QVERIFY2(r.typeNote(u"门口补票"_s), qPrintable(lastError()));
    QVERIFY(ui::View::firstResponder());
    QCOMPARE(r.screen->kmMarkItem()->text(), QString());

    QVERIFY(r.next());
    QCOMPARE(r.f.world.erp.callCount(kCategorize), 1);
    QCOMPARE(r.sentKeys(), (QStringList{u"ticket_num=T20180803001"_s, u"note=门口补票"_s}));
}

// A refused answer and a transport failure both keep the screen and toast a message with the
// failed icon; the transport case uses the fake's own timeout text.
void TestCheckResult::refusedCategorizeKeepsTheScreen_data()
{
    QTest::addColumn<bool>("transport");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << false << u"票号不存在"_s;
    QTest::newRow("transport failure") << true << u"请求超时，请稍后重试"_s;
}

void TestCheckResult::refusedCategorizeKeepsTheScreen()
{
    QFETCH(bool, transport);
    QFETCH(QString, message);
    ResultScreen r;
    if (transport)
        r.f.world.erp.failTransport(kCategorize);
    else
        r.f.world.erp.refuse(kCategorize, 1, message);
    QVERIFY(r.choose(1, u"三票"_s));
    QVERIFY(r.next());
    r.f.world.advance(0);

    QVERIFY(r.onTop());
    QCOMPARE(r.f.world.hudText(), message);
    QCOMPARE(r.f.world.hudImage(), u"icon_hud_failed"_s);
    // The chosen count survives the failure, so the resend carries the same choice.
    QCOMPARE(textOf(r.row(1)->inputTextField()), u"三票"_s);

    // The toast goes after 1.2 s and the staff member can send again.
    r.f.world.advance(1500);
    r.f.world.erp.answerOk(kCategorize);
    QVERIFY(r.next());
    r.f.world.advance(400);
    QCOMPARE(r.f.world.erp.callCount(kCategorize), 2);
    QCOMPARE(r.f.topClass(), u"KMMainVC"_s);
}

// The first category request fails, the next succeeds; once answers only the first call and
// answerOk serves the rest.
void TestCheckResult::categoryLoadFailsThenLoadsOnce_data()
{
    QTest::addColumn<bool>("transport");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << false << u"服务器繁忙"_s;
    QTest::newRow("transport failure") << true << u"请求超时，请稍后重试"_s;
}

void TestCheckResult::categoryLoadFailsThenLoadsOnce()
{
    QFETCH(bool, transport);
    QFETCH(QString, message);
    ResultScreen r;
    const QJsonObject categories{{u"rows"_s, QJsonObject{{u"3"_s, u"问题票"_s}}}};
    if (transport) {
        FakeErpTransport::Answer timeout;
        timeout.transportError = QNetworkReply::TimeoutError;
        r.f.world.erp.once(kCategories, timeout);
    } else
        r.f.world.erp.once(
            kCategories, FakeErpTransport::json(QJsonObject{{u"code"_s, 1}, {u"msg"_s, message}}));
    r.f.world.erp.answerOk(kCategories, categories);

    QVERIFY(tap(r.row(0)->actBtn()));
    // The loading HUD shows as soon as the arrow is tapped, before the answer.
    QCOMPARE(r.f.world.hudText(), u"正在请求，请稍后"_s);
    r.f.world.advance(0);
    QCOMPARE(r.f.world.hudText(), message);
    QVERIFY(!r.screen->optionSelectView() || !r.screen->optionSelectView()->isShowing());
    // A failed load leaves the cached list empty, so the next tap asks again.
    QVERIFY(r.screen->typeList().isEmpty());

    r.f.world.advance(1500);
    QVERIFY(r.choose(0, u"问题票"_s));
    QCOMPARE(r.f.world.erp.callCount(kCategories), 2);
    QCOMPARE(textOf(r.row(0)->inputTextField()), u"问题票"_s);

    // Loaded once, the list is shown again without asking.
    QVERIFY(tap(r.row(0)->actBtn()));
    r.f.world.advance(0);
    QVERIFY(r.screen->optionSelectView()->isShowing());
    // The list is kept after one success: the third tap opens it with the call count still 2.
    QCOMPARE(r.f.world.erp.callCount(kCategories), 2);
}

// An empty list still offers one blank entry; choosing it sets no category and the row keeps its
// placeholder.
void TestCheckResult::emptyCategoryListOffersOneBlankEntry()
{
    ResultScreen r;
    r.f.world.erp.answerOk(kCategories, QJsonObject{{u"rows"_s, QJsonObject{}}});
    QVERIFY(tap(r.row(0)->actBtn()));
    r.f.world.advance(0);
    ui::TableView *options = r.screen->optionSelectView();
    QVERIFY(r.screen->optionSelectView()->isShowing());
    QCOMPARE(options->numberOfRows(0), 1);
    // Below the row, as wide as the form's boxes.
    QCOMPARE(r.screen->optionSelectView()->viewWidth(), 345.0);
    QVERIFY(tap(options->cellForRow({0, 0})));
    r.f.world.advance(400);
    QVERIFY(!r.screen->kmTypeItem()->ck_blackItem());
    QCOMPARE(textOf(r.row(0)->inputTextField()), u"分类"_s);
}

// Answers that arrive after the screen has gone push nothing, show no HUD on the main screen, and
// the result screen itself is deleted, as the null QPointer shows.
void TestCheckResult::answersAfterLeavingChangeNothing()
{
    ResultScreen r;
    r.f.world.erp.setDelay(kCategorize, 500);
    r.f.world.erp.setDelay(kCategories, 500);
    QVERIFY(r.typeNote(u"备注"_s));
    QVERIFY(r.next());
    QVERIFY(tap(findByImageName(u"KM_Navbar_back_normal"_s)));
    r.f.world.advance(400);
    QCOMPARE(r.f.topClass(), u"KMMainVC"_s);
    r.f.world.advance(500);
    QCOMPARE(r.f.world.navigation()->viewControllers().size(), 1);
    QCOMPARE(r.f.topClass(), u"KMMainVC"_s);
    QVERIFY(!currentHUD(r.f.mainScreen()->view()));
    QVERIFY(r.screen.isNull());

    // A category list arriving while the screen slides away opens no list
    // over the screen below.
    ResultScreen again;
    again.f.world.erp.setDelay(kCategories, 100);
    // With animation on, the pop takes long enough for the 100 ms answer to arrive while the
    // screen still exists.
    ui::Animation::setEnabled(true);
    QVERIFY(tap(again.row(0)->actBtn()));
    QVERIFY(tap(findByImageName(u"KM_Navbar_back_normal"_s)));
    again.f.world.advance(150);
    QVERIFY(again.screen);
    QVERIFY(!again.screen->optionSelectView() || !again.screen->optionSelectView()->isShowing());
    again.f.world.advance(1000);
    // Turned back off so later tests keep instant transitions.
    ui::Animation::setEnabled(false);
    QCOMPARE(again.f.topClass(), u"KMMainVC"_s);
    // "黄牛票" is one of the stub's category labels; not finding it anywhere means no option list was
    // shown.
    QVERIFY(!findByText(u"黄牛票"_s));
}

void TestCheckResult::headOpensTheReasonAndGiftAlerts()
{
    KMCheckTicketResultModel model = checkedTicket();
    model.ticket_state = u"0"_s;
    // The note reaches the alert as given, markup included.
    model.ticket_state_note = u"<i>该票已在其他入口检过</i>"_s;
    model.gift_num = u"2"_s;
    // Split on ';' with empty pieces dropped, leaving the two gift names.
    model.gift_name_str = u"电饭煲;;雨伞;"_s;
    ResultScreen r(model);

    QVERIFY(tapText(u"查看原因"_s));
    r.f.world.advance(400);
    auto *reason = findByType<KMCheckTicketAlertView>();
    QVERIFY(reason);
    QCOMPARE(reason->mTitleLabel()->text(), u"疑似问题票原因"_s);
    QCOMPARE(reason->mTextContentView()->text(), model.ticket_state_note);
    QVERIFY(tap(reason->doneBtn()));
    r.f.world.advance(400);
    QVERIFY(!findByType<KMCheckTicketAlertView>());
    QVERIFY(r.onTop());

    QVERIFY(tapText(u"查看礼品"_s));
    r.f.world.advance(400);
    auto *gifts = findByType<KMCheckTicketAlertView>();
    QVERIFY(gifts);
    QCOMPARE(gifts->dataSource(), (QStringList{u"电饭煲"_s, u"雨伞"_s}));
    QVERIFY(tap(gifts->cancelBtn()));
    r.f.world.advance(400);
    QVERIFY(!findByType<KMCheckTicketAlertView>());

    // Writes a picture of the window; an empty path means the render failed and lastError says
    // why.
    const QString path = renderToPng(r.f.world.app->window(), u"result_failed_with_gifts"_s);
    QVERIFY2(!path.isEmpty(), qPrintable(lastError()));
}

QTEST_MAIN(TestCheckResult)
#include "tst_views_check_result.moc"
