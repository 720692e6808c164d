/*
 * Drives the location chooser screen with a fake location service and fake geocoder and
 * place-search answers. ChooserWorld launches the shell with a preset city and pushes the chooser
 * in a given mode. It also offers helpers to fix the position, type into the search bar, tap the
 * navigation done button and read the overlay title over the search list. Tests follow the path
 * from a fix through geocoding to the map pin and the done signal, failed locating and its bounded
 * retries, and the debounced place search and its picks. They also cover mode 1, where done opens
 * a panel that creates a community through the ERP add call.
 */
#include "ErpAnswers.h"
#include "ShellFixture.h"

#include "KMCreateGardenView.h"
#include "KMLocationChooseVC.h"
#include "KMTopSearchView.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"
#include "UIView+KMHUD.h"
#include "UIView+ZRPlaceholderView.h"

#include "Alerts.h"
#include "Button.h"
#include "Label.h"
#include "MapView.h"
#include "NavigationController.h"
#include "TextField.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

const QString kGeocoder = u"/geocoder/v2/"_s;
const QString kSearch = u"/place/v2/search"_s;
const QString kAdd = u"sorvan.erp.xiaoqu.add"_s;
const QString kExpo = u"杭州市萧山区奔竞大道353号"_s;
constexpr double kLat = 30.2336;
constexpr double kLng = 120.2369;

// Builds a place-search answer with status 0. Row i sits at latitude 30.28 + i × 0.01 and
// longitude 120.12, and its address is a fixed prefix plus the name. An empty list gives a
// found-nothing answer.
QJsonObject searchAnswer(const QStringList &names)
{
    QJsonArray results;
    for (int i = 0; i < names.size(); ++i) {
        results.append(QJsonObject{
            {u"name"_s, names.at(i)},
            {u"address"_s, u"杭州市西湖区"_s + names.at(i)},
            {u"location"_s, QJsonObject{{u"lat"_s, 30.28 + i * 0.01}, {u"lng"_s, 120.12}}}});
    }
    return {{u"status"_s, 0}, {u"results"_s, results}};
}

// A signed-in app whose main screen already knows its city, so only the
// chooser uses the location service.
struct ChooserWorld
{
    // The type is passed to setChooseType before the push, so the mode is set when the screen
    // appears. The tests use 1 for the new-community flow.
    explicit ChooserWorld(quint64 type = 0)
    {
        f.world.ui.settings().setValue(
            KMUserDefaultsKeyOfLocationCityS + u'_' + AppTestWorld::kAccount, u"宁波市"_s);
        f.launch();
        screen = new KMLocationChooseVC;
        screen->setChooseType(type);
        f.world.navigation()->pushViewController(screen, false);
        f.world.advance(400);
    }
    FakeLocationService &location() { return f.world.ui.location(); }
    ui::Button *doneButton() const
    {
        const QList<ui::Button *> buttons = f.world.navigation()->navigationBar()->rightButtons();
        // Null when the navigation bar has no right button, so doneEnabled reads false instead of
        // dereferencing null.
        return buttons.isEmpty() ? nullptr : buttons.first();
    }
    bool doneEnabled() const { return doneButton() && doneButton()->isEnabled(); }
    void tapDone()
    {
        QVERIFY(tap(doneButton()));
        f.world.advance(0);
    }
    void fixAndAnswer()
    {
        // Fixes the position at kLat,kLng, then makes two zero-time advances so the geocoder call
        // it triggers and an immediate answer both get handled.
        location().fix(kLat, kLng);
        f.world.advance(0);
        f.world.advance(0);
    }
    void type(const QString &text)
    {
        QVERIFY(typeText(screen->topSearchView()->searchBar()->textField(), text));
    }
    QString overlayTitle() const
    {
        ZRPlaceholderContainer *cover = zr_placeholderContainer(screen->searchBgView());
        auto *content =
            cover ? qobject_cast<ZRPlaceholderView *>(cover->placeHolderView()) : nullptr;
        // Empty when there is no cover or its content is not a ZRPlaceholderView, which the tests
        // read as no overlay.
        return content ? content->titleLabel()->text() : QString();
    }

