/*
 * Builds the parameter text of an ERP call and supplies the hashes and device id that go with it.
 * compareParamKeys orders the keys, paramValueText renders the values, and hasUnsafeValue checks
 * the same rendering the text uses. signParamText appends an MD5 signature over the text and the
 * key, and kmcipher then enciphers the result. get_uuid keeps one generated id in the platform
 * secure store.
 */
#include "KMSecurityHelper.h"

#include "KMCipher.h"
#include "SecureStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QUuid>

#include <openssl/evp.h>

#include <algorithm>

namespace {

// Full-width ASCII forms and the ideographic space compare as their
// half-width counterparts.
QChar foldChar(QChar c)
{
    // Full-width forms U+FF01..U+FF5E map onto 0x21..0x7E by a fixed offset, so 'Ａ' (U+FF21)
    // becomes 'A' and then, case-folded, 'a'.
    const char16_t u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E)
        c = QChar(char16_t(u - 0xFF01 + 0x21));
    else if (u == 0x3000)
        c = QChar(u' ');
    return c.toCaseFolded();
}

// Compares the digit runs at i and j by numeric value, with no length limit, and moves both
// indexes past them; for example "10" against "9" gives 1.
int compareDigitRuns(const QString &a, qsizetype &i, const QString &b, qsizetype &j)
{
    qsizetype ai = i, bj = j;
    while (ai < a.size() && a.at(ai).isDigit())
        ++ai;
    while (bj < b.size() && b.at(bj).isDigit())
        ++bj;
    QStringView ra = QStringView(a).mid(i, ai - i);
    QStringView rb = QStringView(b).mid(j, bj - j);
    // Leading zeros are dropped but one digit always stays, so "007" compares as "7" and "000" as
    // "0".
    auto strip = [](QStringView v) {
        while (v.size() > 1 && v.front().digitValue() == 0)
            v = v.mid(1);
        return v;
    };
    ra = strip(ra);
    rb = strip(rb);
    i = ai;
    j = bj;
    if (ra.size() != rb.size())
        return ra.size() < rb.size() ? -1 : 1;
    for (qsizetype k = 0; k < ra.size(); ++k) {
        const int da = ra.at(k).digitValue(), db = rb.at(k).digitValue();
        if (da != db)
            return da < db ? -1 : 1;
    }
    return 0;
}

QMutex g_uuidLock;

} // namespace

// Natural order: "a9" sorts before "a10", and when one key is a prefix of the other after folding,
// the shorter key sorts first.
int KMSecurityHelper::compareParamKeys(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            if (const int c = compareDigitRuns(a, i, b, j))
                return c;
            continue;
        }
        const QChar ca = foldChar(a.at(i)), cb = foldChar(b.at(j));
        if (ca != cb)
            return ca.unicode() < cb.unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Keys equal after folding and zero stripping, such as "a01" and "a1", are ordered by their
    // exact UTF-16 units ("a01" first, since '0' < '1'). Distinct keys therefore never compare
    // equal, and the sort is deterministic.
    return QString::compare(a, b, Qt::CaseSensitive) < 0 ? -1 : (a == b ? 0 : 1);
}

// Renders one value as it appears in the parameter text: booleans as "1" or "0", and doubles in
// their shortest round-trip form, so 0.1 gives "0.1".
QString KMSecurityHelper::paramValueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        // A value that is null and cannot convert to a string, such as an invalid QVariant, is
        // written as "(null)"; every other value uses QVariant::toString.
        return value.isNull() && !value.canConvert<QString>() ? QStringLiteral("(null)")
                                                              : value.toString();
    }
}

// Joins the sorted pairs with '&', so {"b": 2, "a": true} gives "a=1&b=2" and an empty map gives
// an empty text. Values are not escaped, which is why _requestWithUrl checks hasUnsafeValue first.
QString KMSecurityHelper::securityHelperFactoryParamerString(const QVariantMap &params)
{
    QStringList keys = params.keys();
    std::sort(keys.begin(), keys.end(),
              [](const QString &a, const QString &b) { return compareParamKeys(a, b) < 0; });
    QString text;
    for (const QString &key : std::as_const(keys)) {
        text += key;
        text += QLatin1Char('=');
        text += paramValueText(params.value(key));
        text += QLatin1Char('&');
    }
    if (text.endsWith(QLatin1Char('&')))
        text.chop(1);
    return text;
}

// Uses paramValueText so the check sees exactly the text that would be sent; only values are
// checked, not keys.
bool KMSecurityHelper::hasUnsafeValue(const QVariantMap &params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString v = paramValueText(it.value());
        for (QChar c : v) {
            if (c == u'&' || c == u'=' || c == u'\r' || c == u'\n')
                return true;
        }
    }
    return false;
}

// Without a signing key the text goes out unsigned. Otherwise "&sign=" and the MD5 hex of text +
// "&" + key are appended, so "a=1" with key k signs "a=1&k".
QString KMSecurityHelper::signParamText(const QString &paramText, const QString &skey)
{
    if (skey.isEmpty())
        return paramText;
    return paramText + QStringLiteral("&sign=") + MD5Hash(paramText + QLatin1Char('&') + skey);
}

QString KMSecurityHelper::securityHelperEncrypt(const QString &text)
{
    return kmcipher::encryptParamText(text.toUtf8());
}

QString KMSecurityHelper::bundleIdentifier()
{
    const QString domain = QCoreApplication::organizationDomain();
    return domain.isEmpty() ? QStringLiteral("com.sorvan.kemo") : domain;
}

QString KMSecurityHelper::get_uuid()
{
    // The lock makes the read and the first write one step, so two threads asking at once cannot
    // each create and store a different id.
    QMutexLocker locker(&g_uuidLock);
    const QString service = bundleIdentifier();
    platform::SecureStore &store = platform::SecureStore::instance();
    QString id = store.read(service, QStringLiteral("user"));
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        store.write(service, QStringLiteral("user"), id);
    }
    return id.toLower();
}

QString dataMD5(const QByteArray &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.constData(), size_t(data.size()), digest, &length, EVP_md5(), nullptr);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

QString MD5Hash(const QString &text)
{
    return dataMD5(text.toUtf8());
}

// Hashes the file in 10240-byte chunks so it is never read whole. When the file cannot be opened,
// a fixed error text is returned instead of a hex hash.
QString fileMD5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("ERROR GETTING FILE MD5");
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(10240);
        if (chunk.isEmpty())
            break;
        EVP_DigestUpdate(ctx, chunk.constData(), size_t(chunk.size()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}
