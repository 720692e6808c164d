/*
 * Drives the bus-transfer owner list through the app shell the way a staff member would, against a
 * fake ERP transport and a fake clock. The helpers in the anonymous namespace build the ERP's JSON
 * replies: expos with pick-up dates, pages of owners, and success, refusal and timeout answers.
 * Bus launches the shell, opens the screen from the main menu, and wraps taps, scrolling and
 * pulls, as well as read-backs of what was sent and what now shows. Each test queues its answers,
 * opens the screen, acts, and advances the clock so that delayed replies and HUDs play out. It
 * then compares the requests, rows, labels and geometry.
 */
#include "DrawnPixels.h"
#include "ShellFixture.h"

#include "KMBusTransferCell.h"
#include "KMBusTransferController.h"
#include "UIView+KMHUD.h"
#include "UIView+ZRPlaceholderView.h"

#include "Animation.h"
#include "Button.h"
#include "Label.h"
#include "Screen.h"
#include "TextField.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QtTest>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// ERP method names the screen calls. Tests filter the recorded calls by these names to count and
// inspect the requests of one kind.
const QString kFairs = u"sorvan.erp.appmypickcar.fairList"_s;
const QString kOwners = u"sorvan.erp.appmypickcar.mypickCarOwnerList"_s;
const QString kVirtualNum = u"sorvan.erp.appmypickcar.getPhoneVirtualNum"_s;
// Status colours of an owner row: green for arrived and red for anything else, as rows() checks.
const QColor kGreen(0x0f, 0xaa, 0x3f);
const QColor kRed(0xc4, 0x11, 0x43);

// A pick-up date: `key` is what the list shows, `value` what is sent.
QJsonObject pickUpDate(const QString &key, const QString &value)
{
    return QJsonObject{{u"key"_s, key}, {u"value"_s, value}};
}

// Dates that are sent as they show.
QJsonArray pickUpDates(const QStringList &keys)
{
    QJsonArray dates;
    for (const QString &key : keys)
        dates.append(pickUpDate(key, key));
    return dates;
}

// An expo of the bus list; a null id is not sent.
QJsonObject busFair(const QJsonValue &id, const QString &name, const QJsonValue &dates)
{
    // fair_date takes any JSON value, so passing a default QJsonValue gives a JSON null rather
    // than an empty array, which is how the third expo of fairsJson is built.
    QJsonObject fair{{u"fair_name"_s, name}, {u"fair_date"_s, dates}};
    // A null id leaves the key out entirely, so expoWithoutAnIdAsksForNoOwners can hand the screen
    // an expo that has no id key at all.
    if (!id.isNull())
        fair.insert(u"id"_s, id);
    return fair;
}

// Spring with two pick-up dates, summer with one, autumn without any; the
// server sends ids as numbers.
QJsonArray fairsJson()
{
    // Ids 301, 302 and 303 are the values the owner requests carry as fair_id, and pagesAsked
    // strings begin with them.
    return QJsonArray{
        busFair(301, u"春季家博会"_s,
                QJsonArray{pickUpDate(u"3月20日"_s, u"2026-03-20"_s),
                           pickUpDate(u"3月21日"_s, u"2026-03-21"_s)}),
        busFair(302, u"夏季家博会"_s, QJsonArray{pickUpDate(u"6月19日"_s, u"2026-06-19"_s)}),
        busFair(303, u"秋季婚博会"_s, QJsonValue())};
}

// `count` owners numbered from `first`, none arrived yet.
QJsonObject page(int first, int count, const QJsonValue &pickName = u"1号线"_s)
{
    QJsonArray rows;
    // Rows run from first to first + count - 1, so page(31, 30) holds ids 31 to 60 and a test can
    // tell pages apart by the first or last contactsId.
    for (int n = first; n < first + count; ++n) {
        rows.append(QJsonObject{{u"contacts_id"_s, n},
                                {u"contacts_name"_s, u"业主%1"_s.arg(n)},
                                {u"contacts_mobile"_s, u"139%1"_s.arg(n, 8, 10, QChar(u'0'))},
                                {u"ticket_num"_s, u"KM%1"_s.arg(n)},
                                {u"is_arrive"_s, 0},
                                {u"send_time"_s, 1773990000}});
    }
    QJsonObject data{{u"rows"_s, rows}};
    // Only an undefined value leaves pick_name out. A null value, which {} produces, is still
    // inserted as a JSON null.
    if (!pickName.isUndefined())
        data.insert(u"pick_name"_s, pickName);
    return data;
}

// Wraps data in the success envelope with code 0. A positive delayMs holds the reply back on the
// fake clock, as the 500 ms page in the first test shows.
FakeErpTransport::Answer ok(const QJsonValue &data, qint64 delayMs = -1,
                            const QString &msg = u"成功"_s)
{
    return FakeErpTransport::json(QJsonObject{{u"code"_s, 0}, {u"msg"_s, msg}, {u"data"_s, data}},
                                  delayMs);
}

// Sets only a transport error and no body. The screen then shows its timeout text, as
// noExpoNoOwnerRequest and failedPullKeepsTheRowsAndPageOne expect.
FakeErpTransport::Answer timeout()
{
    FakeErpTransport::Answer answer;
    answer.transportError = QNetworkReply::TimeoutError;
    return answer;
}

// Code 1 with the server's message. An empty msg makes the screen fall back to its generic failure
// text, as the "silent" row of noExpoNoOwnerRequest_data shows.
FakeErpTransport::Answer refusal(const QString &msg)
{
    return FakeErpTransport::json(QJsonObject{{u"code"_s, 1}, {u"msg"_s, msg}});
}

