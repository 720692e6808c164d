#pragma once

#include "CodeFormat.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>

namespace platform {

// The reader's side of CodeFormat. Kept out of CodeReader.h so that only the
// media library and its benchmarks see the reader's own types.
ZXing::BarcodeFormat readerFormat(CodeFormat format);
// Never empty: the reader takes an empty set as "every format".
ZXing::BarcodeFormats readerFormats(const CodeFormats &formats);
// The hints every frame is read with.
ZXing::DecodeHints readerHints(const CodeFormats &formats);

} // namespace platform
