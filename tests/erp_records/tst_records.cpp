/*
 * Checks how the record models read loose server answers and how the activity list is archived per
 * account. Models are built with fromJson or fromJsonByFieldName from objects parsed by objectOf.
 * followUpFields flattens four record kinds into lists of texts, so one table can check every
 * field, with "nil" standing for a null text. Archive tests write through
 * KMActivityListModel::archiveList and read back both in this process and in a second copy of the
 * executable started with --read-archive. That copy prints the list as one JSON line, or "absent".
 * main fixes the zone to Asia/Shanghai first, so every derived date is at UTC+8.
 */
#include "ErpTestEnv.h"
#include "KMAccountArchive.h"
#include "KMCheckTicketModels.h"
#include "KMCustomerModels.h"
#include "KMFairModels.h"
#include "KMGiftModels.h"
#include "KMUser.h"
#include "KMVisitModels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

QJsonObject objectOf(const QByteArray &json)
{
    // Anything that is not a JSON object, including broken JSON, becomes an empty object, so
    // callers never check for parse errors.
    return QJsonDocument::fromJson(json).object();
}

// Run as a child: read the activity archive as a fresh start would, print it.
int readArchiveMain(const QString &account)
{
    // The account decides the archive path, so it is set before the path is asked for.
    kemoUser()->setAccount(account);
    const auto list =
        KMActivityListModel::unarchiveList(KMAccountArchive::kmPath_activityLimitListPath());
    // An empty optional means the archive is missing or cannot be read; the parent compares the
    // output against "absent".
    if (!list) {
        std::printf("absent\n");
        return 0;
    }
    QJsonArray out;
    for (const KMActivityListModel &a : *list) {
        QJsonObject o;
        auto put = [&o](const char *key, const QString &v) {
            // A null text becomes JSON null while an empty one stays "", so the parent can tell a
            // missing field from a blank one.
            o.insert(QLatin1String(key), v.isNull() ? QJsonValue() : QJsonValue(v));
        };
        put("mId", a.mId);
        put("fairtype_id", a.fairtype_id);
        put("fair_name", a.fair_name);
        put("adcodes", a.adcodes);
        out.append(o);
    }
    // QJsonObject keeps its keys sorted, so each printed object lists adcodes, fair_name,
    // fairtype_id and mId in that order, and the expected strings rely on this.
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}

QByteArray readArchiveInFreshProcess(const QString &account)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {u"--read-archive"_s, account});
    // On a 20-second timeout a fixed text is returned that matches none of the expected outputs,
    // so the comparison fails instead of hanging.
    if (!child.waitForFinished(20000))
        return "child did not finish";
    // Trimming drops the printed newline before the exact comparison.
    return child.readAllStandardOutput().trimmed();
}

