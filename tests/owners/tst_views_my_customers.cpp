/*
 * Drives the owner-list screen end to end through a simulated app shell and a fake ERP transport,
 * checking what it requests, shows and archives. Each case builds an Owners fixture, which
 * launches a signed-in app and deletes the activity archive. The case then scripts answers for the
 * activity-list and owner-list methods, pushes the screen and advances simulated time. Helpers
 * turn recorded requests into sorted key=value strings or page numbers, and read rows, footer,
 * placeholder title and HUD text back from the screen. The order within a case matters: archive
 * and answers are set up first, then the screen is opened, then time is advanced so delayed
 * answers arrive.
 */
#include "ErpAnswers.h"
#include "ShellFixture.h"

#include "KMAccountArchive.h"
#include "KMCodeScanController.h"
#include "KMCustomerEditVC.h"
#include "KMCustomerListCell.h"
#include "KMCustomerSearchCell.h"
#include "KMMyCustomerVC.h"
#include "KMNewCustomerVC.h"
#include "QVBOptionSelectView.h"
#include "UIView+ZRPlaceholderView.h"

#include "Animation.h"
#include "Button.h"
#include "ImageView.h"
#include "Label.h"
#include "TextField.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// These are the method names that recorded calls are filtered by. kActivities is the activity list
// and kOwners is the paged owner list, and both sent() and pagesAsked() match on them.
const QString kActivities = u"sorvan.erp.appticket.get_fair"_s;
const QString kOwners = u"sorvan.erp.appticket.my_ticket_list"_s;

// Builds an activity with the given id and name and a fixed type and area code. The id later shows
// up as fair_id in owner requests: 301 for kSpring and 302 for kSummer.
KMActivityListModel activity(const QString &id, const QString &name)
{
    KMActivityListModel a;
    a.mId = id;
    a.fair_name = name;
    a.fairtype_id = u"1"_s;
    a.adcodes = u"330100"_s;
    return a;
}

// The screen picks the first activity of its list, so cases that put kSpring first expect
// fair_id=301, while laterOpening puts kSummer first and expects 302.
const KMActivityListModel kSpring = activity(u"301"_s, u"春季家博会"_s);
const KMActivityListModel kSummer = activity(u"302"_s, u"夏季家博会"_s);

// This is the success envelope: code 0, a message and the payload under "data". delayMs is handed
// to FakeErpTransport::json unchanged, so a positive value holds the reply until the simulated
// clock passes it.
FakeErpTransport::Answer okAnswer(const QJsonValue &data, qint64 delayMs = -1)
{
    return FakeErpTransport::json(
        QJsonObject{{u"code"_s, 0}, {u"msg"_s, u"成功"_s}, {u"data"_s, data}}, delayMs);
}

// This is the refusal envelope: a non-zero code and a message with no data. The cases expect that
// message back on screen, either as HUD text or as the placeholder title.
FakeErpTransport::Answer refusal(const QString &msg, qint64 delayMs = -1)
{
    return FakeErpTransport::json(QJsonObject{{u"code"_s, 1}, {u"msg"_s, msg}}, delayMs);
}

// Only the transport error is set, with no body. failedPageKeepsRowsAndPage expects the screen's
// own timeout message here rather than any server text.
FakeErpTransport::Answer timeout()
{
    FakeErpTransport::Answer answer;
    answer.transportError = QNetworkReply::TimeoutError;
    return answer;
}

// `count` owners numbered from `first` (owner id "C<n>"); a negative page
// size leaves "page_size" out of the answer.
FakeErpTransport::Answer page(int first, int count, int pageSize = 8, qint64 delayMs = -1)
{
    QJsonArray list;
    for (int n = first; n < first + count; ++n) {
        // Each number n yields distinct fields. For n = 9 the owner is C9, the ticket is
        // KM00000009 (padded to 8 digits) and the mobile is 13800000009 (n padded to 4 digits).
        list.append(QJsonObject{{u"id"_s, n},
                                {u"contacts_id"_s, u"C%1"_s.arg(n)},
                                {u"ticket_num"_s, u"KM%1"_s.arg(n, 8, 10, QChar(u'0'))},
                                {u"contacts_name"_s, u"业主%1"_s.arg(n)},
                                {u"contacts_mobile"_s, u"1380000%1"_s.arg(n, 4, 10, QChar(u'0'))}});
    }
    // page_total is fixed at 9. The footers expected in paging_data depend only on the row count
    // of each answer and on page_size.
    QJsonObject data{{u"page_total"_s, 9}, {u"list"_s, list}};
    // Leaving page_size out differs from sending 0, and paging_data has one row for each case.
    if (pageSize >= 0)
        data.insert(u"page_size"_s, pageSize);
    return okAnswer(data, delayMs);
}

// This is the signed-in account's archive file. Cases write it before open() to simulate an
// earlier visit, and read it afterwards to check what the screen stored.
QString archivePath()
{
    return KMAccountArchive::kmPath_activityLimitListPath();
}

// A signed-in app with the owner list pushed on its main screen.
struct Owners
{
    // The simulated world hangs off this fixture: navigation, the clock (advance), the HUD and the
    // fake ERP transport (world.erp).
    ShellFixture f;
    // A guarded pointer turns null once the popped screen is deleted. answersAfterLeaving and
    // activitiesAnsweredAfter check exactly that.
    QPointer<KMMyCustomerVC> screen;

    // Each case starts without an archive: the documents folder is looked up
    // once per run.
    Owners()
    {
        f.launch();
        QFile::remove(archivePath());
    }