    ShellFixture f;
    QPointer<KMLocationChooseVC> screen;
};

} // namespace

class TestLocationChoose : public QObject
{
    Q_OBJECT

private slots:
    void fixIsGeocodedAndDoneHandsThePlaceBack();
    void locationFailure_data();
    void locationFailure();
    void geocodingRetriesAreBoundedWithBackOff();
    void retriesStopWhenTheScreenGoes_data();
    void retriesStopWhenTheScreenGoes();
    void typingWaitsForAPauseAndPickingMovesThePin();
    void onlyScrollingTheResultsClosesTheKeyboard();
    void searchWithoutPlacesOrFailing_data();
    void searchWithoutPlacesOrFailing();
    void answerToAnEarlierTextIsDropped();
    void pickedPlaceIsNotOverwrittenByGeocoding();
    void relocateButtonLocatesAgain();
    void newCommunityPanel();
    void newCommunityCreation_data();
    void newCommunityCreation();
};

void TestLocationChoose::fixIsGeocodedAndDoneHandsThePlaceBack()
{
    ChooserWorld w;
    w.f.world.erp.answerJson(kGeocoder, geocodeAnswer(kExpo, u"杭州市"_s));
    QCOMPARE(w.screen->title(), u"现居住地"_s);
    // Locating starts as soon as the screen opens, and done stays off until a place is known.
    QVERIFY(w.location().isRunning());
    QVERIFY(!w.doneEnabled());
    QCOMPARE(w.screen->mapView()->zoomLevel(), 18);

    w.fixAndAnswer();
    QVERIFY(!w.location().isRunning());
    const QList<RecordedErpCall> calls = w.f.world.erp.callsTo(kGeocoder);
    QCOMPARE(calls.size(), 1);
    // The geocoder gets the fix as latitude,longitude with six decimals, so 30.2336 is sent as
    // 30.233600.
    QVERIFY(calls.first().url.query().startsWith(u"location=30.233600,120.236900&"_s));
    QVERIFY(w.doneEnabled());
    const QList<ui::MapAnnotation> pins = w.screen->mapView()->annotations();
    QCOMPARE(pins.size(), 1);
    QCOMPARE(pins.first().title, kExpo);
    QCOMPARE(pins.first().latitude, kLat);
    QCOMPARE(pins.first().longitude, kLng);
    // The geocoded city replaces the preset city both in the user and in the per-account setting.
    QCOMPARE(kemoUser()->poiSearchCity(), u"杭州市"_s);
    QCOMPARE(w.f.world.ui.settings()
                 .value(KMUserDefaultsKeyOfLocationCityS + u'_' + AppTestWorld::kAccount)
                 .toString(),
             u"杭州市"_s);

    QSignalSpy chosen(w.screen.data(), &KMLocationChooseVC::didFinishChooseLocationBlock);
    w.tapDone();
    w.f.world.advance(400);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().at(0).toString(), kExpo);
    // Done hands back the geocoded title and the fix coordinate, then the chooser pops to the main
    // screen.
    QCOMPARE(chosen.first().at(1).value<KMCoordinate>(), (KMCoordinate{kLat, kLng}));
    QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
}

void TestLocationChoose::locationFailure_data()
{
    QTest::addColumn<bool>("denied");
    QTest::newRow("access denied") << true;
    QTest::newRow("no position") << false;
}

void TestLocationChoose::locationFailure()
{
    QFETCH(bool, denied);
    ChooserWorld w;
    w.location().fail(denied ? platform::LocationService::Failure::AccessDenied
                             : platform::LocationService::Failure::Unavailable);
    w.f.world.advance(0);
    QVERIFY(!w.location().isRunning());
    ui::SystemAlert *alert = currentAlert();
    // Only a denied permission brings an alert, and its message points to this desktop's settings.
    if (denied) {
        QVERIFY(alert);
        QCOMPARE(alert->title(), u"定位服务被禁用"_s);
        // This desktop's settings and this app, not a phone's.
        QCOMPARE(alert->message(),
                 u"请在本机的\"系统设置-隐私-定位服务\"中允许索凡可莫使用定位服务"_s);
        QVERIFY(answerAlert(u"去设置"_s));
    } else {
        QVERIFY(!alert);
    }
    w.f.world.advance(5000);
    // In either case the service is not restarted within 5 s and nothing is geocoded, so done
    // stays off.
    QCOMPARE(w.location().starts(), 1);
    QCOMPARE(w.f.world.erp.callCount(kGeocoder), 0);
    QVERIFY(!w.doneEnabled());
}