// The main menu's "大巴车接送" opens the list, as a staff member would.
struct Bus
{
    // With answerFairs false, the test must queue its own expo answer before open(), because the
    // screen asks for the expos as soon as it opens.
    Bus(bool answerFairs = true)
    {
        f.launch();
        if (answerFairs)
            f.world.erp.answerOk(kFairs, fairsJson());
    }
    void open()
    {
        // QVERIFY inside a void helper returns only from the helper, so the calling test carries
        // on after a failure here.
        QVERIFY(tap(findByText(u"大巴车接送"_s)));
        // 400 ms on the fake clock lets the push and the first requests run before the controller
        // is looked up.
        f.world.advance(400);
        screen = f.top<KMBusTransferController>();
        QVERIFY(screen);
    }
    // "key=value" of every parameter but the method, sorted, per call.
    QStringList sent(const QString &method) const
    {
        QStringList calls;
        // Each recorded call becomes one string with its keys sorted, so the order in which the
        // screen adds parameters does not matter. A call with no parameters besides method gives
        // an empty string, which is why the expo request compares equal to QStringList{QString()}.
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
    // fair/time/page of each owner request.
    QStringList pagesAsked() const
    {
        QStringList pages;
        for (const RecordedErpCall &call : f.world.erp.callsTo(kOwners)) {
            // Joins the three parameters with '/'. An expo without dates therefore reads as
            // 303//1, with an empty time between the slashes.
            pages << call.param(u"fair_id"_s) + u'/' + call.param(u"time"_s) + u'/' +
                         call.param(u"current"_s);
        }
        return pages;
    }
    void chooseFair(int row)
    {
        QVERIFY(tap(screen->activityField()));
        f.world.advance(400);
        QVERIFY(screen->activityListView() && screen->activityListView()->isShowing());
        // The option list is cast to ui::TableView to reach the cell for the chosen row. The 400
        // ms waits on either side let the list drop down and then close.
        QVERIFY(
            tap(static_cast<ui::TableView *>(screen->activityListView())->cellForRow({0, row})));
        f.world.advance(400);
    }
    void chooseDate(int row)
    {
        QVERIFY(tap(screen->dateField()));
        f.world.advance(400);
        QVERIFY(screen->dateListView() && screen->dateListView()->isShowing());
        QVERIFY(tap(static_cast<ui::TableView *>(screen->dateListView())->cellForRow({0, row})));
        f.world.advance(400);
    }
    // Rows measure themselves once shown, so the end moves while scrolling
    // there: a person keeps scrolling until it stays.
    void scrollToEnd()
    {
        // rows() and cell() read the same table, so the row count here includes any rows appended
        // by an earlier page.
        ui::TableView *table = screen->aTableView();
        for (int i = 0; i < 2; ++i) {
            table->scrollToRow({0, table->numberOfRows(0) - 1},
                               ui::TableView::ScrollPosition::Bottom, false);
            settle();
        }
        // advance(0) runs whatever is due now without moving the clock, so an undelayed load-more
        // reply has landed before the caller checks.
        f.world.advance(0);
    }
    // Drags the list's end further up, as a second try to load more.
    void dragAtEnd()
    {
        // A 100-point upward drag at the list's end. failedLoadMoreAsksTheSamePageAgain shows that
        // the HUD of a failed load-more swallows it while it is up.
        QVERIFY(dragScroll(screen->aTableView(), -100));
        f.world.advance(0);
    }
    void pull()
    {
        // Resets to the top first, so the pull starts from the head of the list even after earlier
        // scrolling.
        screen->aTableView()->setContentOffset(QPointF(0, 0));
        settle();
        QVERIFY(pullToRefresh(screen->aTableView()));
        f.world.advance(0);
    }
    KMBusTransferCell *cell(int row) const
    {
        // The static_cast assumes that every row of this table is a KMBusTransferCell. Tests check
        // for null before using the result.
        return static_cast<KMBusTransferCell *>(screen->aTableView()->cellForRow({0, row}));
    }
    int rows() const { return screen->aTableView()->numberOfRows(0); }
    bool footerShown() const
    {
        // The footer counts as shown only when it exists and is not hidden. A first page shorter
        // than 30 rows leaves it absent or hidden.
        return screen->aTableView()->hasLoadMoreFooter() &&
               !screen->aTableView()->isLoadMoreHidden();
    }
    QString overlay() const
    {
        // Returns an empty string when no placeholder is up and the title when the content is a
        // ZRPlaceholderView. Any other content gives "?", so a test can tell a missing overlay
        // from an unexpected one.
        ZRPlaceholderContainer *c = zr_placeholderContainer(screen->aTableView());
        if (!c || c->isHidden())
            return {};
        auto *content = qobject_cast<ZRPlaceholderView *>(c->placeHolderView());
        return content ? content->titleLabel()->text() : u"?"_s;
    }
    // Reads the HUD on the screen's own view. Once the screen is gone, tests read the window's HUD
    // instead.
    QString hud() const { return f.world.hudText(screen->view()); }
    QString hudImage() const { return f.world.hudImage(screen->view()); }

    // Owns the launched app, the fake ERP and the clock for the whole life of one test.
    ShellFixture f;
    // A QPointer, so it reads null once the controller is destroyed;
    // callAnsweredAfterLeavingStillDials relies on this to see that the screen left.
    QPointer<KMBusTransferController> screen;
};

} // namespace

// Each _data slot feeds rows to the test slot of the same name, and QTest runs the slots in the
// order they are declared here.
class TestBusTransfer : public QObject
{
    Q_OBJECT

private slots:
    void firstExpoAndDateChosenWhenTheExposArrive();
    void choosing_data();
    void choosing();
    void longChoicesReadFromTheirStartClearOfTheArrow();
    void datesShowWhole_data();
    void datesShowWhole();
    void optionListsShowTheirChoicesWhole_data();
    void optionListsShowTheirChoicesWhole();
    void paging_data();
    void paging();
    void failedLoadMoreAsksTheSamePageAgain();
    void failedPullKeepsTheRowsAndPageOne();
    void olderListAnswerIsDropped();
    void loadMoreOutlivesANewFirstPage_data();
    void loadMoreOutlivesANewFirstPage();
    void fullPageFromAPullWaitsForScrolling();
    void rowsStayInPlaceWhenMoreArrive();
    void failedSwitchDropsTheOtherSelectionsRows_data();
    void failedSwitchDropsTheOtherSelectionsRows();
    void expoWithoutAnIdAsksForNoOwners();
    void noExpoNoOwnerRequest_data();
    void noExpoNoOwnerRequest();
    void emptyAndFailedFirstPage_data();
    void emptyAndFailedFirstPage();
    void rows_data();
    void rows();
    void call_data();
    void call();
    void callAnsweredAfterLeavingStillDials();
    void callFailingAfterLeavingIsToldOnTheWindow_data();
    void callFailingAfterLeavingIsToldOnTheWindow();
};

void TestBusTransfer::firstExpoAndDateChosenWhenTheExposArrive()
{
    Bus b;
    // answer rather than once, so every owner request gets two rows. The 500 ms delay keeps the
    // loading HUD visible right after opening.
    b.f.world.erp.answer(kOwners, ok(page(1, 2), 500));
    b.open();
    QCOMPARE(b.screen->title(), u"我的业主管理"_s);
    QCOMPARE(b.sent(kFairs), QStringList{QString()});
    QCOMPARE(b.screen->activityField()->text(), u"春季家博会"_s);
    QCOMPARE(b.screen->dateField()->text(), u"3月20日"_s);
    // rowCount=30 is the page size. The paging tests rely on a full page of 30 rows meaning that
    // more may follow.
    QCOMPARE(b.sent(kOwners), QStringList{u"current=1&fair_id=301&rowCount=30&time=2026-03-20"_s});
    // The HUD stays up until the page is in.
    QCOMPARE(b.hud(), u"获取数据……"_s);
    // 600 ms passes the 500 ms hold on the page, so the HUD is gone and the rows are in.
    b.f.world.advance(600);
    QCOMPARE(b.hud(), QString());
    QCOMPARE(b.rows(), 2);
    QCOMPARE(b.screen->tipLabel()->text(), u"您负责的大巴车：1号线"_s);
    // The expo and the date keep the inner margin of their rounded borders.
    for (ui::TextField *field : {b.screen->activityField(), b.screen->dateField()}) {
        // The first drawn text pixel must fall 7 to 12 px inside the field, which keeps the text
        // clear of the rounded border.
        const int textLeft = drawnTextLeft(field);
        QVERIFY2(textLeft >= 7 && textLeft <= 12,
                 qPrintable(u"%1 drawn %2 px in"_s.arg(field->text()).arg(textLeft)));
    }
    // Two rows are under a full page, so no load-more footer may show.
    QVERIFY(!b.footerShown());
    QCOMPARE(b.overlay(), QString());
}

