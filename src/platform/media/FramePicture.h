#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QVideoFrame>

namespace platform {

// The part `source` of `frame` (in frame pixels) as an RGB picture of
// `size`, each pixel taken from the nearest frame pixel, read straight from
// the mapped planes: what a live preview paints, made at the size it is
// painted. Reads the formats lumaOf reads directly and the RGB ones. Never
// goes through QVideoFrame::toImage(), which brings up a GPU stack (a
// software one on most desktops) and keeps a full-size RGB copy inside the
// frame. Null for another format or a frame that cannot be mapped.
QImage scaledPicture(const QVideoFrame &frame, const QRectF &source, const QSize &size);

} // namespace platform
