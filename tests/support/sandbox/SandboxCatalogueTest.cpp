/*
 * Supports table-driven tests of the request catalogue. initTestCase starts the sandbox with a map
 * key of its own, installs in-memory stores, a delegate that records session ends and the app
 * configuration, then signs in over two real requests using the SMS code read from the sandbox
 * log. Each table row's operation reports through a Finish callback into a Report. That Report's
 * `seen` JSON is then checked by path: `filled` paths must hold displayable values and `expected`
 * paths exact values. cleanup fails any test during which a session ended, and cleanupTestCase
 * removes the global set-up and requires the sandbox to exit with 0.
 */
#include "SandboxCatalogueTest.h"

#include "IDNetWorking.h"
#include "KMAppConfig.h"
#include "KMAppDelegate.h"
#include "KMErpState.h"
#include "KMLoginReq.h"
#include "KMSecurityHelper.h"
#include "KMUser.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace sandboxcatalogue;

namespace {

const QString kAccount = QStringLiteral("13800000001");
const QString kPassword = QStringLiteral("Kemo2024a");
// Not the demo data's key: the look-ups pass only when the sandbox took the flag.
const QString kMapKey = QStringLiteral("CatalogueMapKey00000000000000042");
constexpr int kWaitMs = 10000;

// Records each session-end title instead of showing it, so cleanup can fail the test; a return to
// the login screen cancels all requests instead of building a screen.
class FailingDelegate : public KMAppDelegate
{
public:
    explicit FailingDelegate(QStringList &sessionEnds) : m_sessionEnds(sessionEnds) {}

