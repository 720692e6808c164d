/*
 * Exercises the cipher and request-signing helpers. This covers Blowfish known answers, padding
 * and random-key output lengths, MD5 of text and files, line-broken base64 and its strict decoder,
 * and the encrypt/decrypt round trip. It also covers the sorted parameter text and its key order,
 * signing, unsafe values, and the device id kept in the test secure store. Most checks are
 * data-driven, with each *_data slot filling rows that its partner slot fetches.
 */
#include "ErpTestEnv.h"
#include "KMCipher.h"
#include "KMSecurityHelper.h"

#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace kmcipher;

class TestCipher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blowfishKnownAnswers_data();
    void blowfishKnownAnswers();
    void md5();
    void fileMd5();
    void outputLengths_data();
    void outputLengths();
    void base64LineBreaks_data();
    void base64LineBreaks();
    void base64RefusesGarbage_data();
    void base64RefusesGarbage();
    void roundTrip();
    void randomKeyRange();
    void decodeRefusesBadPadding();
    void paramTextOrder_data();
    void paramTextOrder();
    void keyOrderIsAStrictWeakOrder();
    void paramTextKeepsValues();
    void signing_data();
    void signing();
    void unsafeValues_data();
    void unsafeValues();
    void deviceIdentifier();
};

void TestCipher::blowfishKnownAnswers_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    // Mode bit flags: 0 is ECB without padding, and the other rows combine BlowfishPadding with
    // BlowfishCbc.
    QTest::addColumn<uint>("modes");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("ecb zero key") << QByteArray(8, '\0') << QByteArray(8, '\0') << 0u
                                  << QByteArray::fromHex("4ef997456198dd78");
    QTest::newRow("ecb ff key") << QByteArray(8, '\xff') << QByteArray(8, '\xff') << 0u
                                << QByteArray::fromHex("51866fd5b85ecb8a");
    // Even empty text yields one whole 8-byte block once padding is on.
    QTest::newRow("cbc empty text")
        << QByteArray("!!!!!!!!") << QByteArray() << uint(BlowfishPadding | BlowfishCbc)
        << QByteArray::fromHex("217f3106c2691f6e");
    // The 31-byte text pads to 32 bytes, which is 64 hex digits.
    QTest::newRow("cbc method text")
        << QByteArray("ABCDEFGH") << QByteArray("method=sorvan.erp.scene.is_open")
        << uint(BlowfishPadding | BlowfishCbc)
        << QByteArray::fromHex("8d7843f3c0e3a9a817c88b4a326f0c14c581e188270c0ae533bd0120b1d13df4");
}

void TestCipher::blowfishKnownAnswers()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(uint, modes);
    QFETCH(QByteArray, expected);
    BlowfishContext ctx;
    blowfishSetKey(ctx, key);
    const QByteArray cipher = blowfishEncode(ctx, plain, modes);
    // Comparing the hex forms makes a failure print readable bytes. Decoding with the same context
    // and modes must then give the plain text back.
    QCOMPARE(cipher.toHex(), expected.toHex());
    const auto back = blowfishDecode(ctx, cipher, modes);
    QVERIFY(back.has_value());
    QCOMPARE(*back, plain);
}

