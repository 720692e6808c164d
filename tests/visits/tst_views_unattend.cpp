/*
 * Drives the screen listing owners who will not come, pushed with fair id "31", against a scripted
 * fake ERP transport. Each test queues answers for the list call with once(), opens the screen,
 * then scrolls, drags or pulls. It then checks the page numbers asked, the rows shown, the
 * load-more footer and any HUD text. The Absent helper owns a freshly launched ShellFixture and a
 * guarded pointer to the screen. Answers must be queued before open(), because the first page is
 * requested while the push settles. For the whole run, HOME points into a temporary directory.
 */
#include "ShellFixture.h"

#include "KMUnAttendCell.h"
#include "KMUnAttendController.h"
#include "UIView+KMHUD.h"

#include "Animation.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// The ERP method name that every request of this screen is recorded and scripted under; pagesAsked
// and each once() call key on it.
const QString kAbsent = u"sorvan.erp.appvisit.getlist_no_come"_s;

// Builds count owner objects numbered from first, so row contents show which page they came from.
// For example, owners(31, 2) gives names ending in 31 and 32, and mobiles of "138" followed by n
// zero-padded to 8 digits, such as 13800000031.
QJsonArray owners(int first, int count)
{
    QJsonArray array;
    for (int n = first; n < first + count; ++n)
        array.append(QJsonObject{{u"contacts_name"_s, u"业主%1"_s.arg(n)},
                                 {u"contacts_mobile"_s, u"138%1"_s.arg(n, 8, 10, QLatin1Char('0'))},
                                 {u"ticket_num"_s, u"T%1"_s.arg(n)},
                                 {u"ticket_address"_s, u"幸福小区%1号"_s.arg(n)}});
    return array;
}

// Wraps owners in a success answer: code 0 with the array under data.rows. delayMs is passed to
// json unchanged, so a positive value holds the reply back by that much fake time.
FakeErpTransport::Answer page(int first, int count, qint64 delayMs = -1)
{
    return FakeErpTransport::json(
        {{u"code"_s, 0}, {u"data"_s, QJsonObject{{u"rows"_s, owners(first, count)}}}}, delayMs);
}

// A null msg models a request that never answers, as a transport timeout. Any other msg, even an
// empty one, becomes a refusal with code 1 carrying that msg, so the screen's fallback text for an
// empty message can be checked.
FakeErpTransport::Answer failure(const QString &msg)
{
    FakeErpTransport::Answer answer;
    if (msg.isNull())
        answer.transportError = QNetworkReply::TimeoutError;
    else
        answer = FakeErpTransport::json({{u"code"_s, 1}, {u"msg"_s, msg}});
    return answer;
}

struct Absent
{
    Absent() { f.launch(); }
    // Opened once its answers are scripted: the first page is asked at once.
    void open()
    {
        // The screen is pushed without animation, and 400 ms of fake time let it ask for page 1
        // and show the answer.
        f.world.navigation()->pushViewController(screen = new KMUnAttendController(u"31"_s), false);
        f.world.advance(400);
    }
    // Collects the "current" parameter of each recorded call to kAbsent, in order, so a retry
    // shows up as the same page number twice.
    QStringList pagesAsked() const
    {
        QStringList pages;
        for (const RecordedErpCall &call : f.world.erp.callsTo(kAbsent))
            pages << call.param(u"current"_s);
        return pages;
    }
    ui::TableView *table() const { return screen->tableView(); }
    int rows() const { return table()->numberOfRows(0); }
    QString name(int row) const { return screen->customers().value(row).contacts_name; }
    // The footer counts as shown whenever the table's load-more view is not hidden, whether or not
    // a load is running.
    bool footer() const { return !table()->isLoadMoreHidden(); }
    void scrollToEnd()
    {
        // Scrolls the last row to the bottom without animation, settles, then advances zero time.
        // This lets the table trigger load-more and lets an undelayed reply arrive before the test
        // checks.
        table()->scrollToRow({0, rows() - 1}, ui::TableView::ScrollPosition::Bottom, false);
        settle();
        f.world.advance(0);
    }
    void dragAtEnd()
    {
        // A drag at the end triggers load-more again without moving to a new row; tests use it to
        // retry after a failed page.
        QVERIFY(dragScroll(table(), -100));
        f.world.advance(0);
    }
    void pull()
    {
        // Returning to the top and settling first gives pullToRefresh a list at rest to pull from.
        table()->setContentOffset(QPointF(0, 0));
        settle();
        QVERIFY(pullToRefresh(table()));
        f.world.advance(0);
    }
    QString hud() const { return f.world.hudText(screen->view()); }