void TestLocationChoose::geocodingRetriesAreBoundedWithBackOff()
{
    ChooserWorld w;
    w.f.world.erp.failTransport(kGeocoder);
    int starts = w.location().starts();
    // The retry delay starts at 300 ms and doubles after each failed geocode: 300, 600, 1200 and
    // so on. One millisecond before each delay no new start has happened; at the delay exactly one
    // has.
    qint64 delay = 300;
    for (int retry = 0; retry < KMLocationChooseVC::kMaxGeocodeRetries; ++retry) {
        w.fixAndAnswer();
        w.f.world.advance(delay - 1);
        QCOMPARE(w.location().starts(), starts);
        w.f.world.advance(1);
        QCOMPARE(w.location().starts(), ++starts);
        delay *= 2;
    }
    // The fix after the last allowed retry also fails but schedules nothing more. Even after ten
    // minutes, geocoder calls number the retries plus one.
    w.fixAndAnswer();
    w.f.world.advance(10 * 60 * 1000);
    QCOMPARE(w.location().starts(), starts);
    QCOMPARE(w.f.world.erp.callCount(kGeocoder), KMLocationChooseVC::kMaxGeocodeRetries + 1);
    QVERIFY(!w.doneEnabled());

    // The button starts afresh; an answer at last is taken.
    w.f.world.erp.answerJson(kGeocoder, geocodeAnswer(kExpo, u"杭州市"_s));
    // A tap starts locating at once, without waiting out any retry delay.
    QVERIFY(tap(w.screen->relocationBtn()));
    QCOMPARE(w.location().starts(), starts + 1);
    w.fixAndAnswer();
    QVERIFY(w.doneEnabled());
}

void TestLocationChoose::retriesStopWhenTheScreenGoes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("popped") << "pop";
    QTest::newRow("text typed") << "type";
}

void TestLocationChoose::retriesStopWhenTheScreenGoes()
{
    QFETCH(QString, how);
    ChooserWorld w;
    // Geocoding fails, so a retry is pending after the fix. The empty search answer gives the
    // typed text's search something to receive.
    w.f.world.erp.failTransport(kGeocoder);
    w.f.world.erp.answerJson(kSearch, searchAnswer({}));
    w.fixAndAnswer();
    const int starts = w.location().starts();
    if (how == u"pop"_s)
        w.f.world.navigation()->popViewController(false);
    else
        w.type(u"a"_s);
    // Ten minutes outlast any back-off delay, so finding no further start shows that leaving or
    // typing cancelled the pending retry.
    w.f.world.advance(10 * 60 * 1000);
    QCOMPARE(w.location().starts(), starts);
}

