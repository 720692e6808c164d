/*
 * Checks that KMAppConfig::load reads each INI setting and that KMInterface builds its URLs from
 * whatever config setCurrent made current. It also checks that a missing file yields empty
 * settings rather than a failure.
 */
#include "KMAppConfig.h"
#include "KMInterface.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEverySettingAndResolvesPaths();
    void missingFileLeavesEverythingEmpty();
};

void TestConfig::readsEverySettingAndResolvesPaths()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kemo.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[erp]\nhost=127.0.0.1:8443\nca_bundle=certs/ca.pem\n"
               "client_certificate=/etc/kemo/client.p12\nclient_certificate_passphrase=p@ss word\n"
               "[map]\nbase=https://127.0.0.1:8443\nkey=AK1\n"
               "tiles=https://127.0.0.1:8443/tiles/{z}/{x}/{y}.png\n[crash]\napp_id=crash-1\n");
    file.close();

    const KMAppConfig config = KMAppConfig::load(path);
    QCOMPARE(config.erpHost, QStringLiteral("127.0.0.1:8443"));
    // A relative ca_bundle is resolved against the INI file's directory, so certs/ca.pem becomes
    // dir/certs/ca.pem. The absolute client_certificate path on the next line is kept as written.
    QCOMPARE(config.caBundlePath, dir.filePath(QStringLiteral("certs/ca.pem")));
    QCOMPARE(config.clientCertificatePath, QStringLiteral("/etc/kemo/client.p12"));
    // The passphrase keeps its space and its @ exactly as written.
    QCOMPARE(config.clientCertificatePassphrase, QStringLiteral("p@ss word"));
    QCOMPARE(config.mapBase, QStringLiteral("https://127.0.0.1:8443"));
    QCOMPARE(config.mapKey, QStringLiteral("AK1"));
    QCOMPARE(config.mapTiles, QStringLiteral("https://127.0.0.1:8443/tiles/{z}/{x}/{y}.png"));
    QCOMPARE(config.crashAppId, QStringLiteral("crash-1"));

    KMAppConfig::setCurrent(config);
    const KMInterface &api = KMInterface::sharedInterface();
    QCOMPARE(api.commonDomain(), QStringLiteral("https://127.0.0.1:8443/kmapi/"));
    QCOMPARE(api.send_login_smscode(),
             QStringLiteral("https://127.0.0.1:8443/kmapi/send_login_smscode"));
    QCOMPARE(api.login(), QStringLiteral("https://127.0.0.1:8443/kmapi/login"));
    QCOMPARE(api.login_out(), QStringLiteral("https://127.0.0.1:8443/kmapi/login_out"));
}

void TestConfig::missingFileLeavesEverythingEmpty()
{
    // Loading a path that does not exist still returns a config, with every checked field empty.
    const KMAppConfig config = KMAppConfig::load(QStringLiteral("/nonexistent/kemo.ini"));
    QVERIFY(config.erpHost.isEmpty());
    QVERIFY(config.clientCertificatePath.isEmpty());
    QVERIFY(config.clientCertificatePassphrase.isEmpty());
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
