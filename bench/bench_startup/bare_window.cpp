// The yardstick: a bare Qt window of the app's size, nothing else; with
// --text, the same window showing one line of Chinese, which is what every
// screen of the app pays for at least (font configuration, the CJK font).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(375, 667);
    window.setAutoFillBackground(true);
    if (app.arguments().contains(QStringLiteral("--text")))
        new QLabel(QStringLiteral("索凡可莫 票票送达"), &window);
    window.show();
    return app.exec();
}
