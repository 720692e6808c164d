/*
 * Exercises the platform core services: the real and virtual schedulers, the JSON settings store,
 * the file-backed secure store, and the two guards for asynchronous answers, LatestRequest and
 * whileAlive. The store tests write through one instance, let it go out of scope, then reopen the
 * same path to check what persisted and that the group and other permission bits are off. The
 * unreadable-file test spoils a store's file and counts RecordingLogger lines, checking that each
 * spoiling is reported once and without the file's content or directory. The answer-guard tests
 * replay short step scripts from data rows and record which answers got through.
 */
#include "CoreFakes.h"
#include "LatestRequest.h"
#include "Scheduler.h"
#include "SecureStore.h"
#include "SettingsStore.h"
#include "VirtualScheduler.h"
#include "WhileAlive.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

class TestCoreServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realSchedulerRunsAndDropsTasksOfDeadContexts();
    void virtualSchedulerRunsInTimeOrder();
    void settingsFileIsOwnerOnlyAndSurvivesReopen();
    void secureStoreSurvivesReopen();
    void unreadableStoredFileIsLoggedOnce_data();
    void unreadableStoredFileIsLoggedOnce();
    void latestRequestDropsEarlierAnswers_data();
    void latestRequestDropsEarlierAnswers();
    void callRunsOnlyWhileItsContextLives_data();
    void callRunsOnlyWhileItsContextLives();
    void whileAliveHandsTheAnswerOnOnce_data();
    void whileAliveHandsTheAnswerOnOnce();
};

// Three tasks are due at 1 ms. Only the one tied to a live context may run. The one whose context
// is deleted before it is due must never run, and neither must the cancelled one.
void TestCoreServices::realSchedulerRunsAndDropsTasksOfDeadContexts()
{
    platform::RealScheduler scheduler;
    int ran = 0;
    auto *dying = new QObject;
    QObject alive;
    scheduler.schedule(1, &alive, [&ran] { ran += 1; });
    scheduler.schedule(1, dying, [&ran] { ran += 10; });
    // schedule returns a handle that cancel accepts, and a null context is allowed.
    const auto cancelled = scheduler.schedule(1, nullptr, [&ran] { ran += 100; });
    scheduler.cancel(cancelled);
    delete dying;
    // QTRY waits for the live task, then the extra 20 ms shows that the others did not run late.
    // ran must stay 1, not 11 or 101.
    QTRY_COMPARE(ran, 1);
    QTest::qWait(20);
    QCOMPARE(ran, 1);
}

void TestCoreServices::virtualSchedulerRunsInTimeOrder()
{
    testsupport::VirtualScheduler clock;
    // Constructing a VirtualScheduler makes it the object that Scheduler::instance() returns, so
    // code under test picks up the virtual clock.
    QCOMPARE(&platform::Scheduler::instance(), static_cast<platform::Scheduler *>(&clock));
    QStringList order;
    clock.schedule(2000, nullptr, [&] { order << u"b"_s; });
    clock.schedule(1000, nullptr, [&] {
        order << u"a"_s;
        // Scheduled while running: due at 1000 + 500, before "b".
        clock.schedule(500, nullptr, [&] { order << u"a2"_s; });
    });
    clock.schedule(2000, nullptr, [&] { order << u"c"_s; });
    // Advancing 1999 ms runs "a" at 1000 and "a2" at 1500 but neither task due at 2000, so
    // nextDelay() is then 1 ms.
    clock.advance(1999);
    QCOMPARE(order, (QStringList{u"a"_s, u"a2"_s}));
    QCOMPARE(clock.nextDelay(), 1);
    clock.advance(1);
    // "b" and "c" share a due time and run in the order they were scheduled.
    QCOMPARE(order, (QStringList{u"a"_s, u"a2"_s, u"b"_s, u"c"_s}));
    QCOMPARE(clock.nowMs(), 2000);
}

void TestCoreServices::settingsFileIsOwnerOnlyAndSurvivesReopen()
{
    QTemporaryDir dir;
    // The subdirectory does not exist yet, and the test expects the store to create it.
    const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
    {
        platform::JsonSettingsStore store(path);
        store.setValue(QStringLiteral("k"), QVariantMap{{u"sid"_s, u"S"_s}});
        store.setValue(QStringLiteral("gone"), 1);
        store.remove(QStringLiteral("gone"));
    }
    const auto perms = QFile(path).permissions();
    QVERIFY(perms & QFile::ReadOwner);
    // Only owner bits may be set, and any group or other read or write bit fails the check.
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
        // Reading a key that was never written gives an empty string, and write reports success as
        // a bool.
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
    // The removed key stays gone after reopening.
    QVERIFY(again.read(u"com.app"_s, u"other"_s).isEmpty());
}

