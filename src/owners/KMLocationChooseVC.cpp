/*
 * Lets the user pick a place, either by the device's location or by a keyword search. Each
 * location fix centres the map and is reverse-geocoded into the current place, which sets the "完成"
 * button's state; failed look-ups are retried with growing delays. Typing in the top bar starts a
 * keyword search after a short pause, and its results cover the map; picking a result takes
 * priority over geocoding. On "完成", residence mode emits the place and pops. When chooseType is 1,
 * it instead opens a create-community panel whose confirm registers the community, emits it and
 * pops back past the community search.
 */
#include "KMLocationChooseVC.h"

#include "KMAlertView.h"
#include "KMAppConfig.h"
#include "KMCreateGardenView.h"
#include "KMCustomerReq.h"
#include "KMGardenSearchVC.h"
#include "KMMapReq.h"
#include "KMSystemSettingHelper.h"
#include "KMTopSearchView.h"
#include "KMUser.h"
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"
#include "UIView+ZRPlaceholderView.h"

#include "Button.h"
#include "Label.h"
#include "LocationService.h"
#include "MapView.h"
#include "NavigationController.h"
#include "Screen.h"
#include "TextField.h"
#include "Window.h"

namespace {

const QString kCellId = QStringLiteral("cellId");
const QString kPinImage = QStringLiteral("KM_LocChoose_mark");

// The service is one shared instance, so every start and stop in this screen acts on the same
// location session.
platform::LocationService &locationService()
{
    return platform::LocationService::instance();
}

} // namespace

KMLocationChooseVC::KMLocationChooseVC(QObject *parent) : ui::ViewController(parent)
{}

KMLocationChooseVC::~KMLocationChooseVC()
{
    // Both scheduled tasks capture this, so they are cancelled before the screen goes away.
    cancelGeocodeRetry();
    if (m_searchTask)
        platform::Scheduler::instance().cancel(m_searchTask);
}

void KMLocationChooseVC::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    configNavigationItem();
    createUI();
    // The fix that this start produces is handled through the connections made in viewWillAppear,
    // and it leads to the first reverse geocode.
    locationService().startUserLocationService();
}

void KMLocationChooseVC::configNavigationItem()
{
    // Re-applying the current place rebuilds the right bar item, so the button starts disabled
    // until a named place exists.
    setTitle(m_chooseType == 1 ? QStringLiteral("新增小区") : QStringLiteral("现居住地"));
    setCurrentPoiInfo(m_currentPoiInfo);
}

void KMLocationChooseVC::setCurrentPoiInfo(const std::optional<KMPoiInfo> &place)
{
    m_currentPoiInfo = place;
    // The whole right item is replaced on each call. A geocode answer with no current place
    // therefore clears the place and disables the button.
    ui::BarButtonItem done;
    done.title = QStringLiteral("完成");
    done.action = [this] { doneHandle(); };
    done.receiver = this;
    done.enabled = place && !place->name.isEmpty();
    navigationItem()->setRightItem(done);
}

void KMLocationChooseVC::createUI()
{
    const qreal width = view()->bounds().width();
    // The 50-point height must match the layout pass, which places the map directly below this
    // bar.
    m_topSearchView = new KMTopSearchView(QRectF(0, 0, width, 50), view());
    // Begin and end of editing do nothing here.
    connect(m_topSearchView, &KMTopSearchView::searchBarTextDidChangedBlcok, this,
            &KMLocationChooseVC::searchTextChanged);

    m_mapView = new ui::MapView(view());
    m_mapView->setTileUrlTemplate(KMAppConfig::current().mapTiles);
    m_mapView->setZoomLevel(kMapZoom);
    m_mapView->setScrollEnabled(true);
    m_mapView->setZoomEnabled(true);
    m_mapView->setAnnotationImageName(kPinImage);

    // On the map: a drag that begins on the button pans the map.
    m_relocationBtn = new ui::Button(ui::Button::Type::System, m_mapView);
    m_relocationBtn->setImage(QStringLiteral("KM_locChoose_reloc"));
    m_relocationBtn->setImage(QStringLiteral("KM_locChoose_reloc_high"), ui::Button::Highlighted);
    connect(m_relocationBtn, &ui::View::tapped, this, &KMLocationChooseVC::didClickRelocationBtn);
    // An immediate layout gives the new views their frames before the first system layout pass.
    viewDidLayoutSubviews();
}

