#include "Scheduler.h"
#include "SecureStore.h"
#include "SettingsStore.h"
#include "VirtualScheduler.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestCoreServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realSchedulerRunsAndDropsTasksOfDeadContexts();
    void virtualSchedulerRunsInTimeOrder();
    void settingsFileIsOwnerOnlyAndSurvivesReopen();
    void secureStoreSurvivesReopen();
};

void TestCoreServices::realSchedulerRunsAndDropsTasksOfDeadContexts()
{
    platform::RealScheduler scheduler;
    int ran = 0;
    auto *dying = new QObject;
    QObject alive;
    scheduler.schedule(1, &alive, [&ran] { ran += 1; });
    scheduler.schedule(1, dying, [&ran] { ran += 10; });
    const auto cancelled = scheduler.schedule(1, nullptr, [&ran] { ran += 100; });
    scheduler.cancel(cancelled);
    delete dying;
    QTRY_COMPARE(ran, 1);
    QTest::qWait(20);
    QCOMPARE(ran, 1);
}

void TestCoreServices::virtualSchedulerRunsInTimeOrder()
{
    testsupport::VirtualScheduler clock;
    QCOMPARE(&platform::Scheduler::instance(), static_cast<platform::Scheduler *>(&clock));
    QStringList order;
    clock.schedule(2000, nullptr, [&] { order << "b"; });
    clock.schedule(1000, nullptr, [&] {
        order << "a";
        // Scheduled while running: due at 1000 + 500, before "b".
        clock.schedule(500, nullptr, [&] { order << "a2"; });
    });
    clock.schedule(2000, nullptr, [&] { order << "c"; });
    clock.advance(1999);
    QCOMPARE(order, (QStringList{"a", "a2"}));
    QCOMPARE(clock.nextDelay(), 1);
    clock.advance(1);
    QCOMPARE(order, (QStringList{"a", "a2", "b", "c"}));
    QCOMPARE(clock.nowMs(), 2000);
}

void TestCoreServices::settingsFileIsOwnerOnlyAndSurvivesReopen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
    {
        platform::JsonSettingsStore store(path);
        store.setValue(QStringLiteral("k"), QVariantMap{{"sid", "S"}});
        store.setValue(QStringLiteral("gone"), 1);
        store.remove(QStringLiteral("gone"));
    }
    const auto perms = QFile(path).permissions();
    QVERIFY(perms & QFile::ReadOwner);
    QCOMPARE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    platform::JsonSettingsStore again(path);
    QCOMPARE(again.value(QStringLiteral("k")).toMap().value("sid").toString(), QStringLiteral("S"));
    QVERIFY(!again.contains(QStringLiteral("gone")));
}

void TestCoreServices::secureStoreSurvivesReopen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keychain.json"));
    {
        platform::FileSecureStore store(path);
        QVERIFY(store.read("com.app", "user").isEmpty());
        QVERIFY(store.write("com.app", "user", "device-1"));
        QVERIFY(store.write("com.app", "other", "x"));
        store.remove("com.app", "other");
        QCOMPARE(store.read("com.app", "user"), QStringLiteral("device-1"));
    }
    QCOMPARE(QFile(path).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    platform::FileSecureStore again(path);
    QCOMPARE(again.read("com.app", "user"), QStringLiteral("device-1"));
    QVERIFY(again.read("com.app", "other").isEmpty());
}

QTEST_GUILESS_MAIN(TestCoreServices)
#include "tst_core_services.moc"
