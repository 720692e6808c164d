/*
 * Decodes and checks the server side of one ERP request. decodeCall runs the body through
 * decodeForm, takes the `param` field, checks it as Base64, decrypts it with kmcipher and splits
 * the plaintext with parseParamText into ordered pairs plus an optional trailing signature.
 * checkSign recomputes that signature as the MD5 of canonicalText, then "&", then the key, and
 * compares it in constant time. Each failure maps to one WireError, and wireErrorName turns it
 * into text. encodeForm builds form bodies, and answerJson builds the JSON reply.
 */
#include "ErpWire.h"

#include "KMCipher.h"
#include "KMSecurityHelper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace erpwire {

namespace {

const QString kSignKey = QStringLiteral("sign");
const QByteArray kSignMarker = "&sign=";

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // hasError after one whole decode is what rejects invalid UTF-8, so callers get nullopt
    // instead of text with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a non-hex character, which formUnescape treats as a bad escape.
    return -1;
}

// QUrl::fromPercentEncoding lets a bad escape through unchanged; the ERP does not.
std::optional<QString> formUnescape(const QByteArray &raw)
{
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%') {
            // A "%" needs two more bytes. For "ab%4" (size 4), i is 2 and i + 2 is 4, so the field
            // is rejected.
            if (i + 2 >= raw.size())
                return std::nullopt;
            const int hi = hexValue(raw.at(i + 1)), lo = hexValue(raw.at(i + 2));
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, the byte 'A'.
            bytes.append(char(hi * 16 + lo));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    // Escapes decode to raw bytes, so UTF-8 is checked once, on the whole field, and a multi-byte
    // character may be split across several escapes.
    return strictUtf8(bytes);
}

void fail(WireError *error, WireError value)
{
    // The error pointer may be null, and then the outcome shows only in the return value.
    if (error)
        *error = value;
}

} // namespace

QString wireErrorName(WireError error)
{
    switch (error) {
    case WireError::None:
        return QStringLiteral("none");
    case WireError::MalformedForm:
        return QStringLiteral("malformed form");
    case WireError::MissingParam:
        return QStringLiteral("missing param");
    case WireError::BadBase64:
        return QStringLiteral("bad base64");
    case WireError::BadCipher:
        return QStringLiteral("bad cipher");
    case WireError::BadText:
        return QStringLiteral("bad parameter text");
    case WireError::DuplicateKey:
        return QStringLiteral("duplicate key");
    }
    // Reached only for a value outside the enumerators, such as an integer cast to WireError.
    return QStringLiteral("unknown");
}

std::optional<FormFields> decodeForm(const QByteArray &body)
{
    FormFields fields;
    if (body.isEmpty())
        return fields;
    // Empty fields, as in "a=1&&b=2" or a trailing "&", are skipped. A field without "=" gets an
    // empty value.
    for (const QByteArray &field : body.split('&')) {
        if (field.isEmpty())
            continue;
        const qsizetype eq = field.indexOf('=');
        const auto name = formUnescape(eq < 0 ? field : field.left(eq));
        const auto value = formUnescape(eq < 0 ? QByteArray() : field.mid(eq + 1));
        // Names are compared after unescaping, so "a" and "%61" count as the same name. A repeat
        // would otherwise overwrite the first value in the map.
        if (!name || !value || name->isEmpty() || fields.contains(*name))
            return std::nullopt;
        fields.insert(*name, *value);
    }
    return fields;
}

QByteArray encodeForm(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body.append('&');
        // Names and values keep the given order with no sorting or duplicate check. Spaces become
        // %20, which decodeForm also accepts.
        body.append(QUrl::toPercentEncoding(name));
        body.append('=');
        body.append(QUrl::toPercentEncoding(value));
    }
    return body;
}

bool ParamText::contains(const QString &key) const
{
    return std::any_of(pairs.cbegin(), pairs.cend(), [&](const auto &p) { return p.first == key; });
}

QString ParamText::value(const QString &key, const QString &fallback) const
{
    // Linear scan where the first match wins; parseParamText already refuses duplicate keys.
    for (const auto &[k, v] : pairs) {
        if (k == key)
            return v;
    }
    return fallback;
}

QVariantMap ParamText::toMap() const
{
    QVariantMap map;
    // QVariantMap orders keys itself, so the received order is lost here.
    for (const auto &[k, v] : pairs)
        map.insert(k, v);
    return map;
}

