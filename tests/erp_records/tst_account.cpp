/*
 * Checks how KMUser stores, reads and removes the signed-in account through the settings store,
 * and where KMAccountArchive puts per-account files. The key checks start a second copy of this
 * same executable with --read-back. main routes that copy to readBackMain, which installs a
 * JsonSettingsStore over the given file and prints, as one compact JSON line, what a fresh start
 * would load. Only what actually reached the file therefore counts. Each test sets the account it
 * needs on kemoUser() before acting.
 */
#include "ErpTestEnv.h"
#include "KMAccountArchive.h"
#include "KMLocalPathHelper.h"
#include "KMUser.h"
#include "KMUserdefalutKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Run as a child: read the stored account as a fresh start would, print it.
int readBackMain(const QString &settingsPath)
{
    // The store is a local variable that must stay alive while the user reads from it, since only
    // its address is installed.
    platform::JsonSettingsStore store(settingsPath);
    platform::SettingsStore::setInstance(&store);
    KMUser *user = kemoUser();
    // The account has to be set before kemoAccountRead, because the key for the stored info is
    // derived from the current account.
    user->setAccount(store.value(KMUserDefaultsKeyOfUserAccount).toString());
    user->kemoAccountRead();
    const QJsonObject out{{u"account"_s, user->account()},
                          {u"sid"_s, user->sid()},
                          {u"skey"_s, user->skey()},
                          {u"password"_s, user->password()},
                          {u"employee_name"_s, user->employee_name()},
                          {u"city"_s, user->poiSearchCity()}};
    // One compact line on standard output is the whole exchange with the parent; anything else
    // printed there would spoil the parse.
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}

QJsonObject readBackInFreshProcess(const QString &settingsPath)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {u"--read-back"_s, settingsPath});
    // After 20 seconds the child is given up on and an empty object is returned, which makes every
    // later comparison fail instead of hanging.
    if (!child.waitForFinished(20000))
        return {};
    return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
}

} // namespace

class TestAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedAndReadBackByAFreshProcess();
    void mustChangeStoresOnlyTheAccount();
    void removeKeepsOnlyAccountAndNetType();
    void oldStoredPasswordIsRemoved();
    void storedInfoThatIsNotADictionaryIsIgnored();
    void perAccountKey();
    void userAgentIsNotAppendedTwice();
    void archivePaths_data();
    void archivePaths();
};

void TestAccount::storedAndReadBackByAFreshProcess()
{
    ErpTestEnv env;
    KMUser *user = kemoUser();
    user->setAccount(QStringLiteral("13800000001"));
    user->setPassword(QStringLiteral("secret-pw"));
    // unknown_key is passed to show that only known fields are taken in; the false flag is the
    // full save, unlike the must-change case below.
    user->kemoAccountSave({{u"sid"_s, u"SID"_s},
                           {u"skey"_s, u"SKEY"_s},
                           {u"employee_name"_s, u"李四"_s},
                           {u"unknown_key"_s, u"ignored"_s}},
                          false);
    // The test writes the city under its own per-account key to show that the fresh process reads
    // it back as poiSearchCity.
    env.settings().setValue(km_userDefaluts(KMUserDefaultsKeyOfLocationCityS), u"杭州市"_s);

    QFile file(env.settingsPath());
    // The settings file must have no read or write bits for group or others, and the password must
    // not appear anywhere in its bytes.
    QCOMPARE(file.permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("secret-pw"));

    const QJsonObject back = readBackInFreshProcess(env.settingsPath());
    QCOMPARE(back.value(u"account"_s).toString(), QStringLiteral("13800000001"));
    QCOMPARE(back.value(u"sid"_s).toString(), QStringLiteral("SID"));
    QCOMPARE(back.value(u"skey"_s).toString(), QStringLiteral("SKEY"));
    QCOMPARE(back.value(u"employee_name"_s).toString(), QStringLiteral("李四"));
    // The password is never restored from storage, so a fresh start sees it empty.
    QCOMPARE(back.value(u"password"_s).toString(), QString());
    QCOMPARE(back.value(u"city"_s).toString(), QStringLiteral("杭州市"));

    user->kemoAccountRemove();
    const QJsonObject after = readBackInFreshProcess(env.settingsPath());
    // After removal the account name survives for the next sign-in, but the session id is gone.
    QCOMPARE(after.value(u"account"_s).toString(), QStringLiteral("13800000001"));
    QCOMPARE(after.value(u"sid"_s).toString(), QString());
}