    void open()
    {
        // advance(400) runs the push and lets undelayed answers arrive. This is why cases can read
        // rows right after open() returns.
        screen = new KMMyCustomerVC;
        f.world.navigation()->pushViewController(screen, true);
        f.world.advance(400);
    }
    // Opens with one archived activity whose first page has `count` owners.
    void openWithPage(int count, int pageSize = 8)
    {
        // Writing the archive first makes this a later visit, so the screen searches kSpring's
        // first page straight away. once() supplies exactly one owner page.
        QVERIFY(KMActivityListModel::archiveList({kSpring}, archivePath()));
        f.world.erp.answerOk(kActivities, activityListJson({kSpring}));
        f.world.erp.once(kOwners, page(1, count, pageSize));
        open();
    }
    // "key=value" of every parameter but the method, sorted.
    QStringList sent(const QString &method) const
    {
        // Builds one string per recorded call. For example, {method, page=1, fair_id=301} becomes
        // "fair_id=301&page=1", and sorting the keys makes the comparison independent of parameter
        // order.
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
    QStringList pagesAsked() const
    {
        // Collects only the page parameter of each owner request, in call order. For example, a
        // failed load-more that is retried gives {"1","2","2"}.
        QStringList pages;
        for (const RecordedErpCall &call : f.world.erp.callsTo(kOwners))
            pages << call.param(u"page"_s);
        return pages;
    }
    // The bottom table is the owner list. The top table holds the ticket-number row (row 0) and
    // the activity row (row 1).
    ui::TableView *list() const { return screen->bottomTableView(); }
    int rows() const { return list()->numberOfRows(0); }
    // Reads the owner id from the screen's data source rather than from a visible cell.
    QString owner(int row) const { return screen->bottomDataSource().value(row).contacts_id; }
    // A footer counts only when it exists and is not hidden. paging expects it to be visible
    // exactly when another page may follow.
    bool footer() const { return list()->hasLoadMoreFooter() && !list()->isLoadMoreHidden(); }
    QString overlay() const
    {
        // Returns the placeholder title, or an empty string when no placeholder is shown. When the
        // placeholder holds some other view it returns "?", which no case expects.
        ZRPlaceholderContainer *c = zr_placeholderContainer(list());
        if (!c || c->isHidden())
            return {};
        auto *content = qobject_cast<ZRPlaceholderView *>(c->placeHolderView());
        return content ? content->titleLabel()->text() : u"?"_s;
    }
    KMCustomerInputCell *ticketRow() const
    {
        return qobject_cast<KMCustomerInputCell *>(screen->topTableView()->cellForRow({0, 0}));
    }
    KMCustomerSearchCell *activityRow() const
    {
        return qobject_cast<KMCustomerSearchCell *>(screen->topTableView()->cellForRow({0, 1}));
    }
    void search()
    {
        // Tapping the activity row's right button is the search. advance(0) then delivers
        // undelayed answers before the caller checks anything.
        QVERIFY2(tap(activityRow()->rightBtn()), qPrintable(lastError()));
        f.world.advance(0);
    }
    void scrollToEnd()
    {
        // Scrolling to the last row without animation, followed by settle() and advance(0),
        // triggers the list's load-more and delivers its answer. paging expects each call to ask
        // for exactly one further page.
        list()->scrollToRow({0, rows() - 1}, ui::TableView::ScrollPosition::Bottom, false);
        settle();
        f.world.advance(0);
    }
    void dragAtEnd()
    {
        // An upward drag of 100 points while already at the end. failedPageKeepsRowsAndPage uses
        // it to retry a failed load-more.
        QVERIFY(dragScroll(list(), -100));
        f.world.advance(0);
    }
};

} // namespace

// Data functions feed rows to the case of the same name. m_home keeps the home directory, and with
// it the archive, inside a temporary folder.
class TestMyCustomers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstOpeningFetchesActivitiesThenFirstPage_data();
    void firstOpeningFetchesActivitiesThenFirstPage();
    void laterOpeningSearchesTheArchivedActivityAtOnce();
    void paging_data();
    void paging();
    void failedPageKeepsRowsAndPage_data();
    void failedPageKeepsRowsAndPage();
    void searchByTicketNumber_data();
    void searchByTicketNumber();
    void scannedNumberFillsTheRowWithoutSearching();
    void lateAnswerOfAnOlderSearchIsDropped_data();
    void lateAnswerOfAnOlderSearchIsDropped();
    void activityDropDownChoosesWithoutSearching();
    void dropDownWithoutArchiveAsksTheActivities_data();
    void dropDownWithoutArchiveAsksTheActivities();
    void rowShowsItsOwner_data();
    void rowShowsItsOwner();
    void reusedRowDropsTheEarlierIcon();
    void operationOpensTheOwnersRecord();
    void doubleClickOnTheOperationOpensOneRecord();
    void quickSecondDragScrollsItsFullDistance();
    void addButtonOpensTheNewOwnerForm();
    void answersAfterLeavingChangeNothingOnScreen();
    void activitiesAnsweredAfterTheScreenHasGoneAreArchived();

private:
    QTemporaryDir m_home;
};

void TestMyCustomers::initTestCase()
{
    QVERIFY(m_home.isValid());
    // These variables are set before any case launches the app, because the documents folder is
    // looked up once per run. XDG_DATA_HOME points inside the same temporary folder.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + u"/.local/share"_s).toUtf8());
}

