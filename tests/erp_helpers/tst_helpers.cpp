/*
 * Table-driven checks of two helper groups: KMDateHelper turns second counts into texts, and texts
 * back into moments, according to a numeric type; KMRegularExpressionHelper decides whether
 * passwords and typed text qualify. Every expected date assumes the Asia/Shanghai zone, which main
 * sets before anything else runs. parsedTimes also feeds each parse result back through the
 * formatter, so the two directions must agree for types 2 and 3.
 */
#include "KMDateHelper.h"
#include "KMRegularExpressionHelper.h"

#include <QCoreApplication>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

class TestHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dateTexts_data();
    void dateTexts();
    void parsedDates_data();
    void parsedDates();
    void parsedTimes_data();
    void parsedTimes();
    void passwordRule_data();
    void passwordRule();
    void digitsRule_data();
    void digitsRule();
    void digitsOfANumber_data();
    void digitsOfANumber();
};

void TestHelpers::dateTexts_data()
{
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    // Asia/Shanghai, UTC+8 all year.
    QTest::newRow("epoch, type 0") << "0" << 0 << "1970-01-01 08:00";
    QTest::newRow("type 1") << "1700000000" << 1 << "2023-11-15";
    QTest::newRow("type 2") << "1700000000" << 2 << "06:13:20";
    QTest::newRow("type 3") << "1700000000" << 3 << "06:13";
    QTest::newRow("type 4") << "1700000000" << 4 << "2023-11";
    QTest::newRow("type 5 has no year") << "1700000000" << 5 << "11-15 06:13:20";
    QTest::newRow("type 6") << "1700000000" << 6 << "2023-11-15 06:13:20";
    // Type 9 is unknown and falls back to the type 0 layout, the date plus hours and minutes.
    QTest::newRow("other types as 0") << "1700000000" << 9 << "2023-11-15 06:13";
    // The seconds text is read only as far as its leading number goes: the fraction is dropped and
    // "12abc" counts as 12. A text with no leading number, or a null string, counts as 0, the
    // epoch.
    QTest::newRow("fraction cut") << "1700000000.9" << 6 << "2023-11-15 06:13:20";
    QTest::newRow("leading number only") << "12abc" << 6 << "1970-01-01 08:00:12";
    QTest::newRow("no number") << "abc" << 0 << "1970-01-01 08:00";
    QTest::newRow("missing") << QString() << 0 << "1970-01-01 08:00";
    // Negative counts are accepted and land before the epoch, one second before 08:00 local time.
    QTest::newRow("before 1970") << "-1" << 6 << "1970-01-01 07:59:59";
}

void TestHelpers::dateTexts()
{
    QFETCH(QString, seconds);
    QFETCH(int, type);
    QFETCH(QString, text);
    QCOMPARE(KMDateHelper::helperForcalculateDateWithTimestamp(seconds, type), text);
}

void TestHelpers::parsedDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("utc"); // "" when it must not parse
    // Parsing uses local time: "2018年8月" is midnight on 1 August at UTC+8, which is 16:00 on 31
    // July in UTC.
    QTest::newRow("chinese month, type 4") << "2018年8月" << 4 << "2018-07-31T16:00:00Z";
    QTest::newRow("chinese day, type 1") << "2018年8月3日" << 1 << "2018-08-02T16:00:00Z";
    QTest::newRow("type 0") << "2018-08-03 14:05" << 0 << "2018-08-03T06:05:00Z";
    // Type 5 formats without a year, yet parsing with type 5 expects the year, just as the type 0
    // row does.
    QTest::newRow("type 5 parses with the year")
        << "2018-08-03 14:05" << 5 << "2018-08-03T06:05:00Z";
    QTest::newRow("type 6") << "2018-08-03 14:05:09" << 6 << "2018-08-03T06:05:09Z";
    // The text must match the layout of the given type exactly, so a text precise to the day does
    // not parse under the month type.
    QTest::newRow("wrong type") << "2018年8月3日" << 4 << "";
    QTest::newRow("no such month") << "2018-13-03" << 1 << "";
    QTest::newRow("not a date") << "明天" << 0 << "";
}

void TestHelpers::parsedDates()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(QString, utc);
    const QDateTime date = KMDateHelper::helperForDateWithTimeS(text, type);
    // An invalid QDateTime is the only sign of failure, and it is matched against an empty
    // expected text.
    QCOMPARE(date.isValid(), !utc.isEmpty());
    if (date.isValid())
        QCOMPARE(date.toUTC().toString(Qt::ISODate), utc);
}

void TestHelpers::parsedTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("time"); // local "HH:mm:ss"; "" when it must not parse
    QTest::newRow("type 2") << "14:05:09" << 2 << "14:05:09";
    QTest::newRow("type 3") << "14:05" << 3 << "14:05:00";
    QTest::newRow("type 3, midnight") << "00:00" << 3 << "00:00:00";
    // Type 2 requires seconds and type 3 forbids them; hour 24 and minute 60 are out of range for
    // both.
    QTest::newRow("type 2 wants seconds") << "14:05" << 2 << "";
    QTest::newRow("type 3 takes no seconds") << "14:05:09" << 3 << "";
    QTest::newRow("type 3, no such hour") << "24:00" << 3 << "";
    QTest::newRow("type 2, no such minute") << "23:60:00" << 2 << "";
}