void TestAccount::mustChangeStoresOnlyTheAccount()
{
    ErpTestEnv env;
    KMUser *user = kemoUser();
    user->setAccount(QStringLiteral("a1"));
    // With the must-change flag set to true, only the account name is written and the per-account
    // info key stays absent.
    user->kemoAccountSave({{u"sid"_s, u"SID"_s}}, true);
    QCOMPARE(env.settings().value(KMUserDefaultsKeyOfUserAccount).toString(), QStringLiteral("a1"));
    QVERIFY(!env.settings().contains(QStringLiteral("KMUserDefaultsKeyOfUserInfo_a1")));
}

void TestAccount::removeKeepsOnlyAccountAndNetType()
{
    ErpTestEnv env;
    KMUser *user = kemoUser();
    user->setAccount(QStringLiteral("a2"));
    user->setNetType(5);
    user->setPassword(QStringLiteral("p"));
    user->setSid(QStringLiteral("s"));
    user->setSkey(QStringLiteral("k"));
    user->setEmployee_name(QStringLiteral("e"));
    user->setRegid(QStringLiteral("REG"));
    user->kemoAccountSave({{u"sid"_s, u"s"_s}}, false);
    user->kemoAccountRemove();
    QCOMPARE(user->account(), QStringLiteral("a2"));
    // netType survives removal just like the account name does.
    QCOMPARE(user->netType(), 5u);
    // The push id belongs to the device: the next sign-in uploads it again.
    QCOMPARE(user->regid(), QStringLiteral("REG"));
    QVERIFY(user->password().isEmpty());
    QVERIFY(user->sid().isEmpty());
    QVERIFY(user->skey().isEmpty());
    QVERIFY(user->employee_name().isEmpty());
    QVERIFY(!env.settings().contains(QStringLiteral("KMUserDefaultsKeyOfUserInfo_a2")));
    QCOMPARE(env.settings().value(KMUserDefaultsKeyOfUserAccount).toString(), QStringLiteral("a2"));
}

void TestAccount::oldStoredPasswordIsRemoved()
{
    ErpTestEnv env;
    // A plain password left under the old key is deleted by the next read and is never loaded.
    env.settings().setValue(KMUserDefaultsKeyOfUserPassword, u"plain"_s);
    kemoUser()->setAccount(QStringLiteral("a3"));
    kemoUser()->kemoAccountRead();
    QVERIFY(!env.settings().contains(KMUserDefaultsKeyOfUserPassword));
    QVERIFY(kemoUser()->password().isEmpty());
}