void TestLocationChoose::typingWaitsForAPauseAndPickingMovesThePin()
{
    ChooserWorld w;
    w.f.world.erp.answerJson(kSearch, searchAnswer({u"翠苑一区"_s, u"翠苑二区"_s}));
    QVERIFY(!w.screen->searchBgView() || w.screen->searchBgView()->isHidden());
    w.type(u"c"_s);
    // The pause is timed from the last keystroke. "y" comes at 50 ms, nothing is sent 99 ms later,
    // and the call for the joined text "cy" goes out at 100 ms.
    w.f.world.advance(50);
    w.type(u"y"_s);
    // The result area shows as soon as text is typed, before any answer.
    QVERIFY(!w.screen->searchBgView()->isHidden());
    w.f.world.advance(99);
    QCOMPARE(w.f.world.erp.callCount(kSearch), 0);
    w.f.world.advance(1);
    w.f.world.advance(0);
    const QList<RecordedErpCall> calls = w.f.world.erp.callsTo(kSearch);
    QCOMPARE(calls.size(), 1);
    const QUrlQuery query(calls.first().url);
    QCOMPARE(query.queryItemValue(u"q"_s), u"cy"_s);
    // No fix has happened, so the region is still the city ChooserWorld preset.
    QCOMPARE(query.queryItemValue(u"region"_s, QUrl::FullyDecoded), u"宁波市"_s);
    QCOMPARE(query.queryItemValue(u"page_size"_s), u"15"_s);
    QCOMPARE(w.screen->searchResultTable()->numberOfRows(0), 2);
    QCOMPARE(w.overlayTitle(), QString());

    QVERIFY2(tap(w.screen->searchResultTable()->cellForRow({0, 1})), qPrintable(lastError()));
    // Picking hides and empties the list, keeps the typed text, drops the keyboard and enables
    // done.
    QVERIFY(w.screen->searchBgView()->isHidden());
    QVERIFY(w.screen->dataSource().isEmpty());
    QCOMPARE(w.screen->topSearchView()->searchBar()->text(), u"cy"_s);
    QVERIFY(!w.screen->topSearchView()->searchBar()->textField()->isFirstResponder());
    QVERIFY(w.doneEnabled());
    const QList<ui::MapAnnotation> pins = w.screen->mapView()->annotations();
    QCOMPARE(pins.size(), 1);
    QCOMPARE(pins.first().title, u"翠苑二区"_s);
    // Row 1 sits at 30.28 + 0.01 = 30.29, which shows the pin moved to the picked place.
    QCOMPARE(pins.first().latitude, 30.29);

    // Clearing hides the list; typing again shows the old one at once.
    w.f.world.erp.answerJson(kSearch, searchAnswer({u"翠苑三区"_s}));
    // The text becomes "cyx" and its search answers one row within the 200 ms. The three
    // backspaces then empty the field.
    w.type(u"x"_s);
    w.f.world.advance(200);
    for (int i = 0; i < 3; ++i)
        QVERIFY(pressBackspace(w.screen->topSearchView()->searchBar()->textField()));
    QCOMPARE(w.screen->topSearchView()->searchBar()->text(), QString());
    QVERIFY(w.screen->searchBgView()->isHidden());
    // The row found for "cyx" stays in the data source while the list is hidden.
    QCOMPARE(w.screen->dataSource().size(), 1);
}

void TestLocationChoose::onlyScrollingTheResultsClosesTheKeyboard()
{
    ChooserWorld w;
    QStringList names;
    for (int i = 0; i < 15; ++i)
        names << u"地点%1"_s.arg(i);
    // Fifteen rows, the page size, give the table enough height to scroll.
    w.f.world.erp.answerJson(kSearch, searchAnswer(names));
    ui::TextField *field = w.screen->topSearchView()->searchBar()->textField();
    w.type(u"d"_s);
    w.f.world.advance(200);
    QCOMPARE(w.screen->searchResultTable()->numberOfRows(0), 15);
    QVERIFY(field->isFirstResponder());
    // Typing kept the keyboard up; dragging the results is what dismisses it.
    QVERIFY(dragScroll(w.screen->searchResultTable(), -200));
    QVERIFY(!field->isFirstResponder());
}

void TestLocationChoose::searchWithoutPlacesOrFailing_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("overlay");
    QTest::newRow("nothing found") << false << "暂无内容";
    QTest::newRow("failed") << true << "获取周边信息失败，请稍后重试";
}

void TestLocationChoose::searchWithoutPlacesOrFailing()
{
    QFETCH(bool, fails);
    QFETCH(QString, overlay);
    ChooserWorld w;
    if (fails)
        w.f.world.erp.answerJson(kSearch, {{u"status"_s, 2}, {u"message"_s, u"参数错误"_s}});
    else
        w.f.world.erp.answerJson(kSearch, searchAnswer({}));
    // A 50 ms delay keeps the answer in flight after the debounce fires, so the loading overlay
    // can be seen.
    w.f.world.erp.setDelay(kSearch, 50);
    w.type(u"zz"_s);
    w.f.world.advance(100);
    // By 100 ms the request has gone out and the overlay reads loading. Another 50 ms and a
    // zero-time turn then deliver the answer.
    QCOMPARE(w.overlayTitle(), u"加载中"_s);
    w.f.world.advance(50);
    w.f.world.advance(0);
    QCOMPARE(w.overlayTitle(), overlay);
    QVERIFY(!w.doneEnabled());
}