void TestBusTransfer::choosing_data()
{
    // The number after the space is the row tapped in that field's drop-down list.
    QTest::addColumn<QString>("choice"); // "fair N" or "date N"
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("fairText");
    QTest::addColumn<QString>("dateText");

    // Every expected list begins with the request the screen sent on opening.
    const QString first = u"301/2026-03-20/1"_s;
    QTest::newRow("another expo takes its first date")
        << "fair 1" << QStringList{first, u"302/2026-06-19/1"_s} << "夏季家博会"
        << "6月19日";
    // The time is empty, but the owner request is still sent, because the expo has an id.
    QTest::newRow("an expo without dates is asked without a time")
        << "fair 2" << QStringList{first, u"303//1"_s} << "秋季婚博会"
        << "";
    // Choosing the expo or the date that is already selected sends no new request.
    QTest::newRow("the expo already chosen") << "fair 0" << QStringList{first} << "春季家博会"
                                             << "3月20日";
    QTest::newRow("another date") << "date 1" << QStringList{first, u"301/2026-03-21/1"_s}
                                  << "春季家博会"
                                  << "3月21日";
    QTest::newRow("the date already chosen") << "date 0" << QStringList{first} << "春季家博会"
                                             << "3月20日";
}

void TestBusTransfer::choosing()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, pages);
    QFETCH(QString, fairText);
    QFETCH(QString, dateText);
    Bus b;
    // A standing answer, so the opening request and any request after a switch both get three
    // rows.
    b.f.world.erp.answer(kOwners, ok(page(1, 3)));
    b.open();
    // section(' ', 1) takes the part after the space; for example, "date 1" gives row 1.
    const int row = choice.section(u' ', 1).toInt();
    if (choice.startsWith(u"fair"_s))
        b.chooseFair(row);
    else
        b.chooseDate(row);
    QCOMPARE(b.pagesAsked(), pages);
    QCOMPARE(b.screen->activityField()->text(), fairText);
    QCOMPARE(b.screen->dateField()->text(), dateText);
    QCOMPARE(b.hud(), QString());
    // Without dates the date field opens nothing.
    if (dateText.isEmpty()) {
        QVERIFY(tap(b.screen->dateField()));
        b.f.world.advance(400);
        QVERIFY(!b.screen->dateListView() || !b.screen->dateListView()->isShowing());
        QVERIFY(!b.screen->dateField()->isEditing());
    }
}

// An expo's name wider than its field: a person must see where the text
// begins, and no letter under the arrow; the dates likewise.
void TestBusTransfer::longChoicesReadFromTheirStartClearOfTheArrow()
{
    // Bus(false), so this single long-named expo is the only expo answer the screen gets.
    Bus b(false);
    b.f.world.erp.answerOk(
        kFairs, QJsonArray{busFair(301, u"2026春季杭州国际家居建材博览会暨家装节"_s,
                                   QJsonArray{pickUpDate(u"3月20日（周五）"_s, u"2026-03-20"_s),
                                              pickUpDate(u"3月21日（周六）"_s, u"2026-03-21"_s)})});
    b.f.world.erp.answer(kOwners, ok(page(1, 2)));
    b.open();
    auto check = [](ui::TextField *field) {
        QLineEdit *editor = field->editor();
        // The text area is the line edit's contents minus its text margins. Its right edge, mapped
        // into the field, must not pass the arrow's left edge.
        const QRect textArea = editor->contentsRect().marginsRemoved(editor->textMargins());
        const qreal textRight = editor->mapTo(field, textArea.topRight()).x();
        const auto *arrow = field->findChild<ui::View *>(u"arrow"_s);
        QVERIFY(arrow);
        QVERIFY2(textRight <= arrow->frame().left(),
                 qPrintable(u"%1 runs to %2 under the arrow at %3"_s.arg(field->text())
                                .arg(textRight)
                                .arg(arrow->frame().left())));
        // The line edit keeps its cursor in sight: at 0 the first letters show.
        QCOMPARE(editor->cursorPosition(), 0);
    };
    check(b.screen->activityField());
    check(b.screen->dateField());
    // The second date is also long, so choosing it checks that the field resets its scroll to the
    // first letter after a change.
    b.chooseDate(1);
    QCOMPARE(b.screen->dateField()->text(), u"3月21日（周六）"_s);
    check(b.screen->dateField());
}

void TestBusTransfer::datesShowWhole_data()
{
    QTest::addColumn<QStringList>("springDates");
    QTest::addColumn<QStringList>("summerDates");
    // Whether the spring dates show whole; summer's always do. A date too
    // long for any field beside the expo's cannot.
    QTest::addColumn<bool>("whole");
    QTest::newRow("short dates") << QStringList{u"3月20日"_s, u"3月21日"_s}
                                 << QStringList{u"6月19日"_s} << true;
    QTest::newRow("dates with their weekday")
        << QStringList{u"3月20日（周五）"_s, u"3月21日（周六）"_s}
        << QStringList{u"6月19日（周五）"_s} << true;
    // The field is wide enough for every expo's dates from the start.
    QTest::newRow("the widest date in another expo")
        << QStringList{u"3月1日"_s} << QStringList{u"12月31日（周四）"_s} << true;
    QTest::newRow("a date with its hours")
        << QStringList{u"3月20日（周五）上午9点至下午5点"_s} << QStringList{u"6月19日"_s} << false;
}

