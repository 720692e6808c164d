/*
 * UI tests of the customer-source list and the channel list opened from it, driven through
 * ShellFixture with FakeErpTransport answers set per request method. Lists pushes a form
 * controller, opens one of the two lists on top of it, reads back the calls the fake transport
 * recorded, and drives scrolling, dragging and pull-to-refresh. Time moves only when
 * f.world.advance is called, so each action is followed by an advance before results are checked.
 * The tests cover picking a channel, paging in pages of 30 rows, retrying failed pages, dropping a
 * load-more overtaken by a pull, and leaving a list while a reply is pending.
 */
#include "ShellFixture.h"

#include "SVCustomChannelCell.h"
#include "SVCustomChannelListController.h"
#include "SVCustomSourceListController.h"
#include "UIView+KMHUD.h"

#include "Animation.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// The request method each list's calls are recorded and answered under.
const QString kSources = u"sorvan.erp.channel.sel_channel_type"_s;
const QString kChannels = u"sorvan.erp.channel.sel_channel_list"_s;

// `count` records numbered from `first`; a channel carries its type and code.
QJsonArray rows(bool channels, int first, int count)
{
    // Ids run from first through first+count-1: rows(true, 40, 2) gives ids 40 and 41 named 名40
    // and 名41, with codes C40 and C41 and type_id 7.
    QJsonArray array;
    for (int n = first; n < first + count; ++n) {
        QJsonObject row{{u"id"_s, n}, {u"name"_s, u"名%1"_s.arg(n)}};
        if (channels) {
            row.insert(u"type_id"_s, 7);
            row.insert(u"channel_code"_s, u"C%1"_s.arg(n));
        }
        array.append(row);
    }
    return array;
}

FakeErpTransport::Answer page(bool channels, int first, int count, qint64 delayMs = -1)
{
    // A success envelope (code 0) with the rows under data.rows; delayMs is passed straight to
    // FakeErpTransport::json.
    return FakeErpTransport::json(
        QJsonObject{{u"code"_s, 0},
                    {u"msg"_s, u"成功"_s},
                    {u"data"_s, QJsonObject{{u"rows"_s, rows(channels, first, count)}}}},
        delayMs);
}

FakeErpTransport::Answer refusal(const QString &msg, qint64 delayMs = -1)
{
    // A nonzero code with a message, which the tests expect to see shown in the HUD.
    return FakeErpTransport::json(QJsonObject{{u"code"_s, 1}, {u"msg"_s, msg}}, delayMs);
}

FakeErpTransport::Answer timeout()
{
    // No body, only a transport timeout; the tests expect a fixed timeout message for it.
    FakeErpTransport::Answer answer;
    answer.transportError = QNetworkReply::TimeoutError;
    return answer;
}

// A signed-in app with a stand-in for the new-owner form on top, from which
// one of the lists is opened.
struct Lists
{
    ShellFixture f;
    ui::ViewController *form = nullptr;
    QPointer<SVCustomListController> screen;
    bool channels = false;

