#include "FramePicture.h"

#include "LumaFrame.h"

#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// BT.601 in 16-bit fixed point. A camera's frames are video range unless
// they say otherwise; ours from picture files are full range.
struct YuvToRgb
{
    int yScale, yOffset, rv, gu, gv, bu;

    static YuvToRgb of(QVideoFrameFormat::ColorRange range)
    {
        if (range == QVideoFrameFormat::ColorRange_Full)
            return {65536, 0, 91881, 22554, 46802, 116130};
        return {76309, 16, 104597, 25675, 53279, 132201};
    }

    QRgb operator()(int y, int u, int v) const
    {
        const int luma = (y - yOffset) * yScale + 32768;
        u -= 128;
        v -= 128;
        const auto clamp = [](int value) { return std::clamp(value >> 16, 0, 255); };
        return qRgb(clamp(luma + rv * v), clamp(luma - gu * u - gv * v), clamp(luma + bu * u));
    }
};

// Which frame column or row every picture column or row shows.
std::vector<int> samplePositions(qreal start, qreal length, int count, int limit)
{
    std::vector<int> positions(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        positions[size_t(i)] = std::clamp(int(start + (i + 0.5) * length / count), 0, limit - 1);
    return positions;
}

struct Planes
{
    const uchar *bits[3] = {};
    qsizetype stride[3] = {};
};

// The mapped planes, when each holds the rows and bytes per row it must.
// `rows` and `rowBytes` per plane; a plane of 0 rows is not read.
bool planesOf(const QVideoFrame &frame, std::initializer_list<std::pair<int, qsizetype>> sizes,
              Planes &planes)
{
    int plane = 0;
    for (const auto &[rows, rowBytes] : sizes) {
        const uchar *bits = frame.bits(plane);
        const qsizetype stride = frame.bytesPerLine(plane);
        if (!bits || stride < rowBytes ||
            frame.mappedBytes(plane) < qsizetype(rows - 1) * stride + rowBytes)
            return false;
        planes.bits[plane] = bits;
        planes.stride[plane] = stride;
        ++plane;
    }
    return true;
}

} // namespace

QImage scaledPicture(const QVideoFrame &input, const QRectF &source, const QSize &size)
{
    if (!input.isValid() || size.isEmpty() || source.isEmpty())
        return {};
    const QVideoFrameFormat::PixelFormat format = input.pixelFormat();
    const int width = input.width();
    const int height = input.height();
    if (width <= 0 || height <= 0 || !mapsSafely(format, height))
        return {};
    const bool yuv = hasDirectLuma(format);
    const QImage::Format rgbFormat = QVideoFrameFormat::imageFormatFromPixelFormat(format);
    if (!yuv && rgbFormat == QImage::Format_Invalid)
        return {};
    QVideoFrame frame(input);
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    const auto unmap = qScopeGuard([&frame] { frame.unmap(); });

    QImage picture(size, QImage::Format_RGB32);
    if (!yuv) {
        const QImage mapped(frame.bits(0), width, height, frame.bytesPerLine(0), rgbFormat);
        if (frame.mappedBytes(0) < qsizetype(height) * frame.bytesPerLine(0))
            return {};
        QPainter painter(&picture);
        painter.drawImage(QRectF(QPointF(), QSizeF(size)), mapped, source);
        return picture;
    }

    const std::vector<int> xs = samplePositions(source.left(), source.width(), size.width(), width);
    const std::vector<int> ys =
        samplePositions(source.top(), source.height(), size.height(), height);
    const YuvToRgb rgb = YuvToRgb::of(frame.surfaceFormat().colorRange());
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    Planes planes;
    switch (format) {
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY: {
        if (!planesOf(frame, {{height, 4 * qsizetype(chromaWidth)}}, planes))
            return {};
        // Y0 U Y1 V, or U Y0 V Y1: every pair of pixels shares its U and V.
        const bool yFirst = format == QVideoFrameFormat::Format_YUYV;
        const int yAt = yFirst ? 0 : 1;
        const int uAt = yFirst ? 1 : 0;
        const int vAt = yFirst ? 3 : 2;
        for (int y = 0; y < size.height(); ++y) {
            const uchar *row = planes.bits[0] + ys[size_t(y)] * planes.stride[0];
            auto *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const int column = xs[size_t(x)];
                const uchar *pair = row + 4 * (column / 2);
                out[x] = rgb(row[2 * column + yAt], pair[uAt], pair[vAt]);
            }
        }
        return picture;
    }
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
        if (!planesOf(frame, {{height, width}, {chromaHeight, 2 * qsizetype(chromaWidth)}}, planes))
            return {};
        const int uAt = format == QVideoFrameFormat::Format_NV12 ? 0 : 1;
        for (int y = 0; y < size.height(); ++y) {
            const int row = ys[size_t(y)];
            const uchar *luma = planes.bits[0] + row * planes.stride[0];
            const uchar *chroma = planes.bits[1] + (row / 2) * planes.stride[1];
            auto *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const int column = xs[size_t(x)];
                const uchar *uv = chroma + 2 * (column / 2);
                out[x] = rgb(luma[column], uv[uAt], uv[1 - uAt]);
            }
        }
        return picture;
    }
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12: {
        if (!planesOf(frame,
                      {{height, width}, {chromaHeight, chromaWidth}, {chromaHeight, chromaWidth}},
                      planes))
            return {};
        // I420 keeps U then V; YV12 V then U.
        const int uPlane = format == QVideoFrameFormat::Format_YUV420P ? 1 : 2;
        const int vPlane = 3 - uPlane;
        for (int y = 0; y < size.height(); ++y) {
            const int row = ys[size_t(y)];
            const uchar *luma = planes.bits[0] + row * planes.stride[0];
            const uchar *us = planes.bits[uPlane] + (row / 2) * planes.stride[uPlane];
            const uchar *vs = planes.bits[vPlane] + (row / 2) * planes.stride[vPlane];
            auto *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const int column = xs[size_t(x)];
                out[x] = rgb(luma[column], us[column / 2], vs[column / 2]);
            }
        }
        return picture;
    }
    case QVideoFrameFormat::Format_Y8:
    case QVideoFrameFormat::Format_Y16: {
        const int bytes = format == QVideoFrameFormat::Format_Y8 ? 1 : 2;
        if (!planesOf(frame, {{height, bytes * qsizetype(width)}}, planes))
            return {};
        // 16-bit grey in the machine's byte order: its high byte is the 8-bit value.
        const int at = bytes == 2 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 1 : 0;
        for (int y = 0; y < size.height(); ++y) {
            const uchar *row = planes.bits[0] + ys[size_t(y)] * planes.stride[0];
            auto *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const int grey = row[bytes * xs[size_t(x)] + at];
                out[x] = qRgb(grey, grey, grey);
            }
        }
        return picture;
    }
    default:
        return {};
    }
}

} // namespace platform
