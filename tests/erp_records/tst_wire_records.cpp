/*
 * Tests how the ERP record types turn into request parameters and how they read answer data, plus
 * the activity-list archive and the remembered search city. The request rows build a record, take
 * its params() and compare them, rendered by paramText, with the exact text expected. The answer
 * rows wrap raw JSON through dataOf, hand it to readRecord by kind, and compare the fields
 * rendered by fieldsText, where an absent field shows as nil. The archive and city tests run
 * inside an ErpTestEnv and go through kemoUser().
 */
#include "ErpTestEnv.h"
#include "KMAccountArchive.h"
#include "KMActivityArchive.h"
#include "KMCustomerModels.h"
#include "KMOutreachTicket.h"
#include "KMOwnerRecordChange.h"
#include "KMRegisteredTicket.h"
#include "KMTurnCashRecordPage.h"
#include "KMTurnCashTicket.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"
#include "KMVisitResult.h"
#include "KMWinVisitResult.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Parameters as the wire orders them: "key=value" by key, joined by "&". A
// null value, which the request layer would drop, shows as "key=<null>" so
// that a builder leaving one in is seen.
QString paramText(const QVariantMap &params)
{
    // Pairs are collected in map order and joined at the end, so an empty map gives an empty
    // string.
    QStringList pairs;
    // QVariantMap is a QMap, so iteration runs in ascending key order; that ordering is what lets
    // each expected string list its keys alphabetically.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // A null QVariant gives a null QString, while an empty string value stays empty but not
        // null; so an empty note renders as "note=" and only a truly null value becomes "<null>".
        const QString value = it.value().toString();
        pairs << it.key() + u'=' + (value.isNull() ? u"<null>"_s : value);
    }
    return pairs.join(u'&');
}

// Renders fields in the order given, e.g. {"7", QString(), ""} gives {'7',nil,''}. A null string
// is nil and an empty string is '', so a field left absent can be told apart from one read as
// empty.
QString fieldsText(std::initializer_list<QString> fields)
{
    QStringList parts;
    for (const QString &f : fields)
        parts << (f.isNull() ? u"nil"_s : u'\'' + f + u'\'');
    return u'{' + parts.join(u',') + u'}';
}

// If the JSON does not parse, the array is empty and at(0) returns an undefined value, which every
// parser below then meets as non-object data.
QJsonValue dataOf(const QByteArray &json)
{
    // Wrapped so that a bare value ("x", null, 5) is a document too.
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

// Chooses the parser by kind and lists that record's fields in a fixed order, which the expected
// strings in answerRecords_data follow position by position.
QString readRecord(const QString &kind, const QJsonValue &data)
{
    if (kind == u"registered"_s) {
        const KMRegisteredTicket t = KMRegisteredTicket::fromJson(data);
        return fieldsText({t.superId, t.fairId, t.ticketNum, t.ticketPrice});
    }
    if (kind == u"turn"_s) {
        const KMTurnCashTicket t = KMTurnCashTicket::fromJson(data);
        return fieldsText({t.fairName, t.contactsMobile, t.ticketPrice, t.refundNote, t.ticketNum});
    }
    if (kind == u"page"_s) {
        const KMTurnCashRecordPage page = KMTurnCashRecordPage::fromJson(data);
        QStringList rows;
        for (const KMTurnCashRecordItem &r : page.rows)
            rows << fieldsText({r.ticketRefundId, r.ticketNum, r.ticketPrice, r.createTime});
        // Renders as "[row,row] {total}"; for example, no rows and no total gives "[] {nil}".
        return u'[' + rows.join(u',') + u"] "_s + fieldsText({page.refundTotal});
    }
    if (kind == u"garden"_s) {
        // Name and address are passed in fixed, so these rows check only how the id is read from
        // data.
        const KMGardenModel g = KMGardenModel::created(data, u"新苑"_s, u"文一路1号"_s);
        return fieldsText({g.mId, g.name, g.addr});
    }
    // An unknown kind gives text that no expected record matches, so a misspelt kind fails its row
    // rather than passing by accident.
    return u"unknown kind"_s;
}

// The base visit shared by every visit row: these fields come out as fair_id=12, id=88,
// visit_num=2 and the note. The expected rows show is_sms=1 until a row sets isSms to false.
KMVisitResult visit(KMVisitResult::State state)
{
    KMVisitResult r;
    r.fairId = u"12"_s;
    r.infoId = u"88"_s;
    r.visitNum = 2;
    r.state = state;
    r.note = u"下午来"_s;
    return r;
}

// Ids follow list position, because size() is read before each append: names {a, b} get ids "1"
// and "2".
KMReply<QList<KMActivityListModel>> fairsReply(bool ok, const QStringList &names)
{
    KMReply<QList<KMActivityListModel>> reply;
    reply.ok = ok;
    for (const QString &name : names) {
        KMActivityListModel fair;
        fair.mId = QString::number(reply.value.size() + 1);
        fair.fair_name = name;
        reply.value << fair;
    }
    return reply;
}

QStringList namesOf(const std::optional<QList<KMActivityListModel>> &list)
{
    if (!list)
        return {u"<none>"_s};
    QStringList names;
    for (const KMActivityListModel &fair : *list)
        names << fair.fair_name;
    return names;
}

} // namespace

class TestWireRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedParams_data();
    void typedParams();
    void answerRecords_data();
    void answerRecords();
    void activityArchiveKeepsGoodAnswersOnly_data();
    void activityArchiveKeepsGoodAnswersOnly();
    void activityArchivesAreApart();
    void rememberedCity_data();
    void rememberedCity();
};

void TestWireRecords::typedParams_data()
{
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("sent");

    using S = KMVisitResult::State;
    using W = KMVisitResult::Way;
    {
        KMVisitResult r = visit(S::Attends);
        r.comeTime = u"3月20日"_s;
        r.renNum = 5;
        r.way = W::Bus;
        r.pickCarId = u"L3"_s;
        // An attending visit by bus sends state=2, way=5, the count and the bus line.
        QTest::newRow("visit: attends by bus")
            << r.params()
            << "come_time=3月20日&fair_id=12&id=88&is_sms=1&note=下午来&pick_car_id=L3&"
               "ren_num=5&state=2&visit_num=2&way=5";
        // A null bus line drops pick_car_id altogether, and isSms false sends is_sms=0.
        r.pickCarId = QString();
        r.isSms = false;
        QTest::newRow("visit: by bus without a line, no text")
            << r.params()
            << "come_time=3月20日&fair_id=12&id=88&is_sms=0&note=下午来&ren_num=5&state=2&"
               "visit_num=2&way=5";
        // way=6 drops pick_car_id even though a line is set, so the key follows the way and not
        // just the field.
        r.way = W::OnTheirOwn;
        r.pickCarId = u"L3"_s;
        r.renNum = 1;
        QTest::newRow("visit: on their own sends no bus line")
            << r.params()
            << "come_time=3月20日&fair_id=12&id=88&is_sms=0&note=下午来&ren_num=1&state=2&"
               "visit_num=2&way=6";
        // With no way and a zero count, way and ren_num are left out, but the empty note is still
        // sent as "note=".
        r.way = W::None;
        r.renNum = 0;
        r.note = u""_s;
        QTest::newRow("visit: no way, no count, empty note")
            << r.params()
            << "come_time=3月20日&fair_id=12&id=88&is_sms=0&note=&state=2&visit_num=2";
    }
    {
        // Refusing sends state=1 and drops come_time, ren_num, way, pick_car_id and reason, even
        // though all of them are set.
        KMVisitResult r = visit(S::Refused);
        r.comeTime = u"3月20日"_s;
        r.renNum = 3;
        r.way = W::Bus;
        r.pickCarId = u"L3"_s;
        r.reason = 2;
        QTest::newRow("visit: refused sends no attendance and no reason")
            << r.params() << "fair_id=12&id=88&is_sms=1&note=下午来&state=1&visit_num=2";
    }
    {
        // A not-sure visit (state=3) sends a nonzero reason; with the note null, the note key is
        // gone.
        KMVisitResult r = visit(S::NotSure);
        r.reason = 4;
        r.way = W::Bus;
        r.note = QString();
        QTest::newRow("visit: not sure with a reason, no note")
            << r.params() << "fair_id=12&id=88&is_sms=1&reason=4&state=3&visit_num=2";
        // A zero reason sends no reason key.
        r.reason = 0;
        QTest::newRow("visit: not sure without a reason")
            << r.params() << "fair_id=12&id=88&is_sms=1&state=3&visit_num=2";
    }
    {
        // The winner record maps infoId to "id" like a visit; a null visitNote drops visit_note.
        KMWinVisitResult r;
        r.fairId = u"12"_s;
        r.infoId = u"88"_s;
        r.winId = u"5"_s;
        r.visitNote = u"周六来领"_s;
        r.visitState = u"2"_s;
        QTest::newRow("winner: every field")
            << r.params() << "fair_id=12&id=88&is_sms=1&visit_note=周六来领&visit_state=2&win_id=5";
        r.visitNote = QString();
        r.isSms = false;
        QTest::newRow("winner: no note, no SMS")
            << r.params() << "fair_id=12&id=88&is_sms=0&visit_state=2&win_id=5";
    }
    {
        // The method name travels as an ordinary parameter, and paper left at its default is sent
        // as paper=1.
        KMOutreachTicket t;
        t.fairId = u"301"_s;
        t.ticketNo = u"KM26038200"_s;
        t.ownerName = u"王五"_s;
        t.ownerPhone = u"13712340000"_s;
        t.ticketAddress = u"文一路1号"_s;
        t.ticketNote = u"两人"_s;
        t.payState = u"0"_s;
        t.channelType = u"3"_s;
        t.channelCode = u"C7"_s;
        t.channelActivityId = u"9"_s;
        QTest::newRow("outreach: paper ticket with channel and gift")
            << t.params()
            << "channel_activity_id=9&channel_code=C7&channel_type=3&fair_id=301&"
               "method=sorvan.erp.super.add_super_ticket&owner_name=王五&"
               "owner_phone=13712340000&paper=1&pay_state=0&ticket_address=文一路1号&"
               "ticket_no=KM26038200&ticket_note=两人";
        // With paper false the value is paper=2. Fields never assigned stay null and send no key,
        // while the empty ticketAddress is still sent as "ticket_address=".
        KMOutreachTicket e;
        e.fairId = u"301"_s;
        e.ownerName = u"王五"_s;
        e.ownerPhone = u"13712340000"_s;
        e.ticketAddress = u""_s;
        e.payState = u"3"_s;
        e.paper = false;
        QTest::newRow("outreach: electronic, rows never filled send no key")
            << e.params()
            << "fair_id=301&method=sorvan.erp.super.add_super_ticket&owner_name=王五&"
               "owner_phone=13712340000&paper=2&pay_state=3&ticket_address=";
    }
    {
        // A change record sends only the fields that were set; every other key is absent.
        KMOwnerRecordChange c;
        c.contacts_id = u"77"_s;
        c.sex = u"2"_s;
        QTest::newRow("record change: one picked code") << c.params() << "contacts_id=77&sex=2";
        KMOwnerRecordChange place;
        place.contacts_id = u"77"_s;
        place.residence = u"西溪花园"_s;
        place.custom_location = u"120.100000,30.200000"_s;
        QTest::newRow("record change: a place and its point")
            << place.params()
            << "contacts_id=77&custom_location=120.100000,30.200000&residence=西溪花园";
        KMOwnerRecordChange progress;
        // Even without contacts_id, an empty progress_str is sent, which shows that emptiness
        // alone never drops a key here.
        progress.progress_str = u""_s;
        QTest::newRow("record change: no owner id, nothing ticked")
            << progress.params() << "progress_str=";
        KMOwnerRecordChange all;
        // Pointers to members let one loop fill every field; the array order sets each number.
        QString KMOwnerRecordChange::*const fields[] = {&KMOwnerRecordChange::contacts_id,
                                                        &KMOwnerRecordChange::contacts_name,
                                                        &KMOwnerRecordChange::sex,
                                                        &KMOwnerRecordChange::age,
                                                        &KMOwnerRecordChange::marry,
                                                        &KMOwnerRecordChange::lover,
                                                        &KMOwnerRecordChange::get_house,
                                                        &KMOwnerRecordChange::car,
                                                        &KMOwnerRecordChange::xiaoqu_id,
                                                        &KMOwnerRecordChange::floor,
                                                        &KMOwnerRecordChange::stage,
                                                        &KMOwnerRecordChange::residence,
                                                        &KMOwnerRecordChange::custom_location,
                                                        &KMOwnerRecordChange::submit_house_time,
                                                        &KMOwnerRecordChange::urgent,
                                                        &KMOwnerRecordChange::plan_time,
                                                        &KMOwnerRecordChange::zhu_time,
                                                        &KMOwnerRecordChange::mail_addr,
                                                        &KMOwnerRecordChange::progress_str};
        int n = 0;
        // Each field gets its position number (contacts_id=1 through progress_str=19), so every
        // expected "key=n" pair shows which member a key is read from.
        for (QString KMOwnerRecordChange::*f : fields)
            all.*f = QString::number(++n);
        QTest::newRow("record change: each field under its own key")
            << all.params()
            << "age=4&car=8&contacts_id=1&contacts_name=2&custom_location=13&floor=10&"
               "get_house=7&lover=6&mail_addr=18&marry=5&plan_time=16&progress_str=19&"
               "residence=12&sex=3&stage=11&submit_house_time=14&urgent=15&xiaoqu_id=9&"
               "zhu_time=17";
    }
}

