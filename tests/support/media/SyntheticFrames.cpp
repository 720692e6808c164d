/*
 * Synthesizes grayscale test images and turns them into video frames. codeImage renders a barcode
 * with ZXing, centred on white. blank fills the frame with one luma, and scene draws a seeded,
 * noisy gradient. Each result goes through fromImage into the requested pixel format.
 */
#include "SyntheticFrames.h"

#include "ReaderFormats.h"
#include "VideoFrames.h"

#include <QPainter>
#include <QRandomGenerator>

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>

namespace testsupport {

namespace {

bool isMatrixCode(platform::CodeFormat format)
{
    return format == platform::CodeFormat::QRCode || format == platform::CodeFormat::Aztec ||
           format == platform::CodeFormat::DataMatrix;
}

} // namespace

QImage SyntheticFrames::codeImage(const QString &text, platform::CodeFormat format, QSize size)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(uint(255));
    const bool matrix = isMatrixCode(format);
    // Matrix codes get a square of 3/5 of the shorter side. Linear codes get 7/10 of the width,
    // with half the height for PDF417 and 3/10 for the rest. At 640x480 that gives QR 288x288,
    // PDF417 448x240, and other linear codes 448x144.
    const int width =
        matrix ? std::min(size.width(), size.height()) * 3 / 5 : size.width() * 7 / 10;
    const int height = matrix                                   ? width
                       : format == platform::CodeFormat::PDF417 ? size.height() / 2
                                                                : size.height() * 3 / 10;
    // There is no margin, since the white frame around the code gives the quiet zone. Text is
    // encoded as UTF-8.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(platform::readerFormat(format))
                                      .setMargin(0)
                                      .setEncoding(ZXing::CharacterSet::UTF8)
                                      .encode(text.toStdWString(), width, height);
    QImage code(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y) {
        uchar *row = code.scanLine(y);
        for (int x = 0; x < bits.width(); ++x)
            row[x] = bits.get(x, y) ? 0 : 255;
    }
    QPainter painter(&image);
    // Only a code larger than the frame is shrunk, keeping its aspect ratio. The fast (nearest)
    // transform keeps modules pure black and white.
    const QImage fitted = code.width() > size.width() || code.height() > size.height()
                              ? code.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation)
                              : code;
    // Centred with integer division, so an odd leftover pixel goes to the right or bottom.
    painter.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2,
                      fitted);
    return image;
}

QVideoFrame SyntheticFrames::code(const QString &text, platform::CodeFormat format, QSize size,
                                  QVideoFrameFormat::PixelFormat pixelFormat)
{
    return fromImage(codeImage(text, format, size), pixelFormat);
}

QVideoFrame SyntheticFrames::blank(int luma, QSize size, QVideoFrameFormat::PixelFormat pixelFormat)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(uint(luma));
    return fromImage(image, pixelFormat);
}

QVideoFrame SyntheticFrames::scene(QSize size, QVideoFrameFormat::PixelFormat pixelFormat,
                                   quint32 seed)
{
    QImage image(size, QImage::Format_Grayscale8);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            row[x] = uchar(std::clamp(60 + x * 128 / size.width() + y * 90 / size.height() +
                                          random.bounded(-12, 13),
                                      0, 255));
    }
    return fromImage(image, pixelFormat);
}

QVideoFrame SyntheticFrames::fromImage(const QImage &image,
                                       QVideoFrameFormat::PixelFormat pixelFormat)
{
    // All three builders convert through this one path.
    return platform::videoFrameFromImage(image, pixelFormat);
}

} // namespace testsupport
