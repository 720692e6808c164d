// The yardstick: a bare Qt window of the app's size, nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(375, 667);
    window.setAutoFillBackground(true);
    window.show();
    return app.exec();
}