void TestAccount::storedInfoThatIsNotADictionaryIsIgnored()
{
    ErpTestEnv env;
    kemoUser()->setAccount(QStringLiteral("a4"));
    // A text stored where a dictionary is expected leaves the session fields empty.
    env.settings().setValue(QStringLiteral("KMUserDefaultsKeyOfUserInfo_a4"), u"garbage"_s);
    kemoUser()->kemoAccountRead();
    QVERIFY(kemoUser()->sid().isEmpty());

    // An unreadable file counts as empty.
    QFile file(env.settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    platform::JsonSettingsStore broken(env.settingsPath());
    // A file that is not valid JSON reads as an empty store, so every key comes back invalid.
    QVERIFY(!broken.value(KMUserDefaultsKeyOfUserAccount).isValid());
}

void TestAccount::perAccountKey()
{
    ErpTestEnv env;
    // With no account set, the key ends in "_(null)"; once an account is set, its name is appended
    // instead.
    QCOMPARE(km_userDefaluts(KMUserDefaultsKeyOfUserInfo),
             QStringLiteral("KMUserDefaultsKeyOfUserInfo_(null)"));
    kemoUser()->setAccount(QStringLiteral("a5"));
    QCOMPARE(km_userDefaluts(KMUserDefaultsKeyOfUserInfo),
             QStringLiteral("KMUserDefaultsKeyOfUserInfo_a5"));
}

void TestAccount::userAgentIsNotAppendedTwice()
{
    ErpTestEnv env;
    KMUser *user = kemoUser();
    user->setAccount(QStringLiteral("a6"));
    // Asking twice gives the same text: the "/KMIOS" suffix is added once, not on every call.
    const QString first = user->getUserAgent();
    QCOMPARE(user->getUserAgent(), first);
    QCOMPARE(first.count(QStringLiteral("/KMIOS")), 1);
    // The suffix is "/", the version, "/KMIOS/" and the account name. Changing the account
    // replaces the suffix in currentAgent rather than adding a second one.
    QVERIFY(first.endsWith(QStringLiteral("/" KEMO_VERSION "/KMIOS/a6")));
    user->setAccount(QStringLiteral("a7"));
    QVERIFY(user->getUserAgent().endsWith(QStringLiteral("/KMIOS/a7")));
    QCOMPARE(user->currentAgent().count(QStringLiteral("/KMIOS")), 1);
}

void TestAccount::archivePaths_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("folder");
    QTest::newRow("phone number") << "13800000001"
                                  << "13800000001";
    QTest::newRow("letters, digits, _ and -") << "Staff_01-a"
                                              << "Staff_01-a";
    // An account with characters outside letters, digits, _ and - maps to a folder named as in the
    // table. A name such as "../x" or "a/b" therefore never steps out of the documents folder or
    // into a subfolder of it.
    QTest::newRow("chinese") << "张三"
                             << "e5bca0e4b889";
    QTest::newRow("climbing out") << "../x"
                                  << "2e2e2f78";
    QTest::newRow("dot dot") << ".."
                             << "2e2e";
    QTest::newRow("slash") << "a/b"
                           << "612f62";
}

void TestAccount::archivePaths()
{
    QFETCH(QString, account);
    QFETCH(QString, folder);
    ErpTestEnv env;
    kemoUser()->setAccount(account);
    const QString dir = KMLocalPathHelper::documentsPath() + u"/"_s + folder + u"/ArchiverPath"_s;
    // The folder is deleted first, so the exists check below proves that the path getter creates
    // it.
    QDir(KMLocalPathHelper::documentsPath() + u"/"_s + folder).removeRecursively();

    QCOMPARE(KMAccountArchive::kmPath_activityListPath(), dir + u"/ActivityList"_s);
    QVERIFY(QDir(dir).exists());
    QCOMPARE(KMAccountArchive::kmPath_activityLimitListPath(), dir + u"/LimitActivityList"_s);
    QCOMPARE(KMAccountArchive::kmPath_CustomerDetailConfigPath(), dir + u"/CustomerDetailConfig"_s);
    // Under the test's own home, never the developer's.
    QVERIFY(KMLocalPathHelper::documentsPath().startsWith(qEnvironmentVariable("HOME")));
    // Inside the app's own data folder, not among the user's documents.
    QVERIFY(KMLocalPathHelper::documentsPath().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/"_s));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // With exactly two arguments and --read-back first, the executable acts as the child for
    // readBackInFreshProcess and skips the test run.
    if (argc == 3 && QByteArray(argv[1]) == "--read-back")
        return readBackMain(QString::fromLocal8Bit(argv[2]));
    TestAccount test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_account.moc"
