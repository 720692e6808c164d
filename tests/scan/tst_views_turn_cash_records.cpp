/*
 * Drives the turn-cash record screen against a fake ERP transport. Each case builds a Records
 * helper, which launches a signed-in shell with no activity archive. The case then queues answers
 * for the activity-list and record-page methods, pushes the screen, and steers it with taps,
 * pulls, scrolls and simulated time. The helper reads back two things: what was sent (sorted
 * parameters and "fair/page" pairs) and what the screen shows (rows, footer, total, overlay
 * titles, HUD text). Answers are queued before open() because the screen sends its requests as
 * soon as it appears, and open() advances time until those answers are in.
 */
#include "ErpAnswers.h"
#include "ShellFixture.h"

#include "KMAccountArchive.h"
#include "KMTurnCashCells.h"
#include "KMTurnCashRecordController.h"
#include "UIView+KMHUD.h"
#include "UIView+ZRPlaceholderView.h"

#include "Animation.h"
#include "Window.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// ERP method names. The fake transport matches both recorded calls and queued answers by these
// strings.
const QString kActivities = u"sorvan.erp.appticket.get_fair"_s;
const QString kPages = u"sorvan.erp.scene.ticket_refund_list"_s;

// Only the id and name vary between activities built here; the cases compare archived entries by
// those two fields.
KMActivityListModel activity(const QString &id, const QString &name)
{
    KMActivityListModel a;
    a.mId = id;
    a.fair_name = name;
    a.fairtype_id = u"1"_s;
    a.adcodes = u"330100"_s;
    return a;
}

// The ids 301 and 302 are the fair_id values that page answers carry and that pagesAsked()
// reports, e.g. "301/1".
const KMActivityListModel kSpring = activity(u"301"_s, u"春季家博会"_s);
const KMActivityListModel kSummer = activity(u"302"_s, u"夏季家博会"_s);

// `count` rows of an activity, numbered from `first`: mobile 139<fair><n>.
QJsonObject pageData(const QString &fair, int first, int count, const QJsonValue &total)
{
    QJsonArray rows;
    // Numbers are padded to five digits, so fair "301" with n 1 gives ticket KM30100001 and mobile
    // 13930100001, the value firstMobile() is compared with.
    for (int n = first; n < first + count; ++n) {
        rows.append(
            QJsonObject{{u"ticket_refund_id"_s, n},
                        {u"fair_id"_s, fair},
                        {u"ticket_num"_s, u"KM%1%2"_s.arg(fair).arg(n, 5, 10, QChar(u'0'))},
                        {u"ticket_price"_s, 50},
                        {u"create_time"_s, u"1773990000"_s},
                        {u"contacts_mobile"_s, u"139%1%2"_s.arg(fair).arg(n, 5, 10, QChar(u'0'))}});
    }
    // The screen shows refund_total as "¥<total>", e.g. 150 gives "¥150"; rows never change it.
    return QJsonObject{{u"rows"_s, rows}, {u"refund_total"_s, total}};
}

FakeErpTransport::Answer okAnswer(const QJsonValue &data, qint64 delayMs = -1)
{
    // Code 0 with the data under "data" is the success form. The delay is passed to the transport
    // as is; a positive value such as 800 or 5000 keeps the reply pending for that many simulated
    // milliseconds, so later answers can overtake it.
    return FakeErpTransport::json(
        QJsonObject{{u"code"_s, 0}, {u"msg"_s, u"成功"_s}, {u"data"_s, data}}, delayMs);
}

FakeErpTransport::Answer refusal(const QString &msg)
{
    // Code 1 with a message. The cases expect that message to surface as HUD text or as an overlay
    // title.
    return FakeErpTransport::json(QJsonObject{{u"code"_s, 1}, {u"msg"_s, msg}});
}

QString archivePath()
{
    // This is also the path the owner list archives to. initTestCase redirects HOME before any
    // case, so the path lies in a temporary directory.
    return KMAccountArchive::kmPath_activityLimitListPath();
}

