/*
 * Drives the ERP sandbox service end to end through its HTTP entry points. init loads the shipped
 * demo data into a fresh store, builds the service over it and a session book, and signs in with
 * the SMS code the service writes to its log. Each test then posts method calls through the
 * signed-in client and checks the code, msg and data of the JSON envelope. QtTest runs init and
 * cleanup around every test function and every data row, so a change to the demo data never
 * reaches the next row, while calls inside one row see each other's effects. The helpers call,
 * code and data differ only in how much of the envelope they hand back, and paging is checked both
 * directly through methods::pageOf and through the paged methods.
 */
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

using namespace Qt::StringLiterals;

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
    void merchantGate_data();
    void merchantGate();
    void depositRefundAtTheGate();
    void refundOfferedOnceAtTheGate_data();
    void refundOfferedOnceAtTheGate();
    void categorizeTakesWhatWasChosen_data();
    void categorizeTakesWhatWasChosen();
    void giftHandOut();
    void giftByPhoneNeedsTheSmsCode();
    void giftLookup_data();
    void giftLookup();
    void giftGrantedOnceOnThePhoneRoad();
    void turnToCashOnce();
    void depositPaidByTheOwner();
    void followUpHandsOutOwnersOneByOne();
    void colleaguesDataNeedsAnAssignment();
    void emptyFollowUpListSaysWhy_data();
    void emptyFollowUpListSaysWhy();
    void followUpsOfTheSummerExpo();
    void visitMessagePerState_data();
    void visitMessagePerState();
    void absentOwnersPaged();
    void winnersHandedOutUntilSubmitted();
    void recalledWinnerGoesToWhoCalledHim_data();
    void recalledWinnerGoesToWhoCalledHim();
    void busExposAndLines();
    void busOwnersPerExpoAndDate_data();
    void busOwnersPerExpoAndDate();
    void visitBookingTheBusJoinsItsList();
    void busOwnerVirtualNumber();
    void paging_data();
    void paging();
    void hugePageNumberOnAPagedMethod();
    void turnToCashRecordPages_data();
    void turnToCashRecordPages();
    void pagesOfTheChannelTypes_data();
    void pagesOfTheChannelTypes();
    void pagesOfTheChannelsOfAType_data();
    void pagesOfTheChannelsOfAType();
    void pagesOfTheOwnerList_data();
    void pagesOfTheOwnerList();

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
    // Every test function and every data row gets its own clock, store, session book and service;
    // depositPaidByTheOwner moves this clock to let a payment complete.
    m_clock = std::make_unique<testsupport::VirtualScheduler>();
    m_store = std::make_unique<DemoStore>();
    QString error;
    // A store that fails to load ends the test here, with the loader's own error text, before any
    // service is built on it.
    QVERIFY2(m_store->load(QStringLiteral(ERP_SANDBOX_DATA_DIR), &error), qPrintable(error));
    m_sessions = std::make_unique<SessionBook>();
    // The service is built on references to the store and the session book, which is why cleanup
    // drops the service before either of them.
    m_service = std::make_unique<ErpService>(*m_store, *m_sessions);
    m_log.clear();
    // Every line the service logs lands in m_log: signIn reads the login SMS code from the newest
    // line, and giftByPhoneNeedsTheSmsCode finds the gift code at its end.
    m_service->setLog([this](const QString &line) { m_log.append(line); });
    // Each run starts signed in as the first demo account; recalledWinnerGoesToWhoCalledHim
    // replaces this client with another account's for its row.
    m_client = signIn(QStringLiteral("13800000001"), QStringLiteral("Kemo2024a"));
    QVERIFY(!m_client.sid.isEmpty());
}

void TestErpMethods::cleanup()
{
    // Torn down in reverse order of construction: the service first, since it was built on the
    // store and the session book, and the clock last. m_client and m_log are left as they are,
    // because init replaces both.
    m_service.reset();
    m_sessions.reset();
    m_store.reset();
    m_clock.reset();
}

WireTestClient TestErpMethods::signIn(const QString &account, const QString &password)
{
    WireTestClient client;
    // The password goes as its MD5 hash, and the same two credentials are sent to both steps of
    // the login.
    const WireParams credentials{{u"account"_s, account}, {u"password"_s, MD5Hash(password)}};
    m_service->post(u"/kmapi/send_login_smscode"_s, client.body(credentials));
    // The code is the last space-separated word of the newest log line, so a line ending in "
    // 482913" gives "482913"; this relies on the send step above having just logged it.
    const QString code = m_log.last().section(u' ', -1);
    // The login step repeats the credentials and adds the code and an empty ip.
    const HttpReply reply = m_service->post(
        u"/kmapi/login"_s,
        client.body(credentials + WireParams{{u"smscode"_s, code}, {u"ip"_s, u""_s}}));
    // If the reply lacks data, sid or user_info.skey, the fields come out as empty strings; init's
    // check that sid is not empty catches a failed login.
    const QJsonObject answer =
        QJsonDocument::fromJson(reply.body).object().value(u"data"_s).toObject();
    client.sid = answer.value(u"sid"_s).toString();
    client.skey = answer.value(u"user_info"_s).toObject().value(u"skey"_s).toString();
    return client;
}

QJsonObject TestErpMethods::call(const QString &method, const WireParams &params)
{
    // Every method goes to the single /kmapi/ path, with the method name ahead of the parameters;
    // the body is built by m_client, so replacing m_client changes which account makes the call.
    const HttpReply reply =
        m_service->post(u"/kmapi/"_s, m_client.body(WireParams{{u"method"_s, method}} + params));
    // A body that is not JSON gives an empty object, which code() then reads as -1.
    return QJsonDocument::fromJson(reply.body).object();
}

int TestErpMethods::code(const QString &method, const WireParams &params)
{
    // -1 stands for a missing or non-numeric code, kept apart from success 0 and from every error
    // code the tests expect.
    return call(method, params).value(u"code"_s).toInt(-1);
}

QJsonObject TestErpMethods::data(const QString &method, const WireParams &params)
{
    const QJsonObject answer = call(method, params);
    // A failed call is printed with its whole envelope but does not fail the test by itself; the
    // caller's comparisons do that, often on the empty object returned below.
    if (answer.value(u"code"_s).toInt(-1) != 0)
        qWarning() << method << answer;
    // When data is an array it comes back as an empty object, so methods that answer a list
    // directly in data are read through call() instead.
    return answer.value(u"data"_s).toObject();
}

void TestErpMethods::everyMethodAnswersAnEnvelope()
{
    QSet<QString> seen;
    // Each entry of the method table is called here once, with nothing but its name, so a method
    // added to the table is covered without touching this test.
    for (const MethodEntry &entry : methodTable()) {
        const QString name = QString::fromLatin1(entry.name);
        // The set catches a name listed twice, failing on its second entry and naming it.
        QVERIFY2(!seen.contains(name), entry.name);
        seen.insert(name);
        QVERIFY2(name.startsWith(u"sorvan.erp."_s), entry.name);
        // With no parameters at all: an answer, never a crash or a session code.
        const QJsonObject answer = call(name);
        QVERIFY2(answer.contains(u"code"_s) && answer.contains(u"msg"_s) &&
                     answer.contains(u"data"_s),
                 entry.name);
        // The merchantGate comment says codes above 999 become a toast in the app; a call without
        // parameters has to stay below that range.
        QVERIFY2(answer.value(u"code"_s).toInt() < 1000, entry.name);
    }
    // Guards against an empty table, with which the loop above would pass without checking
    // anything.
    QVERIFY(!seen.isEmpty());
}