// A follow-up or bus record as texts, fields in declaration order; a missing
// text is "nil".
QStringList followUpFields(const QString &kind, const QJsonObject &object)
{
    auto t = [](const QString &v) { return v.isNull() ? QStringLiteral("nil") : v; };
    // Seventeen significant digits print any double so that it reads back exactly, for example
    // 1700000000.5 as "1700000000.5" and 0 as "0".
    auto n = [](double v) { return QString::number(v, 'g', 17); };
    auto a = [](const QJsonArray &v) {
        // Arrays are compared as compact JSON text, which is "[]" when the array is empty.
        return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
    };
    if (kind == u"visit"_s) {
        const KMVisitItemInfo r = KMVisitItemInfo::fromJson(object);
        return {t(r.infoId),     t(r.fairId),         t(r.contactId),     n(r.visitNum),
                n(r.sendTime),   t(r.contactName),    t(r.contactMobile), t(r.ticketNum),
                n(r.ticketType), t(r.ticketTypeName), a(r.fairTimeData),  a(r.countInfo)};
    }
    if (kind == u"winner"_s) {
        const KMWinInfo r = KMWinInfo::fromJson(object);
        return {t(r.contactName),  t(r.contactId),   t(r.contactMobile), n(r.checkState),
                n(r.time),         n(r.orderCount),  n(r.prizeLevel),    n(r.totalVisitCount),
                n(r.visitedCound), n(r.lostedCount), t(r.giftName),      n(r.useableNum),
                t(r.infoId),       t(r.winId),       t(r.fairId),        t(r.giftId),
                t(r.issue),        t(r.issueTime),   t(r.visitTime),     t(r.visitUid),
                t(r.visitState),   t(r.visitNote),   t(r.visitTrick),    n(r.isSms),
                t(r.smsTime),      t(r.smsTxt)};
    }
    if (kind == u"member"_s) {
        const KMAssignMember r = KMAssignMember::fromJson(object);
        return {t(r.mermberId), t(r.fairId),      t(r.patchId),
                t(r.otherId),   t(r.mermberName), t(r.numberId)};
    }
    if (kind == u"bus"_s) {
        const KMBusCustomer r = KMBusCustomer::fromJson(object);
        return {t(r.fairId),    t(r.ticketId), t(r.way),          t(r.pickCarId),
                t(r.renNum),    n(r.isArrive), t(r.pickName),     t(r.contactsId),
                t(r.ticketNum), n(r.sendTime), t(r.contactsName), t(r.contactsMobile)};
    }
    // An unknown kind yields an empty list, which no row expects.
    return {};
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkResult();
    void customerTexts_data();
    void customerTexts();
    void maskedMobile_data();
    void maskedMobile();
    void numbersAndTextsCrossOver();
    void mapperRecords();
    void followUpRecords_data();
    void followUpRecords();
    void visitAnswerCountsGoToTheFirstItem();
    void derivedTexts_data();
    void derivedTexts();
    void activityArchiveReadByAFreshProcess();
    void activityArchiveKeys();
    void unreadableArchiveIsAbsent_data();
    void unreadableArchiveIsAbsent();
    void noAccountNoArchive();
};

void TestRecords::checkResult()
{
    // The answer mixes numbers, texts, an unknown nested object and nulls, to show how each kind
    // of value lands in a text field.
    const KMCheckTicketResultModel r = KMCheckTicketResultModel::fromAnswerData(objectOf(R"({
        "ticket_info":{"ticket_num":"T1","ticket_price":50,"ticket_state":1,"contacts_state":"1002",
                       "gift_num":"2","gift_name_str":"伞;杯","nonsense":{"a":1},"refund_deposit":null},
        "history_list":[{"id":9,"fair_id":12,"c_time":"1700000000","refund_deposit":"0","extra":1},{}]})"));
    QCOMPARE(r.ticket_num, QStringLiteral("T1"));
    // The numeric price 50 comes back as the text "50", while a null refund_deposit and the absent
    // fair_name both stay null strings rather than empty ones.
    QCOMPARE(r.ticket_price, QStringLiteral("50"));
    QCOMPARE(r.ticket_state, QStringLiteral("1"));
    QCOMPARE(r.gift_name_str, QStringLiteral("伞;杯"));
    QVERIFY(r.refund_deposit.isNull());
    QVERIFY(r.fair_name.isNull());
    QCOMPARE(r.history_list.size(), 2);
    QCOMPARE(r.history_list[0].mId, QStringLiteral("9"));
    QCOMPARE(r.history_list[0].fair_id, QStringLiteral("12"));
    QCOMPARE(r.history_list[0].refund_deposit, QStringLiteral("0"));
    // An empty history entry still yields an entry with every field null, so the list keeps both
    // rows.
    QVERIFY(r.history_list[1].mId.isNull());

    // An empty answer gives an empty history list instead of failing.
    QVERIFY(KMCheckTicketResultModel::fromAnswerData({}).history_list.isEmpty());
}

void TestRecords::customerTexts_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << QByteArray(R"("ab")") << "ab";
    QTest::newRow("integer") << QByteArray("42") << "42";
    // This integer is one past 2^53 and has no exact double, so its text must be taken from the
    // JSON number without rounding.
    QTest::newRow("big integer") << QByteArray("9007199254740993") << "9007199254740993";
    QTest::newRow("fraction") << QByteArray("2.5") << "2.5";
    // true becomes "1". Null and objects have no text and give a null QString, which the isNull
    // comparison below tells apart from "".
    QTest::newRow("flag") << QByteArray("true") << "1";
    QTest::newRow("null is absent") << QByteArray("null") << QString();
    QTest::newRow("object is absent") << QByteArray(R"({"x":1})") << QString();
}