void TestLocationChoose::answerToAnEarlierTextIsDropped()
{
    ChooserWorld w;
    // Queued answers are handed out in order. "a" is searched first and answers after 800 ms; "ab"
    // is searched second and answers after 100 ms.
    w.f.world.erp.once(kSearch, FakeErpTransport::json(searchAnswer({u"旧结果"_s}), 800));
    w.f.world.erp.once(kSearch,
                       FakeErpTransport::json(searchAnswer({u"新结果一"_s, u"新结果二"_s}), 100));
    w.type(u"a"_s);
    w.f.world.advance(150);
    w.type(u"b"_s);
    w.f.world.advance(250);
    // "a" is sent at 100 ms and "ab" at 250 ms, so the "ab" answer arrives at 350 ms and shows two
    // rows by 400 ms.
    QCOMPARE(w.screen->dataSource().size(), 2);
    w.f.world.advance(3000);
    QCOMPARE(w.f.world.erp.callCount(kSearch), 2);
    // The answer for "a", arriving at 900 ms, is dropped because its text is no longer current, so
    // the newer rows stay.
    QCOMPARE(w.screen->dataSource().size(), 2);
    QCOMPARE(w.screen->dataSource().first().name, u"新结果一"_s);
}

void TestLocationChoose::pickedPlaceIsNotOverwrittenByGeocoding()
{
    ChooserWorld w;
    // The 2000 ms delay makes the geocode of the fix arrive well after the place is picked at 200
    // ms.
    w.f.world.erp.answer(kGeocoder,
                         FakeErpTransport::json(geocodeAnswer(kExpo, u"杭州市"_s), 2000));
    w.f.world.erp.answerJson(kSearch, searchAnswer({u"翠苑一区"_s}));
    w.location().fix(kLat, kLng);
    w.type(u"c"_s);
    w.f.world.advance(200);
    QVERIFY2(tap(w.screen->searchResultTable()->cellForRow({0, 0})), qPrintable(lastError()));
    w.f.world.advance(3000);
    QCOMPARE(w.f.world.erp.callCount(kGeocoder), 1);
    // The late geocode replaces neither the picked place nor its pin.
    QCOMPARE(w.screen->currentPoiInfo()->name, u"翠苑一区"_s);
    QCOMPARE(w.screen->mapView()->annotations().first().title, u"翠苑一区"_s);
    // The city still comes from the position.
    QCOMPARE(kemoUser()->poiSearchCity(), u"杭州市"_s);
}

void TestLocationChoose::relocateButtonLocatesAgain()
{
    ChooserWorld w;
    w.f.world.erp.answerJson(kGeocoder, geocodeAnswer(kExpo, u"杭州市"_s));
    w.f.world.erp.answerJson(kSearch, searchAnswer({u"翠苑一区"_s}));
    w.type(u"c"_s);
    w.f.world.advance(200);
    QVERIFY2(tap(w.screen->searchResultTable()->cellForRow({0, 0})), qPrintable(lastError()));
    QCOMPARE(w.screen->relocationBtn()->frame().size(), QSizeF(50, 50));
    QVERIFY(tap(w.screen->relocationBtn()));
    // Tapping starts locating again even after a place was picked, and the next geocode replaces
    // the picked place.
    QVERIFY(w.location().isRunning());
    w.fixAndAnswer();
    QCOMPARE(w.screen->currentPoiInfo()->name, kExpo);
}

