/*
 * Draws a pannable, zoomable tile map with pins on top, and keeps four hashes keyed by "z/x/y"
 * text in step with the tiles in sight: loaded pictures, loads in flight, failure counts and
 * scheduled retries. Each change of template, zoom, centre or size goes through refreshTiles. It
 * drops every entry for tiles that left the view, then starts loads for the rest. A failed load
 * goes to tileFailed, whose scheduled retry calls refreshTiles again. draw paints loaded tiles, or
 * grid squares where none is loaded, and then the pins. A drag moves the centre by the pointer's
 * movement in world pixels, and each wheel event steps the zoom by one.
 */
#include "MapView.h"

#include "Images.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>

namespace ui {

namespace {

const QColor kLand(0xf2, 0xef, 0xe9);
// Outline colour of the squares draw paints where no tile picture is loaded.
const QColor kGridLine(0xd8, 0xd4, 0xcc);
// A failed tile is asked again after 1 s, then 2 s, 4 s... at most 30 s
// apart, for as long as it stays in sight: a map opened during a network
// blip fills in once the network is back.
constexpr qint64 kFirstRetryDelayMs = 1000;
constexpr qint64 kMaxRetryDelayMs = 30000;

} // namespace

// Clipping keeps edge tiles, which reach past the frame, and pins near an edge inside the view.
MapView::MapView(View *superview) : View(QRectF(), superview)
{
    setBackgroundColor(kLand);
    setClipsToBounds(true);
}

MapView::~MapView()
{
    cancelAll();
}

void MapView::setTileUrlTemplate(const QString &urlTemplate)
{
    // Setting the same template again keeps the loaded tiles and loads in flight.
    if (urlTemplate == m_template)
        return;
    // Pictures, loads and retries from the old template belong to another server, so all of them
    // go before the refresh.
    cancelAll();
    m_tiles.clear();
    m_template = urlTemplate;
    refreshTiles();
}

void MapView::setZoomLevel(int zoom)
{
    // An out-of-range zoom is pulled in (25 becomes 19, 0 becomes 3), so a wheel turned further at
    // either limit ends at the early return.
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    refreshTiles();
}

void MapView::setCenterCoordinate(double latitude, double longitude)
{
    // Latitude is held inside the projection's limit. Longitude is folded into about -180..180:
    // 190 becomes -170 and 370 becomes 10.
    m_latitude = std::clamp(latitude, -maptiles::kMaxLatitude, maptiles::kMaxLatitude);
    // Longitudes wrap: a drag across the antimeridian goes on round the world.
    m_longitude = std::remainder(longitude, 360.0);
    // The first centre set is what allows refreshTiles to download anything.
    m_hasCenter = true;
    refreshTiles();
}

void MapView::addAnnotation(const MapAnnotation &annotation)
{
    m_annotations.append(annotation);
    // Pins change no tiles, so a repaint is enough.
    update();
}

void MapView::removeAllAnnotations()
{
    m_annotations.clear();
    update();
}

// The pins are averaged in world pixels at the current zoom, not in degrees; the zoom stays as it
// is. An empty list is left out, which avoids dividing by zero.
void MapView::showAnnotations(const QList<MapAnnotation> &annotations)
{
    if (annotations.isEmpty())
        return;
    QPointF sum;
    for (const MapAnnotation &pin : annotations)
        sum += maptiles::worldPixel(pin.latitude, pin.longitude, m_zoom);
    double latitude = 0;
    double longitude = 0;
    maptiles::coordinateAt(sum / annotations.size(), m_zoom, &latitude, &longitude);
    setCenterCoordinate(latitude, longitude);
}

void MapView::setAnnotationImageName(const QString &name)
{
    m_pinImage = name;
    update();
}

QPointF MapView::topLeftWorldPixel() const
{
    // The centre's world pixel minus half the frame: a 400 by 300 view starts 200 px left and 150
    // px above the centre.
    return maptiles::worldPixel(m_latitude, m_longitude, m_zoom) -
           QPointF(frame().width() / 2, frame().height() / 2);
}

QPointF MapView::pointForCoordinate(double latitude, double longitude) const
{
    // The result may be negative or past the frame when the coordinate is off screen.
    return maptiles::worldPixel(latitude, longitude, m_zoom) - topLeftWorldPixel();
}

QList<maptiles::TileKey> MapView::visibleTiles() const
{
    QList<maptiles::TileKey> keys;
    if (frame().isEmpty())
        return keys;
    const QPointF origin = topLeftWorldPixel();
    const int count = int(maptiles::worldSize(m_zoom) / maptiles::kTileSize);
    // floor, not truncation, so a view starting left of the world's edge begins at column -1
    // rather than 0.
    const int firstX = int(std::floor(origin.x() / maptiles::kTileSize));
    const int firstY = int(std::floor(origin.y() / maptiles::kTileSize));
    const int lastX = int(std::floor((origin.x() + frame().width()) / maptiles::kTileSize));
    const int lastY = int(std::floor((origin.y() + frame().height()) / maptiles::kTileSize));
    // Rows are clipped to 0..count-1, because no tiles lie beyond the poles. Columns are not
    // clipped but wrapped: with count 8, column -1 becomes ((-1 % 8) + 8) % 8 = 7, and column 9
    // becomes 1.
    for (int y = std::max(firstY, 0); y <= std::min(lastY, count - 1); ++y) {
        for (int x = firstX; x <= lastX; ++x)
            keys.append({m_zoom, ((x % count) + count) % count, y});
    }
    return keys;
}

QStringList MapView::visibleTileUrls() const
{
    QStringList urls;
    if (m_template.isEmpty())
        return urls;
    for (const maptiles::TileKey &key : visibleTiles())
        urls.append(maptiles::tileUrl(m_template, key));
    return urls;
}

QString MapView::keyText(const maptiles::TileKey &key)
{
    // The shared key of the four hashes: zoom 5, x 3, y 7 gives "5/3/7".
    return QStringLiteral("%1/%2/%3").arg(key.z).arg(key.x).arg(key.y);
}

void MapView::refreshTiles()
{
    // The repaint comes first, so the grid follows a new centre or zoom even when nothing is
    // downloaded.
    update();
    // Until a centre is set the map stands at 0,0 only because it has to
    // stand somewhere: nothing there is worth a download.
    if (m_template.isEmpty() || !m_hasCenter)
        return;
    const QList<maptiles::TileKey> keys = visibleTiles();
    QSet<QString> wanted;
    for (const maptiles::TileKey &key : keys)
        wanted.insert(keyText(key));
    // Tiles scrolled out of sight go: the loader's caches keep them for a
    // drag back, and an unfinished download nobody waits for stops.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        platform::ImageLoader::instance().cancel(it.value());
        it = m_pending.erase(it);
    }
    // Pictures out of sight go too, so loadedTileCount counts only tiles in the view.
    for (auto it = m_tiles.begin(); it != m_tiles.end();)
        it = wanted.contains(it.key()) ? std::next(it) : m_tiles.erase(it);
    // A pending retry for a tile out of sight is cancelled, so it cannot call refreshTiles for
    // nothing.
    for (auto it = m_retries.begin(); it != m_retries.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        platform::Scheduler::instance().cancel(it.value());
        it = m_retries.erase(it);
    }
    // A tile scrolled back after leaving starts its backoff again at 1 s.
    m_failures.removeIf([&wanted](const auto &entry) { return !wanted.contains(entry.key()); });