void TestCoreServices::unreadableStoredFileIsLoggedOnce_data()
{
    QTest::addColumn<bool>("keychain");
    // A null array writes no file at all, while an empty one writes an empty file, which counts as
    // unreadable.
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<bool>("readable");
    QTest::newRow("settings cut short")
        << false << QByteArray(R"({"KMUserDefaultsKeyOfUserInfo":{"sid":"SID-SECRET-4")") << false;
    QTest::newRow("settings not an object") << false << QByteArray(R"(["SID-SECRET-4"])") << false;
    QTest::newRow("settings empty") << false << QByteArray("") << false;
    QTest::newRow("keychain cut short") << true << QByteArray(R"({"com.app
user":"DEVICE-SECRET-4)") << false;
    QTest::newRow("keychain binary")
        << true << QByteArray("\x00\xff\xfe DEVICE-SECRET-4", 19) << false;
    QTest::newRow("settings missing") << false << QByteArray() << true;
    QTest::newRow("keychain readable") << true << QByteArray(R"({"com.app
user":"d-1"})") << true;
}

void TestCoreServices::unreadableStoredFileIsLoggedOnce()
{
    QFETCH(bool, keychain);
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    const QString name = keychain ? u"keychain.json"_s : u"defaults.json"_s;
    const QString path = dir.filePath(name);
    // Overwrites the store's file with the row's bytes, truncating whatever was there.
    const auto spoil = [&] {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    // What a store opened on the file holds, and a value written through it.
    const auto held = [&] {
        // Each call opens a fresh store on the path and lets it go at once.
        if (keychain)
            return platform::FileSecureStore(path).read(u"com.app"_s, u"user"_s);
        return platform::JsonSettingsStore(path).value(u"k"_s).toString();
    };
    const auto write = [&] {
        if (keychain)
            platform::FileSecureStore(path).write(u"com.app"_s, u"user"_s, u"new"_s);
        else
            platform::JsonSettingsStore(path).setValue(u"k"_s, u"new"_s);
    };
    if (!content.isNull())
        spoil();
    testsupport::RecordingLogger log;

    // The app opens each store once; a second look finds it as it was.
    held();
    held();
    // Two opens of one spoilt file give one line, and a readable or missing file gives none.
    QCOMPARE(log.lines().size(), readable ? 0 : 1);
    if (readable)
        return;
    const QString line = log.lines().first();
    QVERIFY2(line.contains(u"stored file %1 cannot be read"_s.arg(name)), qPrintable(line));
    // The line names the file but carries neither its bytes nor the temporary directory's path.
    QVERIFY2(!line.contains(u"SECRET"_s) && !line.contains(dir.path()), qPrintable(line));

    // Replaced by the next write, which reads back; spoilt again, it is news.
    write();
    QCOMPARE(held(), u"new"_s);
    // The repairing write and the good read add no line.
    QCOMPARE(log.lines().size(), 1);
    spoil();
    QVERIFY(held().isEmpty());
    // A fresh spoiling after the repair is logged again, raising the count to 2.
    QCOMPARE(log.lines().size(), 2);
}

void TestCoreServices::latestRequestDropsEarlierAnswers_data()
{
    // Steps: "s" starts a request (numbered from 0), "aN" answers request N
    // the way the request catalogue does (only to a receiver that lives),
    // "qN" queues that answer on the event loop, "e" runs the event loop,
    // "c" cancels, "o" deletes the owner.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("seen");

    QTest::newRow("one request") << QStringList{u"s"_s, u"a0"_s} << QList<int>{0};
    // Request 0 is superseded once request 1 starts, so its answer is dropped whenever it arrives.
    QTest::newRow("older answer after the newer request")
        << QStringList{u"s"_s, u"s"_s, u"a0"_s, u"a1"_s} << QList<int>{1};
    QTest::newRow("older answer last")
        << QStringList{u"s"_s, u"s"_s, u"a1"_s, u"a0"_s} << QList<int>{1};
    // Qt discards a queued call whose context object has been deleted, so dropping the
    // already-queued answer requires receiver 0 to be gone before "e" runs the loop.
    QTest::newRow("older answer already queued")
        << QStringList{u"s"_s, u"q0"_s, u"s"_s, u"q1"_s, u"e"_s} << QList<int>{1};
    QTest::newRow("answered before the next")
        << QStringList{u"s"_s, u"a0"_s, u"s"_s, u"a1"_s} << QList<int>{0, 1};
    QTest::newRow("cancelled") << QStringList{u"s"_s, u"c"_s, u"a0"_s} << QList<int>{};
    // Deleting the owner takes the live receiver with it, so the later answer finds a null
    // pointer.
    QTest::newRow("owner gone") << QStringList{u"s"_s, u"o"_s, u"a0"_s} << QList<int>{};
    // A request started after a cancel is answered normally.
    QTest::newRow("after a cancel")
        << QStringList{u"s"_s, u"c"_s, u"s"_s, u"a0"_s, u"a1"_s} << QList<int>{1};
}

void TestCoreServices::latestRequestDropsEarlierAnswers()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, seen);

    auto owner = std::make_unique<QObject>();
    platform::LatestRequest latest;
    QList<QPointer<QObject>> out;
    QList<int> answered;
    for (const QString &step : steps) {
        const int n = step.mid(1).toInt();
        switch (step.at(0).toLatin1()) {
        case 's':
            // next(owner) returns the receiver for the new request, and current() must then report
            // that same object. The QPointer records whether each receiver still lives.
            out.append(latest.next(owner.get()));
            QCOMPARE(latest.current(), out.constLast().data());
            break;
        case 'a':
            // A direct answer counts only when its receiver still exists.
            if (out.at(n))
                answered.append(n);
            break;
        case 'q':
            QMetaObject::invokeMethod(
                out.at(n), [&answered, n] { answered.append(n); }, Qt::QueuedConnection);
            break;
        case 'e':
            QCoreApplication::processEvents();
            break;
        case 'c':
            latest.cancel();
            QVERIFY(!latest.current());
            break;
        case 'o':
            owner.reset();
            break;
        }
    }
    // Runs any answers still queued so that each is either counted or dropped before the
    // comparison.
    QCoreApplication::processEvents();
    QCOMPARE(answered, seen);
}