    ShellFixture f;
    QPointer<KMUnAttendController> screen;
};

} // namespace

class TestUnAttend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void paging_data();
    void paging();
    void failedLoadMoreAsksTheSamePageAgain_data();
    void failedLoadMoreAsksTheSamePageAgain();
    void failedPullKeepsTheRows();
    void answerWithoutRowsEmptiesTheList();
    void loadMoreOvertakenByPullIsDropped();
    void fullPageFromAPullWaitsForScrolling();
    void rowShowsTheWholeNumber();
    void callButton_data();
    void callButton();

private:
    // Temporary home for the whole run; initTestCase points HOME and XDG_DATA_HOME into it.
    QTemporaryDir m_home;
};

void TestUnAttend::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + u"/.local/share"_s).toUtf8());
}

void TestUnAttend::paging_data()
{
    QTest::addColumn<QList<int>>("pages"); // rows of each answer; one load-more per further page
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("footer");
    QTest::newRow("short first page") << QList<int>{29} << 29 << false;
    QTest::newRow("full page, then an empty one") << QList<int>{30, 0} << 30 << false;
    // A full page is 30 rows, the rowCount asked for, so even after 90 rows the footer still
    // offers more.
    QTest::newRow("three full pages") << QList<int>{30, 30, 30} << 90 << true;
}

void TestUnAttend::paging()
{
    QFETCH(QList<int>, pages);
    QFETCH(int, rows);
    QFETCH(bool, footer);
    Absent a;
    int first = 1;
    for (int count : pages) {
        a.f.world.erp.once(kAbsent, page(first, count));
        first += count;
    }
    a.open();
    QCOMPARE(a.screen->title(), u"不参加业主"_s);
    QVERIFY(!currentHUD(a.screen->view()));
    // After the first page, the footer depends only on that page's size: 30 rows promise more, 29
    // do not.
    QCOMPARE(a.footer(), pages.first() == 30);
    // Each further scripted page takes one scroll to the end, so {30, 30, 30} takes two scrolls
    // and asks for pages 1, 2 and 3.
    for (int i = 1; i < pages.size(); ++i)
        a.scrollToEnd();

    QStringList asked;
    for (int i = 1; i <= pages.size(); ++i)
        asked << QString::number(i);
    QCOMPARE(a.pagesAsked(), asked);
    // Every request carries the fair id the screen was pushed with and a page size of 30.
    for (const RecordedErpCall &call : a.f.world.erp.callsTo(kAbsent)) {
        QCOMPARE(call.param(u"fair_id"_s), u"31"_s);
        QCOMPARE(call.param(u"rowCount"_s), u"30"_s);
    }
    QCOMPARE(a.rows(), rows);
    QCOMPARE(a.footer(), footer);
    QCOMPARE(a.name(0), u"业主1"_s);
    // Names run on across pages; for three pages, the last row is 业主90 at index 89.
    QCOMPARE(a.name(rows - 1), u"业主%1"_s.arg(rows));

    // A pull starts over from page 1 and replaces the rows.
    a.f.world.erp.once(kAbsent, page(500, 30));
    a.pull();
    QCOMPARE(a.pagesAsked().constLast(), u"1"_s);
    QCOMPARE(a.rows(), 30);
    QCOMPARE(a.name(0), u"业主500"_s);
    QVERIFY(a.footer());
    // After the pull, the page counter is back to 1 and the refresh indicator has stopped.
    QCOMPARE(a.screen->curIndexPage(), 1);
    QVERIFY(!a.table()->isRefreshing());
}

void TestUnAttend::failedLoadMoreAsksTheSamePageAgain_data()
{
    QTest::addColumn<QString>("msg"); // null: no answer
    QTest::addColumn<QString>("toast");
    QTest::newRow("refused") << u"服务器繁忙"_s << "服务器繁忙";
    // An empty message falls back to a generic failure text, which differs from the timeout text
    // shown when no answer comes.
    QTest::newRow("refused silently") << u""_s << "请求失败，请稍后重试";
    QTest::newRow("no answer") << QString() << "请求超时，请稍后重试";
}