void TestMyCustomers::firstOpeningFetchesActivitiesThenFirstPage_data()
{
    QTest::addColumn<FakeErpTransport::Answer>("answer");
    QTest::addColumn<int>("archived");      // activities in the archive afterwards; -1: no archive
    QTest::addColumn<QStringList>("pages"); // keys of each owner request
    QTest::addColumn<QString>("shown");     // the activity row's text
    QTest::addColumn<QString>("toast");

    // For "two activities", the list arrives after 1000 ms and the screen picks 301 and asks for
    // page 1. It then archives both activities, with kSummer last. With none or a refusal, no
    // owner request goes out. A refusal also leaves no archive (-1) and shows its message.
    QTest::newRow("two activities")
        << okAnswer(activityListJson({kSpring, kSummer}), 1000) << 2
        << QStringList{u"fair_id=301&page=1"_s} << kSpring.fair_name << QString();
    QTest::newRow("none") << okAnswer(QJsonArray(), 1000) << 0 << QStringList{} << u"活动名称"_s
                          << QString();
    QTest::newRow("refused") << refusal(u"无权查看"_s, 1000) << -1 << QStringList{} << u"活动名称"_s
                             << u"无权查看"_s;
}

void TestMyCustomers::firstOpeningFetchesActivitiesThenFirstPage()
{
    QFETCH(FakeErpTransport::Answer, answer);
    QFETCH(int, archived);
    QFETCH(QStringList, pages);
    QFETCH(QString, shown);
    QFETCH(QString, toast);

    Owners o;
    // answer() sets the reply for every matching request, so any owner request here gets three
    // owners.
    o.f.world.erp.answer(kActivities, answer);
    o.f.world.erp.answer(kOwners, page(1, 3));
    o.open();
    // The activity answer is held back 1000 ms, so the loading HUD is still up right after open().
    QCOMPARE(o.f.world.hudText(o.screen->view()), u"正在请求，请稍后"_s);
    o.f.world.advance(1000);

    QCOMPARE(o.screen->title(), u"我的业主管理"_s);
    // The activity request is the same in every row: get all activities with limit_num=2.
    QCOMPARE(o.sent(kActivities), QStringList{u"get_all=1&limit_num=2"_s});
    QCOMPARE(o.sent(kOwners), pages);
    QCOMPARE(textOf(o.activityRow()->inputTextField()), shown);
    QCOMPARE(textOf(o.ticketRow()->inputTextField()), u"输入票号"_s);
    // Rows and the placeholder depend only on whether an owner request was made. With no activity
    // the list stays empty and shows the placeholder.
    QCOMPARE(o.rows(), pages.isEmpty() ? 0 : 3);
    QCOMPARE(o.overlay(), pages.isEmpty() ? u"暂无内容"_s : QString());
    QCOMPARE(o.f.world.hudText(o.screen->view()), toast);

    // A missing archive file comes back as a null result, which is mapped to -1 for the refusal
    // row.
    const auto list = KMActivityListModel::unarchiveList(archivePath());
    QCOMPARE(list ? int(list->size()) : -1, archived);
    if (archived > 0)
        QCOMPARE(list->last().fair_name, kSummer.fair_name);
    if (!pages.isEmpty())
        return;

    // Without an activity the search button asks nothing.
    o.f.world.advance(1500);
    o.search();
    // After the 1500 ms wait, the HUD shown comes from this tap. It prompts for an activity, and
    // no owner request is made.
    QCOMPARE(o.f.world.hudText(o.screen->view()), u"请选择活动类型"_s);
    QCOMPARE(o.f.world.erp.callCount(kOwners), 0);
}

void TestMyCustomers::laterOpeningSearchesTheArchivedActivityAtOnce()
{
    Owners o;
    // Archive order decides the choice. kSummer comes first, so fair_id=302 is searched at once,
    // while the activity answer, which lists only kSpring, waits 5000 ms.
    QVERIFY(KMActivityListModel::archiveList({kSummer, kSpring}, archivePath()));
    o.f.world.erp.answer(kActivities, okAnswer(activityListJson({kSpring}), 5000));
    o.f.world.erp.answer(kOwners, page(1, 2));
    o.open();

    // The owners come before the activity list has answered, without a HUD.
    QCOMPARE(o.f.world.erp.pendingReplies(), 1);
    QCOMPARE(o.f.world.hudText(o.screen->view()), QString());
    // The one pending reply is the delayed activity list; the owner page has already been
    // answered.
    QCOMPARE(o.sent(kOwners), QStringList{u"fair_id=302&page=1"_s});
    QCOMPARE(o.rows(), 2);

    o.f.world.advance(5000);
    QCOMPARE(o.sent(kActivities), QStringList{u"get_all=1&limit_num=2"_s});
    // The refresh rewrites the archive but keeps the choice.
    QCOMPARE(KMActivityListModel::unarchiveList(archivePath())->size(), 1);
    QCOMPARE(textOf(o.activityRow()->inputTextField()), kSummer.fair_name);
    // The choice stays 302 even though the refreshed archive now holds only kSpring, and no second
    // owner request follows.
    QCOMPARE(o.screen->kmTicketListItem()->activityItem().mId, u"302"_s);
    QCOMPARE(o.sent(kOwners).size(), 1);
}

void TestMyCustomers::paging_data()
{
    QTest::addColumn<QList<int>>("counts"); // owners of each answer; one load-more per further page
    QTest::addColumn<int>("pageSize");      // -1: none in the answer
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("footer");

    // A page with fewer rows than page_size ends the list. So {8, 8, 3} gives 19 rows and no
    // footer, while {8, 8} ends on a full page and keeps the footer for page 3.
    QTest::newRow("short first page") << QList<int>{5} << 8 << 5 << false;
    QTest::newRow("full page, then an empty one") << QList<int>{8, 0} << 8 << 8 << false;
    QTest::newRow("two full pages, then a short one") << QList<int>{8, 8, 3} << 8 << 19 << false;
    QTest::newRow("two full pages") << QList<int>{8, 8} << 8 << 16 << true;
    // Without a page size every page counts as full, even an empty one.
    QTest::newRow("page size 0") << QList<int>{3, 3} << 0 << 6 << true;
    // With page_size missing, even the empty second answer keeps the footer, and the rows stay at
    // 3.
    QTest::newRow("no page size") << QList<int>{3, 0} << -1 << 3 << true;
}

