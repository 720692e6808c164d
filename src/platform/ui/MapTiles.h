#pragma once

#include <QPointF>
#include <QString>

namespace ui {

// The web-map tiling: the Web Mercator world drawn as 2^z by 2^z square
// tiles of 256 pixels at zoom z, x from the antimeridian eastwards, y from
// the north edge southwards.
namespace maptiles {

inline constexpr int kTileSize = 256;
// Web Mercator stops short of the poles, where the square world ends.
inline constexpr double kMaxLatitude = 85.0511287798066;

struct TileKey
{
    int z = 0;
    int x = 0;
    int y = 0;

    bool operator==(const TileKey &) const = default;
};

// Width (and height) of the whole world at `zoom`, in pixels.
double worldSize(int zoom);
// The pixel of a coordinate within the world at `zoom`; latitudes beyond
// kMaxLatitude are taken at the edge.
QPointF worldPixel(double latitude, double longitude, int zoom);
// The coordinate at a world pixel.
void coordinateAt(const QPointF &pixel, int zoom, double *latitude, double *longitude);
// The tile holding a coordinate, and the coordinate's pixel inside it.
TileKey tileAt(double latitude, double longitude, int zoom);
QPointF pixelInTile(double latitude, double longitude, int zoom);
// "{z}", "{x}" and "{y}" of the template replaced by the tile's numbers.
QString tileUrl(const QString &urlTemplate, const TileKey &key);

} // namespace maptiles
} // namespace ui