void TestRecords::customerTexts()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    // The same value is placed under both id and xiaoqu_name, so one row checks three models
    // through two keys.
    const QJsonObject owner = objectOf("{\"id\":" + value + ",\"xiaoqu_name\":" + value + "}");
    QCOMPARE(KMCustomerModel::fromJson(owner).mId, text);
    QCOMPARE(KMCustomerModel::fromJson(owner).mId.isNull(), text.isNull());
    QCOMPARE(KMCustomerEditModel::fromJson(owner).xiaoqu_name, text);
    QCOMPARE(KMGardenModel::fromJson(owner).mId, text);
}

void TestRecords::maskedMobile_data()
{
    QTest::addColumn<QJsonValue>("mobile");
    QTest::addColumn<QString>("shown");
    // Masking takes exactly eleven characters, keeps the first three and the last four, and puts
    // four stars between them, whatever the characters are; "0571-876543" gives "057****6543".
    QTest::newRow("11 digits") << QJsonValue(u"13812345678"_s) << "138****5678";
    // A numeric mobile is first turned into its digits and then masked the same way.
    QTest::newRow("11 digits as a number") << QJsonValue(13812345678LL) << "138****5678";
    QTest::newRow("11 characters, not all digits") << QJsonValue(u"0571-876543"_s) << "057****6543";
    // Any other length has no masked form: nothing is shown, never the number.
    QTest::newRow("10 digits") << QJsonValue(u"1381234567"_s) << QString();
    QTest::newRow("12 digits") << QJsonValue(u"138123456789"_s) << QString();
    QTest::newRow("8 digits as a number") << QJsonValue(88123456) << QString();
    QTest::newRow("empty") << QJsonValue(u""_s) << QString();
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QString();
}

void TestRecords::maskedMobile()
{
    QFETCH(QJsonValue, mobile);
    QFETCH(QString, shown);
    KMCustomerModel owner = KMCustomerModel::fromJson(QJsonObject{{u"contacts_mobile"_s, mobile}});
    QCOMPARE(owner.contacts_mobile_secret(), shown);
    // A null result must never be turned into the text "(null)" along the way.
    QVERIFY(owner.contacts_mobile_secret() != QStringLiteral("(null)"));
    // Derived from the number it holds now, not the one it was made with.
    owner.contacts_mobile = QStringLiteral("13900001111");
    QCOMPARE(owner.contacts_mobile_secret(), QStringLiteral("139****1111"));
}

void TestRecords::numbersAndTextsCrossOver()
{
    const KMCustomerModel owner = KMCustomerModel::fromJson(
        objectOf(R"({"id":42,"hztapp_restart_time":"1700000000","send_time":1700000001})"));
    QCOMPARE(owner.mId, QStringLiteral("42"));
    QCOMPARE(owner.hztappRestartTime, 1700000000.0);
    QCOMPARE(owner.send_time, QStringLiteral("1700000001"));
    QCOMPARE(
        KMCustomerModel::fromJson(objectOf(R"({"hztapp_restart_time":1.7e9})")).hztappRestartTime,
        1700000000.0);

    QCOMPARE(KMGiftItem::fromJson(objectOf(R"({"status":"3"})")).status, 3);
    QCOMPARE(KMGiftItem::fromJson(objectOf(R"({"status":2})")).status, 2);
    // A status text that is not a number gives 0 rather than an error.
    QCOMPARE(KMGiftItem::fromJson(objectOf(R"({"status":"待领"})")).status, 0);
    QCOMPARE(KMGiftItem::fromJson(objectOf(R"({"gifts_num":2,"prizes_id":7})")).giftNum,
             QStringLiteral("2"));

    // Fractions in a numeric text are kept: "1700000000.25" reads as 1700000000.25, and "1.5e3"
    // below reads as 1500.
    QCOMPARE(KMTicketEntrance::fromJson(objectOf(R"({"create_time":"1700000000.25"})")).createTime,
             1700000000.25);
    QCOMPARE(KMTicketEntrance::fromJson(objectOf(R"({"entrance_id":5})")).entranceId,
             QStringLiteral("5"));
    QCOMPARE(KMFairItem::fromJson(objectOf(R"({"start_time":"1.5e3","end_time":2000})")).startTime,
             1500.0);

    const KMActivityListModel fair =
        KMActivityListModel::fromJson(objectOf(R"({"id":12,"fairtype_id":1,"adcodes":330100})"));
    QCOMPARE(fair.mId, QStringLiteral("12"));
    QCOMPARE(fair.fairtype_id, QStringLiteral("1"));
    QCOMPARE(fair.adcodes, QStringLiteral("330100"));
}