void TestMyCustomers::paging()
{
    QFETCH(QList<int>, counts);
    QFETCH(int, pageSize);
    QFETCH(int, rows);
    QFETCH(bool, footer);

    Owners o;
    QVERIFY(KMActivityListModel::archiveList({kSpring}, archivePath()));
    o.f.world.erp.answerOk(kActivities, activityListJson({kSpring}));
    // Owner numbers run on across pages, so the last row is C<rows>. With {8, 8, 3} the pages
    // start at owners 1, 9 and 17.
    int first = 1;
    for (int count : counts) {
        o.f.world.erp.once(kOwners, page(first, count, pageSize));
        first += count;
    }
    o.open();
    // There is one scroll per extra answer: the first page arrives with open(), and each later
    // page needs a load-more.
    for (int i = 1; i < counts.size(); ++i)
        o.scrollToEnd();

    QStringList asked;
    for (int i = 1; i <= counts.size(); ++i)
        asked << QString::number(i);
    QCOMPARE(o.pagesAsked(), asked);
    QCOMPARE(o.rows(), rows);
    QCOMPARE(o.owner(0), u"C1"_s);
    QCOMPARE(o.owner(rows - 1), u"C%1"_s.arg(rows));
    QCOMPARE(o.footer(), footer);
    // The next load-more would ask the page after the last full one.
    QCOMPARE(o.screen->currentPage(), footer ? int(counts.size()) + 1 : int(counts.size()));
    QCOMPARE(o.overlay(), QString());

    // The search button starts over at page 1 and replaces the rows.
    o.f.world.erp.once(kOwners, page(500, 8));
    o.search();
    QCOMPARE(o.pagesAsked().constLast(), u"1"_s);
    QCOMPARE(o.rows(), 8);
    QCOMPARE(o.owner(0), u"C500"_s);
    QVERIFY(o.footer());
    QCOMPARE(o.screen->currentPage(), 2);
}

void TestMyCustomers::failedPageKeepsRowsAndPage_data()
{
    QTest::addColumn<int>("loaded"); // owners before the failure
    QTest::addColumn<FakeErpTransport::Answer>("failure");
    QTest::addColumn<QString>("message");

    // loaded 0 makes the failure hit page 1. Otherwise page 1 brings 8 owners and the failure hits
    // page 2. Either way, the retry then brings 3 owners numbered on from loaded.
    QTest::newRow("first page refused") << 0 << refusal(u"无权查看"_s) << u"无权查看"_s;
    QTest::newRow("load-more refused") << 8 << refusal(u"服务器繁忙"_s) << u"服务器繁忙"_s;
    QTest::newRow("load-more without answer") << 8 << timeout() << u"请求超时，请稍后重试"_s;
}

void TestMyCustomers::failedPageKeepsRowsAndPage()
{
    QFETCH(int, loaded);
    QFETCH(FakeErpTransport::Answer, failure);
    QFETCH(QString, message);

    Owners o;
    QVERIFY(KMActivityListModel::archiveList({kSpring}, archivePath()));
    o.f.world.erp.answerOk(kActivities, activityListJson({kSpring}));
    // Answers are used in order: the optional first page, then the failure, then the 3-owner retry
    // page.
    if (loaded)
        o.f.world.erp.once(kOwners, page(1, loaded));
    o.f.world.erp.once(kOwners, failure);
    o.f.world.erp.once(kOwners, page(loaded + 1, 3));
    o.open();

    // A failed first page shows its message in the placeholder and stays on page 1. Searching asks
    // for page 1 again, and the placeholder goes away once rows arrive.
    if (!loaded) {
        QCOMPARE(o.overlay(), message);
        QCOMPARE(o.rows(), 0);
        QCOMPARE(o.screen->currentPage(), 1);
        o.search();
        QCOMPARE(o.pagesAsked(), (QStringList{u"1"_s, u"1"_s}));
        QCOMPARE(o.rows(), 3);
        QCOMPARE(o.overlay(), QString());
        return;
    }

    // The load-more for page 2 fails. Nothing is appended, the page stays at 2 so the retry asks
    // for it again, and the footer stays visible.
    o.scrollToEnd();
    QCOMPARE(o.pagesAsked(), (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(o.f.world.hudText(o.screen->view()), message);
    QCOMPARE(o.rows(), loaded);
    QCOMPARE(o.overlay(), QString());
    QCOMPARE(o.screen->currentPage(), 2);
    QVERIFY(o.footer());
    QVERIFY(!o.list()->isLoadingMore());

    // The next load-more asks the same page and appends it.
    o.f.world.advance(1500);
    o.dragAtEnd();
    QCOMPARE(o.pagesAsked(), (QStringList{u"1"_s, u"2"_s, u"2"_s}));
    QCOMPARE(o.rows(), loaded + 3);
    QCOMPARE(o.owner(loaded), u"C%1"_s.arg(loaded + 1));
    // The retry brings 3 rows out of a page size of 8, a short page, so the footer goes.
    QVERIFY(!o.footer());
}

void TestMyCustomers::searchByTicketNumber_data()
{
    QTest::addColumn<QStringList>("typed"); // one search after each text
    QTest::addColumn<QStringList>("keys");

    // ticket_no is sent only when the field has text. An empty field sends no key at all, not an
    // empty value.
    QTest::newRow("a number") << QStringList{u"26030010"_s}
                              << QStringList{u"fair_id=301&page=1&ticket_no=26030010"_s};
    QTest::newRow("nothing typed")
        << QStringList{QString()} << QStringList{u"fair_id=301&page=1"_s};
    QTest::newRow("typed, then cleared")
        << QStringList{u"123"_s, QString()}
        << QStringList{u"fair_id=301&page=1&ticket_no=123"_s, u"fair_id=301&page=1"_s};
}

void TestMyCustomers::searchByTicketNumber()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, keys);

    Owners o;
    o.openWithPage(8);
    // Clearing the calls makes sent() list only the searches below, and each of those searches
    // gets the same one-owner page.
    o.f.world.erp.clearCalls();
    o.f.world.erp.answer(kOwners, page(1, 1));
    for (const QString &text : typed) {
        const int searches = o.f.world.erp.callCount(kOwners);
        ui::TextField *field = o.ticketRow()->inputTextField();
        // An empty entry clears a filled field with setText after focusing it, and does nothing to
        // a field that is already empty.
        if (text.isEmpty() && !field->text().isEmpty()) {
            QVERIFY(tap(field));
            field->setText(QString());
        } else if (!text.isEmpty()) {
            QVERIFY2(typeText(field, text), qPrintable(lastError()));
        }
        // Typing alone searches nothing: the search button does.
        QCOMPARE(o.f.world.erp.callCount(kOwners), searches);
        o.search();
        // Each search starts over at page 1. The one-owner answer is a short page, so currentPage
        // stays at 1.
        QCOMPARE(o.screen->currentPage(), 1);
    }
    QCOMPARE(o.sent(kOwners), keys);
    QCOMPARE(o.rows(), 1);
}

