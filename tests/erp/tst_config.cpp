/*
 * Loads the app's INI settings and checks what KMAppConfig::load keeps, how it resolves paths, and
 * how the chosen host feeds the URLs built by KMInterface. Map addresses are dropped unless they
 * are https or their host is listed in the plain_http_hosts setting. Each test writes its own file
 * into a QTemporaryDir before loading.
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
    void filesOfOneSizeReadInTurnGiveEachItsOwn();
    void mapAddressesAreHttpsUnlessTheirHostIsNamed_data();
    void mapAddressesAreHttpsUnlessTheirHostIsNamed();
};

// ca_bundle is relative and resolves against the INI file's directory, while the absolute client
// certificate path is kept as written. A passphrase containing a space is kept whole.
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
    QCOMPARE(config.caBundlePath, dir.filePath(QStringLiteral("certs/ca.pem")));
    QCOMPARE(config.clientCertificatePath, QStringLiteral("/etc/kemo/client.p12"));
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
    // A missing file is not an error: load returns a config whose fields are empty.
    const KMAppConfig config = KMAppConfig::load(QStringLiteral("/nonexistent/kemo.ini"));
    QVERIFY(config.erpHost.isEmpty());
    QVERIFY(config.clientCertificatePath.isEmpty());
    QVERIFY(config.clientCertificatePassphrase.isEmpty());
}

// Two files of one size read in turn, as fast as they come: each load gives
// what its own file holds, never what an earlier one held.
void TestConfig::filesOfOneSizeReadInTurnGiveEachItsOwn()
{
    QTemporaryDir dir;
    // Both host names have the same length, so the two files are the same size.
    const QStringList hosts{QStringLiteral("erp-1.example"), QStringLiteral("erp-2.example")};
    QStringList paths;
    for (const QString &host : hosts) {
        paths << dir.filePath(host + QStringLiteral(".ini"));
        QFile file(paths.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[erp]\nhost=" + host.toUtf8() + '\n');
    }
    // 40 loads alternate between the files, and each must return its own host.
    for (int i = 0; i < 40; ++i)
        QCOMPARE(KMAppConfig::load(paths.at(i % 2)).erpHost, hosts.at(i % 2));
}

void TestConfig::mapAddressesAreHttpsUnlessTheirHostIsNamed_data()
{
    // Network holds the raw line written under [network]. An empty value means no plain-http host
    // is listed.
    QTest::addColumn<QByteArray>("network");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("kept");
    const QString plain = QStringLiteral("http://maps.internal:8080");
    QTest::newRow("https") << QByteArray() << QStringLiteral("https://maps.example") << true;
    QTest::newRow("http") << QByteArray() << plain << false;
    QTest::newRow("http, another host named")
        << QByteArray("plain_http_hosts=pictures.internal") << plain << false;
    // Names are matched without case and with spaces after commas ignored, so "Maps.Internal"
    // allows maps.internal.
    QTest::newRow("http, its host named")
        << QByteArray("plain_http_hosts=pictures.internal, Maps.Internal") << plain << true;
    // An address without a scheme is dropped like plain http.
    QTest::newRow("no scheme") << QByteArray() << QStringLiteral("maps.example") << false;
}

void TestConfig::mapAddressesAreHttpsUnlessTheirHostIsNamed()
{
    QFETCH(QByteArray, network);
    QFETCH(QString, base);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kemo.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QString tiles = base + QStringLiteral("/tiles/{z}/{x}/{y}.png");
    file.write("[map]\nbase=" + base.toUtf8() + "\nkey=AK1\ntiles=" + tiles.toUtf8() +
               "\n[network]\n" + network + "\n");
    file.close();

    const KMAppConfig config = KMAppConfig::load(path);
    // The key goes with every look-up: an address that would show it to
    // the network is not used at all.
    QCOMPARE(config.mapBase, kept ? base : QString());
    QCOMPARE(config.mapTiles, kept ? tiles : QString());
    // The key is kept even when both addresses are dropped.
    QCOMPARE(config.mapKey, QStringLiteral("AK1"));
    QCOMPARE(config.allowsPlainHttp(QStringLiteral("maps.internal")),
             network.contains("Maps.Internal"));
    // Both rows with a network line list pictures.internal, so the upper-case query must match
    // exactly when that line is present.
    QVERIFY(config.allowsPlainHttp(QStringLiteral("PICTURES.internal")) == !network.isEmpty());
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
