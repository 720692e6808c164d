/*
 * Drives KMListPager through scripted steps and checks which pages it asked for, how many rows it
 * left in the list and which footer it shows. Each data row is a string of steps: pulls,
 * load-mores, answers with a row count and an optional page total, failures and emptying the list.
 * The `send` lambda records the page of each request the pager hands out and insists that only one
 * request is out at a time. A second test checks that a request still out goes away when its
 * screen is popped.
 */
#include "KMListPager.h"

#include "NavigationController.h"
#include "Screen.h"
#include "TableView.h"
#include "UiHarness.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// A full page is exactly 3 rows. An answer with fewer rows ends the data, so no further load-more
// is sent.
constexpr int kPageSize = 3;

// The rows of the list under test, one number per row: the page it came with.
class Rows : public ui::TableViewSource
{
public:
    QList<int> rows;

    int numberOfRows(ui::TableView *, int) override { return int(rows.size()); }
    // Reuses cells under the identifier "row" and writes the row's page number into the label.
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override
    {
        auto *cell = table->dequeueReusableCell(u"row"_s);
        if (!cell)
            cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, u"row"_s);
        cell->textLabel()->setText(QString::number(rows.value(path.row)));
        return cell;
    }
};

} // namespace

Q_DECLARE_METATYPE(KMListPager::Footer)
Q_DECLARE_METATYPE(KMListPager::FailedFirstPage)

class TestListPager : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and data row, so no screen state carries into the next row.
    void cleanup() { ui::Screen::reset(); }
    void pages_data();
    void pages();
    void screenLeavingDropsThePageOut();
};

void TestListPager::pages_data()
{
    // Steps: "r" a pull (page 1), "m" a load-more, "aN" the page out answers
    // N rows, "aN/T" the same with a page total T, "f" the page out fails,
    // "x" the list is emptied.
    QTest::addColumn<KMListPager::FailedFirstPage>("failedFirstPage");
    QTest::addColumn<QStringList>("steps");
    // Each entry is pager.page() read just after the call that handed out a request.
    QTest::addColumn<QList<int>>("sent"); // the page of each request sent
    QTest::addColumn<int>("rows");
    QTest::addColumn<KMListPager::Footer>("footer");

    using F = KMListPager::Footer;
    const auto over = KMListPager::FailedFirstPage::StartsOver;
    const auto keeps = KMListPager::FailedFirstPage::KeepsPlace;
    QTest::newRow("short first page ends the data")
        << over << QStringList{u"r"_s, u"a2"_s, u"m"_s} << QList<int>{1} << 2 << F::NoMore;
    // Trace: r sends 1, a3 gives 3 rows, m sends 2, a3 gives 6, m sends 3, a1 gives 7 and is
    // short, so the last m sends nothing and the footer reads NoMore.
    QTest::newRow("full pages, then a short one")
        << over << QStringList{u"r"_s, u"a3"_s, u"m"_s, u"a3"_s, u"m"_s, u"a1"_s, u"m"_s}
        << QList<int>{1, 2, 3} << 7 << F::NoMore;
    QTest::newRow("full page, then an empty one")
        << over << QStringList{u"r"_s, u"a3"_s, u"m"_s, u"a0"_s} << QList<int>{1, 2} << 3
        << F::NoMore;
    QTest::newRow("page total ends the data at its last page")
        << over << QStringList{u"r"_s, u"a3/2"_s, u"m"_s, u"a3/2"_s, u"m"_s} << QList<int>{1, 2}
        << 6 << F::NoMore;
    QTest::newRow("load-more out")
        << over << QStringList{u"r"_s, u"a3"_s, u"m"_s} << QList<int>{1, 2} << 3 << F::Loading;
    QTest::newRow("failed load-more asks the same page again")
        << over << QStringList{u"r"_s, u"a3"_s, u"m"_s, u"f"_s, u"m"_s, u"a3"_s}
        << QList<int>{1, 2, 2} << 6 << F::Idle;
    // StartsOver: the pull of page 1 fails, the 6 rows stay, and the next load-more asks page 2
    // again, counting from the restarted page 1.
    QTest::newRow("failed first page starts over")
        << over << QStringList{u"r"_s, u"a3"_s, u"m"_s, u"a3"_s, u"r"_s, u"f"_s, u"m"_s}
        << QList<int>{1, 2, 1, 2} << 6 << F::Loading;
    // KeepsPlace: the same failed pull leaves the place at page 2, so the next load-more asks page
    // 3.
    QTest::newRow("failed first page keeps its place")
        << keeps << QStringList{u"r"_s, u"a3"_s, u"m"_s, u"a3"_s, u"r"_s, u"f"_s, u"m"_s}
        << QList<int>{1, 2, 1, 3} << 6 << F::Loading;
    // Page 2 never arrived before the pull replaced it, so after the pull fails the load-more asks
    // page 2 again and the list still holds 3 rows.
    QTest::newRow("failed pull over a load-more keeps the last page shown")
        << keeps << QStringList{u"r"_s, u"a3"_s, u"m"_s, u"r"_s, u"f"_s, u"m"_s}
        << QList<int>{1, 2, 1, 2} << 3 << F::Loading;
    // The answer to a pull replaces the rows, so the count drops from 6 back to 3.
    QTest::newRow("pull starts again at page 1")
        << over << QStringList{u"r"_s, u"a3"_s, u"m"_s, u"a3"_s, u"r"_s, u"a3"_s, u"m"_s}
        << QList<int>{1, 2, 1, 2} << 3 << F::Loading;
    // The pull's page 1 answer of 2 rows replaces the list. Being short, it ends the data even
    // though page 2 was asked first.
    QTest::newRow("pull overtakes a load-more")
        << over << QStringList{u"r"_s, u"a3"_s, u"m"_s, u"r"_s, u"a2"_s} << QList<int>{1, 2, 1} << 2
        << F::NoMore;
    QTest::newRow("no load-more while page 1 is out")
        << over << QStringList{u"r"_s, u"m"_s, u"a3"_s} << QList<int>{1} << 3 << F::Idle;
    QTest::newRow("no load-more while a pull's page 1 is out")
        << over << QStringList{u"r"_s, u"a3"_s, u"r"_s, u"m"_s, u"a3"_s} << QList<int>{1, 1} << 3
        << F::Idle;
    QTest::newRow("no second load-more while one is out")
        << over << QStringList{u"r"_s, u"a3"_s, u"m"_s, u"m"_s, u"a3"_s} << QList<int>{1, 2} << 6
        << F::Idle;
    // After clear(), a load-more hands out no request and the footer reads NoMore.
    QTest::newRow("emptied list offers no page")
        << over << QStringList{u"r"_s, u"a3"_s, u"x"_s, u"m"_s} << QList<int>{1} << 0 << F::NoMore;
}

