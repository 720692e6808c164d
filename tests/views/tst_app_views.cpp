/*
 * Qt Test cases for the hex colour parser, the HUD helpers and the shared view extensions. Each
 * case builds a fresh UiHarness, whose advance call moves time forward in milliseconds. HUD cases
 * add a root-layer screen, show HUDs through the sv_ helpers, and use currentHUD to check which
 * HUD is shown, its mode and when it disappears. Data-driven cases pair a _data function, which
 * fills rows, with a body that fetches them.
 */
#include "UIColor+QLKit.h"
#include "UIView+KMHUD.h"
#include "UIView+QLKit.h"
#include "UIView+ZRPlaceholderView.h"

#include "Animation.h"
#include "Font.h"
#include "Images.h"
#include "TableView.h"
#include "UiHarness.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

// HUD calls, colour texts and the view extensions every screen uses.
class TestAppViews : public QObject
{
    Q_OBJECT

private slots:
    void colourTexts_data();
    void colourTexts();
    void invalidColourTexts_data();
    void invalidColourTexts();
    void colourFromNumberAndRandom();
    void errorTurnsTheSpinnerIntoAToast();
    void activityStopsTheToastCountdown();
    void laterToastShowsForItsOwnDuration();
    void zeroDurationStaysUntilHidden();
    void hideReportsWhetherThereWasOne();
    void hudOnTheWindowLiesAboveOverlays();
    void hudLiesAboveTheEmptyStateOverlay_data();
    void hudLiesAboveTheEmptyStateOverlay();
    void hudImagesExist();
    void lineCornerTapAndShake();
    void highlightedText();
};

// Rows cover the 3, 4, 6 and 8 digit forms. The ##ffffff and BF#153D rows expect extra or embedded
// # signs to be dropped before the digits are counted.
void TestAppViews::colourTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("#fff") << "#fff" << QColor(255, 255, 255, 255);
    QTest::newRow("fff") << "fff" << QColor(255, 255, 255, 255);
    QTest::newRow("FFF") << "FFF" << QColor(255, 255, 255, 255);
    // A 4-digit text is read as ARGB with each digit doubled. So 8F00 gives alpha 0x88, red 0xFF
    // and zero green and blue.
    QTest::newRow("ARGB") << "8F00" << QColor(255, 0, 0, 0x88);
    QTest::newRow("#80FF0000: red at 128") << "#80FF0000" << QColor(255, 0, 0, 128);
    QTest::newRow("##ffffff") << "##ffffff" << QColor(255, 255, 255, 255);
    QTest::newRow("# inside") << "BF#153D" << QColor(0xBF, 0x15, 0x3D, 255);
    QTest::newRow("brand red") << "BF153D" << QColor(0xBF, 0x15, 0x3D, 255);
    QTest::newRow("lower case") << "eaeaea" << QColor(0xEA, 0xEA, 0xEA, 255);
}

void TestAppViews::colourTexts()
{
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    // Compares packed rgba values, so alpha must match as well as the colour channels.
    QCOMPARE(colorWithHexString(text).rgba(), colour.rgba());
}

// Digit counts other than 3, 4, 6 or 8 must throw, and so must texts left with no digits once the
// # signs are removed.
void TestAppViews::invalidColourTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("12345") << "12345";
    QTest::newRow("#12345") << "#12345";
    QTest::newRow("empty") << "";
    QTest::newRow("null") << QString();
    QTest::newRow("only #") << "###";
    QTest::newRow("9 digits") << "123456789";
}

void TestAppViews::invalidColourTexts()
{
    QFETCH(QString, text);
    // Reaching QFAIL means the text was accepted. An exception of any other type escapes the catch
    // and also fails the case.
    try {
        colorWithHexString(text);
        QFAIL("no exception");
    } catch (const KMInvalidColorException &error) {
        QCOMPARE(error.name(), QStringLiteral("无效的颜色值"));
        // The reason embeds the input text through arg, so the empty and null rows both expect an
        // empty slot in the message.
        QCOMPARE(error.reason(),
                 QStringLiteral("颜色值%1是无效的. 正确的格式是#RBG、#ARGB、#RRGGBB或#AARRGGBB")
                     .arg(text));
    }
}