// A signed-in app that opens the records from its main screen.
struct Records
{
    // world inside f carries the fake ERP (world.erp), the navigation stack and the simulated
    // clock.
    ShellFixture f;
    // A QPointer, so it turns null once the popped screen is deleted; answersAfterLeavingDoNothing
    // checks exactly that.
    QPointer<KMTurnCashRecordController> screen;

    // Each case starts without an archive: the documents folder is looked up
    // once per run.
    Records()
    {
        f.launch();
        // Removal comes after launch, so anything at the path is gone before a case writes its own
        // archive.
        QFile::remove(archivePath());
    }

    void open()
    {
        // A fresh screen per open(). The 400 ms advance lets the requests made on appearing, and
        // their undelayed answers, complete before any check.
        screen = new KMTurnCashRecordController;
        f.world.navigation()->pushViewController(screen, true);
        f.world.advance(400);
    }
    // "key=value" of every parameter but the method, in sent order.
    QStringList sent(const QString &method) const
    {
        QStringList calls;
        for (const RecordedErpCall &call : f.world.erp.callsTo(method)) {
            QStringList keys;
            for (const auto &[key, value] : call.params.pairs) {
                if (key != u"method"_s)
                    keys << key + u'=' + value;
            }
            // Sorting makes the joined string alphabetical whatever order the screen sent its
            // parameters in, e.g. "current=1&fair_id=301&rowCount=30".
            keys.sort();
            calls << keys.join(u'&');
        }
        return calls;
    }
    QStringList pagesAsked() const
    {
        QStringList pages;
        // One entry per page request, in the order sent; the second page of the spring fair reads
        // "301/2".
        for (const RecordedErpCall &call : f.world.erp.callsTo(kPages))
            pages << call.param(u"fair_id"_s) + u'/' + call.param(u"current"_s);
        return pages;
    }
    int rows() const { return screen->tableView()->numberOfRows(0); }
    QString firstMobile() const
    {
        // Empty when no rows are held, which is what the empty-page and failure cases compare
        // against.
        return screen->dataList().isEmpty() ? QString() : screen->dataList().first().mobile;
    }
    bool footer() const
    {
        // True only when a load-more footer exists and is not hidden; the cases read this as "more
        // can still be asked".
        return screen->tableView()->hasLoadMoreFooter() && !screen->tableView()->isLoadMoreHidden();
    }
    QString overlay(ui::View *on) const
    {
        ZRPlaceholderContainer *c = zr_placeholderContainer(on);
        // Empty means no overlay. "?" marks a shown container whose view is not a
        // ZRPlaceholderView, so that case fails a title compare instead of passing as empty.
        if (!c || c->isHidden())
            return {};
        auto *content = qobject_cast<ZRPlaceholderView *>(c->placeHolderView());
        return content ? content->titleLabel()->text() : u"?"_s;
    }
    QString listOverlay() const { return overlay(screen->tableView()); }
    void scrollToEnd()
    {
        ui::TableView *table = screen->tableView();
        // Scrolls to the last row without animation. settle() and advance(0) then let the table
        // trigger load-more and let an undelayed answer land.
        table->scrollToRow({0, table->numberOfRows(0) - 1}, ui::TableView::ScrollPosition::Bottom,
                           false);
        settle();
        f.world.advance(0);
    }
    // From the top of the list, as a pull is made.
    void pull()
    {
        // Any QVERIFY in these helpers returns from the helper only: the failure is recorded, but
        // the calling case carries on.
        screen->tableView()->setContentOffset(QPointF(0, 0));
        settle();
        QVERIFY(pullToRefresh(screen->tableView()));
        f.world.advance(0);
    }
    // Opens the menu and taps the activity's row.
    void choose(int row)
    {
        // row indexes the menu in the order of the activity list, so choose(1) picks kSummer when
        // the list is {kSpring, kSummer}.
        QVERIFY(tap(screen->topView()));
        settle();
        QVERIFY(screen->isTopMenuShow());
        QVERIFY(tap(screen->topMenuTableView()->cellForRow({0, row})));
        f.world.advance(0);
    }
    // Drags the list's end further up, as a second try to load more.
    void dragAtEnd()
    {
        // A drag of -100 at the end is the second try at loading more, used after a failed
        // load-more.
        QVERIFY(dragScroll(screen->tableView(), -100));
        f.world.advance(0);
    }
    // Holds "¥<refund_total>" of the latest shown page; the cases expect it empty when no page has
    // been shown.
    QString total() const { return screen->bottomSumLabel()->text(); }
};

} // namespace

class TestTurnCashRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstOpeningLoadsActivitiesThenFirstPage();
    void archiveOfTheOwnerListOpensAtOnce();
    void backgroundRefreshKeepsTheCurrentActivity();
    void paging_data();
    void paging();
    void lateAnswersAreDropped_data();
    void lateAnswersAreDropped();
    void failedPageKeepsRowsAndRetries_data();
    void failedPageKeepsRowsAndRetries();
    void failedSwitchDropsTheOtherActivitysRows();
    void activityListFailsVisibly();
    void noActivityEmptiesTheArchive();
    void choosingTheCurrentActivityReloadsNothing();
    void rowsShowTheirOwnRecord();
    void answersAfterLeavingDoNothing_data();
    void answersAfterLeavingDoNothing();

private:
    // The temporary directory lives for the whole run and is removed together with the test
    // object.
    QTemporaryDir m_home;
};

void TestTurnCashRecords::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set once, before any case launches, because the documents folder is resolved only once per
    // run.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + u"/.local/share"_s).toUtf8());
}

void TestTurnCashRecords::firstOpeningLoadsActivitiesThenFirstPage()
{
    Records r;
    r.f.world.erp.answerOk(kActivities, activityListJson({kSpring, kSummer}));
    r.f.world.erp.answerOk(kPages, pageData(u"301"_s, 1, 3, 150));
    r.open();

    // The list is asked exactly once; the first page asked belongs to the list's first activity
    // and requests 30 rows.
    QCOMPARE(r.sent(kActivities), QStringList{u"get_all=1&limit_num=2"_s});
    QCOMPARE(r.sent(kPages), QStringList{u"current=1&fair_id=301&rowCount=30"_s});
    QCOMPARE(r.screen->topLabel()->text(), kSpring.fair_name);
    QCOMPARE(r.rows(), 3);
    QCOMPARE(r.total(), u"¥150"_s);
    // Three rows are fewer than the 30 asked, so no footer is offered.
    QVERIFY(!r.footer());
    QCOMPARE(r.overlay(r.screen->view()), QString());

    // Written in the one form the owner list reads too.
    const auto archived = KMActivityListModel::unarchiveList(archivePath());
    QVERIFY(archived);
    QCOMPARE(archived->size(), 2);
    QCOMPARE(archived->at(0).mId, u"301"_s);
    QCOMPARE(archived->at(1).fair_name, kSummer.fair_name);
}

void TestTurnCashRecords::archiveOfTheOwnerListOpensAtOnce()
{
    Records r;
    // As the owner list leaves it.
    QVERIFY(KMActivityListModel::archiveList({kSummer, kSpring}, archivePath()));
    // The archive starts with kSummer, so the screen takes that activity without waiting for the
    // list, whose answer is held for 5000 ms.
    r.f.world.erp.answer(kActivities, okAnswer(activityListJson({kSummer, kSpring}), 5000));
    r.f.world.erp.answerOk(kPages, pageData(u"302"_s, 1, 2, 100));
    r.open();

    // The records come before the activity list has answered.
    QCOMPARE(r.f.world.erp.pendingReplies(), 1);
    QCOMPARE(r.screen->topLabel()->text(), kSummer.fair_name);
    QCOMPARE(r.pagesAsked(), QStringList{u"302/1"_s});
    QCOMPARE(r.rows(), 2);
    QCOMPARE(r.overlay(r.screen->view()), QString());
    // The menu is filled from the archive while the list is still out.
    QCOMPARE(r.screen->topMenuTableView()->numberOfRows(0), 2);
}