void KMLocationChooseVC::createSearchBgView()
{
    // The panel is created on the first text change only; later calls return here, so the table
    // and its connections exist once.
    if (m_searchBgView)
        return;
    m_searchBgView = new ui::View(QRectF(), view());
    m_searchBgView->setHidden(true);
    m_searchResultTable = new ui::TableView(ui::TableView::Style::Plain, m_searchBgView);
    m_searchResultTable->setSeparatorColor(km_lineColor());
    m_searchResultTable->setSeparatorInsets(ui::EdgeInsets());
    m_searchResultTable->setBackgroundColor(colorWithHexString(QStringLiteral("F8F8F8")));
    m_searchResultTable->setTableFooterView(new ui::View(QRectF()));
    m_searchResultTable->setRowHeight(44);
    m_searchResultTable->registerCell(
        kCellId, [] { return new ui::TableViewCell(ui::TableViewCell::Style::Default, kCellId); });
    m_searchResultTable->setSource(this);
    // Scrolling the results dismisses the keyboard.
    connect(m_searchResultTable, &ui::ScrollView::didScroll, this,
            [this] { view()->endEditing(); });
    // Above the map, the relocate button and a confirmation panel alike.
    if (m_createGardenView)
        view()->insertSubviewBelow(m_searchBgView, m_createGardenView);
    viewDidLayoutSubviews();
}

void KMLocationChooseVC::viewDidLayoutSubviews()
{
    // The system may lay out before createUI has built the views; no map means none of them exist
    // yet.
    if (!m_mapView)
        return;
    const QRectF bounds = view()->bounds();
    m_topSearchView->setFrame(QRectF(0, 0, bounds.width(), 50));
    const QRectF below(0, 50, bounds.width(), qMax<qreal>(0, bounds.height() - 50));
    m_mapView->setFrame(below);
    // The button sits 15 points from the left edge, at the view height minus the top bar and its
    // own 50 points. It is then shifted into map coordinates: for a height of 600 and a 64-point
    // bar, it ends up at 486 in the view and 436 in the map.
    const QRectF relocation(15, bounds.height() - ui::Screen::topBarHeight() - 50, 50, 50);
    m_relocationBtn->setFrame(relocation.translated(-below.topLeft()));
    if (m_searchBgView) {
        m_searchBgView->setFrame(below);
        m_searchResultTable->setFrame(m_searchBgView->bounds());
    }
    // The create-community panel covers the whole view, including the search bar.
    if (m_createGardenView)
        m_createGardenView->setFrame(bounds);
}

void KMLocationChooseVC::viewWillAppear(bool)
{
    platform::LocationService *service = &locationService();
    // These connections are kept so that only they are dropped on disappearing. A failure is
    // reduced to whether access was denied, which is the one case that shows an alert.
    m_locationConnections = {
        connect(service, &platform::LocationService::didUpdateUserLocation, this,
                &KMLocationChooseVC::didUpdateUserLocation),
        connect(service, &platform::LocationService::didFailToLocateUser, this,
                [this](const QString &, platform::LocationService::Failure failure) {
                    didFailToLocateUser(failure ==
                                        platform::LocationService::Failure::AccessDenied);
                })};
}

void KMLocationChooseVC::viewWillDisappear(bool)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_locationConnections))
        disconnect(connection);
    m_locationConnections.clear();
    // Retrying costs a fix and a web request each time: not for a screen
    // nobody looks at.
    cancelGeocodeRetry();
}

