/*
 * Tests the ticket-check alert view: the gift list it builds from split names, its text alert, its
 * card layout for a screen size, and its removal. Each test builds it full-screen through
 * makeAlert, shows it, and lets the test world's clock run the layout and animations before
 * checking views, callbacks and rendered pixels. Button taps run their callback while the alert is
 * still on the window, then a fade-out removes and deletes it. cleanup turns animations off and
 * resets the screen size after each test, since some tests change both.
 */
#include "AppTestWorld.h"

#include "KMCheckTicketAlertView.h"

#include "Animation.h"
#include "Button.h"
#include "ImageView.h"
#include "Label.h"
#include "Screen.h"
#include "TextView.h"
#include "Window.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {

KMCheckTicketAlertView *makeAlert(KMCheckTicketAlertContentType type)
{
    // The alert always covers the whole current screen.
    return new KMCheckTicketAlertView(QRectF(QPointF(), ui::Screen::size()), type);
}

QStringList rowTexts(ui::TableView *table)
{
    QStringList texts;
    // Reads every row of section 0; a row whose cell is not a gift cell shows as a placeholder, so
    // it fails the comparison visibly.
    for (int row = 0; row < table->numberOfRows(0); ++row) {
        auto *cell = qobject_cast<KMCTAlertGiftCell *>(table->cellForRow({0, row}));
        texts << (cell ? cell->titleLabel()->text() : u"<no cell>"_s);
    }
    return texts;
}

} // namespace

class TestCheckAlert : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test: one test enables animations and another sets the screen size, and
    // neither may leak into the next.
    void cleanup()
    {
        ui::Animation::setEnabled(false);
        ui::Screen::reset();
    }
    void giftNames_data();
    void giftNames();
    void buttonRunsItsBlockThenFadesOut_data();
    void buttonRunsItsBlockThenFadesOut();
    void textAlertShowsLaterTextsAndCannotBeEdited();
    void cardIsCentredAboveTheMiddle_data();
    void cardIsCentredAboveTheMiddle();
    void signingOutRemovesIt();
};

void TestCheckAlert::giftNames_data()
{
    QTest::addColumn<QString>("giftNameStr");
    QTest::addColumn<QStringList>("rows");
    // Splitting "x;y;;z;" gives x, y, an empty piece, z and an empty piece; the empty ones give no
    // row.
    QTest::newRow("empty piece and trailing separator")
        << u"x;y;;z;"_s << QStringList{u"x"_s, u"y"_s, u"z"_s};
    // A null string splits into one empty piece, which yields no rows.
    QTest::newRow("missing") << QString() << QStringList();
    QTest::newRow("separators only") << u";;"_s << QStringList();
    // A name of one space is kept.
    QTest::newRow("blank name kept") << u"电饭煲; ;"_s << QStringList{u"电饭煲"_s, u" "_s};
}

void TestCheckAlert::giftNames()
{
    QFETCH(QString, giftNameStr);
    QFETCH(QStringList, rows);
    AppTestWorld world;
    auto *alert = makeAlert(KMCheckTicketAlertContentType::KMCheckTicketAlertContentTypeGiftList);
    // Names given before showing and a second list replacing the first.
    alert->configAlertTableDataList({u"旧礼品"_s});
    // The second list must replace the first, given before the alert shows.
    alert->configAlertTableDataList(giftNameStr.split(u';'));
    alert->showAlertView();
    settle();

    QCOMPARE(alert->dataSource(), rows);
    QCOMPARE(rowTexts(alert->mTableView()), rows);
    QCOMPARE(alert->mTopImageView()->imageName(), u"KM_CT_AlertView_TicketHead"_s);
    // The gift-list alert has no title label.
    QVERIFY(!alert->mTitleLabel());
}

void TestCheckAlert::buttonRunsItsBlockThenFadesOut_data()
{
    QTest::addColumn<bool>("done");
    QTest::newRow("确定") << true;
    QTest::newRow("close") << false;
}

void TestCheckAlert::buttonRunsItsBlockThenFadesOut()
{
    QFETCH(bool, done);
    AppTestWorld world;
    ui::Animation::setEnabled(true);
    ui::Window *window = world.ui.window();
    // A QPointer, so it turns null when the alert is deleted at the end of its fade-out.
    QPointer<KMCheckTicketAlertView> alert =
        makeAlert(KMCheckTicketAlertContentType::KMCheckTicketAlertContentTypeText);
    QStringList events;
    connect(alert, &KMCheckTicketAlertView::didAlertViewDoneBlock, this,
            [&] { events << u"done on window %1"_s.arg(alert->superview() == window); });
    connect(alert, &KMCheckTicketAlertView::didAlertViewCancelBlock, this,
            [&] { events << u"cancel on window %1"_s.arg(alert->superview() == window); });
    alert->showAlertView();
    QCOMPARE(alert->superview(), window);
    QCOMPARE(alert->alpha(), 0.0);
    // Animation frames come every 16 ms: the 0.3 s fade ends with the frame at 304 ms.
    world.advance(320);
    QCOMPARE(alert->alpha(), 1.0);
    QCOMPARE(alert->mContentView()->alpha(), 1.0);

    ui::Button *button = done ? alert->doneBtn() : alert->cancelBtn();
    QVERIFY(tap(button));
    QCOMPARE(events, QStringList{done ? u"done on window 1"_s : u"cancel on window 1"_s});
    // A second tap while it fades out runs nothing more.
    world.advance(100);
    QVERIFY(tap(button));
    QCOMPARE(events.size(), 1);
    // At 280 ms after the tap the alert is still on the window and partly visible; at 320 ms, past
    // the 304 ms frame, it is gone.
    world.advance(180);
    QCOMPARE(alert->superview(), window);
    QVERIFY(alert->alpha() > 0);
    world.advance(40);
    QVERIFY(alert.isNull());
    // The overlay view with this tag is removed from the window as well.
    QVERIFY(!findByTag(KMOverlayViewTag, window));
}