// The date field shows its date whole, as it is set in the field's font: the
// text is no wider than the room the field gives it before the arrow. The
// expo field keeps at least the room the date field has at its narrowest.
void TestBusTransfer::datesShowWhole()
{
    QFETCH(QStringList, springDates);
    QFETCH(QStringList, summerDates);
    QFETCH(bool, whole);
    // Spring's expo name is long on purpose, so it competes with the date field for width.
    Bus b(false);
    b.f.world.erp.answerOk(kFairs,
                           QJsonArray{busFair(301, u"2026春季杭州国际家居建材博览会暨家装节"_s,
                                              pickUpDates(springDates)),
                                      busFair(302, u"夏季家博会"_s, pickUpDates(summerDates))});
    b.f.world.erp.answer(kOwners, ok(page(1, 2)));
    b.open();
    ui::TextField *field = b.screen->dateField();
    // What is wrong with the two fields as they show now; empty when nothing.
    const auto problem = [&b, field](bool expectWhole) -> QString {
        QLineEdit *editor = field->editor();
        const QRect textArea = editor->contentsRect().marginsRemoved(editor->textMargins());
        // A line edit draws its text 2 pt inside that area on either side.
        const qreal room = textArea.width() - 2 * 2;
        const qreal text = QFontMetricsF(field->font()).horizontalAdvance(field->text());
        // Fails whenever the fit differs from the expected one, in either direction, so a row
        // meant to overflow fails if its date fits after all.
        if ((text <= room) != expectWhole)
            return u"%1 (%2 wide) with %3 of room"_s.arg(field->text()).arg(text).arg(room);
        const QRectF date = field->frame();
        const QRectF expo = b.screen->activityField()->frame();
        // The date field must be at least 120 wide, end 15 from the 375-wide screen edge, and
        // start 10 right of the expo field. For example, a date field from 240 to 360 needs the
        // expo field to end at 230.
        if (date.width() < 120 || expo.width() < 120 || date.right() != 375 - 15 ||
            date.left() != expo.right() + 10)
            return u"expo field at %1..%2, date field at %3..%4"_s.arg(expo.left())
                .arg(expo.right())
                .arg(date.left())
                .arg(date.right());
        // A date too long still reads from its start.
        if (editor->cursorPosition() != 0)
            return u"the date shows from letter %1 on"_s.arg(editor->cursorPosition());
        return {};
    };
    QCOMPARE(field->text(), springDates.first());
    // problem() is called a second time only to print its message when the check fails.
    QVERIFY2(problem(whole).isEmpty(), qPrintable(problem(whole)));
    // The width on opening is kept so it can be compared after switching to another expo.
    const qreal width = field->frame().width();
    // int() narrows the qsizetype; the last spring date is chosen, which is the longest in the
    // "hours" row.
    b.chooseDate(int(springDates.size()) - 1);
    QCOMPARE(field->text(), springDates.last());
    QVERIFY2(problem(whole).isEmpty(), qPrintable(problem(whole)));
    b.chooseFair(1);
    QCOMPARE(field->text(), summerDates.first());
    // Summer's dates fit in every row, so they are checked with true whatever the row's whole
    // says.
    QVERIFY2(problem(true).isEmpty(), qPrintable(problem(true)));
    // Sized once for every expo's dates: the fields do not jump on a choice.
    QCOMPARE(field->frame().width(), width);
}

void TestBusTransfer::optionListsShowTheirChoicesWhole_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("dates"); // of the first expo
    // Whether every name can show whole: none wider than the screen.
    QTest::addColumn<bool>("whole");
    QTest::newRow("names alike up to their end")
        << QStringList{u"2026春季杭州家博会"_s, u"2026春季杭州婚博会"_s}
        << QStringList{u"3月20日（周五）"_s, u"3月21日（周六）"_s} << true;
    QTest::newRow("short names") << QStringList{u"春季家博会"_s, u"夏季家博会"_s}
                                 << QStringList{u"3月20日"_s, u"3月21日"_s} << true;
    QTest::newRow("a name wider than the screen")
        << QStringList{u"2026春季杭州国际家居建材博览会暨家装节暨婚庆博览会"_s,
                       u"2026春季杭州婚博会"_s}
        << QStringList{u"3月20日"_s} << false;
    // The date field stops short of the expo field; its list need not.
    QTest::newRow("a date wider than its field")
        << QStringList{u"春季家博会"_s}
        << QStringList{u"3月20日（周五）上午9点至下午5点"_s, u"3月21日"_s} << true;
}

// The expo and date lists drop from their fields, at least as wide as the
// field and wide enough to show every choice whole, up to the screen's width.
void TestBusTransfer::optionListsShowTheirChoicesWhole()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, dates);
    QFETCH(bool, whole);
    QJsonArray fairs;
    for (const QString &name : names)
        fairs.append(busFair(301 + int(fairs.size()), name, pickUpDates(dates)));
    Bus b(false);
    b.f.world.erp.answerOk(kFairs, fairs);
    b.f.world.erp.answer(kOwners, ok(page(1, 2)));
    b.open();
    const auto problem = [](ui::TextField *field, QVBOptionSelectView *list,
                            const QStringList &texts, bool expectWhole) -> QString {
        if (!list || !list->isShowing())
            return u"no list"_s;
        // The field's frame is converted to window coordinates so it can be compared with the
        // frame of the drop-down's shown view.
        const QRectF from = field->superview()->convertToWindow(field->frame());
        const QRectF shown = list->showView()->frame();
        // The list must stay within the screen, be no narrower than its field, and start exactly
        // at the field's bottom edge.
        if (shown.left() < 0 || shown.right() > ui::Screen::width() ||
            shown.width() < from.width() || shown.top() != from.bottom())
            return u"the list at %1..%2 from %3, the field at %4..%5"_s.arg(shown.left())
                .arg(shown.right())
                .arg(shown.top())
                .arg(from.left())
                .arg(from.right());
        // When some name cannot fit, the list must take the full screen width before it cuts
        // anything.
        if (!expectWhole && shown.width() != ui::Screen::width())
            return u"a name cut in a list %1 wide"_s.arg(shown.width());
        for (int row = 0; row < texts.size(); ++row) {
            const QString drawn = static_cast<ui::TableView *>(list)
                                      ->cellForRow({0, row})
                                      ->textLabel()
                                      ->displayedText();
            // A cut text is accepted only when the row expects overflow and the drawn text ends in
            // an ellipsis.
            const bool cut = drawn != texts.at(row);
            if (cut && (expectWhole || !drawn.endsWith(u'…')))
                return u"%1 shown as %2"_s.arg(texts.at(row), drawn);
        }
        return {};
    };
    QVERIFY(tap(b.screen->activityField()));
    b.f.world.advance(400);
    QString wrong = problem(b.screen->activityField(), b.screen->activityListView(), names, whole);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY(tap(static_cast<ui::TableView *>(b.screen->activityListView())->cellForRow({0, 0})));
    b.f.world.advance(400);

    QVERIFY(tap(b.screen->dateField()));
    b.f.world.advance(400);
    // The date list is always expected whole, because it may grow past its field up to the
    // screen's width.
    wrong = problem(b.screen->dateField(), b.screen->dateListView(), dates, true);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestBusTransfer::paging_data()
{
    // With 29 rows, the page is below the size of 30, so no footer shows and no second request is
    // sent. A short or empty second page ends paging, while a full second page keeps the footer.
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<int>("secondPage"); // -1: no load-more possible
    QTest::addColumn<bool>("footerAfterFirst");
    QTest::addColumn<bool>("footerAfterSecond");
    QTest::newRow("29 rows: no more") << 29 << -1 << false << false;
    QTest::newRow("30 rows, then none") << 30 << 0 << true << false;
    QTest::newRow("30 rows, then 30 more") << 30 << 30 << true << true;
    QTest::newRow("30 rows, then 5 more") << 30 << 5 << true << false;
}

