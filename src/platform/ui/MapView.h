#pragma once

#include "View.h"

#include "ImageLoader.h"
#include "MapTiles.h"
#include "Scheduler.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

namespace ui {

// A pin on the map.
struct MapAnnotation
{
    double latitude = 0;
    double longitude = 0;
    QString title;
};

// A slippy map: 256-pixel tiles from a URL template ("…/{z}/{x}/{y}.png"),
// fetched through platform::ImageLoader once a centre is set, centred on a
// coordinate at a whole zoom level, with pins drawn from one image. A tile
// that fails is asked again, less and less often, while it stays in sight.
// Without a template it draws a neutral grid on the tile boundaries, so it
// works with no tile server.
class MapView : public View
{
    Q_OBJECT
public:
    static constexpr int kMinZoom = 3;
    static constexpr int kMaxZoom = 19;

    explicit MapView(View *superview = nullptr);
    ~MapView() override;

    QString tileUrlTemplate() const { return m_template; }
    void setTileUrlTemplate(const QString &urlTemplate);

    int zoomLevel() const { return m_zoom; }
    void setZoomLevel(int zoom);
    double centerLatitude() const { return m_latitude; }
    double centerLongitude() const { return m_longitude; }
    void setCenterCoordinate(double latitude, double longitude);

    // Dragging pans the map, also a drag that begins on a control laid on
    // it; the wheel changes the zoom level.
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool isZoomEnabled() const { return m_zoomEnabled; }
    void setZoomEnabled(bool enabled) { m_zoomEnabled = enabled; }

    QList<MapAnnotation> annotations() const { return m_annotations; }
    void addAnnotation(const MapAnnotation &annotation);
    void removeAllAnnotations();
    // Centres the map on the pins (their middle).
    void showAnnotations(const QList<MapAnnotation> &annotations);
    QString annotationImageName() const { return m_pinImage; }
    void setAnnotationImageName(const QString &name);

    // Where a coordinate lies in the view's bounds.
    QPointF pointForCoordinate(double latitude, double longitude) const;
    // The tiles the view shows now, as their web addresses (empty without a
    // template), row by row from the top left.
    QStringList visibleTileUrls() const;
    // Tiles already drawn from a picture.
    int loadedTileCount() const { return int(m_tiles.size()); }

protected:
    void draw(QPainter &painter) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The keys of the tiles that cover the view, x wrapped around the world
    // and rows beyond the poles left out.
    QList<maptiles::TileKey> visibleTiles() const;
    QPointF topLeftWorldPixel() const;
    void refreshTiles();
    void tileFailed(const QString &text);
    void cancelAll();
    static QString keyText(const maptiles::TileKey &key);

    QString m_template;
    int m_zoom = 18;
    double m_latitude = 0;
    double m_longitude = 0;
    bool m_hasCenter = false;
    bool m_scrollEnabled = true;
    bool m_zoomEnabled = true;
    QList<MapAnnotation> m_annotations;
    QString m_pinImage;
    QHash<QString, QImage> m_tiles;
    QHash<QString, platform::ImageLoader::Ticket> m_pending;
    // Failed tiles in sight: how often they failed, and their next attempt.
    QHash<QString, int> m_failures;
    QHash<QString, platform::Scheduler::TaskId> m_retries;
    bool m_dragging = false;
    QPointF m_lastDragPoint;
};

} // namespace ui