void KMLocationChooseVC::didClickRelocationBtn()
{
    // Clearing the pick lets the next geocode answer replace even a chosen result. Resetting the
    // count makes retries start again at the first delay.
    m_placePicked = false;
    m_geocodeFailures = 0;
    relocate();
}

void KMLocationChooseVC::relocate()
{
    // Stopping first forces a new fix even when the service is still running.
    locationService().stopUserLocationService();
    locationService().startUserLocationService();
}

void KMLocationChooseVC::didUpdateUserLocation(double latitude, double longitude)
{
    // The map follows each fix before the service is stopped and the point is sent for an address.
    m_mapView->setCenterCoordinate(latitude, longitude);
    // One fix per start.
    locationService().stopUserLocationService();
    startPoiSearchWithLocationCoorDinate(KMCoordinate{latitude, longitude});
}

void KMLocationChooseVC::didFailToLocateUser(bool denied)
{
    locationService().stopUserLocationService();
    // The service is stopped for every failure. Only a denial asks the user to open the system
    // settings; other failures wait for the relocate button.
    if (!denied)
        return;
    auto *alert = new KMAlertView(
        QStringLiteral("定位服务被禁用"),
        QStringLiteral("请在本机的\"系统设置-隐私-定位服务\"中允许索凡可莫使用定位服务"), this,
        [](KMAlertView *, bool, int) { KMSystemSettingHelper::km_gotoSystermSettings(); },
        QStringLiteral("去设置"));
    alert->show();
}

void KMLocationChooseVC::startPoiSearchWithLocationCoorDinate(const KMCoordinate &coordinate)
{
    // A failure schedules a retry. A success resets the failure count and then, unless a result
    // was picked, takes the answer's current place, which may be empty.
    KMBaseReq::other_requestForPoiSearchWithLocationCoorDinate(
        coordinate, m_geocode.next(requestReceiver()), [this](const KMReply<KMPoiAnswer> &reply) {
            if (!reply.ok) {
                scheduleGeocodeRetry();
                return;
            }
            m_geocodeFailures = 0;
            // The city is stored even after a pick, because the keyword search is scoped to it.
            kemoUser()->rememberPoiSearchCity(reply.value.city);
            if (m_placePicked)
                return;
            setCurrentPoiInfo(reply.value.current);
            if (reply.value.current)
                showPlace(*reply.value.current);
        });
}

void KMLocationChooseVC::scheduleGeocodeRetry()
{
    // At most one retry is pending, none follows a pick, and the count caps the total number of
    // retries.
    if (m_retryTask || m_placePicked || m_geocodeFailures >= kMaxGeocodeRetries)
        return;
    // The delay doubles per failure: 300, 600, 1200, 2400 and 4800 ms. After that the count
    // reaches 5 and retries stop. A retry takes a new fix rather than resending the old point.
    const qint64 delay = kFirstRetryMs << m_geocodeFailures;
    ++m_geocodeFailures;
    m_retryTask = platform::Scheduler::instance().schedule(delay, requestReceiver(), [this] {
        // The task id is cleared before relocating, so a failure of the new look-up can schedule
        // the next retry.
        m_retryTask = 0;
        relocate();
    });
}

void KMLocationChooseVC::cancelGeocodeRetry()
{
    if (m_retryTask)
        platform::Scheduler::instance().cancel(m_retryTask);
    // The id is zeroed even when nothing was pending, so scheduleGeocodeRetry's guard sees no
    // task.
    m_retryTask = 0;
}

