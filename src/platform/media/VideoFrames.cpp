/*
 * Builds a QVideoFrame of a chosen pixel format from a QImage, for test pictures, demo frames and
 * the picture-file source. For the formats hasDirectLuma accepts, the picture is turned to RGB32
 * and each pixel to full-range YUV through yuvOf. writeYuv then packs those values as the format
 * lays them out: packed, planar or semi-planar. Every other format goes through Qt's own
 * pixel-to-image format mapping and a row-by-row copy. The frame is mapped write-only only while
 * it is written, and a failure at any step yields an invalid frame.
 */
#include "VideoFrames.h"

#include "LumaFrame.h"

#include <cstring>

namespace platform {

namespace {

struct Yuv
{
    uchar y, u, v;
};

// Full-range BT.601, as camera drivers hand out JPEG-style frames. The
// weights of Y add up to 256, so Y needs no clamping.
inline uchar lumaOfRgb(QRgb rgb)
{
    // White (255,255,255) gives (256 × 255 + 128) >> 8 = 255, and black gives 0.
    return uchar((77 * qRed(rgb) + 150 * qGreen(rgb) + 29 * qBlue(rgb) + 128) >> 8);
}

// U and V are offset by 128 and can leave 0..255, so unlike Y they are clamped.
inline Yuv yuvOf(QRgb rgb)
{
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    // Pure blue (0,0,255) gives U = (32640 + 128) >> 8 = 128, then + 128 = 256, which the clamp
    // holds at 255.
    const auto clamp = [](int value) { return uchar(std::min(std::max(value, 0), 255)); };
    return {lumaOfRgb(rgb), clamp(((-43 * r - 85 * g + 128 * b + 128) >> 8) + 128),
            clamp(((128 * r - 107 * g - 21 * b + 128) >> 8) + 128)};
}

// `frame` must already be mapped writable, and `rgb` must be a 32-bit picture of the frame's size,
// because each scanline is read as QRgb.
void writeYuv(const QImage &rgb, QVideoFrame &frame, QVideoFrameFormat::PixelFormat format)
{
    const int width = rgb.width();
    const int height = rgb.height();
    const auto pixel = [&](int x, int y) {
        return yuvOf(reinterpret_cast<const QRgb *>(rgb.constScanLine(y))[x]);
    };
    // Chroma of a 2x2 (or 2x1) block: its top-left sample is close enough
    // for test pictures and demo frames.
    switch (format) {
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY: {
        // The picture-file source makes one such frame per shown picture:
        // rows are walked by pointer.
        const bool yFirst = format == QVideoFrameFormat::Format_YUYV;
        // YUYV packs two pixels into four bytes, Y0 U Y1 V, while UYVY packs them as U Y0 V Y1. On
        // an odd width the last pixel repeats its own luma: at width 5, x = 4 has no partner.
        uchar *bits = frame.bits(0);
        const qsizetype stride = frame.bytesPerLine(0);
        for (int y = 0; y < height; ++y) {
            const auto *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            uchar *out = bits + qsizetype(y) * stride;
            for (int x = 0; x < width; x += 2, out += 4) {
                const Yuv first = yuvOf(in[x]);
                const uchar second = x + 1 < width ? lumaOfRgb(in[x + 1]) : first.y;
                const uchar block[4] = {first.y, first.u, second, first.v};
                const uchar swapped[4] = {first.u, first.y, first.v, second};
                std::memcpy(out, yFirst ? block : swapped, 4);
            }
        }
        return;
    }
    case QVideoFrameFormat::Format_Y16:
        for (int y = 0; y < height; ++y) {
            uchar *row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
            for (int x = 0; x < width; ++x) {
                // Multiplying by 257 stretches 8 bits over 16, so 255 becomes 65535 and 128
                // becomes 32896. The memcpy stores the sample in host byte order.
                const quint16 sample = quint16(pixel(x, y).y * 257);
                std::memcpy(row + 2 * x, &sample, sizeof sample);
            }
        }
        return;
    default:
        break;
    }
    // Planar and semi-planar: the Y plane first.
    for (int y = 0; y < height; ++y) {
        uchar *row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        for (int x = 0; x < width; ++x)
            row[x] = pixel(x, y).y;
    }
    if (format == QVideoFrameFormat::Format_Y8)
        return;
    // The chroma planes are half size, rounded up, so a width of 5 gives 3 columns. The top-left
    // sample of the last block stays in range: at height 5, cy = 2 reads row 4.
    const int chromaHeight = (height + 1) / 2;
    const int chromaWidth = (width + 1) / 2;
    for (int cy = 0; cy < chromaHeight; ++cy) {
        for (int cx = 0; cx < chromaWidth; ++cx) {
            const Yuv sample = pixel(2 * cx, 2 * cy);
            switch (format) {
            case QVideoFrameFormat::Format_NV12:
            case QVideoFrameFormat::Format_NV21: {
                // Plane 1 holds interleaved chroma pairs, UV for NV12 and VU for NV21, two bytes
                // per block.
                uchar *out = frame.bits(1) + qsizetype(cy) * frame.bytesPerLine(1) + 2 * cx;
                const bool uFirst = format == QVideoFrameFormat::Format_NV12;
                out[0] = uFirst ? sample.u : sample.v;
                out[1] = uFirst ? sample.v : sample.u;
                break;
            }
            default: {
                // I420 keeps U then V; YV12 V then U.
                const bool uFirst = format == QVideoFrameFormat::Format_YUV420P;
                // Each of planes 1 and 2 holds one byte per block, at row cy and column cx.
                frame.bits(uFirst ? 1
                                  : 2)[qsizetype(cy) * frame.bytesPerLine(uFirst ? 1 : 2) + cx] =
                    sample.u;
                frame.bits(uFirst ? 2
                                  : 1)[qsizetype(cy) * frame.bytesPerLine(uFirst ? 2 : 1) + cx] =
                    sample.v;
                break;
            }
            }
        }
    }
}

} // namespace

QVideoFrame videoFrameFromImage(const QImage &image, QVideoFrameFormat::PixelFormat format)
{
    // A null picture gives an invalid frame.
    if (image.isNull())
        return {};
    if (hasDirectLuma(format)) {
        QVideoFrameFormat frameFormat(image.size(), format);
        // The samples written below span 0 to 255, as a camera's JPEG-style frames do.
        frameFormat.setColorRange(QVideoFrameFormat::ColorRange_Full);
        QVideoFrame frame(frameFormat);
        // A frame Qt cannot map is handed over unwritten.
        if (!mapsSafely(format, image.height()))
            return frame;
        // A frame that fails to map gives an invalid frame rather than an unwritten one.
        if (!frame.map(QVideoFrame::WriteOnly))
            return {};
        // RGB32 lets writeYuv read every scanline as QRgb, whatever the source picture's format.
        writeYuv(image.convertToFormat(QImage::Format_RGB32), frame, format);
        frame.unmap();
        return frame;
    }
    // Format_Invalid means Qt has no image format for this pixel format, so nothing can be copied.
    const QImage::Format imageFormat = QVideoFrameFormat::imageFormatFromPixelFormat(format);
    if (imageFormat == QImage::Format_Invalid)
        return {};
    const QImage converted = image.convertToFormat(imageFormat);
    QVideoFrame frame(QVideoFrameFormat(image.size(), format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // The row length is capped at the shorter of the two, so that neither the picture's padded
    // rows nor the frame's rows are overrun. Only plane 0 is written.
    const qsizetype rowBytes = std::min<qsizetype>(converted.bytesPerLine(), frame.bytesPerLine(0));
    for (int y = 0; y < converted.height(); ++y)
        std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0),
                    converted.constScanLine(y), size_t(rowBytes));
    frame.unmap();
    return frame;
}

} // namespace platform
