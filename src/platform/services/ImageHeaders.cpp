#include "ImageHeaders.h"

#include <algorithm>
#include <climits>

namespace platform {

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n");

quint32 headerByte(const QByteArray &bytes, qsizetype at)
{
    return quint8(bytes[at]);
}

quint32 bigEndian16At(const QByteArray &bytes, qsizetype at)
{
    return headerByte(bytes, at) << 8 | headerByte(bytes, at + 1);
}

quint32 bigEndian32At(const QByteArray &bytes, qsizetype at)
{
    return bigEndian16At(bytes, at) << 16 | bigEndian16At(bytes, at + 2);
}

quint32 littleEndian16At(const QByteArray &bytes, qsizetype at)
{
    return headerByte(bytes, at) | headerByte(bytes, at + 1) << 8;
}

quint32 littleEndian32At(const QByteArray &bytes, qsizetype at)
{
    return littleEndian16At(bytes, at) | littleEndian16At(bytes, at + 2) << 16;
}

// Every chunk of the PNG at `start`, up to its end chunk, lies within the
// bytes. What follows the end chunk is never read.
bool pngChunksFit(const QByteArray &bytes, qsizetype start)
{
    qsizetype at = start + kPngSignature.size();
    while (true) {
        // Length, type and, after the data, a checksum.
        if (bytes.size() - at < 12)
            return false;
        const qint64 length = bigEndian32At(bytes, at);
        if (length > bytes.size() - at - 12)
            return false;
        if (bytes.mid(at + 4, 4) == "IEND")
            return true;
        at += 12 + length;
    }
}

QSize pngSize(const QByteArray &bytes, qsizetype start)
{
    // The header chunk comes first: its width and height open its data.
    if (bytes.size() - start < 24 || bytes.mid(start + 12, 4) != "IHDR")
        return {};
    return QSize(int(std::min<quint32>(bigEndian32At(bytes, start + 16), INT_MAX)),
                 int(std::min<quint32>(bigEndian32At(bytes, start + 20), INT_MAX)));
}

bool jpegScaledWhileDecoding(const QByteArray &bytes)
{
    quint32 frame = 0;
    quint32 components = 0;
    qsizetype at = 2;
    while (bytes.size() - at >= 4) {
        if (headerByte(bytes, at) != 0xFF)
            return false;
        const quint32 marker = headerByte(bytes, at + 1);
        at += 2;
        // Fill bytes, restart markers and TEM stand alone.
        if (marker == 0xFF) {
            --at;
            continue;
        }
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (marker == 0xD9)
            return false;
        const qsizetype length = bigEndian16At(bytes, at);
        if (length < 2 || length > bytes.size() - at)
            return false;
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && frame == 0) {
            if (length < 8)
                return false;
            frame = marker;
            components = headerByte(bytes, at + 7);
        }
        if (marker == 0xDA) {
            // The decoder keeps every coefficient when the first scan does
            // not carry every colour, or more scans refine the first.
            const quint32 inScan = length > 2 ? headerByte(bytes, at + 2) : 0;
            return (frame == 0xC0 || frame == 0xC1) && (components == 1 || components == 3) &&
                   inScan == components;
        }
        at += length;
    }
    return false;
}

// A GIF decoder lays out its screen, or the first frame's reach when that is
// larger or the screen is "ridiculous" by its own reckoning, while its size
// is guessed by other rules: a header that claims a screen of 1200 x 5000
// with a frame one pixel high reports 1200 x 1.
QSize gifExtent(const QByteArray &bytes)
{
    if (bytes.size() < 13)
        return {};
    const QSize screen(int(littleEndian16At(bytes, 6)), int(littleEndian16At(bytes, 8)));
    const quint32 flags = headerByte(bytes, 10);
    qsizetype at = 13;
    if (flags & 0x80)
        at += 3 * (qsizetype(2) << (flags & 7));
    while (at < bytes.size()) {
        const quint32 block = headerByte(bytes, at);
        if (block == 0x21) {
            // An extension: its label, then blocks of data up to an empty one.
            at += 2;
            while (at < bytes.size()) {
                const qsizetype length = headerByte(bytes, at);
                at += 1 + length;
                if (length == 0)
                    break;
            }
            continue;
        }
        if (block != 0x2C || bytes.size() - at < 10)
            break;
        const QSize reach(int(littleEndian16At(bytes, at + 1) + littleEndian16At(bytes, at + 5)),
                          int(littleEndian16At(bytes, at + 3) + littleEndian16At(bytes, at + 7)));
        return screen.expandedTo(reach);
    }
    return screen;
}

// An icon's directory gives sizes of at most 256, but an icon stored as a
// PNG is decoded at the PNG's own size, and by the PNG decoder.
ImageHeaders icoHeaders(const QByteArray &bytes)
{
    ImageHeaders headers;
    const qsizetype count = bytes.size() >= 6 ? littleEndian16At(bytes, 4) : 0;
    for (qsizetype i = 0; i < count && bytes.size() >= 6 + 16 * (i + 1); ++i) {
        const qint64 offset = littleEndian32At(bytes, 6 + 16 * i + 12);
        if (offset > bytes.size() - kPngSignature.size() ||
            bytes.mid(offset, kPngSignature.size()) != kPngSignature)
            continue;
        headers.broken = headers.broken || !pngChunksFit(bytes, offset);
        headers.extent = headers.extent.expandedTo(pngSize(bytes, offset));
    }
    return headers;
}

} // namespace

ImageHeaders ImageHeaders::read(const QByteArray &bytes)
{
    if (bytes.startsWith(kPngSignature))
        return {!pngChunksFit(bytes, 0), {}, false};
    if (bytes.startsWith("\xFF\xD8"))
        return {false, {}, jpegScaledWhileDecoding(bytes)};
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return {false, gifExtent(bytes), false};
    // Icons and cursors: reserved 0, type 1 or 2.
    if (bytes.startsWith(QByteArray("\0\0\1\0", 4)) || bytes.startsWith(QByteArray("\0\0\2\0", 4)))
        return icoHeaders(bytes);
    return {};
}

} // namespace platform