void TestTurnCashRecords::backgroundRefreshKeepsTheCurrentActivity()
{
    Records r;
    QVERIFY(KMActivityListModel::archiveList({kSummer, kSpring}, archivePath()));
    const KMActivityListModel autumn = activity(u"303"_s, u"秋季家博会"_s);
    // The fresh list no longer holds kSummer, the activity taken from the archive.
    r.f.world.erp.answerOk(kActivities, activityListJson({kSpring, autumn}));
    r.f.world.erp.answerOk(kPages, pageData(u"302"_s, 1, 2, 100));
    r.open();

    // The label and the rows stay on kSummer after the list answers, and no second page is asked.
    QCOMPARE(r.screen->topLabel()->text(), kSummer.fair_name);
    QCOMPARE(r.rows(), 2);
    QCOMPARE(r.pagesAsked(), QStringList{u"302/1"_s});
    QCOMPARE(r.screen->topMenuTableView()->numberOfRows(0), 2);
    QVERIFY(tap(r.screen->topView()));
    settle();
    // The menu has the fresh list's two rows, and neither marks itself current, since the shown
    // activity is not among them.
    for (int row = 0; row < 2; ++row) {
        auto *cell = qobject_cast<KMTurnCashActivityCell *>(
            r.screen->topMenuTableView()->cellForRow({0, row}));
        QVERIFY(cell);
        QVERIFY(cell->statusView()->isHidden());
    }
    // The archive is rewritten with the fresh list, whose first entry is 301.
    QCOMPARE(KMActivityListModel::unarchiveList(archivePath())->first().mId, u"301"_s);
}

void TestTurnCashRecords::paging_data()
{
    QTest::addColumn<QList<int>>("pages"); // rows of each answer, in order
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("footer");

    // A full page is 30 rows, the rowCount sent, and only a full page offers the footer. For
    // example, {30, 5} ends with 35 rows and no footer, while {30, 30} ends with 60 rows and a
    // footer.
    QTest::newRow("full page, then an empty one")
        << QList<int>{30, 0} << QStringList{u"301/1"_s, u"301/2"_s} << 30 << false;
    QTest::newRow("full page, then a short one")
        << QList<int>{30, 5} << QStringList{u"301/1"_s, u"301/2"_s} << 35 << false;
    QTest::newRow("two full pages")
        << QList<int>{30, 30} << QStringList{u"301/1"_s, u"301/2"_s} << 60 << true;
    // With a single answer queued, paging() does not scroll, so only page 1 is asked.
    QTest::newRow("short first page") << QList<int>{12} << QStringList{u"301/1"_s} << 12 << false;
    QTest::newRow("empty first page") << QList<int>{0} << QStringList{u"301/1"_s} << 0 << false;
}