    void showSessionEndAlert(const QString &title) override { m_sessionEnds << title; }
    void setupLoginViewController() override { IDNetWorking::cancelAllRequest(); }
    void showChangeOutcome(const QString &, bool) override {}

private:
    QStringList &m_sessionEnds;
};

// A field a screen can show: a non-empty text, a number or a flag.
bool isFilled(const QJsonValue &value)
{
    // Null, undefined, arrays, objects and empty strings fail; 0 and false pass.
    return (value.isString() && !value.toString().isEmpty()) || value.isDouble() || value.isBool();
}

QString compact(const QJsonValue &value)
{
    // Wrapped in a one-element array because QJsonDocument holds only arrays or objects, so a
    // string "x" prints as ["x"].
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

} // namespace

namespace sandboxcatalogue {

QJsonValue text(const QString &value)
{
    // A null QString becomes JSON null, while an empty but non-null string stays "".
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

QJsonObject textsOf(std::initializer_list<std::pair<const char *, QString>> fields)
{
    QJsonObject object;
    // A repeated key keeps its last value, since QJsonObject::insert replaces.
    for (const auto &[key, value] : fields)
        object.insert(QLatin1String(key), text(value));
    return object;
}

QJsonObject triple(const char *a, const QString &first, const char *b, const QString &second,
                   const char *c, const QString &third)
{
    return textsOf({{a, first}, {b, second}, {c, third}});
}

QJsonObject toJson(const KMCustomerModel &c)
{
    QJsonObject owner = textsOf({{"mId", c.mId},
                                 {"fair_id", c.fair_id},
                                 {"contacts_id", c.contacts_id},
                                 {"ticket_num", c.ticket_num},
                                 {"contacts_name", c.contacts_name},
                                 {"contacts_mobile", c.contacts_mobile},
                                 {"send_time", c.send_time},
                                 {"fairtype_id", c.fairtype_id},
                                 {"ico_url", c.ico_url},
                                 {"ticket_address", c.ticket_address},
                                 {"fair_str", c.fair_str},
                                 {"s_employee_dep", c.s_employee_dep}});
    owner.insert(QStringLiteral("hztappRestartTime"), c.hztappRestartTime);
    return owner;
}

QList<QJsonValue> valuesAt(const QJsonValue &root, const QString &path)
{
    QList<QJsonValue> level{root};
    for (const QString &part : path.split(u'/')) {
        QList<QJsonValue> next;
        for (const QJsonValue &value : std::as_const(level)) {
            bool isIndex = false;
            const int index = part.toInt(&isIndex);
            // "*" is tested before the index check. On a value that is not an array, toArray() is
            // empty, so that value contributes nothing and the level can shrink to empty.
            if (part == QLatin1String("*")) {
                for (const QJsonValue &element : value.toArray())
                    next.append(element);
            } else if (value.isArray() && isIndex) {
                // A numeric part indexes only arrays, and on an object "0" is looked up as a key.
                // An out-of-range index yields one undefined value instead of none.
                next.append(value.toArray().at(index));
            } else {
                // A missing key, or a value that is not an object, gives an undefined value, so
                // non-wildcard steps keep the number of values unchanged.
                next.append(value.toObject().value(part));
            }
        }
        level = next;
    }
    return level;
}

QJsonValue valueAt(const QJsonValue &root, const QString &path)
{
    const QList<QJsonValue> values = valuesAt(root, path);
    // Several values (from a "*") or none both give undefined, which no value stored in an
    // `expected` QJsonObject equals.
    return values.size() == 1 ? values.first() : QJsonValue(QJsonValue::Undefined);
}

QStringList each(const QString &prefix, const QStringList &fields)
{
    QStringList paths;
    for (const QString &field : fields)
        paths << prefix + field;
    return paths;
}

} // namespace sandboxcatalogue

// The delegate keeps a reference to m_sessionEnds, which is declared before m_delegate and so
// already exists when the delegate is built.
SandboxCatalogueTest::SandboxCatalogueTest()
    : m_delegate(std::make_unique<FailingDelegate>(m_sessionEnds))
{}

// Defined here because the unique_ptr's deleter needs KMAppDelegate complete, and the header only
// declares it.
SandboxCatalogueTest::~SandboxCatalogueTest() = default;

void SandboxCatalogueTest::initTestCase()
{
    // Taken before the sandbox starts, so every stamp the sandbox makes is at or after this value.
    m_startSeconds = QDateTime::currentSecsSinceEpoch();
    QVERIFY(m_state.isValid());
    QVERIFY2(m_sandbox.start(m_state.path(), {QStringLiteral("--map-key"), kMapKey}),
             qPrintable(m_sandbox.error()));
    platform::SettingsStore::setInstance(&m_settings);
    platform::SecureStore::setInstance(&m_secure);
    setKemoDelegate(m_delegate.get());
    resetErpState();
    IDNetWorking::setNetworkAccessManager(&m_network);
    KMAppConfig config;
    config.erpHost = m_sandbox.host();
    config.caBundlePath = m_sandbox.caPath();
    // Map requests also go to the sandbox, on the same host as the ERP.
    config.mapBase = QStringLiteral("https://") + m_sandbox.host();
    config.mapKey = kMapKey;
    KMAppConfig::setCurrent(config);

    kemoUser()->setAccount(kAccount);
    kemoUser()->setPassword(kPassword);
    // Marked before the code request, so smsCode below reads only the code logged for this
    // sign-in.
    const qsizetype mark = m_sandbox.logMark();
    Report code;
    // The steps run in order: request the code, wait for its reply, then sign in with the
    // password's MD5 and that code.
    KMBaseReq::loginReqForPhoneCodeWithAccount(kAccount, kPassword, qApp,
                                               [&code](const auto &reply) {
                                                   code = {true, reply.ok, reply.message, {}};
                                               });
    QTRY_VERIFY_WITH_TIMEOUT(code.done, kWaitMs);
    QVERIFY2(code.ok, qPrintable(code.msg));
    Report signedIn;
    // smsCode waits, bounded by its default timeout, for the code line to appear after the mark.
    KMBaseReq::loginReqForLoginWithParamer({{u"account"_s, kAccount},
                                            {u"password"_s, MD5Hash(kPassword)},
                                            {u"smscode"_s, m_sandbox.smsCode(kAccount, mark)},
                                            {u"ip"_s, KMBaseReq::getIPAddress()}},
                                           qApp, [&signedIn](const auto &reply) {
                                               signedIn = {true, reply.ok, reply.message, {}};
                                           });
    QTRY_VERIFY_WITH_TIMEOUT(signedIn.done, kWaitMs);
    QVERIFY2(signedIn.ok, qPrintable(signedIn.msg));
    // A non-empty skey shows that the sign-in reply was stored in the user.
    QVERIFY(!kemoUser()->skey().isEmpty());
}

void SandboxCatalogueTest::cleanupTestCase()
{
    // Undoes initTestCase's globals in reverse order, then requires the sandbox to exit with 0
    // after terminate.
    resetErpState();
    setKemoDelegate(nullptr);
    platform::SecureStore::setInstance(nullptr);
    platform::SettingsStore::setInstance(nullptr);
    QCOMPARE(m_sandbox.stop(), 0);
}

void SandboxCatalogueTest::cleanup()
{
    // Any session end during a test fails it, and the failure message lists the titles seen.
    QVERIFY2(m_sessionEnds.isEmpty(), qPrintable(m_sessionEnds.join(u',')));
}

void SandboxCatalogueTest::addOperationColumns()
{
    // The names and types must match the QFETCH calls in verifyOperationRow.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QStringList>("filled");
    QTest::addColumn<QJsonObject>("expected");
}

void SandboxCatalogueTest::verifyOperationRow()
{
    QFETCH(Operation, operation);
    QFETCH(QStringList, filled);
    QFETCH(QJsonObject, expected);
    // A timed-out run has done false and fails at the first check; an answered run with ok false
    // fails at the next, with the operation's own message.
    const Report report = run(operation);
    QVERIFY2(report.done, "no answer");
    QVERIFY2(report.ok, qPrintable(report.msg));
    verifyFields(report.seen, filled);
    verifyValues(report.seen, expected);
}

Report SandboxCatalogueTest::run(const Operation &operation)
{
    // Shared, so that an answer after the wait gave up writes nowhere harmful.
    auto report = std::make_shared<Report>();
    // The callback holds its own copy of the shared pointer, so the Report outlives this call if
    // the answer comes late.
    operation([report](bool ok, const QString &msg, const QJsonObject &seen) {
        *report = {true, ok, msg, seen};
    });
    // qWaitFor spins the event loop so network replies can arrive; on timeout, done stays false.
    if (!QTest::qWaitFor([&] { return report->done; }, kWaitMs))
        report->msg = QStringLiteral("no answer");
    // Returns a copy, so a late answer changes only the shared object.
    return *report;
}

void SandboxCatalogueTest::verifyFields(const QJsonObject &seen, const QStringList &paths)
{
    for (const QString &path : paths) {
        // An empty list only comes from a wildcard over an empty array; a missing key gives one
        // undefined value instead, which isFilled then rejects.
        const QList<QJsonValue> values = valuesAt(seen, path);
        QVERIFY2(!values.isEmpty(), qPrintable(path + QStringLiteral(": no element")));
        // Every element must be displayable; the message gives the path and the value in compact
        // JSON.
        for (const QJsonValue &value : values)
            QVERIFY2(isFilled(value), qPrintable(path + QStringLiteral(": ") + compact(value)));
    }
}

void SandboxCatalogueTest::verifyValues(const QJsonObject &seen, const QJsonObject &expected)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // The keys of `expected` are paths: {"rows/0/name": "a"} compares the first row's name
        // with "a".
        const QJsonValue actual = valueAt(seen, it.key());
        QVERIFY2(actual == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ") + compact(actual) +
                            QStringLiteral(" != ") + compact(it.value())));
    }
}
