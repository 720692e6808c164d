#include "ErpMethods.h"
#include "ErpService.h"
#include "KMSecurityHelper.h"
#include "VirtualScheduler.h"
#include "WireTestClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <memory>

using testsupport::WireParams;
using testsupport::WireTestClient;

// The method table over the shipped demo data: what a staff member does in
// a demo run leaves its trace (a checked ticket stays checked, a gift once
// granted is gone).
class TestErpMethods : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyMethodAnswersAnEnvelope();
    void gateCheck_data();
    void gateCheck();
    void checkedTicketKeepsItsHistory();
    void cardGatePassesOnce();
    void depositRefundAtTheGate();
    void giftHandOut();
    void giftByPhoneNeedsTheSmsCode();
    void turnToCashOnce();
    void depositPaidByTheOwner();
    void followUpHandsOutOwnersOneByOne();
    void colleaguesDataNeedsAnAssignment();
    void paging_data();
    void paging();
    void hugePageNumberOnAPagedMethod();
    void pagesOfTheChannelTypes_data();
    void pagesOfTheChannelTypes();

private:
    QJsonObject call(const QString &method, const WireParams &params = {});
    int code(const QString &method, const WireParams &params = {});
    QJsonObject data(const QString &method, const WireParams &params = {});
    WireTestClient signIn(const QString &account, const QString &password);

    std::unique_ptr<testsupport::VirtualScheduler> m_clock;
    std::unique_ptr<DemoStore> m_store;
    std::unique_ptr<SessionBook> m_sessions;
    std::unique_ptr<ErpService> m_service;
    QStringList m_log;
    WireTestClient m_client;
};

void TestErpMethods::init()
{
    m_clock = std::make_unique<testsupport::VirtualScheduler>();
    m_store = std::make_unique<DemoStore>();
    QString error;
    QVERIFY2(m_store->load(QStringLiteral(ERP_SANDBOX_DATA_DIR), &error), qPrintable(error));
    m_sessions = std::make_unique<SessionBook>();
    m_service = std::make_unique<ErpService>(*m_store, *m_sessions);
    m_log.clear();
    m_service->setLog([this](const QString &line) { m_log.append(line); });
    m_client = signIn(QStringLiteral("13800000001"), QStringLiteral("Kemo2024a"));
    QVERIFY(!m_client.sid.isEmpty());
}

void TestErpMethods::cleanup()
{
    m_service.reset();
    m_sessions.reset();
    m_store.reset();
    m_clock.reset();
}

WireTestClient TestErpMethods::signIn(const QString &account, const QString &password)
{
    WireTestClient client;
    const WireParams credentials{{"account", account}, {"password", MD5Hash(password)}};
    m_service->post("/kmapi/send_login_smscode", client.body(credentials));
    const QString code = m_log.last().section(' ', -1);
    const HttpReply reply = m_service->post(
        "/kmapi/login", client.body(credentials + WireParams{{"smscode", code}, {"ip", ""}}));
    const QJsonObject answer =
        QJsonDocument::fromJson(reply.body).object().value("data").toObject();
    client.sid = answer.value("sid").toString();
    client.skey = answer.value("user_info").toObject().value("skey").toString();
    return client;
}

QJsonObject TestErpMethods::call(const QString &method, const WireParams &params)
{
    const HttpReply reply =
        m_service->post("/kmapi/", m_client.body(WireParams{{"method", method}} + params));
    return QJsonDocument::fromJson(reply.body).object();
}

int TestErpMethods::code(const QString &method, const WireParams &params)
{
    return call(method, params).value("code").toInt(-1);
}

QJsonObject TestErpMethods::data(const QString &method, const WireParams &params)
{
    const QJsonObject answer = call(method, params);
    if (answer.value("code").toInt(-1) != 0)
        qWarning() << method << answer;
    return answer.value("data").toObject();
}

