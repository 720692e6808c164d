/*
 * Checks the platform service layer: which URLs the opener lets out, how payment results travel
 * through the app's return URL and a simulated payment panel, how the local push client registers
 * and reads an inbox directory, how uncaught exceptions reach the installed handler and crash
 * reporter, and that each installable service can be swapped and restored. Most tests build a
 * UiHarness first, because their checks read what it records: requested and opened URLs, log lines
 * and crash reports. Data-driven tests pair an X_data function filling QTest columns with a body X
 * that fetches one row per run.
 */
#include "CrashReporter.h"
#include "DialogPaymentClient.h"
#include "LocationService.h"
#include "PushClient.h"
#include "UiHarness.h"
#include "UrlOpener.h"

#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

using namespace testsupport;

// Qt Test runs each private slot as a test, and a slot named X_data supplies the rows for slot X.
class TestServices : public QObject
{
    Q_OBJECT

private slots:
    void urlOpenerLetsOnlyPlainCallsAndWebAddressesOut_data();
    void urlOpenerLetsOnlyPlainCallsAndWebAddressesOut();
    void returnUrlCarriesAnyTextIntact();
    void paymentPanelReturnsThroughTheAppUrl_data();
    void paymentPanelReturnsThroughTheAppUrl();
    void paymentWithoutOrderShowsNothing();
    void pushRegistrationAnswersLaterWithAStableId();
    void pushInboxDeliversDroppedMessages();
    void uncaughtExceptionsReachHandlerAndReporter();
    void loggingReporterNamesAppAndVersionButNoUser();
    void eachServiceReturnsToItsDefault_data();
    void eachServiceReturnsToItsDefault();
};

// Each row pairs raw text with whether the opener must accept it. tel passes with bare digits, a
// leading + or a // prefix. It is refused with dashes, escapes, parameters, an empty number, or
// text that parses as user@host. http and https pass only without user info; relative, file,
// script and the app's own scheme are refused.
void TestServices::urlOpenerLetsOnlyPlainCallsAndWebAddressesOut_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("call") << "tel:13800001111" << true;
    QTest::newRow("call with slashes") << "tel://02161234567" << true;
    QTest::newRow("international call") << "tel:+8613800001111" << true;
    QTest::newRow("call with dashes") << "tel:138-0000-1111" << false;
    QTest::newRow("dial code") << "tel:*%2306%23" << false;
    QTest::newRow("call with extra") << "tel:123;ext=4" << false;
    QTest::newRow("empty call") << "tel:" << false;
    QTest::newRow("call read as a host") << "tel://123@456" << false;
    QTest::newRow("https") << "https://127.0.0.1/download" << true;
    QTest::newRow("http with port") << "http://127.0.0.1:8443/a?b=c" << true;
    QTest::newRow("with user") << "https://user@127.0.0.1/" << false;
    QTest::newRow("relative") << "/download" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("own scheme") << "sorvankemo://safepay/" << false;
}

// open() must give the same answer as isAllowed(). The harness records the request either way and
// counts it as opened only when it is allowed.
void TestServices::urlOpenerLetsOnlyPlainCallsAndWebAddressesOut()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    // The same parsed QUrl goes to both checks, so they judge a single parse of the row text.
    const QUrl parsed = platform::UrlOpener::fromText(url);
    QCOMPARE(platform::UrlOpener::isAllowed(parsed), allowed);
    // The counts at the end read ui.urls(), so the harness must exist before open() is called.
    UiHarness ui;
    QCOMPARE(platform::UrlOpener::instance().open(parsed), allowed);
    if (allowed && parsed.scheme() == QLatin1String("tel"))
        QVERIFY(parsed.toString().endsWith(url.section(QLatin1Char(':'), 1).remove(u"//"_s)));
    QCOMPARE(ui.urls().requested().size(), 1);
    QCOMPARE(ui.urls().opened().size(), allowed ? 1 : 0);
}

// No harness is needed here. A result map must survive being made into a return URL, sent through
// fully encoded text and parsed back unchanged. That includes plus, equals, ampersand, a space,
// non-ASCII text, an already escaped %20 and an empty memo.
void TestServices::returnUrlCarriesAnyTextIntact()
{
    const QVariantMap result{{QStringLiteral("resultStatus"), platform::PaymentClient::kPaid},
                             {QStringLiteral("memo"), QString()},
                             {QStringLiteral("result"), QStringLiteral("a+b=c&d 支付 %20")}};
    const QUrl url = platform::PaymentClient::returnUrl(QStringLiteral("sorvankemo"), result);
    QCOMPARE(url.scheme(), QStringLiteral("sorvankemo"));
    QCOMPARE(url.host(), QStringLiteral("safepay"));
    // Through text and back, as the system hands it over.
    QCOMPARE(platform::PaymentClient::resultFromUrl(QUrl(url.toString(QUrl::FullyEncoded))),
             result);
}