void TestErpMethods::gateCheck_data()
{
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("ticketState");

    // Codes in these rows: 0 passed, 97 passed with a deposit still to refund, 100 black-listed, 2
    // a ticket of another expo, 3 voided, 1 not found. An empty ticketState is what a missing
    // ticket_info reads as.
    QTest::newRow("valid") << "KM26030001" << 0 << "1";
    QTest::newRow("student") << "KM26030004" << 0 << "1";
    QTest::newRow("warning") << "KM26030005" << 0 << "1";
    QTest::newRow("business") << "KM26030006" << 0 << "1";
    QTest::newRow("gifts waiting") << "KM26030010" << 0 << "1";
    QTest::newRow("deposit to refund") << "KM26030007" << 97 << "1";
    QTest::newRow("another deposit to refund") << "KM26030016" << 97 << "1";
    // Answered like a passed check, with the state that makes it fail.
    QTest::newRow("not valid yet") << "KM26030015" << 0 << "0";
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
    // Every row checks at entrance 11, the same one the history tests below use.
    const QJsonObject answer = call(u"sorvan.erp.scene.tickets_review"_s,
                                    {{u"ticket_num"_s, ticket}, {u"entrance_id"_s, u"11"_s}});
    QCOMPARE(answer.value(u"code"_s).toInt(-1), code);
    QVERIFY(!answer.value(u"msg"_s).toString().isEmpty());
    const QJsonObject info = answer.value(u"data"_s).toObject().value(u"ticket_info"_s).toObject();
    QCOMPARE(info.value(u"ticket_state"_s).toString(), ticketState);
    // Only a ticket that was found echoes its own number, the owner's name and the expo's name.
    if (!ticketState.isEmpty()) {
        QCOMPARE(info.value(u"ticket_num"_s).toString(), ticket);
        QVERIFY(!info.value(u"contacts_name"_s).toString().isEmpty());
        QVERIFY(!info.value(u"fair_name"_s).toString().isEmpty());
    }
    // This demo ticket is the one with a gift waiting, counted as the string "1".
    if (ticket == QLatin1String("KM26030010"))
        QCOMPARE(info.value(u"gift_num"_s).toString(), QStringLiteral("1"));
    // A failed check says why ("查看原因") and is not counted as a check.
    if (ticketState == QLatin1String("0")) {
        QVERIFY(!info.value(u"ticket_state_note"_s).toString().isEmpty());
        // The ticket is checked a second time on purpose: an empty history on this second call is
        // what shows the first call recorded nothing.
        const QJsonObject again = data(u"sorvan.erp.scene.tickets_review"_s,
                                       {{u"ticket_num"_s, ticket}, {u"entrance_id"_s, u"11"_s}});
        QCOMPARE(again.value(u"ticket_info"_s).toObject().value(u"ticket_state"_s).toString(),
                 ticketState);
        QCOMPARE(again.value(u"history_list"_s).toArray().size(), 0);
    }
}

void TestErpMethods::checkedTicketKeepsItsHistory()
{
    // KM26030002 is checked three times at entrance 11 in one run; the store is fresh for each
    // test function, so the counts are exact.
    const WireParams check{{u"ticket_num"_s, u"KM26030002"_s}, {u"entrance_id"_s, u"11"_s}};
    const QJsonObject first = data(u"sorvan.erp.scene.tickets_review"_s, check);
    QCOMPARE(first.value(u"history_list"_s).toArray().size(), 1);
    const QJsonObject second = data(u"sorvan.erp.scene.tickets_review"_s, check);
    // The history grows by one row a check: one row on the first call, two on the second, three on
    // the third.
    QCOMPARE(second.value(u"history_list"_s).toArray().size(), 2);
    const QJsonArray history =
        data(u"sorvan.erp.scene.tickets_review"_s, check).value(u"history_list"_s).toArray();
    // Newest first: the result screen numbers the rows from the top down,
    // the highest number first.
    QStringList checkers;
    for (const QJsonValue &entry : history) {
        QCOMPARE(entry.toObject().value(u"ticket_num"_s).toString(), QStringLiteral("KM26030002"));
        checkers << entry.toObject().value(u"update_uid"_s).toString();
    }
    // Three rows after three checks, yet only two carry the repeated uid 101: the list holds the
    // checks made before the current one, and the oldest, id 7001 by uid 102, is already there
    // before this test's first check.
    QCOMPARE(checkers, (QStringList{u"101"_s, u"101"_s, u"102"_s}));
    QCOMPARE(history.last().toObject().value(u"id"_s).toString(), QStringLiteral("7001"));
    // Two checks in a row get two distinct ids rather than one reused row.
    QVERIFY(history.at(0).toObject().value(u"id"_s) != history.at(1).toObject().value(u"id"_s));
}

void TestErpMethods::cardGatePassesOnce()
{
    // Source 10 with no entrance is the card road of this test; the first scan passes with the
    // exact success text.
    const WireParams card{{u"ticket_num"_s, u"KM26030004"_s}, {u"source"_s, u"10"_s}};
    const QJsonObject first = call(u"sorvan.erp.scene.tickets_review"_s, card);
    QCOMPARE(first.value(u"code"_s).toInt(-1), 0);
    QCOMPARE(first.value(u"msg"_s).toString(), QStringLiteral("扫描成功"));
    // A second scan of the same ticket on that road is refused with 98.
    QCOMPARE(code(u"sorvan.erp.scene.tickets_review"_s, card), 98);
}

// The gate tip colours exactly "扫描成功" green and hides the number for
// exactly "没有该门票"; codes above 999 become a toast instead of the tip.
void TestErpMethods::merchantGate_data()
{
    QTest::addColumn<QString>("uniqueCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");

    // Each row compares the exact msg, since the tip's colour and the hidden number depend on the
    // exact text; the suspended code, 1001, is the only one above 999 and so the only toast.
    QTest::newRow("merchant") << "SJ30100001" << 0 << "扫描成功";
    QTest::newRow("expo staff") << "ZS30100003" << 0 << "扫描成功";
    QTest::newRow("other expo") << "SJ30300004" << 2 << "非本届展会商家码";
    QTest::newRow("suspended") << "SJ30100005" << 1001 << "商家码已停用，请联系展务";
    QTest::newRow("unknown") << "SJ99999999" << 1 << "没有该门票";
    // An empty code gets the same answer as an unknown one, code 1 and the same text.
    QTest::newRow("empty") << "" << 1 << "没有该门票";
}

void TestErpMethods::merchantGate()
{
    QFETCH(QString, uniqueCode);
    QFETCH(int, code);
    QFETCH(QString, msg);
    const QJsonObject answer = call(u"sorvan.erp.appticket.checkSellerExhibitorCode"_s,
                                    {{u"unique_code"_s, uniqueCode}, {u"entrance_id"_s, u"13"_s}});
    QCOMPARE(answer.value(u"code"_s).toInt(-1), code);
    QCOMPARE(answer.value(u"msg"_s).toString(), msg);
}

void TestErpMethods::depositRefundAtTheGate()
{
    const QString ticket = QStringLiteral("KM26030007");
    // Even without an entrance the check of this deposit ticket stops at 97, the answer that
    // offers the refund.
    QCOMPARE(code(u"sorvan.erp.scene.tickets_review"_s, {{u"ticket_num"_s, ticket}}), 97);
    // The refund card answers yes: the same check, asking for the deposit back.
    const QJsonObject refunded = call(
        u"sorvan.erp.scene.tickets_review"_s,
        {{u"ticket_num"_s, ticket}, {u"refund_deposit"_s, u"1"_s}, {u"unique_code"_s, ticket}});
    QCOMPARE(refunded.value(u"code"_s).toInt(-1), 0);
    // The ticket's refund_deposit reads "2" once the deposit is handed back.
    QCOMPARE(refunded.value(u"data"_s)
                 .toObject()
                 .value(u"ticket_info"_s)
                 .toObject()
                 .value(u"refund_deposit"_s),
             QJsonValue(u"2"_s));
    // With the deposit back, a plain check passes with 0 instead of offering the refund again.
    QCOMPARE(code(u"sorvan.erp.scene.tickets_review"_s, {{u"ticket_num"_s, ticket}}), 0);
}

// The card's "不退还" sends nothing: the check that offered the refund is
// the owner's entry, and the next scan is an ordinary check.
void TestErpMethods::refundOfferedOnceAtTheGate_data()
{
    // In both rows the offer is made once and the following scans answer 0; only the refund turns
    // the ticket's state from "1" to "2" and marks the entrance entry "1".
    QTest::addColumn<bool>("refund");
    QTest::addColumn<QString>("ticketRefund"); // the ticket's refund state afterwards
    QTest::addColumn<QString>("entryRefund");  // the entry's "refunded with it"

    QTest::newRow("不退还") << false << "1"
                            << "0";
    QTest::newRow("退还押金") << true << "2"
                              << "1";
}