void TestCipher::md5()
{
    QCOMPARE(MD5Hash(QStringLiteral("Abc12345")),
             QStringLiteral("1a64a010767f0725fb52111b0a9e9f84"));
    // UTF-8 bytes, not UTF-16.
    QCOMPARE(MD5Hash(QStringLiteral("密码")), QStringLiteral("a8105204604a0b11e916f3879aae3b0b"));
    QCOMPARE(dataMD5(QStringLiteral("密码").toUtf8()),
             QStringLiteral("a8105204604a0b11e916f3879aae3b0b"));
    // Empty input gives the well-known MD5 of zero bytes, not an empty string.
    QCOMPARE(MD5Hash(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

void TestCipher::fileMd5()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    const QByteArray content(25000, 'x'); // several read chunks
    file.write(content);
    file.flush();
    QCOMPARE(fileMD5(file.fileName()), QStringLiteral("5e514bcd8b3241ed8b0fad62660b4e17"));
    // An unreadable file returns this fixed text, so callers must not take every result as a hash.
    QCOMPARE(fileMD5(QStringLiteral("/nonexistent/kemo")),
             QStringLiteral("ERROR GETTING FILE MD5"));
}

void TestCipher::outputLengths_data()
{
    // With randomKey set, the output is the padded ciphertext followed by the 8 key bytes. Padding
    // always adds 1 to 8 bytes: 0 gives 8+8=16, 8 gives 16+8=24, 1839 gives 1840+8=1848, and 1840
    // gives 1848+8=1856.
    QTest::addColumn<int>("plainLength");
    QTest::addColumn<int>("outputLength");
    QTest::newRow("empty") << 0 << 16;
    QTest::newRow("7") << 7 << 16;
    QTest::newRow("8") << 8 << 24;
    QTest::newRow("1832") << 1832 << 1848;
    QTest::newRow("1839") << 1839 << 1848;
    QTest::newRow("1840") << 1840 << 1856;
}

void TestCipher::outputLengths()
{
    QFETCH(int, plainLength);
    QFETCH(int, outputLength);
    BlowfishContext ctx;
    ctx.randomKey = true;
    const QByteArray out =
        blowfishEncode(ctx, QByteArray(plainLength, 'a'), BlowfishPadding | BlowfishCbc);
    QCOMPARE(out.size(), outputLength);
    // The key travels as the last 8 bytes, which must equal the key the context generated.
    QCOMPARE(out.right(8), ctx.keyBytes);
}

void TestCipher::base64LineBreaks_data()
{
    // A full line holds 308 characters, which is 231 input bytes. In the tail column, the first
    // two characters give the last line's length and a trailing "=" marks one pad character. For
    // example, 1856 = 8·231 + 8 leaves 8 bytes, which encode to 12 characters ending in one "=".
    QTest::addColumn<int>("inputBytes");
    QTest::addColumn<int>("fullLines");
    QTest::addColumn<QString>("tail");
    QTest::newRow("short") << 16 << 0 << QString();
    // 230 bytes still encode to 308 characters, yet no line break follows, because a break comes
    // only after 231 input bytes.
    QTest::newRow("one group short of a line") << 230 << 0 << QString();
    QTest::newRow("exactly one line") << 231 << 1 << QString();
    QTest::newRow("8 lines exactly") << 1848 << 8 << QString();
    QTest::newRow("8 lines and a tail") << 1856 << 8 << QStringLiteral("12=");
}

void TestCipher::base64LineBreaks()
{
    QFETCH(int, inputBytes);
    QFETCH(int, fullLines);
    QFETCH(QString, tail);
    QByteArray input(inputBytes, '\0');
    // The bytes wrap modulo 256, so the input spans varied values rather than one repeated byte.
    for (int i = 0; i < inputBytes; ++i)
        input[i] = char(i * 7 + 3);
    const QString text = base64EncodeString(input);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // A full line is always followed by CR LF, the last one included.
    QCOMPARE(lines.size(), fullLines + 1);
    for (int i = 0; i < fullLines; ++i)
        QCOMPARE(lines.at(i).size(), 308);
    const QString last = lines.last();
    if (tail.isEmpty() && fullLines > 0) {
        QVERIFY(last.isEmpty());
    } else if (!tail.isEmpty()) {
        QCOMPARE(last.size(), tail.left(2).toInt());
        QVERIFY(last.endsWith(QLatin1Char('=')) && !last.endsWith(QLatin1String("==")));
    }
    // With the CR LF breaks removed, the text must equal Qt's standard base64, and the line-broken
    // form must decode back exactly.
    QCOMPARE(QString(text).remove(QStringLiteral("\r\n")).toLatin1(), input.toBase64());
    const auto decoded = base64DecodeString(base64EncodeString(input).toLatin1());
    QVERIFY(decoded.has_value());
    QCOMPARE(*decoded, input);
}

void TestCipher::base64RefusesGarbage_data()
{
    // The decoder accepts only the standard alphabet and CR LF breaks, so each of these rows must
    // be refused.
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("space") << QByteArray("QUJD REVG");
    QTest::newRow("bare LF") << QByteArray("QUJD\nREVG");
    QTest::newRow("url alphabet") << QByteArray("QU-_REVG");
    // The explicit length keeps the NUL byte, which the C string constructor would stop at.
    QTest::newRow("NUL") << QByteArray("QUJD\0REVG", 9);
}

void TestCipher::base64RefusesGarbage()
{
    QFETCH(QByteArray, text);
    QVERIFY(!base64DecodeString(text).has_value());
}

void TestCipher::roundTrip()
{
    const QByteArray plain = QStringLiteral("method=sorvan.erp.scene.is_open&name=张三").toUtf8();
    const QString wire = encryptParamText(plain);
    const auto back = decryptParamText(wire.toLatin1());
    QVERIFY(back.has_value());
    QCOMPARE(*back, plain);
    // A fresh key per call: the same text never looks the same twice.
    QVERIFY(encryptParamText(plain) != wire);
}

void TestCipher::randomKeyRange()
{
    // 200 draws; every byte must lie between 33 and 122, and a failure prints the key in hex.
    for (int round = 0; round < 200; ++round) {
        const QByteArray key = makeRandomKey();
        QCOMPARE(key.size(), 8);
        for (char c : key)
            QVERIFY2(uchar(c) >= 33 && uchar(c) <= 122, key.toHex().constData());
    }
}

void TestCipher::decodeRefusesBadPadding()
{
    BlowfishContext ctx;
    blowfishSetKey(ctx, "ABCDEFGH");
    // Enciphered without padding, so the last byte is not a valid pad.
    const QByteArray raw = blowfishEncode(ctx, QByteArray("12345670"), BlowfishCbc);
    QVERIFY(!blowfishDecode(ctx, raw, BlowfishPadding | BlowfishCbc).has_value());
    // Seven bytes are not a whole block, so padded decoding refuses them too. A base64 text too
    // short to hold a key is refused by decryptParamText.
    QVERIFY(!blowfishDecode(ctx, raw.left(7), BlowfishPadding | BlowfishCbc).has_value());
    QVERIFY(!decryptParamText("QUJD").has_value());
}

void TestCipher::paramTextOrder_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");
    // Keys compare without case and with digit runs by value, so A2 comes before a10 because 2 <
    // 10, and a prefix such as page precedes page_size.
    QTest::newRow("case and numbers")
        << QStringList{u"b"_s, u"a10"_s, u"A2"_s} << QStringLiteral("A2=v&a10=v&b=v");
    QTest::newRow("underscores") << QStringList{u"ticket_num"_s, u"method"_s, u"entrance_id"_s}
                                 << QStringLiteral("entrance_id=v&method=v&ticket_num=v");
    QTest::newRow("digit runs by value")
        << QStringList{u"k100"_s, u"k9"_s, u"k10"_s} << QStringLiteral("k9=v&k10=v&k100=v");
    QTest::newRow("prefix first") << QStringList{u"page_size"_s, u"page"_s}
                                  << QStringLiteral("page=v&page_size=v");
    // The full-width ｂ folds to b and sorts between a and c.
    QTest::newRow("full width folds")
        << QStringList{u"ｂ"_s, u"a"_s, u"c"_s} << QStringLiteral("a=v&ｂ=v&c=v");
    QTest::newRow("single") << QStringList{u"method"_s} << QStringLiteral("method=v");
    // Keys equal but for case or leading zeros: exact comparison decides.
    QTest::newRow("case tie") << QStringList{u"a"_s, u"A"_s} << QStringLiteral("A=v&a=v");
    // k01 and k1 share the value 1, so exact comparison puts k01 first.
    QTest::newRow("leading zero tie")
        << QStringList{u"k1"_s, u"k01"_s} << QStringLiteral("k01=v&k1=v");
    QTest::newRow("ties among others")
        << QStringList{u"b"_s, u"K1"_s, u"k01"_s, u"a"_s, u"k1"_s, u"A"_s}
        << QStringLiteral("A=v&a=v&b=v&K1=v&k01=v&k1=v");
    // Only ASCII digits are numbers; a full-width digit counts as its ASCII form.
    QTest::newRow("arabic-indic digits are characters")
        << QStringList{u"k"_s, u"7"_s, u"١"_s} << QStringLiteral("7=v&k=v&١=v");
    // The full-width １ joins the following 2 into the number 12, which sorts after 3.
    QTest::newRow("full-width digits join numbers")
        << QStringList{u"１2"_s, u"3"_s} << QStringLiteral("3=v&１2=v");
}

void TestCipher::paramTextOrder()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    QVariantMap params;
    for (const QString &key : keys)
        params.insert(key, QStringLiteral("v"));
    // Every value is "v", so the order of the pairs is the only thing tested.
    QCOMPARE(KMSecurityHelper::securityHelperFactoryParamerString(params), expected);
}

