/*
 * Drives the community search screen through a fake ERP transport and checks what it sends and
 * shows. Each test builds a SearchWorld, which launches the app shell, pushes the search screen
 * over the main screen and spies on its didChooseGarden signal. Tests queue answers for the search
 * call, type into the search bar, press return and advance the fake clock. Requests are checked
 * through sent(), which renders each recorded search call as keyword/page/page size, so a first
 * search for "hz" reads "hz/1/20". Results are read back from the screen's list, its table, the
 * load-more footer, the placeholder cover and the HUD.
 */
#include "ErpAnswers.h"
#include "ShellFixture.h"

#include "KMCreateGardenView.h"
#include "KMGardenSearchVC.h"
#include "KMLocationChooseVC.h"
#include "KMTopSearchView.h"
#include "KMUserdefalutKeys.h"
#include "UIView+KMHUD.h"
#include "UIView+ZRPlaceholderView.h"

#include "Button.h"
#include "Label.h"
#include "NavigationController.h"
#include "TextField.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

const QString kSearch = u"sorvan.erp.xiaoqu.get_sel_list"_s;

// Builds one answer page of count rows whose ids start at 100 and whose names are the prefix plus
// the index, so page("a", 3) holds ids 100 to 102 named a0 to a2. A count of 0 gives an empty rows
// array, which the no-result tests use.
QJsonObject page(const QString &prefix, int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        rows.append(QJsonObject{{u"id"_s, 100 + i},
                                {u"name"_s, u"%1%2"_s.arg(prefix).arg(i)},
                                {u"addr"_s, u"地址%1"_s.arg(i)},
                                {u"area_code_name"_s, u"西湖区"_s},
                                {u"jp"_s, prefix}});
    }
    return {{u"rows"_s, rows}};
}

// The search pushed above the main screen, as the owner record form would.
struct SearchWorld
{
    SearchWorld()
    {
        // Stores a city under the per-account location key before launch, so the app starts with a
        // known city.
        f.world.ui.settings().setValue(
            KMUserDefaultsKeyOfLocationCityS + u'_' + AppTestWorld::kAccount, u"杭州市"_s);
        f.launch();
        screen = new KMGardenSearchVC;
        // The spy is made before the push so that no choice emitted later is missed, and it lives
        // as long as the world.
        chosen = std::make_unique<QSignalSpy>(screen.data(), &KMGardenSearchVC::didChooseGarden);
        f.world.navigation()->pushViewController(screen, false);
        f.world.advance(400);
    }
    ui::TextField *field() const { return screen->topSearchView()->searchBar()->textField(); }
    void search(const QString &text)
    {
        field()->setText(text);
        // On failure QVERIFY returns from this helper, not from the calling test, so a failed
        // return press only records the failure and the test goes on.
        QVERIFY(pressReturn(field()));
    }
    // Advances the fake clock twice by zero, so a step queued during the first turn, such as
    // handling an immediate answer, also runs.
    void answer() { f.world.advance(0), f.world.advance(0); }
    // Drags the list up until its end shows and the next page is asked for.
    void dragToTheEnd()
    {
        const int asked = f.world.erp.callCount(kSearch);
        // Drags at most five times by 400 points and stops as soon as a new search call is
        // recorded. A list too short to trigger loading is dragged five times and sends no
        // request.
        for (int i = 0; i < 5 && f.world.erp.callCount(kSearch) == asked; ++i)
            QVERIFY2(dragScroll(screen->searchResultTable(), -400), qPrintable(lastError()));
    }
    void loadMore()
    {
        dragToTheEnd();
        answer();
    }
    QStringList sent() const
    {
        QStringList calls;
        for (const RecordedErpCall &call : f.world.erp.callsTo(kSearch))
            calls << call.param(u"jp"_s) + u'/' + call.param(u"current"_s) + u'/' +
                         call.param(u"rowCount"_s);
        return calls;
    }
    bool footer() const
    {
        // The footer counts only if the table has one and it is not hidden. Tests expect it shown
        // exactly when the last page held a full 20 rows.
        return screen->searchResultTable()->hasLoadMoreFooter() &&
               !screen->searchResultTable()->isLoadMoreHidden();
    }
    bool noResultShown() const
    {
        // The label is checked for null first because it does not exist until a search finds
        // nothing. The no-result state also needs the add button shown and the table hidden.
        return screen->noResultLable() && !screen->noResultLable()->isHidden() &&
               !screen->addGardenBtn()->isHidden() && screen->searchResultTable()->isHidden();
    }

    ShellFixture f;
    // A QPointer, so a screen destroyed after being popped reads as null instead of dangling.
    QPointer<KMGardenSearchVC> screen;
    std::unique_ptr<QSignalSpy> chosen;
};

} // namespace

