/*
 * Tests the wire format that decodeCall, decodeForm, parseParamText and checkSign handle, using
 * WireTestClient to build the request bodies. A call arrives as a URL-encoded form whose "param"
 * field carries Base64 text from kmcipher. That text decrypts to an "&"-joined key=value list that
 * may end with a "sign" pair. Each data-driven slot pairs a _data function that builds rows with a
 * slot that runs the one decoder those rows target, so a row's expected outcome depends only on
 * its own input.
 */
#include "ErpWire.h"
#include "KMCipher.h"
#include "KMSecurityHelper.h"
#include "WireTestClient.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using erpwire::WireError;
using testsupport::WireParams;

// Lets WireError values be stored as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(erpwire::WireError)

class TestErpWire : public QObject
{
    Q_OBJECT
private slots:
    void roundTripOfAWireOnlyClient();
    void formDecoding_data();
    void formDecoding();
    void brokenBodies_data();
    void brokenBodies();
    void paramText_data();
    void paramText();
    void signature_data();
    void signature();
};

void TestErpWire::roundTripOfAWireOnlyClient()
{
    testsupport::WireTestClient client;
    client.sid = QStringLiteral("abc123");
    client.skey = QStringLiteral("k3y");
    // The '+', '/' and '=' in this value would be changed by plain form decoding, so they check
    // that the client escapes them and the decoder restores them.
    client.regid = QStringLiteral("reg+1/2=");
    // Long enough for the Base64 text to carry CR LF breaks.
    const WireParams params{
        {QStringLiteral("method"), QStringLiteral("sorvan.erp.scene.tickets_review")},
        {QStringLiteral("ticket_num"), QStringLiteral("T 100+200/中文")},
        {QStringLiteral("note"), QString(600, QLatin1Char('x'))}};
    const QByteArray body = client.body(params);
    // "%0D%0A" is a percent-encoded CR LF, so this shows that the Base64 line breaks survive into
    // the form body escaped.
    QVERIFY(body.contains("%0D%0A"));

    const erpwire::DecodeResult result = erpwire::decodeCall(body);
    QCOMPARE(result.error, WireError::None);
    QCOMPARE(result.call.sid(), client.sid);
    QCOMPARE(result.call.regid(), client.regid);
    // devid is never set here, so this compares the client's default value with what was decoded.
    QCOMPARE(result.call.devid(), client.devid);
    QCOMPARE(result.call.method(), QStringLiteral("sorvan.erp.scene.tickets_review"));
    QCOMPARE(result.call.params.value(QStringLiteral("ticket_num")),
             QStringLiteral("T 100+200/中文"));
    // Received in the client's key order: method, note, ticket_num.
    QCOMPARE(result.call.params.pairs.at(1).first, QStringLiteral("note"));
    // The signature is checked with the same skey the client signed with, so any change to the
    // pairs or their order on the way would turn this into Wrong.
    QCOMPARE(erpwire::checkSign(result.call.params, client.skey), erpwire::SignCheck::Valid);
}

// Each row gives a raw form body, whether decodeForm should accept it, and one name whose decoded
// value is compared when it does.
void TestErpWire::formDecoding_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("plus is space") << QByteArray("a=x+y") << true << "a"
                                   << "x y";
    QTest::newRow("escaped plus") << QByteArray("a=x%2By") << true << "a"
                                  << "x+y";
    QTest::newRow("utf-8 escape") << QByteArray("a=%E4%B8%AD") << true << "a"
                                  << "中";
    QTest::newRow("no value") << QByteArray("a") << true << "a"
                              << "";
    QTest::newRow("first = splits") << QByteArray("a=b=c") << true << "a"
                                    << "b=c";
    QTest::newRow("empty fields skipped") << QByteArray("&&a=1&") << true << "a"
                                          << "1";
    // A repeated name makes the whole form invalid rather than keeping either value.
    QTest::newRow("name twice") << QByteArray("a=1&a=2") << false << ""
                                << "";
    QTest::newRow("short escape") << QByteArray("a=%4") << false << ""
                                  << "";
    QTest::newRow("bad hex") << QByteArray("a=%zz") << false << ""
                             << "";
    // These escapes decode to bytes that are not valid UTF-8, so the form is rejected instead of
    // holding replacement characters.
    QTest::newRow("not utf-8") << QByteArray("a=%FF%FE") << false << ""
                               << "";
    QTest::newRow("empty name") << QByteArray("=1") << false << ""
                                << "";
}

void TestErpWire::formDecoding()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QFETCH(QString, name);
    QFETCH(QString, value);
    const auto fields = erpwire::decodeForm(body);
    QCOMPARE(fields.has_value(), valid);
    // For rejected rows the optional is empty, so there is no field to look up.
    if (valid)
        QCOMPARE(fields->value(name), value);
}