void TestMyCustomers::scannedNumberFillsTheRowWithoutSearching()
{
    Owners o;
    o.openWithPage(8);
    o.f.world.erp.clearCalls();
    // The ticket row's action button opens the scanner in return-code mode, so the scanned code
    // comes back to this row.
    QVERIFY(tap(o.ticketRow()->actBtn()));
    o.f.world.advance(400);
    auto *scanner = o.f.top<KMCodeScanController>();
    QVERIFY(scanner);
    QCOMPARE(scanner->codeScanFromType(), KMCodeScanFromType::KMCodeScanFromTypeReturnCode);

    // Emits the scanner's result signal directly, then pops the scanner without animation.
    emit scanner->scannedHandle(u"KM26030010"_s);
    o.f.world.navigation()->popViewController(false);
    o.f.world.advance(400);
    QCOMPARE(o.f.world.topScreen(), o.screen.data());
    QCOMPARE(o.ticketRow()->inputTextField()->text(), u"KM26030010"_s);
    // The code only fills the field: the earlier 8 rows stay, and nothing is requested until
    // search is tapped.
    QCOMPARE(o.f.world.erp.callCount(kOwners), 0);
    QCOMPARE(o.rows(), 8);

    o.f.world.erp.answer(kOwners, page(10, 1));
    o.search();
    QCOMPARE(o.sent(kOwners), QStringList{u"fair_id=301&page=1&ticket_no=KM26030010"_s});
}

void TestMyCustomers::lateAnswerOfAnOlderSearchIsDropped_data()
{
    QTest::addColumn<bool>("loadMoreFirst");

    // In case one, page 1 of the opening search is held 800 ms. In case two, page 1 arrives and
    // the load-more for page 2 is held 800 ms. Either way, the ticket search for 300 answers after
    // 100 ms, ahead of the older reply.
    QTest::newRow("page 1 of the earlier search") << false;
    QTest::newRow("load-more overtaken by a search") << true;
}

void TestMyCustomers::lateAnswerOfAnOlderSearchIsDropped()
{
    QFETCH(bool, loadMoreFirst);

    Owners o;
    QVERIFY(KMActivityListModel::archiveList({kSpring}, archivePath()));
    o.f.world.erp.answerOk(kActivities, activityListJson({kSpring}));
    if (loadMoreFirst) {
        o.f.world.erp.once(kOwners, page(1, 8));
        o.f.world.erp.once(kOwners, page(9, 8, 8, 800));
    } else {
        o.f.world.erp.once(kOwners, page(1, 8, 8, 800));
    }
    o.f.world.erp.once(kOwners, page(300, 2, 8, 100));
    o.open();
    if (loadMoreFirst)
        o.scrollToEnd();
    QVERIFY(typeText(o.ticketRow()->inputTextField(), u"300"_s));
    o.search();
    // By 2000 ms every reply has arrived, the older one last. The list must still hold only the
    // newer search's two owners, on page 1 with no footer.
    o.f.world.advance(2000);

    QCOMPARE(o.f.world.erp.pendingReplies(), 0);
    QCOMPARE(o.pagesAsked().constLast(), u"1"_s);
    QCOMPARE(o.rows(), 2);
    QCOMPARE(o.owner(0), u"C300"_s);
    QVERIFY(!o.footer());
    QCOMPARE(o.screen->currentPage(), 1);
    QCOMPARE(o.overlay(), QString());
}

void TestMyCustomers::activityDropDownChoosesWithoutSearching()
{
    Owners o;
    QVERIFY(KMActivityListModel::archiveList({kSpring, kSummer}, archivePath()));
    o.f.world.erp.answerOk(kActivities, activityListJson({kSpring, kSummer}));
    o.f.world.erp.answer(kOwners, page(1, 8));
    o.open();

    // A tap on the activity's text opens the list instead of a keyboard.
    QVERIFY(tap(o.activityRow()->inputTextField()));
    QVERIFY(!o.activityRow()->inputTextField()->isEditing());
    QVBOptionSelectView *options = o.screen->optionSelectView();
    QVERIFY(options && options->isShowing());
    // The option view is itself a table view, so its rows are read the same way as the owner list.
    ui::TableView *rows = options;
    QCOMPARE(rows->numberOfRows(0), 2);
    QCOMPARE(rows->cellForRow({0, 1})->textLabel()->text(), kSummer.fair_name);
    QVERIFY(tap(rows->cellForRow({0, 1})));
    o.f.world.advance(400);

    QCOMPARE(textOf(o.activityRow()->inputTextField()), kSummer.fair_name);
    // Choosing an activity only changes the text. The sole owner request is still the opening one
    // for 301, and 302 is used at the next search.
    QCOMPARE(o.sent(kOwners), QStringList{u"fair_id=301&page=1"_s});
    o.search();
    QCOMPARE(o.sent(kOwners).constLast(), u"fair_id=302&page=1"_s);
}