    for (const maptiles::TileKey &key : keys) {
        const QString text = keyText(key);
        // A tile waiting for its retry is not fetched early; the scheduled task takes its entry
        // out and refreshes.
        if (m_tiles.contains(text) || m_pending.contains(text) || m_retries.contains(text))
            continue;
        const QUrl url(maptiles::tileUrl(m_template, key));
        // A tile at hand arrives inside load(), before the ticket is known.
        m_pending.insert(text, 0);
        const platform::ImageLoader::Ticket ticket = platform::ImageLoader::instance().load(
            url, this,
            [this, text](const QImage &image) {
                m_pending.remove(text);
                // A null image counts as a failure and schedules a retry.
                if (image.isNull()) {
                    tileFailed(text);
                    return;
                }
                // Success clears the count, so a later failure waits 1 s again.
                m_failures.remove(text);
                m_tiles.insert(text, image);
                update();
            },
            platform::ImageLoader::Kind::MapTile);
        // 0: answered already, or refused (then the grid shows there).
        if (ticket != 0)
            m_pending[text] = ticket;
        else
            m_pending.remove(text);
    }
}

void MapView::tileFailed(const QString &text)
{
    const int attempts = ++m_failures[text];
    // Attempts 1 to 5 wait 1, 2, 4, 8 and 16 s. The shift stops at 5, giving 32 s, which the
    // minimum cuts to 30 s for the sixth and every later try. Capping the shift also keeps it from
    // overflowing after many failures.
    const qint64 delay =
        std::min(kMaxRetryDelayMs, kFirstRetryDelayMs << std::min(attempts - 1, 5));
    m_retries.insert(text, platform::Scheduler::instance().schedule(delay, this, [this, text] {
        // The entry goes before the refresh, or the check in refreshTiles would skip this tile
        // again.
        m_retries.remove(text);
        refreshTiles();
    }));
}

