#include "LumaFrame.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Unmaps on every way out.
class MappedFrame
{
public:
    explicit MappedFrame(const QVideoFrame &frame) : m_frame(frame)
    {
        m_mapped = m_frame.map(QVideoFrame::ReadOnly);
    }
    ~MappedFrame()
    {
        if (m_mapped)
            m_frame.unmap();
    }
    bool isMapped() const { return m_mapped; }
    QVideoFrame &frame() { return m_frame; }

private:
    QVideoFrame m_frame;
    bool m_mapped = false;
};

// True when plane 0 holds `height` rows of at least `rowBytes` bytes.
bool holdsRows(const QVideoFrame &frame, int rowBytes, int height)
{
    const int stride = frame.bytesPerLine(0);
    return frame.bits(0) && stride >= rowBytes &&
           qint64(frame.mappedBytes(0)) >= qint64(height - 1) * stride + rowBytes;
}

// Planar and semi-planar formats start with the whole Y plane: one copy of
// it, stride kept.
LumaFrame copyLumaPlane(const QVideoFrame &frame, int width, int height)
{
    if (!holdsRows(frame, width, height))
        return {};
    const int stride = frame.bytesPerLine(0);
    LumaFrame luma{QByteArray(reinterpret_cast<const char *>(frame.bits(0)),
                              qsizetype(height - 1) * stride + width),
                   width, height, stride};
    return luma;
}

// Packed 4:2:2: every other byte is a Y sample, starting at `offset`.
LumaFrame packedLuma(const QVideoFrame &frame, int width, int height, int offset)
{
    if (!holdsRows(frame, 2 * width - 1 + offset, height))
        return {};
    const int stride = frame.bytesPerLine(0);
    LumaFrame luma{QByteArray(qsizetype(width) * height, Qt::Uninitialized), width, height, width};
    auto *out = reinterpret_cast<uchar *>(luma.data.data());
    for (int y = 0; y < height; ++y) {
        const uchar *in = frame.bits(0) + qsizetype(y) * stride + offset;
        uchar *row = out + qsizetype(y) * width;
        for (int x = 0; x < width; ++x)
            row[x] = in[2 * x];
    }
    return luma;
}

// 16-bit grey in native byte order: the high byte is the 8-bit value.
LumaFrame wideLuma(const QVideoFrame &frame, int width, int height)
{
    if (!holdsRows(frame, 2 * width, height))
        return {};
    const int stride = frame.bytesPerLine(0);
    LumaFrame luma{QByteArray(qsizetype(width) * height, Qt::Uninitialized), width, height, width};
    auto *out = reinterpret_cast<uchar *>(luma.data.data());
    for (int y = 0; y < height; ++y) {
        const uchar *in = frame.bits(0) + qsizetype(y) * stride;
        uchar *row = out + qsizetype(y) * width;
        for (int x = 0; x < width; ++x) {
            quint16 sample;
            std::memcpy(&sample, in + 2 * x, sizeof sample);
            row[x] = uchar(sample >> 8);
        }
    }
    return luma;
}

LumaFrame convertedLuma(const QVideoFrame &frame)
{
    const QImage grey = frame.toImage().convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return {};
    return LumaFrame{QByteArray(reinterpret_cast<const char *>(grey.constBits()),
                                qsizetype(grey.height() - 1) * grey.bytesPerLine() + grey.width()),
                     grey.width(), grey.height(), int(grey.bytesPerLine())};
}

} // namespace

LumaFrame lumaOf(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return {};
    const int width = frame.width();
    const int height = frame.height();
    if (width <= 0 || height <= 0)
        return {};
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_Y8:
    case QVideoFrameFormat::Format_Y16:
        break;
    default:
        return convertedLuma(frame);
    }
    // Trap: Qt 6.4 divides by zero (SIGFPE) mapping a 4:2:0 planar frame
    // one row high. Such a frame holds no code anyway.
    const bool planar420 = frame.pixelFormat() == QVideoFrameFormat::Format_YUV420P ||
                           frame.pixelFormat() == QVideoFrameFormat::Format_YV12;
    if (planar420 && height < 2)
        return {};
    MappedFrame mapped(frame);
    if (!mapped.isMapped())
        return {};
    const QVideoFrame &bits = mapped.frame();
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUYV:
        return packedLuma(bits, width, height, 0);
    case QVideoFrameFormat::Format_UYVY:
        return packedLuma(bits, width, height, 1);
    case QVideoFrameFormat::Format_Y16:
        return wideLuma(bits, width, height);
    default:
        return copyLumaPlane(bits, width, height);
    }
}

double brightnessOf(const LumaFrame &luma)
{
    if (luma.isNull())
        return 0;
    // A grid of about 64 x 36 samples is plenty for a mean and costs nothing.
    const int stepX = std::max(1, luma.width / 64);
    const int stepY = std::max(1, luma.height / 36);
    qint64 sum = 0;
    qint64 count = 0;
    for (int y = stepY / 2; y < luma.height; y += stepY) {
        const uchar *row = luma.row(y);
        for (int x = stepX / 2; x < luma.width; x += stepX) {
            sum += row[x];
            ++count;
        }
    }
    const double mean = double(sum) / double(count);
    // On the scale of a camera's exposure brightness: one step per doubling
    // of light, 0 at a mean grey of 40, where a printed code starts to be
    // hard to read without the torch.
    return std::log2((mean + 1.0) / 41.0);
}

} // namespace platform