void TestTurnCashRecords::paging()
{
    QFETCH(QList<int>, pages);
    QFETCH(QStringList, asked);
    QFETCH(int, rows);
    QFETCH(bool, footer);

    Records r;
    r.f.world.erp.answerOk(kActivities, activityListJson({kSpring}));
    // first carries on across answers, so row n of the whole list always has mobile 139301
    // followed by n padded to five digits.
    int first = 1;
    for (int i = 0; i < pages.size(); ++i) {
        // Each answer brings its own total: the last one shows.
        r.f.world.erp.once(kPages, okAnswer(pageData(u"301"_s, first, pages.at(i), 100 + i)));
        first += pages.at(i);
    }
    r.open();
    // Only a queued second answer is worth scrolling for.
    if (pages.size() > 1)
        r.scrollToEnd();

    QCOMPARE(r.pagesAsked(), asked);
    QCOMPARE(r.rows(), rows);
    QCOMPARE(r.footer(), footer);
    // The total comes from the last answer, e.g. two answers give "¥101".
    QCOMPARE(r.total(), u"¥%1"_s.arg(100 + pages.size() - 1));
    QCOMPARE(r.listOverlay(), rows ? QString() : u"暂无数据"_s);
    // Rows in answer order, none twice.
    QCOMPARE(r.firstMobile(), rows ? u"13930100001"_s : QString());
    if (rows)
        QCOMPARE(r.screen->dataList().last().mobile, u"139301%1"_s.arg(rows, 5, 10, QChar(u'0')));
    // A pull starts over at page 1, however many pages were shown; a full
    // one then offers more, and more follows from page 2.
    if (rows) {
        // A full page with total 1 answers the pull, replacing whatever was shown.
        r.f.world.erp.once(kPages, okAnswer(pageData(u"301"_s, 1, 30, 1)));
        r.pull();
        QCOMPARE(r.pagesAsked().constLast(), u"301/1"_s);
        QCOMPARE(r.rows(), 30);
        QVERIFY(r.footer());
        // Page 2 after the pull continues the numbering at 31, so the list reaches 33 rows.
        r.f.world.erp.once(kPages, okAnswer(pageData(u"301"_s, 31, 3, 2)));
        r.scrollToEnd();
        QCOMPARE(r.pagesAsked().constLast(), u"301/2"_s);
        QCOMPARE(r.rows(), 33);
    }
}

void TestTurnCashRecords::lateAnswersAreDropped_data()
{
    QTest::addColumn<bool>("switchActivity");

    QTest::newRow("first page of the activity left") << true;
    QTest::newRow("load-more overtaken by pull-to-refresh") << false;
}

void TestTurnCashRecords::lateAnswersAreDropped()
{
    QFETCH(bool, switchActivity);

    Records r;
    r.f.world.erp.answerOk(kActivities, activityListJson({kSpring, kSummer}));
    if (switchActivity) {
        // Spring's first page is held 800 ms; choose(1) switches to kSummer, whose page answers
        // after 100 ms, before the spring page arrives.
        r.f.world.erp.once(kPages, okAnswer(pageData(u"301"_s, 1, 30, 1500), 800));
        r.f.world.erp.once(kPages, okAnswer(pageData(u"302"_s, 1, 4, 200), 100));
        r.open();
        r.choose(1);
    } else {
        r.f.world.erp.once(kPages, okAnswer(pageData(u"301"_s, 1, 30, 1500)));
        // The load-more answer is held 800 ms. The pull's answer carries fair 302's rows only so
        // it can be told apart from the two 301 pages.
        r.f.world.erp.once(kPages, okAnswer(pageData(u"301"_s, 31, 30, 3000), 800));
        r.f.world.erp.once(kPages, okAnswer(pageData(u"302"_s, 1, 4, 200), 100));
        r.open();
        r.scrollToEnd();
        r.pull();
    }
    // 2000 ms outlasts every delay, so all held replies have arrived before the checks.
    r.f.world.advance(2000);

    QCOMPARE(r.f.world.erp.pendingReplies(), 0);
    QCOMPARE(r.rows(), 4);
    QCOMPARE(r.firstMobile(), u"13930200001"_s);
    QCOMPARE(r.total(), u"¥200"_s);
    // Four rows are fewer than 30, so no footer shows, even though the dropped answer was a full
    // page.
    QVERIFY(!r.footer());
}

void TestTurnCashRecords::failedPageKeepsRowsAndRetries_data()
{
    QTest::addColumn<int>("loaded"); // rows before the failure
    QTest::addColumn<bool>("byPull");
    QTest::addColumn<bool>("overLoadMore"); // the pull drops a load-more still out
    QTest::addColumn<QString>("retryAsks");

    QTest::newRow("first page") << 0 << false << false << u"301/1"_s;
    QTest::newRow("load-more") << 30 << false << false << u"301/2"_s;
    // The rows of page 1 are still shown: more rows follow them, not page 1 again.
    QTest::newRow("pull-to-refresh") << 30 << true << false << u"301/2"_s;
    // Page 2 was asked but never shown.
    QTest::newRow("pull over a load-more") << 30 << true << true << u"301/2"_s;
}