void TestWireRecords::typedParams()
{
    QFETCH(QVariantMap, params);
    QFETCH(QString, sent);
    // Compares the whole string, so an extra key, a missing key or a different value all fail the
    // row.
    QCOMPARE(paramText(params), sent);
}

void TestWireRecords::answerRecords_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("record");

    // Numbers become text: 7 becomes '7' and 50.5 becomes '50.5'. Strings pass through unchanged.
    QTest::newRow("registered: numbers and texts")
        << "registered"
        << QByteArray(R"({"super_id":7,"fair_id":"301","ticket_num":"KM1","ticket_price":50.5})")
        << "{'7','301','KM1','50.5'}";
    // A missing key is nil, not empty; the string "0" stays '0'.
    QTest::newRow("registered: missing fields stay absent")
        << "registered" << QByteArray(R"({"ticket_price":"0"})") << "{nil,nil,nil,'0'}";
    // Arrays, objects and JSON null are all read as absent rather than turned into text.
    QTest::newRow("registered: ill-typed id is absent")
        << "registered" << QByteArray(R"({"super_id":[7],"fair_id":{"id":1},"ticket_price":null})")
        << "{nil,nil,nil,nil}";
    // When data is not an object, every field is nil instead of the parse failing.
    QTest::newRow("registered: data not an object")
        << "registered" << QByteArray(R"("7")") << "{nil,nil,nil,nil}";

    QTest::newRow("turn: every field")
        << "turn" << QByteArray(R"({"fair_name":"春季家博会","contacts_mobile":"13800000002",
                          "ticket_price":100,"refund_note":"押金","ticket_num":"KM26030010"})")
        << "{'春季家博会','13800000002','100','押金','KM26030010'}";
    // The boolean true read as ticket_price renders as '1'; an array for fair_name is nil.
    QTest::newRow("turn: missing and ill-typed")
        << "turn" << QByteArray(R"({"fair_name":["x"],"ticket_price":true})")
        << "{nil,nil,'1',nil,nil}";
    QTest::newRow("turn: data null") << "turn" << QByteArray("null") << "{nil,nil,nil,nil,nil}";

    // A row that is not an object still takes its place as an all-nil row, so the row count
    // matches the array. The large create_time comes out as plain integer text.
    QTest::newRow("page: rows and a numeric total")
        << "page"
        << QByteArray(R"({"rows":[{"ticket_refund_id":3,"ticket_num":"KM1","ticket_price":"50",
                          "create_time":1773936000},"junk"],"refund_total":100.5})")
        << "[{'3','KM1','50','1773936000'},{nil,nil,nil,nil}] {'100.5'}";
    // rows given as an object rather than a list yields no rows at all.
    QTest::newRow("page: rows not a list, total missing")
        << "page" << QByteArray(R"({"rows":{"ticket_num":"KM1"}})") << "[] {nil}";
    QTest::newRow("page: data a list") << "page" << QByteArray(R"([{"rows":[]}])") << "[] {nil}";

    // The id is accepted as a number or a string.
    QTest::newRow("garden: numeric id")
        << "garden" << QByteArray(R"({"id":57})") << "{'57','新苑','文一路1号'}";
    QTest::newRow("garden: text id")
        << "garden" << QByteArray(R"({"id":"X57"})") << "{'X57','新苑','文一路1号'}";
    // Key lookup is case-sensitive: "ID" is not read as "id".
    QTest::newRow("garden: no id")
        << "garden" << QByteArray(R"({"ID":57})") << "{nil,'新苑','文一路1号'}";
}