void TestRecords::mapperRecords()
{
    // The last key, prizeId, is a decoy named like the field; only the server key prizes_id fills
    // prizeId.
    const KMGiftItem gift = KMGiftItem::fromJson(objectOf(R"({"prizes_id":"P1","fair_id":"F",
        "gifts_id":"G","erp_gifts_id":"E","gifts_name":"伞","gifts_num":"1","gifts_img":"https://i/x.png",
        "source_title":"S","status":1,"status_name":"已领","start_time":"s","end_time":"e","get_time":"g",
        "prizeId":"wrong"})"));
    QCOMPARE(QStringList({gift.prizeId, gift.fairId, gift.giftId, gift.erpGiftId, gift.giftName,
                          gift.giftNum, gift.giftImg, gift.sourceTitle, gift.statusName,
                          gift.startTime, gift.endTime, gift.getTime}),
             QStringList({u"P1"_s, u"F"_s, u"G"_s, u"E"_s, u"伞"_s, u"1"_s, u"https://i/x.png"_s,
                          u"S"_s, u"已领"_s, u"s"_s, u"e"_s, u"g"_s}));

    const SVChannelItem channel = SVChannelItem::fromJson(
        objectOf(R"({"id":9,"type_id":4,"channel_code":"A9","name":"东区"})"));
    QCOMPARE(QStringList({channel.channelId, channel.typeId, channel.channelCode, channel.name}),
             QStringList({u"9"_s, u"4"_s, u"A9"_s, u"东区"_s}));
    // A key missing from the answer leaves its text null, not empty.
    QVERIFY(channel.sourceName.isNull());
    QCOMPARE(SVSourceItem::fromJson(objectOf(R"({"id":4,"name":"推广"})")).sourceId,
             QStringLiteral("4"));

    // A fair_date that is not a list gives no date items.
    const KMFairItem noDates = KMFairItem::fromJson(objectOf(R"({"id":1,"fair_date":"x"})"));
    QVERIFY(noDates.dateItems.isEmpty());

    // The follow-up lists map by field name: "id" and the restart time stay empty.
    const KMCustomerModel byName = KMCustomerModel::fromJsonByFieldName(
        objectOf(R"({"id":5,"hztapp_restart_time":9,"contacts_mobile":"13812345678"})"));
    QVERIFY(byName.mId.isNull());
    QCOMPARE(byName.hztappRestartTime, 0.0);
    // contacts_mobile matches its field name, so masking still works on a record mapped this way.
    QCOMPARE(byName.contacts_mobile_secret(), QStringLiteral("138****5678"));
}

