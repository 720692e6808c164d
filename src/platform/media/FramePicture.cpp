#include "FramePicture.h"

#include "LumaFrame.h"

#include <QPainter>
#include <QScopeGuard>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// BT.601 in 6-bit fixed point: a pixel's terms then fit 16-bit lanes, eight
// pixels to a register, and a lane that overflows saturates to a value that
// is clamped to 255 anyway. A camera's frames are video range unless they
// say otherwise; ours from picture files are full range.
struct YuvToRgb
{
    int yScale, yOffset, rv, gu, gv, bu;

    static YuvToRgb of(QVideoFrameFormat::ColorRange range)
    {
        if (range == QVideoFrameFormat::ColorRange_Full)
            return {64, 0, 90, 22, 46, 113};
        return {75, 16, 102, 25, 52, 129};
    }

    // The same sums as the vector path, so both give the same pixels.
    QRgb operator()(int y, int u, int v) const
    {
        const int luma = (y - yOffset) * yScale + 32;
        u -= 128;
        v -= 128;
        const auto clamp = [](int value) { return std::clamp(value >> 6, 0, 255); };
        return qRgb(clamp(luma + rv * v), clamp(luma - gu * u - gv * v), clamp(luma + bu * u));
    }
};

// Pixels `from` to `count` of a picture row, one at a time.
void convertPlain(const uchar *lumaRow, const int *lumaAt, const uchar *us, const uchar *vs,
                  QRgb *out, int from, int count, const YuvToRgb &k)
{
    for (int x = from; x < count; ++x)
        out[x] = k(lumaRow[lumaAt[x]], us[x / 2], vs[x / 2]);
}

} // namespace

void convertPictureRow(const uchar *lumaRow, const int *lumaAt, const uchar *us, const uchar *vs,
                       QRgb *out, int count, QVideoFrameFormat::ColorRange range)
{
    const YuvToRgb k = YuvToRgb::of(range);
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i yOffset = _mm_set1_epi16(short(k.yOffset));
    const __m128i yScale = _mm_set1_epi16(short(k.yScale));
    const __m128i half = _mm_set1_epi16(32);
    const __m128i centre = _mm_set1_epi16(128);
    const __m128i rv = _mm_set1_epi16(short(k.rv));
    const __m128i gu = _mm_set1_epi16(short(k.gu));
    const __m128i gv = _mm_set1_epi16(short(k.gv));
    const __m128i bu = _mm_set1_epi16(short(k.bu));
    const __m128i opaque = _mm_set1_epi8(char(0xff));
    // Four chroma samples, each widened to the two pixels it serves.
    const auto chroma = [zero, centre](const uchar *bytes) {
        int four;
        std::memcpy(&four, bytes, sizeof four);
        const __m128i packed = _mm_cvtsi32_si128(four);
        return _mm_sub_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(packed, packed), zero), centre);
    };
    for (; x + 8 <= count; x += 8) {
        // The samples go straight into the lanes: no row of them is stored.
        const int *at = lumaAt + x;
        __m128i luma = _mm_cvtsi32_si128(lumaRow[at[0]]);
        luma = _mm_insert_epi16(luma, lumaRow[at[1]], 1);
        luma = _mm_insert_epi16(luma, lumaRow[at[2]], 2);
        luma = _mm_insert_epi16(luma, lumaRow[at[3]], 3);
        luma = _mm_insert_epi16(luma, lumaRow[at[4]], 4);
        luma = _mm_insert_epi16(luma, lumaRow[at[5]], 5);
        luma = _mm_insert_epi16(luma, lumaRow[at[6]], 6);
        luma = _mm_insert_epi16(luma, lumaRow[at[7]], 7);
        luma = _mm_adds_epi16(_mm_mullo_epi16(_mm_sub_epi16(luma, yOffset), yScale), half);
        const __m128i u = chroma(us + x / 2);
        const __m128i v = chroma(vs + x / 2);
        __m128i r = _mm_adds_epi16(luma, _mm_mullo_epi16(v, rv));
        __m128i g =
            _mm_subs_epi16(_mm_subs_epi16(luma, _mm_mullo_epi16(u, gu)), _mm_mullo_epi16(v, gv));
        __m128i b = _mm_adds_epi16(luma, _mm_mullo_epi16(u, bu));
        r = _mm_packus_epi16(_mm_srai_epi16(r, 6), zero);
        g = _mm_packus_epi16(_mm_srai_epi16(g, 6), zero);
        b = _mm_packus_epi16(_mm_srai_epi16(b, 6), zero);
        // Memory order of a QRgb on this machine: blue, green, red, alpha.
        const __m128i bg = _mm_unpacklo_epi8(b, g);
        const __m128i ra = _mm_unpacklo_epi8(r, opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x + 4), _mm_unpackhi_epi16(bg, ra));
    }
