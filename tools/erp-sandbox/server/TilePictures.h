#pragma once

#include <QByteArray>
#include <QString>

// Plain map tiles for a demo run: a light square with a grid and the tile's
// zoom, x and y written on it, made when asked ("GET /tiles/{z}/{x}/{y}.png").
namespace TilePictures {

inline constexpr int kSize = 256;

// "/tiles/z/x/y.png" with x and y inside the world at zoom z (0..22); empty
// for anything else.
QByteArray tilePng(const QString &path);

} // namespace TilePictures