void MapView::cancelAll()
{
    for (platform::ImageLoader::Ticket ticket : std::as_const(m_pending)) {
        // A 0 ticket is the placeholder for a load that answered or was refused at once; there is
        // nothing to cancel.
        if (ticket)
            platform::ImageLoader::instance().cancel(ticket);
    }
    m_pending.clear();
    for (platform::Scheduler::TaskId task : std::as_const(m_retries))
        platform::Scheduler::instance().cancel(task);
    m_retries.clear();
    m_failures.clear();
}

void MapView::draw(QPainter &painter)
{
    const QPointF origin = topLeftWorldPixel();
    const int count = int(maptiles::worldSize(m_zoom) / maptiles::kTileSize);
    const int firstX = int(std::floor(origin.x() / maptiles::kTileSize));
    const QList<maptiles::TileKey> keys = visibleTiles();
    // save/restore keeps the grid pen away from the pin drawing below.
    painter.save();
    painter.setPen(QPen(kGridLine, 1));
    for (const maptiles::TileKey &key : keys) {
        // Unwrap x again to place the tile beside its neighbours.
        int x = key.x;
        while (x < firstX)
            x += count;
        const QRectF place(double(x) * maptiles::kTileSize - origin.x(),
                           double(key.y) * maptiles::kTileSize - origin.y(), maptiles::kTileSize,
                           maptiles::kTileSize);
        // A missing key yields a null image, so that square gets the grid outline.
        const QImage tile = m_tiles.value(keyText(key));
        if (!tile.isNull())
            painter.drawImage(place, tile);
        else
            painter.drawRect(place);
    }
    painter.restore();

    const QImage pin = Images::named(m_pinImage);
    for (const MapAnnotation &annotation : std::as_const(m_annotations)) {
        const QPointF at = pointForCoordinate(annotation.latitude, annotation.longitude);
        // Without a usable pin image, each pin is a red dot of radius 6 centred on its point.
        if (pin.isNull()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xe8, 0x4c, 0x3d));
            painter.drawEllipse(at, 6, 6);
            continue;
        }
        // The image's bottom middle marks the place.
        const QSizeF size = QSizeF(pin.size()) / pin.devicePixelRatio();
        painter.drawImage(
            QRectF(at.x() - size.width() / 2, at.y() - size.height(), size.width(), size.height()),
            pin);
    }
}

void MapView::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // A new size changes which tiles are in sight.
    refreshTiles();
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    // A press starts a drag only with scrolling on, the left button and touches received; any
    // other press goes to View as usual.
    if (!m_scrollEnabled || event->button() != Qt::LeftButton || !receivesTouches()) {
        View::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_lastDragPoint = event->position();
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        // A control on the map let go of a press that became a drag: the map
        // pans, all the way from where the finger came down.
        const std::optional<QPointF> from = TouchGate::pressPosition(event);
        if (!m_scrollEnabled || !from || !(event->buttons() & Qt::LeftButton)) {
            View::mouseMoveEvent(event);
            return;
        }
        m_dragging = true;
        // The press position is taken in window coordinates and brought into this view, so the
        // first delta covers the whole way from the press.
        m_lastDragPoint = mapFrom(window(), *from);
    }
    // A pointer moving 10 px right moves the centre's world pixel 10 px left, so the map follows
    // the pointer.
    const QPointF delta = event->position() - m_lastDragPoint;
    m_lastDragPoint = event->position();
    // The map follows the finger: the centre moves the other way.
    const QPointF center = maptiles::worldPixel(m_latitude, m_longitude, m_zoom) - delta;
    double latitude = 0;
    double longitude = 0;
    maptiles::coordinateAt(center, m_zoom, &latitude, &longitude);
    setCenterCoordinate(latitude, longitude);
    event->accept();
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        View::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    event->accept();
}

void MapView::wheelEvent(QWheelEvent *event)
{
    // A purely horizontal scroll, or a wheel with zoom off, is ignored so another receiver may
    // take it. Each accepted event changes the zoom by exactly one step, whatever the size of the
    // delta.
    if (!m_zoomEnabled || event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    setZoomLevel(m_zoom + (event->angleDelta().y() > 0 ? 1 : -1));
    event->accept();
}

} // namespace ui