void TestAppViews::colourFromNumberAndRandom()
{
    // An alpha of 0.5 is 127.5 on the 0–255 scale, and the expected value of 128 shows it is
    // rounded up.
    QCOMPARE(colorWithHex(0xBF153D, 0.5).rgba(), QColor(0xBF, 0x15, 0x3D, 128).rgba());
    // A one-digit component covers the full range, so F gives 1.0, while the two-digit 80 gives
    // 128/255.
    QCOMPARE(colorComponentFrom(QStringLiteral("F"), 0, 1), 1.0);
    QCOMPARE(colorComponentFrom(QStringLiteral("80"), 0, 2), 128 / 255.0);
    // Random colours must be opaque, with every channel below 255. Taking 200 draws makes an
    // out-of-range channel likely to appear.
    for (int i = 0; i < 200; ++i) {
        const QColor c = randomColor();
        QCOMPARE(c.alpha(), 255);
        QVERIFY(c.red() < 255 && c.green() < 255 && c.blue() < 255);
    }
}

void TestAppViews::errorTurnsTheSpinnerIntoAToast()
{
    UiHarness ui;
    auto *screen = new ui::View(QRectF(0, 0, 375, 667));
    ui.window()->addSubview(screen, ui::Window::Layer::Root);
    // The error reuses the existing spinner instead of adding a HUD. The case checks this through
    // the identical pointer and a count of exactly one HUD child.
    KMHUDView *spinner = sv_showActivityMessage(screen, QStringLiteral("正在请求，请稍后"));
    QCOMPARE(spinner->mode(), KMHUDView::Mode::Indeterminate);
    int completions = 0;
    sv_showError(screen, QStringLiteral("密码错误"), 1.2, [&] { ++completions; });
    QCOMPARE(currentHUD(screen), spinner);
    QCOMPARE(spinner->mode(), KMHUDView::Mode::CustomView);
    QCOMPARE(spinner->customImageName(), QStringLiteral("icon_hud_failed"));
    QCOMPARE(spinner->detailsText(), QStringLiteral("密码错误"));
    QCOMPARE(spinner->labelText(), QString());
    int huds = 0;
    for (ui::View *child : screen->subviews())
        huds += qobject_cast<KMHUDView *>(child) ? 1 : 0;
    QCOMPARE(huds, 1);
    // The 1.2 s duration is 1200 ms: the HUD is still shown at 1199 ms and gone at 1200 ms, and
    // the completion runs exactly once.
    ui.advance(1199);
    QCOMPARE(currentHUD(screen), spinner);
    ui.advance(1);
    QVERIFY(!currentHUD(screen));
    QCOMPARE(completions, 1);
}

void TestAppViews::activityStopsTheToastCountdown()
{
    UiHarness ui;
    auto *screen = new ui::View(QRectF(0, 0, 375, 667));
    ui.window()->addSubview(screen, ui::Window::Layer::Root);
    int completions = 0;
    sv_showSuccess(screen, QStringLiteral("请求成功"), 1.2, [&] { ++completions; });
    ui.advance(500);
    // A spinner shown 500 ms into a toast takes over the same screen and clears the toast's custom
    // image.
    QPointer<KMHUDView> hud = sv_showActivityMessage(screen, QStringLiteral("正在请求，请稍后"));
    QCOMPARE(hud->mode(), KMHUDView::Mode::Indeterminate);
    QCOMPARE(hud->customImageName(), QString());
    // The spinner stays while its request runs, however long.
    ui.advance(30000);
    QVERIFY(hud);
    QCOMPARE(currentHUD(screen), hud.data());
    // The toast's completion is not run into the activity that replaced it.
    QVERIFY(sv_hideHUD(screen));
    ui.advance(1000);
    QVERIFY(!currentHUD(screen));
    QCOMPARE(completions, 0);
}

