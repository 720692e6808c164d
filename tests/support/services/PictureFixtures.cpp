/*
 * Builds picture files byte by byte, so even a huge image costs only its compressed size. JPEGs of
 * one colour come from hand-written segments, a two-code-table Huffman scheme and one
 * JpegBitWriter per scan; PNGs of one colour come from a hand-written fixed-code Deflate stream
 * wrapped in zlib with Adler-32, in chunks checked by crc32. The other builders start from
 * solidPng or raw headers and plant a size or length field that disagrees with the data.
 */
#include "PictureFixtures.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace picturefixtures {

namespace {

QByteArray bigEndian16(int value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(quint16(value), bytes.data());
    return bytes;
}

QByteArray littleEndian16(int value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(quint16(value), bytes.data());
    return bytes;
}

QByteArray jpegSegment(quint8 marker, const QByteArray &payload)
{
    // The length field counts itself but not the marker: a 65-byte table payload gives 67.
    return QByteArray(1, char(0xFF)) + char(marker) + bigEndian16(int(payload.size()) + 2) +
           payload;
}

// Entropy-coded bits: codes most significant bit first, a 0xFF byte
// followed by a stuffed zero, the last byte padded with ones.
class JpegBitWriter
{
public:
    void put(quint32 value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_byte = quint8((m_byte << 1) | ((value >> i) & 1u));
            if (++m_count == 8)
                flush();
        }
    }
    // The one Huffman table for differences of the average colour: 0 is
    // "0", a size class of 1 to 11 bits is "1" and four bits.
    void averageDifference(int difference)
    {
        // sizeClass is the bit length of the magnitude: 576 gives 10, so 16 + 9 goes in five bits
        // and 576 in ten; -576 would go as -576 + 1023 = 447.
        int sizeClass = 0;
        for (int magnitude = std::abs(difference); magnitude > 0; magnitude >>= 1)
            ++sizeClass;
        if (sizeClass == 0) {
            put(0, 1);
            return;
        }
        // This matches the table solidJpeg writes: one code of length 1 for class 0, then eleven
        // five-bit codes counting up from 16 for classes 1 to 11.
        put(quint32(16 + sizeClass - 1), 5);
        // A negative difference is sent as its ones' complement.
        put(quint32(difference > 0 ? difference : difference + (1 << sizeClass) - 1), sizeClass);
    }
    // The AC table holds one code, "0": end of block.
    void endOfBlock() { put(0, 1); }
    QByteArray finish()
    {
        // Only the last partial byte is padded; should padding make it 0xFF, flush() still stuffs
        // the zero that keeps it from reading as a marker.
        while (m_count != 0)
            put(1, 1);
        return std::exchange(m_out, {});
    }

private:
    void flush()
    {
        m_out.append(char(m_byte));
        if (m_byte == 0xFF)
            m_out.append('\0');
        m_byte = 0;
        m_count = 0;
    }

    QByteArray m_out;
    quint8 m_byte = 0;
    int m_count = 0;
};

QByteArray jpegScanHeader(const QList<int> &components, int spectralEnd)
{
    QByteArray payload(1, char(components.size()));
    for (const int component : components) {
        payload.append(char(component + 1));
        payload.append('\0'); // Huffman tables 0 and 0
    }
    // Spectral selection runs from 0 to spectralEnd: 0 for averages only, 63 for whole blocks;
    // component ids are index + 1, as in the frame header.
    payload.append('\0');
    payload.append(char(spectralEnd));
    payload.append('\0'); // no successive approximation
    return jpegSegment(0xDA, payload);
}