void TestErpMethods::everyMethodAnswersAnEnvelope()
{
    QSet<QString> seen;
    for (const MethodEntry &entry : methodTable()) {
        const QString name = QString::fromLatin1(entry.name);
        QVERIFY2(!seen.contains(name), entry.name);
        seen.insert(name);
        QVERIFY2(name.startsWith("sorvan.erp."), entry.name);
        // With no parameters at all: an answer, never a crash or a session code.
        const QJsonObject answer = call(name);
        QVERIFY2(answer.contains("code") && answer.contains("msg") && answer.contains("data"),
                 entry.name);
        QVERIFY2(answer.value("code").toInt() < 1000, entry.name);
    }
    QVERIFY(!seen.isEmpty());
}

void TestErpMethods::gateCheck_data()
{
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("ticketState");

    QTest::newRow("valid") << "KM26030001" << 0 << "1";
    QTest::newRow("student") << "KM26030004" << 0 << "1";
    QTest::newRow("warning") << "KM26030005" << 0 << "1";
    QTest::newRow("business") << "KM26030006" << 0 << "1";
    QTest::newRow("gifts waiting") << "KM26030010" << 0 << "1";
    QTest::newRow("deposit to refund") << "KM26030007" << 97 << "1";
    QTest::newRow("black-listed") << "KM26030003" << 100 << "";
    QTest::newRow("other expo") << "KM25100008" << 2 << "";
    QTest::newRow("voided") << "KM26030009" << 3 << "";
    QTest::newRow("unknown") << "NOPE" << 1 << "";
}

void TestErpMethods::gateCheck()
{
    QFETCH(QString, ticket);
    QFETCH(int, code);
    QFETCH(QString, ticketState);
    const QJsonObject answer =
        call("sorvan.erp.scene.tickets_review", {{"ticket_num", ticket}, {"entrance_id", "11"}});
    QCOMPARE(answer.value("code").toInt(-1), code);
    QVERIFY(!answer.value("msg").toString().isEmpty());
    const QJsonObject info = answer.value("data").toObject().value("ticket_info").toObject();
    QCOMPARE(info.value("ticket_state").toString(), ticketState);
    if (!ticketState.isEmpty()) {
        QCOMPARE(info.value("ticket_num").toString(), ticket);
        QVERIFY(!info.value("contacts_name").toString().isEmpty());
        QVERIFY(!info.value("fair_name").toString().isEmpty());
    }
    if (ticket == QLatin1String("KM26030010"))
        QCOMPARE(info.value("gift_num").toString(), QStringLiteral("1"));
}

void TestErpMethods::checkedTicketKeepsItsHistory()
{
    const WireParams check{{"ticket_num", "KM26030002"}, {"entrance_id", "11"}};
    const QJsonObject first = data("sorvan.erp.scene.tickets_review", check);
    QCOMPARE(first.value("history_list").toArray().size(), 1);
    const QJsonObject second = data("sorvan.erp.scene.tickets_review", check);
    const QJsonArray history = second.value("history_list").toArray();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.last().toObject().value("ticket_num").toString(),
             QStringLiteral("KM26030002"));
    QCOMPARE(history.last().toObject().value("update_uid").toString(), QStringLiteral("101"));
}

void TestErpMethods::cardGatePassesOnce()
{
    const WireParams card{{"ticket_num", "KM26030004"}, {"source", "10"}};
    QCOMPARE(code("sorvan.erp.scene.tickets_review", card), 0);
    QCOMPARE(code("sorvan.erp.scene.tickets_review", card), 98);
}

void TestErpMethods::depositRefundAtTheGate()
{
    const QString ticket = QStringLiteral("KM26030007");
    QCOMPARE(code("sorvan.erp.scene.tickets_review", {{"ticket_num", ticket}}), 97);
    // The refund card answers yes: the same check, asking for the deposit back.
    const QJsonObject refunded =
        call("sorvan.erp.scene.tickets_review",
             {{"ticket_num", ticket}, {"refund_deposit", "1"}, {"unique_code", ticket}});
    QCOMPARE(refunded.value("code").toInt(-1), 0);
    QCOMPARE(
        refunded.value("data").toObject().value("ticket_info").toObject().value("refund_deposit"),
        QJsonValue("2"));
    QCOMPARE(code("sorvan.erp.scene.tickets_review", {{"ticket_num", ticket}}), 0);
}