    // Launches the shell and pushes the form without animation; advance(0) lets that push complete
    // before a list is opened.
    explicit Lists(bool channelList) : channels(channelList)
    {
        f.launch();
        form = new ui::ViewController;
        f.world.navigation()->pushViewController(form, false);
        f.world.advance(0);
    }
    QString method() const { return channels ? kChannels : kSources; }
    void open()
    {
        // The channel list is built for source id 7, which is why its calls carry type_id=7.
        if (channels)
            screen = new SVCustomChannelListController(SVSourceItem{u"7"_s, u"小区推广"_s});
        else
            screen = new SVCustomSourceListController;
        f.world.navigation()->pushViewController(screen, true);
        // Pushes with animation; the 400 ms covers the push, and an undelayed first-page answer
        // has arrived by the time checks run.
        f.world.advance(400);
    }
    // "key=value" of every parameter but the method, sorted.
    QStringList sent(const QString &key) const
    {
        // One entry per recorded call, in call order. Its keys are sorted and the method is left
        // out, e.g. "current=1&rowCount=30&type_id=2".
        QStringList calls;
        for (const RecordedErpCall &call : f.world.erp.callsTo(key)) {
            QStringList keys;
            for (const auto &[name, value] : call.params.pairs) {
                if (name != u"method"_s)
                    keys << name + u'=' + value;
            }
            keys.sort();
            calls << keys.join(u'&');
        }
        return calls;
    }
    QStringList pagesAsked() const
    {
        // The "current" value of each call to this list's method, in order, e.g. {"1","2","3","3"}
        // for a retried third page.
        QStringList pages;
        for (const RecordedErpCall &call : f.world.erp.callsTo(method()))
            pages << call.param(u"current"_s);
        return pages;
    }
    ui::TableView *table() const { return screen->tableView(); }
    int rows() const { return table()->numberOfRows(0); }
    QString title(int row) const
    {
        // Gives a null string when no cell of that class is shown for the row.
        auto *cell = qobject_cast<SVCustomChannelCell *>(table()->cellForRow({0, row}));
        return cell ? cell->titleLabel()->text() : QString();
    }
    // The record behind a row, drawn or not.
    QString name(int row) const
    {
        // Reads the controller's own items, so rows scrolled out of view still count.
        if (auto *list = qobject_cast<SVCustomChannelListController *>(screen.data()))
            return list->channelItems().value(row).name;
        return qobject_cast<SVCustomSourceListController *>(screen.data())
            ->sourceItems()
            .value(row)
            .name;
    }
    // The footer counts only if the table has one and it is not hidden.
    bool footer() const { return table()->hasLoadMoreFooter() && !table()->isLoadMoreHidden(); }
    void scrollToEnd()
    {
        // Bringing the last row into view is what triggers a load-more; settle and advance(0) then
        // let the request go out and its answer arrive.
        table()->scrollToRow({0, rows() - 1}, ui::TableView::ScrollPosition::Bottom, false);
        settle();
        f.world.advance(0);
    }
    void dragAtEnd()
    {
        // A drag at the end of the table starts a load-more again after a failed one.
        QVERIFY(dragScroll(table(), -100));
        f.world.advance(0);
    }
    void pull()
    {
        // Scrolls to the top first, since the pull gesture starts from there.
        table()->setContentOffset(QPointF(0, 0));
        settle();
        QVERIFY(pullToRefresh(table()));
        f.world.advance(0);
    }
};

} // namespace

class TestCustomSources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pickingAChannelHandsItBackAndLeavesBothLists();
    void paging_data();
    void paging();
    void failedLoadMoreAsksTheSamePageAgain_data();
    void failedLoadMoreAsksTheSamePageAgain();
    void failedFirstPageShowsTheMessage_data();
    void failedFirstPageShowsTheMessage();
    void loadMoreOvertakenByPullIsDropped();
    void leavingWithoutPickingHandsNothingBack();

private:
    QTemporaryDir m_home;
};

void TestCustomSources::initTestCase()
{
    // HOME and XDG_DATA_HOME point into the temporary directory for the whole run, so anything the
    // app writes under them lands there.
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + u"/.local/share"_s).toUtf8());
}