void TestListPager::pages()
{
    QFETCH(KMListPager::FailedFirstPage, failedFirstPage);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, sent);
    QFETCH(int, rows);
    QFETCH(KMListPager::Footer, footer);

    UiHarness ui;
    auto *screen = new ui::ViewController;
    ui.setRoot(screen);
    Rows source;
    auto *table = new ui::TableView(ui::TableView::Style::Plain, screen->view());
    table->setFrame(QRectF(0, 64, 375, 603));
    table->setSource(&source);
    // The pager is bound to the screen, the page size and the failure mode. setTableView lets it
    // drive the table's load-more footer.
    KMListPager pager(screen, kPageSize, failedFirstPage);
    pager.setTableView(table);
    // Before any pull, the table shows no load-more footer.
    QVERIFY(table->isLoadMoreHidden());

    QList<int> pagesSent;
    QPointer<QObject> out;
    // A null receiver means the pager refused to send, so nothing is recorded.
    auto send = [&](QObject *receiver) {
        if (!receiver)
            return;
        // One request out at a time: the one before can no longer be answered.
        QVERIFY(!out || out == receiver);
        out = receiver;
        pagesSent << pager.page();
    };
    for (const QString &step : steps) {
        // The first character picks the step. Any other character is skipped.
        switch (step.at(0).toLatin1()) {
        case 'r':
            send(pager.reload());
            break;
        case 'm':
            send(pager.loadMore());
            break;
        case 'a': {
            // "a3/2" splits into the row count 3 and the page total 2.
            const QStringList parts = step.mid(1).split(u'/');
            QVERIFY(out);
            // The answer is n rows, each carrying the current page number, and it is applied to
            // `source.rows`.
            pager.arrived(source.rows, QList<int>(parts.at(0).toInt(), pager.page()),
                          parts.value(1).toInt());
            break;
        }
        case 'f':
            QVERIFY(out);
            pager.failed();
            break;
        case 'x':
            pager.clear(source.rows);
            break;
        }
    }
    QCOMPARE(pagesSent, sent);
    QCOMPARE(source.rows.size(), rows);
    QCOMPARE(pager.footer(), footer);
    // What a person sees: a footer only while another page can come.
    QCOMPARE(table->isLoadMoreHidden(), footer == KMListPager::Footer::NoMore);
    // isLoading() is true exactly when the footer reads Loading.
    QCOMPARE(pager.isLoading(), footer == KMListPager::Footer::Loading);
    // Detaches the table so it holds no pointer to `source` once this local goes away.
    table->setSource(nullptr);
}

void TestListPager::screenLeavingDropsThePageOut()
{
    UiHarness ui;
    auto *root = new ui::ViewController;
    auto *nav = new ui::NavigationController(root);
    ui.setRoot(nav);
    auto *screen = new ui::ViewController;
    nav->pushViewController(screen, false);
    KMListPager pager(screen, kPageSize);
    // reload() hands back the request object, which is watched through a QPointer.
    const QPointer<QObject> out = pager.reload();
    QVERIFY(out);
    nav->popViewController(true);
    // The request is gone right after the animated pop, without advancing the clock, so leaving
    // the screen drops it at once.
    QVERIFY(!out);
}

QTEST_MAIN(TestListPager)
#include "tst_views_list_pager.moc"