void TestBusTransfer::paging()
{
    QFETCH(int, firstPage);
    QFETCH(int, secondPage);
    QFETCH(bool, footerAfterFirst);
    QFETCH(bool, footerAfterSecond);
    Bus b;
    // once queues a single answer. When secondPage is negative there is only this one, and
    // scrolling to the end must send nothing more.
    b.f.world.erp.once(kOwners, ok(page(1, firstPage)));
    b.open();
    QCOMPARE(b.rows(), firstPage);
    QCOMPARE(b.footerShown(), footerAfterFirst);
    if (secondPage < 0) {
        b.scrollToEnd();
        QCOMPARE(b.f.world.erp.callCount(kOwners), 1);
        return;
    }
    // Ids from 100 keep the second page apart from the first.
    b.f.world.erp.once(kOwners, ok(page(100, secondPage)));
    b.scrollToEnd();
    QCOMPARE(b.pagesAsked(), (QStringList{u"301/2026-03-20/1"_s, u"301/2026-03-20/2"_s}));
    QCOMPARE(b.rows(), firstPage + secondPage);
    QCOMPARE(b.footerShown(), footerAfterSecond);
    // The screen's page counter advances to 2 only after page 2 has been received.
    QCOMPARE(b.screen->curIndexPage(), 2);
}

void TestBusTransfer::failedLoadMoreAsksTheSamePageAgain()
{
    Bus b;
    // Four answers are used in order: pages 1 and 2, a refusal for page 3, and then page 3 for the
    // retry.
    b.f.world.erp.once(kOwners, ok(page(1, 30)));
    b.f.world.erp.once(kOwners, ok(page(31, 30)));
    b.f.world.erp.once(kOwners, refusal(u"服务繁忙"_s));
    b.f.world.erp.once(kOwners, ok(page(61, 30)));
    b.open();
    // The first scroll loads page 2; the second asks for page 3 and is refused.
    b.scrollToEnd();
    b.scrollToEnd();
    QCOMPARE(b.hud(), u"服务繁忙"_s);
    QCOMPARE(b.hudImage(), u"icon_hud_failed"_s);
    QCOMPARE(b.rows(), 60);
    // The counter stays at 2 after the failure, so the retry asks for page 3 again, as the two
    // current=3 calls confirm.
    QCOMPARE(b.screen->curIndexPage(), 2);
    // The error takes the touches while it shows.
    b.dragAtEnd();
    QCOMPARE(b.sent(kOwners).size(), 3);
    // 1500 ms lets the error HUD time out so that touches reach the list again.
    b.f.world.advance(1500);
    QVERIFY(b.hud().isEmpty());
    b.dragAtEnd();
    QCOMPARE(b.sent(kOwners).size(), 4);
    QCOMPARE(b.f.world.erp.callsTo(kOwners).at(2).param(u"current"_s), u"3"_s);
    QCOMPARE(b.f.world.erp.callsTo(kOwners).at(3).param(u"current"_s), u"3"_s);
    QCOMPARE(b.rows(), 90);
    // The last row is 90, the end of page(61, 30), so the retried page was appended once.
    QCOMPARE(b.screen->customers().last().contactsId, u"90"_s);
}

void TestBusTransfer::failedPullKeepsTheRowsAndPageOne()
{
    Bus b;
    b.f.world.erp.once(kOwners, ok(page(1, 30)));
    // Page 2 names another bus line, which the tip must not take. The pull then times out, and the
    // fourth answer serves the later load-more.
    b.f.world.erp.once(kOwners, ok(page(31, 30, u"2号线"_s)));
    b.f.world.erp.once(kOwners, timeout());
    b.f.world.erp.once(kOwners, ok(page(31, 30)));
    b.open();
    b.scrollToEnd();
    QCOMPARE(b.rows(), 60);
    b.pull();
    QCOMPARE(b.hud(), u"请求超时，请稍后重试"_s);
    QCOMPARE(b.rows(), 60);
    QCOMPARE(b.overlay(), QString());
    QVERIFY(!b.screen->aTableView()->isRefreshing());
    // A load-more does not change the bus line.
    QCOMPARE(b.screen->tipLabel()->text(), u"您负责的大巴车：1号线"_s);
    b.scrollToEnd();
    // After the failed pull, the next load-more still asks for page 2, so the pull left the
    // counter at page one.
    QCOMPARE(b.f.world.erp.callsTo(kOwners).last().param(u"current"_s), u"2"_s);
}

void TestBusTransfer::olderListAnswerIsDropped()
{
    Bus b;
    b.f.world.erp.once(kOwners, ok(page(1, 2)));
    // A pull answers late; the expo chosen meanwhile answers at once.
    b.f.world.erp.once(kOwners, ok(page(500, 4, u"慢车"_s), 3000));
    b.f.world.erp.once(kOwners, ok(page(900, 1, u"夏季线"_s), 10));
    b.open();
    b.pull();
    b.chooseFair(1);
    b.f.world.advance(100);
    b.f.world.advance(1500);
    QCOMPARE(b.pagesAsked(),
             (QStringList{u"301/2026-03-20/1"_s, u"301/2026-03-20/1"_s, u"302/2026-06-19/1"_s}));
    QCOMPARE(b.rows(), 1);
    // Id 900 is the single row of the expo switch's page, not one of the pull's rows from 500.
    QCOMPARE(b.screen->customers().first().contactsId, u"900"_s);
    QCOMPARE(b.screen->tipLabel()->text(), u"您负责的大巴车：夏季线"_s);
}

void TestBusTransfer::loadMoreOutlivesANewFirstPage_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("selection"); // of the new first page
    QTest::newRow("pull") << "pull"
                          << "301/2026-03-20/";
    QTest::newRow("another date") << "date"
                                  << "301/2026-03-21/";
    QTest::newRow("another expo") << "fair"
                                  << "302/2026-06-19/";
}

// A new first page overtakes a load-more that is still out: the list then
// loads more again when its end shows.
void TestBusTransfer::loadMoreOutlivesANewFirstPage()
{
    QFETCH(QString, how);
    QFETCH(QString, selection);
    Bus b;
    // Page 2 is held for 3000 ms so that the new first page, ids 101 to 130, arrives before it.
    // The fourth answer, five rows, is the new selection's page 2.
    b.f.world.erp.once(kOwners, ok(page(1, 30)));
    b.f.world.erp.once(kOwners, ok(page(31, 30), 3000));
    b.f.world.erp.once(kOwners, ok(page(101, 30)));
    b.f.world.erp.once(kOwners, ok(page(131, 5)));
    b.open();
    b.scrollToEnd();
    // The slow page 2 is the one reply still out when the new first page is asked for.
    QCOMPARE(b.f.world.erp.pendingReplies(), 1);
    if (how == u"pull"_s)
        b.pull();
    else if (how == u"date"_s)
        b.chooseDate(1);
    else
        b.chooseFair(1);
    // 3500 ms lets the slow page 2 arrive as well. The first row still being 101 shows that the
    // old reply did not replace the new list.
    b.f.world.advance(3500);
    QCOMPARE(b.f.world.erp.pendingReplies(), 0);
    QCOMPARE(b.screen->customers().first().contactsId, u"101"_s);

    b.scrollToEnd();
    // Both a scroll and a drag at the end are used, so the new list really reaches its end and
    // asks for its second page.
    b.dragAtEnd();
    QCOMPARE(b.pagesAsked(), (QStringList{u"301/2026-03-20/1"_s, u"301/2026-03-20/2"_s,
                                          selection + u'1', selection + u'2'}));
    // 30 + 5 rows: the slow page's 30 rows never joined the new list.
    QCOMPARE(b.rows(), 35);
    QCOMPARE(b.screen->customers().last().contactsId, u"135"_s);
}