void TestCustomSources::pickingAChannelHandsItBackAndLeavesBothLists()
{
    Lists l(false);
    // The sources answer is delayed by 1000 ms so that the spinner can be seen before the rows
    // arrive.
    l.f.world.erp.answer(kSources, page(false, 1, 3, 1000));
    l.f.world.erp.answer(kChannels, page(true, 40, 2));
    auto *sources = new SVCustomSourceListController;
    l.screen = sources;
    // Holds every channel the signal delivers; the test expects exactly one.
    QList<SVChannelItem> picked;
    QObject::connect(sources, &SVCustomSourceListController::customSourceChannelSelect,
                     [&](const SVChannelItem &channel) {
                         // Heard while the lists are still on the stack.
                         QCOMPARE(l.f.world.navigation()->viewControllers().size(), 4);
                         picked << channel;
                     });
    l.f.world.navigation()->pushViewController(sources, true);
    l.f.world.advance(400);
    // A bare spinner until the first page is in.
    QVERIFY(currentHUD(sources->view()));
    QCOMPARE(l.f.world.hudText(sources->view()), QString());
    // Once the delayed answer lands, the HUD is gone.
    l.f.world.advance(1000);
    QVERIFY(!currentHUD(sources->view()));

    QCOMPARE(sources->title(), u"客户来源"_s);
    // The first request asks page 1 with 30 rows.
    QCOMPARE(l.sent(kSources), QStringList{u"current=1&rowCount=30"_s});
    QCOMPARE(l.rows(), 3);
    QCOMPARE(l.title(1), u"名2"_s);
    QCOMPARE(l.table()->cellForRow({0, 1})->accessory(),
             ui::TableViewCell::Accessory::DisclosureIndicator);

    // Row 1 is source id 2, so the channel list opens titled with its name and asks for type_id=2.
    QVERIFY(tap(l.table()->cellForRow({0, 1})));
    l.f.world.advance(400);
    auto *channels =
        qobject_cast<SVCustomChannelListController *>(l.f.world.navigation()->topViewController());
    QVERIFY(channels);
    QCOMPARE(channels->title(), u"名2"_s);
    QCOMPARE(l.sent(kChannels), QStringList{u"current=1&rowCount=30&type_id=2"_s});
    QCOMPARE(channels->tableView()->numberOfRows(0), 2);
    QCOMPARE(channels->tableView()->cellForRow({0, 0})->accessory(),
             ui::TableViewCell::Accessory::None);

    QPointer<SVCustomChannelListController> channelList = channels;
    QPointer<SVCustomSourceListController> sourceList = sources;
    // Row 1 of the channel answer is id 41. Its sourceName comes from the source that was tapped,
    // not from the channel row.
    QVERIFY(tap(channels->tableView()->cellForRow({0, 1})));
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().channelId, u"41"_s);
    QCOMPARE(picked.first().typeId, u"7"_s);
    QCOMPARE(picked.first().channelCode, u"C41"_s);
    QCOMPARE(picked.first().name, u"名41"_s);
    QCOMPARE(picked.first().sourceName, u"名2"_s);
    // Both lists leave the stack in one step, dropping from four controllers to two, with the form
    // on top.
    QCOMPARE(l.f.world.navigation()->viewControllers().size(), 2);
    QCOMPARE(l.f.world.navigation()->topViewController(), l.form);
    // Once the pop has run, both controllers are destroyed and the QPointers read null.
    l.f.world.advance(600);
    QVERIFY(!channelList);
    QVERIFY(!sourceList);
}

void TestCustomSources::paging_data()
{
    QTest::addColumn<bool>("channels");
    QTest::addColumn<QList<int>>("pages"); // rows of each answer; one load-more per further page
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("footer");

    // The footer shows only when the last answer held a full 30 rows: a 29-row page ends the list,
    // and a full page followed by an empty one hides the footer again.
    for (bool channels : {false, true}) {
        const char *list = channels ? "channels" : "sources";
        QTest::addRow("%s: short first page", list) << channels << QList<int>{29} << 29 << false;
        QTest::addRow("%s: full page, then an empty one", list)
            << channels << QList<int>{30, 0} << 30 << false;
        QTest::addRow("%s: three pages", list) << channels << QList<int>{30, 30, 30} << 90 << true;
    }
}

