/*
 * Implements the request cipher. blowfishEncode pads the plaintext, can install a fresh random
 * key, and enciphers it in 8-byte blocks through OpenSSL's Blowfish, chained (CBC) or block by
 * block. It then appends the key with mixKey, and base64EncodeString writes the result as Base64
 * text with line breaks. The decoding half runs the same chain backwards: base64DecodeString,
 * unmixKey, blowfishSetKey, then blowfishDecode with the padding checked. A BlowfishContext
 * carries the key schedule and the raw key bytes between these steps, so blowfishSetKey must run
 * before any block is enciphered or deciphered.
 */
#include "KMCipher.h"

#include <openssl/rand.h>

#include <cstring>

namespace kmcipher {

namespace {

quint32 readBigEndian(const uchar *p)
{
    // The first byte becomes the most significant, so the block halves and the ciphertext bytes
    // are the same on any host byte order; writeBigEndian is its exact inverse.
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

void writeBigEndian(uchar *p, quint32 v)
{
    p[0] = uchar(v >> 24);
    p[1] = uchar(v >> 16);
    p[2] = uchar(v >> 8);
    p[3] = uchar(v);
}

QByteArray blockIv(const QByteArray &iv)
{
    // An empty IV gives eight zero bytes; a shorter one is zero-filled at the end, and a longer
    // one is cut to its first 8 bytes.
    QByteArray out(kBlockLength, '\0');
    std::memcpy(out.data(), iv.constData(), size_t(qMin<qsizetype>(iv.size(), kBlockLength)));
    return out;
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

void blowfishSetKey(BlowfishContext &ctx, const QByteArray &key)
{
    BF_set_key(&ctx.key, int(key.size()), reinterpret_cast<const uchar *>(key.constData()));
    // The raw bytes are kept beside the schedule because mixKey appends them to the ciphertext.
    ctx.keyBytes = key;
}

void blowfishEncryptBlock(const BlowfishContext &ctx, quint32 &left, quint32 &right)
{
    BF_LONG data[2] = {left, right};
    BF_encrypt(data, &ctx.key);
    left = quint32(data[0]);
    right = quint32(data[1]);
}

void blowfishDecryptBlock(const BlowfishContext &ctx, quint32 &left, quint32 &right)
{
    BF_LONG data[2] = {left, right};
    BF_decrypt(data, &ctx.key);
    left = quint32(data[0]);
    right = quint32(data[1]);
}

QByteArray blowfishEncode(BlowfishContext &ctx, const QByteArray &source, unsigned modes,
                          const QByteArray &iv)
{
    QByteArray buffer = source;
    if (modes & BlowfishPadding) {
        // Padding always adds 1 to 8 bytes, each holding the pad length: a 5-byte source gets
        // three 0x03 bytes and an 8-byte one a full block of 0x08, so decoding can always find and
        // strip it.
        const int pad = kBlockLength - int(source.size() % kBlockLength);
        buffer.append(pad, char(pad));
    } else if (buffer.size() % kBlockLength) {
        // Without padding, zeros fill up to the block size; blowfishDecode cannot tell them from
        // data and returns them.
        buffer.append(kBlockLength - int(buffer.size() % kBlockLength), '\0');
    }
    // The key is made after padding and before the first block, so every block of this call is
    // enciphered under it.
    if (ctx.randomKey)
        blowfishSetKey(ctx, makeRandomKey());

    QByteArray chain = blockIv(iv);
    auto *bytes = reinterpret_cast<uchar *>(buffer.data());
    auto *prev = reinterpret_cast<uchar *>(chain.data());
    for (qsizetype at = 0; at < buffer.size(); at += kBlockLength) {
        uchar *block = bytes + at;
        // Each plaintext block is XORed with the previous ciphertext block, or with the IV for the
        // first one; prev then points at the block just enciphered in place.
        if (modes & BlowfishCbc) {
            for (int i = 0; i < kBlockLength; ++i)
                block[i] ^= prev[i];
        }
        quint32 left = readBigEndian(block);
        quint32 right = readBigEndian(block + 4);
        blowfishEncryptBlock(ctx, left, right);
        writeBigEndian(block, left);
        writeBigEndian(block + 4, right);
        prev = block;
    }
    return ctx.randomKey ? mixKey(buffer, ctx.keyBytes) : buffer;
}

std::optional<QByteArray> blowfishDecode(const BlowfishContext &ctx, const QByteArray &cipher,
                                         unsigned modes, const QByteArray &iv)
{
    // An empty or ragged cipher cannot be a run of whole blocks, so it is refused before any work.
    if (cipher.isEmpty() || cipher.size() % kBlockLength)
        return std::nullopt;
    QByteArray out(cipher.size(), '\0');
    const auto *in = reinterpret_cast<const uchar *>(cipher.constData());
    auto *dst = reinterpret_cast<uchar *>(out.data());
    const QByteArray zero = blockIv(iv);
    const auto *prev = reinterpret_cast<const uchar *>(zero.constData());
    for (qsizetype at = 0; at < cipher.size(); at += kBlockLength) {
        quint32 left = readBigEndian(in + at);
        quint32 right = readBigEndian(in + at + 4);
        blowfishDecryptBlock(ctx, left, right);
        writeBigEndian(dst + at, left);
        writeBigEndian(dst + at + 4, right);
        // The deciphered block is XORed with the previous ciphertext block, which is read from the
        // input; this is why prev follows `in` and not `dst`.
        if (modes & BlowfishCbc) {
            for (int i = 0; i < kBlockLength; ++i)
                dst[at + i] ^= prev[i];
        }
        prev = in + at;
    }
    if (modes & BlowfishPadding) {
        // Each of the last `pad` bytes must equal `pad`, with `pad` in 1..8; anything else means a
        // wrong key or damaged text and gives nullopt.
        const int pad = uchar(out.back());
        if (pad < 1 || pad > kBlockLength)
            return std::nullopt;
        for (int i = 1; i <= pad; ++i) {
            if (uchar(out.at(out.size() - i)) != pad)
                return std::nullopt;
        }
        out.chop(pad);
    }
    return out;
}

QByteArray makeRandomKey()
{
    QByteArray key;
    key.reserve(kKeyLength);
    uchar pool[32];
    while (key.size() < kKeyLength) {
        if (RAND_bytes(pool, sizeof pool) != 1)
            qFatal("no random bytes from the system generator");
        for (uchar b : pool) {
            // 180 = 2 * 90: rejecting the rest keeps every character equally likely.
            if (b < 180 && key.size() < kKeyLength)
                key.append(char(33 + b % 90));
        }
    }
    return key;
}

QByteArray mixKey(const QByteArray &ciphertext, const QByteArray &key)
{
    return ciphertext + key;
}

bool unmixKey(const QByteArray &mixed, QByteArray *ciphertext, QByteArray *key)
{
    // The shortest valid input is one cipher block plus the 8 key bytes, and the key is always the
    // trailing 8 bytes.
    if (mixed.size() < kKeyLength + kBlockLength)
        return false;
    *ciphertext = mixed.left(mixed.size() - kKeyLength);
    *key = mixed.right(kKeyLength);
    return true;
}

QString base64EncodeString(const QByteArray &bytes)
{
    // One pass straight into the text, breaks included: this runs over every
    // request body.
    const qsizetype groups = (bytes.size() + 2) / 3;
    // The size is exact: 231 bytes are 77 groups, so 308 characters plus one CR LF make 310; 232
    // bytes add one more group and come to 314.
    const qsizetype breaks = bytes.size() / 3 / 77;
    QString out(groups * 4 + breaks * 2, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const auto *src = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype whole = bytes.size() / 3;
    for (qsizetype g = 0; g < whole; ++g, src += 3) {
        const quint32 v = quint32(src[0]) << 16 | quint32(src[1]) << 8 | src[2];
        dst[0] = char16_t(kAlphabet[v >> 18]);
        dst[1] = char16_t(kAlphabet[(v >> 12) & 63]);
        dst[2] = char16_t(kAlphabet[(v >> 6) & 63]);
        dst[3] = char16_t(kAlphabet[v & 63]);
        dst += 4;
        // A CR LF after every full line of 77 groups, the last one too.
        if ((g + 1) % 77 == 0) {
            *dst++ = u'\r';
            *dst++ = u'\n';
        }
    }
    const qsizetype rest = bytes.size() - whole * 3;
    if (rest > 0) {
        // One leftover byte gives two characters and "=="; two leftover bytes give three
        // characters and "=".
        const quint32 v = quint32(src[0]) << 16 | (rest > 1 ? quint32(src[1]) << 8 : 0);
        dst[0] = char16_t(kAlphabet[v >> 18]);
        dst[1] = char16_t(kAlphabet[(v >> 12) & 63]);
        dst[2] = rest > 1 ? char16_t(kAlphabet[(v >> 6) & 63]) : u'=';
        dst[3] = u'=';
    }
    return out;
}

std::optional<QByteArray> base64DecodeString(const QByteArray &text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // Only a CR directly followed by LF is skipped; a lone CR or LF fails the alphabet test
        // below.
        if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            ++i;
            continue;
        }
        if (!std::strchr(kAlphabet, c) && c != '=')
            return std::nullopt;
        // strchr also matches the alphabet's terminating null, so a null byte passes the test
        // above and must be refused here.
        if (c == '\0')
            return std::nullopt;
        compact.append(c);
    }
    auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

QString encryptParamText(const QByteArray &plaintext)
{
    BlowfishContext ctx;
    ctx.randomKey = true;
    // An empty plaintext still yields one padding block plus the key: 16 bytes, which become 24
    // Base64 characters.
    return base64EncodeString(blowfishEncode(ctx, plaintext, BlowfishPadding | BlowfishCbc));
}

std::optional<QByteArray> decryptParamText(const QByteArray &base64Text)
{
    const auto mixed = base64DecodeString(base64Text);
    if (!mixed)
        return std::nullopt;
    QByteArray cipher, key;
    if (!unmixKey(*mixed, &cipher, &key))
        return std::nullopt;
    BlowfishContext ctx;
    blowfishSetKey(ctx, key);
    // The fixed modes and the zero IV must match those used by encryptParamText.
    return blowfishDecode(ctx, cipher, BlowfishPadding | BlowfishCbc);
}

} // namespace kmcipher
