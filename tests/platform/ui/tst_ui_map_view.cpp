#include "Images.h"
#include "MapTiles.h"
#include "MapView.h"
#include "UiHarness.h"

#include <QSet>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

const QString kTemplate = u"https://127.0.0.1:8443/tiles/{z}/{x}/{y}.png"_s;
const QColor kPin(255, 0, 0);

QString tile(int z, int x, int y)
{
    return u"https://127.0.0.1:8443/tiles/%1/%2/%3.png"_s.arg(z).arg(x).arg(y);
}

// The coordinate at the middle of a tile.
void tileMiddle(int z, int x, int y, double *latitude, double *longitude)
{
    ui::maptiles::coordinateAt(QPointF((x + 0.5) * 256, (y + 0.5) * 256), z, latitude, longitude);
}

QImage solid(const QColor &color, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QColor pixelAt(ui::View *view, const QPointF &point)
{
    const QImage image = view->grab().toImage();
    return image.pixelColor((point * image.devicePixelRatio()).toPoint());
}

// Through the window, at a point of the widget.
void mouse(QWidget *widget, QEvent::Type type, const QPointF &at)
{
    QVERIFY(testsupport::pointerAt(type, widget->mapTo(widget->window(), at.toPoint())));
}

} // namespace

class TestMapView : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ui::Images::reset(); }
    void knownPointsAtZoom18_data();
    void knownPointsAtZoom18();
    void withoutTemplateDrawsGridAndPin();
    void requestsTheTilesInSight();
    void noTileIsAskedForBeforeACentreIsSet();
    void failedTileIsAskedAgainWhileInSight();
    void failedTileOutOfSightIsNotAskedAgain();
    void answeredTileIsDrawnAndTilesOutOfSightAreDropped();
    void tilesWrapAroundTheAntimeridian();
    void dragPansAndOnlyWhenScrollingIsOn_data();
    void dragPansAndOnlyWhenScrollingIsOn();
};

void TestMapView::knownPointsAtZoom18_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<int>("tileX");
    QTest::addColumn<int>("tileY");
    QTest::addColumn<QPointF>("inTile");
    // Worked out by hand from the Web Mercator formulas.
    QTest::newRow("null island") << 0.0 << 0.0 << 131072 << 131072 << QPointF(0, 0);
    QTest::newRow("Beijing") << 39.915 << 116.404 << 215834 << 99323 << QPointF(206.347, 0.726);
    QTest::newRow("Hangzhou expo")
        << 30.2336 << 120.2369 << 218625 << 107957 << QPointF(214.694, 119.553);
    QTest::newRow("south and east")
        << -33.8568 << 151.2153 << 241183 << 157300 << QPointF(159.007, 15.370);
    QTest::newRow("just west of Greenwich")
        << 51.4779 << -0.0015 << 131070 << 87204 << QPointF(232.380, 18.496);
    QTest::newRow("beyond the north edge") << 89.0 << -180.0 << 0 << 0 << QPointF(0, 0);
}

void TestMapView::knownPointsAtZoom18()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(int, tileX);
    QFETCH(int, tileY);
    QFETCH(QPointF, inTile);
    const ui::maptiles::TileKey key = ui::maptiles::tileAt(latitude, longitude, 18);
    QCOMPARE(key, (ui::maptiles::TileKey{18, tileX, tileY}));
    const QPointF pixel = ui::maptiles::pixelInTile(latitude, longitude, 18);
    QVERIFY2(qAbs(pixel.x() - inTile.x()) < 0.01 && qAbs(pixel.y() - inTile.y()) < 0.01,
             qPrintable(u"(%1, %2)"_s.arg(pixel.x()).arg(pixel.y())));

    // And back: the world pixel names the same place again.
    if (qAbs(latitude) < ui::maptiles::kMaxLatitude) {
        double lat = 0;
        double lon = 0;
        ui::maptiles::coordinateAt(ui::maptiles::worldPixel(latitude, longitude, 18), 18, &lat,
                                   &lon);
        QVERIFY(qAbs(lat - latitude) < 1e-9);
        QVERIFY(qAbs(lon - longitude) < 1e-9);
    }
    QCOMPARE(ui::maptiles::tileUrl(kTemplate, key), tile(18, tileX, tileY));
}