void TestCustomSources::paging()
{
    QFETCH(bool, channels);
    QFETCH(QList<int>, pages);
    QFETCH(int, rows);
    QFETCH(bool, footer);

    Lists l(channels);
    // Answers are queued with consecutive ids across pages, so row 0 is always 名1 and 90 rows end
    // at 名90.
    int first = 1;
    for (int count : pages) {
        l.f.world.erp.once(l.method(), page(channels, first, count));
        first += count;
    }
    l.open();
    // After the first page alone, the footer shows only if that page was full.
    QCOMPARE(l.footer(), pages.first() == 30);
    // One scroll to the end for each page after the first.
    for (int i = 1; i < pages.size(); ++i)
        l.scrollToEnd();

    QStringList asked;
    // Pages must be asked in order, 1 through n, with no repeats.
    for (int i = 1; i <= pages.size(); ++i)
        asked << QString::number(i);
    QCOMPARE(l.pagesAsked(), asked);
    QCOMPARE(l.rows(), rows);
    QCOMPARE(l.footer(), footer);
    QCOMPARE(l.name(0), u"名1"_s);
    // curPage equals the number of pages loaded.
    QCOMPARE(l.screen->curPage(), int(pages.size()));
    if (channels) {
        for (const QString &keys : l.sent(kChannels))
            QVERIFY2(keys.endsWith(u"&rowCount=30&type_id=7"_s), qPrintable(keys));
    }

    // A pull starts over from page 1 and replaces the rows.
    l.f.world.erp.once(l.method(), page(channels, 500, 30));
    // After the pull, the answer of 30 rows starting at id 500 replaces every row, and curPage is
    // back to 1.
    l.pull();
    QCOMPARE(l.pagesAsked().constLast(), u"1"_s);
    QCOMPARE(l.rows(), 30);
    QCOMPARE(l.name(0), u"名500"_s);
    QVERIFY(l.footer());
    QCOMPARE(l.screen->curPage(), 1);
}

void TestCustomSources::failedLoadMoreAsksTheSamePageAgain_data()
{
    QTest::addColumn<FakeErpTransport::Answer>("failure");
    QTest::addColumn<QString>("message");

    QTest::newRow("refused") << refusal(u"服务器繁忙"_s) << u"服务器繁忙"_s;
    QTest::newRow("no answer") << timeout() << u"请求超时，请稍后重试"_s;
}

void TestCustomSources::failedLoadMoreAsksTheSamePageAgain()
{
    QFETCH(FakeErpTransport::Answer, failure);
    QFETCH(QString, message);

    Lists l(false);
    // The third answer fails and the fourth serves page 3 when it is asked again, with 4 rows ids
    // 61 through 64.
    l.f.world.erp.once(kSources, page(false, 1, 30));
    l.f.world.erp.once(kSources, page(false, 31, 30));
    l.f.world.erp.once(kSources, failure);
    l.f.world.erp.once(kSources, page(false, 61, 4));
    l.open();
    // The first scroll loads page 2; the second asks page 3 and meets the failure.
    l.scrollToEnd();
    l.scrollToEnd();

    // The failure shows its message, keeps the 60 rows, leaves curPage at 2, stops the loading
    // state and keeps the footer so that the page can be asked for again.
    QCOMPARE(l.f.world.hudText(l.screen->view()), message);
    QCOMPARE(l.rows(), 60);
    QCOMPARE(l.screen->curPage(), 2);
    QVERIFY(!l.table()->isLoadingMore());
    QVERIFY(l.footer());

    l.f.world.advance(1500);
    l.dragAtEnd();
    // Page 3 is asked twice, never page 4.
    QCOMPARE(l.pagesAsked(), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"3"_s}));
    // 60 + 4 = 64 rows; the short page hides the footer.
    QCOMPARE(l.rows(), 64);
    QCOMPARE(l.name(63), u"名64"_s);
    QVERIFY(!l.footer());
}

void TestCustomSources::failedFirstPageShowsTheMessage_data()
{
    QTest::addColumn<FakeErpTransport::Answer>("failure");
    QTest::addColumn<QString>("message");

    QTest::newRow("refused") << refusal(u"无权查看"_s) << u"无权查看"_s;
    QTest::newRow("no answer") << timeout() << u"请求超时，请稍后重试"_s;
}

