#pragma once

#include <QByteArray>
#include <QVideoFrame>

#include <memory>

namespace platform {

// The grey (luma) plane of one camera frame, as the code reader takes it.
// `data` may be a copy or share the frame's own bytes (then `keepAlive` holds
// the frame mapped); either way it stays valid as long as this object lives.
struct LumaFrame
{
    QByteArray data;
    int width = 0;
    int height = 0;
    int stride = 0; // bytes from one row to the next
    std::shared_ptr<const void> keepAlive;

    bool isNull() const { return width <= 0 || height <= 0; }
    const uchar *row(int y) const
    {
        return reinterpret_cast<const uchar *>(data.constData()) + qsizetype(y) * stride;
    }
    // False when `data` is too short for the size and strides it claims.
    bool isConsistent() const;
};

// The luma plane of `frame`. YUYV, UYVY, NV12, NV21, I420, YV12, Y8 and Y16
// are read without a colour conversion (the planar ones in place, without a
// copy); RGB formats from the mapped picture, turned grey; any other format
// goes through QVideoFrame::toImage(). Null for a frame that cannot be mapped.
LumaFrame lumaOf(const QVideoFrame &frame);
// The formats lumaOf reads in place or picks directly, without toImage().
bool hasDirectLuma(QVideoFrameFormat::PixelFormat format);
// Qt 6.4 divides by zero (SIGFPE) mapping a 4:2:0 planar frame one row high.
bool mapsSafely(QVideoFrameFormat::PixelFormat format, int height);

// A brightness value for the torch hint: above 0 on a lit scene, below 0 on
// a dark one, from the mean of a sample of the luma plane.
double brightnessOf(const LumaFrame &luma);

} // namespace platform
