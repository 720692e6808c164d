#include "CodeReader.h"

#include "Logger.h"
#include "ReaderFormats.h"

#include <ZXing/ReadBarcode.h>

#include <exception>

namespace platform {

ZXing::BarcodeFormat readerFormat(CodeFormat format)
{
    using ZXing::BarcodeFormat;
    switch (format) {
    case CodeFormat::QRCode:
        return BarcodeFormat::QRCode;
    case CodeFormat::UPCE:
        return BarcodeFormat::UPCE;
    case CodeFormat::Code39:
    case CodeFormat::Code39Mod43:
        return BarcodeFormat::Code39;
    // Never UPC-A beside it: only without UPC-A in the set does a UPC-A label
    // read as the 13-digit EAN-13 (leading 0) that a phone camera reports.
    case CodeFormat::EAN13:
        return BarcodeFormat::EAN13;
    case CodeFormat::EAN8:
        return BarcodeFormat::EAN8;
    case CodeFormat::Code93:
        return BarcodeFormat::Code93;
    case CodeFormat::Code128:
        return BarcodeFormat::Code128;
    case CodeFormat::PDF417:
        return BarcodeFormat::PDF417;
    case CodeFormat::Aztec:
        return BarcodeFormat::Aztec;
    case CodeFormat::Interleaved2of5:
    case CodeFormat::ITF14:
        return BarcodeFormat::ITF;
    case CodeFormat::DataMatrix:
        return BarcodeFormat::DataMatrix;
    }
    return BarcodeFormat::QRCode;
}

ZXing::BarcodeFormats readerFormats(const CodeFormats &formats)
{
    ZXing::BarcodeFormats set;
    for (CodeFormat format : formats.isEmpty() ? defaultCodeFormats() : formats)
        set |= readerFormat(format);
    return set;
}

ZXing::DecodeHints readerHints(const CodeFormats &formats)
{
    // One symbol per frame: only the first counts, and ZXing 1.4.0 aborts the
    // process (a failed assertion in its duplicate check) on some photographed
    // Code 128 labels when asked for every symbol.
    //
    // tryHarder off. On photographs of real EAN-13 labels the quick search
    // reads 9 of 16 and tryHarder 13, but one of those 13 wrong (a wrong
    // read checks someone else's ticket), and on real frames tryHarder was
    // 2.5 times slower; on synthetic 1280x720 frames four to five times. The
    // camera's next frame, from a slightly different angle, comes 33 ms later.
    // tryRotate on: without it a bar code held sideways is never read, and
    // it costs little.
    return ZXing::DecodeHints()
        .setFormats(readerFormats(formats))
        .setMaxNumberOfSymbols(1)
        .setTryHarder(false)
        .setTryRotate(true);
}

std::optional<QString> CodeReader::read(const LumaFrame &luma, const CodeFormats &formats)
{
    if (luma.isNull() || luma.stride < luma.width ||
        luma.data.size() < qsizetype(luma.height - 1) * luma.stride + luma.width)
        return std::nullopt;
    try {
        const ZXing::ImageView image(reinterpret_cast<const uint8_t *>(luma.data.constData()),
                                     luma.width, luma.height, ZXing::ImageFormat::Lum, luma.stride);
        const ZXing::Results results = ZXing::ReadBarcodes(image, readerHints(formats));
        for (const ZXing::Result &result : results) {
            if (!result.isValid())
                continue;
            const std::string text = result.text();
            if (!text.empty())
                return QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
    } catch (const std::exception &error) {
        Logger::error(
            QStringLiteral("code reader failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        Logger::error(QStringLiteral("code reader failed"));
    }
    return std::nullopt;
}

} // namespace platform
