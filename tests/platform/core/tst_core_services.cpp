#include "Scheduler.h"
#include "SecureStore.h"
#include "SettingsStore.h"
#include "VirtualScheduler.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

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
    clock.schedule(2000, nullptr, [&] { order << u"b"_s; });
    clock.schedule(1000, nullptr, [&] {
        order << u"a"_s;
        // Scheduled while running: due at 1000 + 500, before "b".
        clock.schedule(500, nullptr, [&] { order << u"a2"_s; });
    });
    clock.schedule(2000, nullptr, [&] { order << u"c"_s; });
    clock.advance(1999);
    QCOMPARE(order, (QStringList{u"a"_s, u"a2"_s}));
    QCOMPARE(clock.nextDelay(), 1);
    clock.advance(1);
    QCOMPARE(order, (QStringList{u"a"_s, u"a2"_s, u"b"_s, u"c"_s}));
    QCOMPARE(clock.nowMs(), 2000);
}

void TestCoreServices::settingsFileIsOwnerOnlyAndSurvivesReopen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
    {
        platform::JsonSettingsStore store(path);
        store.setValue(QStringLiteral("k"), QVariantMap{{u"sid"_s, u"S"_s}});
        store.setValue(QStringLiteral("gone"), 1);
        store.remove(QStringLiteral("gone"));
    }
    const auto perms = QFile(path).permissions();
    QVERIFY(perms & QFile::ReadOwner);
    QCOMPARE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    platform::JsonSettingsStore again(path);
    QCOMPARE(again.value(QStringLiteral("k")).toMap().value(u"sid"_s).toString(),
             QStringLiteral("S"));
    QVERIFY(!again.contains(QStringLiteral("gone")));
}

void TestCoreServices::secureStoreSurvivesReopen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keychain.json"));
    {
        platform::FileSecureStore store(path);
        QVERIFY(store.read(u"com.app"_s, u"user"_s).isEmpty());
        QVERIFY(store.write(u"com.app"_s, u"user"_s, u"device-1"_s));
        QVERIFY(store.write(u"com.app"_s, u"other"_s, u"x"_s));
        store.remove(u"com.app"_s, u"other"_s);
        QCOMPARE(store.read(u"com.app"_s, u"user"_s), QStringLiteral("device-1"));
    }
    QCOMPARE(QFile(path).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    platform::FileSecureStore again(path);
    QCOMPARE(again.read(u"com.app"_s, u"user"_s), QStringLiteral("device-1"));
    QVERIFY(again.read(u"com.app"_s, u"other"_s).isEmpty());
}

QTEST_GUILESS_MAIN(TestCoreServices)
#include "tst_core_services.moc"