// Each keystroke restarts a 100 ms timer, so only text left unchanged that long is searched. Empty
// text hides the results panel and keeps the old list.
void KMLocationChooseVC::searchTextChanged(const QString &text)
{
    // Typing drops the pending search and a pending relocation alike.
    if (m_searchTask)
        platform::Scheduler::instance().cancel(m_searchTask);
    m_searchTask = 0;
    cancelGeocodeRetry();
    // An answer to an earlier text is no longer wanted.
    m_search.cancel();
    createSearchBgView();
    if (text.isEmpty()) {
        m_searchBgView->setHidden(true);
        return;
    }
    m_searchBgView->setHidden(false);
    m_searchTask =
        platform::Scheduler::instance().schedule(kSearchPauseMs, requestReceiver(), [this, text] {
            m_searchTask = 0;
            poiSearchWithkeywordS(text);
        });
}

void KMLocationChooseVC::poiSearchWithkeywordS(const QString &keyword)
{
    // The loading placeholder covers the results until the answer or a failure replaces it.
    zr_showPlaceholderViewWithType(m_searchBgView, ZRPlaceholderType::ZRPlaceholderTypeLoading,
                                   QStringLiteral("加载中"), nullptr);
    // The search uses the city stored from the latest successful geocode and asks for
    // kSearchPageSize results.
    KMBaseReq::other_requestforSearchWithCity(
        kemoUser()->poiSearchCity(), keyword, kSearchPageSize, m_search.next(requestReceiver()),
        [this](const KMReply<QList<KMPoiInfo>> &reply) {
            if (!reply.ok) {
                zr_showPlaceholderViewWithType(m_searchBgView,
                                               ZRPlaceholderType::ZRPlaceholderTypeFail,
                                               reply.message, nullptr);
                return;
            }
            // An answer replaces the previous results entirely. An empty answer shows a no-content
            // placeholder over an empty table.
            m_dataSource = reply.value;
            m_searchResultTable->reloadData();
            if (m_dataSource.isEmpty())
                zr_showPlaceholderViewWithType(m_searchBgView,
                                               ZRPlaceholderType::ZRPlaceholderTypeSuccess,
                                               QStringLiteral("暂无内容"), nullptr);
            else
                zr_removePlaceholderView(m_searchBgView);
        });
}

void KMLocationChooseVC::showPlace(const KMPoiInfo &place)
{
    // Only one pin is shown at a time; showAnnotations brings it into view.
    m_mapView->removeAllAnnotations();
    const ui::MapAnnotation pin{place.pt.latitude, place.pt.longitude, place.name};
    m_mapView->addAnnotation(pin);
    m_mapView->showAnnotations({pin});
}

int KMLocationChooseVC::numberOfRows(ui::TableView *, int)
{
    return int(m_dataSource.size());
}

ui::TableViewCell *KMLocationChooseVC::cellForRow(ui::TableView *table, const ui::IndexPath &path)
{
    ui::TableViewCell *cell = table->dequeueReusableCell(kCellId, path);
    // value() yields a default place for a row outside the list, so a stale row shows an empty
    // name.
    cell->textLabel()->setText(m_dataSource.value(path.row).name);
    return cell;
}

void KMLocationChooseVC::didSelectRow(ui::TableView *table, const ui::IndexPath &path)
{
    table->deselectRow(path, true);
    view()->endEditing();
    // Guards against a row from a table that has not been reloaded since the list changed.
    if (path.row < 0 || path.row >= m_dataSource.size())
        return;
    const KMPoiInfo place = m_dataSource.at(path.row);
    // Marking the pick stops pending and later geocode answers from overwriting this place. The
    // list is then cleared and hidden, while the typed text stays in the bar.
    m_placePicked = true;
    cancelGeocodeRetry();
    setCurrentPoiInfo(place);
    showPlace(place);
    m_dataSource.clear();
    m_searchResultTable->reloadData();
    m_searchBgView->setHidden(true);
}