void TestMapView::withoutTemplateDrawsGridAndPin()
{
    UiHarness harness;
    ui::Images::registerImage(u"pin"_s, solid(kPin, QSize(10, 10)));
    ui::MapView map;
    map.setFrame(QRectF(0, 0, 300, 300));
    map.setZoomLevel(18);
    double latitude = 0;
    double longitude = 0;
    tileMiddle(18, 215834, 99323, &latitude, &longitude);
    map.setCenterCoordinate(latitude, longitude);
    map.setAnnotationImageName(u"pin"_s);
    map.addAnnotation({latitude, longitude, u"中心"_s});

    QVERIFY(harness.images().requested().isEmpty());
    QVERIFY(map.visibleTileUrls().isEmpty());
    // The middle tile spans 22..278: its edges are grid lines, its inside is
    // plain land, and the pin stands on the middle with its foot.
    const QColor land = pixelAt(&map, QPointF(100, 200));
    QCOMPARE_NE(pixelAt(&map, QPointF(22, 200)), land);
    QCOMPARE_NE(pixelAt(&map, QPointF(100, 278)), land);
    QCOMPARE(pixelAt(&map, QPointF(150, 145)), kPin);
    QCOMPARE(pixelAt(&map, QPointF(150, 155)), land);
    QCOMPARE(map.pointForCoordinate(latitude, longitude), QPointF(150, 150));
}

void TestMapView::requestsTheTilesInSight()
{
    UiHarness harness;
    ui::MapView map;
    map.setFrame(QRectF(0, 0, 300, 200));
    map.setZoomLevel(18);
    double latitude = 0;
    double longitude = 0;
    tileMiddle(18, 218625, 107957, &latitude, &longitude);
    map.setCenterCoordinate(latitude, longitude);
    map.setTileUrlTemplate(kTemplate);

    // 300 wide around the middle: a strip of the tiles left and right; 200
    // high stays inside the middle row.
    const QStringList expected{tile(18, 218624, 107957), tile(18, 218625, 107957),
                               tile(18, 218626, 107957)};
    QCOMPARE(map.visibleTileUrls(), expected);
    QStringList requested;
    for (const QUrl &url : harness.images().requested())
        requested << url.toString();
    QCOMPARE(requested, expected);

    // Moving within the same tiles asks for nothing again.
    map.setCenterCoordinate(latitude, longitude);
    QCOMPARE(harness.images().requested().size(), 3);
    // As tiles, which the loader holds to their size.
    QCOMPARE(harness.images().requestedKinds(),
             QList<platform::ImageLoader::Kind>(3, platform::ImageLoader::Kind::MapTile));
}

void TestMapView::noTileIsAskedForBeforeACentreIsSet()
{
    UiHarness harness;
    // As the map chooser builds it: template, zoom and frame first, on
    // screen, the place only once the phone is located.
    auto *map = new ui::MapView;
    map->setTileUrlTemplate(kTemplate);
    map->setZoomLevel(18);
    map->setFrame(QRectF(0, 0, 300, 200));
    harness.window()->addSubview(map);
    harness.advance(1000);
    QVERIFY(map->isVisible());
    QVERIFY(harness.images().requested().isEmpty());

    double latitude = 0;
    double longitude = 0;
    tileMiddle(18, 218625, 107957, &latitude, &longitude);
    map->setCenterCoordinate(latitude, longitude);
    QStringList requested;
    for (const QUrl &url : harness.images().requested())
        requested << url.toString();
    QCOMPARE(requested, map->visibleTileUrls());
    QCOMPARE(requested.size(), 3);
}

void TestMapView::failedTileIsAskedAgainWhileInSight()
{
    UiHarness harness;
    ui::MapView map;
    map.setFrame(QRectF(0, 0, 300, 200));
    double latitude = 0;
    double longitude = 0;
    tileMiddle(18, 218625, 107957, &latitude, &longitude);
    map.setCenterCoordinate(latitude, longitude);
    map.setTileUrlTemplate(kTemplate);
    const QUrl middle(tile(18, 218625, 107957));
    const auto asked = [&] { return harness.images().requested().count(middle); };

    // The network is down: each failure waits longer before the next try.
    qint64 wait = 1000;
    for (int attempt = 1; attempt <= 7; ++attempt) {
        QCOMPARE(asked(), attempt);
        QCOMPARE(harness.images().fail(middle), 1);
        harness.advance(wait - 1);
        QCOMPARE(asked(), attempt);
        harness.advance(1);
        wait = std::min<qint64>(wait * 2, 30000);
    }
    // It is back: the tile is drawn, and asked for no more.
    const QColor green(0, 200, 0);
    QCOMPARE(harness.images().answer(middle, solid(green, {256, 256})), 1);
    QCOMPARE(pixelAt(&map, QPointF(150, 100)), green);
    harness.advance(120000);
    QCOMPARE(asked(), 8);
    // The tiles beside it, never failed, were asked for once.
    QCOMPARE(harness.images().requested().size(), 8 + 2);
}