void TestErpMethods::refundOfferedOnceAtTheGate()
{
    QFETCH(bool, refund);
    QFETCH(QString, ticketRefund);
    QFETCH(QString, entryRefund);
    const QString ticket = QStringLiteral("KM26030007");
    const WireParams check{{u"ticket_num"_s, ticket}, {u"entrance_id"_s, u"11"_s}};
    // Trace for both rows: the offer answers 97 with an empty history; scan 1 then lists one
    // entry, the offer's, and scan 2 lists two, with the offer's entry last as the oldest.
    const QJsonObject offer = call(u"sorvan.erp.scene.tickets_review"_s, check);
    QCOMPARE(offer.value(u"code"_s).toInt(-1), 97);
    QCOMPARE(offer.value(u"data"_s).toObject().value(u"history_list"_s).toArray().size(), 0);
    if (refund) {
        const QJsonObject refunded =
            data(u"sorvan.erp.scene.tickets_review"_s,
                 check + WireParams{{u"refund_deposit"_s, u"1"_s}, {u"unique_code"_s, ticket}});
        // The same entry, not a second one.
        QCOMPARE(refunded.value(u"history_list"_s).toArray().size(), 0);
    }

    // Two ordinary scans after the offer, each answering 0 and each showing the ticket's refund
    // state from the row.
    for (int scan = 1; scan <= 2; ++scan) {
        const QJsonObject next = call(u"sorvan.erp.scene.tickets_review"_s, check);
        QCOMPARE(next.value(u"code"_s).toInt(-1), 0);
        const QJsonObject answer = next.value(u"data"_s).toObject();
        QCOMPARE(answer.value(u"ticket_info"_s).toObject().value(u"refund_deposit"_s).toString(),
                 ticketRefund);
        const QJsonArray history = answer.value(u"history_list"_s).toArray();
        QCOMPARE(history.size(), scan);
        // The entry of the entrance is the oldest.
        QCOMPARE(history.last().toObject().value(u"refund_deposit"_s).toString(), entryRefund);
    }
}

// The result screen sends only what the staff member chose.
void TestErpMethods::categorizeTakesWhatWasChosen_data()
{
    QTest::addColumn<WireParams>("chosen");
    QTest::addColumn<int>("answer");

    // Each row starts from a fresh store, so the categorized array holds one record after an
    // accepted call and none after a refused one.
    QTest::newRow("head count alone") << WireParams{{u"ticket_count"_s, u"3"_s}} << 0;
    QTest::newRow("note alone") << WireParams{{u"note"_s, u"陪同家属\n两位"_s}} << 0;
    QTest::newRow("category alone") << WireParams{{u"state"_s, u"2"_s}} << 0;
    QTest::newRow("everything") << WireParams{{u"ticket_count"_s, u"2"_s},
                                              {u"state"_s, u"4"_s},
                                              {u"note"_s, u"重复入场"_s}}
                                << 0;
    // An unknown category is refused even when a note comes with it, and a call with nothing
    // chosen is refused too.
    QTest::newRow("unknown category") << WireParams{{u"state"_s, u"9"_s}, {u"note"_s, u"x"_s}} << 1;
    QTest::newRow("nothing chosen") << WireParams{} << 1;
}

void TestErpMethods::categorizeTakesWhatWasChosen()
{
    QFETCH(WireParams, chosen);
    QFETCH(int, answer);
    // KM26030003 is the black-listed ticket of gateCheck; every row categorizes it.
    const QJsonObject reply = call(u"sorvan.erp.scene.tickets_review_categorize"_s,
                                   WireParams{{u"ticket_num"_s, u"KM26030003"_s}} + chosen);
    QCOMPARE(reply.value(u"code"_s).toInt(-1), answer);
    QVERIFY(!reply.value(u"msg"_s).toString().isEmpty());
    const QJsonArray done = m_store->array(u"categorized"_s);
    QCOMPARE(done.size(), answer == 0 ? 1 : 0);
    if (answer != 0)
        return;
    const QJsonObject kept = done.first().toObject();
    QCOMPARE(kept.value(u"ticket_num"_s).toString(), QStringLiteral("KM26030003"));
    // Each chosen key is stored under its own name with the value exactly as sent, the newline
    // inside the note included; keys not chosen are not checked.
    for (const auto &[key, value] : chosen)
        QCOMPARE(kept.value(key).toString(), value);
}

void TestErpMethods::giftHandOut()
{
    // Gifts come as an array directly in data, so the envelope is read through call().
    const QJsonArray gifts =
        call(u"sorvan.erp.appgift.getUserGifts"_s, {{u"gift_code"_s, u"KM26030001"_s}})
            .value(u"data"_s)
            .toArray();
    // Of the ticket's three prizes two are open (status 0); the third is already granted, as
    // giftLookup shows with 8003:1.
    QCOMPARE(gifts.size(), 3);
    QStringList open;
    for (const QJsonValue &gift : gifts) {
        if (gift.toObject().value(u"status"_s).toInt() == 0)
            open << gift.toObject().value(u"prizes_id"_s).toString();
    }
    QCOMPARE(open.size(), 2);
    // The open prize ids go in one comma-joined string, here "8001,8002", together with the ticket
    // as gift code.
    const WireParams grant{{u"prizes_id_str"_s, open.join(u',')},
                           {u"gift_code"_s, u"KM26030001"_s}};
    QCOMPARE(code(u"sorvan.erp.appgift.grant_gifts"_s, grant), 0);
    // Granting the same two again fails with 1: nothing already granted is granted twice.
    QCOMPARE(code(u"sorvan.erp.appgift.grant_gifts"_s, grant), 1);
    // Another owner's prize cannot be granted with this code.
    QCOMPARE(code(u"sorvan.erp.appgift.grant_gifts"_s,
                  {{u"prizes_id_str"_s, u"8006"_s}, {u"gift_code"_s, u"KM26030001"_s}}),
             1);
    // Afterwards all three prizes read status 1, the two just granted and the one granted before.
    for (const QJsonValue &gift :
         call(u"sorvan.erp.appgift.getUserGifts"_s, {{u"gift_code"_s, u"KM26030001"_s}})
             .value(u"data"_s)
             .toArray())
        QCOMPARE(gift.toObject().value(u"status"_s).toInt(), 1);
}

void TestErpMethods::giftByPhoneNeedsTheSmsCode()
{
    const QString phone = QStringLiteral("13900000010");
    // A made-up SMS code is refused for this phone before any code has been sent to it.
    QCOMPARE(code(u"sorvan.erp.appgift.getUserGifts"_s,
                  {{u"gift_code"_s, phone}, {u"sms_code"_s, u"123456"_s}}),
             1);
    // The sent code comes back in data as a string; it is six characters long and is also the end
    // of the newest log line.
    const QString sent = data(u"sorvan.erp.appgift.app_gift_code"_s, {{u"send_phone"_s, phone}})
                             .value(u"code"_s)
                             .toString();
    QCOMPARE(sent.size(), 6);
    QVERIFY(m_log.last().endsWith(sent));
    const QJsonObject gifts = call(u"sorvan.erp.appgift.getUserGifts"_s,
                                   {{u"gift_code"_s, phone}, {u"sms_code"_s, sent}});
    QCOMPARE(gifts.value(u"code"_s).toInt(-1), 0);
    // With the code that was sent, the phone finds its two gifts.
    QCOMPARE(gifts.value(u"data"_s).toArray().size(), 2);
    // The phone that giftLookup lists as unknown gets no code at all.
    QCOMPARE(code(u"sorvan.erp.appgift.app_gift_code"_s, {{u"send_phone"_s, u"13911112222"_s}}), 1);
}

void TestErpMethods::giftLookup_data()
{
    QTest::addColumn<QString>("giftCode");
    QTest::addColumn<int>("answer");
    // The prize ids found, each with its state.
    QTest::addColumn<QStringList>("gifts");

    // Each expected gift is written as prize id, colon, status, the form giftLookup builds. Every
    // row sends the same code 123456; in these rows only the ticket numbers get past the lookup.
    QTest::newRow("ticket with gifts")
        << u"KM26030001"_s << 0 << QStringList{u"8001:0"_s, u"8002:0"_s, u"8003:1"_s};
    QTest::newRow("owner without gifts") << u"KM26030003"_s << 0 << QStringList();
    QTest::newRow("unknown ticket") << u"KM99999999"_s << 1 << QStringList();
    QTest::newRow("registered phone, no code sent") << u"13900000001"_s << 1 << QStringList();
    QTest::newRow("unknown phone") << u"13911112222"_s << 1 << QStringList();
}

void TestErpMethods::giftLookup()
{
    QFETCH(QString, giftCode);
    QFETCH(int, answer);
    QFETCH(QStringList, gifts);

    const QJsonObject found = call(u"sorvan.erp.appgift.getUserGifts"_s,
                                   {{u"gift_code"_s, giftCode}, {u"sms_code"_s, u"123456"_s}});
    QCOMPARE(found.value(u"code"_s).toInt(-1), answer);
    QStringList shown;
    // The order of the data array counts, since the comparison is on a list, not a set.
    for (const QJsonValue &v : found.value(u"data"_s).toArray())
        shown << v.toObject().value(u"prizes_id"_s).toString() + u':' +
                     QString::number(v.toObject().value(u"status"_s).toInt());
    QCOMPARE(shown, gifts);
    // Every refused lookup still gives its reason in msg.
    if (answer != 0)
        QVERIFY(!found.value(u"msg"_s).toString().isEmpty());
}