void TestMyCustomers::dropDownWithoutArchiveAsksTheActivities_data()
{
    QTest::addColumn<QList<KMActivityListModel>>("activities");
    QTest::addColumn<QString>("toast");

    QTest::newRow("two") << QList<KMActivityListModel>{kSpring, kSummer} << QString();
    QTest::newRow("none") << QList<KMActivityListModel>{} << u"暂无活动"_s;
}

void TestMyCustomers::dropDownWithoutArchiveAsksTheActivities()
{
    QFETCH(QList<KMActivityListModel>, activities);
    QFETCH(QString, toast);

    Owners o;
    // An empty activity list at opening chooses nothing, so the row's button must ask the server
    // again. This second answer comes after 500 ms.
    o.f.world.erp.answerOk(kActivities, QJsonArray());
    o.open();
    o.f.world.erp.answer(kActivities, okAnswer(activityListJson(activities), 500));
    QVERIFY(tap(o.activityRow()->actBtn()));
    QCOMPARE(o.f.world.hudText(o.screen->view()), u"正在请求，请稍后"_s);
    o.f.world.advance(500);

    // Two activity requests are expected: the opening one and the button's. With no activities,
    // the HUD shows the empty-list message and no option list appears.
    QCOMPARE(o.f.world.erp.callCount(kActivities), 2);
    QCOMPARE(o.f.world.hudText(o.screen->view()), toast);
    QVBOptionSelectView *options = o.screen->optionSelectView();
    QCOMPARE(options && options->isShowing(), !activities.isEmpty());
    if (options) {
        ui::TableView *rows = options;
        QCOMPARE(rows->numberOfRows(0), int(activities.size()));
    }
    // The archive is rewritten from the button's answer, with 2 or 0 entries.
    QCOMPARE(KMActivityListModel::unarchiveList(archivePath())->size(), activities.size());
    // Nothing is chosen until a row is tapped.
    QCOMPARE(o.screen->kmTicketListItem()->activityItem().mId, QString());
    QCOMPARE(o.f.world.erp.callCount(kOwners), 0);
}

void TestMyCustomers::rowShowsItsOwner_data()
{
    QTest::addColumn<QJsonObject>("owner");
    QTest::addColumn<QStringList>("texts"); // name, phone, number, owner, time, tip
    QTest::addColumn<QString>("tipImage");
    QTest::addColumn<QString>("icon"); // the address loaded, or none

    // Expected times are local yyyy-MM-dd HH:mm strings, built from the same epoch seconds the
    // answer carries.
    const auto local = [](qint64 seconds) {
        return QDateTime::fromSecsSinceEpoch(seconds).toString(u"yyyy-MM-dd HH:mm"_s);
    };
    // The mobile is masked to its first 3 and last 4 digits. fair_str and s_employee_dep are
    // joined without a separator. A non-zero restart time gives the start tip image with its
    // formatted time, and the https icon is loaded.
    QTest::newRow("complete") << QJsonObject{{u"ticket_num"_s, u"KM26030001"_s},
                                             {u"contacts_name"_s, u"张三"_s},
                                             {u"contacts_mobile"_s, u"13812345678"_s},
                                             {u"contacts_id"_s, 1001},
                                             {u"fair_str"_s, u"春季家博会"_s},
                                             {u"s_employee_dep"_s, u"市场一部"_s},
                                             {u"send_time"_s, u"1767600000"_s},
                                             {u"hztapp_restart_time"_s, u"1767225600"_s},
                                             {u"ico_url"_s,
                                              u"https://127.0.0.1/icons/spring.png"_s}}
                              << QStringList{u"姓名:张三"_s,
                                             u"手机:138****5678"_s,
                                             u"业主编号:1001"_s,
                                             u"春季家博会市场一部"_s,
                                             u"报名时间:"_s + local(1767600000),
                                             local(1767225600)}
                              << u"icon_owner_start"_s << u"https://127.0.0.1/icons/spring.png"_s;
    QTest::newRow("nothing but the ticket")
        << QJsonObject{{u"ticket_num"_s, u"KM26030002"_s}}
        << QStringList{u"姓名:"_s, u"手机:"_s, u"业主编号:"_s, QString(), u"报名时间:"_s, u"无"_s}
        << u"icon_owner_unstart"_s << QString();
    // Nulls and zero times act like missing fields: labels keep only their prefix, and the tip
    // falls back to its no-value text.
    QTest::newRow("nulls and a zero time")
        << QJsonObject{{u"contacts_name"_s, QJsonValue::Null},
                       {u"contacts_mobile"_s, QJsonValue::Null},
                       {u"send_time"_s, u"0"_s},
                       {u"hztapp_restart_time"_s, 0},
                       {u"ico_url"_s, QJsonValue::Null}}
        << QStringList{u"姓名:"_s, u"手机:"_s, u"业主编号:"_s, QString(), u"报名时间:"_s, u"无"_s}
        << u"icon_owner_unstart"_s << QString();
    // A number without a masked form is not shown at all.
    for (const QString &mobile : {u"88123456"_s, u"1381234567"_s, u"138123456789"_s}) {
        // Mobiles of 8, 10 and 12 characters, unlike the 11-digit one above, leave the phone label
        // with just its prefix.
        QTest::addRow("mobile of %d characters", int(mobile.size()))
            << QJsonObject{{u"contacts_mobile"_s, mobile}}
            << QStringList{u"姓名:"_s, u"手机:"_s,     u"业主编号:"_s,
                           QString(),  u"报名时间:"_s, u"无"_s}
            << u"icon_owner_unstart"_s << QString();
    }

    // Only https addresses are loaded (no host is allowed plain http here).
    const QStringList loaded{u"https://127.0.0.1/icons/a.png"_s,
                             u"HTTPS://127.0.0.1/icons/b.png"_s};
    // The refused addresses are plain http, other schemes, a relative path, inline data and http
    // without a host. The upper-case loaded entry shows that the https match ignores case.
    const QStringList refused{u"http://127.0.0.1/icons/a.png"_s,
                              u"file:///etc/passwd"_s,
                              u"ftp://127.0.0.1/a.png"_s,
                              u"javascript:alert(1)"_s,
                              u"/icons/a.png"_s,
                              u"data:image/png;base64,AAAA"_s,
                              u"http:///a.png"_s};
    // Each address gets its own row named after it, and the expected icon is the address only when
    // it is in loaded.
    for (const QString &url : loaded + refused) {
        QTest::addRow("icon %s", qPrintable(url))
            << QJsonObject{{u"ico_url"_s, url}}
            << QStringList{u"姓名:"_s, u"手机:"_s,     u"业主编号:"_s,
                           QString(),  u"报名时间:"_s, u"无"_s}
            << u"icon_owner_unstart"_s << (loaded.contains(url) ? url : QString());
    }
}

