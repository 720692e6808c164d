#include "AppNetwork.h"

#include "IDNetWorking.h"
#include "KMRequestContext.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>

namespace {

const char kChildFlag[] = "--request-then-quit";

// What the app does around one ERP call: the network made the way main()
// makes it, a request that fails (nothing listens on the discard port), then
// the quit, the network going and the application going.
int requestThenQuit(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppNetwork network;
    IDNetWorking::setTimeoutMs(5000);
    IDNetWorking::postWithUrl(
        KMRequestContext::erp(QStringLiteral("https://127.0.0.1:9/kmapi/login")), false, {}, {},
        [&app](const IDNetWorkingError &) {
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        });
    return app.exec();
}

} // namespace

// Quitting after the network was used leaves no warning behind.
class TestAppQuit : public QObject
{
    Q_OBJECT

private slots:
    void quitsWithoutWarnings();
};

void TestAppQuit::quitsWithoutWarnings()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
    QVERIFY(child.waitForFinished(20000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(!errors.contains(QLatin1String("QObject::")), qPrintable(errors));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return requestThenQuit(argc, argv);
    QApplication app(argc, argv);
    TestAppQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_quit.moc"