void TestErpMethods::giftGrantedOnceOnThePhoneRoad()
{
    const QString phone = QStringLiteral("13900000010");
    // A code is sent to the phone first, and the lookup with it has to succeed before any grant is
    // tried.
    const QString sent = data(u"sorvan.erp.appgift.app_gift_code"_s, {{u"send_phone"_s, phone}})
                             .value(u"code"_s)
                             .toString();
    const WireParams lookup{{u"gift_code"_s, phone}, {u"sms_code"_s, sent}};
    QCOMPARE(code(u"sorvan.erp.appgift.getUserGifts"_s, lookup), 0);

    // The phone number stands for the code in the grant too; a gift to be
    // mailed goes once, an expired one never.
    const WireParams mailed{{u"prizes_id_str"_s, u"8004"_s}, {u"gift_code"_s, phone}};
    // Prize 8004 is granted once and refused the second time; 8005 is refused from the start.
    QCOMPARE(code(u"sorvan.erp.appgift.grant_gifts"_s, mailed), 0);
    QCOMPARE(code(u"sorvan.erp.appgift.grant_gifts"_s, mailed), 1);
    QCOMPARE(code(u"sorvan.erp.appgift.grant_gifts"_s,
                  {{u"prizes_id_str"_s, u"8005"_s}, {u"gift_code"_s, phone}}),
             1);

    // Prizes are indexed by id; a missing id gives an empty object and status 0, which fails both
    // checks below.
    QHash<QString, QJsonObject> byId;
    for (const QJsonValue &v :
         call(u"sorvan.erp.appgift.getUserGifts"_s, lookup).value(u"data"_s).toArray())
        byId.insert(v.toObject().value(u"prizes_id"_s).toString(), v.toObject());
    QCOMPARE(byId.value(u"8004"_s).value(u"status"_s).toInt(), 1);
    QVERIFY(!byId.value(u"8004"_s).value(u"get_time"_s).toString().isEmpty());
    // The refused 8005 keeps status 3, not the 1 of a granted prize.
    QCOMPARE(byId.value(u"8005"_s).value(u"status"_s).toInt(), 3);
}

void TestErpMethods::turnToCashOnce()
{
    // get 1 asks for the ticket's details and get 0 carries out the turn to cash; the same query
    // is reused after the turn.
    const WireParams query{{u"ticket_num"_s, u"KM26030010"_s}, {u"get"_s, u"1"_s}};
    const QJsonObject shown = data(u"sorvan.erp.scene.ticket_refund"_s, query);
    // The ticket's price of 50 is what this turn adds to the expo's total below.
    QCOMPARE(shown.value(u"ticket_price"_s).toInt(), 50);
    QCOMPARE(shown.value(u"contacts_mobile"_s).toString(), QStringLiteral("13900000010"));
    QCOMPARE(code(u"sorvan.erp.scene.ticket_refund"_s,
                  {{u"ticket_num"_s, u"KM26030010"_s}, {u"get"_s, u"0"_s}}),
             0);
    // Once turned, the same ticket cannot be queried for turning again; KM26030004, the student
    // ticket of gateCheck, is refused from the start.
    QCOMPARE(code(u"sorvan.erp.scene.ticket_refund"_s, query), 1);
    QCOMPARE(code(u"sorvan.erp.scene.ticket_refund"_s,
                  {{u"ticket_num"_s, u"KM26030004"_s}, {u"get"_s, u"1"_s}}),
             1);

    const QJsonObject list =
        data(u"sorvan.erp.scene.ticket_refund_list"_s,
             {{u"fair_id"_s, u"301"_s}, {u"current"_s, u"1"_s}, {u"rowCount"_s, u"30"_s}});
    // The demo data's earlier turn of KM26030012 comes after the new one.
    const QJsonArray rows = list.value(u"rows"_s).toArray();
    // Two rows for the spring expo, the new turn of KM26030010 first.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first().toObject().value(u"ticket_num"_s).toString(),
             QStringLiteral("KM26030010"));
    // Total 100.0 is this turn's 50 plus the demo turn of KM26030012, whose 50.0
    // turnToCashRecordPages expects on its own.
    QCOMPARE(list.value(u"refund_total"_s).toDouble(), 100.0);
}

void TestErpMethods::depositPaidByTheOwner()
{
    // A new ticket not yet paid (pay_state 0), with a channel of type 31, which
    // pagesOfTheChannelsOfAType lists with two channels.
    const QJsonObject added =
        data(u"sorvan.erp.super.add_super_ticket"_s, {{u"fair_id"_s, u"301"_s},
                                                      {u"ticket_no"_s, u"KM26039999"_s},
                                                      {u"owner_name"_s, u"新业主"_s},
                                                      {u"owner_phone"_s, u"13712345678"_s},
                                                      {u"ticket_address"_s, u"翠苑一区"_s},
                                                      {u"ticket_note"_s, u""_s},
                                                      {u"pay_state"_s, u"0"_s},
                                                      {u"channel_type"_s, u"31"_s},
                                                      {u"channel_code"_s, u"XQ3101"_s},
                                                      {u"paper"_s, u"2"_s}});
    // super_id is the id the prepay call below takes as ticket_id.
    const QString ticketId = added.value(u"super_id"_s).toString();
    QVERIFY(!ticketId.isEmpty());
    // Adding the same ticket number again is refused, whatever the other fields.
    QCOMPARE(code(u"sorvan.erp.super.add_super_ticket"_s, {{u"fair_id"_s, u"301"_s},
                                                           {u"ticket_no"_s, u"KM26039999"_s},
                                                           {u"owner_name"_s, u"x"_s},
                                                           {u"owner_phone"_s, u"13712345678"_s}}),
             1);

    const QJsonObject qr = data(u"sorvan.erp.appticket.owner_prepay"_s, {{u"fair_id"_s, u"301"_s},
                                                                         {u"ticket_id"_s, ticketId},
                                                                         {u"pay_party"_s, u"0"_s},
                                                                         {u"channel"_s, u"1"_s}});
    // order_id comes as a JSON number and is turned into its decimal string, which the QR code
    // text must end with and which the pay-state query takes.
    const QString order = QString::number(qr.value(u"order_id"_s).toInteger());
    QVERIFY(qr.value(u"qr_code"_s).toString().endsWith(order));
    // Reads pay_state from the first row of the order's data array, asking the service afresh on
    // every call.
    auto payState = [&] {
        return call(u"sorvan.erp.appticket.get_order_pay_state"_s, {{u"order_id"_s, order}})
            .value(u"data"_s)
            .toArray()
            .first()
            .toObject()
            .value(u"pay_state"_s)
            .toString();
    };
    QCOMPARE(payState(), QStringLiteral("0"));
    // Twenty seconds on the test's virtual clock turn the order from "0" to "1"; no real time
    // passes.
    m_clock->advance(20 * 1000);
    QCOMPARE(payState(), QStringLiteral("1"));
    // Paid: no second QR code, and the promoter's list shows the ticket.
    QCOMPARE(code(u"sorvan.erp.appticket.owner_prepay"_s, {{u"ticket_id"_s, ticketId}}), 1);
    // "9999" is only the tail of KM26039999, yet the promoter's list finds the ticket, so
    // ticket_no matches part of a number, as pagesOfTheOwnerList also shows.
    const QJsonArray mine =
        data(u"sorvan.erp.appticket.my_ticket_list"_s,
             {{u"fair_id"_s, u"301"_s}, {u"ticket_no"_s, u"9999"_s}, {u"page"_s, u"1"_s}})
            .value(u"list"_s)
            .toArray();
    QCOMPARE(mine.size(), 1);
    QCOMPARE(mine.first().toObject().value(u"contacts_mobile"_s).toString(),
             QStringLiteral("13712345678"));
}

