/*
 * Tests the sandbox's payment desk in process: an ErpService built over a DemoStore and a
 * SessionBook, where delays pass when the test advances a virtual clock. init loads the demo data,
 * routes the service log into m_log, points push output at a temporary inbox, and signs m_client
 * in by taking the SMS code from the last log line. cleanup destroys the pieces in reverse order
 * of creation. Helpers post signed method calls and read back ticket ids, order ids, pay states
 * and push files, and each case checks when, and how often, an order becomes paid and a push file
 * appears.
 */
#include "ErpService.h"
#include "KMSecurityHelper.h"
#include "PaymentDesk.h"
#include "VirtualScheduler.h"
#include "WireTestClient.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

using testsupport::WireParams;
using testsupport::WireTestClient;

// How the sandbox's deposit orders get paid and announced: by the owner after
// the set delay, on request from its command line, or at once on the
// promoter's settlement; each payment drops one push file for the app.
class TestSandboxPayments : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ownerPaysAfterTheDelay_data();
    void ownerPaysAfterTheDelay();
    void everyOrderOfTheTicketIsPaidOnce();
    void cancelledTicketIsNotPaid();
    void requestFilesPayOrders();
    void requestFromTheCommandLine();
    void settlementIsPaidAtOnce();

private:
    QJsonObject call(const QString &method, const WireParams &params = {});
    QString newTicket(const QString &number);
    QString prepay(const QString &ticketId, const QString &party = u"0"_s);
    QString payState(const QString &orderIds);
    // The push messages in the inbox, by file name.
    QMap<QString, QJsonObject> pushes() const;

    // Advanced by the cases to make payment delays pass; it is created before the service and
    // reset after it.
    std::unique_ptr<testsupport::VirtualScheduler> m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DemoStore> m_store;
    std::unique_ptr<SessionBook> m_sessions;
    std::unique_ptr<ErpService> m_service;
    QStringList m_log;
    WireTestClient m_client;
};

void TestSandboxPayments::init()
{
    m_clock = std::make_unique<testsupport::VirtualScheduler>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<DemoStore>();
    QString error;
    QVERIFY2(m_store->load(QStringLiteral(ERP_SANDBOX_DATA_DIR), &error), qPrintable(error));
    m_sessions = std::make_unique<SessionBook>();
    m_service = std::make_unique<ErpService>(*m_store, *m_sessions);
    m_log.clear();
    // Captures every service log line; init reads the SMS code from it, and the cases look for
    // order and request messages.
    m_service->setLog([this](const QString &line) { m_log.append(line); });
    m_service->payments().setPushInbox(m_dir->filePath(u"inbox"_s));

    const WireParams credentials{{u"account"_s, u"13800000001"_s},
                                 {u"password"_s, MD5Hash(u"Kemo2024a"_s)}};
    m_service->post(u"/kmapi/send_login_smscode"_s, m_client.body(credentials));
    // After the code request, the last log line ends with the code, so its last space-separated
    // word is taken.
    const QString code = m_log.last().section(u' ', -1);
    const HttpReply reply = m_service->post(
        u"/kmapi/login"_s,
        m_client.body(credentials + WireParams{{u"smscode"_s, code}, {u"ip"_s, u""_s}}));
    const QJsonObject answer =
        QJsonDocument::fromJson(reply.body).object().value(u"data"_s).toObject();
    // The sid comes from data.sid and the skey from data.user_info.skey; the client signs every
    // later call with both.
    m_client.sid = answer.value(u"sid"_s).toString();
    m_client.skey = answer.value(u"user_info"_s).toObject().value(u"skey"_s).toString();
    QVERIFY(!m_client.sid.isEmpty());
}

void TestSandboxPayments::cleanup()
{
    // The service goes first, before the sessions and the store it holds references to.
    m_service.reset();
    m_sessions.reset();
    m_store.reset();
    m_dir.reset();
    m_clock.reset();
}

// Every method is posted to /kmapi/ with the method name first. The whole JSON answer is returned,
// which is an empty object if the body is not JSON.
QJsonObject TestSandboxPayments::call(const QString &method, const WireParams &params)
{
    const HttpReply reply =
        m_service->post(u"/kmapi/"_s, m_client.body(WireParams{{u"method"_s, method}} + params));
    return QJsonDocument::fromJson(reply.body).object();
}

// Adds an unpaid ticket at fair 301 and returns its super_id as text through jsonText, so ids
// compare as strings.
QString TestSandboxPayments::newTicket(const QString &number)
{
    const QJsonObject answer =
        call(u"sorvan.erp.super.add_super_ticket"_s, {{u"fair_id"_s, u"301"_s},
                                                      {u"ticket_no"_s, number},
                                                      {u"owner_name"_s, u"新业主"_s},
                                                      {u"owner_phone"_s, u"13712345678"_s},
                                                      {u"pay_state"_s, u"0"_s}});
    return jsonText(answer.value(u"data"_s).toObject().value(u"super_id"_s));
}