quint32 crc32(const QByteArray &data)
{
    // The reflected CRC-32 that PNG chunks carry; 0u - (crc & 1u) is all ones when the low bit is
    // set, so the polynomial is applied only then.
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A deflate stream of one fixed-code block, written by hand: literals and
// copies are all a picture of one colour needs.
class Deflate
{
public:
    // 3 sent least significant first: a 1 for the last block, then block type 1.
    Deflate() { bits(0b011, 3); } // last block, fixed codes
    void literal(quint8 byte) { symbol(byte); }
    // 3 to 258 bytes from 1 to 32768 bytes back.
    void copy(int length, int distance)
    {
        static constexpr int kLengths[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int kLengthBits[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr int kDistances[] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        // Walks down to the largest base not above length; the rest goes in the extra bits.
        // Example: 258 picks the last entry, symbol 285, no extra bits; 10 picks symbol 264.
        int l = 28;
        while (kLengths[l] > length)
            --l;
        symbol(257 + l);
        bits(quint32(length - kLengths[l]), kLengthBits[l]);
        // Distance codes are plain five-bit numbers. Example: a row of 25 bytes picks code 9, base
        // 25, with 3 extra bits of 0.
        int d = 29;
        while (kDistances[d] > distance)
            --d;
        code(quint32(d), 5);
        bits(quint32(distance - kDistances[d]), d < 4 ? 0 : d / 2 - 1);
    }
    // Copies `count` bytes from `distance` back, in pieces a copy can take.
    void repeat(qint64 count, int distance)
    {
        while (count > 0) {
            // A remainder of 1 or 2 cannot be one copy, so the piece shrinks by 3: 260 goes as 255
            // then 5.
            qint64 piece = std::min<qint64>(count, 258);
            if (count - piece > 0 && count - piece < 3)
                piece -= 3;
            copy(int(piece), distance);
            count -= piece;
        }
    }
    QByteArray finish()
    {
        // 256 ends the block; a part-filled byte is written with zero high bits.
        symbol(256);
        if (m_count > 0)
            m_out.append(char(m_pending));
        return m_out;
    }

private:
    // Extra bits go least significant first; codes most significant first.
    void bits(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_pending |= ((value >> i) & 1u) << m_count;
            if (++m_count == 8) {
                m_out.append(char(m_pending));
                m_pending = 0;
                m_count = 0;
            }
        }
    }
    void code(quint32 value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bits((value >> i) & 1u, 1);
    }
    void symbol(int value)
    {
        // The fixed code: 8 bits for 0 to 143, 9 for 144 to 255, 7 for 256 to 279, 8 above.
        if (value < 144)
            code(quint32(0x30 + value), 8);
        else if (value < 256)
            code(quint32(0x190 + value - 144), 9);
        else if (value < 280)
            code(quint32(value - 256), 7);
        else
            code(quint32(0xc0 + value - 280), 8);
    }

    QByteArray m_out;
    quint32 m_pending = 0;
    int m_count = 0;
};

} // namespace

QByteArray solidJpeg(const QSize &size, const QList<int> &levels, JpegLayout layout)
{
    const int count = int(levels.size());
    // Four levels get the Adobe segment, any other count a JFIF segment with a 1 by 1 density and
    // no thumbnail.
    QByteArray out("\xFF\xD8");
    if (count == 4) {
        // Adobe's marker with transform 0: the four components are CMYK.
        QByteArray adobe("Adobe");
        adobe.append(bigEndian16(100));
        adobe.append(QByteArray(5, '\0'));
        out += jpegSegment(0xEE, adobe);
    } else {
        QByteArray jfif("JFIF");
        jfif.append('\0');
        jfif.append(bigEndian16(0x0101));
        jfif.append('\0');
        jfif.append(bigEndian16(1));
        jfif.append(bigEndian16(1));
        jfif.append(QByteArray(2, '\0'));
        out += jpegSegment(0xE0, jfif);
    }
    // Every coefficient divided by 1: the average is sent as it is.
    out += jpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));

    // Precision 8, height before width; each component names quantisation table 0.
    QByteArray frame(1, char(8));
    frame.append(bigEndian16(size.height()));
    frame.append(bigEndian16(size.width()));
    frame.append(char(count));
    for (int i = 0; i < count; ++i) {
        frame.append(char(i + 1));
        frame.append(char(0x11)); // no subsampling
        frame.append('\0');
    }
    out += jpegSegment(layout == JpegLayout::Progressive ? 0xC2 : 0xC0, frame);

    // One DC table (class 0, id 0) and one AC table (byte 0x10: class 1, id 0), each given as
    // counts of codes per length and then its symbols.
    QByteArray tables(1, '\0');
    QByteArray lengths(16, '\0');
    lengths[0] = 1;
    lengths[4] = 11;
    tables.append(lengths);
    for (int symbol = 0; symbol <= 11; ++symbol)
        tables.append(char(symbol));
    tables.append(char(0x10));
    QByteArray acLengths(16, '\0');
    acLengths[0] = 1;
    tables.append(acLengths);
    tables.append('\0');
    out += jpegSegment(0xC4, tables);

    // The level-shifted average of an 8 x 8 block times 8.
    const auto average = [&levels](int component) { return 8 * (levels[component] - 128); };
    // Blocks round each side up: 6300 x 6300 gives 788 x 788 = 620944 blocks.
    const qint64 blocks = qint64((size.width() + 7) / 8) * ((size.height() + 7) / 8);
    QList<QList<int>> scans;
    if (layout == JpegLayout::ScanPerComponent) {
        for (int i = 0; i < count; ++i)
            scans.append(QList<int>{i});
    } else {
        QList<int> all;
        for (int i = 0; i < count; ++i)
            all.append(i);
        scans.append(all);
    }
    for (const QList<int> &scan : scans) {
        const bool averagesOnly = layout == JpegLayout::Progressive;
        out += jpegScanHeader(scan, averagesOnly ? 0 : 63);
        JpegBitWriter bits;
        // Each block differs from the one before it by nothing.
        for (qint64 block = 0; block < blocks; ++block) {
            for (const int component : scan) {
                // Each scan restarts prediction, so block 0 sends a component's whole average and
                // every later block a zero difference. Level 0 gives -1024, class 11, sent as
                // 1023, the table's largest.
                bits.averageDifference(block == 0 ? average(component) : 0);
                if (!averagesOnly)
                    bits.endOfBlock();
            }
        }
        // Finishing each scan's writer makes the scan end on a byte boundary before the next
        // header.
        out += bits.finish();
    }
    out += "\xFF\xD9";
    return out;
}

