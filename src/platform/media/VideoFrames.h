#pragma once

#include <QImage>
#include <QVideoFrame>

namespace platform {

// `image` as a video frame of `format`: the YUV formats lumaOf reads
// directly (YUYV, UYVY, NV12, NV21, I420, YV12, Y8, Y16) and any format Qt
// maps a QImage format to (RGB ones). An invalid frame for anything else.
QVideoFrame videoFrameFromImage(const QImage &image, QVideoFrameFormat::PixelFormat format);

} // namespace platform
