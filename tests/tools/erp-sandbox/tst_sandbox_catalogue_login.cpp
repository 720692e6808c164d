/*
 * Checks the sign-in life cycle's follow-up requests against the sandbox. Each helper wraps one
 * KMBaseReq call into an Operation, which passes the reply's ok flag, its message and a JSON view
 * of its value to the Finish callback. The data table pairs each Operation with the paths its
 * answer must carry and the values it must hold, and everyOperationAnswers checks one row per run.
 */
#include "KMLoginReq.h"
#include "SandboxCatalogueTest.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace sandboxcatalogue;

namespace {

Operation versionCheck()
{
    return [](const Finish &done) {
        KMBaseReq::loginReqForCheckNewVersionFinishRequest(qApp, [done](const auto &reply) {
            // The three parts of the version reply are filed under the server's own key names, so
            // the table row can require each one by name.
            done(reply.ok, reply.message,
                 triple("client_version", reply.value.first, "client_download", reply.value.second,
                        "client_upremark", reply.value.third));
        });
    };
}

Operation uploadRegid(const QString &regid)
{
    return [=](const Finish &done) {
        // Setting the regid has no value worth checking, so only ok and message are passed on and
        // the seen object stays empty.
        KMBaseReq::loginReqForSetRegid(
            regid, qApp, [done](const auto &reply) { done(reply.ok, reply.message, {}); });
    };
}

} // namespace

// The sign-in life cycle's requests (KMLoginReq) beyond the sign-in itself,
// which is the base's initTestCase.
class TestSandboxCatalogueLogin : public SandboxCatalogueTest
{
    Q_OBJECT

private slots:
    void everyOperationAnswers_data();
    void everyOperationAnswers();
};

void TestSandboxCatalogueLogin::everyOperationAnswers_data()
{
    addOperationColumns();

    QTest::newRow("appticket.lastest_version")
        << versionCheck()
        << QStringList{u"client_version"_s, u"client_download"_s, u"client_upremark"_s}
        << QJsonObject{};
    // The path list and expectation are both empty, so this row requires no content in the answer.
    QTest::newRow("appticket.setregid")
        << uploadRegid(u"190e35f7e0a"_s) << QStringList{} << QJsonObject{};
}

void TestSandboxCatalogueLogin::everyOperationAnswers()
{
    verifyOperationRow();
}

QTEST_GUILESS_MAIN(TestSandboxCatalogueLogin)
#include "tst_sandbox_catalogue_login.moc"