void TestErpMethods::giftHandOut()
{
    const QJsonArray gifts = call("sorvan.erp.appgift.getUserGifts", {{"gift_code", "KM26030001"}})
                                 .value("data")
                                 .toArray();
    QCOMPARE(gifts.size(), 3);
    QStringList open;
    for (const QJsonValue &gift : gifts) {
        if (gift.toObject().value("status").toInt() == 0)
            open << gift.toObject().value("prizes_id").toString();
    }
    QCOMPARE(open.size(), 2);
    const WireParams grant{{"prizes_id_str", open.join(',')}, {"gift_code", "KM26030001"}};
    QCOMPARE(code("sorvan.erp.appgift.grant_gifts", grant), 0);
    QCOMPARE(code("sorvan.erp.appgift.grant_gifts", grant), 1);
    // Another owner's prize cannot be granted with this code.
    QCOMPARE(code("sorvan.erp.appgift.grant_gifts",
                  {{"prizes_id_str", "8006"}, {"gift_code", "KM26030001"}}),
             1);
    for (const QJsonValue &gift :
         call("sorvan.erp.appgift.getUserGifts", {{"gift_code", "KM26030001"}})
             .value("data")
             .toArray())
        QCOMPARE(gift.toObject().value("status").toInt(), 1);
}

void TestErpMethods::giftByPhoneNeedsTheSmsCode()
{
    const QString phone = QStringLiteral("13900000010");
    QCOMPARE(
        code("sorvan.erp.appgift.getUserGifts", {{"gift_code", phone}, {"sms_code", "123456"}}), 1);
    const QString sent =
        data("sorvan.erp.appgift.app_gift_code", {{"send_phone", phone}}).value("code").toString();
    QCOMPARE(sent.size(), 6);
    QVERIFY(m_log.last().endsWith(sent));
    const QJsonObject gifts =
        call("sorvan.erp.appgift.getUserGifts", {{"gift_code", phone}, {"sms_code", sent}});
    QCOMPARE(gifts.value("code").toInt(-1), 0);
    QCOMPARE(gifts.value("data").toArray().size(), 2);
    QCOMPARE(code("sorvan.erp.appgift.app_gift_code", {{"send_phone", "13911112222"}}), 1);
}

void TestErpMethods::turnToCashOnce()
{
    const WireParams query{{"ticket_num", "KM26030010"}, {"get", "1"}};
    const QJsonObject shown = data("sorvan.erp.scene.ticket_refund", query);
    QCOMPARE(shown.value("ticket_price").toInt(), 50);
    QCOMPARE(shown.value("contacts_mobile").toString(), QStringLiteral("13900000010"));
    QCOMPARE(code("sorvan.erp.scene.ticket_refund", {{"ticket_num", "KM26030010"}, {"get", "0"}}),
             0);
    QCOMPARE(code("sorvan.erp.scene.ticket_refund", query), 1);
    QCOMPARE(code("sorvan.erp.scene.ticket_refund", {{"ticket_num", "KM26030004"}, {"get", "1"}}),
             1);

    const QJsonObject list = data("sorvan.erp.scene.ticket_refund_list",
                                  {{"fair_id", "301"}, {"current", "1"}, {"rowCount", "30"}});
    // The demo data's earlier turn of KM26030012 comes after the new one.
    const QJsonArray rows = list.value("rows").toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first().toObject().value("ticket_num").toString(), QStringLiteral("KM26030010"));
    QCOMPARE(list.value("refund_total").toDouble(), 100.0);
}