#endif
    convertPlain(lumaRow, lumaAt, us, vs, out, x, count, k);
}

void convertPictureRowPlain(const uchar *lumaRow, const int *lumaAt, const uchar *us,
                            const uchar *vs, QRgb *out, int count,
                            QVideoFrameFormat::ColorRange range)
{
    convertPlain(lumaRow, lumaAt, us, vs, out, 0, count, YuvToRgb::of(range));
}

namespace {

// Which frame column or row every picture column or row shows.
std::vector<int> samplePositions(qreal start, qreal length, int count, int limit)
{
    std::vector<int> positions(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        positions[size_t(i)] = std::clamp(int(start + (i + 0.5) * length / count), 0, limit - 1);
    return positions;
}

// Where one kind of sample (Y, U or V) lies in a frame: in `plane`, the
// sample of column c at byte (c, or c / 2 with `pairs`) * step + at of its
// row; with `halfRows`, frame row r's sample in plane row r / 2 (4:2:0).
struct SampleLayout
{
    int plane = 0;
    int step = 1;
    int at = 0;
    bool pairs = false;
    bool halfRows = false;
};

struct PictureLayout
{
    SampleLayout y, u, v;
    bool grey = false;
    // Per plane: the rows and bytes per row it must hold; 0 rows: unused.
    std::pair<int, qsizetype> sizes[3] = {};
};

bool layoutOf(QVideoFrameFormat::PixelFormat format, int width, int height, PictureLayout &layout)
{
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    switch (format) {
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY: {
        // Y0 U Y1 V, or U Y0 V Y1: every pair of pixels shares its U and V.
        const bool yFirst = format == QVideoFrameFormat::Format_YUYV;
        layout.y = {0, 2, yFirst ? 0 : 1};
        layout.u = {0, 4, yFirst ? 1 : 0, true};
        layout.v = {0, 4, yFirst ? 3 : 2, true};
        layout.sizes[0] = {height, 4 * qsizetype(chromaWidth)};
        return true;
    }
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
        const int uAt = format == QVideoFrameFormat::Format_NV12 ? 0 : 1;
        layout.y = {0, 1, 0};
        layout.u = {1, 2, uAt, true, true};
        layout.v = {1, 2, 1 - uAt, true, true};
        layout.sizes[0] = {height, width};
        layout.sizes[1] = {chromaHeight, 2 * qsizetype(chromaWidth)};
        return true;
    }
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12: {
        // I420 keeps U then V; YV12 V then U.
        const int uPlane = format == QVideoFrameFormat::Format_YUV420P ? 1 : 2;
        layout.y = {0, 1, 0};
        layout.u = {uPlane, 1, 0, true, true};
        layout.v = {3 - uPlane, 1, 0, true, true};
        layout.sizes[0] = {height, width};
        layout.sizes[1] = {chromaHeight, chromaWidth};
        layout.sizes[2] = {chromaHeight, chromaWidth};
        return true;
    }
    case QVideoFrameFormat::Format_Y8:
        layout.y = {0, 1, 0};
        layout.grey = true;
        layout.sizes[0] = {height, width};
        return true;
    case QVideoFrameFormat::Format_Y16:
        // 16-bit grey in the machine's byte order: its high byte is the 8-bit value.
        layout.y = {0, 2, Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 1 : 0};
        layout.grey = true;
        layout.sizes[0] = {height, 2 * qsizetype(width)};
        return true;
    default:
        return false;
    }
}

// The mapped planes hold the rows and bytes per row the layout reads.
bool planesHold(const QVideoFrame &frame, const PictureLayout &layout)
{
    for (int plane = 0; plane < 3; ++plane) {
        const auto [rows, rowBytes] = layout.sizes[plane];
        if (rows == 0)
            continue;
        const qsizetype stride = frame.bytesPerLine(plane);
        if (!frame.bits(plane) || stride < rowBytes ||
            frame.mappedBytes(plane) < qsizetype(rows - 1) * stride + rowBytes)
            return false;
    }
    return true;
}

// One sample's byte offsets within its row, for every picture column.
std::vector<int> sampleOffsets(const SampleLayout &sample, const std::vector<int> &columns)
{
    std::vector<int> offsets(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        offsets[i] = (sample.pairs ? columns[i] / 2 : columns[i]) * sample.step + sample.at;
    return offsets;
}

const uchar *sampleRow(const QVideoFrame &frame, const SampleLayout &sample, int row)
{
    return frame.bits(sample.plane) +
           qsizetype(sample.halfRows ? row / 2 : row) * frame.bytesPerLine(sample.plane);
}

void gatherSamples(const uchar *row, const std::vector<int> &offsets, uchar *out)
{
    const size_t count = offsets.size();
    for (size_t i = 0; i < count; ++i)
        out[i] = row[offsets[i]];
}

} // namespace

bool paintPicture(const QVideoFrame &input, const QRectF &source, QImage &picture)
{
    const QSize size = picture.size();
    if (!input.isValid() || size.isEmpty() || source.isEmpty() ||
        picture.format() != QImage::Format_RGB32)
        return false;
    const QVideoFrameFormat::PixelFormat format = input.pixelFormat();
    const int width = input.width();
    const int height = input.height();
    if (width <= 0 || height <= 0 || !mapsSafely(format, height))
        return false;
    const bool yuv = hasDirectLuma(format);
    const QImage::Format rgbFormat = QVideoFrameFormat::imageFormatFromPixelFormat(format);
    if (!yuv && rgbFormat == QImage::Format_Invalid)
        return false;
    QVideoFrame frame(input);
    if (!frame.map(QVideoFrame::ReadOnly))
        return false;
    const auto unmap = qScopeGuard([&frame] { frame.unmap(); });

    if (!yuv) {
        if (frame.mappedBytes(0) < qsizetype(height) * frame.bytesPerLine(0))
            return false;
        const QImage mapped(frame.bits(0), width, height, frame.bytesPerLine(0), rgbFormat);
        QPainter painter(&picture);
        painter.drawImage(QRectF(QPointF(), QSizeF(size)), mapped, source);
        return true;
    }

    PictureLayout layout;
    if (!layoutOf(format, width, height, layout) || !planesHold(frame, layout))
        return false;
    const std::vector<int> xs = samplePositions(source.left(), source.width(), size.width(), width);
    const std::vector<int> ys =
        samplePositions(source.top(), source.height(), size.height(), height);
    // Colour is taken at half the picture's resolution, as a camera gives it:
    // once for every two pixels of a row and every two rows.
    std::vector<int> pairColumns;
    for (size_t x = 0; x < xs.size(); x += 2)
        pairColumns.push_back(xs[x]);
    const std::vector<int> yAt = sampleOffsets(layout.y, xs);
    const std::vector<int> uAt = sampleOffsets(layout.u, pairColumns);
    const std::vector<int> vAt = sampleOffsets(layout.v, pairColumns);
    const QVideoFrameFormat::ColorRange range = frame.surfaceFormat().colorRange();
    const size_t columns = size_t(size.width());
    // The colour samples of a pair of picture rows.
    std::vector<uchar> us(pairColumns.size());
    std::vector<uchar> vs(pairColumns.size());
    int chromaOfRows = -1; // the pair of picture rows `us` and `vs` were gathered for
    uchar *bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    for (int y = 0; y < size.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(bits + y * stride);
        const int row = ys[size_t(y)];
        // A frame smaller than the picture shows some of its rows twice.
        if (y > 0 && row == ys[size_t(y - 1)]) {
            std::memcpy(out, bits + (y - 1) * stride, columns * sizeof(QRgb));
            continue;
        }
        const uchar *lumaRow = sampleRow(frame, layout.y, row);
        if (layout.grey) {
            for (size_t x = 0; x < columns; ++x) {
                const int grey = lumaRow[yAt[x]];
                out[x] = qRgb(grey, grey, grey);
            }
            continue;
        }
        if (y / 2 != chromaOfRows) {
            chromaOfRows = y / 2;
            const int chromaRow = ys[size_t(y - y % 2)];
            gatherSamples(sampleRow(frame, layout.u, chromaRow), uAt, us.data());
            gatherSamples(sampleRow(frame, layout.v, chromaRow), vAt, vs.data());
        }
        convertPictureRow(lumaRow, yAt.data(), us.data(), vs.data(), out, size.width(), range);
    }
    return true;
}

} // namespace platform