void TestRecords::followUpRecords_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("fields");

    // Numbers given for texts come back as their digits, and texts given for numbers are read as
    // numbers. The item's own "count" is not copied into countInfo, which stays "[]".
    QTest::newRow("visit item, numbers for texts")
        << "visit" << QByteArray(R"({"id":31,"fair_id":12,"contacts_id":7001,"visit_num":"2",
            "send_time":"1700000000","contacts_name":"张三","contacts_mobile":13812345678,
            "ticket_num":88001,"ticket_type":"3","ticket_type_name":"VIP",
            "fair_time_data":[{"value":"3月1日"}],"count":[9],"other":"x"})")
        << QStringList{u"31"_s,
                       u"12"_s,
                       u"7001"_s,
                       u"2"_s,
                       u"1700000000"_s,
                       u"张三"_s,
                       u"13812345678"_s,
                       u"88001"_s,
                       u"3"_s,
                       u"VIP"_s,
                       uR"([{"value":"3月1日"}])"_s,
                       u"[]"_s};
    // With nothing given, texts are nil, numbers are 0 and arrays are "[]".
    QTest::newRow("visit item, nothing given")
        << "visit" << QByteArray("{}")
        << QStringList{u"nil"_s, u"nil"_s, u"nil"_s, u"0"_s,   u"0"_s,  u"nil"_s,
                       u"nil"_s, u"nil"_s, u"0"_s,   u"nil"_s, u"[]"_s, u"[]"_s};
    // Several fields come from server keys with other names: jianpiao_state fills checkState,
    // pirze_level fills prizeLevel and contacts_count fills totalVisitCount. Likewise visit_count
    // fills visitedCound, visit_lost_count fills lostedCount, issue_id fills issueTime and id
    // fills infoId.
    QTest::newRow("winner, texts for numbers and the misspelt keys")
        << "winner"
        << QByteArray(R"({"contacts_name":"王五","contacts_id":9,"contacts_mobile":"139",
            "jianpiao_state":"1","time":1700000000,"order_count":"2","pirze_level":3,
            "contacts_count":"4","visit_count":5,"visit_lost_count":"6","gift_name":"伞",
            "useable_num":7,"id":41,"win_id":3,"fair_id":"12","gift_id":8,"issue":"一期",
            "issue_id":"2024","visit_time":"t","visit_uid":11,"visit_state":2,"visit_note":"周六",
            "visit_trick":"话术","is_sms":"1","sms_time":"s","sms_txt":"您好"})")
        << QStringList{u"王五"_s, u"9"_s,    u"139"_s,  u"1"_s,    u"1700000000"_s, u"2"_s,  u"3"_s,
                       u"4"_s,    u"5"_s,    u"6"_s,    u"伞"_s,   u"7"_s,          u"41"_s, u"3"_s,
                       u"12"_s,   u"8"_s,    u"一期"_s, u"2024"_s, u"t"_s,          u"11"_s, u"2"_s,
                       u"周六"_s, u"话术"_s, u"1"_s,    u"s"_s,    u"您好"_s};
    // A null win_id stays nil, the same as a missing key.
    QTest::newRow("winner without a win id")
        << "winner" << QByteArray(R"({"contacts_name":"王五","win_id":null})")
        << QStringList{u"王五"_s, u"nil"_s, u"nil"_s, u"0"_s,   u"0"_s,   u"0"_s,   u"0"_s,
                       u"0"_s,    u"0"_s,   u"0"_s,   u"nil"_s, u"0"_s,   u"nil"_s, u"nil"_s,
                       u"nil"_s,  u"nil"_s, u"nil"_s, u"nil"_s, u"nil"_s, u"nil"_s, u"nil"_s,
                       u"nil"_s,  u"nil"_s, u"0"_s,   u"nil"_s, u"nil"_s};
    // my_userid fills patchId, other_userid fills otherId, employee_name fills mermberName and
    // idno fills numberId; the name key is not read.
    QTest::newRow("hand-over") << "member"
                               << QByteArray(
                                      R"({"id":8,"fair_id":12,"my_userid":"101","other_userid":102,
            "employee_name":"李芳","idno":"E0042","name":"ignored"})")
                               << QStringList{u"8"_s,   u"12"_s,   u"101"_s,
                                              u"102"_s, u"李芳"_s, u"E0042"_s};
    QTest::newRow("hand-over, nothing given")
        << "member" << QByteArray("{}")
        << QStringList{u"nil"_s, u"nil"_s, u"nil"_s, u"nil"_s, u"nil"_s, u"nil"_s};
    // A send_time text with a fraction keeps that fraction as a number and is printed back as
    // "1700000000.5".
    QTest::newRow("bus owner")
        << "bus"
        << QByteArray(R"({"fair_id":12,"ticket_id":5,"way":"1","pick_car_id":71,"ren_num":2,
            "is_arrive":"2","pick_name":"1号线","contacts_id":1002,"ticket_num":"88001",
            "send_time":"1700000000.5","contacts_name":"赵六","contacts_mobile":"13900000002"})")
        << QStringList{u"12"_s,   u"5"_s,          u"1"_s,    u"71"_s,    u"2"_s,
                       u"2"_s,    u"1号线"_s,      u"1002"_s, u"88001"_s, u"1700000000.5"_s,
                       u"赵六"_s, u"13900000002"_s};
    QTest::newRow("bus owner, nothing given")
        << "bus" << QByteArray("{}")
        << QStringList{u"nil"_s, u"nil"_s, u"nil"_s, u"nil"_s, u"nil"_s, u"0"_s,
                       u"nil"_s, u"nil"_s, u"nil"_s, u"0"_s,   u"nil"_s, u"nil"_s};
}

