#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSize>

// Picture files that show a decoder's costs and traps, written byte by byte
// so that a large one never has its pixels held: a 6300 x 6300 JPEG takes a
// few hundred kilobytes and no time to make.
namespace picturefixtures {

enum class JpegLayout {
    Baseline,         // one scan with every colour in it
    ScanPerComponent, // sequential, but one scan per colour
    Progressive,      // a first scan of each block's average colour only
};

// A JPEG of one colour: one level per component, 1 (grey), 3 (YCbCr) or 4
// (CMYK, marked as such) of them, 0 to 255 each.
QByteArray solidJpeg(const QSize &size, const QList<int> &levels,
                     JpegLayout layout = JpegLayout::Baseline);

// A small PNG whose text chunk after the image data claims `claimed` bytes
// while only a few follow.
QByteArray pngWithLyingChunk(quint32 claimed = 0x7FFFFFF0);

// A GIF whose header gives `screen` as its size while its one frame is `frame`.
QByteArray gifWithLyingHeader(const QSize &screen, const QSize &frame);

// An icon file holding one PNG, as icons of 256 pixels and more are stored,
// whose directory entry claims `claimed` whatever the PNG's own size.
QByteArray iconHoldingPng(const QByteArray &png, const QSize &claimed = QSize(16, 16));

// An RGB PNG of one colour and any size, made without ever holding its
// pixels: 5000 x 5000 takes under a megabyte.
QByteArray solidPng(int width, int height, const QColor &color);

// A small whole PNG whose end chunk holds four bytes of data and claims
// `claimed`.
QByteArray pngWithEndChunkClaiming(quint32 claimed);

} // namespace picturefixtures