void TestAppViews::laterToastShowsForItsOwnDuration()
{
    UiHarness ui;
    auto *screen = new ui::View(QRectF(0, 0, 375, 667));
    ui.window()->addSubview(screen, ui::Window::Layer::Root);
    sv_showError(screen, QStringLiteral("请输入ID号"), 1.2);
    ui.advance(1000);
    // The second error restarts the countdown. At 2199 ms the first toast's 1200 ms has long
    // passed, yet the second text is still shown until 2200 ms.
    sv_showError(screen, QStringLiteral("请输入密码"), 1.2);
    ui.advance(1199);
    QCOMPARE(currentHUD(screen)->detailsText(), QStringLiteral("请输入密码"));
    ui.advance(1);
    QVERIFY(!currentHUD(screen));
}

void TestAppViews::zeroDurationStaysUntilHidden()
{
    UiHarness ui;
    auto *screen = new ui::View(QRectF(0, 0, 375, 667));
    ui.window()->addSubview(screen, ui::Window::Layer::Root);
    // A zero duration starts no countdown. A later message with a duration replaces it and
    // dismisses it on time.
    sv_showMessage(screen, QStringLiteral("保存中"), 0);
    ui.advance(60000);
    QVERIFY(currentHUD(screen));
    QCOMPARE(currentHUD(screen)->mode(), KMHUDView::Mode::Text);
    sv_showMessage(screen, QStringLiteral("已保存"), 1.2);
    ui.advance(1200);
    QVERIFY(!currentHUD(screen));
}

void TestAppViews::hideReportsWhetherThereWasOne()
{
    UiHarness ui;
    auto *screen = new ui::View(QRectF(0, 0, 375, 667));
    ui.window()->addSubview(screen, ui::Window::Layer::Root);
    // sv_hideHUD returns true only when a HUD was shown, so a second hide in a row returns false.
    QVERIFY(!sv_hideHUD(screen));
    sv_showActivity(screen);
    QVERIFY(sv_hideHUD(screen));
    QVERIFY(!sv_hideHUD(screen));
}

void TestAppViews::hudOnTheWindowLiesAboveOverlays()
{
    UiHarness ui;
    auto *overlay = new ui::View(QRectF(0, 0, 375, 667));
    overlay->setTag(201708030);
    ui.window()->addSubview(overlay);
    sv_showSuccess(ui.window(), QStringLiteral("密码已修改，请重新登录"), 1.2);
    // Raising the overlay must not lift it above the HUD. The HUD's Hud stacking band keeps it
    // last among the window's subviews.
    ui.window()->bringSubviewToFront(overlay);
    KMHUDView *hud = currentHUD(ui.window());
    QVERIFY(hud);
    QCOMPARE(hud->stackingBand(), int(ui::Window::Layer::Hud));
    QCOMPARE(ui.window()->subviews().last(), hud);
    // Text from outside stays plain.
    sv_showError(ui.window(), QStringLiteral("<b>失败</b>"), 1.2);
    QCOMPARE(hud->detailsText(), QStringLiteral("<b>失败</b>"));
}

void TestAppViews::hudLiesAboveTheEmptyStateOverlay_data()
{
    QTest::addColumn<bool>("onList");
    QTest::addColumn<bool>("overlayFirst");
    // Rows cross a plain view with a table view, and the placeholder shown before the error with
    // the placeholder shown after it.
    QTest::newRow("screen covered, then an error") << false << true;
    QTest::newRow("error, then the screen covered") << false << false;
    QTest::newRow("list covered, then an error") << true << true;
    QTest::newRow("error, then the list covered") << true << false;
}

void TestAppViews::hudLiesAboveTheEmptyStateOverlay()
{
    QFETCH(bool, onList);
    QFETCH(bool, overlayFirst);
    UiHarness ui;
    ui::View *screen = onList ? new ui::TableView : new ui::View;
    screen->setFrame(ui.window()->bounds());
    ui.window()->addSubview(screen, ui::Window::Layer::Root);
    const auto cover = [screen] {
        zr_showPlaceholderViewWithType(screen, ZRPlaceholderType::ZRPlaceholderTypeLoading,
                                       u"加载中"_s, {});
    };
    if (overlayFirst)
        cover();
    sv_showError(screen, u"请求超时，请稍后重试"_s, 1.2);
    if (!overlayFirst)
        cover();
    settle();
    QVERIFY(zr_placeholderContainer(screen));
    KMHUDView *hud = currentHUD(screen);
    QVERIFY(hud);
    QVERIFY(showsAtScreenCentre(hud));
    // 1500 ms outlasts the 1.2 s toast, so only the placeholder should remain, still centred on
    // screen.
    ui.advance(1500);
    QVERIFY(!currentHUD(screen));
    QVERIFY(showsAtScreenCentre(zr_placeholderContainer(screen)));
}