void TestCipher::keyOrderIsAStrictWeakOrder()
{
    // Digits of other scripts, full-width forms, case and leading zeros mixed:
    // std::sort needs every triple to agree.
    const QStringList keys{u"١"_s,   u"٣"_s,   u"7"_s,    u"k"_s,         u"K"_s,   u"k1"_s,
                           u"k01"_s, u"K1"_s,  u"k١"_s,   u"k7"_s,        u"k10"_s, u"k٠٩"_s,
                           u"３"_s,  u"１2"_s, u"12"_s,   u"3"_s,         u"a"_s,   u"A"_s,
                           u"ａ"_s,  u"_"_s,   u"page"_s, u"page_size"_s, u"x9y"_s, u"x10"_s,
                           u"x٩"_s,  u"ß"_s,   u"é"_s,    u"0"_s,         u"00"_s,  u"k0١"_s};
    // Checks, over 30 keys and all 27,000 triples, that a key compares equal to itself, that
    // swapping arguments flips the sign, that distinct keys never tie, and that less-than is
    // transitive.
    auto cmp = [](const QString &a, const QString &b) {
        return KMSecurityHelper::compareParamKeys(a, b);
    };
    for (const QString &a : keys) {
        QCOMPARE(cmp(a, a), 0);
        for (const QString &b : keys) {
            QVERIFY2(cmp(a, b) == -cmp(b, a), qPrintable(a + u" / "_s + b));
            if (a != b)
                QVERIFY2(cmp(a, b) != 0, qPrintable(a + u" / "_s + b));
            for (const QString &c : keys) {
                if (cmp(a, b) < 0 && cmp(b, c) < 0)
                    QVERIFY2(cmp(a, c) < 0, qPrintable(a + u" < "_s + b + u" < "_s + c));
            }
        }
    }
}