class TestGardenSearch : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheKeyboardInTheSearchBar();
    void emptyTextSendsNothing();
    void pagesOfTwenty_data();
    void pagesOfTwenty();
    void newSearchStartsAgainAtPageOne();
    void nothingFoundOffersANewCommunity();
    void failureCoversTheScreen_data();
    void failureCoversTheScreen();
    void ampersandIsRefusedWithAToast_data();
    void ampersandIsRefusedWithAToast();
    void lateLoadMoreOfAnEarlierSearchIsDropped();
    void pickedRowIsHandedBack();
    void newCommunityIsHandedBackBelowTheSearch();
};

void TestGardenSearch::opensWithTheKeyboardInTheSearchBar()
{
    SearchWorld w;
    QCOMPARE(w.screen->title(), u"交房小区"_s);
    QVERIFY(w.field()->isFirstResponder());
    // Neither no-result widget is created before the first empty answer.
    QVERIFY(!w.screen->noResultLable());
    QVERIFY(!w.screen->addGardenBtn());
}

void TestGardenSearch::emptyTextSendsNothing()
{
    SearchWorld w;
    // Pressing return on an empty field sends no search call and puts up no loading cover.
    w.search(QString());
    w.answer();
    QVERIFY(w.sent().isEmpty());
    QVERIFY(!zr_placeholderContainer(w.screen->view()));
}

void TestGardenSearch::pagesOfTwenty_data()
{
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<int>("secondPage"); // -1: no second page asked
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("footerAtEnd");
    QTest::newRow("19: no footer") << 19 << -1 << 19 << false;
    QTest::newRow("20 then 20") << 20 << 20 << 40 << true;
    QTest::newRow("20 then 3") << 20 << 3 << 23 << false;
    QTest::newRow("20 then none") << 20 << 0 << 20 << false;
}

void TestGardenSearch::pagesOfTwenty()
{
    QFETCH(int, firstPage);
    QFETCH(int, secondPage);
    QFETCH(int, rows);
    QFETCH(bool, footerAtEnd);
    SearchWorld w;
    // once queues a single answer, so the second page below needs its own queued answer.
    w.f.world.erp.once(kSearch, FakeErpTransport::json(QJsonObject{
                                    {u"code"_s, 0}, {u"data"_s, page(u"a"_s, firstPage)}}));
    w.search(u"hz"_s);
    // The loading cover is up between pressing return and the answer.
    QCOMPARE(zr_placeholderContainer(w.screen->view()) != nullptr, true);
    w.answer();
    QVERIFY(!zr_placeholderContainer(w.screen->view()));
    // A first page of 20 rows shows the footer because more may follow, while 19 rows is taken as
    // the last page.
    QCOMPARE(w.footer(), firstPage == 20);
    if (secondPage >= 0) {
        w.f.world.erp.once(kSearch, FakeErpTransport::json(QJsonObject{
                                        {u"code"_s, 0}, {u"data"_s, page(u"b"_s, secondPage)}}));
        w.loadMore();
        // Page 2 keeps the keyword and the page size, and its rows are appended. "20 then 3" gives
        // 23 rows and drops the footer, since 3 is under 20. "20 then none" keeps 20 rows and also
        // drops it.
        QCOMPARE(w.sent(), (QStringList{u"hz/1/20"_s, u"hz/2/20"_s}));
    } else {
        QCOMPARE(w.sent(), QStringList{u"hz/1/20"_s});
    }
    QCOMPARE(w.screen->searchResultList().size(), rows);
    QCOMPARE(w.screen->searchResultTable()->numberOfRows(0), rows);
    QCOMPARE(w.footer(), footerAtEnd);
    QVERIFY(!w.noResultShown());
    // The first row still comes from page a, since later pages are appended after it. The numeric
    // id 100 is held as the string "100".
    QCOMPARE(w.screen->searchResultList().first().name, u"a0"_s);
    QCOMPARE(w.screen->searchResultList().first().mId, u"100"_s);
}

void TestGardenSearch::newSearchStartsAgainAtPageOne()
{
    SearchWorld w;
    // answerOk keeps giving the same page, so the load-more below also gets 20 rows and the list
    // reaches 40.
    w.f.world.erp.answerOk(kSearch, page(u"a"_s, 20));
    w.search(u"hz"_s);
    w.answer();
    w.loadMore();
    QCOMPARE(w.screen->searchResultList().size(), 40);
    w.f.world.erp.answerOk(kSearch, page(u"c"_s, 5));
    w.search(u"xh"_s);
    w.answer();
    // A new keyword resets paging to page 1 and replaces the 40 rows instead of appending to them.
    // Its 5 rows leave the footer hidden.
    QCOMPARE(w.sent().last(), u"xh/1/20"_s);
    QCOMPARE(w.screen->searchResultList().size(), 5);
    QCOMPARE(w.screen->searchResultList().first().name, u"c0"_s);
    QVERIFY(!w.footer());
}