void TestErpMethods::followUpHandsOutOwnersOneByOne()
{
    const WireParams own{{u"fair_id"_s, u"301"_s}};
    // count holds the four counters [all, called, not sure, absent]; data holds the one owner
    // handed out next, or nothing once none is left.
    QJsonObject answer = data(u"sorvan.erp.appvisit.get_locker"_s, own);
    QCOMPARE(answer.value(u"count"_s).toArray(), (QJsonArray{5, 2, 1, 1}));
    QStringList called;
    // Each add records the owner as not sure (state 3) and answers in the same form as get_locker,
    // with the next owner, so the loop walks the hand-out until it is empty.
    while (!answer.value(u"data"_s).toArray().isEmpty()) {
        const QJsonObject item = answer.value(u"data"_s).toArray().first().toObject();
        QVERIFY(!item.value(u"contacts_mobile"_s).toString().isEmpty());
        QVERIFY(!item.value(u"fair_time_data"_s).toArray().isEmpty());
        called << item.value(u"id"_s).toString();
        // Only five owners exist, so a hand-out that kept repeating owners would fail here instead
        // of looping forever.
        QVERIFY(called.size() <= 5);
        answer = data(u"sorvan.erp.appvisit.add"_s, {{u"fair_id"_s, u"301"_s},
                                                     {u"id"_s, item.value(u"id"_s).toString()},
                                                     {u"visit_num"_s, u"1"_s},
                                                     {u"is_sms"_s, u"0"_s},
                                                     {u"state"_s, u"3"_s},
                                                     {u"note"_s, u"再联系"_s}});
    }
    // Trace: three owners were waiting; after recording them, called goes from 2 to 5 and not sure
    // from 1 to 4, while all stays 5 and absent 1.
    QCOMPARE(called.size(), 3);
    QCOMPARE(answer.value(u"count"_s).toArray(), (QJsonArray{5, 5, 4, 1}));

    // The second pass over "not sure" ends once each was called again.
    answer = data(u"sorvan.erp.appvisit.get_locker"_s,
                  {{u"fair_id"_s, u"301"_s}, {u"visit_result"_s, u"3"_s}});
    int again = 0;
    // again < 10 bounds the loop in case the pass never empties.
    while (!answer.value(u"data"_s).toArray().isEmpty() && again < 10) {
        const QString id =
            answer.value(u"data"_s).toArray().first().toObject().value(u"id"_s).toString();
        answer = data(u"sorvan.erp.appvisit.add"_s, {{u"fair_id"_s, u"301"_s},
                                                     {u"id"_s, id},
                                                     {u"state"_s, u"3"_s},
                                                     {u"visit_num"_s, u"2"_s}});
        ++again;
    }
    // All four not-sure owners come up once, though each is recorded not sure again: the pass does
    // not hand an owner out a second time.
    QCOMPARE(again, 4);
}

void TestErpMethods::colleaguesDataNeedsAnAssignment()
{
    const QJsonArray colleagues =
        data(u"sorvan.erp.appvisit.getlist_other"_s, {{u"fair_id"_s, u"301"_s}})
            .value(u"rows"_s)
            .toArray();
    // At the spring expo one colleague has given this account access to their owners.
    QCOMPARE(colleagues.size(), 1);
    const QString colleague = colleagues.first().toObject().value(u"my_userid"_s).toString();
    const QJsonObject theirs = data(
        u"sorvan.erp.appvisit.get_locker_new"_s,
        {{u"fair_id"_s, u"301"_s}, {u"visit_other"_s, u"1"_s}, {u"other_user_id"_s, colleague}});
    QCOMPARE(theirs.value(u"data"_s).toArray().size(), 1);
    // uid 104 has given no access at this expo and is refused; at the summer expo it has, as
    // followUpsOfTheSummerExpo shows.
    QCOMPARE(code(u"sorvan.erp.appvisit.get_locker_new"_s, {{u"fair_id"_s, u"301"_s},
                                                            {u"visit_other"_s, u"1"_s},
                                                            {u"other_user_id"_s, u"104"_s}}),
             1);

    // Employee 1002 is added as a helper for this account's owners; the answer carries the new
    // row's id, used below to delete it.
    const QJsonObject added = data(u"sorvan.erp.appvisit.add_visit_userid"_s,
                                   {{u"fair_id"_s, u"301"_s}, {u"idno"_s, u"1002"_s}});
    const QString id = added.value(u"one_visit_data"_s).toObject().value(u"id"_s).toString();
    QCOMPARE(added.value(u"one_visit_data"_s).toObject().value(u"employee_name"_s).toString(),
             QStringLiteral("李芳"));
    // Adding 1002 a second time is refused, and so is 1001.
    QCOMPARE(code(u"sorvan.erp.appvisit.add_visit_userid"_s,
                  {{u"fair_id"_s, u"301"_s}, {u"idno"_s, u"1002"_s}}),
             1);
    QCOMPARE(code(u"sorvan.erp.appvisit.add_visit_userid"_s,
                  {{u"fair_id"_s, u"301"_s}, {u"idno"_s, u"1001"_s}}),
             1);
    // Deleting answers ret 1 the first time; the id is then gone, and a second delete is refused.
    QCOMPARE(
        data(u"sorvan.erp.appvisit.del_visit_userid"_s, {{u"id"_s, id}}).value(u"ret"_s).toInt(),
        1);
    QCOMPARE(code(u"sorvan.erp.appvisit.del_visit_userid"_s, {{u"id"_s, id}}), 1);
}

// The app shows the message of an empty hand-out as is: it must say why.
void TestErpMethods::emptyFollowUpListSaysWhy_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<WireParams>("params");
    QTest::addColumn<bool>("answerTheLastFirst"); // the summer expo's one "not sure" owner
    QTest::newRow("own, an expo without owners")
        << u"sorvan.erp.appvisit.get_locker"_s << WireParams{{u"fair_id"_s, u"303"_s}} << false;
    QTest::newRow("own, nobody not sure left")
        << u"sorvan.erp.appvisit.get_locker"_s
        << WireParams{{u"fair_id"_s, u"302"_s}, {u"visit_result"_s, u"3"_s}} << true;
    QTest::newRow("colleague's, nobody not sure") << u"sorvan.erp.appvisit.get_locker_new"_s
                                                  << WireParams{{u"fair_id"_s, u"302"_s},
                                                                {u"visit_result"_s, u"3"_s},
                                                                {u"visit_other"_s, u"1"_s},
                                                                {u"other_user_id"_s, u"104"_s}}
                                                  << false;
}

void TestErpMethods::emptyFollowUpListSaysWhy()
{
    QFETCH(QString, method);
    QFETCH(WireParams, params);
    QFETCH(bool, answerTheLastFirst);
    // Owner 4102, the summer expo's one not-sure owner, is recorded with state 1 so that the
    // not-sure hand-out is empty before the query.
    if (answerTheLastFirst) {
        QCOMPARE(code(u"sorvan.erp.appvisit.add"_s,
                      {{u"fair_id"_s, u"302"_s}, {u"id"_s, u"4102"_s}, {u"state"_s, u"1"_s}}),
                 0);
    }
    const QJsonObject answer = call(method, params);
    QCOMPARE(answer.value(u"code"_s).toInt(-1), 0);
    // The hand-out is nested as data.data; an empty one still comes with code 0 and the fixed
    // message, never an error code.
    QVERIFY(answer.value(u"data"_s).toObject().value(u"data"_s).toArray().isEmpty());
    QCOMPARE(answer.value(u"msg"_s).toString(), u"暂无待回访业主"_s);
}

void TestErpMethods::followUpsOfTheSummerExpo()
{
    const WireParams summer{{u"fair_id"_s, u"302"_s}};
    // Own data: one still to call, one not sure; counters [all, called, not sure, absent].
    QJsonObject answer = data(u"sorvan.erp.appvisit.get_locker"_s, summer);
    // Counters [2, 1, 1, 0]: of the two owners one is called and one not sure, and none is absent.
    QCOMPARE(answer.value(u"count"_s).toArray(), (QJsonArray{2, 1, 1, 0}));
    QJsonObject item = answer.value(u"data"_s).toArray().first().toObject();
    QCOMPARE(item.value(u"id"_s).toString(), u"4101"_s);
    QCOMPARE(item.value(u"send_time"_s).toInteger(), 1767686400);
    // Owner 4101 carries two entries in fair_time_data.
    QCOMPARE(item.value(u"fair_time_data"_s).toArray().size(), 2);

    // A ticket without a gate record: the visit row's own time and type.
    answer =
        data(u"sorvan.erp.appvisit.get_locker"_s, summer + WireParams{{u"visit_result"_s, u"3"_s}});
    item = answer.value(u"data"_s).toArray().first().toObject();
    QCOMPARE(item.value(u"id"_s).toString(), u"4102"_s);
    QCOMPARE(item.value(u"send_time"_s).toInteger(), 1767700800);
    QCOMPARE(item.value(u"ticket_type"_s).toInt(), 2);
    QCOMPARE(item.value(u"ticket_type_name"_s).toString(), u"VIP门票"_s);

    // Two colleagues let this account follow up their owners here.
    const QJsonArray colleagues =
        data(u"sorvan.erp.appvisit.getlist_other"_s, summer).value(u"rows"_s).toArray();
    QStringList names;
    for (const QJsonValue &row : colleagues)
        names << row.toObject().value(u"employee_name"_s).toString();
    // Colleagues are compared as a list, so the order the service gives them in counts.
    QCOMPARE(names, (QStringList{u"李芳"_s, u"陈静"_s}));
    answer = data(u"sorvan.erp.appvisit.get_locker_new"_s,
                  summer + WireParams{{u"visit_other"_s, u"1"_s}, {u"other_user_id"_s, u"104"_s}});
    // Colleague 104's counters [2, 1, 0, 1] differ from this account's own [2, 1, 1, 0]: each list
    // counts only its own owners.
    QCOMPARE(answer.value(u"count"_s).toArray(), (QJsonArray{2, 1, 0, 1}));
    QCOMPARE(answer.value(u"data"_s).toArray().first().toObject().value(u"id"_s).toString(),
             u"4104"_s);
    // None of them lets anyone see this account's own list of helpers here.
    QVERIFY(data(u"sorvan.erp.appvisit.getlist_visit_userid"_s, summer)
                .value(u"rows"_s)
                .toArray()
                .isEmpty());
}