void TestRecords::followUpRecords()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    QFETCH(QStringList, fields);
    // The whole flattened list is compared at once, so a field read from the wrong key shows up as
    // one mismatched position.
    QCOMPARE(followUpFields(kind, objectOf(json)), fields);
}

void TestRecords::visitAnswerCountsGoToTheFirstItem()
{
    const KMVisitLocker locker =
        KMVisitLocker::fromJson(objectOf(R"({"data":[{"id":1},{"id":2}],"count":[0,1,2,3]})"));
    QCOMPARE(locker.items.size(), 2);
    QCOMPARE(locker.count, QJsonArray({0, 1, 2, 3}));
    QCOMPARE(locker.items.at(0).countInfo, locker.count);
    QVERIFY(locker.items.at(1).countInfo.isEmpty());

    // No item left: the counters still come with the answer.
    const KMVisitLocker empty =
        KMVisitLocker::fromJson(objectOf(R"({"data":[],"count":[0,0,4,5]})"));
    QVERIFY(empty.items.isEmpty());
    QCOMPARE(empty.count, QJsonArray({0, 0, 4, 5}));
}

// The texts the follow-up and bus screens show, read from loose answers
// (the test runs in Asia/Shanghai, UTC+8).
void TestRecords::derivedTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("displayTime");
    QTest::addColumn<QStringList>("fairTimes"); // visit items only

    // Worked example: 1773936000 is 16:00 UTC on 19 March, which is midnight on the 20th at UTC+8,
    // hence "2026-03-20". fairTimes takes the value of each object and turns 21 into "21". It
    // skips null, missing and empty values, and the bare text entry.
    QTest::newRow("visit item") << "visit"
                                << QByteArray(R"({"send_time":1773936000,"fair_time_data":[
            {"value":"3月20日"},{"value":21},{"value":null},{},"3月22日",{"value":""},
            {"value":"3月23日"}]})")
                                << "2026-03-20" << QStringList{u"3月20日"_s, u"21"_s, u"3月23日"_s};
    // One second earlier, and given as a text, the time still falls on the 19th locally. A
    // fair_time_data that is not an array gives no fair times.
    QTest::newRow("visit item, time as text late in the day")
        << "visit" << QByteArray(R"({"send_time":"1773935999","fair_time_data":"3月20日"})")
        << "2026-03-19" << QStringList{};
    // Zero, a text that is no number, and a time too large for any date all leave the display text
    // empty.
    QTest::newRow("visit item without a time")
        << "visit" << QByteArray(R"({"send_time":0})") << "" << QStringList{};
    QTest::newRow("visit item, time no number")
        << "visit" << QByteArray(R"({"send_time":"明天","fair_time_data":null})") << ""
        << QStringList{};
    QTest::newRow("visit item, time beyond any date")
        << "visit" << QByteArray(R"({"send_time":1e300})") << "" << QStringList{};
    // The text 1774000000 is 17:46:40 on 20 March at UTC+8, so only the date is shown.
    QTest::newRow("winner") << "winner" << QByteArray(R"({"time":"1774000000"})") << "2026-03-20"
                            << QStringList{};
    // A negative time or an object gives no text at all, as a null string, which derivedTexts
    // checks with isNull.
    QTest::newRow("winner, time negative")
        << "winner" << QByteArray(R"({"time":-5})") << "" << QStringList{};
    QTest::newRow("winner, time an object")
        << "winner" << QByteArray(R"({"time":{"s":1}})") << "" << QStringList{};
    // Bus owners show seconds too: 1773990061.9 is 15:01:01.9 local time, and the fraction is
    // dropped, not rounded.
    QTest::newRow("bus owner") << "bus" << QByteArray(R"({"send_time":1773990061.9})")
                               << "2026-03-20 15:01:01" << QStringList{};
    QTest::newRow("bus owner without a time")
        << "bus" << QByteArray(R"({"send_time":null})") << "" << QStringList{};
}

