#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QVideoFrame>

namespace platform {

// The part `source` of `frame` (in frame pixels) written over `picture`
// (RGB32) at its size, each pixel's brightness taken from the frame pixel
// under its centre and its colour from that of every second pixel and row,
// read straight from the mapped planes: what a live preview paints, made
// once per frame at the size it is painted, into one picture it keeps
// rather than a new megabyte or more per frame. Reads the formats lumaOf
// reads directly and the RGB ones. Never goes through
// QVideoFrame::toImage(), which brings up a GPU stack (a software one on
// most desktops) and keeps a full-size RGB copy inside the frame. False,
// the picture untouched, for another format or a frame that cannot be
// mapped.
bool paintPicture(const QVideoFrame &frame, const QRectF &source, QImage &picture);

// One row of such a picture: pixel x has the luma lumaRow[lumaAt[x]] and
// the colour us[x / 2], vs[x / 2], of that range. Eight pixels at a time
// with the machine's vector instructions where it has them (SSE2), the rest
// one at a time.
void convertPictureRow(const uchar *lumaRow, const int *lumaAt, const uchar *us, const uchar *vs,
                       QRgb *out, int count, QVideoFrameFormat::ColorRange range);
// The same row one pixel at a time throughout: what the vector path must give.
void convertPictureRowPlain(const uchar *lumaRow, const int *lumaAt, const uchar *us,
                            const uchar *vs, QRgb *out, int count,
                            QVideoFrameFormat::ColorRange range);

} // namespace platform
