// The yardstick: a bare Qt window of the app's size and nothing else,
// printing its resident memory (kB) once it has been shown for a moment.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(375, 667);
    window.setAutoFillBackground(true);
    window.show();
    QEventLoop loop;
    QTimer::singleShot(1500, &loop, &QEventLoop::quit);
    loop.exec();
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            std::printf("%ld\n", line.mid(6).trimmed().split(' ').value(0).toLong());
    return 0;
}
