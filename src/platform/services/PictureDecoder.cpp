#include "PictureDecoder.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int kTileSide = 256;
// A sequential JPEG is scaled inside its decoder, so only about the scaled
// picture is ever held. Anything else is decoded whole before it is scaled,
// and Qt may widen it to 32 bits a pixel on the way (a grey PNG of 25
// million pixels took 150 MB); a progressive or CMYK JPEG keeps two bytes a
// colour of every pixel besides: only a few million pixels then, a tall
// phone screenshot.
constexpr qint64 kMaxJpegPixels = 40'000'000;
constexpr qint64 kMaxWholeDecodePixels = 3'000'000;

qint64 areaOf(const QSize &size)
{
    return qint64(size.width()) * size.height();
}

// The picture at `size` scaled down, keeping its shape, to the smallest
// size that covers `shown`; `size` itself when nothing smaller covers it or
// nothing is asked for.
QSize coveringSize(const QSize &size, const QSize &shown)
{
    if (shown.isEmpty())
        return size;
    const QSize covering = size.scaled(shown, Qt::KeepAspectRatioByExpanding);
    return covering.width() < size.width() && covering.height() < size.height() ? covering : size;
}

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

PictureDecoder::PictureDecoder(const QByteArray &bytes, ImageLoader::Kind kind) : m_kind(kind)
{
    // Before any decoder believes a length or a size the file states.
    m_headers = ImageHeaders::read(bytes);
    if (m_headers.broken) {
        m_refusal = QStringLiteral("a broken picture");
        return;
    }
    m_jpeg = bytes.startsWith("\xFF\xD8");
    m_buffer.setData(bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    // From the header alone: nothing is decoded yet.
    m_size = m_reader.size();
    if (m_size.isEmpty()) {
        m_refusal = QStringLiteral("not a picture");
        return;
    }
    m_extent = m_size.expandedTo(m_headers.extent);
    if (kind == ImageLoader::Kind::MapTile && m_extent != QSize(kTileSide, kTileSide)) {
        m_refusal = QStringLiteral("a tile of %1").arg(sizeText(m_extent));
        return;
    }
    constexpr int kSide = NetworkImageLoader::kMaxPictureSide;
    const auto fitsOnScreen = [](const QSize &of) {
        return of.width() <= kSide && of.height() <= kSide;
    };
    if (!fitsOnScreen(m_extent) &&
        areaOf(m_extent) >
            (m_headers.scaledWhileDecoding ? kMaxJpegPixels : kMaxWholeDecodePixels)) {
        m_refusal = QStringLiteral("a picture of %1").arg(sizeText(m_extent));
        return;
    }
    m_kept = fitsOnScreen(m_size) ? m_size : m_size.scaled(kSide, kSide, Qt::KeepAspectRatio);
    m_format = m_reader.imageFormat();
}

qint64 PictureDecoder::cost() const
{
    if (!m_refusal.isEmpty())
        return 0;
    const qint64 kept = areaOf(m_kept) * 4;
    // What is asked for is never larger than what is kept.
    const qint64 made = kept * (m_kept == m_size ? 1 : 2);
    if (m_jpeg) {
        // Decoded at a scale of 1, 1/2, 1/4 or 1/8 that still covers the
        // size kept, then scaled to it; every coefficient of the picture
        // besides, unless its decoder goes scan line by scan line.
        const qint64 decoded = std::min(areaOf(m_extent), 4 * areaOf(m_kept)) * 4;
        const qint64 coefficients = m_headers.scaledWhileDecoding ? 0 : areaOf(m_extent) * 8;
        return decoded + coefficients + made;
    }
    // Decoded whole, in the decoder's own format; one of fewer than 32 bits
    // a pixel is widened to 32 bits, in a copy, before it is scaled.
    const int bits = QImage::toPixelFormat(m_format).bitsPerPixel();
    const qint64 perPixel = std::max(1, bits / 8);
    const qint64 widened = perPixel < 4 ? areaOf(m_extent) * 4 : 0;
    return areaOf(m_extent) * (bits > 0 ? perPixel : 4) + widened + made;
}

NetworkImageLoader::Decoded PictureDecoder::finish(const QSize &shownSize)
{
    if (!m_refusal.isEmpty())
        return {{}, true, {}, m_refusal};
    // Only a JPEG's decoder scales as it decodes; any other decoder would
    // scale a copy of the whole picture in its own depth (two 24 MB copies
    // for a PNG of 16 bits a channel): that is done here, in 8 bits.
    const bool scaledByDecoder = m_jpeg && m_kept != m_size;
    if (scaledByDecoder)
        m_reader.setScaledSize(m_kept);
    QImage picture = m_reader.read();
    if (picture.isNull())
        return {{}, true, {}, QStringLiteral("not a picture")};
    // A header may still disagree with what its decoder made of the rest.
    const QSize expected = scaledByDecoder ? m_kept : m_size;
    if (picture.size() != expected)
        return {{},
                true,
                {},
                QStringLiteral("a picture of %1, not %2")
                    .arg(sizeText(picture.size()), sizeText(expected))};
    const QSize shown =
        m_kind == ImageLoader::Kind::MapTile ? m_kept : coveringSize(m_kept, shownSize);
    // A screen shows 8 bits a channel: deeper pictures take twice the memory
    // for nothing. 64 to 32 bits is converted in place.
    if (picture.depth() > 32 || picture.size() != shown)
        picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
    if (picture.size() != m_kept)
        picture = picture.scaled(m_kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    NetworkImageLoader::Decoded decoded;
    if (m_kept != m_size)
        decoded.stored = picture;
    decoded.whole = shown == m_kept;
    decoded.image = decoded.whole
                        ? picture
                        : picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return decoded;
}

bool PictureDecoder::serves(const QSize &size, bool whole, const QSize &shown)
{
    return whole ||
           (!shown.isEmpty() && size.width() >= shown.width() && size.height() >= shown.height());
}

} // namespace platform