void TestTurnCashRecords::failedPageKeepsRowsAndRetries()
{
    QFETCH(int, loaded);
    QFETCH(bool, byPull);
    QFETCH(bool, overLoadMore);
    QFETCH(QString, retryAsks);

    Records r;
    r.f.world.erp.answerOk(kActivities, activityListJson({kSpring}));
    // With loaded 0, no good page is queued, so the opening request itself meets the refusal.
    if (loaded)
        r.f.world.erp.once(kPages, okAnswer(pageData(u"301"_s, 1, loaded, 1500)));
    if (overLoadMore)
        r.f.world.erp.once(kPages, okAnswer(pageData(u"301"_s, loaded + 1, 30, 3000), 800));
    r.f.world.erp.once(kPages, refusal(u"服务器繁忙"_s));
    // The retry answer: five rows numbered right after the loaded ones, with total 1750.
    r.f.world.erp.once(kPages, okAnswer(pageData(u"301"_s, loaded + 1, 5, 1750)));
    r.open();
    if (overLoadMore) {
        r.scrollToEnd();
        QCOMPARE(r.pagesAsked().constLast(), u"301/2"_s);
    }
    // This is the request that meets the queued refusal.
    if (loaded && byPull)
        r.pull();
    else if (loaded)
        r.scrollToEnd();

    // The failure neither clears the rows already shown nor changes the total.
    QCOMPARE(r.rows(), loaded);
    QCOMPARE(r.total(), loaded ? u"¥1500"_s : QString());
    QVERIFY(!r.screen->tableView()->isRefreshing());
    if (loaded) {
        // With rows on screen, the error shows as HUD text and the list gets no overlay.
        QCOMPARE(r.f.world.hudText(r.screen->view()), u"服务器繁忙"_s);
        QCOMPARE(r.listOverlay(), QString());
        r.f.world.advance(1500);
        r.scrollToEnd();
        r.dragAtEnd();
    } else {
        QCOMPARE(r.listOverlay(), u"服务器繁忙"_s);
        QVERIFY2(tap(zr_placeholderContainer(r.screen->tableView())), qPrintable(lastError()));
        r.f.world.advance(0);
    }

    QCOMPARE(r.pagesAsked().constLast(), retryAsks);
    // For example, 30 loaded rows plus the retry's 5 make 35.
    QCOMPARE(r.rows(), loaded + 5);
    QCOMPARE(r.total(), u"¥1750"_s);
    QCOMPARE(r.listOverlay(), QString());
}

void TestTurnCashRecords::failedSwitchDropsTheOtherActivitysRows()
{
    Records r;
    r.f.world.erp.answerOk(kActivities, activityListJson({kSpring, kSummer}));
    r.f.world.erp.once(kPages, okAnswer(pageData(u"301"_s, 1, 30, 1500)));
    // kSummer's first page is refused; the third answer serves the retry.
    r.f.world.erp.once(kPages, refusal(u"服务器繁忙"_s));
    r.f.world.erp.once(kPages, okAnswer(pageData(u"302"_s, 1, 3, 150)));
    r.open();
    r.choose(1);

    QCOMPARE(r.screen->topLabel()->text(), kSummer.fair_name);
    // Spring's 30 rows are cleared rather than left under kSummer's label.
    QCOMPARE(r.rows(), 0);
    QCOMPARE(r.total(), QString());
    QVERIFY(!r.footer());
    QCOMPARE(r.listOverlay(), u"服务器繁忙"_s);
    // The tap on the overlay asks kSummer's page 1 again.
    QVERIFY(tap(zr_placeholderContainer(r.screen->tableView())));
    r.f.world.advance(0);
    QCOMPARE(r.pagesAsked(), (QStringList{u"301/1"_s, u"302/1"_s, u"302/1"_s}));
    QCOMPARE(r.rows(), 3);
}