void TestWireRecords::answerRecords()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, data);
    QFETCH(QString, record);
    // The parsed record is compared as text, so both a field's value and its absence are checked.
    QCOMPARE(readRecord(kind, dataOf(data)), record);
}

void TestWireRecords::activityArchiveKeepsGoodAnswersOnly_data()
{
    QTest::addColumn<bool>("limited");
    QTest::newRow("the limited list") << true;
    QTest::newRow("the whole list") << false;
}

void TestWireRecords::activityArchiveKeepsGoodAnswersOnly()
{
    QFETCH(bool, limited);
    // The account is set inside the environment, and both archive files are removed, so stored()
    // starts absent whatever earlier rows left behind.
    ErpTestEnv env;
    kemoUser()->setAccount(u"13800000021"_s);
    QFile::remove(KMAccountArchive::kmPath_activityLimitListPath());
    QFile::remove(KMAccountArchive::kmPath_activityListPath());
    // Before anything is kept, stored() gives no list at all rather than an empty one.
    QCOMPARE(namesOf(KMActivityArchive::stored(limited)), QStringList{u"<none>"_s});

    KMActivityArchive::keep(limited, fairsReply(true, {u"春季家博会"_s, u"秋季家博会"_s}));
    QCOMPARE(namesOf(KMActivityArchive::stored(limited)),
             (QStringList{u"春季家博会"_s, u"秋季家博会"_s}));

    // A failed answer carries no list: the archive stays as it was.
    KMActivityArchive::keep(limited, fairsReply(false, {}));
    QCOMPARE(namesOf(KMActivityArchive::stored(limited)),
             (QStringList{u"春季家博会"_s, u"秋季家博会"_s}));

    // A good empty answer empties it, so the next opening asks again.
    KMActivityArchive::keep(limited, fairsReply(true, {}));
    QCOMPARE(namesOf(KMActivityArchive::stored(limited)), QStringList{});
}

