/*
 * Produces the text every request carries. Parameter values are turned into text, the pairs are
 * sorted by a folded natural order of their keys and joined as key=value, the result is optionally
 * signed with an MD5 over the text and a key, and it is enciphered through kmcipher. Key order
 * rests on foldKey, which maps full-width forms and the ideographic space to ASCII and case-folds,
 * and on compareFoldedKeys, which walks two folded keys and compares ASCII digit runs by value.
 * get_uuid reads or creates the device id in the secure store under a process-wide lock, and the
 * MD5 helpers hash through OpenSSL's EVP calls and return hex.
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
#include <vector>

namespace {

// Full-width ASCII forms and the ideographic space compare as their
// half-width counterparts.
QChar foldChar(QChar c)
{
    const char16_t u = c.unicode();
    // The range 0xFF01 to 0xFF5E maps one for one onto 0x21 to 0x7E: for example, full-width 'Ａ'
    // (0xFF21) becomes 0x41, 'A'.
    if (u >= 0xFF01 && u <= 0xFF5E)
        c = QChar(char16_t(u - 0xFF01 + 0x21));
    else if (u == 0x3000)
        c = QChar(u' ');
    // Case folding runs after the width mapping, so full-width 'Ａ' and 'a' both end up as 'a'.
    return c.toCaseFolded();
}

QString foldKey(const QString &key)
{
    QString folded;
    folded.reserve(key.size());
    // Folding one QChar at a time keeps the folded key the same length as the input, so positions
    // in both forms line up.
    for (QChar c : key)
        folded.append(foldChar(c));
    return folded;
}

// Only ASCII digits form numbers. Other scripts' digits compare as characters
// everywhere; treating them as numbers only next to another digit would make
// the order intransitive (and the client and the server disagree on it).
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Compares the ASCII digit runs that start at i in a and j in b by numeric value, and moves i and
// j past them. Leading zeros are stripped first. A shorter run is then the smaller number, and
// runs of equal length compare digit by digit: "9" < "10" because it has fewer digits, while "007"
// equals "7" and leaves the tie to the caller. Lengths are compared instead of parsed values, so
// runs of any length work without overflow.
int compareDigitRuns(QStringView a, qsizetype &i, QStringView b, qsizetype &j)
{
    qsizetype ai = i, bj = j;
    while (ai < a.size() && isAsciiDigit(a.at(ai)))
        ++ai;
    while (bj < b.size() && isAsciiDigit(b.at(bj)))
        ++bj;
    auto strip = [](QStringView v) {
        // The size > 1 test keeps "000" as "0" rather than an empty view, so zero still counts as
        // a one-digit number.
        while (v.size() > 1 && v.front() == u'0')
            v = v.mid(1);
        return v;
    };
    const QStringView ra = strip(a.mid(i, ai - i));
    const QStringView rb = strip(b.mid(j, bj - j));
    // Both indices advance even on a tie, so the caller resumes after the two numbers.
    i = ai;
    j = bj;
    if (ra.size() != rb.size())
        return ra.size() < rb.size() ? -1 : 1;
    const int c = ra.compare(rb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Serialises get_uuid's read-then-write, so two threads cannot each create and store a different
// id.
QMutex g_uuidLock;

} // namespace

namespace {

// The order of compareParamKeys on keys folded beforehand.
int compareFoldedKeys(QStringView fa, const QString &a, QStringView fb, const QString &b)
{
    // fa and fb are the folded forms of a and b. The raw keys are used only for the final
    // tie-break.
    qsizetype i = 0, j = 0;
    while (i < fa.size() && j < fb.size()) {
        // A number is compared only when both sides have a digit at this point. A digit against a
        // letter falls through to the plain character test: "a1" against "ab" compares '1' (0x31)
        // with 'b' (0x62).
        if (isAsciiDigit(fa.at(i)) && isAsciiDigit(fb.at(j))) {
            if (const int c = compareDigitRuns(fa, i, fb, j))
                return c;
            continue;
        }
        // Other characters compare by the UTF-16 code unit of their folded form, not by locale.
        if (fa.at(i) != fb.at(j))
            return fa.at(i).unicode() < fb.at(j).unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    // When one key is a prefix of the other, the shorter key sorts first: "page" < "page2".
    if (i < fa.size() || j < fb.size())
        return i < fa.size() ? 1 : -1;
    // Keys that tie after folding and numeric comparison, such as "Id" and "id" or "a01" and "a1",
    // are ordered by their raw text. Only identical keys compare 0.
    const int exact = QString::compare(a, b, Qt::CaseSensitive);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

} // namespace

int KMSecurityHelper::compareParamKeys(const QString &a, const QString &b)
{
    // Width and case are folded first, so a full-width digit takes part in a
    // number like its ASCII form.
    return compareFoldedKeys(foldKey(a), a, foldKey(b), b);
}

// Bools become "1" or "0", and floating-point values their shortest round-trip form (0.1 as
// "0.1"). Anything else goes through toString. A null value that cannot convert to a string
// becomes "(null)", while a null value that can convert gives its toString text.
QString KMSecurityHelper::paramValueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return value.isNull() && !value.canConvert<QString>() ? QStringLiteral("(null)")
                                                              : value.toString();
    }
}

// Each value is converted once into a Pair. length adds key, value, '=' and '&' for every pair, so
// text is reserved in one allocation, one character more than needed.
QString KMSecurityHelper::securityHelperFactoryParamerString(const QVariantMap &params)
{
    struct Pair
    {
        QString folded;
        QString key;
        QString value;
    };
    // Each key is folded once, not at every comparison of the sort.
    std::vector<Pair> pairs;
    pairs.reserve(size_t(params.size()));
    qsizetype length = 0;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        pairs.push_back(Pair{foldKey(it.key()), it.key(), paramValueText(it.value())});
        length += it.key().size() + pairs.back().value.size() + 2;
    }
    // Map keys are unique and compareFoldedKeys returns 0 only for identical keys, so the order is
    // fully determined even though std::sort is not stable.
    std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
        return compareFoldedKeys(a.folded, a.key, b.folded, b.key) < 0;
    });
    QString text;
    text.reserve(length);
    for (const Pair &pair : pairs) {
        // The '=' is always written, so text is non-empty after the first pair and every later
        // pair gets a leading '&'.
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += pair.key;
        text += QLatin1Char('=');
        text += pair.value;
    }
    return text;
}

// Tests the same text that paramValueText gives to securityHelperFactoryParamerString, so each
// value is checked in the form it would be sent.
bool KMSecurityHelper::hasUnsafeValue(const QVariantMap &params)
{
    return std::any_of(params.cbegin(), params.cend(), [](const QVariant &value) {
        return paramValueText(value).contains(QLatin1Char('&'));
    });
}

// With an empty key the text is returned unsigned. Otherwise the digest covers the text, a '&' and
// the key, and the key itself does not appear in the result.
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
    // The organization domain set on the application wins. The literal is used only when no domain
    // is set.
    const QString domain = QCoreApplication::organizationDomain();
    return domain.isEmpty() ? QStringLiteral("com.sorvan.kemo") : domain;
}

QString KMSecurityHelper::get_uuid()
{
    QMutexLocker locker(&g_uuidLock);
    // The service name follows bundleIdentifier, so a different organization domain reads a
    // different item, and a new id is made for it.
    const QString service = bundleIdentifier();
    platform::SecureStore &store = platform::SecureStore::instance();
    QString id = store.read(service, QStringLiteral("user"));
    // Any empty read makes a fresh random UUID and writes it back under "user" for later calls.
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        store.write(service, QStringLiteral("user"), id);
    }
    // Lower-cased on return, so an id stored in upper case still reads back in lower case.
    return id.toLower();
}

QString dataMD5(const QByteArray &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A one-shot digest. For MD5, length receives 16, so only the first 16 bytes of the
    // EVP_MAX_MD_SIZE buffer are hex-encoded.
    EVP_Digest(data.constData(), size_t(data.size()), digest, &length, EVP_md5(), nullptr);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

QString MD5Hash(const QString &text)
{
    // Hashes the UTF-8 encoding, so non-ASCII text is hashed as its multi-byte form.
    return dataMD5(text.toUtf8());
}

QString fileMD5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("ERROR GETTING FILE MD5");
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    // Reads 10240-byte chunks so a large file is never held in memory at once. An empty read ends
    // the loop even before atEnd reports the end.
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(10240);
        if (chunk.isEmpty())
            break;
        EVP_DigestUpdate(ctx, chunk.constData(), size_t(chunk.size()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    // The context is freed after finalizing, and the digest is hex-encoded as in dataMD5.
    EVP_MD_CTX_free(ctx);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}