void TestHelpers::parsedTimes()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(QString, time);
    const QDateTime date = KMDateHelper::helperForDateWithTimeS(text, type);
    QCOMPARE(date.isValid(), !time.isEmpty());
    if (date.isValid()) {
        // The time is compared in local time, so the date part of a time-only parse plays no role
        // here.
        QCOMPARE(date.toLocalTime().time().toString(QStringLiteral("HH:mm:ss")), time);
        // Formatting the parsed moment with the same type gives the text back.
        QCOMPARE(KMDateHelper::helperForcalculateDateWithTimestamp(
                     QString::number(date.toSecsSinceEpoch()), type),
                 text);
    }
}

void TestHelpers::passwordRule_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("qualified");
    // Taken together, the rows set the rule: 8 to 16 characters, with at least one ASCII
    // upper-case letter, one lower-case letter and one ASCII digit, and nothing else. Spaces,
    // punctuation, Chinese characters and full-width digits all fail.
    QTest::newRow("eight") << "Abcdef12" << true;
    QTest::newRow("sixteen") << "Abcdefgh12345678" << true;
    QTest::newRow("no upper case") << "abcdef12" << false;
    QTest::newRow("no lower case") << "ABCDEF12" << false;
    QTest::newRow("no digit") << "Abcdefgh" << false;
    QTest::newRow("seven") << "Abcde12" << false;
    QTest::newRow("seventeen") << "Abcdefgh123456789" << false;
    QTest::newRow("space") << "Abcd ef12" << false;
    QTest::newRow("punctuation") << "Abcdef12!" << false;
    QTest::newRow("chinese") << "Abcdef12中" << false;
    // A trailing newline must fail, so the check has to cover the whole text and not stop before a
    // final line break.
    QTest::newRow("line break after") << "Abcdef12\n" << false;
    QTest::newRow("full-width digit") << "Abcdefg１" << false;
}

void TestHelpers::passwordRule()
{
    QFETCH(QString, password);
    QFETCH(bool, qualified);
    QCOMPARE(KMRegularExpressionHelper::detectionIsPasswordQualified(password), qualified);
}

void TestHelpers::digitsRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("digits");
    // Only ASCII 0 to 9 count as digits; signs, decimal points, blanks, and digits or numerals
    // from other scripts are refused.
    QTest::newRow("digits") << "0123456789" << true;
    // Deleting offers an empty replacement.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("letter among digits") << "12a3" << false;
    QTest::newRow("blank") << "12 3" << false;
    QTest::newRow("sign") << "-12" << false;
    QTest::newRow("decimal point") << "1.5" << false;
    QTest::newRow("full-width digit") << "１２" << false;
    QTest::newRow("Arabic-Indic digit") << "Ù£" << false;
    QTest::newRow("Chinese numeral") << "一" << false;
}

void TestHelpers::digitsRule()
{
    QFETCH(QString, text);
    QFETCH(bool, digits);
    QCOMPARE(KMRegularExpressionHelper::detectionIsDigitsOnly(text), digits);
}

void TestHelpers::digitsOfANumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("digits");

    QTest::newRow("digits") << "13900000001" << true << "13900000001";
    // Spaces, dashes, tabs and a CR/LF ending are stripped, so grouped digits collapse into one
    // run of eleven.
    QTest::newRow("groups of a phone number") << "139 0000 0001" << true << "13900000001";
    QTest::newRow("dashes, tab and the line break of a copied line") << "\t139-0000-0001\r\n"
                                                                     << true << "13900000001";
    // Deleting offers an empty replacement.
    QTest::newRow("deletion") << "" << true << "";
    // Unlike the empty deletion, a lone space is refused: separators alone do not make a number.
    QTest::newRow("a space alone") << " " << false << "";
    QTest::newRow("a letter among digits") << "139 0000 000l" << false << "";
    // A letter, a label, a plus sign, or a full-width digit or space makes the whole text refused
    // rather than stripped.
    QTest::newRow("a label before it") << "tel:13900000001" << false << "";
    QTest::newRow("a plus sign") << "+86 13900000001" << false << "";
    QTest::newRow("a full-width digit") << "13900000001１" << false << "";
    QTest::newRow("a full-width space") << "139　0000" << false << "";
}

void TestHelpers::digitsOfANumber()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(QString, digits);
    const std::optional<QString> number = KMRegularExpressionHelper::digitsOfNumber(text);
    // An empty optional is how a refusal shows; when the optional holds a value, the digits must
    // match exactly.
    QCOMPARE(number.has_value(), taken);
    if (number)
        QCOMPARE(*number, digits);
}

int main(int argc, char **argv)
{
    // A fixed zone before anything reads the time.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QCoreApplication app(argc, argv);
    TestHelpers test;
    // main is written out by hand instead of using QTEST_MAIN, so that the zone can be set first.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helpers.moc"