void TestUnAttend::failedLoadMoreAsksTheSamePageAgain()
{
    QFETCH(QString, msg);
    QFETCH(QString, toast);
    Absent a;
    a.f.world.erp.once(kAbsent, page(1, 30));
    // Queued in order: page 1, a failing page 2, then a 4-row page 2 for the retry.
    a.f.world.erp.once(kAbsent, failure(msg));
    a.f.world.erp.once(kAbsent, page(31, 4));
    a.open();
    a.scrollToEnd();
    QCOMPARE(a.hud(), toast);
    QCOMPARE(a.f.world.hudImage(a.screen->view()), u"icon_hud_failed"_s);
    // A failed page adds no rows and leaves the counter on 1, so the footer stays and the retry
    // asks for page 2 again.
    QCOMPARE(a.rows(), 30);
    QCOMPARE(a.screen->curIndexPage(), 1);
    QVERIFY(!a.table()->isLoadingMore());
    QVERIFY(a.footer());

    // After 1500 ms of fake time, a drag at the end asks for page 2 again, and its 4 rows end the
    // list: 34 rows and no footer.
    a.f.world.advance(1500);
    a.dragAtEnd();
    QCOMPARE(a.pagesAsked(), (QStringList{u"1"_s, u"2"_s, u"2"_s}));
    QCOMPARE(a.rows(), 34);
    QCOMPARE(a.name(30), u"业主31"_s);
    QVERIFY(!a.footer());
}

void TestUnAttend::failedPullKeepsTheRows()
{
    Absent a;
    a.f.world.erp.once(kAbsent, page(1, 30));
    a.f.world.erp.once(kAbsent, page(31, 30));
    // Pages 1 and 2 load 60 rows, the pull's page 1 is refused, and the last answer serves the
    // next load-more.
    a.f.world.erp.once(kAbsent, failure(u"服务器繁忙"_s));
    a.f.world.erp.once(kAbsent, page(900, 30));
    a.open();
    a.scrollToEnd();
    a.pull();
    QCOMPARE(a.hud(), u"服务器繁忙"_s);
    QCOMPARE(a.rows(), 60);
    QVERIFY(!a.table()->isRefreshing());
    // Although the failed pull kept all 60 rows, the counter reads 1, so the next scroll asks for
    // page 2 and not page 3.
    QCOMPARE(a.screen->curIndexPage(), 1);

    a.f.world.advance(1500);
    a.scrollToEnd();
    QCOMPARE(a.pagesAsked(), (QStringList{u"1"_s, u"2"_s, u"1"_s, u"2"_s}));
}

void TestUnAttend::answerWithoutRowsEmptiesTheList()
{
    Absent a;
    a.f.world.erp.once(kAbsent, page(1, 30));
    a.f.world.erp.once(kAbsent,
                       FakeErpTransport::json({{u"code"_s, 0}, {u"data"_s, QJsonObject()}}));
    a.open();
    QCOMPARE(a.rows(), 30);
    a.pull();
    QCOMPARE(a.rows(), 0);
    QVERIFY(!a.footer());
    QCOMPARE(a.hud(), QString());
}

void TestUnAttend::loadMoreOvertakenByPullIsDropped()
{
    Absent a;
    a.f.world.erp.once(kAbsent, page(1, 30));
    // Page 2 is held 800 ms and the pull's page 1 only 100 ms, so the pull's reply lands first.
    // The late page 2 must not add to the 3 rows that reply leaves.
    a.f.world.erp.once(kAbsent, page(31, 30, 800));
    a.f.world.erp.once(kAbsent, page(200, 3, 100));
    a.open();
    a.scrollToEnd();
    a.pull();
    a.f.world.advance(2000);
    // Nothing is still pending after 2000 ms, so the 3 rows checked below are final rather than
    // waiting on page 2.
    QCOMPARE(a.f.world.erp.pendingReplies(), 0);
    QCOMPARE(a.pagesAsked(), (QStringList{u"1"_s, u"2"_s, u"1"_s}));
    QCOMPARE(a.rows(), 3);
    QCOMPARE(a.name(0), u"业主200"_s);
    QVERIFY(!a.footer());
}

void TestUnAttend::fullPageFromAPullWaitsForScrolling()
{
    Absent a;
    // Page 1 has 3 rows, so no footer; then come the pull's full page 1 and a page 2 kept for the
    // later scroll.
    a.f.world.erp.once(kAbsent, page(1, 3));
    a.f.world.erp.once(kAbsent, page(1, 30));
    a.f.world.erp.once(kAbsent, page(31, 30));
    a.open();
    QVERIFY(!a.footer());
    // The list springs back from the pull as on a phone.
    ui::Animation::setEnabled(true);
    a.pull();
    a.f.world.advance(1000);
    ui::Animation::setEnabled(false);
    // Page 2 waits until the staff member scrolls to the end.
    QCOMPARE(a.pagesAsked(), (QStringList{u"1"_s, u"1"_s}));
    QCOMPARE(a.rows(), 30);
    QVERIFY(a.footer());
    a.scrollToEnd();
    QCOMPARE(a.pagesAsked(), (QStringList{u"1"_s, u"1"_s, u"2"_s}));
}