void TestErpMethods::visitMessagePerState_data()
{
    QTest::addColumn<WireParams>("params");
    QTest::addColumn<QString>("text"); // empty: an empty list
    // Each state has a fixed text; way 5 with bus 71 appends the booked line's name to the text of
    // way 6.
    QTest::newRow("will not come")
        << WireParams{{u"state"_s, u"1"_s}} << "感谢您的接听，祝您生活愉快。";
    QTest::newRow("comes on their own")
        << WireParams{{u"state"_s, u"2"_s}, {u"way"_s, u"6"_s}}
        << "您好，欢迎参加索凡家博会，展会地址：杭州国际博览中心，期待您的光临！";
    QTest::newRow("comes by bus")
        << WireParams{{u"state"_s, u"2"_s}, {u"way"_s, u"5"_s}, {u"pick_car_id"_s, u"71"_s}}
        << "您好，欢迎参加索凡家博会，展会地址：杭州国际博览中心，期待您的光临！"
           "您预约的大巴：1号线：西湖文化广场—博览中心。";
    QTest::newRow("not sure") << WireParams{{u"state"_s, u"3"_s}}
                              << "您好，索凡家博会即将开幕，如有需要可随时联系我们。";
    // An unknown state still answers code 0, with an empty data array.
    QTest::newRow("no such state") << WireParams{{u"state"_s, u"9"_s}} << "";
}

void TestErpMethods::visitMessagePerState()
{
    QFETCH(WireParams, params);
    QFETCH(QString, text);
    const QJsonObject answer = call(u"sorvan.erp.appvisit.get_msg_content"_s,
                                    WireParams{{u"fair_id"_s, u"301"_s}} + params);
    QCOMPARE(answer.value(u"code"_s).toInt(-1), 0);
    // data is an array of at most one text, read through call() because data() would return it as
    // an empty object.
    QCOMPARE(answer.value(u"data"_s).toArray(), text.isEmpty() ? QJsonArray() : QJsonArray{text});
}

void TestErpMethods::absentOwnersPaged()
{
    // Names on one page of the spring expo's absent list, in the order given.
    auto absent = [this](const QString &current, const QString &rowCount) {
        QStringList names;
        for (const QJsonValue &row :
             data(u"sorvan.erp.appvisit.getlist_no_come"_s,
                  {{u"fair_id"_s, u"301"_s}, {u"current"_s, current}, {u"rowCount"_s, rowCount}})
                 .value(u"rows"_s)
                 .toArray())
            names << row.toObject().value(u"contacts_name"_s).toString();
        return names;
    };
    // Before anything is recorded, one owner is absent.
    QCOMPARE(absent(u"1"_s, u"30"_s), QStringList{u"杨帆"_s});
    // A second owner says no; one a page.
    const QJsonObject next = data(u"sorvan.erp.appvisit.get_locker"_s, {{u"fair_id"_s, u"301"_s}});
    const QString id = next.value(u"data"_s).toArray().first().toObject().value(u"id"_s).toString();
    // State 1, the "will not come" of visitMessagePerState, puts the owner handed out next on the
    // absent list.
    QCOMPARE(code(u"sorvan.erp.appvisit.add"_s,
                  {{u"fair_id"_s, u"301"_s}, {u"id"_s, id}, {u"state"_s, u"1"_s}}),
             0);
    // With one row a page, the newly absent owner is on page 1 and the earlier one on page 2, so
    // the list is newest first; page 3 is past the end and empty.
    QCOMPARE(absent(u"1"_s, u"1"_s), QStringList{u"张伟"_s});
    QCOMPARE(absent(u"2"_s, u"1"_s), QStringList{u"杨帆"_s});
    QCOMPARE(absent(u"3"_s, u"1"_s), QStringList{});
}

void TestErpMethods::winnersHandedOutUntilSubmitted()
{
    const WireParams summer{{u"fair_id"_s, u"302"_s}};
    // next() asks for the summer expo's winner to call; submit() records a result and a note for a
    // winner, with an SMS sent.
    auto next = [&] {
        return data(u"sorvan.erp.appvisit.get_fair_order_win_user_random_new"_s, summer);
    };
    auto submit = [&](const QJsonObject &winner, const QString &state) {
        return code(u"sorvan.erp.appvisit.set_fair_order_win_user_new"_s,
                    summer + WireParams{{u"id"_s, winner.value(u"id"_s).toString()},
                                        {u"win_id"_s, winner.value(u"win_id"_s).toString()},
                                        {u"visit_state"_s, state},
                                        {u"visit_note"_s, u"已通知"_s},
                                        {u"is_sms"_s, u"1"_s}});
    };
    const QJsonObject first = next();
    QCOMPARE(first.value(u"win_id"_s).toString(), u"W302001"_s);
    QCOMPARE(first.value(u"contacts_name"_s).toString(), u"郭婷"_s);
    QVERIFY(!first.value(u"sms_txt"_s).toString().isEmpty());
    // Not handed on until a result is recorded, and then only once.
    QCOMPARE(submit(first, u"0"_s), 1);
    // The refused state "0" leaves W302001 handed out again; state "2" is accepted and moves the
    // hand-out on to W302002.
    QCOMPARE(next().value(u"win_id"_s).toString(), u"W302001"_s);
    QCOMPARE(submit(first, u"2"_s), 0);
    const QJsonObject second = next();
    QCOMPARE(second.value(u"win_id"_s).toString(), u"W302002"_s);
    // W302001 cannot be recorded a second time once it has a result.
    QCOMPARE(submit(first, u"3"_s), 1);
    QCOMPARE(submit(second, u"1"_s), 0);

    // With both winners done, the answer is still code 0, with the fixed message and a data object
    // without win_id.
    const QJsonObject none =
        call(u"sorvan.erp.appvisit.get_fair_order_win_user_random_new"_s, summer);
    QCOMPARE(none.value(u"code"_s).toInt(-1), 0);
    QCOMPARE(none.value(u"msg"_s).toString(), u"暂无待回访的中奖业主"_s);
    QVERIFY(none.value(u"data"_s).toObject().value(u"win_id"_s).isUndefined());
}

// A winner whose result is recorded comes back, with that result, only to
// the staff member the ERP asks to call him again.
void TestErpMethods::recalledWinnerGoesToWhoCalledHim_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("winId");
    QTest::addColumn<QString>("visitState");
    QTest::addColumn<QString>("afterwards");

    // Account 4 is handed W301004 with its earlier result "2", account 1 W301001 with none; after
    // each is recorded as "3", account 4 gets W301001 and account 1 gets W301002.
    QTest::newRow("the one who called him") << "13800000004"
                                            << "Kemo2024d"
                                            << "W301004"
                                            << "2"
                                            << "W301001";
    QTest::newRow("a colleague") << "13800000001"
                                 << "Kemo2024a"
                                 << "W301001"
                                 << ""
                                 << "W301002";
}

void TestErpMethods::recalledWinnerGoesToWhoCalledHim()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, winId);
    QFETCH(QString, visitState);
    QFETCH(QString, afterwards);
    // Signing in again replaces m_client, so every later call in this row runs as the row's
    // account.
    m_client = signIn(account, password);
    QVERIFY(!m_client.sid.isEmpty());
    const WireParams spring{{u"fair_id"_s, u"301"_s}};
    const QJsonObject winner =
        data(u"sorvan.erp.appvisit.get_fair_order_win_user_random_new"_s, spring);
    QCOMPARE(winner.value(u"win_id"_s).toString(), winId);
    QCOMPARE(winner.value(u"visit_state"_s).toString(), visitState);
    QVERIFY(!winner.value(u"contacts_mobile"_s).toString().isEmpty());
    // The answer has no recall field; the earlier result shows only through visit_state.
    QVERIFY(!winner.contains(u"recall"_s));

    QCOMPARE(code(u"sorvan.erp.appvisit.set_fair_order_win_user_new"_s,
                  spring + WireParams{{u"id"_s, winner.value(u"id"_s).toString()},
                                      {u"win_id"_s, winId},
                                      {u"visit_state"_s, u"3"_s},
                                      {u"visit_note"_s, u"再提醒过了"_s},
                                      {u"is_sms"_s, u"0"_s}}),
             0);
    QCOMPARE(data(u"sorvan.erp.appvisit.get_fair_order_win_user_random_new"_s, spring)
                 .value(u"win_id"_s)
                 .toString(),
             afterwards);
}

