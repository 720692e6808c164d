#include "KMQRScannerHelper.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <exception>

namespace {

// The writer's levels run 0 to 8; 8 is "H", about 30 % of the code
// recoverable.
constexpr int kEccLevelH = 8;
// One module of quiet zone around the code; the screen's white background
// adds the rest.
constexpr int kMarginModules = 1;

} // namespace

QImage KMQRScannerHelper::createQRWithString(const QString &text, const QSize &size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    ZXing::BitMatrix matrix;
    try {
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setEncoding(ZXing::CharacterSet::UTF8)
                     .setEccLevel(kEccLevelH)
                     .setMargin(kMarginModules)
                     .encode(text.toStdString(), 0, 0);
    } catch (const std::exception &) {
        // Too long for any QR version.
        return QImage();
    }
    const int columns = matrix.width();
    const int rows = matrix.height();
    if (columns <= 0 || rows <= 0)
        return QImage();

    QImage image(size, QImage::Format_RGB32);
    const int width = size.width();
    const int height = size.height();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int row = int(qint64(y) * rows / height);
        for (int x = 0; x < width; ++x) {
            const int column = int(qint64(x) * columns / width);
            line[x] = matrix.get(column, row) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
    }
    return image;
}