void TestMyCustomers::rowShowsItsOwner()
{
    QFETCH(QJsonObject, owner);
    QFETCH(QStringList, texts);
    QFETCH(QString, tipImage);
    QFETCH(QString, icon);

    Owners o;
    QVERIFY(KMActivityListModel::archiveList({kSpring}, archivePath()));
    o.f.world.erp.answerOk(kActivities, activityListJson({kSpring}));
    // A single owner with page_size 8 comes back, so this owner is the first cell of the list.
    o.f.world.erp.answerOk(kOwners,
                           QJsonObject{{u"page_size"_s, 8}, {u"list"_s, QJsonArray{owner}}});
    o.open();

    auto *cell = qobject_cast<KMCustomerListCell *>(o.list()->cellForRow({0, 0}));
    QVERIFY(cell);
    const QStringList shown{cell->nameLabel()->text(),   cell->phoneLabel()->text(),
                            cell->numberLabel()->text(), cell->ownerLabel()->text(),
                            cell->timeLabel()->text(),   cell->tipLabel()->text()};
    QCOMPARE(shown, texts);
    QCOMPARE(cell->tipView()->imageName(), tipImage);
    // The tip colour follows the tip image: #1fb200 for the start image and #c60842 otherwise.
    QCOMPARE(cell->tipLabel()->textColor(),
             QColor(tipImage == u"icon_owner_start"_s ? u"#1fb200"_s : u"#c60842"_s));
    QCOMPARE(cell->ticketTypeImageView()->imageURL(), QUrl(icon));
    // No label may carry a raw null or a date formatted from epoch zero.
    for (const QString &text : shown)
        QVERIFY2(!text.contains(u"null"_s) && !text.contains(u"1970"_s), qPrintable(text));
    // The icon follows the ticket number.
    QCOMPARE(cell->ticketTypeImageView()->frame().left(),
             cell->ticket_noLabel()->frame().right() + 5);
    QCOMPARE(cell->frame().height(), 190.0);
}

void TestMyCustomers::reusedRowDropsTheEarlierIcon()
{
    // A standalone cell is configured twice, as a reused cell would be, and the second model must
    // clear the first icon.
    KMCustomerListCell cell;
    KMCustomerModel owner;
    owner.ico_url = u"https://127.0.0.1/icons/spring.png"_s;
    owner.hztappRestartTime = 1767225600;
    cell.configCustomerListCellWithModel(owner);
    QCOMPARE(cell.ticketTypeImageView()->imageURL(), QUrl(owner.ico_url));

    // A refused address with a zero time must empty both the icon URL and the image name, and put
    // the tip back to its no-value text.
    owner.ico_url = u"file:///etc/passwd"_s;
    owner.hztappRestartTime = 0;
    cell.configCustomerListCellWithModel(owner);
    QCOMPARE(cell.ticketTypeImageView()->imageURL(), QUrl());
    QCOMPARE(cell.ticketTypeImageView()->imageName(), QString());
    QCOMPARE(cell.tipLabel()->text(), u"无"_s);
}

void TestMyCustomers::operationOpensTheOwnersRecord()
{
    Owners o;
    o.openWithPage(3);
    // This is the second row, so the record opened must belong to owner C2.
    auto *cell = qobject_cast<KMCustomerListCell *>(o.list()->cellForRow({0, 1}));
    QVERIFY(cell);
    QVERIFY(tap(cell->operateBtn()));
    QVBOptionSelectView *operations = o.screen->operateCustomerView();
    QVERIFY(operations && operations->isShowing());
    ui::TableView *rows = operations;
    // The operation list has exactly one entry, and it pushes the owner's edit screen.
    QCOMPARE(rows->numberOfRows(0), 1);
    QCOMPARE(rows->cellForRow({0, 0})->textLabel()->text(), u"业主信息维护"_s);
    QVERIFY(tap(rows->cellForRow({0, 0})));
    o.f.world.advance(400);

    auto *record = o.f.top<KMCustomerEditVC>();
    QVERIFY(record);
    QCOMPARE(record->customer_id(), u"C2"_s);
}