void TestErpMethods::busExposAndLines()
{
    // Each expo's fair_date lists its days: three for the first expo, two for the second, none for
    // the third.
    const QJsonArray fairs = call(u"sorvan.erp.appmypickcar.fairList"_s).value(u"data"_s).toArray();
    QStringList dates;
    for (const QJsonValue &fair : fairs)
        dates << QString::number(fair.toObject().value(u"fair_date"_s).toArray().size());
    QCOMPARE(dates, (QStringList{u"3"_s, u"2"_s, u"0"_s}));
    const QJsonArray lines =
        call(u"sorvan.erp.appvisit.get_all_pick_car"_s, {{u"fair_id"_s, u"301"_s}})
            .value(u"data"_s)
            .toArray();
    QCOMPARE(lines.size(), 2);
    // Two bus lines at the spring expo, the second with id 72.
    QCOMPARE(lines.at(1).toObject().value(u"id"_s).toString(), u"72"_s);
}

void TestErpMethods::busOwnersPerExpoAndDate_data()
{
    QTest::addColumn<WireParams>("params");
    QTest::addColumn<QStringList>("owners"); // contacts id, then "+" when arrived
    QTest::addColumn<QString>("line");
    const QString spring = u"1号线：西湖文化广场—博览中心"_s;
    const QString summer = u"宁波专线：万科城—会展中心"_s;
    // Without time every day's bookings come, in day order: the spring expo gives 1001 and 1002 on
    // its first day and 1004 on its second.
    QTest::newRow("spring, first day")
        << WireParams{{u"fair_id"_s, u"301"_s}, {u"time"_s, u"2026-03-20"_s}}
        << QStringList{u"1001+"_s, u"1002"_s} << spring;
    QTest::newRow("spring, second day")
        << WireParams{{u"fair_id"_s, u"301"_s}, {u"time"_s, u"2026-03-21"_s}}
        << QStringList{u"1004"_s} << spring;
    QTest::newRow("spring, a day without bookings")
        << WireParams{{u"fair_id"_s, u"301"_s}, {u"time"_s, u"2026-03-22"_s}} << QStringList{}
        << spring;
    QTest::newRow("spring, every day") << WireParams{{u"fair_id"_s, u"301"_s}}
                                       << QStringList{u"1001+"_s, u"1002"_s, u"1004"_s} << spring;
    QTest::newRow("summer, second day")
        << WireParams{{u"fair_id"_s, u"302"_s}, {u"time"_s, u"2026-06-20"_s}}
        << QStringList{u"1009+"_s, u"1010"_s} << summer;
    // Page 2 with one row a page holds the day's second booking, 1010.
    QTest::newRow("summer, second day, second page of one")
        << WireParams{{u"fair_id"_s, u"302"_s},
                      {u"time"_s, u"2026-06-20"_s},
                      {u"current"_s, u"2"_s},
                      {u"rowCount"_s, u"1"_s}}
        << QStringList{u"1010"_s} << summer;
    // An expo without this account's bus gives no rows and an empty line name.
    QTest::newRow("an expo without my bus")
        << WireParams{{u"fair_id"_s, u"303"_s}} << QStringList{} << "";
}

void TestErpMethods::busOwnersPerExpoAndDate()
{
    QFETCH(WireParams, params);
    QFETCH(QStringList, owners);
    QFETCH(QString, line);
    const QJsonObject answer = data(u"sorvan.erp.appmypickcar.mypickCarOwnerList"_s, params);
    QStringList shown;
    for (const QJsonValue &v : answer.value(u"rows"_s).toArray()) {
        const QJsonObject row = v.toObject();
        // is_arrive 2 marks an owner who has arrived, written as a "+" after the contacts id.
        shown << row.value(u"contacts_id"_s).toString() +
                     (row.value(u"is_arrive"_s).toInt() == 2 ? u"+"_s : QString());
        QVERIFY(!row.value(u"contacts_mobile"_s).toString().isEmpty());
        QVERIFY(row.value(u"send_time"_s).toInteger() > 0);
    }
    QCOMPARE(shown, owners);
    QCOMPARE(answer.value(u"pick_name"_s).toString(), line);
}

void TestErpMethods::visitBookingTheBusJoinsItsList()
{
    auto secondDay = [this] {
        QStringList ids;
        for (const QJsonValue &v : data(u"sorvan.erp.appmypickcar.mypickCarOwnerList"_s,
                                        {{u"fair_id"_s, u"302"_s}, {u"time"_s, u"2026-06-20"_s}})
                                       .value(u"rows"_s)
                                       .toArray())
            ids << v.toObject().value(u"contacts_id"_s).toString();
        return ids;
    };
    // Owner 4101 is recorded as coming (state 2) by bus (way 5) on bus 73 on the second day; its
    // contact 1013 then joins that day's list after the two there before.
    QCOMPARE(code(u"sorvan.erp.appvisit.add"_s, {{u"fair_id"_s, u"302"_s},
                                                 {u"id"_s, u"4101"_s},
                                                 {u"state"_s, u"2"_s},
                                                 {u"come_time"_s, u"6月20日"_s},
                                                 {u"ren_num"_s, u"2"_s},
                                                 {u"way"_s, u"5"_s},
                                                 {u"pick_car_id"_s, u"73"_s}}),
             0);
    QCOMPARE(secondDay(), (QStringList{u"1009"_s, u"1010"_s, u"1013"_s}));
}

void TestErpMethods::busOwnerVirtualNumber()
{
    // Contact 1010's virtual number comes back in data; an unknown contact is refused with 1.
    QCOMPARE(data(u"sorvan.erp.appmypickcar.getPhoneVirtualNum"_s, {{u"contacts_id"_s, u"1010"_s}})
                 .value(u"virtualNum"_s)
                 .toString(),
             u"17000000010"_s);
    QCOMPARE(code(u"sorvan.erp.appmypickcar.getPhoneVirtualNum"_s, {{u"contacts_id"_s, u"9999"_s}}),
             1);
}

void TestErpMethods::paging_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("rowCount");
    QTest::addColumn<QList<int>>("rows");
    // pageOf gets the five rows 0 to 4 and 3 as its fallback size. Trace for "last, short page":
    // page 3 of size 2 starts at index 4, so only row 4 is left.
    QTest::newRow("first page") << "1"
                                << "2" << QList<int>{0, 1};
    QTest::newRow("last, short page") << "3"
                                      << "2" << QList<int>{4};
    QTest::newRow("past the end") << "4"
                                  << "2" << QList<int>{};
    // Page 0, the smallest qint64, a number past qint64 and text are all read as page 1.
    QTest::newRow("page 0 is the first") << "0"
                                         << "2" << QList<int>{0, 1};
    QTest::newRow("negative page") << "-9223372036854775808"
                                   << "2" << QList<int>{0, 1};
    // The largest qint64 page lands past the end; page times size does not wrap around to a low
    // index.
    QTest::newRow("largest page") << "9223372036854775807"
                                  << "2" << QList<int>{};
    QTest::newRow("largest page, largest size") << "9223372036854775807"
                                                << "100" << QList<int>{};
    QTest::newRow("page beyond 64 bits") << "9223372036854775808"
                                         << "2" << QList<int>{0, 1};
    QTest::newRow("not a number") << "x"
                                  << "2" << QList<int>{0, 1};
    // A size that cannot be used falls back to 3, giving rows 0, 1 and 2.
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
    // The same huge page through a real paged method: rows is still present as an array, just
    // empty.
    const QJsonObject list =
        data(u"sorvan.erp.scene.ticket_refund_list"_s, {{u"fair_id"_s, u"301"_s},
                                                        {u"current"_s, u"9223372036854775807"_s},
                                                        {u"rowCount"_s, u"30"_s}});
    QVERIFY(list.value(u"rows"_s).isArray());
    QVERIFY(list.value(u"rows"_s).toArray().isEmpty());
}

