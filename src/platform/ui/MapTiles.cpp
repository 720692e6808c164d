/*
 * Converts between latitude/longitude, world pixels and tile keys in the Web Mercator tiling, and
 * fills tile URL templates. Every conversion works from worldSize(), the world's pixel width at a
 * zoom level.
 */
#include "MapTiles.h"

#include <QtMath>

#include <cmath>

namespace ui::maptiles {

double worldSize(int zoom)
{
    // 256 × 2^zoom, so zoom 2 gives 1024.
    return std::ldexp(double(kTileSize), zoom);
}

QPointF worldPixel(double latitude, double longitude, int zoom)
{
    const double size = worldSize(zoom);
    const double lat = qDegreesToRadians(std::clamp(latitude, -kMaxLatitude, kMaxLatitude));
    const double x = (longitude + 180.0) / 360.0 * size;
    // The Mercator y: latitude 0, longitude 0 at zoom 0 gives (128, 128), the world's centre, and
    // kMaxLatitude gives y close to 0.
    const double y = (1.0 - std::asinh(std::tan(lat)) / M_PI) / 2.0 * size;
    return {x, y};
}

void coordinateAt(const QPointF &pixel, int zoom, double *latitude, double *longitude)
{
    const double size = worldSize(zoom);
    *longitude = pixel.x() / size * 360.0 - 180.0;
    *latitude = qRadiansToDegrees(std::atan(std::sinh(M_PI * (1.0 - 2.0 * pixel.y() / size))));
}

TileKey tileAt(double latitude, double longitude, int zoom)
{
    const QPointF pixel = worldPixel(latitude, longitude, zoom);
    // The index of the last tile in a row: at zoom 1 it is 1. Longitude 180 gives x = 512, so the
    // floor is 2, which is then clamped to 1.
    const int last = int(worldSize(zoom) / kTileSize) - 1;
    // The east and south edges belong to the last tile.
    return {zoom, std::clamp(int(std::floor(pixel.x() / kTileSize)), 0, last),
            std::clamp(int(std::floor(pixel.y() / kTileSize)), 0, last)};
}

QPointF pixelInTile(double latitude, double longitude, int zoom)
{
    const TileKey key = tileAt(latitude, longitude, zoom);
    return worldPixel(latitude, longitude, zoom) -
           QPointF(double(key.x) * kTileSize, double(key.y) * kTileSize);
}

QString tileUrl(const QString &urlTemplate, const TileKey &key)
{
    QString url = urlTemplate;
    // Each occurrence is replaced; a template without placeholders comes back unchanged.
    url.replace(QLatin1String("{z}"), QString::number(key.z));
    url.replace(QLatin1String("{x}"), QString::number(key.x));
    url.replace(QLatin1String("{y}"), QString::number(key.y));
    return url;
}

} // namespace ui::maptiles