void TestMyCustomers::doubleClickOnTheOperationOpensOneRecord()
{
    Owners o;
    o.openWithPage(3);
    // This is the stack depth before the taps. Exactly one screen may be pushed, however many
    // clicks land.
    const int depth = int(o.f.world.navigation()->viewControllers().size());
    auto *cell = qobject_cast<KMCustomerListCell *>(o.list()->cellForRow({0, 1}));
    QVERIFY(cell);
    QVERIFY(tap(cell->operateBtn()));
    // With the app's animations, the list is still there while it shrinks
    // away after the first click.
    ui::Animation::setEnabled(true);
    o.f.world.advance(400);
    ui::TableView *rows = o.screen->operateCustomerView();
    ui::View *entry = rows->cellForRow({0, 0});
    QVERIFY(tap(entry));
    // 50 ms after the first tap the list is still showing, so the second tap hits the same entry
    // cell. Its result is not checked.
    o.f.world.advance(50);
    QVERIFY(o.screen->operateCustomerView()->isShowing());
    tap(entry);
    o.f.world.advance(1000);
    // Turns animations back off so that the remaining steps run without them.
    ui::Animation::setEnabled(false);

    QCOMPARE(int(o.f.world.navigation()->viewControllers().size()), depth + 1);
    auto *record = o.f.top<KMCustomerEditVC>();
    QVERIFY(record);
    QCOMPARE(record->customer_id(), u"C2"_s);
    QVERIFY(!o.screen->operateCustomerView()->isShowing());
}

// The rows the first drag brought into view are no new arrivals: a second
// drag 120 ms later moves the list as far as the finger goes.
void TestMyCustomers::quickSecondDragScrollsItsFullDistance()
{
    Owners o;
    o.openWithPage(8);
    // Both drags start 20 points above the list's bottom in window coordinates: 200 points over
    // 500 ms, then 250 over 120 ms. The expected offset is therefore 200 + 250 = 450.
    const QRect list = o.list()->convertToWindow(o.list()->bounds()).toRect();
    const QPoint from(list.center().x(), list.bottom() - 20);
    QVERIFY(dragFrom(from, -200, 500));
    QVERIFY(dragFrom(from, -250, 120));
    o.f.world.advance(400);
    QCOMPARE(o.list()->contentOffset().y(), 450.0);
}

void TestMyCustomers::addButtonOpensTheNewOwnerForm()
{
    Owners o;
    o.openWithPage(3);
    // The add button is found by its image name. The new-owner form opens with no scanned code.
    QVERIFY2(tap(findByImageName(u"KM_Navbar_add_normal"_s)), qPrintable(lastError()));
    o.f.world.advance(400);
    QVERIFY(o.f.top<KMNewCustomerVC>());
    QVERIFY(o.f.top<KMNewCustomerVC>()->qrScanCodeS().isEmpty());
}

void TestMyCustomers::answersAfterLeavingChangeNothingOnScreen()
{
    Owners o;
    // The refused opening request leaves no activity chosen, so the later tap on the row's button
    // asks the server again.
    o.f.world.erp.answer(kActivities, refusal(u"服务器繁忙"_s));
    o.open();
    o.f.world.advance(1500);
    QCOMPARE(o.screen->kmTicketListItem()->activityItem().mId, QString());

    // The drop-down's activities come while the screen slides out.
    o.f.world.erp.answer(kActivities, okAnswer(activityListJson({kSpring}), 100));
    QVERIFY(tap(o.activityRow()->actBtn()));
    ui::Animation::setEnabled(true);
    // The screen is popped with animation while the 100 ms answer is due. After 150 ms that answer
    // has arrived, yet the leaving screen shows no option list and keeps its loading HUD.
    o.f.world.navigation()->popViewController(true);
    o.f.world.advance(150);
    ui::Animation::setEnabled(false);
    QVERIFY(o.screen);
    QCOMPARE(o.f.world.erp.pendingReplies(), 0);
    QVERIFY(!o.screen->optionSelectView());
    QCOMPARE(o.f.world.hudText(o.screen->view()), u"正在请求，请稍后"_s);
    // The account's archive is still kept.
    QCOMPARE(KMActivityListModel::unarchiveList(archivePath())->size(), 1);
    // Once the slide-out ends, the screen is deleted and the main screen is on top again.
    o.f.world.advance(400);
    QVERIFY(!o.screen);
    QVERIFY(o.f.mainScreen());
    QCOMPARE(o.f.world.topScreen(), o.f.mainScreen());
}

void TestMyCustomers::activitiesAnsweredAfterTheScreenHasGoneAreArchived()
{
    Owners o;
    // The activities are held 2000 ms while the screen is popped at once. Nothing is archived
    // while the request is pending, but the reply that comes after the screen is gone still writes
    // both activities.
    o.f.world.erp.answer(kActivities, okAnswer(activityListJson({kSpring, kSummer}), 2000));
    o.open();
    o.f.world.navigation()->popViewController(false);
    o.f.world.advance(400);
    QVERIFY(!o.screen);
    QVERIFY(!KMActivityListModel::unarchiveList(archivePath()));

    o.f.world.advance(2000);
    QCOMPARE(o.f.world.erp.pendingReplies(), 0);
    const auto archived = KMActivityListModel::unarchiveList(archivePath());
    QVERIFY(archived);
    QCOMPARE(archived->size(), 2);
    QCOMPARE(o.f.world.topScreen(), o.f.mainScreen());
    // No HUD is left on the window after the late reply.
    QCOMPARE(o.f.world.hudText(), QString());
}

// This is the Qt Test entry point. The moc include is required because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TestMyCustomers)
#include "tst_views_my_customers.moc"