void TestCipher::paramTextKeepsValues()
{
    // Values are written in their plain text form: the int and the 64-bit number in full digits,
    // 1.5 as is, and an empty string as "empty=". The "=" and CR LF inside text are kept raw.
    const QVariantMap params{{u"num"_s, 42},
                             {u"big"_s, qint64(12345678901234)},
                             {u"text"_s, u"a=b\r\nc="_s},
                             {u"name"_s, QStringLiteral("王五")},
                             {u"fraction"_s, 1.5},
                             {u"empty"_s, QString()}};
    QCOMPARE(
        KMSecurityHelper::securityHelperFactoryParamerString(params),
        QStringLiteral("big=12345678901234&empty=&fraction=1.5&name=王五&num=42&text=a=b\r\nc="));
    // An empty map gives an empty string, without a method or a separator.
    QCOMPARE(KMSecurityHelper::securityHelperFactoryParamerString({}), QString());
}

void TestCipher::signing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("skey");
    QTest::addColumn<QString>("expected");
    // Without an skey the text is returned unchanged. With one, "&sign=" and 32 hex digits are
    // appended, even to empty text.
    QTest::newRow("unsigned before sign-in") << "method=x" << QString() << "method=x";
    QTest::newRow("signed") << "method=x"
                            << "k3y"
                            << "method=x&sign=ab405266f3269b50e68a1c6af896a3da";
    QTest::newRow("empty text signed") << QString() << "k3y"
                                       << "&sign=7571b520f2c8ef2a14213144cf6352d6";
}

void TestCipher::signing()
{
    QFETCH(QString, text);
    QFETCH(QString, skey);
    QFETCH(QString, expected);
    QCOMPARE(KMSecurityHelper::signParamText(text, skey), expected);
}

void TestCipher::unsafeValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("unsafe");
    QTest::newRow("plain") << "ABC-123_中文 +/%" << false;
    // Only "&" is unsafe, because it would start a new pair. The rows after the existing comment
    // show "=" and line breaks are allowed.
    QTest::newRow("ampersand") << "a&method=x" << true;
    QTest::newRow("ampersand alone") << "&" << true;
    // The peer splits a pair at its first "=", and notes are multi-line.
    QTest::newRow("equals") << "a=b==" << false;
    QTest::newRow("CR LF") << "line 1\r\nline 2" << false;
    QTest::newRow("LF") << "a\nb" << false;
}

void TestCipher::unsafeValues()
{
    QFETCH(QString, value);
    QFETCH(bool, unsafe);
    QCOMPARE(KMSecurityHelper::hasUnsafeValue({{u"ticket_num"_s, value}}), unsafe);
}

void TestCipher::deviceIdentifier()
{
    // ErpTestEnv supplies the secure store that get_uuid reads and writes. The id must be
    // non-empty and lower case, and a second call must return it again after only one write.
    ErpTestEnv env;
    const QString first = KMSecurityHelper::get_uuid();
    QVERIFY(!first.isEmpty());
    QCOMPARE(first, first.toLower());
    QCOMPARE(KMSecurityHelper::get_uuid(), first);
    QCOMPARE(env.secure.writes(), 1);
    // With the stored entry removed, the next call makes and stores a different id.
    env.secure.remove(QStringLiteral("com.sorvan.kemo"), QStringLiteral("user"));
    const QString second = KMSecurityHelper::get_uuid();
    QVERIFY(second != first);
    // An id stored in upper case comes back lower case.
    env.secure.write(QStringLiteral("com.sorvan.kemo"), QStringLiteral("user"),
                     QStringLiteral("ABCDEF"));
    QCOMPARE(KMSecurityHelper::get_uuid(), QStringLiteral("abcdef"));
}

QTEST_GUILESS_MAIN(TestCipher)
#include "tst_cipher.moc"