void TestCustomSources::failedFirstPageShowsTheMessage()
{
    QFETCH(FakeErpTransport::Answer, failure);
    QFETCH(QString, message);

    Lists l(true);
    // The first answer fails and the second serves a full page when the user pulls.
    l.f.world.erp.once(kChannels, failure);
    l.f.world.erp.once(kChannels, page(true, 1, 30));
    l.open();

    QCOMPARE(l.f.world.hudText(l.screen->view()), message);
    // Nothing is drawn, no footer shows, and the refresh state is cleared so that a pull can
    // start.
    QCOMPARE(l.rows(), 0);
    QVERIFY(!l.footer());
    QVERIFY(!l.table()->isRefreshing());

    l.f.world.advance(1500);
    l.pull();
    // The retry asks page 1 again, not page 2.
    QCOMPARE(l.pagesAsked(), (QStringList{u"1"_s, u"1"_s}));
    QCOMPARE(l.rows(), 30);
    QVERIFY(l.footer());
}

void TestCustomSources::loadMoreOvertakenByPullIsDropped()
{
    Lists l(false);
    l.f.world.erp.once(kSources, page(false, 1, 30));
    // Page 2 is delayed by 800 ms and the pull's answer by 100 ms, so the pull's reply lands first
    // and the late page 2 comes after it.
    l.f.world.erp.once(kSources, page(false, 31, 30, 800));
    l.f.world.erp.once(kSources, page(false, 200, 3, 100));
    l.open();
    l.scrollToEnd();
    l.pull();
    l.f.world.advance(2000);

    // Every reply has been delivered, so the late page 2 did arrive and was dropped.
    QCOMPARE(l.f.world.erp.pendingReplies(), 0);
    QCOMPARE(l.pagesAsked(), (QStringList{u"1"_s, u"2"_s, u"1"_s}));
    // 3 rows, not 33: nothing from the overtaken page 2 is appended.
    QCOMPARE(l.rows(), 3);
    QCOMPARE(l.name(0), u"名200"_s);
    QVERIFY(!l.footer());
    QCOMPARE(l.screen->curPage(), 1);
}

void TestCustomSources::leavingWithoutPickingHandsNothingBack()
{
    Lists l(true);
    l.f.world.erp.once(kChannels, page(true, 1, 30));
    // The refusal is delayed by 100 ms so that it lands inside the 150 ms the pop is still
    // animating.
    l.f.world.erp.once(kChannels, refusal(u"服务器繁忙"_s, 100));
    l.open();
    int picked = 0;
    // Counts any selection, so leaving the list by popping can be shown to deliver none.
    QObject::connect(qobject_cast<SVCustomChannelListController *>(l.screen.data()),
                     &SVCustomChannelListController::customSourceChannelSelect, [&] { ++picked; });
    l.pull();

    // The answer comes while the screen slides out.
    ui::Animation::setEnabled(true);
    l.f.world.navigation()->popViewController(true);
    l.f.world.advance(150);
    ui::Animation::setEnabled(false);
    // Partway through the animated pop the screen is still alive.
    QVERIFY(l.screen);
    QCOMPARE(l.f.world.erp.pendingReplies(), 0);
    // The refusal reached a screen that is leaving: no message is shown and its 30 rows stay.
    QCOMPARE(l.f.world.hudText(l.screen->view()), QString());
    QCOMPARE(l.rows(), 30);
    // After the pop finishes, the screen is destroyed.
    l.f.world.advance(400);
    QVERIFY(!l.screen);
    QCOMPARE(picked, 0);
    QCOMPARE(l.f.world.navigation()->topViewController(), l.form);
}

// Needs a full application object, unlike the GUI-less records test.
QTEST_MAIN(TestCustomSources)
#include "tst_views_custom_sources.moc"