void TestErpMethods::turnToCashRecordPages_data()
{
    QTest::addColumn<QString>("fair");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("rows");
    // The first and last ticket of the page.
    QTest::addColumn<QStringList>("ends");
    QTest::addColumn<double>("total");

    // The demo data: one turn at the spring expo, 34 at the summer expo
    // (newest first), so the summer one has a full page and a short one.
    QTest::newRow("one activity, one row")
        << u"301"_s << u"1"_s << 1 << QStringList{u"KM26030012"_s, u"KM26030012"_s} << 50.0;
    // Trace: 34 turns at 30 a page, newest first, so page 1 runs from KM26069034 down to
    // KM26069005 and page 2 holds the last four, down to KM26069001.
    QTest::newRow("full first page")
        << u"302"_s << u"1"_s << 30 << QStringList{u"KM26069034"_s, u"KM26069005"_s} << 1460.0;
    QTest::newRow("short second page")
        << u"302"_s << u"2"_s << 4 << QStringList{u"KM26069004"_s, u"KM26069001"_s} << 1460.0;
    // refund_total, 1460.0 here, sums every turn of the expo and stays the same on every page,
    // past the end included.
    QTest::newRow("past the end") << u"302"_s << u"3"_s << 0 << QStringList{} << 1460.0;
    QTest::newRow("activity without turns") << u"303"_s << u"1"_s << 0 << QStringList{} << 0.0;
}

void TestErpMethods::turnToCashRecordPages()
{
    QFETCH(QString, fair);
    QFETCH(QString, current);
    QFETCH(int, rows);
    QFETCH(QStringList, ends);
    QFETCH(double, total);

    const QJsonObject list =
        data(u"sorvan.erp.scene.ticket_refund_list"_s,
             {{u"fair_id"_s, fair}, {u"current"_s, current}, {u"rowCount"_s, u"30"_s}});
    const QJsonArray page = list.value(u"rows"_s).toArray();
    QCOMPARE(page.size(), rows);
    if (!ends.isEmpty()) {
        QCOMPARE(page.first().toObject().value(u"ticket_num"_s).toString(), ends.first());
        QCOMPARE(page.last().toObject().value(u"ticket_num"_s).toString(), ends.last());
    }
    // Every row belongs to the expo asked for.
    for (const QJsonValue &row : page)
        QCOMPARE(row.toObject().value(u"fair_id"_s).toString(), fair);
    QCOMPARE(list.value(u"refund_total"_s).toDouble(), total);
}

void TestErpMethods::pagesOfTheChannelTypes_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("rowCount");
    QTest::addColumn<int>("rows");

    // The demo data has 34 channel types: more than the app's page of 30.
    QTest::newRow("first page") << "1"
                                << "2" << 2;
    QTest::newRow("last page") << "17"
                               << "2" << 2;
    QTest::newRow("past the end") << "18"
                                  << "2" << 0;
    QTest::newRow("first page of thirty") << "1"
                                          << "30" << 30;
    QTest::newRow("second page of thirty") << "2"
                                           << "30" << 4;
    // An unreadable page and size fall back to page 1 and a size of 30, the full first page.
    QTest::newRow("bad numbers") << "x"
                                 << "y" << 30;
    // Page times size is beyond 64 bits: still just a page past the end.
    QTest::newRow("largest page") << "9223372036854775807"
                                  << "100" << 0;
    QTest::newRow("largest page, default size") << "9223372036854775807"
                                                << "" << 0;
    // 92233720368547758 × 100 = 9223372036854775800, just under the largest qint64
    // 9223372036854775807: a product that fits and is still far past the 34 rows.
    QTest::newRow("large page") << "92233720368547758"
                                << "100" << 0;
}

void TestErpMethods::pagesOfTheChannelTypes()
{
    QFETCH(QString, current);
    QFETCH(QString, rowCount);
    QFETCH(int, rows);
    const QJsonObject answer = data(u"sorvan.erp.channel.sel_channel_type"_s,
                                    {{u"current"_s, current}, {u"rowCount"_s, rowCount}});
    QCOMPARE(answer.value(u"rows"_s).toArray().size(), rows);
}

void TestErpMethods::pagesOfTheChannelsOfAType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("rowCount");
    QTest::addColumn<QStringList>("ids");

    // The demo data: type 31 has two channels, 32 three, 33 none, 34
    // thirty-five (more than the app's page of 30).
    QTest::newRow("whole type") << "32"
                                << "1"
                                << "30" << QStringList{u"3201"_s, u"3202"_s, u"3203"_s};
    QTest::newRow("second page") << "32"
                                 << "2"
                                 << "2" << QStringList{u"3203"_s};
    QTest::newRow("past the end") << "31"
                                  << "2"
                                  << "2" << QStringList{};
    QTest::newRow("type without channels") << "33"
                                           << "1"
                                           << "30" << QStringList{};
    QStringList firstThirty;
    // Ids 3401 to 3430, the number padded to two digits.
    for (int n = 1; n <= 30; ++n)
        firstThirty << QStringLiteral("34%1").arg(n, 2, 10, QLatin1Char('0'));
    QTest::newRow("first of two pages") << "34"
                                        << "1"
                                        << "30" << firstThirty;
    QTest::newRow("second of two pages")
        << "34"
        << "2"
        << "30" << QStringList{u"3431"_s, u"3432"_s, u"3433"_s, u"3434"_s, u"3435"_s};
    // An unknown type gives an empty page rather than an error.
    QTest::newRow("unknown type") << "99"
                                  << "1"
                                  << "30" << QStringList{};
}

void TestErpMethods::pagesOfTheChannelsOfAType()
{
    QFETCH(QString, type);
    QFETCH(QString, current);
    QFETCH(QString, rowCount);
    QFETCH(QStringList, ids);
    const QJsonObject answer =
        data(u"sorvan.erp.channel.sel_channel_list"_s,
             {{u"type_id"_s, type}, {u"current"_s, current}, {u"rowCount"_s, rowCount}});
    QStringList got;
    for (const QJsonValue &row : answer.value(u"rows"_s).toArray()) {
        // id and type_id are compared through QVariant, so they match whether they come as JSON
        // numbers or as strings.
        got << row.toObject().value(u"id"_s).toVariant().toString();
        // Each channel names its type, which the new ticket sends back.
        QCOMPARE(row.toObject().value(u"type_id"_s).toVariant().toString(), type);
        QVERIFY(!row.toObject().value(u"channel_code"_s).toString().isEmpty());
    }
    QCOMPARE(got, ids);
}

void TestErpMethods::pagesOfTheOwnerList_data()
{
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("tickets");

    // The demo promoter's ten tickets at the spring expo, 8 a page.
    QTest::newRow("full first page")
        << QString() << u"1"_s
        << QStringList{u"KM26030001"_s, u"KM26030002"_s, u"KM26030003"_s, u"KM26030004"_s,
                       u"KM26030005"_s, u"KM26030006"_s, u"KM26030007"_s, u"KM26030009"_s};
    // Ten tickets at 8 a page leave two for page 2; KM26030008 is not among them and KM26030011
    // belongs to another promoter.
    QTest::newRow("short second page")
        << QString() << u"2"_s << QStringList{u"KM26030010"_s, u"KM26030012"_s};
    QTest::newRow("past the end") << QString() << u"3"_s << QStringList{};
    QTest::newRow("one ticket number") << u"KM26030006"_s << u"1"_s << QStringList{u"KM26030006"_s};
    // Part of a number matches each ticket containing it: KM2603001 finds 010 and 012, and 011
    // stays out as another promoter's.
    QTest::newRow("part of a number")
        << u"KM2603001"_s << u"1"_s << QStringList{u"KM26030010"_s, u"KM26030012"_s};
    QTest::newRow("another promoter's ticket") << u"KM26030011"_s << u"1"_s << QStringList{};
}

void TestErpMethods::pagesOfTheOwnerList()
{
    QFETCH(QString, ticket);
    QFETCH(QString, page);
    QFETCH(QStringList, tickets);

    WireParams params{{u"fair_id"_s, u"301"_s}, {u"page"_s, page}};
    // ticket_no is sent only when the row gives one, so rows without it test the unfiltered list.
    if (!ticket.isEmpty())
        params.append({u"ticket_no"_s, ticket});
    const QJsonObject answer = data(u"sorvan.erp.appticket.my_ticket_list"_s, params);
    // page_size comes back as 8 in every answer, whatever the page.
    QCOMPARE(answer.value(u"page_size"_s).toInt(), 8);
    QStringList got;
    for (const QJsonValue &row : answer.value(u"list"_s).toArray())
        got << row.toObject().value(u"ticket_num"_s).toString();
    QCOMPARE(got, tickets);
}

// Runs the tests on a core application with no GUI.
QTEST_GUILESS_MAIN(TestErpMethods)
#include "tst_erp_methods.moc"