void TestGardenSearch::nothingFoundOffersANewCommunity()
{
    SearchWorld w;
    w.f.world.erp.answerOk(kSearch, page(u"a"_s, 0));
    w.search(u"zz"_s);
    w.answer();
    QVERIFY(w.noResultShown());
    QCOMPARE(w.screen->noResultLable()->text(), u"暂时没有搜索到结果"_s);
    QCOMPARE(w.screen->addGardenBtn()->currentTitle(), u"新增小区"_s);
    // The button spans the view's width less 15 points on each side and is 44 points high.
    QCOMPARE(w.screen->addGardenBtn()->frame(),
             QRectF(15, 125, w.screen->view()->bounds().width() - 30, 44));

    // A later search that finds rows brings the table back and hides both no-result widgets.
    w.f.world.erp.answerOk(kSearch, page(u"a"_s, 2));
    w.search(u"hz"_s);
    w.answer();
    QVERIFY(!w.screen->searchResultTable()->isHidden());
    QVERIFY(w.screen->noResultLable()->isHidden());
    QVERIFY(w.screen->addGardenBtn()->isHidden());
}

void TestGardenSearch::failureCoversTheScreen_data()
{
    QTest::addColumn<bool>("transport");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << false << "查询失败";
    QTest::newRow("no answer") << true << "请求超时，请稍后重试";
}

void TestGardenSearch::failureCoversTheScreen()
{
    QFETCH(bool, transport);
    QFETCH(QString, message);
    SearchWorld w;
    // A refused call (code 1 with a message) shows the server's message as the cover title. A lost
    // answer shows a fixed timeout text instead.
    if (transport)
        w.f.world.erp.failTransport(kSearch);
    else
        w.f.world.erp.refuse(kSearch, 1, message);
    w.search(u"hz"_s);
    w.answer();
    ZRPlaceholderContainer *cover = zr_placeholderContainer(w.screen->view());
    QVERIFY(cover);
    auto *content = qobject_cast<ZRPlaceholderView *>(cover->placeHolderView());
    QCOMPARE(content->titleLabel()->text(), message);
    QCOMPARE(content->placeholderType(), ZRPlaceholderType::ZRPlaceholderTypeFail);
    // A failed first page leaves the page counter at 1.
    QCOMPARE(w.screen->page(), 1);
}

void TestGardenSearch::ampersandIsRefusedWithAToast_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("inside") << "a&b";
    QTest::newRow("alone") << "&";
    QTest::newRow("at the end") << "翠苑&";
}

// The parameter text cannot carry "&": nothing is sent, the toast says why,
// and the search strip and the list found before stay usable.
void TestGardenSearch::ampersandIsRefusedWithAToast()
{
    QFETCH(QString, text);
    SearchWorld w;
    w.f.world.erp.answerOk(kSearch, page(u"a"_s, 20));
    w.search(u"hz"_s);
    w.answer();
    QCOMPARE(w.screen->searchResultList().size(), 20);

    w.search(text);
    w.f.world.advance(100);
    QCOMPARE(w.sent(), QStringList{u"hz/1/20"_s});
    QVERIFY(!zr_placeholderContainer(w.screen->view()) ||
            zr_placeholderContainer(w.screen->view())->isHidden());
    QCOMPARE(w.f.world.hudText(w.screen->view()), u"不能包含字符&"_s);
    QCOMPARE(w.f.world.hudImage(w.screen->view()), u"icon_hud_failed"_s);
    // The toast is what a person sees in the middle of the screen.
    ui::View *view = w.screen->view();
    const QPointF middle = view->convertToWindow(view->bounds().center());
    // Hit-testing the window's middle proves the toast is on top, not merely created.
    QWidget *hit = view->window()->childAt(middle.toPoint());
    KMHUDView *hud = currentHUD(view);
    QVERIFY(hud && (hit == hud || hud->isAncestorOf(hit)));

    // Gone after its time; the list and its next page are those of "hz".
    w.f.world.advance(2000);
    QVERIFY(!currentHUD(view));
    QCOMPARE(w.screen->searchKeyS(), u"hz"_s);
    QCOMPARE(w.screen->searchResultList().size(), 20);
    QVERIFY(w.footer());
    w.f.world.erp.answerOk(kSearch, page(u"b"_s, 3));
    w.loadMore();
    QCOMPARE(w.sent(), (QStringList{u"hz/1/20"_s, u"hz/2/20"_s}));
}