// Each row names the panel button to tap, the status the result must carry, and whether it counts
// as paid. A paid result has an empty memo and a non-empty result, and an unpaid one the reverse.
void TestServices::paymentPanelReturnsThroughTheAppUrl_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("paid");
    QTest::newRow("paid") << "支付成功"
                          << "9000" << true;
    QTest::newRow("cancelled") << "取消支付"
                               << "6001" << false;
    QTest::newRow("network") << "网络连接出错"
                             << "6002" << false;
}

// pay() shows the simulated panel listing the order string. Tapping a choice closes it and passes
// a return URL to the constructor callback. paymentFinished fires only when that URL is fed back
// through handlePaymentReturn.
void TestServices::paymentPanelReturnsThroughTheAppUrl()
{
    QFETCH(QString, choice);
    QFETCH(QString, status);
    QFETCH(bool, paid);
    UiHarness ui;
    ui.setRoot(new ui::ViewController);
    QList<QUrl> returned;
    // The callback collects URLs instead of opening them, so the test can hand the return back
    // itself; the captured list lives as long as client.
    platform::DialogPaymentClient client([&returned](const QUrl &url) { returned.append(url); });
    QSignalSpy finished(&client, &platform::PaymentClient::paymentFinished);
    client.pay(QStringLiteral("order=42&sign=a+b"), QStringLiteral("sorvankemo"));
    QVERIFY(findByText(QStringLiteral("模拟支付")));
    QVERIFY(findByText(QStringLiteral("order=42&sign=a+b")));
    QVERIFY(tapText(choice));
    // The panel is expected to be gone only after settle() has run the pending work.
    settle();
    QVERIFY(!findByText(QStringLiteral("模拟支付")));
    QCOMPARE(returned.size(), 1);
    QCOMPARE(finished.size(), 0); // the answer takes the return URL, as from the payment app

    QVERIFY(client.handlePaymentReturn(returned.first()));
    QCOMPARE(finished.size(), 1);
    const QVariantMap result = finished.first().first().toMap();
    QCOMPARE(result.value(QStringLiteral("resultStatus")).toString(), status);
    QCOMPARE(result.value(QStringLiteral("memo")).toString().isEmpty(), paid);
    QCOMPARE(result.value(QStringLiteral("result")).toString().isEmpty(), !paid);
    // A platformapi URL is not a payment return: the payment handler refuses it and the auth
    // handler takes it. Neither handler emits paymentFinished a second time.
    QVERIFY(!client.handlePaymentReturn(QUrl(QStringLiteral("sorvankemo://platformapi/"))));
    QVERIFY(client.handleAuthReturn(QUrl(QStringLiteral("sorvankemo://platformapi/"))));
    QCOMPARE(finished.size(), 1);
}

// An empty order string makes pay() show no panel at all.
void TestServices::paymentWithoutOrderShowsNothing()
{
    UiHarness ui;
    platform::DialogPaymentClient client([](const QUrl &) {});
    client.pay({}, QStringLiteral("sorvankemo"));
    QVERIFY(!findByText(QStringLiteral("模拟支付")));
}

// Registration answers later: requestSucceeded is still empty right after registerApp() and
// arrives after advance(0). It carries the call name and a regid of 32 characters.
void TestServices::pushRegistrationAnswersLaterWithAStableId()
{
    UiHarness ui;
    platform::LocalPushClient client(QString{});
    QSignalSpy answers(&client, &platform::PushClient::requestSucceeded);
    client.registerApp();
    QVERIFY(answers.isEmpty());
    ui.advance(0);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().at(0).toString(), QStringLiteral("registerApp"));
    const QString id = answers.first().at(1).toMap().value(QStringLiteral("regid")).toString();
    QCOMPARE(id.size(), 32);
    // A second client with the same empty inbox path must end up with the same id, so the id does
    // not change between client objects.
    platform::LocalPushClient again(QString{});
    again.registerApp();
    ui.advance(0);
    QCOMPARE(again.registrationId(), id);
}