void TestErpWire::brokenBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<WireError>("error");

    // The Base64 text is percent-encoded because it may contain '+', which form decoding would
    // turn into a space, and '/' or '='.
    auto param = [](const QByteArray &base64) {
        return "param=" + QUrl::toPercentEncoding(QString::fromLatin1(base64)) + "&devid=d";
    };
    // A well-formed body around a plaintext the client would never send.
    auto sealed = [&](const QByteArray &plaintext) {
        return param(kmcipher::encryptParamText(plaintext).toLatin1());
    };
    const QByteArray good = kmcipher::encryptParamText("method=m").toLatin1();
    // Raw ciphertext bytes of a valid body, cut short by the "not whole blocks" row.
    const QByteArray raw = *kmcipher::base64DecodeString(good);
    // A whole block enciphered without padding: its last byte, "0", is no pad.
    kmcipher::BlowfishContext unpadded;
    kmcipher::blowfishSetKey(unpadded, "ABCDEFGH");
    const QByteArray rekeyed = kmcipher::mixKey(
        kmcipher::blowfishEncode(unpadded, "12345670", kmcipher::BlowfishCbc), "ABCDEFGH");

    QTest::newRow("no param") << QByteArray("devid=d") << WireError::MissingParam;
    QTest::newRow("form name twice") << QByteArray("param=a&param=b") << WireError::MalformedForm;
    QTest::newRow("bad base64") << param("@@@@****") << WireError::BadBase64;
    // Twelve bytes decode cleanly from Base64 but are too few for the cipher stage.
    QTest::newRow("shorter than block and key")
        << param(QByteArray(12, 'A').toBase64()) << WireError::BadCipher;
    QTest::newRow("not whole blocks")
        << param(raw.left(raw.size() - 3).toBase64()) << WireError::BadCipher;
    QTest::newRow("bad padding") << param(rekeyed.toBase64()) << WireError::BadCipher;
    // These rows decrypt cleanly, so their errors come from parsing the plaintext pairs.
    QTest::newRow("duplicate key") << sealed("a=1&a=2") << WireError::DuplicateKey;
    QTest::newRow("pair without =") << sealed("a=1&b") << WireError::BadText;
    QTest::newRow("empty key") << sealed("=1") << WireError::BadText;
    QTest::newRow("not utf-8") << sealed("a=\xff\xfe") << WireError::BadText;
    // "sign" is accepted only as the final pair; anywhere else the text is malformed.
    QTest::newRow("sign in the middle") << sealed("a=1&sign=x&b=2") << WireError::BadText;
}

void TestErpWire::brokenBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(WireError, error);
    QCOMPARE(erpwire::decodeCall(body).error, error);
}

void TestErpWire::paramText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("sign");

    // A "?" in the sign column marks a row that parseParamText must reject; other rows list the
    // keys expected in order and the signature expected, empty when there is none.
    QTest::newRow("empty") << QByteArray() << QStringList() << QString();
    // The text may start with "&" when the only pair is the signature, leaving no keys.
    QTest::newRow("signed empty") << QByteArray("&sign=abc") << QStringList() << "abc";
    QTest::newRow("unsigned") << QByteArray("a=1&b=") << QStringList{u"a"_s, u"b"_s} << QString();
    QTest::newRow("signed") << QByteArray("a=1&b=2&sign=ff") << QStringList{u"a"_s, u"b"_s} << "ff";
    QTest::newRow("value with sign text") << QByteArray("a=&sign=1&b=2") << QStringList() << "?";
}

void TestErpWire::paramText()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, keys);
    QFETCH(QString, sign);
    const auto parsed = erpwire::parseParamText(text);
    if (sign == QLatin1String("?")) {
        // "sign" placed before other pairs is not the client's signature.
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    QStringList got;
    for (const auto &pair : parsed->pairs)
        got.append(pair.first);
    QCOMPARE(got, keys);
    // value_or turns a missing signature into an empty string so it matches the empty column.
    QCOMPARE(parsed->sign.value_or(QString()), sign);
}

void TestErpWire::signature_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("skey");
    QTest::addColumn<int>("check");

    const QString skey = QStringLiteral("s3cr3t");
    // Keys are in byte order: "A2" comes before "a10" because 'A' is 0x41 and 'a' is 0x61, and
    // "a10" before "b".
    const QByteArray sorted = "A2=x&a10=y&b=z";
    const QByteArray sign = MD5Hash(QString::fromLatin1(sorted) + u"&"_s + skey).toLatin1();
    // Even with no pairs, the signed text keeps the "&" before skey.
    const QByteArray emptySign = MD5Hash(u"&"_s + skey).toLatin1();

    QTest::newRow("valid") << sorted + "&sign=" + sign << skey << int(erpwire::SignCheck::Valid);
    QTest::newRow("signed empty text")
        << "&sign=" + emptySign << skey << int(erpwire::SignCheck::Valid);
    QTest::newRow("other key") << sorted + "&sign=" + sign << "other"
                               << int(erpwire::SignCheck::Wrong);
    QTest::newRow("upper-case hex")
        << sorted + "&sign=" + sign.toUpper() << skey << int(erpwire::SignCheck::Wrong);
    QTest::newRow("value changed")
        << "A2=x&a10=Y&b=z&sign=" + sign << skey << int(erpwire::SignCheck::Wrong);
    // The ERP signs its own sorted text: a client that sorted otherwise fails.
    QTest::newRow("unsorted keys")
        << "a10=y&A2=x&b=z&sign=" + MD5Hash(QStringLiteral("a10=y&A2=x&b=z&") + skey).toLatin1()
        << skey << int(erpwire::SignCheck::Wrong);
    // Without a sign pair the result is Missing, not Wrong.
    QTest::newRow("missing") << sorted << skey << int(erpwire::SignCheck::Missing);
}

void TestErpWire::signature()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, skey);
    QFETCH(int, check);
    const auto parsed = erpwire::parseParamText(text);
    QVERIFY(parsed);
    // The enum is compared as int because the data column holds SignCheck as int.
    QCOMPARE(int(erpwire::checkSign(*parsed, skey)), check);
}

QTEST_GUILESS_MAIN(TestErpWire)
#include "tst_erp_wire.moc"