void TestErpMethods::depositPaidByTheOwner()
{
    const QJsonObject added =
        data("sorvan.erp.super.add_super_ticket", {{"fair_id", "301"},
                                                   {"ticket_no", "KM26039999"},
                                                   {"owner_name", "新业主"},
                                                   {"owner_phone", "13712345678"},
                                                   {"ticket_address", "翠苑一区"},
                                                   {"ticket_note", ""},
                                                   {"pay_state", "0"},
                                                   {"channel_type", "31"},
                                                   {"channel_code", "XQ3101"},
                                                   {"paper", "2"}});
    const QString ticketId = added.value("super_id").toString();
    QVERIFY(!ticketId.isEmpty());
    QCOMPARE(code("sorvan.erp.super.add_super_ticket", {{"fair_id", "301"},
                                                        {"ticket_no", "KM26039999"},
                                                        {"owner_name", "x"},
                                                        {"owner_phone", "13712345678"}}),
             1);

    const QJsonObject qr =
        data("sorvan.erp.appticket.owner_prepay",
             {{"fair_id", "301"}, {"ticket_id", ticketId}, {"pay_party", "0"}, {"channel", "1"}});
    const QString order = QString::number(qr.value("order_id").toInteger());
    QVERIFY(qr.value("qr_code").toString().endsWith(order));
    auto payState = [&] {
        return call("sorvan.erp.appticket.get_order_pay_state", {{"order_id", order}})
            .value("data")
            .toArray()
            .first()
            .toObject()
            .value("pay_state")
            .toString();
    };
    QCOMPARE(payState(), QStringLiteral("0"));
    m_clock->advance(20 * 1000);
    QCOMPARE(payState(), QStringLiteral("1"));
    // Paid: no second QR code, and the promoter's list shows the ticket.
    QCOMPARE(code("sorvan.erp.appticket.owner_prepay", {{"ticket_id", ticketId}}), 1);
    const QJsonArray mine = data("sorvan.erp.appticket.my_ticket_list",
                                 {{"fair_id", "301"}, {"ticket_no", "9999"}, {"page", "1"}})
                                .value("list")
                                .toArray();
    QCOMPARE(mine.size(), 1);
    QCOMPARE(mine.first().toObject().value("contacts_mobile").toString(),
             QStringLiteral("13712345678"));
}

void TestErpMethods::followUpHandsOutOwnersOneByOne()
{
    const WireParams own{{"fair_id", "301"}};
    QJsonObject answer = data("sorvan.erp.appvisit.get_locker", own);
    QCOMPARE(answer.value("count").toArray(), (QJsonArray{5, 2, 1, 1}));
    QStringList called;
    while (!answer.value("data").toArray().isEmpty()) {
        const QJsonObject item = answer.value("data").toArray().first().toObject();
        QVERIFY(!item.value("contacts_mobile").toString().isEmpty());
        QVERIFY(!item.value("fair_time_data").toArray().isEmpty());
        called << item.value("id").toString();
        QVERIFY(called.size() <= 5);
        answer = data("sorvan.erp.appvisit.add", {{"fair_id", "301"},
                                                  {"id", item.value("id").toString()},
                                                  {"visit_num", "1"},
                                                  {"is_sms", "0"},
                                                  {"state", "3"},
                                                  {"note", "再联系"}});
    }
    QCOMPARE(called.size(), 3);
    QCOMPARE(answer.value("count").toArray(), (QJsonArray{5, 5, 4, 1}));

    // The second pass over "not sure" ends once each was called again.
    answer = data("sorvan.erp.appvisit.get_locker", {{"fair_id", "301"}, {"visit_result", "3"}});
    int again = 0;
    while (!answer.value("data").toArray().isEmpty() && again < 10) {
        const QString id = answer.value("data").toArray().first().toObject().value("id").toString();
        answer = data("sorvan.erp.appvisit.add",
                      {{"fair_id", "301"}, {"id", id}, {"state", "3"}, {"visit_num", "2"}});
        ++again;
    }
    QCOMPARE(again, 4);
}