void TestCoreServices::callRunsOnlyWhileItsContextLives_data()
{
    QTest::addColumn<bool>("contextGone");
    QTest::addColumn<int>("calls");

    QTest::newRow("context lives") << false << 1;
    QTest::newRow("context gone") << true << 0;
}

void TestCoreServices::callRunsOnlyWhileItsContextLives()
{
    QFETCH(bool, contextGone);
    QFETCH(int, calls);

    auto *context = new QObject;
    int ran = 0;
    // The wrapper takes the context as a raw pointer and is tested for running at most once, and
    // only while the context lives.
    const auto call = platform::whileAlive(context, [&ran] { ++ran; });
    if (contextGone)
        delete context;
    call();
    // Once: a second answer to the same request does nothing.
    call();
    QCOMPARE(ran, calls);
    // In the live row the test still owns the context and frees it here.
    if (!contextGone)
        delete context;
}

void TestCoreServices::whileAliveHandsTheAnswerOnOnce_data()
{
    // Steps: "a<n>" answers n through the success handler, "f<n>" through a
    // copy held by the failure handler, "d" deletes the context.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("seen");

    QTest::newRow("context lives: the answer is handed on")
        << QStringList{u"a1"_s} << QStringList{u"1"_s};
    QTest::newRow("context gone: the answer is dropped")
        << QStringList{u"d"_s, u"a1"_s} << QStringList{};
    // f1 answers first through the copy, then a2 and f3 are dropped. The once rule therefore holds
    // across copies of the wrapper, not per copy.
    QTest::newRow("a second answer, through a copy, is dropped")
        << QStringList{u"f1"_s, u"a2"_s, u"f3"_s} << QStringList{u"1"_s};
    // Deleting the context after the answer leaves "1" in place, and the later f2 is dropped.
    QTest::newRow("context going after the answer takes nothing back")
        << QStringList{u"a1"_s, u"d"_s, u"f2"_s} << QStringList{u"1"_s};
}

void TestCoreServices::whileAliveHandsTheAnswerOnOnce()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, seen);

    auto context = std::make_unique<QObject>();
    QStringList handed;
    const std::function<void(const QString &)> succeeded =
        platform::whileAlive(context.get(), [&handed](const QString &answer) { handed << answer; });
    // Copying the std::function copies the wrapper, and the rows expect both copies to share one
    // answered state.
    const std::function<void(const QString &)> failed = succeeded;
    for (const QString &step : steps) {
        if (step == u"d"_s)
            context.reset();
        else
            (step.startsWith(u'a') ? succeeded : failed)(step.mid(1));
    }
    QCOMPARE(handed, seen);
}

QTEST_GUILESS_MAIN(TestCoreServices)
#include "tst_core_services.moc"