void TestMapView::failedTileOutOfSightIsNotAskedAgain()
{
    UiHarness harness;
    ui::MapView map;
    map.setFrame(QRectF(0, 0, 300, 200));
    double latitude = 0;
    double longitude = 0;
    tileMiddle(18, 218625, 107957, &latitude, &longitude);
    map.setCenterCoordinate(latitude, longitude);
    map.setTileUrlTemplate(kTemplate);
    const QUrl west(tile(18, 218624, 107957));
    QCOMPARE(harness.images().fail(west), 1);

    // Two tiles east before its next try: the western tile is out of sight.
    tileMiddle(18, 218627, 107957, &latitude, &longitude);
    map.setCenterCoordinate(latitude, longitude);
    harness.advance(60000);
    QCOMPARE(harness.images().requested().count(west), 1);
    QVERIFY(harness.images().waiting().size() == 3);
}

void TestMapView::answeredTileIsDrawnAndTilesOutOfSightAreDropped()
{
    UiHarness harness;
    ui::MapView map;
    map.setFrame(QRectF(0, 0, 300, 200));
    double latitude = 0;
    double longitude = 0;
    tileMiddle(18, 218625, 107957, &latitude, &longitude);
    map.setCenterCoordinate(latitude, longitude);
    map.setTileUrlTemplate(kTemplate);

    const QColor green(0, 200, 0);
    QCOMPARE(harness.images().answer(QUrl(tile(18, 218625, 107957)), solid(green, {256, 256})), 1);
    QCOMPARE(map.loadedTileCount(), 1);
    QCOMPARE(pixelAt(&map, QPointF(150, 100)), green);

    // Two tiles east: the western tile is out of sight and its download dropped.
    tileMiddle(18, 218627, 107957, &latitude, &longitude);
    map.setCenterCoordinate(latitude, longitude);
    QCOMPARE(harness.images().cancelled(), QList<QUrl>{QUrl(tile(18, 218624, 107957))});
    QCOMPARE(map.loadedTileCount(), 0);
    const QList<QUrl> waiting = harness.images().waiting();
    QCOMPARE(QSet<QUrl>(waiting.begin(), waiting.end()),
             (QSet<QUrl>{QUrl(tile(18, 218626, 107957)), QUrl(tile(18, 218627, 107957)),
                         QUrl(tile(18, 218628, 107957))}));
}

void TestMapView::tilesWrapAroundTheAntimeridian()
{
    UiHarness harness;
    ui::MapView map;
    map.setFrame(QRectF(0, 0, 100, 100));
    map.setZoomLevel(3);
    // On the antimeridian in the middle of row 3: the last column west of
    // it, the first east.
    double latitude = 0;
    double longitude = 0;
    tileMiddle(3, 0, 3, &latitude, &longitude);
    map.setCenterCoordinate(latitude, 180);
    map.setTileUrlTemplate(kTemplate);
    QCOMPARE(map.visibleTileUrls(), (QStringList{tile(3, 7, 3), tile(3, 0, 3)}));
}

void TestMapView::dragPansAndOnlyWhenScrollingIsOn_data()
{
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("scrolling on") << true;
    QTest::newRow("scrolling off") << false;
}

void TestMapView::dragPansAndOnlyWhenScrollingIsOn()
{
    QFETCH(bool, scrolls);
    UiHarness harness;
    auto *map = new ui::MapView;
    map->setFrame(QRectF(0, 0, 300, 300));
    harness.window()->addSubview(map);
    double latitude = 0;
    double longitude = 0;
    tileMiddle(18, 131072, 131072, &latitude, &longitude);
    map->setCenterCoordinate(latitude, longitude);
    map->setScrollEnabled(scrolls);

    // Dragging the map 256 points to the right and 256 down brings the
    // tile north-west of the middle one under the middle.
    mouse(map, QEvent::MouseButtonPress, QPointF(20, 20));
    mouse(map, QEvent::MouseMove, QPointF(148, 148));
    mouse(map, QEvent::MouseMove, QPointF(276, 276));
    mouse(map, QEvent::MouseButtonRelease, QPointF(276, 276));

    const ui::maptiles::TileKey key =
        ui::maptiles::tileAt(map->centerLatitude(), map->centerLongitude(), 18);
    if (scrolls)
        QCOMPARE(key, (ui::maptiles::TileKey{18, 131071, 131071}));
    else
        QCOMPARE(key, (ui::maptiles::TileKey{18, 131072, 131072}));
}

QTEST_MAIN(TestMapView)
#include "tst_ui_map_view.moc"
