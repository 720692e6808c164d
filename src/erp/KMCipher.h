#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/blowfish.h>

#include <optional>

// The request cipher of the ERP wire: Blowfish-CBC with a zero IV and PKCS#5
// padding under a fresh 8-byte key per call, the key bytes carried after the
// ciphertext, the whole in Base64 with a CR LF after every 308 characters.
// The server side (the sandbox and the test transport) uses the decoding half.
namespace kmcipher {

enum BlowfishMode : unsigned {
    BlowfishPadding = 0x1, // PKCS#5
    BlowfishCbc = 0x2,     // without it: block by block (ECB)
};

struct BlowfishContext
{
    BF_KEY key;
    // Ask blowfishEncode for a fresh random key (installed and mixed in).
    bool randomKey = false;
    QByteArray keyBytes;
};

constexpr int kKeyLength = 8;
constexpr int kBlockLength = 8;
constexpr int kBase64LineLength = 308; // 77 groups of 4

void blowfishSetKey(BlowfishContext &ctx, const QByteArray &key);
void blowfishEncryptBlock(const BlowfishContext &ctx, quint32 &left, quint32 &right);
void blowfishDecryptBlock(const BlowfishContext &ctx, quint32 &left, quint32 &right);

// Enciphers `source` by `modes` (BlowfishMode flags) with `iv` (zero when
// empty). With ctx.randomKey set it makes and installs a random key and
// returns ciphertext + mixed key (ciphertext length + 8); otherwise the bare
// ciphertext under the key already set.
QByteArray blowfishEncode(BlowfishContext &ctx, const QByteArray &source, unsigned modes,
                          const QByteArray &iv = {});
// The reverse for the bare ciphertext; nullopt when the length is not a
// whole number of blocks or the padding is malformed.
std::optional<QByteArray> blowfishDecode(const BlowfishContext &ctx, const QByteArray &cipher,
                                         unsigned modes, const QByteArray &iv = {});

// 8 bytes from the system's cryptographic generator, each in 33..122 ("!".."z").
QByteArray makeRandomKey();

// The one rule that places the key in the output, and its inverse.
QByteArray mixKey(const QByteArray &ciphertext, const QByteArray &key);
bool unmixKey(const QByteArray &mixed, QByteArray *ciphertext, QByteArray *key);

QString base64EncodeString(const QByteArray &bytes);
// Accepts the CR LF breaks; nullopt for anything that is not strict Base64.
std::optional<QByteArray> base64DecodeString(const QByteArray &text);

// The whole client path for one plaintext: random key, Blowfish-CBC, mix, Base64.
QString encryptParamText(const QByteArray &plaintext);
// The whole server path: Base64, unmix, Blowfish-CBC with the padding checked.
std::optional<QByteArray> decryptParamText(const QByteArray &base64Text);

} // namespace kmcipher