void TestBusTransfer::fullPageFromAPullWaitsForScrolling()
{
    Bus b;
    b.f.world.erp.once(kOwners, ok(page(1, 2)));
    b.f.world.erp.once(kOwners, ok(page(1, 30)));
    b.f.world.erp.once(kOwners, ok(page(31, 30)));
    b.open();
    QVERIFY(!b.footerShown());
    // The list springs back from the pull as on a phone.
    ui::Animation::setEnabled(true);
    b.pull();
    // 1000 ms lets the spring-back animation finish before animations are switched off again.
    b.f.world.advance(1000);
    ui::Animation::setEnabled(false);
    // Page 2 waits until the staff member scrolls to the end.
    QCOMPARE(b.f.world.erp.callCount(kOwners), 2);
    QCOMPARE(b.rows(), 30);
    QVERIFY(b.footerShown());
    b.scrollToEnd();
    QCOMPARE(b.f.world.erp.callCount(kOwners), 3);
    QCOMPARE(b.f.world.erp.callsTo(kOwners).last().param(u"current"_s), u"2"_s);
}

// Rows measure their own height: the rows a person scrolled past keep it when
// the next page comes, so what is on screen stays put.
void TestBusTransfer::rowsStayInPlaceWhenMoreArrive()
{
    Bus b;
    b.f.world.erp.once(kOwners, ok(page(1, 30)));
    b.f.world.erp.once(kOwners, ok(page(31, 30), 500));
    b.open();
    ui::TableView *table = b.screen->aTableView();
    // Showing each row in turn lets every row measure itself before page 2 comes.
    for (int row = 0; row < 30; ++row) {
        table->scrollToRow({0, row}, ui::TableView::ScrollPosition::Bottom, false);
        settle();
    }
    b.scrollToEnd();
    QCOMPARE(b.f.world.erp.callCount(kOwners), 2);
    // The offset, the first visible row and that row's distance from the top are noted before the
    // delayed page lands.
    const qreal top = table->contentOffset().y();
    const ui::IndexPath first = table->indexPathForRow(QPointF(0, top)).value();
    const qreal firstAt = table->rectForRow(first).top() - top;
    // A first row above 20 shows that the list really is scrolled far down.
    QVERIFY(first.row > 20);

    // 600 ms passes the 500 ms hold on page 2.
    b.f.world.advance(600);
    QCOMPARE(b.rows(), 60);
    QCOMPARE(table->contentOffset().y(), top);
    QCOMPARE(table->indexPathForRow(QPointF(0, top)).value().row, first.row);
    QCOMPARE(table->rectForRow(first).top() - top, firstAt);
}

void TestBusTransfer::failedSwitchDropsTheOtherSelectionsRows_data()
{
    QTest::addColumn<QString>("choice");
    QTest::newRow("another expo") << "fair 1";
    QTest::newRow("another date") << "date 1";
}

void TestBusTransfer::failedSwitchDropsTheOtherSelectionsRows()
{
    QFETCH(QString, choice);
    Bus b;
    b.f.world.erp.once(kOwners, ok(page(1, 30)));
    // The switch's first page is refused.
    b.f.world.erp.once(kOwners, refusal(u"服务繁忙"_s));
    b.open();
    QCOMPARE(b.rows(), 30);
    QVERIFY(b.footerShown());
    if (choice.startsWith(u"fair"_s))
        b.chooseFair(1);
    else
        b.chooseDate(1);
    QCOMPARE(b.hud(), u"服务繁忙"_s);
    // The earlier selection's 30 rows are dropped even though nothing replaces them, so the
    // overlay and the bare tip show.
    QCOMPARE(b.rows(), 0);
    QCOMPARE(b.overlay(), u"暂无数据"_s);
    QCOMPARE(b.screen->tipLabel()->text(), u"您负责的大巴车："_s);
    QVERIFY(!b.footerShown());
}

void TestBusTransfer::expoWithoutAnIdAsksForNoOwners()
{
    Bus b(false);
    b.f.world.erp.answerOk(
        kFairs, QJsonArray{busFair(QJsonValue(), u"无编号展会"_s,
                                   QJsonArray{pickUpDate(u"3月20日"_s, u"2026-03-20"_s)})});
    b.open();
    QCOMPARE(b.screen->activityField()->text(), u"无编号展会"_s);
    QCOMPARE(b.hud(), QString());
    // A pull with an id-less expo asks for neither owners nor expos again, as the counts below
    // show.
    b.pull();
    b.f.world.advance(1000);
    QCOMPARE(b.f.world.erp.callCount(kFairs), 1);
    QCOMPARE(b.f.world.erp.callCount(kOwners), 0);
}

void TestBusTransfer::noExpoNoOwnerRequest_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("overlay");
    QTest::newRow("refused") << "refused"
                             << "无大巴车权限"
                             << "无大巴车权限";
    QTest::newRow("refused without a text") << "silent"
                                            << "请求失败，请稍后重试"
                                            << "请求失败，请稍后重试";
    QTest::newRow("no answer") << "transport"
                               << "请求超时，请稍后重试"
                               << "请求超时，请稍后重试";
    QTest::newRow("no expo") << "empty"
                             << ""
                             << "暂无数据";
}