void TestAppViews::hudImagesExist()
{
    // Both HUD icons must load and measure 37 by 37 in device-independent units.
    for (const char *name : {"icon_hud_success", "icon_hud_failed"}) {
        const QImage image = ui::Images::named(QLatin1String(name));
        QVERIFY2(!image.isNull(), name);
        QCOMPARE(image.deviceIndependentSize(), QSizeF(37, 37));
    }
}

void TestAppViews::lineCornerTapAndShake()
{
    UiHarness ui;
    // The returned line has no parent, so the case deletes it itself.
    ui::View *line = initLineViewWithFrame(QRectF(0, 42, 327, 0.5));
    QCOMPARE(line->frame(), QRectF(0, 42, 327, 0.5));
    QCOMPARE(line->backgroundColor().rgba(), qRgb(0xDE, 0xDF, 0xE1));
    delete line;

    auto *box = new ui::View(QRectF(10, 10, 100, 40));
    ui.window()->addSubview(box, ui::Window::Layer::Root);
    addCornerWithCornerRadius(box, 5, Qt::lightGray);
    QVERIFY(box->clipsToBounds());
    QCOMPARE(box->cornerRadius(), 5.0);
    QCOMPARE(box->borderWidth(), 0.5);
    QCOMPARE(box->borderColor(), QColor(Qt::lightGray));

    QStringList taps;
    // km_tapHandle turns interaction back on. A second call replaces the first handler instead of
    // adding to it, so one tap records only second.
    box->setUserInteractionEnabled(false);
    km_tapHandle(box, [&] { taps << u"first"_s; });
    QVERIFY(box->isUserInteractionEnabled());
    km_tapHandle(box, [&] { taps << u"second"_s; });
    QVERIFY(tap(box));
    QCOMPARE(taps, QStringList{u"second"_s});

    // Animation is switched on only for the shake and switched off again at the end of the case.
    ui::Animation::setEnabled(true);
    km_shakeView(box);
    QList<qreal> seen;
    // Sixteen 16 ms steps, 256 ms in all, sample the horizontal offset. The shake must reach both
    // -4 and 4 and end at the identity transform.
    for (int i = 0; i < 16; ++i) {
        ui.advance(16);
        seen << box->transform().dx();
    }
    QVERIFY(seen.contains(-4));
    QVERIFY(seen.contains(4));
    QCOMPARE(box->transform(), QTransform());
    ui::Animation::setEnabled(false);
}

void TestAppViews::highlightedText()
{
    // Null and empty strings both yield no attributed text.
    QVERIFY(!attributedStringWithString(QString(), 14, Qt::black, Qt::red, 0, 1));
    QVERIFY(!attributedStringWithString(QStringLiteral(""), 14, Qt::black, Qt::red, 0, 1));
    const auto text =
        attributedStringWithString(QStringLiteral("共3张票"), 14, Qt::black, Qt::red, 1, 1);
    QVERIFY(text);
    ui::Label label;
    text->applyTo(&label);
    QCOMPARE(label.text(), QStringLiteral("共3张票"));
    QCOMPARE(label.highlightStart(), 1);
    QCOMPARE(label.highlightLength(), 1);
    QCOMPARE(label.highlightColor(), QColor(Qt::red));
    QCOMPARE(label.textColor(), QColor(Qt::black));
    // The font must match the system font at size 14.
    QCOMPARE(label.font().pointSizeF(), ui::systemFont(14).pointSizeF());
}

QTEST_MAIN(TestAppViews)
#include "tst_app_views.moc"
