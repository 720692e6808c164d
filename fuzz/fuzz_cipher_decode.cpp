// The server half of the request cipher: the whole `param` path, and the
// cipher alone on raw bytes (Base64 would hide them from the fuzzer).

#include "FuzzSupport.h"

#include "KMCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    const QByteArray input = fuzzsupport::bytes(data, size);
    kmcipher::decryptParamText(input);
    QByteArray cipher, key;
    if (kmcipher::unmixKey(input, &cipher, &key)) {
        kmcipher::BlowfishContext ctx;
        kmcipher::blowfishSetKey(ctx, key);
        kmcipher::blowfishDecode(ctx, cipher, kmcipher::BlowfishPadding | kmcipher::BlowfishCbc);
    }
    return 0;
}
