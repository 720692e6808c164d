/*
 * Gives the format list a screen gets when it asks for none, and a text name for each format.
 */
#include "CodeFormat.h"

namespace platform {

CodeFormats defaultCodeFormats()
{
    // Holds all thirteen enumerators. Code39 and Code39Mod43 both map to the reader's Code 39, and
    // Interleaved2of5 and ITF14 both map to ITF, so the reader's set merges each pair.
    return {CodeFormat::QRCode,          CodeFormat::UPCE,
            CodeFormat::Code39,          CodeFormat::Code39Mod43,
            CodeFormat::EAN13,           CodeFormat::EAN8,
            CodeFormat::Code93,          CodeFormat::Code128,
            CodeFormat::PDF417,          CodeFormat::Aztec,
            CodeFormat::Interleaved2of5, CodeFormat::ITF14,
            CodeFormat::DataMatrix};
}

QString codeFormatName(CodeFormat format)
{
    // Every enumerator has a case and there is no default, so a compiler can warn when a new
    // format gets no name. A value outside the enumeration, such as one cast from an integer,
    // falls through to the empty string.
    switch (format) {
    case CodeFormat::QRCode:
        return QStringLiteral("QRCode");
    case CodeFormat::UPCE:
        return QStringLiteral("UPCE");
    case CodeFormat::Code39:
        return QStringLiteral("Code39");
    case CodeFormat::Code39Mod43:
        return QStringLiteral("Code39Mod43");
    case CodeFormat::EAN13:
        return QStringLiteral("EAN13");
    case CodeFormat::EAN8:
        return QStringLiteral("EAN8");
    case CodeFormat::Code93:
        return QStringLiteral("Code93");
    case CodeFormat::Code128:
        return QStringLiteral("Code128");
    case CodeFormat::PDF417:
        return QStringLiteral("PDF417");
    case CodeFormat::Aztec:
        return QStringLiteral("Aztec");
    case CodeFormat::Interleaved2of5:
        return QStringLiteral("Interleaved2of5");
    case CodeFormat::ITF14:
        return QStringLiteral("ITF14");
    case CodeFormat::DataMatrix:
        return QStringLiteral("DataMatrix");
    }
    return QString();
}

} // namespace platform