void TestRecords::derivedTexts()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    QFETCH(QString, displayTime);
    QFETCH(QStringList, fairTimes);
    const QJsonObject object = objectOf(json);
    if (kind == u"visit"_s) {
        const KMVisitItemInfo r = KMVisitItemInfo::fromJson(object);
        // Visit items are checked for both the date text and the fair times; winners and bus
        // owners have only a date text.
        QCOMPARE(r.displayTime(), displayTime);
        QCOMPARE(r.fairTimes(), fairTimes);
    } else if (kind == u"winner"_s) {
        const QString shown = KMWinInfo::fromJson(object).displayTime();
        QCOMPARE(shown, displayTime);
        // A winner without a date has no text at all.
        QCOMPARE(shown.isNull(), displayTime.isEmpty());
    } else {
        QCOMPARE(KMBusCustomer::fromJson(object).displayTime(), displayTime);
    }
}

void TestRecords::activityArchiveReadByAFreshProcess()
{
    ErpTestEnv env;
    const QString account = QStringLiteral("13800000009");
    kemoUser()->setAccount(account);
    const QString path = KMAccountArchive::kmPath_activityLimitListPath();
    // The file is removed first, so the first read-back proves that a missing archive reads as
    // absent.
    QFile::remove(path);
    QCOMPARE(readArchiveInFreshProcess(account), QByteArray("absent"));

    // The second fair gives only its id, and as a text, so its other three fields must come back
    // null.
    const QList<KMActivityListModel> fairs = KMActivityListModel::listFromJson(
        QJsonDocument::fromJson(
            R"([{"id":12,"fair_name":"春季家博会","fairtype_id":1,"adcodes":"330100"},{"id":"13"}])")
            .array());
    QVERIFY(KMActivityListModel::archiveList(fairs, path));
    // The archive file must not be readable by group or others.
    QCOMPARE(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    QCOMPARE(
        readArchiveInFreshProcess(account),
        QByteArray(R"([{"adcodes":"330100","fair_name":"春季家博会","fairtype_id":"1","mId":"12"},)"
                   R"({"adcodes":null,"fair_name":null,"fairtype_id":null,"mId":"13"}])"));

    // Archiving an empty list still writes a file, which reads back as "[]" rather than "absent".
    QVERIFY(KMActivityListModel::archiveList({}, path));
    QCOMPARE(readArchiveInFreshProcess(account), QByteArray("[]"));
}

void TestRecords::activityArchiveKeys()
{
    ErpTestEnv env;
    kemoUser()->setAccount(QStringLiteral("13800000010"));
    const QString path = KMAccountArchive::kmPath_activityListPath();
    KMActivityListModel fair;
    fair.mId = QStringLiteral("12");
    fair.fairtype_id = QStringLiteral("1");
    fair.fair_name = QStringLiteral("春季家博会");
    fair.adcodes = QStringLiteral("330100");
    QVERIFY(KMActivityListModel::archiveList({fair}, path));
    // readArchive returns the stored root object, which holds the list under "activities" with one
    // object per fair, using exactly the four keys below.
    const auto written = KMAccountArchive::readArchive(path);
    QVERIFY(written);
    const QJsonObject expected{{u"mId"_s, u"12"_s},
                               {u"fairtype_id"_s, u"1"_s},
                               {u"fair_name"_s, u"春季家博会"_s},
                               {u"adcodes"_s, u"330100"_s}};
    QCOMPARE(written->value(u"activities"_s).toArray().at(0).toObject(), expected);

    // An archive holding exactly these keys reads back into every field.
    const QJsonObject stored{{u"mId"_s, u"7"_s},
                             {u"fairtype_id"_s, u"2"_s},
                             {u"fair_name"_s, u"秋季家博会"_s},
                             {u"adcodes"_s, u"330200"_s}};
    // Writing directly through writeArchive, without archiveList, shows that unarchiveList accepts
    // any file in this form and not only its own output.
    QVERIFY(KMAccountArchive::writeArchive(path, {{u"activities"_s, QJsonArray{stored}}}));
    const auto read = KMActivityListModel::unarchiveList(path);
    QVERIFY(read);
    QCOMPARE(read->size(), 1);
    QCOMPARE(read->at(0).mId, QStringLiteral("7"));
    QCOMPARE(read->at(0).fairtype_id, QStringLiteral("2"));
    QCOMPARE(read->at(0).fair_name, QStringLiteral("秋季家博会"));
    QCOMPARE(read->at(0).adcodes, QStringLiteral("330200"));
}

void TestRecords::unreadableArchiveIsAbsent_data()
{
    QTest::addColumn<QByteArray>("content");
    // Each row is one way for the stored bytes to go bad: cut short, a bare list without the
    // archive wrapper, a wrapper whose activities entry is not a list, and binary bytes.
    QTest::newRow("truncated") << QByteArray(R"({"kemoArchive":1,"root":{"activities":[{"mId")");
    QTest::newRow("not ours") << QByteArray(R"([{"mId":"1"}])");
    QTest::newRow("list of the wrong type")
        << QByteArray(R"({"kemoArchive":1,"root":{"activities":{"mId":"1"}}})");
    // The explicit length of 12 keeps the bytes after the leading zero byte, where a construction
    // from the character pointer alone would stop.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe bplist00", 12);
}

void TestRecords::unreadableArchiveIsAbsent()
{
    QFETCH(QByteArray, content);
    ErpTestEnv env;
    const QString account = QStringLiteral("13800000008");
    kemoUser()->setAccount(account);
    QFile file(KMAccountArchive::kmPath_activityLimitListPath());
    // Written by the app, then spoilt.
    QVERIFY(KMActivityListModel::archiveList({}, file.fileName()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // The logger only sees lines from this process; the child's read is checked by its "absent"
    // output alone.
    testsupport::RecordingLogger log;
    QVERIFY(!KMActivityListModel::unarchiveList(file.fileName()));
    // Reading the same bad file twice must still log only once, as the size check below requires.
    QVERIFY(!KMActivityListModel::unarchiveList(file.fileName()));
    QCOMPARE(readArchiveInFreshProcess(account), QByteArray("absent"));
    // Once, however often a screen asks, by the file's name without the
    // account's folder.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().contains(u"stored file LimitActivityList cannot be read"_s),
             qPrintable(log.lines().first()));
    // The logged line names the file but never the account, which is part of the folder path.
    QVERIFY2(!log.lines().first().contains(account), qPrintable(log.lines().first()));
}

void TestRecords::noAccountNoArchive()
{
    ErpTestEnv env;
    // With no account set, the path is a null string, and both archiving and reading refuse it.
    QVERIFY(KMAccountArchive::kmPath_activityListPath().isNull());
    QVERIFY(!KMActivityListModel::archiveList({}, KMAccountArchive::kmPath_activityListPath()));
    QVERIFY(!KMActivityListModel::unarchiveList(KMAccountArchive::kmPath_activityListPath()));
}

int main(int argc, char **argv)
{
    // A fixed zone before anything reads the time.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QCoreApplication app(argc, argv);
    // With exactly two arguments and --read-archive first, this run becomes the child for
    // readArchiveInFreshProcess and skips the tests.
    if (argc == 3 && QByteArray(argv[1]) == "--read-archive")
        return readArchiveMain(QString::fromLocal8Bit(argv[2]));
    TestRecords test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_records.moc"