void TestCheckAlert::textAlertShowsLaterTextsAndCannotBeEdited()
{
    AppTestWorld world;
    auto *alert = makeAlert(KMCheckTicketAlertContentType::KMCheckTicketAlertContentTypeText);
    alert->setTitleS(u"疑似问题票原因"_s);
    // Repeated twelve times, so it is longer than the 90-point-high text view; the markup must
    // show as given.
    const QString reason = u"<b>该票</b>已在其他入口使用\n"_s.repeated(12);
    alert->setContentS(reason);
    alert->showAlertView();
    settle();

    QCOMPARE(alert->mTopImageView()->imageName(), u"KM_CT_AlertView_ErrorHelp"_s);
    QCOMPARE(alert->mTitleLabel()->text(), u"疑似问题票原因"_s);
    ui::TextView *text = alert->mTextContentView();
    QCOMPARE(text->text(), reason);
    QCOMPARE(text->frame(), QRectF(10, 158, 236, 90));
    // Typing into the text view is refused and leaves its text unchanged.
    QVERIFY(!typeText(text, u"x"_s));
    QCOMPARE(text->text(), reason);
    QVERIFY(!alert->mTableView());

    // Drawn over the screen: the screen dimmed around the white card.
    const QString path = renderToPng(world.ui.window(), u"text_alert"_s);
    QVERIFY2(!path.isEmpty(), qPrintable(lastError()));
    QImage shot(path);
    shot.setDevicePixelRatio(1);
    // Pixels per point of the render, so positions in points map to pixels of the image.
    const qreal scale = shot.width() / world.ui.window()->frame().width();
    const auto pixel = [&](qreal x, qreal y) {
        return shot.pixelColor(QPointF(x, y).toPoint() * scale);
    };
    const QRectF card = alert->mContentView()->frame();
    // A point inside the card is white; a screen corner is dark, since the screen is dimmed.
    QCOMPARE(pixel(card.left() + 5, card.top() + 240), QColor(Qt::white));
    QVERIFY(pixel(5, 5).lightness() < 128);

    // Texts set while it shows reach the views.
    alert->setTitleS(u"新标题"_s);
    alert->setContentS(u"新原因"_s);
    QCOMPARE(alert->mTitleLabel()->text(), u"新标题"_s);
    QCOMPARE(text->text(), u"新原因"_s);
}

void TestCheckAlert::cardIsCentredAboveTheMiddle_data()
{
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<QPointF>("centre");
    // The centre is 20 points above the screen's middle: 240 - 20 = 220 and 333.5 - 20 = 313.5.
    QTest::newRow("320 x 480") << QSizeF(320, 480) << QPointF(160, 220);
    QTest::newRow("375 x 667") << QSizeF(375, 667) << QPointF(187.5, 313.5);
}

void TestCheckAlert::cardIsCentredAboveTheMiddle()
{
    QFETCH(QSizeF, screen);
    QFETCH(QPointF, centre);
    ui::Screen::setSize(screen);
    // Never shown, so the unique_ptr owns it and deletes it.
    std::unique_ptr<KMCheckTicketAlertView> alert(
        makeAlert(KMCheckTicketAlertContentType::KMCheckTicketAlertContentTypeText));
    QCOMPARE(alert->frame(), QRectF(QPointF(), screen));
    QCOMPARE(alert->mContentView()->center(), centre);
    QCOMPARE(alert->mContentView()->frame().size(), QSizeF(256, 370));
}

// Setting up the login screen detaches the alert or deletes it at once; after the next turn it is
// deleted.
void TestCheckAlert::signingOutRemovesIt()
{
    AppTestWorld world;
    AppDelegate &app = world.launch();
    world.advance();
    QPointer<KMCheckTicketAlertView> alert =
        makeAlert(KMCheckTicketAlertContentType::KMCheckTicketAlertContentTypeGiftList);
    alert->showAlertView();
    QCOMPARE(alert->superview(), app.window());
    QCOMPARE(alert->tag(), 201708030);

    app.setupLoginViewController();
    QVERIFY(!alert || !alert->superview());
    world.advance();
    QVERIFY(alert.isNull());
}

QTEST_MAIN(TestCheckAlert)
#include "tst_views_check_alert.moc"