void TestLocationChoose::newCommunityPanel()
{
    ChooserWorld w(1);
    w.f.world.erp.answerJson(kGeocoder, geocodeAnswer(kExpo, u"杭州市"_s));
    QCOMPARE(w.screen->title(), u"新增小区"_s);
    w.fixAndAnswer();
    // In mode 1, done opens the create panel instead of handing the place back.
    w.tapDone();
    QPointer<KMCreateGardenView> panel = w.screen->createGardenView();
    QVERIFY(panel);
    QCOMPARE(panel->navTitleLabel()->text(), u"新增小区"_s);
    // Both labels show the geocoded title after a leading space.
    QCOMPARE(panel->titleContentLabel()->text(), u" "_s + kExpo);
    QCOMPARE(panel->subTitleContentLabel()->text(), u" "_s + kExpo);
    QCOMPARE(panel->frame(), w.screen->view()->bounds());
    // A second tap on done reuses the open panel, so only one panel is in the view tree.
    w.tapDone();
    QCOMPARE(w.screen->createGardenView(), panel.data());
    QCOMPARE(
        findAll([](ui::View *v) { return qobject_cast<KMCreateGardenView *>(v); }, w.screen->view())
            .size(),
        1);
    QVERIFY(tap(panel->cancelBtn()));
    w.f.world.advance(0);
    // Cancel removes the panel and sends no add call.
    QVERIFY(!w.screen->createGardenView());
    QCOMPARE(w.f.world.erp.callCount(kAdd), 0);
}

void TestLocationChoose::newCommunityCreation_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

void TestLocationChoose::newCommunityCreation()
{
    QFETCH(bool, accepted);
    ChooserWorld w(1);
    w.f.world.erp.answerJson(kSearch, searchAnswer({u"新小区"_s}));
    if (accepted)
        w.f.world.erp.answerOk(kAdd, QJsonObject{{u"id"_s, 88}});
    else
        w.f.world.erp.refuse(kAdd, 1, u"小区已存在"_s);
    // The picked row supplies the name, address and point for the add call.
    w.type(u"x"_s);
    w.f.world.advance(200);
    QVERIFY2(tap(w.screen->searchResultTable()->cellForRow({0, 0})), qPrintable(lastError()));
    w.tapDone();
    QSignalSpy created(w.screen.data(), &KMLocationChooseVC::didFinishCreateGardenBlock);
    QVERIFY(tap(w.screen->createGardenView()->doneBtn()));
    // Over the whole window: nothing is left until the community is made.
    ui::Window *window = w.f.world.app->window();
    QCOMPARE(w.f.world.hudText(window), u"正在请求，请稍后"_s);
    w.f.world.advance(0);
    w.f.world.advance(0);

    const QList<RecordedErpCall> calls = w.f.world.erp.callsTo(kAdd);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().param(u"name"_s), u"新小区"_s);
    QCOMPARE(calls.first().param(u"addr"_s), u"杭州市西湖区新小区"_s);
    // map_point gives longitude first, then latitude, each with six decimals, so row 0 becomes
    // 120.120000,30.280000.
    QCOMPARE(calls.first().param(u"map_point"_s), u"120.120000,30.280000"_s);
    if (accepted) {
        QCOMPARE(created.size(), 1);
        const KMGardenModel garden = created.first().at(0).value<KMGardenModel>();
        QCOMPARE(garden.name, u"新小区"_s);
        QCOMPARE(garden.addr, u"杭州市西湖区新小区"_s);
        // The numeric id 88 in the answer is handed back as the string "88". After 400 ms the
        // chooser is gone.
        QCOMPARE(garden.mId, u"88"_s);
        w.f.world.advance(400);
        QCOMPARE(w.f.topClass(), u"KMMainVC"_s);
    } else {
        QCOMPARE(created.size(), 0);
        // A refusal shows its message, keeps the panel open and leaves the chooser on top. The
        // message is gone after 1300 ms.
        QCOMPARE(w.f.world.hudText(window), u"小区已存在"_s);
        QVERIFY(w.screen->createGardenView());
        w.f.world.advance(1300);
        QCOMPARE(w.f.world.hudText(window), QString());
        QCOMPARE(w.f.topClass(), u"KMLocationChooseVC"_s);
    }
}

QTEST_MAIN(TestLocationChoose)
#include "tst_views_location_choose.moc"
