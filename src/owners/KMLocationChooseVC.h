#pragma once

#include "KMCreateGardenView.h"
#include "KMCustomerModels.h"
#include "KMPoiInfo.h"

#include "LatestRequest.h"
#include "Scheduler.h"
#include "TableView.h"
#include "ViewController.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

namespace ui {
class Button;
class MapView;
} // namespace ui
class KMTopSearchView;

// Picks a place on the map: an owner's residence, or the site of a new
// community that it then registers with the server.
class KMLocationChooseVC : public ui::ViewController, public ui::TableViewSource
{
    Q_OBJECT
public:
    // Reverse geocoding that fails is tried again this many times at most,
    // 0.3 s after the first failure and twice as long after each next one.
    static constexpr int kMaxGeocodeRetries = 5;
    static constexpr qint64 kFirstRetryMs = 300;
    static constexpr qint64 kSearchPauseMs = 100;
    static constexpr int kSearchPageSize = 15;
    static constexpr int kMapZoom = 18;

    explicit KMLocationChooseVC(QObject *parent = nullptr);
    ~KMLocationChooseVC() override;

    // 1: new-community mode; anything else: residence mode.
    quint64 chooseType() const { return m_chooseType; }
    void setChooseType(quint64 type) { m_chooseType = type; }

    const std::optional<KMPoiInfo> &currentPoiInfo() const { return m_currentPoiInfo; }
    // Also enables "完成" exactly when the place has a name.
    void setCurrentPoiInfo(const std::optional<KMPoiInfo> &place);
    QList<KMPoiInfo> dataSource() const { return m_dataSource; }

    ui::MapView *mapView() const { return m_mapView; }
    KMTopSearchView *topSearchView() const { return m_topSearchView; }
    ui::View *searchBgView() const { return m_searchBgView; }
    ui::TableView *searchResultTable() const { return m_searchResultTable; }
    ui::Button *relocationBtn() const { return m_relocationBtn; }
    KMCreateGardenView *createGardenView() const { return m_createGardenView; }

    void doneHandle();
    // The relocate button: locates again; the next fix's address replaces
    // even a picked place.
    void didClickRelocationBtn();

    int numberOfRows(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override;
    void didSelectRow(ui::TableView *table, const ui::IndexPath &path) override;

signals:
    // Residence mode: the picked place; the screen then pops itself.
    void didFinishChooseLocationBlock(const QString &name, const KMCoordinate &point);
    // New-community mode: the community as the server created it.
    void didFinishCreateGardenBlock(const KMGardenModel &garden);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void configNavigationItem();
    void createUI();
    void createSearchBgView();
    void relocate();
    void didUpdateUserLocation(double latitude, double longitude);
    void didFailToLocateUser(bool denied);
    void startPoiSearchWithLocationCoorDinate(const KMCoordinate &coordinate);
    void scheduleGeocodeRetry();
    void cancelGeocodeRetry();
    void searchTextChanged(const QString &text);
    void poiSearchWithkeywordS(const QString &keyword);
    void showPlace(const KMPoiInfo &place);
    void showCreateGardenView();
    void reqForAddGarden();
    void popBelowGardenSearch();

    quint64 m_chooseType = 0;
    std::optional<KMPoiInfo> m_currentPoiInfo;
    // Set by a picked search result: automatic geocoding then leaves the
    // place alone.
    bool m_placePicked = false;
    QList<KMPoiInfo> m_dataSource;
    ui::MapView *m_mapView = nullptr;
    KMTopSearchView *m_topSearchView = nullptr;
    ui::View *m_searchBgView = nullptr;
    ui::TableView *m_searchResultTable = nullptr;
    ui::Button *m_relocationBtn = nullptr;
    QPointer<KMCreateGardenView> m_createGardenView;
    QList<QMetaObject::Connection> m_locationConnections;
    platform::Scheduler::TaskId m_searchTask = 0;
    platform::Scheduler::TaskId m_retryTask = 0;
    int m_geocodeFailures = 0;
    // Only the newest look-up of each kind is answered.
    platform::LatestRequest m_geocode;
    platform::LatestRequest m_search;
};