void TestBusTransfer::noExpoNoOwnerRequest()
{
    QFETCH(QString, how);
    QFETCH(QString, toast);
    QFETCH(QString, overlay);
    Bus b(false);
    // Each one-off answer serves the opening request. The standing answer set after it serves
    // every later expo request.
    if (how == u"refused"_s)
        b.f.world.erp.once(kFairs, refusal(u"无大巴车权限"_s));
    else if (how == u"silent"_s)
        b.f.world.erp.once(kFairs, refusal(QString()));
    else if (how == u"transport"_s)
        b.f.world.erp.once(kFairs, timeout());
    else
        b.f.world.erp.once(kFairs, ok(QJsonArray()));
    b.f.world.erp.answer(kFairs, ok(fairsJson()));
    b.f.world.erp.answer(kOwners, ok(page(1, 2)));
    b.open();
    QCOMPARE(b.hud(), toast);
    QCOMPARE(b.overlay(), overlay);
    // Both fields stay empty when no usable expo came.
    QCOMPARE(b.screen->activityField()->text(), QString());
    QCOMPARE(b.screen->dateField()->text(), QString());
    // 1500 ms lets the toast go away before the field is tapped.
    b.f.world.advance(1500);
    QVERIFY(tap(b.screen->activityField()));
    b.f.world.advance(400);
    // No expo list is built, so tapping the field opens nothing.
    QVERIFY(!b.screen->activityListView());
    QCOMPARE(b.f.world.erp.callCount(kOwners), 0);
    // A reload without an expo (a pull) asks for the expos, not for owners.
    b.f.world.erp.once(kFairs, refusal(u"无大巴车权限"_s));
    // loadData is what a pull calls; here the queued refusal answers the second expo request.
    b.screen->loadData();
    b.f.world.advance(100);
    b.f.world.advance(1500);
    QCOMPARE(b.f.world.erp.callCount(kFairs), 2);
    QCOMPARE(b.f.world.erp.callCount(kOwners), 0);

    // The overlay asks for the expos again; then the first page follows.
    QVERIFY2(tap(zr_placeholderContainer(b.screen->aTableView())), qPrintable(lastError()));
    b.f.world.advance(400);
    // The third expo request gets the standing answer, and the first owner page follows it at
    // once.
    QCOMPARE(b.f.world.erp.callCount(kFairs), 3);
    QCOMPARE(b.sent(kOwners), QStringList{u"current=1&fair_id=301&rowCount=30&time=2026-03-20"_s});
    QCOMPARE(b.rows(), 2);
    QCOMPARE(b.overlay(), QString());
}

void TestBusTransfer::emptyAndFailedFirstPage_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<qreal>("topInset");
    QTest::addColumn<bool>("pullable");
    // An empty page keeps the list pullable, with a 40 pt top inset on the overlay. A refused
    // first page disables scrolling and sets no inset.
    QTest::newRow("no rows") << false << "" << 40.0 << true;
    QTest::newRow("refused") << true << "没有大巴车" << 0.0 << false;
}

void TestBusTransfer::emptyAndFailedFirstPage()
{
    QFETCH(bool, fails);
    QFETCH(QString, toast);
    QFETCH(qreal, topInset);
    QFETCH(bool, pullable);
    Bus b;
    // page(1, 0, {}) gives no rows and a null pick_name.
    b.f.world.erp.once(kOwners, fails ? refusal(u"没有大巴车"_s) : ok(page(1, 0, {})));
    // Every later owner request gets one row, which is enough to count whether the pull sent one.
    b.f.world.erp.answer(kOwners, ok(page(1, 1)));
    b.open();
    QCOMPARE(b.hud(), toast);
    QCOMPARE(b.overlay(), u"暂无数据"_s);
    QCOMPARE(zr_placeholderContainer(b.screen->aTableView())->contentEdgeInsets().top(), topInset);
    // Without a bus line in the answer nothing follows the colon.
    QCOMPARE(b.screen->tipLabel()->text(), u"您负责的大巴车："_s);
    QCOMPARE(b.screen->aTableView()->isScrollEnabled(), pullable);
    QVERIFY(!b.footerShown());
    b.pull();
    // A pull sends a request only while scrolling is enabled; otherwise the opening request stays
    // the only one.
    QCOMPARE(b.f.world.erp.callCount(kOwners), pullable ? 2 : 1);
}

void TestBusTransfer::rows_data()
{
    QTest::addColumn<QJsonValue>("arrive");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("color");
    // is_arrive 2, as a number or as text, means arrived; any other value, a missing one included,
    // means not arrived.
    QTest::newRow("arrived") << QJsonValue(2) << "已到达" << kGreen;
    QTest::newRow("arrived, as text") << QJsonValue(u"2"_s) << "已到达" << kGreen;
    QTest::newRow("not arrived, 0") << QJsonValue(0) << "未到达" << kRed;
    QTest::newRow("not arrived, 1") << QJsonValue(1) << "未到达" << kRed;
    QTest::newRow("not arrived, 3") << QJsonValue(u"3"_s) << "未到达" << kRed;
    QTest::newRow("not arrived, missing") << QJsonValue(QJsonValue::Undefined) << "未到达" << kRed;
}

void TestBusTransfer::rows()
{
    QFETCH(QJsonValue, arrive);
    QFETCH(QString, status);
    QFETCH(QColor, color);
    // 1773990061 is 2026-03-20 15:01:01 in the test's zone.
    QJsonObject full{{u"contacts_id"_s, 1002},
                     {u"contacts_name"_s, u"刘洋"_s},
                     {u"contacts_mobile"_s, u"13900000002"_s},
                     {u"ticket_num"_s, u"KM26030002"_s},
                     {u"send_time"_s, u"1773990061"_s}};
    if (!arrive.isUndefined())
        full.insert(u"is_arrive"_s, arrive);
    Bus b;
    // The second row is an empty object, which checks that missing fields show as empty values.
    b.f.world.erp.answer(kOwners, ok(QJsonObject{{u"rows"_s, QJsonArray{full, QJsonObject{}}}}));
    b.open();
    KMBusTransferCell *cell = b.cell(0);
    QVERIFY(cell);
    QCOMPARE(cell->nameLabel()->text(), u"姓名：刘洋"_s);
    QCOMPARE(cell->statusLabel()->text(), status);
    QCOMPARE(cell->statusLabel()->textColor(), color);
    // The call button is hidden for arrived owners.
    QCOMPARE(cell->callBtn()->isHidden(), status == u"已到达"_s);
    // The status keeps 8 pt off the button, or off the card's edge without it.
    const qreal statusEnd =
        cell->callBtn()->isHidden() ? cell->cardView()->width() : cell->callBtn()->frame().left();
    // The status label ends 8 before the call button, or 8 before the card's edge when the button
    // is hidden.
    QCOMPARE(cell->statusLabel()->frame().right(), statusEnd - 8);
    QCOMPARE(cell->ticketLabel()->text(), u"门票号：KM26030002"_s);
    QCOMPARE(cell->phoneLabel()->text(), u"手机号：13900000002"_s);
    QCOMPARE(cell->customerLabel()->text(), u"业主编号：1002"_s);
    QCOMPARE(cell->timeLabel()->text(), u"报名时间：2026-03-20 15:01:01"_s);
    // The row is as high as its labels ask.
    QCOMPARE(cell->frame().height(), cell->timeLabel()->frame().bottom() + 10);

    // A row of nothing shows empty values.
    KMBusTransferCell *empty = b.cell(1);
    QVERIFY(empty);
    QCOMPARE(empty->nameLabel()->text(), u"姓名："_s);
    QCOMPARE(empty->ticketLabel()->text(), u"门票号："_s);
    QCOMPARE(empty->customerLabel()->text(), u"业主编号："_s);
    QCOMPARE(empty->timeLabel()->text(), u"报名时间："_s);
}