void TestErpMethods::colleaguesDataNeedsAnAssignment()
{
    const QJsonArray colleagues =
        data("sorvan.erp.appvisit.getlist_other", {{"fair_id", "301"}}).value("rows").toArray();
    QCOMPARE(colleagues.size(), 1);
    const QString colleague = colleagues.first().toObject().value("my_userid").toString();
    const QJsonObject theirs =
        data("sorvan.erp.appvisit.get_locker_new",
             {{"fair_id", "301"}, {"visit_other", "1"}, {"other_user_id", colleague}});
    QCOMPARE(theirs.value("data").toArray().size(), 1);
    QCOMPARE(code("sorvan.erp.appvisit.get_locker_new",
                  {{"fair_id", "301"}, {"visit_other", "1"}, {"other_user_id", "104"}}),
             1);

    const QJsonObject added =
        data("sorvan.erp.appvisit.add_visit_userid", {{"fair_id", "301"}, {"idno", "1002"}});
    const QString id = added.value("one_visit_data").toObject().value("id").toString();
    QCOMPARE(added.value("one_visit_data").toObject().value("employee_name").toString(),
             QStringLiteral("李芳"));
    QCOMPARE(code("sorvan.erp.appvisit.add_visit_userid", {{"fair_id", "301"}, {"idno", "1002"}}),
             1);
    QCOMPARE(code("sorvan.erp.appvisit.add_visit_userid", {{"fair_id", "301"}, {"idno", "1001"}}),
             1);
    QCOMPARE(data("sorvan.erp.appvisit.del_visit_userid", {{"id", id}}).value("ret").toInt(), 1);
    QCOMPARE(code("sorvan.erp.appvisit.del_visit_userid", {{"id", id}}), 1);
}

void TestErpMethods::paging_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("rowCount");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("first page") << "1"
                                << "2" << QList<int>{0, 1};
    QTest::newRow("last, short page") << "3"
                                      << "2" << QList<int>{4};
    QTest::newRow("past the end") << "4"
                                  << "2" << QList<int>{};
    QTest::newRow("page 0 is the first") << "0"
                                         << "2" << QList<int>{0, 1};
    QTest::newRow("negative page") << "-9223372036854775808"
                                   << "2" << QList<int>{0, 1};
    QTest::newRow("largest page") << "9223372036854775807"
                                  << "2" << QList<int>{};
    QTest::newRow("largest page, largest size") << "9223372036854775807"
                                                << "100" << QList<int>{};
    QTest::newRow("page beyond 64 bits") << "9223372036854775808"
                                         << "2" << QList<int>{0, 1};
    QTest::newRow("not a number") << "x"
                                  << "2" << QList<int>{0, 1};
    QTest::newRow("size out of range") << "1"
                                       << "9223372036854775807" << QList<int>{0, 1, 2};
}

void TestErpMethods::paging()
{
    QFETCH(QString, current);
    QFETCH(QString, rowCount);
    QFETCH(QList<int>, rows);
    const QJsonArray all{0, 1, 2, 3, 4};
    QJsonArray expected;
    for (int row : rows)
        expected.append(row);
    QCOMPARE(methods::pageOf(all, current, rowCount, 3), expected);
}

void TestErpMethods::hugePageNumberOnAPagedMethod()
{
    const QJsonObject list =
        data("sorvan.erp.scene.ticket_refund_list",
             {{"fair_id", "301"}, {"current", "9223372036854775807"}, {"rowCount", "30"}});
    QVERIFY(list.value("rows").isArray());
    QVERIFY(list.value("rows").toArray().isEmpty());
}

void TestErpMethods::pagesOfTheChannelTypes_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("rowCount");
    QTest::addColumn<int>("rows");

    // The demo data has three channel types.
    QTest::newRow("first page") << "1"
                                << "2" << 2;
    QTest::newRow("last page") << "2"
                               << "2" << 1;
    QTest::newRow("past the end") << "3"
                                  << "2" << 0;
    QTest::newRow("bad numbers") << "x"
                                 << "y" << 3;
    // Page times size is beyond 64 bits: still just a page past the end.
    QTest::newRow("largest page") << "9223372036854775807"
                                  << "100" << 0;
    QTest::newRow("largest page, default size") << "9223372036854775807"
                                                << "" << 0;
    QTest::newRow("large page") << "92233720368547758"
                                << "100" << 0;
}

void TestErpMethods::pagesOfTheChannelTypes()
{
    QFETCH(QString, current);
    QFETCH(QString, rowCount);
    QFETCH(int, rows);
    const QJsonObject answer =
        data("sorvan.erp.channel.sel_channel_type", {{"current", current}, {"rowCount", rowCount}});
    QCOMPARE(answer.value("rows").toArray().size(), rows);
}

QTEST_GUILESS_MAIN(TestErpMethods)
#include "tst_erp_methods.moc"