// checkInbox() reads files dropped into the directory. The JSON object becomes one
// messageReceived; the array file is not delivered. Both files are removed and one log line is
// written.
void TestServices::pushInboxDeliversDroppedMessages()
{
    UiHarness ui;
    QTemporaryDir inbox;
    platform::LocalPushClient client(inbox.path());
    QSignalSpy messages(&client, &platform::PushClient::messageReceived);
    client.registerApp();
    QFile good(inbox.filePath(QStringLiteral("1.json")));
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write(R"({"payload":"{\"order_id\":\"1\",\"pay_state\":\"1\",\"party\":\"0\"}"})");
    good.close();
    QFile bad(inbox.filePath(QStringLiteral("2.json")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("[1, 2]");
    bad.close();
    // The return value counts delivered messages: 1 of the 2 files.
    QCOMPARE(client.checkInbox(), 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first()
                .first()
                .toMap()
                .value(QStringLiteral("payload"))
                .toString()
                .contains(u"order_id"_s));
    QVERIFY(QDir(inbox.path()).isEmpty());
    QCOMPARE(ui.log().lines().size(), 1);
    // A remote notification is delivered even with an empty payload, making the second message.
    client.handleRemoteNotification({{QStringLiteral("payload"), QString()}});
    QCOMPARE(messages.size(), 2);
}

// The handler receives the exception's type name, its what() text and a non-empty stack, and the
// crash reporter gets one report with the same reason. A thrown int is named by its type as well.
void TestServices::uncaughtExceptionsReachHandlerAndReporter()
{
    UiHarness ui;
    QString seenType;
    QString seenReason;
    platform::installUncaughtExceptionHandler(
        [&](const QString &type, const QString &reason, const QStringList &stack) {
            seenType = type;
            seenReason = reason;
            QVERIFY(!stack.isEmpty());
        });
    platform::reportUncaughtException(std::make_exception_ptr(std::runtime_error("票号为空")));
    QCOMPARE(seenType, QStringLiteral("std::runtime_error"));
    QCOMPARE(seenReason, QStringLiteral("票号为空"));
    QCOMPARE(ui.crashes().reports().size(), 1);
    QCOMPARE(ui.crashes().reports().first().reason, QStringLiteral("票号为空"));
    platform::reportUncaughtException(std::make_exception_ptr(42));
    QCOMPARE(seenType, QStringLiteral("int"));
    // Installing an empty handler stops later code from calling this lambda, whose captures are
    // locals that are about to go out of scope.
    platform::installUncaughtExceptionHandler({});
}

// The logging reporter writes one line with the key given to start(), the version, the exception
// type and the reason, but not the user identifier.
void TestServices::loggingReporterNamesAppAndVersionButNoUser()
{
    UiHarness ui;
    platform::LoggingCrashReporter reporter;
    reporter.start(QStringLiteral("0123456789"));
    reporter.setAppVersion(QStringLiteral("1.2.9"));
    reporter.setUserIdentifier(QStringLiteral("10086"));
    reporter.reportException(QStringLiteral("std::out_of_range"), QStringLiteral("index 3"),
                             {u"f"_s});
    QCOMPARE(ui.log().lines().size(), 1);
    const QString line = ui.log().lines().first();
    for (const char *part : {"0123456789", "1.2.9", "std::out_of_range", "index 3"})
        QVERIFY2(line.contains(QLatin1String(part)), part);
    // The user is an account, a phone number: never in the log.
    QVERIFY2(!line.contains(QStringLiteral("10086")), qPrintable(line));
}

namespace {
// The installed service answers; nullptr brings back this machine's own.
template <class Default, class Service> bool swapsBackToDefault(Service &fake)
{
    using Installed = typename Service::Installable;
    // Service::Installable names the interface whose static instance slot is swapped; installing
    // the fake must make instance() return it.
    Installed::setInstance(&fake);
    const bool installed = &Installed::instance() == &fake;
    Installed::setInstance(nullptr);
    // Both checks are needed. A Default instance alone would pass if the fake derived from
    // Default, and "not the fake" alone would pass for any other object.
    const bool back = dynamic_cast<Service *>(&Installed::instance()) != &fake &&
                      dynamic_cast<Default *>(&Installed::instance()) != nullptr;
    // The fake goes back in so the rest of the run and the harness see it again.
    Installed::setInstance(&fake);
    return installed && back;
}
} // namespace

// One row per installable service. The body maps each row to the type expected once the fake is
// removed, for example push to LocalPushClient and payment to the base PaymentClient.
void TestServices::eachServiceReturnsToItsDefault_data()
{
    QTest::addColumn<QString>("service");
    for (const char *name : {"urls", "push", "payment", "crashes", "location"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestServices::eachServiceReturnsToItsDefault()
{
    QFETCH(QString, service);
    UiHarness ui;
    if (service == QLatin1String("urls"))
        QVERIFY(swapsBackToDefault<platform::DesktopUrlOpener>(ui.urls()));
    else if (service == QLatin1String("push"))
        QVERIFY(swapsBackToDefault<platform::LocalPushClient>(ui.push()));
    else if (service == QLatin1String("payment"))
        QVERIFY(swapsBackToDefault<platform::PaymentClient>(ui.payment()));
    else if (service == QLatin1String("crashes"))
        QVERIFY(swapsBackToDefault<platform::LoggingCrashReporter>(ui.crashes()));
    else
        QVERIFY(swapsBackToDefault<platform::FixedLocationService>(ui.location()));
}

// Generates main() running every private slot of TestServices; the moc include that follows is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestServices)
#include "tst_ui_services.moc"