QByteArray pngWithLyingChunk(quint32 claimed)
{
    const QByteArray png = solidPng(8, 6, QColor(200, 40, 40));
    // Before the end chunk, whose bytes then seem to belong to the text.
    const qsizetype end = png.lastIndexOf("IEND") - 4;
    QByteArray length(4, '\0');
    qToBigEndian(claimed, length.data());
    // No CRC follows the text, so a reader believing claimed runs past the end of the file.
    QByteArray text = length + "tEXtComment";
    text.append('\0');
    text.append(QByteArray(180, 'x'));
    return png.left(end) + text + png.mid(end);
}

QByteArray gifWithLyingHeader(const QSize &screen, const QSize &frame)
{
    // Screen size, then a packed byte of 0 with no colour table, then one image descriptor at 0,0
    // of frame size.
    QByteArray out("GIF89a");
    out += littleEndian16(screen.width()) + littleEndian16(screen.height());
    out.append(QByteArray(3, '\0')); // no colour table, background, aspect
    out.append(',');
    out += littleEndian16(0) + littleEndian16(0);
    out += littleEndian16(frame.width()) + littleEndian16(frame.height());
    out.append('\0');
    // Two-bit codes: one block holding "clear" then "end".
    out.append(char(2));
    out.append(char(1));
    out.append(char(0x2C));
    out.append('\0');
    out.append(';');
    return out;
}

QByteArray iconHoldingPng(const QByteArray &png, const QSize &claimed)
{
    QByteArray icon("\0\0\1\0\1\0", 6);
    QByteArray entry(16, '\0');
    // Width and height keep only the low byte, so 256 is stored as 0.
    entry[0] = char(claimed.width());
    entry[1] = char(claimed.height());
    entry[4] = 1;
    entry[6] = 32;
    qToLittleEndian(quint32(png.size()), entry.data() + 8);
    // The PNG starts right after the 6-byte header and the 16-byte entry, at offset 22.
    qToLittleEndian(quint32(icon.size() + entry.size()), entry.data() + 12);
    return icon + entry + png;
}

QByteArray solidPng(int width, int height, const QColor &color)
{
    const auto bigEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
    };
    // Each row: filter 0, then red, green and blue of every pixel.
    const int rowBytes = 1 + 3 * width;
    const quint8 rgb[3] = {quint8(color.red()), quint8(color.green()), quint8(color.blue())};
    Deflate deflate;
    // Row one is written as filter byte and one pixel, with the rest of the row copied from 3
    // back; every later row is copied from one row back, so a row must fit a copy's 32768-byte
    // reach.
    deflate.literal(0);
    for (const quint8 channel : rgb)
        deflate.literal(channel);
    deflate.repeat(rowBytes - 4, 3);
    deflate.repeat(qint64(rowBytes) * (height - 1), rowBytes);
    // zlib around it: its header, and the Adler-32 of what it holds.
    quint64 a = 1;
    quint64 b = 0;
    // Adler-32 over the uncompressed rows, reduced modulo 65521 once per row rather than per byte.
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < rowBytes; ++i) {
            // The filter byte adds 0 to a but still adds a to b.
            a += i == 0 ? 0u : rgb[(i - 1) % 3];
            b += a;
        }
        a %= 65521u;
        b %= 65521u;
    }
    const QByteArray zlib =
        QByteArray("\x78\x01", 2) + deflate.finish() + bigEndian(quint32((b << 16) | a));
    // Bit depth 8, colour type 2 for RGB, then compression, filter and interlace all 0.
    const QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height)) +
                              QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n") + chunk("IHDR", header) + chunk("IDAT", zlib) +
           chunk("IEND", {});
}

QByteArray pngWithEndChunkClaiming(quint32 claimed)
{
    QByteArray bytes = solidPng(8, 6, QColor(200, 40, 40));
    // Cuts off the whole end chunk, keeping everything before its length field.
    bytes.truncate(bytes.lastIndexOf("IEND") - 4);
    QByteArray field(4, '\0');
    qToBigEndian(claimed, field.data());
    const QByteArray typeAndData = QByteArray("IEND") + QByteArray(4, 'x');
    QByteArray check(4, '\0');
    // The CRC is right for four data bytes, so only the length field disagrees.
    qToBigEndian(crc32(typeAndData), check.data());
    return bytes + field + typeAndData + check;
}

} // namespace picturefixtures