void TestTurnCashRecords::activityListFailsVisibly()
{
    Records r;
    // The first list call is refused; the standing answer queued next serves any later call.
    r.f.world.erp.once(kActivities, refusal(u"活动加载失败"_s));
    r.f.world.erp.answerOk(kActivities, activityListJson({kSpring}));
    r.f.world.erp.answerOk(kPages, pageData(u"301"_s, 1, 1, 50));
    r.open();

    QCOMPARE(r.f.world.hudText(r.screen->view()), u"活动加载失败"_s);
    // The whole-screen overlay keeps its loading title while the HUD shows the error.
    QCOMPARE(r.overlay(r.screen->view()), u"加载中"_s);
    // The error shows over the overlay, not under it.
    QVERIFY(showsAtScreenCentre(currentHUD(r.screen->view())));
    // Without an activity list, no page is asked and no archive is written.
    QVERIFY(r.f.world.erp.callsTo(kPages).isEmpty());
    QVERIFY(!KMActivityListModel::unarchiveList(archivePath()));
    // No activity yet: a pull, which lands on the overlay over the whole
    // screen, asks nothing; nor is it a tap on the overlay.
    r.pull();
    QVERIFY(!r.screen->tableView()->isRefreshing());
    QVERIFY(r.f.world.erp.callsTo(kPages).isEmpty());
    QCOMPARE(r.f.world.erp.callCount(kActivities), 1);

    r.f.world.advance(1500);
    QVERIFY(tap(zr_placeholderContainer(r.screen->view())));
    r.f.world.advance(0);
    // The tap on the overlay asks for the list again, and that success goes on to load page 1.
    QCOMPARE(r.f.world.erp.callCount(kActivities), 2);
    QCOMPARE(r.overlay(r.screen->view()), QString());
    QCOMPARE(r.rows(), 1);
}

void TestTurnCashRecords::noActivityEmptiesTheArchive()
{
    Records r;
    QVERIFY(KMActivityListModel::archiveList({kSpring}, archivePath()));
    // An empty list: the page answer is queued but the checks expect no rows to be needed.
    r.f.world.erp.answerOk(kActivities, QJsonArray());
    r.f.world.erp.answerOk(kPages, pageData(u"301"_s, 1, 1, 50));
    r.open();

    QCOMPARE(r.overlay(r.screen->view()), u"暂无活动信息"_s);
    // This overlay has no tap handler, so a tap cannot retry.
    QVERIFY(!zr_placeholderContainer(r.screen->view())->hasTapHandle());
    const auto archived = KMActivityListModel::unarchiveList(archivePath());
    QVERIFY(archived);
    // The archive is rewritten as empty, not removed.
    QVERIFY(archived->isEmpty());
}

void TestTurnCashRecords::choosingTheCurrentActivityReloadsNothing()
{
    Records r;
    r.f.world.erp.answerOk(kActivities, activityListJson({kSpring, kSummer}));
    r.f.world.erp.answerOk(kPages, pageData(u"301"_s, 1, 3, 150));
    r.open();

    QVERIFY(tap(r.screen->topView()));
    settle();
    // Opening the menu shows its container and switches the indicator image.
    QVERIFY(!r.screen->topMenuContainerView()->isHidden());
    QCOMPARE(r.screen->topIndictorView()->imageName(), u"icon_pull_up"_s);
    auto *current =
        qobject_cast<KMTurnCashActivityCell *>(r.screen->topMenuTableView()->cellForRow({0, 0}));
    // Row 0 is the current activity: its status view is visible and its title is coloured.
    QVERIFY(!current->statusView()->isHidden());
    QCOMPARE(current->titleLabel()->textColor(), QColor(24, 180, 237));
    QVERIFY(tap(current));
    r.f.world.advance(0);

    QVERIFY(r.screen->topMenuContainerView()->isHidden());
    QCOMPARE(r.screen->topIndictorView()->imageName(), u"icon_drop_down"_s);
    // Tapping the current activity closes the menu and keeps the page count at the single opening
    // request.
    QCOMPARE(r.f.world.erp.callCount(kPages), 1);
}