void KMLocationChooseVC::doneHandle()
{
    // Uses the same test that enables the button, so an empty name does nothing.
    if (!m_currentPoiInfo || m_currentPoiInfo->name.isEmpty())
        return;
    // New-community mode emits nothing here; the panel's confirm button does the rest.
    if (m_chooseType == 1) {
        showCreateGardenView();
        return;
    }
    // Residence mode hands back the name and coordinate, then leaves this screen.
    emit didFinishChooseLocationBlock(m_currentPoiInfo->name, m_currentPoiInfo->pt);
    if (ui::NavigationController *navigation = navigationController())
        navigation->popViewController(true);
}

void KMLocationChooseVC::showCreateGardenView()
{
    // Only one panel at a time. The QPointer becomes null when the panel is destroyed, which
    // allows a new one to be opened.
    if (m_createGardenView)
        return;
    // The panel is filled in with the current place's name and address.
    m_createGardenView = new KMCreateGardenView(
        QStringLiteral("新增小区"), QStringLiteral("小区名称"), m_currentPoiInfo->name,
        QStringLiteral("小区地址"), m_currentPoiInfo->address, view());
    m_createGardenView->setFrame(view()->bounds());
    // A dialog over the screen: its buttons take no press that came with it.
    m_createGardenView->setScreenLevel(true);
    connect(m_createGardenView, &KMCreateGardenView::didClickCancelBtnBlock, this, [this] {
        // The panel is deleted later because this runs inside its own signal. The pointer is
        // cleared at once, so "完成" can open a fresh panel.
        m_createGardenView->hide();
        m_createGardenView->deleteLater();
        m_createGardenView = nullptr;
    });
    // The panel stays open during the request, so a failed registration can be confirmed again.
    connect(m_createGardenView, &KMCreateGardenView::didClickDoneBtnBlock, this,
            &KMLocationChooseVC::reqForAddGarden);
}

void KMLocationChooseVC::reqForAddGarden()
{
    if (!m_currentPoiInfo)
        return;
    // Over the whole window, back control included: the staff member stays
    // until the community exists and has gone to the owner, so that none is
    // created without reaching the record it was made for.
    sv_showActivityMessage(ui::Window::keyWindow(), QStringLiteral("正在请求，请稍后"));
    // The place is copied, so a later change of the current place cannot alter the request.
    const KMPoiInfo place = *m_currentPoiInfo;
    // The point is sent as longitude then latitude with 6 decimals: longitude 121.5 and latitude
    // 31.2 give "121.500000,31.200000".
    const QString mapPoint = QStringLiteral("%1,%2")
                                 .arg(place.pt.longitude, 0, 'f', 6)
                                 .arg(place.pt.latitude, 0, 'f', 6);
    KMBaseReq::customerReqForGardenAdd(place.name, place.address, mapPoint, requestReceiver(),
                                       [this](const KMReply<KMGardenModel> &reply) {
                                           ui::Window *window = ui::Window::keyWindow();
                                           if (!reply.ok) {
                                               // The error toast takes the place of the activity
                                               // message, and the panel stays for another try.
                                               sv_showError(window, reply.message, kToastSeconds);
                                               return;
                                           }
                                           sv_hideHUD(window);
                                           emit didFinishCreateGardenBlock(reply.value);
                                           popBelowGardenSearch();
                                       });
}

void KMLocationChooseVC::popBelowGardenSearch()
{
    ui::NavigationController *navigation = navigationController();
    if (!navigation)
        return;
    // The community search opened this screen; the new community goes back
    // to whoever opened that search.
    const QList<ui::ViewController *> stack = navigation->viewControllers();
    // The loop scans from the top for the nearest community search and stops before index 0, so a
    // controller always sits below the match. For the stack [record, search, this screen], the
    // match is at 1 and the stack pops to the record.
    for (qsizetype i = stack.size() - 1; i > 0; --i) {
        if (qobject_cast<KMGardenSearchVC *>(stack.at(i))) {
            navigation->popToViewController(stack.at(i - 1), true);
            return;
        }
    }
    // With no community search in the stack, only this screen is popped.
    navigation->popViewController(true);
}
