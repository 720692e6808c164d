#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <optional>

// The server's half of the ERP wire, shared by the sandbox and the in-process
// test transport: form body, `param` (Base64, key, Blowfish), parameter text
// and its signature.
namespace erpwire {

enum class WireError {
    None,
    MalformedForm, // not a form body, or a field name given twice
    MissingParam,  // no `param` field
    BadBase64,     // `param` is not strict Base64
    BadCipher,     // too short, not whole blocks, or bad padding
    BadText,       // not UTF-8, a pair without "=", an empty key, a misplaced sign
    DuplicateKey,  // one parameter key twice
};

QString wireErrorName(WireError error);

using FormFields = QMap<QString, QString>;

// application/x-www-form-urlencoded: "+" is a space, %XX a byte; nullopt for
// a field name given twice, a bad escape or text that is not UTF-8.
std::optional<FormFields> decodeForm(const QByteArray &body);
// Each value percent-encoded the way the app's client does it.
QByteArray encodeForm(const QList<QPair<QString, QString>> &fields);

struct ParamText
{
    // In the order received, the signature excluded.
    QList<QPair<QString, QString>> pairs;
    // The value after "&sign=", when the text carried one.
    std::optional<QString> sign;

    bool contains(const QString &key) const;
    QString value(const QString &key, const QString &fallback = {}) const;
    QVariantMap toMap() const;
};

// Splits "k1=v1&k2=v2[&sign=HASH]" at every "&" and then at the first "=".
// A signed empty text is "&sign=HASH".
std::optional<ParamText> parseParamText(const QByteArray &utf8, WireError *error = nullptr);

// The text the client signs: pairs sorted by the client's key order.
QString canonicalText(const QList<QPair<QString, QString>> &pairs);
QString expectedSign(const QList<QPair<QString, QString>> &pairs, const QString &skey);

enum class SignCheck { Valid, Missing, Wrong };
SignCheck checkSign(const ParamText &params, const QString &skey);

struct DecodedCall
{
    FormFields form;
    ParamText params;

    QString method() const { return params.value(QStringLiteral("method")); }
    QString sid() const { return form.value(QStringLiteral("sid")); }
    QString devid() const { return form.value(QStringLiteral("devid")); }
    QString regid() const { return form.value(QStringLiteral("regid")); }
};

struct DecodeResult
{
    WireError error = WireError::None;
    DecodedCall call;

    bool ok() const { return error == WireError::None; }
};

// The whole undo of one request body.
DecodeResult decodeCall(const QByteArray &formBody);

// Bodies of the answers: {"code", "msg", "data"}.
QByteArray answerJson(int code, const QString &msg, const QJsonValue &data = {});

} // namespace erpwire