void TestUnAttend::rowShowsTheWholeNumber()
{
    Absent a;
    a.f.world.erp.once(kAbsent, page(7, 2));
    a.open();
    auto *cell = qobject_cast<KMUnAttendCell *>(a.table()->cellForRow({0, 1}));
    QVERIFY(cell);
    QCOMPARE(cell->nameLabel()->text(), u"业主8"_s);
    QCOMPARE(cell->phoneLabel()->text(), u"13800000008"_s);
    QCOMPARE(cell->ticketLabel()->text(), u"T8"_s);
    QCOMPARE(cell->addressLabel()->text(), u"幸福小区8号"_s);
    // Each row is 70 points tall.
    QCOMPARE(a.table()->rectForRow({0, 1}).height(), 70.0);
    // The labels stay clear of the call button.
    const qreal callLeft = cell->callButton()->frame().left();
    QCOMPARE(cell->callButton()->frame().size(), QSizeF(40, 40));
    // The ticket and address labels end at least 8 points left of the 40 × 40 call button.
    QVERIFY(cell->ticketLabel()->frame().right() <= callLeft - 8);
    QVERIFY(cell->addressLabel()->frame().right() <= callLeft - 8);
}

void TestUnAttend::callButton_data()
{
    QTest::addColumn<QJsonValue>("mobile");
    QTest::addColumn<QString>("url"); // empty: nothing dialled
    QTest::addColumn<QString>("toast");
    QTest::newRow("plain") << QJsonValue(u"13800000001"_s) << "tel:13800000001"
                           << "";
    // Only the ends of the whole text are cut: a blank after "tel://" stays.
    QTest::newRow("blanks after") << QJsonValue(u"13800000001 \t"_s) << "tel:13800000001"
                                  << "";
    QTest::newRow("blank before") << QJsonValue(u" 13800000001"_s) << "tel:13800000001"
                                  << "";
    QTest::newRow("country code") << QJsonValue(u"+8613800000001"_s) << "tel:+8613800000001"
                                  << "";
    // A JSON number is dialled in integer form, so 13800000001.0 becomes tel:13800000001 with no
    // decimal part.
    QTest::newRow("a number as a number") << QJsonValue(13800000001.0) << "tel:13800000001"
                                          << "";
    // Inner spaces, dial codes and host-like text are refused with a toast, and nothing is opened.
    QTest::newRow("space inside") << QJsonValue(u"138 0000 0001"_s) << ""
                                  << "无法拨打该号码";
    QTest::newRow("dial code") << QJsonValue(u"*21#"_s) << ""
                               << "无法拨打该号码";
    QTest::newRow("a host") << QJsonValue(u"127.0.0.1/x"_s) << ""
                            << "无法拨打该号码";
    // An empty or absent mobile does nothing at all: no URL and no toast.
    QTest::newRow("empty") << QJsonValue(u""_s) << ""
                           << "";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << ""
                             << "";
}

void TestUnAttend::callButton()
{
    QFETCH(QJsonValue, mobile);
    QFETCH(QString, url);
    QFETCH(QString, toast);
    Absent a;
    QJsonObject owner{{u"contacts_name"_s, u"张三"_s}};
    // An Undefined value leaves contacts_mobile out of the owner object entirely.
    if (!mobile.isUndefined())
        owner.insert(u"contacts_mobile"_s, mobile);
    a.f.world.erp.answerOk(kAbsent, QJsonObject{{u"rows"_s, QJsonArray{owner}}});
    a.open();
    auto *cell = qobject_cast<KMUnAttendCell *>(a.table()->cellForRow({0, 0}));
    QVERIFY(cell);
    QVERIFY(tap(cell->callButton()));
    // After 100 ms of fake time, the test reads the URLs the UI harness was asked to open.
    a.f.world.advance(100);
    const QList<QUrl> dialled = a.f.world.ui.urls().requested();
    if (url.isEmpty())
        QVERIFY(dialled.isEmpty());
    else
        QCOMPARE(dialled, QList<QUrl>{QUrl(url)});
    QCOMPARE(a.hud(), toast);
}

QTEST_MAIN(TestUnAttend)
#include "tst_views_unattend.moc"