std::optional<ParamText> parseParamText(const QByteArray &utf8, WireError *error)
{
    // Reset first, so a caller reading error after success sees None.
    fail(error, WireError::None);
    const auto text = strictUtf8(utf8);
    if (!text) {
        fail(error, WireError::BadText);
        return std::nullopt;
    }
    ParamText result;
    QString body = *text;
    // The signature is always the last pair; values cannot hold "&" (though
    // they may hold "="), so the last "&sign=" is the one the client appended.
    const qsizetype at = body.lastIndexOf(QLatin1String(kSignMarker));
    // Only a "&sign=" with no later "&" is taken as the signature. In "a=1&sign=X&b=2" it stays in
    // the body, splits out as key "sign" and is rejected as BadText.
    if (at >= 0 && body.indexOf(QLatin1Char('&'), at + 1) < 0) {
        result.sign = body.mid(at + kSignMarker.size());
        body.truncate(at);
    }
    // Both "&sign=HASH" and an empty text end here with no pairs.
    if (body.isEmpty())
        return result;
    for (const QString &field : body.split(QLatin1Char('&'))) {
        const qsizetype eq = field.indexOf(QLatin1Char('='));
        // eq <= 0 rejects a pair without "=", an empty key such as "=v", and an empty field from
        // "&&".
        if (eq <= 0) {
            fail(error, WireError::BadText);
            return std::nullopt;
        }
        const QString key = field.left(eq);
        if (key == kSignKey) {
            fail(error, WireError::BadText);
            return std::nullopt;
        }
        if (result.contains(key)) {
            fail(error, WireError::DuplicateKey);
            return std::nullopt;
        }
        // The value is everything after the first "=", so "k=a=b" gives "a=b"; values are not
        // unescaped.
        result.pairs.append({key, field.mid(eq + 1)});
    }
    return result;
}

QString canonicalText(const QList<QPair<QString, QString>> &pairs)
{
    // Sorting works on a copy, so the caller's order is kept, and stable_sort keeps equal keys in
    // input order.
    auto sorted = pairs;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return KMSecurityHelper::compareParamKeys(a.first, b.first) < 0;
    });
    QStringList parts;
    parts.reserve(sorted.size());
    for (const auto &[k, v] : sorted)
        parts.append(k + QLatin1Char('=') + v);
    return parts.join(QLatin1Char('&'));
}

QString expectedSign(const QList<QPair<QString, QString>> &pairs, const QString &skey)
{
    // If compareParamKeys puts "a" before "b", pairs b=2, a=1 hash as "a=1&b=2&" followed by skey.
    return MD5Hash(canonicalText(pairs) + QLatin1Char('&') + skey);
}

SignCheck checkSign(const ParamText &params, const QString &skey)
{
    if (!params.sign)
        return SignCheck::Missing;
    const QByteArray want = expectedSign(params.pairs, skey).toLatin1();
    const QByteArray got = params.sign->toLatin1();
    // Lengths alone reveal nothing about the expected bytes, so an early return here is fine.
    if (want.size() != got.size())
        return SignCheck::Wrong;
    // Constant time, so the sandbox is no oracle for the hash.
    unsigned char diff = 0;
    // OR-ing the XORs stays 0 only when every byte matches, and the loop always runs the full
    // length.
    for (qsizetype i = 0; i < want.size(); ++i)
        diff |= static_cast<unsigned char>(want.at(i) ^ got.at(i));
    return diff == 0 ? SignCheck::Valid : SignCheck::Wrong;
}

DecodeResult decodeCall(const QByteArray &formBody)
{
    DecodeResult result;
    const auto form = decodeForm(formBody);
    if (!form) {
        result.error = WireError::MalformedForm;
        return result;
    }
    // The form is stored before the later checks, so failed results still carry sid, devid and
    // regid.
    result.call.form = *form;
    if (!form->contains(QStringLiteral("param"))) {
        result.error = WireError::MissingParam;
        return result;
    }
    const QByteArray base64 = form->value(QStringLiteral("param")).toLatin1();
    // This decode only separates BadBase64 from BadCipher; decryptParamText gets the Base64 text
    // again.
    const auto mixed = kmcipher::base64DecodeString(base64);
    if (!mixed) {
        result.error = WireError::BadBase64;
        return result;
    }
    const auto plain = kmcipher::decryptParamText(base64);
    if (!plain) {
        result.error = WireError::BadCipher;
        return result;
    }
    WireError error = WireError::None;
    const auto params = parseParamText(*plain, &error);
    // parseParamText sets error on each failure path, so it is never left None here.
    if (!params) {
        result.error = error;
        return result;
    }
    result.call.params = *params;
    return result;
}

QByteArray answerJson(int code, const QString &msg, const QJsonValue &data)
{
    QJsonObject answer{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
    // Missing or null data becomes an empty object, so "data" is never null in the reply.
    answer.insert(QStringLiteral("data"),
                  data.isUndefined() || data.isNull() ? QJsonValue(QJsonObject()) : data);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

} // namespace erpwire
