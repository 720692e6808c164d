#pragma once

#include <QList>
#include <QString>

namespace platform {

// The code families a camera screen may ask for, in the names the screens
// use. Each maps to exactly one reader format.
enum class CodeFormat {
    QRCode,
    UPCE,
    Code39,
    Code39Mod43, // Code 39 with its check character; read as Code 39
    EAN13,
    EAN8,
    Code93,
    Code128,
    PDF417,
    Aztec,
    Interleaved2of5,
    ITF14, // read as ITF
    DataMatrix,
};

using CodeFormats = QList<CodeFormat>;

// The engine's list when a screen hands it none.
CodeFormats defaultCodeFormats();
QString codeFormatName(CodeFormat format);

} // namespace platform