void TestBusTransfer::call_data()
{
    QTest::addColumn<QString>("answer"); // "ok", "refused", "transport"
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("url"); // empty: nothing dialled
    QTest::addColumn<QString>("toast");
    // Spaces around the number are trimmed, and a leading plus is kept in the tel URL. A number
    // with * or # is refused with its own toast. An empty number toasts the server's message, or
    // the generic text when that is empty too.
    QTest::newRow("plain") << "ok"
                           << "17000005678"
                           << "成功"
                           << "tel:17000005678"
                           << "";
    QTest::newRow("country code") << "ok"
                                  << " +8617000005678 "
                                  << "成功"
                                  << "tel:+8617000005678"
                                  << "";
    QTest::newRow("dial code") << "ok"
                               << "*21#"
                               << "成功"
                               << ""
                               << "无法拨打该号码";
    QTest::newRow("no number") << "ok"
                               << ""
                               << "暂无可用的虚拟号码"
                               << ""
                               << "暂无可用的虚拟号码";
    QTest::newRow("no number, no text") << "ok"
                                        << ""
                                        << ""
                                        << ""
                                        << "请求失败，请稍后重试";
    QTest::newRow("refused") << "refused"
                             << ""
                             << "业主不存在"
                             << ""
                             << "业主不存在";
    QTest::newRow("no answer") << "transport"
                               << ""
                               << ""
                               << ""
                               << "请求超时，请稍后重试";
}

void TestBusTransfer::call()
{
    QFETCH(QString, answer);
    QFETCH(QString, number);
    QFETCH(QString, message);
    QFETCH(QString, url);
    QFETCH(QString, toast);
    Bus b;
    // Row 0 is arrived with id 1; row 1 is waiting with id 7.
    QJsonObject arrived = page(1, 1).value(u"rows"_s).toArray().first().toObject();
    arrived.insert(u"is_arrive"_s, 2);
    QJsonObject waiting = page(7, 1).value(u"rows"_s).toArray().first().toObject();
    b.f.world.erp.answer(kOwners, ok(QJsonObject{{u"rows"_s, QJsonArray{arrived, waiting}}}));
    if (answer == u"ok"_s)
        b.f.world.erp.answerOk(kVirtualNum, QJsonObject{{u"virtualNum"_s, number}}, message);
    else if (answer == u"refused"_s)
        b.f.world.erp.refuse(kVirtualNum, 1, message);
    else
        b.f.world.erp.failTransport(kVirtualNum);
    b.open();
    // The arrived row's button is hidden, so the tap on it must fail.
    QVERIFY(!tap(b.cell(0)->callBtn()));
    QVERIFY(tap(b.cell(1)->callBtn()));
    b.f.world.advance(100);
    // Besides method, only the owner's contacts_id is sent.
    QCOMPARE(b.sent(kVirtualNum), QStringList{u"contacts_id=7"_s});
    QCOMPARE(b.hud(), toast);
    // These are the URLs the app asked the platform to open; an empty list means nothing was
    // dialled.
    const QList<QUrl> dialled = b.f.world.ui.urls().requested();
    if (url.isEmpty())
        QVERIFY(dialled.isEmpty());
    else
        QCOMPARE(dialled, QList<QUrl>{QUrl(url)});
}

void TestBusTransfer::callAnsweredAfterLeavingStillDials()
{
    Bus b;
    b.f.world.erp.answer(kOwners, ok(page(7, 1)));
    // The number arrives 2000 ms after the tap.
    b.f.world.erp.answer(kVirtualNum, ok(QJsonObject{{u"virtualNum"_s, u"17000005678"_s}}, 2000));
    b.open();
    QVERIFY(tap(b.cell(0)->callBtn()));
    // The screen is popped right away, and the reply that comes after the controller is gone still
    // dials.
    b.f.world.navigation()->popViewController(true);
    b.f.world.advance(3000);
    settle();
    QVERIFY(!b.screen);
    QCOMPARE(b.f.world.ui.urls().requested(), QList<QUrl>{QUrl(u"tel:17000005678"_s)});
    QCOMPARE(b.f.topClass(), u"KMMainVC"_s);
}

void TestBusTransfer::callFailingAfterLeavingIsToldOnTheWindow_data()
{
    QTest::addColumn<QString>("answer"); // "refused", "transport", or the number
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused") << "refused"
                             << "呼叫业主失败：业主不存在";
    QTest::newRow("no answer") << "transport"
                               << "呼叫业主失败：请求超时，请稍后重试";
    QTest::newRow("dial code") << "*21#"
                               << "呼叫业主失败：无法拨打该号码";
}

// The staff member went back before the number came: why no call goes out
// is still said, wherever they now are.
void TestBusTransfer::callFailingAfterLeavingIsToldOnTheWindow()
{
    QFETCH(QString, answer);
    QFETCH(QString, toast);
    Bus b;
    b.f.world.erp.answer(kOwners, ok(page(7, 1)));
    if (answer == u"refused"_s)
        b.f.world.erp.refuse(kVirtualNum, 1, toast.section(u'：', 1));
    else if (answer == u"transport"_s)
        b.f.world.erp.failTransport(kVirtualNum);
    else
        b.f.world.erp.answerOk(kVirtualNum, QJsonObject{{u"virtualNum"_s, answer}});
    // Every virtual-number answer is held for 3000 ms, whatever kind it is.
    b.f.world.erp.setDelay(kVirtualNum, 3000);
    b.open();
    QVERIFY(tap(b.cell(0)->callBtn()));
    b.f.world.advance(100);
    // Taps the back button in the window, the way a person leaves the screen.
    QVERIFY(tap(findByImageName(u"KM_Navbar_back_normal"_s, b.f.world.app->window())));
    b.f.world.advance(1000);
    settle();
    QVERIFY(!b.screen);
    // About 1100 ms after the tap, nothing has been told yet.
    QVERIFY(b.f.world.hudText(b.f.world.app->window()).isEmpty());
    b.f.world.advance(2000);
    // After 3100 ms, the failure shows on the window, because the screen is gone.
    QCOMPARE(b.f.world.hudText(b.f.world.app->window()), toast);
    QVERIFY(b.f.world.ui.urls().requested().isEmpty());
    QCOMPARE(b.f.topClass(), u"KMMainVC"_s);
}

int main(int argc, char **argv)
{
    // Sign-up times are shown in the device's zone: fix it before anything reads the time.
    qputenv("TZ", "Asia/Shanghai");
    // tzset makes the C runtime read TZ now. QApplication is created after it, so every later read
    // of the time uses the fixed zone.
    tzset();
    QApplication app(argc, argv);
    TestBusTransfer test;
    // qExec runs each private slot in declaration order, and each _data slot supplies the rows for
    // its test.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_views_bus_transfer.moc"
