// The sandbox's request body decoding: form, Base64, cipher, parameter text
// and signature. The parameter text is also read straight from the input,
// since the cipher hides it from the fuzzer.

#include "FuzzSupport.h"

#include "ErpWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    const QByteArray input = fuzzsupport::bytes(data, size);
    erpwire::decodeCall(input);
    if (const auto params = erpwire::parseParamText(input))
        erpwire::checkSign(*params, QStringLiteral("0123456789abcdef0123456789abcdef"));
    return 0;
}
