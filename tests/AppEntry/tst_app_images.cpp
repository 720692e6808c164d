#include "Images.h"

#include <QtTest>

using namespace Qt::StringLiterals;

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
    row(u"KM_Login_bg"_s, QSizeF()); // stretched over the screen: any size
    row(u"KeMo_Icon_head"_s, QSizeF(50, 50));
    // Bars, HUD and rows.
    row(u"KM_Navbar_back_normal"_s, QSizeF(12, 22));
    row(u"KM_Navbar_set_normal"_s, QSizeF(22, 22));
    row(u"icon_hud_success"_s, QSizeF(37, 37), u"icon_hud_failed"_s);
    row(u"KM_Cell_Indicator"_s, QSizeF(8, 15));
    // Main screen: the turning scan disc, its quick buttons and the menu.
    row(u"KM_Main_Scan_Normal"_s, QSizeF(188, 188), u"KM_Main_Scan_High"_s);
    row(u"icon_homepage_increase_pressed"_s, QSizeF(16, 16));
    row(u"icon_homepage_call_normal"_s, QSizeF(16, 16));
    row(u"icon_homepage_scanning_pressed"_s, QSizeF(16, 16));
    // Virtual call: the handset on the call button.
    row(u"icon_dialing_call_normal"_s, QSizeF(24, 24));
    // Follow-up calls: the handset on the round call button.
    row(u"icon_common_phoneCall"_s, QSizeF(20, 20));
    // Deposit: the pay party's mark over the QR code.
    row(u"KM_PayCoe_ZFB"_s, QSizeF(40, 40), u"KM_PayCoe_WX"_s);
    // Renovation progress: the stage's tick mark.
    row(u"KM_radio"_s, QSizeF(10, 10), u"KM_radio_selected"_s);
    // Map chooser: the pin and the relocate button.
    row(u"KM_LocChoose_mark"_s, QSizeF(20, 28));
    row(u"KM_locChoose_reloc"_s, QSizeF(50, 50), u"KM_locChoose_reloc_high"_s);
    // Bus pick-ups: the call button on an owner's card.
    row(u"icon_call"_s, QSizeF(22, 22));
    row(u"KM_Main_MyCustomer_Normal"_s, QSizeF(44, 44), u"KM_Main_MyCustomer_High"_s);
    row(u"KM_Main_VisitRecord_Normal"_s, QSizeF(44, 44), u"KM_Main_VisitRecord_Hign"_s);
    row(u"KM_main_bus_normal"_s, QSizeF(44, 44), u"KM_main_bus_highlight"_s);
    row(u"icon_homepage_sweep_normal"_s, QSizeF(44, 44), u"icon_homepage_sweep_press"_s);
    row(u"icon_homepage_gift_normal"_s, QSizeF(44, 44), u"icon_homepage_gift_pressed"_s);
    row(u"icon_scan_turntocash_normal"_s, QSizeF(44, 44), u"icon_scan_turntocash_selected"_s);
    // Gate chooser.
    row(u"btn_circle_close"_s, QSizeF(30, 30), u"btn_circle_close_pre"_s);
    // List placeholders: the view sizes itself by the still picture, so the
    // failure picture and every loading frame match it.
    row(u"zr_Indicator_Success"_s, QSizeF(60, 60), u"zr_Indicator_Fail"_s);
    for (int n = 1; n <= 6; ++n)
        row(QStringLiteral("zr_Indicator_Loading_%1").arg(n), QSizeF(60, 60),
            QStringLiteral("zr_Indicator_Loading_%1").arg(n % 6 + 1));
    // Check result: state banner and its signs, gift banner,
    // name-row badges, price tag, history box, the check alert and the
    // form's picker arrow.
    row(u"KM_CT_TopState_Success"_s, QSizeF(375, 62), u"KM_CT_TopState_Error"_s);
    row(u"KM_CT_TopState_Warning"_s, QSizeF(375, 62), u"KM_CT_TopState_Success"_s);
    for (const QString &tip :
         {u"Success"_s, u"Student"_s, u"Warning"_s, u"Businesse"_s, u"Black"_s, u"Error"_s})
        row(u"KM_CT_TopTip_"_s + tip, QSizeF(216, 56));
    row(u"KM_CT_TicketBg"_s, QSizeF(345, 66));
    row(u"KM_CT_Ticket_Shopping"_s, QSizeF(36, 18), u"KM_CT_Ticket_Widding"_s);
    for (int n = 1; n <= 3; ++n)
        row(QStringLiteral("icon_refund_tips%1").arg(n), QSizeF(56, 20),
            QStringLiteral("icon_refund_tips%1").arg(n % 3 + 1));
    row(u"KM_CT_TicketPriceBg"_s, QSizeF(90, 26));
    row(u"KM_CT_RecordTopImage"_s, QSizeF(16, 16));
    row(u"KM_CT_AlertView_Cancel"_s, QSizeF(40, 40));
    row(u"KM_CT_AlertView_ErrorHelp"_s, QSizeF(256, 103), u"KM_CT_AlertView_TicketHead"_s);
    row(u"KM_MyCustomer_Arrow_Normal"_s, QSizeF(16, 16), u"KM_MyCustomer_Arrow_High"_s);
    // Scan screen: the viewfinder's line, as wide as the crop on a 375-point
    // screen, and the bottom bar's torch.
    row(u"Scanner_line"_s, QSizeF(245, 4));
    row(u"Sanner_Open"_s, QSizeF(40, 40));
    // The gift mode's phone button beside it.
    row(u"icon_homepage_phone_pressed"_s, QSizeF(40, 40));
    // Gift list: a row's picture until the gift's own has come, as large as
    // the picture's place; the phone card's close button, like the list's.
    row(u"KM_Gift_Placeholder"_s, QSizeF(60, 60));
    row(u"btn_circle_close_gray"_s, QSizeF(30, 30), u"btn_circle_close"_s);
    // Turn-to-cash records: the activity bar's arrow, open and closed, and
    // the menu's check mark.
    row(u"icon_drop_down"_s, QSizeF(7, 5), u"icon_pull_up"_s);
    row(u"icon_turntocash_check_normal"_s, QSizeF(15, 10));
    // New-owner form: the ticket row's scan button and the address row's pin.
    row(u"KM_MyCustomer_scan"_s, QSizeF(22, 22), u"KM_MyCustomer_scan_hign"_s);
    row(u"KM_MyCustomer_location"_s, QSizeF(22, 22), u"KM_MyCustomer_location_hign"_s);
    // Follow-ups: a colleague row's delete button.
    row(u"icon_common_delete"_s, QSizeF(20, 20));
    // My owners: the bar's add item, the ticket row's scan button, the
    // activity row's search button, and whether the owner has started the
    // owner app.
    row(u"KM_Navbar_add_normal"_s, QSizeF(22, 22));
    row(u"KM_MyCustomer_Search_Normal"_s, QSizeF(28, 28), u"KM_MyCustomer_Search_High"_s);
    row(u"icon_owner_start"_s, QSizeF(16, 16), u"icon_owner_unstart"_s);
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