void TestTurnCashRecords::rowsShowTheirOwnRecord()
{
    Records r;
    r.f.world.erp.answerOk(kActivities, activityListJson({kSpring}));
    r.f.world.erp.answerOk(kPages, pageData(u"301"_s, 1, 25, 1250));
    r.open();
    r.scrollToEnd();

    // The expected time is formatted in local time from the same create_time, so the check holds
    // in any time zone.
    const QString time = QDateTime::fromSecsSinceEpoch(1773990000).toString(u"yyyy-MM-dd HH:mm"_s);
    const QList<ui::IndexPath> shown = r.screen->tableView()->indexPathsForVisibleRows();
    QVERIFY(!shown.isEmpty());
    // Row 24 is the 25th and last record. Each cell at row r shows mobile number r + 1 and the
    // price 50 as "¥50".
    QCOMPARE(shown.constLast().row, 24);
    for (const ui::IndexPath &path : shown) {
        auto *cell = qobject_cast<KMTurnCashRecordCell *>(r.screen->tableView()->cellForRow(path));
        QVERIFY(cell);
        QCOMPARE(cell->phoneLabel()->text(), u"139301%1"_s.arg(path.row + 1, 5, 10, QChar(u'0')));
        QCOMPARE(cell->timeLabel()->text(), time);
        QCOMPARE(cell->amountLabel()->text(), u"¥50"_s);
    }
}

void TestTurnCashRecords::answersAfterLeavingDoNothing_data()
{
    QTest::addColumn<bool>("archived");

    // Without an archive the activity list is pending (it answers 50 ms
    // after the screen starts to leave); with one, a pull's page.
    QTest::newRow("activity list") << false;
    QTest::newRow("record page") << true;
}

void TestTurnCashRecords::answersAfterLeavingDoNothing()
{
    QFETCH(bool, archived);

    Records r;
    if (archived)
        QVERIFY(KMActivityListModel::archiveList({kSpring}, archivePath()));
    // Without an archive, the list answer is held 450 ms. With one, it answers at once and the
    // pull meets the refusal held 100 ms.
    r.f.world.erp.answer(kActivities, okAnswer(activityListJson({kSpring}), archived ? -1 : 450));
    r.f.world.erp.once(kPages, okAnswer(pageData(u"301"_s, 1, 1, 50)));
    r.f.world.erp.once(kPages, FakeErpTransport::json(
                                   QJsonObject{{u"code"_s, 1}, {u"msg"_s, u"服务器繁忙"_s}}, 100));
    r.open();
    if (archived)
        r.pull();
    // Zero without an archive, since no page is asked before the list has answered.
    const int pagesBefore = r.f.world.erp.callCount(kPages);

    // The answer comes while the screen slides out.
    ui::Animation::setEnabled(true);
    r.f.world.navigation()->popViewController(true);
    r.f.world.advance(150);
    ui::Animation::setEnabled(false);
    QVERIFY(r.screen);
    QCOMPARE(r.f.world.erp.pendingReplies(), 0);

    // The late reply shows no HUD, asks no page and leaves the label as it was, which is empty
    // without an archive.
    QCOMPARE(r.f.world.hudText(r.screen->view()), QString());
    QCOMPARE(r.f.world.erp.callCount(kPages), pagesBefore);
    QCOMPARE(r.screen->topLabel()->text(), archived ? kSpring.fair_name : QString());
    // A further 400 ms finishes the pop, and the screen is deleted.
    r.f.world.advance(400);
    QVERIFY(!r.screen);
}

QTEST_MAIN(TestTurnCashRecords)
#include "tst_views_turn_cash_records.moc"
