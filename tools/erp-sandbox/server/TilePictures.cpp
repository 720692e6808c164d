/*
 * Makes map tiles on request for a demo run. tilePng checks the path and its zoom and coordinates,
 * fills a 256-pixel square, draws grid lines and the tile's edges, and writes "z/x/y" with the
 * bitmap digits and slash of this file. The fill and write helpers paint pixels straight into the
 * image. The PNG is encoded into memory and returned.
 */
#include "TilePictures.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

namespace {

// Digits of 3 x 5 cells, one row of three bits per line, top first. The
// sandbox runs without a GUI application, so there are no fonts to draw with.
constexpr unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
// The slash as five three-bit rows, leaning from top right to bottom left.
constexpr unsigned char kSlash[5] = {1, 1, 2, 4, 4};
// Each glyph bit is a 3 by 3 pixel block, so a glyph is 9 by 15 pixels.
constexpr int kCell = 3;

// Clips the rectangle to the image, so parts outside are skipped rather than written.
void fill(QImage &image, int x, int y, int w, int h, QRgb color)
{
    for (int row = qMax(0, y); row < qMin(image.height(), y + h); ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int col = qMax(0, x); col < qMin(image.width(), x + w); ++col)
            line[col] = color;
    }
}

void write(QImage &image, const QString &text, int x, int y, QRgb color)
{
    for (const QChar ch : text) {
        // Only digits and '/' reach here, since the text is built from the matched numbers.
        const unsigned char *rows = ch == QLatin1Char('/') ? kSlash : kDigits[ch.digitValue()];
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Bit 4 is the left column: row value 5 (binary 101) fills columns 0 and 2.
                if (rows[r] & (4 >> c))
                    fill(image, x + c * kCell, y + r * kCell, kCell, kCell, color);
            }
        }
        // Advance four cells per glyph, leaving one empty cell between characters.
        x += 4 * kCell;
    }
}

} // namespace

QByteArray TilePictures::tilePng(const QString &path)
{
    static const QRegularExpression tile(
        QStringLiteral("^/tiles/([0-9]{1,2})/([0-9]{1,7})/([0-9]{1,7})\\.png$"));
    const QRegularExpressionMatch match = tile.match(path);
    if (!match.hasMatch())
        return {};
    const int z = match.captured(1).toInt();
    const qint64 x = match.captured(2).toLongLong();
    const qint64 y = match.captured(3).toLongLong();
    // The shift is capped at 22 because the regex allows zooms up to 99; at z 3 the world is 8 by
    // 8 tiles, so x and y must be 0 to 7.
    const qint64 count = qint64(1) << qMin(z, 22);
    if (z > 22 || x >= count || y >= count)
        return {};

    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(qRgb(0xf4, 0xf1, 0xea));
    // Thin lines every 32 pixels, a darker one along the tile's edges.
    for (int at = 0; at < kSize; at += 32) {
        fill(image, at, 0, 1, kSize, qRgb(0xe6, 0xe1, 0xd6));
        fill(image, 0, at, kSize, 1, qRgb(0xe6, 0xe1, 0xd6));
    }
    fill(image, 0, 0, kSize, 1, qRgb(0xc8, 0xc1, 0xb3));
    fill(image, 0, 0, 1, kSize, qRgb(0xc8, 0xc1, 0xb3));
    // The text starts 8 pixels in from the top-left corner.
    write(image, QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y), 8, 8, qRgb(0x8a, 0x83, 0x76));

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