void TestWireRecords::activityArchivesAreApart()
{
    ErpTestEnv env;
    kemoUser()->setAccount(u"13800000022"_s);
    // Each flag writes its own file, so keeping one list must not overwrite the other.
    KMActivityArchive::keep(true, fairsReply(true, {u"限定"_s}));
    KMActivityArchive::keep(false, fairsReply(true, {u"全部"_s, u"第二"_s}));
    QCOMPARE(namesOf(KMActivityArchive::stored(true)), QStringList{u"限定"_s});
    QCOMPARE(namesOf(KMActivityArchive::stored(false)), (QStringList{u"全部"_s, u"第二"_s}));
    // The files the app has always read: a fresh start finds them there.
    QCOMPARE(namesOf(KMActivityListModel::unarchiveList(
                 KMAccountArchive::kmPath_activityLimitListPath())),
             QStringList{u"限定"_s});
    QCOMPARE(
        namesOf(KMActivityListModel::unarchiveList(KMAccountArchive::kmPath_activityListPath())),
        (QStringList{u"全部"_s, u"第二"_s}));
}

void TestWireRecords::rememberedCity_data()
{
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("remembered");
    QTest::newRow("a city replaces the stored one") << u"宁波市"_s << u"宁波市"_s;
    QTest::newRow("no city keeps the stored one") << QString() << u"杭州市"_s;
    QTest::newRow("an empty city keeps the stored one") << u""_s << u"杭州市"_s;
}

void TestWireRecords::rememberedCity()
{
    QFETCH(QString, found);
    QFETCH(QString, remembered);
    ErpTestEnv env;
    // The key is read so that the stored setting can be checked directly as well as through
    // kemoUser().
    const QString key = km_userDefaluts(KMUserDefaultsKeyOfLocationCityS);
    // Seeds the stored city; the second call then replaces it or leaves it alone.
    kemoUser()->rememberPoiSearchCity(u"杭州市"_s);
    kemoUser()->rememberPoiSearchCity(found);
    QCOMPARE(kemoUser()->poiSearchCity(), remembered);
    // Stored for the next start, under the key it has always had.
    QCOMPARE(env.settings().value(key).toString(), remembered);
    // Setting a null city through the plain setter still leaves the remembered city as it was.
    kemoUser()->setPoiSearchCity(QString());
    QCOMPARE(kemoUser()->poiSearchCity(), remembered);
}

// Runs under a QCoreApplication, since this file needs no widgets.
QTEST_GUILESS_MAIN(TestWireRecords)
#include "tst_wire_records.moc"