// The party defaults to "0"; the push payload carries it back, which ownerPaysAfterTheDelay checks
// with "1".
QString TestSandboxPayments::prepay(const QString &ticketId, const QString &party)
{
    const QJsonObject answer =
        call(u"sorvan.erp.appticket.owner_prepay"_s, {{u"fair_id"_s, u"301"_s},
                                                      {u"ticket_id"_s, ticketId},
                                                      {u"pay_party"_s, party},
                                                      {u"channel"_s, u"1"_s}});
    return jsonText(answer.value(u"data"_s).toObject().value(u"order_id"_s));
}

// "oid:pay_state" of every order asked, in order.
QString TestSandboxPayments::payState(const QString &orderIds)
{
    QStringList states;
    const QJsonObject answer =
        call(u"sorvan.erp.appticket.get_order_pay_state"_s, {{u"order_id"_s, orderIds}});
    // For example, asking for "12,13" when only the first is paid gives "12:1,13:0".
    for (const QJsonValue &v : answer.value(u"data"_s).toArray())
        states << jsonText(v.toObject().value(u"oid"_s)) + u':' +
                      v.toObject().value(u"pay_state"_s).toString();
    return states.join(u',');
}

QMap<QString, QJsonObject> TestSandboxPayments::pushes() const
{
    QMap<QString, QJsonObject> found;
    QDir inbox(m_dir->filePath(u"inbox"_s));
    // Files that cannot be opened are skipped, and a file that is not JSON maps to an empty
    // object.
    for (const QString &name : inbox.entryList(QDir::Files)) {
        QFile file(inbox.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            found.insert(name, QJsonDocument::fromJson(file.readAll()).object());
    }
    return found;
}

void TestSandboxPayments::ownerPaysAfterTheDelay_data()
{
    QTest::addColumn<qint64>("delayMs");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<bool>("paid");
    // The default delay pays at 20000 ms but not at 19999, and 3000 ms pays at 3000. With kNever
    // nothing is paid even after 11 h, which stays below the 12 h idle time so the session still
    // answers payState.
    QTest::newRow("default, just before")
        << PaymentDesk::kDefaultPayDelayMs << qint64(19999) << false;
    QTest::newRow("default, at 20 s") << PaymentDesk::kDefaultPayDelayMs << qint64(20000) << true;
    QTest::newRow("set to 3 s") << qint64(3000) << qint64(3000) << true;
    // Within the session's idle time of 12 h.
    QTest::newRow("off: never") << PaymentDesk::kNever << qint64(11 * 3600 * 1000) << false;
}

void TestSandboxPayments::ownerPaysAfterTheDelay()
{
    QFETCH(qint64, delayMs);
    QFETCH(qint64, elapsedMs);
    QFETCH(bool, paid);
    m_service->payments().setPayDelayMs(delayMs);
    const QString order = prepay(newTicket(u"KM26039001"_s), u"1"_s);
    QVERIFY(!order.isEmpty());
    // The log names the order, for paying it by hand.
    QVERIFY(m_log.contains(u"order %1 made"_s.arg(order)));
    // Advancing the virtual clock runs any payment that has fallen due before payState asks.
    m_clock->advance(elapsedMs);
    QCOMPARE(payState(order), order + (paid ? u":1"_s : u":0"_s));
    const auto messages = pushes();
    QCOMPARE(messages.size(), paid ? 1 : 0);
    if (paid) {
        // As the app's push client reads it: a JSON text in "payload".
        const QJsonObject payload =
            QJsonDocument::fromJson(messages.first().value(u"payload"_s).toString().toUtf8())
                .object();
        QCOMPARE(
            payload,
            (QJsonObject{{u"order_id"_s, order}, {u"pay_state"_s, u"1"_s}, {u"party"_s, u"1"_s}}));
        QVERIFY(messages.firstKey().endsWith(u".json"_s));
    }
}

void TestSandboxPayments::everyOrderOfTheTicketIsPaidOnce()
{
    // The first order is made at 0 and falls due at 20000 with the default delay. The second is
    // made at 5000 and would fall due at 25000, but by then the ticket is paid, so it stays unpaid
    // even 60000 ms later and only one push is written.
    const QString ticket = newTicket(u"KM26039002"_s);
    const QString first = prepay(ticket);
    m_clock->advance(5000);
    const QString second = prepay(ticket, u"1"_s);
    m_clock->advance(15000);
    // The first order is paid; the ticket's deposit with it, so the later
    // order of the same ticket is not paid a second time.
    QCOMPARE(payState(first + u',' + second), first + u":1,"_s + second + u":0"_s);
    m_clock->advance(60000);
    QCOMPARE(payState(second), second + u":0"_s);
    QCOMPARE(pushes().size(), 1);
}

void TestSandboxPayments::cancelledTicketIsNotPaid()
{
    const QString order = prepay(newTicket(u"KM26039003"_s));
    // Cancelling by ticket number stops the pending payment: after 60000 ms the order is unpaid
    // and no push exists.
    QCOMPARE(call(u"sorvan.erp.super.super_cancel_pay"_s, {{u"ticket_no"_s, u"KM26039003"_s}})
                 .value(u"code"_s)
                 .toInt(-1),
             0);
    m_clock->advance(60000);
    QCOMPARE(payState(order), order + u":0"_s);
    QVERIFY(pushes().isEmpty());
}

void TestSandboxPayments::requestFilesPayOrders()
{
    // With the delay off, only requests pay. The files name a real order, an unknown number and a
    // non-order name; one is counted, the unknown one is logged, and only notes.txt remains, so a
    // second take counts 0.
    m_service->payments().setPayDelayMs(PaymentDesk::kNever);
    const QString order = prepay(newTicket(u"KM26039004"_s));
    const QString requests = m_dir->filePath(u"requests"_s);
    m_service->payments().watchRequests(requests);
    for (const QString &name : {order, u"999999"_s, u"notes.txt"_s}) {
        QFile file(QDir(requests).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(m_service->payments().takeRequests(), 1);
    QCOMPARE(payState(order), order + u":1"_s);
    QCOMPARE(pushes().size(), 1);
    QVERIFY(m_log.contains(u"no order 999999 to pay"_s));
    // Requests are taken once; what is no request stays.
    QCOMPARE(QDir(requests).entryList(QDir::Files), QStringList{u"notes.txt"_s});
    QCOMPARE(m_service->payments().takeRequests(), 0);
}

void TestSandboxPayments::requestFromTheCommandLine()
{
    m_service->payments().setPayDelayMs(PaymentDesk::kNever);
    const QString order = prepay(newTicket(u"KM26039005"_s));
    const QString requests = m_dir->filePath(u"requests"_s);
    QString error;
    // Nobody takes it: refused after the wait, and nothing is left behind.
    QVERIFY(!PaymentDesk::requestPayment(requests, order, 100, &error));
    QVERIFY(error.contains(u"no running sandbox"_s));
    QVERIFY(QDir(requests).entryList(QDir::Files).isEmpty());
    QVERIFY(!PaymentDesk::requestPayment(requests, u"60;rm"_s, 100, &error));

    // A running sandbox watching the folder takes it (from another thread
    // here, as from another process).
    m_service->payments().watchRequests(requests);
    bool taken = false;
    // After watchRequests, a thread asks for payment with a 5000 ms wait; QTRY keeps this thread's
    // event loop running, so the watcher can take the request and pay the order.
    std::unique_ptr<QThread> requester(QThread::create([&] {
        QString threadError;
        taken = PaymentDesk::requestPayment(requests, order, 5000, &threadError);
    }));
    requester->start();
    QTRY_VERIFY_WITH_TIMEOUT(requester->isFinished(), 6000);
    QVERIFY(taken);
    QCOMPARE(payState(order), order + u":1"_s);
}

void TestSandboxPayments::settlementIsPaidAtOnce()
{
    // With the delay off, the settlement's order is paid in its own answer and its ali_param names
    // it, while the earlier prepay order stays unpaid. The push file appears only after
    // kSettlementPushDelayMs has passed.
    m_service->payments().setPayDelayMs(PaymentDesk::kNever);
    const QString ticket = newTicket(u"KM26039006"_s);
    const QString qr = prepay(ticket);
    const QJsonObject settled = call(u"sorvan.erp.super.super_settlement"_s,
                                     {{u"fair_id"_s, u"301"_s}, {u"super_ids"_s, ticket}})
                                    .value(u"data"_s)
                                    .toObject();
    const QString order = jsonText(settled.value(u"order_id"_s));
    QVERIFY(settled.value(u"ali_param"_s).toString().contains(order));
    QCOMPARE(payState(qr + u',' + order), qr + u":0,"_s + order + u":1"_s);
    // The push comes after the answer that names the order, never with it.
    QVERIFY(pushes().isEmpty());
    m_clock->advance(PaymentDesk::kSettlementPushDelayMs);
    QCOMPARE(pushes().size(), 1);
    QVERIFY(pushes().first().value(u"payload"_s).toString().contains(order));
}

QTEST_MAIN(TestSandboxPayments)
#include "tst_sandbox_payments.moc"
