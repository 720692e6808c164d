#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class KMQRScannerHelper
{
public:
    KMQRScannerHelper() = delete;

    // A QR code of the text's UTF-8 bytes at error correction level "H",
    // exactly `size` pixels, modules as sharp squares (no smoothing). A null
    // image for an empty size or a text no QR code can hold.
    static QImage createQRWithString(const QString &text, const QSize &size);
};
