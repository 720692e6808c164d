#include "Images.h"

#include <QtTest>

// Every picture the screens ask for by name is in the app, at the size in
// points its place on screen is laid out for.
class TestAppImages : public QObject
{
    Q_OBJECT

private slots:
    void init() { ui::Images::reset(); }
    void everyNamedPictureIsThere_data();
    void everyNamedPictureIsThere();
};

void TestAppImages::everyNamedPictureIsThere_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSizeF>("size");
    // The other state of the same button or animation: as large, and
    // not the same picture, or pressing it would show nothing.
    QTest::addColumn<QString>("sibling");

    const auto row = [](const QString &name, QSizeF size, const QString &sibling = {}) {
        QTest::newRow(qPrintable(name)) << name << size << sibling;
    };

    // Sign-in.
    row("KM_Login_bg", QSizeF()); // stretched over the screen: any size
    row("KeMo_Icon_head", QSizeF(50, 50));
    // Bars, HUD and rows.
    row("KM_Navbar_back_normal", QSizeF(12, 22));
    row("KM_Navbar_set_normal", QSizeF(22, 22));
    row("icon_hud_success", QSizeF(37, 37), "icon_hud_failed");
    row("KM_Cell_Indicator", QSizeF(8, 15));
    // Main screen: the turning scan disc, its quick buttons and the menu.
    row("KM_Main_Scan_Normal", QSizeF(188, 188), "KM_Main_Scan_High");
    row("icon_homepage_increase_pressed", QSizeF(16, 16));
    row("icon_homepage_call_normal", QSizeF(16, 16));
    row("icon_homepage_scanning_pressed", QSizeF(16, 16));
    row("KM_Main_MyCustomer_Normal", QSizeF(44, 44), "KM_Main_MyCustomer_High");
    row("KM_Main_VisitRecord_Normal", QSizeF(44, 44), "KM_Main_VisitRecord_Hign");
    row("KM_main_bus_normal", QSizeF(44, 44), "KM_main_bus_highlight");
    row("icon_homepage_sweep_normal", QSizeF(44, 44), "icon_homepage_sweep_press");
    row("icon_homepage_gift_normal", QSizeF(44, 44), "icon_homepage_gift_pressed");
    row("icon_scan_turntocash_normal", QSizeF(44, 44), "icon_scan_turntocash_selected");
    // Gate chooser.
    row("btn_circle_close", QSizeF(30, 30), "btn_circle_close_pre");
    // List placeholders: the view sizes itself by the still picture, so the
    // failure picture and every loading frame match it.
    row("zr_Indicator_Success", QSizeF(60, 60), "zr_Indicator_Fail");
    for (int n = 1; n <= 6; ++n)
        row(QStringLiteral("zr_Indicator_Loading_%1").arg(n), QSizeF(60, 60),
            QStringLiteral("zr_Indicator_Loading_%1").arg(n % 6 + 1));
}

void TestAppImages::everyNamedPictureIsThere()
{
    QFETCH(QString, name);
    QFETCH(QSizeF, size);
    QFETCH(QString, sibling);

    const QImage image = ui::Images::named(name);
    QVERIFY2(!image.isNull(), qPrintable(name));
    if (size.isValid())
        QCOMPARE(image.deviceIndependentSize(), size);
    if (sibling.isEmpty())
        return;
    const QImage other = ui::Images::named(sibling);
    QVERIFY2(!other.isNull(), qPrintable(sibling));
    QCOMPARE(other.deviceIndependentSize(), size);
    QVERIFY2(other.convertToFormat(QImage::Format_ARGB32) !=
                 image.convertToFormat(QImage::Format_ARGB32),
             qPrintable(sibling + QStringLiteral(" looks the same")));
}

QTEST_MAIN(TestAppImages)
#include "tst_app_images.moc"
