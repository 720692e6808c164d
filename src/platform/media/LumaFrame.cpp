#include "LumaFrame.h"

#include <QImage>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Holds a frame mapped for as long as a LumaFrame reads its bytes.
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
    const QVideoFrame &frame() const { return m_frame; }

private:
    QVideoFrame m_frame;
    bool m_mapped = false;
};

// Planar and semi-planar formats start with the whole Y plane: read in place.
LumaFrame sharedLuma(const std::shared_ptr<MappedFrame> &mapped, int width, int height)
{
    const QVideoFrame &frame = mapped->frame();
    const int stride = frame.bytesPerLine(0);
    const qsizetype bytes = qsizetype(height - 1) * stride + width;
    if (!frame.bits(0) || stride < width || frame.mappedBytes(0) < bytes)
        return {};
    LumaFrame luma;
    luma.data = QByteArray::fromRawData(reinterpret_cast<const char *>(frame.bits(0)), bytes);
    luma.width = width;
    luma.height = height;
    luma.stride = stride;
    luma.keepAlive = mapped;
    return luma;
}

// One byte of every 16-bit pair, the low or the high one, into `out`.
void pickBytes(const uchar *in, uchar *out, int count, bool highByte)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i low = _mm_set1_epi16(0x00ff);
    for (; x + 16 <= count; x += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 2 * x));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 2 * x + 16));
        a = highByte ? _mm_srli_epi16(a, 8) : _mm_and_si128(a, low);
        b = highByte ? _mm_srli_epi16(b, 8) : _mm_and_si128(b, low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(a, b));
    }
#endif
    for (; x < count; ++x)
        out[x] = in[2 * x + (highByte ? 1 : 0)];
}

// Packed formats (YUYV, UYVY) and 16-bit grey: ZXing 1.4 ignores the pixel
// stride of a grey image in its binarizers, so these are copied out, one
// byte of every two.
LumaFrame pickedLuma(const QVideoFrame &frame, int width, int height, bool highByte)
{
    const int stride = frame.bytesPerLine(0);
    const qsizetype rowBytes = 2 * qsizetype(width);
    if (!frame.bits(0) || stride < rowBytes ||
        frame.mappedBytes(0) < qsizetype(height - 1) * stride + rowBytes)
        return {};
    LumaFrame luma;
    luma.data = QByteArray(qsizetype(width) * height, Qt::Uninitialized);
    luma.width = width;
    luma.height = height;
    luma.stride = width;
    auto *out = reinterpret_cast<uchar *>(luma.data.data());
    for (int y = 0; y < height; ++y)
        pickBytes(frame.bits(0) + qsizetype(y) * stride, out + qsizetype(y) * width, width,
                  highByte);
    return luma;
}

// RGB formats: the mapped picture turned grey. Anything else goes through
// toImage(), which costs a GPU stack and a full-size copy kept in the frame;
// no camera of ours gives such frames.
QImage greyOf(const QVideoFrame &frame)
{
    const QImage::Format format =
        QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    if (format == QImage::Format_Invalid)
        return frame.toImage().convertToFormat(QImage::Format_Grayscale8);
    MappedFrame mapped(frame);
    const QVideoFrame &bits = mapped.frame();
    if (!mapped.isMapped() || !bits.bits(0) ||
        bits.mappedBytes(0) < qsizetype(bits.height()) * bits.bytesPerLine(0))
        return {};
    return QImage(bits.bits(0), bits.width(), bits.height(), bits.bytesPerLine(0), format)
        .convertToFormat(QImage::Format_Grayscale8);
}

LumaFrame convertedLuma(const QVideoFrame &frame)
{
    const QImage grey = greyOf(frame);
    if (grey.isNull())
        return {};
    LumaFrame luma;
    luma.data = QByteArray(reinterpret_cast<const char *>(grey.constBits()),
                           qsizetype(grey.height() - 1) * grey.bytesPerLine() + grey.width());
    luma.width = grey.width();
    luma.height = grey.height();
    luma.stride = int(grey.bytesPerLine());
    return luma;
}

} // namespace

bool LumaFrame::isConsistent() const
{
    return !isNull() && stride >= width && data.size() >= qsizetype(height - 1) * stride + width;
}

bool hasDirectLuma(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_Y8:
    case QVideoFrameFormat::Format_Y16:
        return true;
    default:
        return false;
    }
}

bool mapsSafely(QVideoFrameFormat::PixelFormat format, int height)
{
    const bool planar420 =
        format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12;
    return !planar420 || height >= 2;
}

LumaFrame lumaOf(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return {};
    const int width = frame.width();
    const int height = frame.height();
    if (width <= 0 || height <= 0)
        return {};
    if (!hasDirectLuma(frame.pixelFormat()))
        return convertedLuma(frame);
    // Such a frame holds no code anyway.
    if (!mapsSafely(frame.pixelFormat(), height))
        return {};
    auto mapped = std::make_shared<MappedFrame>(frame);
    if (!mapped->isMapped())
        return {};
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUYV:
        return pickedLuma(mapped->frame(), width, height, false);
    case QVideoFrameFormat::Format_UYVY:
        return pickedLuma(mapped->frame(), width, height, true);
    case QVideoFrameFormat::Format_Y16:
        // 16-bit grey in the machine's byte order: its high byte is the 8-bit value.
        return pickedLuma(mapped->frame(), width, height, Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    default:
        return sharedLuma(mapped, width, height);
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