void TestGardenSearch::lateLoadMoreOfAnEarlierSearchIsDropped()
{
    SearchWorld w;
    // Wraps a success answer for page(prefix, count) that is delivered after delay milliseconds of
    // fake time.
    auto answer = [](const QString &prefix, int count, qint64 delay) {
        return FakeErpTransport::json(QJsonObject{{u"code"_s, 0}, {u"data"_s, page(prefix, count)}},
                                      delay);
    };
    w.f.world.erp.once(kSearch, answer(u"a"_s, 20, 0));
    w.search(u"hz"_s);
    w.answer();
    // Page 2 of "hz" is slow; meanwhile "xh" is searched and answered.
    w.f.world.erp.once(kSearch, answer(u"late"_s, 20, 800));
    // Page 2 of "hz" goes out here and answers 800 ms later. The "xh" search answers after 100 ms,
    // so the stale page arrives last.
    w.dragToTheEnd();
    w.f.world.erp.once(kSearch, answer(u"new"_s, 3, 100));
    w.search(u"xh"_s);
    w.f.world.advance(5000);
    QCOMPARE(w.sent(), (QStringList{u"hz/1/20"_s, u"hz/2/20"_s, u"xh/1/20"_s}));
    // The late 20 rows are neither appended to nor put in place of the 3 rows of "xh", and the
    // footer stays hidden for that short page.
    QCOMPARE(w.screen->searchResultList().size(), 3);
    QCOMPARE(w.screen->searchResultList().first().name, u"new0"_s);
    QVERIFY(!w.footer());
    QVERIFY(!zr_placeholderContainer(w.screen->view()));
}

void TestGardenSearch::pickedRowIsHandedBack()
{
    SearchWorld w;
    w.f.world.erp.answerOk(kSearch, page(u"a"_s, 3));
    w.search(u"hz"_s);
    w.answer();
    // Row 2 of page("a", 3) is id 102 named a2, which is what the signal must carry.
    QVERIFY2(tap(w.screen->searchResultTable()->cellForRow({0, 2})), qPrintable(lastError()));
    w.f.world.advance(400);
    QCOMPARE(w.chosen->size(), 1);
    const auto garden = w.chosen->first().first().value<KMGardenModel>();
    QCOMPARE(garden.mId, u"102"_s);
    QCOMPARE(garden.name, u"a2"_s);
    QCOMPARE(garden.area_code_name, u"西湖区"_s);
    // The choice pops the search, leaving the main screen on top.
    QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
}

void TestGardenSearch::newCommunityIsHandedBackBelowTheSearch()
{
    SearchWorld w;
    w.f.world.erp.answerOk(kSearch, page(u"a"_s, 0));
    // The chooser geocodes the fix, and the address in this answer becomes both the new
    // community's name and its address.
    w.f.world.erp.answerJson(u"/geocoder/v2/"_s,
                             geocodeAnswer(u"杭州市西湖区文二西路"_s, u"杭州市"_s));
    w.f.world.erp.answerOk(u"sorvan.erp.xiaoqu.add"_s, QJsonObject{{u"id"_s, u"X9"_s}});
    w.search(u"zz"_s);
    w.answer();
    // Nothing was found for "zz", so the add button is shown, and tapping it opens the chooser in
    // mode 1.
    QVERIFY(tap(w.screen->addGardenBtn()));
    w.f.world.advance(400);
    auto *chooser = w.f.top<KMLocationChooseVC>();
    QVERIFY(chooser);
    QCOMPARE(chooser->chooseType(), 1u);
    w.f.world.ui.location().fix(30.2847, 120.1275);
    w.answer();
    // The first right navigation button is the chooser's done, which opens the create panel. The
    // panel's own done then posts the add call.
    QVERIFY2(tap(w.f.world.navigation()->navigationBar()->rightButtons().value(0)),
             qPrintable(lastError()));
    QVERIFY(tap(chooser->createGardenView()->doneBtn()));
    w.answer();
    w.f.world.advance(400);

    QCOMPARE(w.chosen->size(), 1);
    const auto garden = w.chosen->first().first().value<KMGardenModel>();
    QCOMPARE(garden.mId, u"X9"_s);
    QCOMPARE(garden.name, u"杭州市西湖区文二西路"_s);
    QCOMPARE(garden.addr, u"杭州市西湖区文二西路"_s);
    // The id comes from the add answer, and area_code_name stays empty.
    QVERIFY(garden.area_code_name.isEmpty());
    QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
    // Both the chooser and the search are gone, leaving only the main screen in the stack.
    QCOMPARE(w.f.world.navigation()->viewControllers().size(), 1);
}

QTEST_MAIN(TestGardenSearch)
#include "tst_views_garden_search.moc"
