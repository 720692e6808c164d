#pragma once

#include "CodeFormat.h"
#include "LumaFrame.h"

#include <optional>

namespace platform {

// Reads the first code of one frame. Thread-safe: holds no state.
class CodeReader
{
public:
    CodeReader() = delete;
    // The text of the first code of one of `formats` (an empty list means
    // defaultCodeFormats(), never "every format"), or nothing. Never throws.
    static std::optional<QString> read(const LumaFrame &luma, const CodeFormats &formats);
};

} // namespace platform
