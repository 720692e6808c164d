/*
 * Tests the scan overlay ZRScanPreviewView and its scanning line ZRScanningLineAnimation. The
 * geometry helpers (crop, corner marks, the normalized area of interest, the tip, line keyframes)
 * are static and are checked against worked numbers. Real overlays are then rendered over white
 * and single pixels sampled to check the dimming mask, the marks, the border and the tip. The
 * configuration is held through a shared_ptr, and edits to it take effect only after a layout
 * pass. The animation tests turn ui::Animation on, drive the harness clock in milliseconds, and
 * turn it off again before returning.
 */
#include "ZRScanningLineAnimation.h"
#include "ZRScanPreviewView.h"

#include "Animation.h"
#include "UiHarness.h"

#include <QPainter>
#include <QtTest>

using namespace testsupport;

namespace {

// Returns a fresh copy of the defaults each call, so two overlays built from it never share one
// configuration object.
std::shared_ptr<ZRScanPreviewViewConfiguration> configWith(double margin, double ratio,
                                                           double offset = 0)
{
    auto config = ZRScanPreviewViewConfiguration::defaultConfiguration();
    config->scanCropXMargin = margin;
    config->scanCropAspectRatio = ratio;
    config->scanCropCenterYOffset = offset;
    return config;
}

// What a person sees of `view` over a white picture.
QImage renderOverWhite(ui::View *view)
{
    // Lays out first, so a configuration or frame change marked with setNeedsLayout shows in this
    // image.
    view->layoutIfNeeded();
    // The image is sized in points with a device pixel ratio of 1, so pixel coordinates equal
    // point coordinates.
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view->render(&image);
    return image;
}

bool near(qreal a, qreal b)
{
    // An absolute tolerance for the divisions in rectOfInterest, where exact comparisons would
    // fail.
    return qAbs(a - b) < 1e-9;
}

// White under black at 0.6.
bool dimmed(QRgb pixel)
{
    // White under black at alpha 0.6 keeps 255 × 0.4 = 102 per channel. The ±2 allows for
    // rounding, and equal channels rule out any tint.
    return qAbs(qRed(pixel) - 102) <= 2 && qRed(pixel) == qGreen(pixel) &&
           qRed(pixel) == qBlue(pixel);
}

} // namespace

class TestScanOverlay : public QObject
{
    Q_OBJECT

private slots:
    void crop_data();
    void crop();
    void cornerMarks_data();
    void cornerMarks();
    void rectOfInterest_data();
    void rectOfInterest();
    void tipSitsHalfItsHeightBelowTheCrop();
    void maskDimsOnlyOutsideTheCrop();
    void hiddenBorderKeepsTheCornerMarks();
    void emptyTipShowsNone();
    void coversItsSuperview();
    void layoutChangeIsDrawn_data();
    void layoutChangeIsDrawn();
    void drawnAtThePixelsOfTheScreen();
    void lineKeyframes_data();
    void lineKeyframes();
    void lineIsNarrowedToTheCropAndKeepsItsHeight();
    void secondStartRestartsTheOneAnimation();
    void stopTakesTheLineAway();
};

void TestScanOverlay::crop_data()
{
    QTest::addColumn<QSizeF>("bounds");
    QTest::addColumn<double>("margin");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("offset");
    QTest::addColumn<QRectF>("crop");
    // Crop width is the bounds width minus both margins, and its height is width / ratio, centred
    // vertically. Defaults: 375 − 120 = 255, height 255, top (667 − 255) / 2 = 206.
    QTest::newRow("defaults") << QSizeF(375, 667) << 60.0 << 1.0 << 0.0
                              << QRectF(60, 206, 255, 255);
    // 375 − 100 = 275 wide, 275 / (5/3) = 165 high, top (667 − 165) / 2 = 251.
    QTest::newRow("scan screen") << QSizeF(375, 667) << 50.0 << 5.0 / 3 << 0.0
                                 << QRectF(50, 251, 275, 165);
    // A ratio of 0 does not divide. The height becomes the bounds height minus the margin above
    // and below: 667 − 120 = 547, top 60.
    QTest::newRow("ratio 0 keeps the inset height")
        << QSizeF(375, 667) << 60.0 << 0.0 << 0.0 << QRectF(60, 60, 255, 547);
    QTest::newRow("negative offset moves up")
        << QSizeF(375, 667) << 60.0 << 1.0 << -40.0 << QRectF(60, 166, 255, 255);
    // On the taller bounds the top is (812 − 255) / 2 = 278.5, a half point.
    QTest::newRow("tall phone") << QSizeF(375, 812) << 60.0 << 1.0 << 0.0
                                << QRectF(60, 278.5, 255, 255);
}

void TestScanOverlay::crop()
{
    QFETCH(QSizeF, bounds);
    QFETCH(double, margin);
    QFETCH(double, ratio);
    QFETCH(double, offset);
    QFETCH(QRectF, crop);
    // The static formula and an overlay built with the same configuration must agree, through both
    // of its accessors.
    QCOMPARE(ZRScanPreviewView::scanCropRect(bounds, *configWith(margin, ratio, offset)), crop);

    UiHarness harness;
    ZRScanPreviewView overlay(QRectF(QPointF(), bounds), configWith(margin, ratio, offset));
    QCOMPARE(overlay.scanCrop(), crop);
    QCOMPARE(overlay.getScanCropRect(), crop);
}

void TestScanOverlay::cornerMarks_data()
{
    QTest::addColumn<int>("attachment");
    QTest::addColumn<qreal>("outside"); // how far each vertex lies outside its crop corner
    // Attachment moves the mark's vertex outward by a fixed amount: 1.5, 0.5, 0.75 or 0 points for
    // values 0 to 3. Any other value, as -1 shows, acts like 3.
    QTest::newRow("0: outside the border") << 0 << 1.5;
    QTest::newRow("1: just outside the crop") << 1 << 0.5;
    QTest::newRow("2: across the edge") << 2 << 0.75;
    QTest::newRow("3: on the corner") << 3 << 0.0;
    QTest::newRow("other values: on the corner") << -1 << 0.0;
}

void TestScanOverlay::cornerMarks()
{
    QFETCH(int, attachment);
    QFETCH(qreal, outside);
    auto config = ZRScanPreviewViewConfiguration::defaultConfiguration();
    config->angleAttachment = attachment;
    const QRectF crop(60, 206, 255, 255);
    const auto marks = ZRScanPreviewView::cornerMarks(crop, *config);

    // With attachment 0 the top-left vertex is (58.5, 204.5) and its square spans x 58.5 to 78.5.
    const qreal o = outside;
    const QPointF vertices[4] = {
        {60 - o, 206 - o}, {315 + o, 206 - o}, {60 - o, 461 + o}, {315 + o, 461 + o}};
    // Each L fills the 20 x 20 square that reaches inward from its vertex.
    const QRectF squares[4] = {{60 - o, 206 - o, 20, 20},
                               {315 + o - 20, 206 - o, 20, 20},
                               {60 - o, 461 + o - 20, 20, 20},
                               {315 + o - 20, 461 + o - 20, 20, 20}};
    for (int i = 0; i < 4; ++i) {
        const ZRScanCornerMark &mark = marks.at(i);
        QCOMPARE(mark.vertex, vertices[i]);
        QCOMPARE(mark.firstArm.united(mark.secondArm), squares[i]);
        // One arm runs along the horizontal edge, the other along the vertical one.
        const QSizeF a = mark.firstArm.size();
        const QSizeF b = mark.secondArm.size();
        QVERIFY((a == QSizeF(2, 20) && b == QSizeF(20, 2)) ||
                (a == QSizeF(20, 2) && b == QSizeF(2, 20)));
        // The vertex must touch the first arm, either inside it or on its right or bottom edge.
        QVERIFY(mark.firstArm.contains(mark.vertex) || mark.firstArm.right() == mark.vertex.x() ||
                mark.firstArm.bottom() == mark.vertex.y());
    }
}

void TestScanOverlay::rectOfInterest_data()
{
    QTest::addColumn<QSizeF>("bounds");
    QTest::addColumn<QRectF>("crop");
    QTest::addColumn<QRectF>("expected");
    {
        // Wider than 9:16: the frame fills the width and overflows the height.
        const qreal g = 375.0 * 1920 / 1080;
        // The expected result is normalized with the axes swapped: x comes from screen y and y
        // from screen x, against a 1080 × 1920 picture. Here g ≈ 666.67 is the picture height at
        // full width, and (g − 600) / 2 ≈ 33.33 of it lies above the view, so x = (33.33 + 172.5)
        // / 666.67 ≈ 0.309.
        QTest::newRow("fills the width")
            << QSizeF(375, 600) << QRectF(60, 172.5, 255, 255)
            << QRectF(((g - 600) / 2 + 172.5) / g, 60.0 / 375, 255 / g, 255.0 / 375);
    }
    {
        // 667 / 375 is a hair above 16:9, so the 4.7-inch phone fills the height.
        const qreal h = 667.0 * 1080 / 1920;
        // 1080/1920 = 0.5625 is below 375/667 ≈ 0.5622? No: 375/667 ≈ 0.5622 is under 0.5625, so
        // the picture fills the height. Its width h ≈ 375.19 overflows the view by only about 0.09
        // on each side.
        QTest::newRow("375 x 667 fills the height")
            << QSizeF(375, 667) << QRectF(60, 206, 255, 255)
            << QRectF(206.0 / 667, ((h - 375) / 2 + 60) / h, 255.0 / 667, 255 / h);
    }
    {
        const qreal h = 812.0 * 1080 / 1920;
        QTest::newRow("fills the height")
            << QSizeF(375, 812) << QRectF(60, 278.5, 255, 255)
            << QRectF(278.5 / 812, ((h - 375) / 2 + 60) / h, 255.0 / 812, 255 / h);
    }
    {
        // Exactly 16:9 takes the height branch.
        const qreal h = 640.0 * 1080 / 1920;
        // At exactly 16:9, h is 360, so the overflow is zero and y is 50 / 360.
        QTest::newRow("exactly 16:9")
            << QSizeF(360, 640) << QRectF(50, 100, 260, 200)
            << QRectF(100.0 / 640, ((h - 360) / 2 + 50) / h, 200.0 / 640, 260 / h);
    }
}

void TestScanOverlay::rectOfInterest()
{
    QFETCH(QSizeF, bounds);
    QFETCH(QRectF, crop);
    QFETCH(QRectF, expected);
    const QRectF result = ZRScanPreviewView::rectOfInterest(bounds, crop);
    QVERIFY2(near(result.x(), expected.x()) && near(result.y(), expected.y()) &&
                 near(result.width(), expected.width()) && near(result.height(), expected.height()),
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(result.x())
                            .arg(result.y())
                            .arg(result.width())
                            .arg(result.height())));
}

void TestScanOverlay::tipSitsHalfItsHeightBelowTheCrop()
{
    const QRectF tip = ZRScanPreviewView::tipRect(QRectF(60, 206, 255, 255), QSizeF(247.3, 17));
    // Centred under the crop at 60 + (255 − 250) / 2 = 62.5, with the top half the tip's height
    // below the crop: 461 + 17 / 2 = 469.5. The width 250 comes from tipRect, not from the 247.3
    // passed in.
    QCOMPARE(tip, QRectF(62.5, 469.5, 250, 17));

    UiHarness harness;
    const QSizeF text =
        ZRScanPreviewView::tipTextSize(QStringLiteral("将二维码/条形码放入取景框即可自动扫描"));
    // Loose bounds only, because the measured size depends on the font available to the harness.
    QVERIFY(text.width() > 100 && text.width() <= 280);
    QVERIFY(text.height() > 10 && text.height() < 30);
}

void TestScanOverlay::maskDimsOnlyOutsideTheCrop()
{
    UiHarness harness;
    ZRScanPreviewView overlay(QRectF(0, 0, 375, 667));
    const QImage image = renderOverWhite(&overlay);
    // Black at 0.6 over white leaves 40 % of it.
    QVERIFY(dimmed(image.pixel(10, 10)));
    QVERIFY(dimmed(image.pixel(187, 600)));
    QVERIFY(dimmed(image.pixel(30, 300)));
    QCOMPARE(image.pixel(187, 300), qRgb(255, 255, 255));
    // The top-left mark: its vertex is half a point outside the corner.
    QCOMPARE(image.pixel(60, 220), qRgb(0, 255, 0));
    QCOMPARE(image.pixel(75, 206), qRgb(0, 255, 0));
    // The border is a white hairline over the dimmed edge.
    QVERIFY(qRed(image.pixel(187, 205)) > 102 || qRed(image.pixel(187, 206)) > 102);
}

void TestScanOverlay::hiddenBorderKeepsTheCornerMarks()
{
    UiHarness harness;
    auto config = ZRScanPreviewViewConfiguration::defaultConfiguration();
    config->showScanCropBorder = false;
    config->scanCropBorderColor = Qt::red;
    config->scanCropBorderWidth = 4;
    ZRScanPreviewView overlay(QRectF(0, 0, 375, 667), config);
    QImage image = renderOverWhite(&overlay);
    // With the border hidden, the crop's top row stays white even though a red 4-point border is
    // configured.
    QCOMPARE(image.pixel(187, 206), qRgb(255, 255, 255));
    // With a 4-pt border the marks lie 4 pt outside the crop.
    QCOMPARE(image.pixel(57, 215), qRgb(0, 255, 0));

    config->showScanCropBorder = true;
    // Passing the same pointer again does not lay the overlay out, so the next render still shows
    // no border.
    overlay.setConfiguration(config); // the same object: nothing laid out again
    image = renderOverWhite(&overlay);
    QCOMPARE(image.pixel(187, 206), qRgb(255, 255, 255));
    // Only a layout pass applies the edited configuration; after it, the red border shows.
    overlay.setNeedsLayout();
    image = renderOverWhite(&overlay);
    QCOMPARE(image.pixel(187, 206), qRgb(255, 0, 0));
}

void TestScanOverlay::emptyTipShowsNone()
{
    UiHarness harness;
    auto config = ZRScanPreviewViewConfiguration::defaultConfiguration();
    ZRScanPreviewView withTip(QRectF(0, 0, 375, 667), config);
    config = ZRScanPreviewViewConfiguration::defaultConfiguration();
    config->tipText.clear();
    ZRScanPreviewView without(QRectF(0, 0, 375, 667), config);

    // The tip's band below the crop: white text shows only on the first.
    auto brightest = [](const QImage &image) {
        int best = 0;
        // The band from y 462 to 500 and x 70 to 305 lies below the crop (bottom 461), where the
        // tip is drawn.
        for (int y = 462; y < 500; ++y) {
            for (int x = 70; x < 305; ++x)
                best = qMax(best, qRed(image.pixel(x, y)));
        }
        return best;
    };
    QVERIFY(brightest(renderOverWhite(&withTip)) > 200);
    // 104 allows the dimmed value 102 plus rounding, so any light text would exceed it.
    QVERIFY(brightest(renderOverWhite(&without)) <= 104);
}

void TestScanOverlay::coversItsSuperview()
{
    UiHarness harness;
    ui::View parent(QRectF(0, 0, 320, 480));
    auto *overlay = ZRScanPreviewView::defaultPreview();
    // The default preview starts with an empty frame and takes its size from the view it is added
    // to.
    QCOMPARE(overlay->frame(), QRectF());
    parent.addSubview(overlay);
    QCOMPARE(overlay->frame(), QRectF(0, 0, 320, 480));
    // Default margin 60: 320 − 120 = 200 square, top (480 − 200) / 2 = 140.
    QCOMPARE(overlay->scanCrop(), QRectF(60, 140, 200, 200));
}

void TestScanOverlay::layoutChangeIsDrawn_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QColor>("mask");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QSizeF>("size");

    // A default-constructed configuration supplies the default tip text and mask colour for rows
    // that change something else.
    const ZRScanPreviewViewConfiguration standard;
    const QSizeF screen(375, 667);
    QTest::newRow("tip") << QStringLiteral("请出示门票") << standard.maskFillColor << 60.0
                         << screen;
    // Each row changes one thing (tip, mask colour, margin or frame size) while keeping the others
    // at their defaults.
    QTest::newRow("mask colour") << standard.tipText << QColor(200, 0, 0, 120) << 60.0 << screen;
    QTest::newRow("crop") << standard.tipText << standard.maskFillColor << 40.0 << screen;
    QTest::newRow("size") << standard.tipText << standard.maskFillColor << 60.0 << QSizeF(320, 568);
}

// Drawn once, then changed: the next paint shows the new layout, exactly as
// an overlay made with it.
void TestScanOverlay::layoutChangeIsDrawn()
{
    QFETCH(QString, tip);
    QFETCH(QColor, mask);
    QFETCH(double, margin);
    QFETCH(QSizeF, size);
    UiHarness harness;
    // Mutates and returns the same pointer, so the first call edits the configuration the overlay
    // already holds.
    const auto changed = [&](std::shared_ptr<ZRScanPreviewViewConfiguration> config) {
        config->tipText = tip;
        config->maskFillColor = mask;
        config->scanCropXMargin = margin;
        return config;
    };
    auto config = ZRScanPreviewViewConfiguration::defaultConfiguration();
    ZRScanPreviewView overlay(QRectF(0, 0, 375, 667), config);
    // The first render draws the old layout, so the later comparison proves the change is redrawn
    // instead of kept from this paint.
    renderOverWhite(&overlay);

    changed(config);
    // The shared configuration was edited in place, so a layout must be requested explicitly; the
    // frame change alone is not what is being relied on.
    overlay.setNeedsLayout();
    overlay.setFrame(QRectF(QPointF(), size));
    ZRScanPreviewView expected(QRectF(QPointF(), size),
                               changed(ZRScanPreviewViewConfiguration::defaultConfiguration()));
    QCOMPARE(renderOverWhite(&overlay), renderOverWhite(&expected));
}

// A screen of twice the pixels gets the overlay drawn at its own pixels, not
// the one drawn for a screen of fewer made larger.
void TestScanOverlay::drawnAtThePixelsOfTheScreen()
{
    UiHarness harness;
    ZRScanPreviewView overlay(QRectF(0, 0, 375, 667));
    const QImage once = renderOverWhite(&overlay);
    const QRgb green = qRgb(0, 255, 0);
    // The top-left mark's upright arm runs from x 59.5 to 61.5: half of
    // pixel 59 here, whole pixels 119 to 122 at twice the pixels.
    QVERIFY(once.pixel(59, 215) != green);
    // The upright arm spans x 59.5 to 61.5, so pixel 59 is only half covered and does not come out
    // pure green.
    QCOMPARE(once.pixel(60, 215), green);

    QImage twice(QSize(750, 1334), QImage::Format_ARGB32_Premultiplied);
    twice.setDevicePixelRatio(2);
    twice.fill(Qt::white);
    overlay.render(&twice);
    // At twice the pixels the arm spans 119 to 123, so pixels 119 to 122 are fully covered. Pixel
    // 118 is outside it, over the mask, and pixel 123 is inside the crop and white.
    for (int x = 119; x <= 122; ++x)
        QCOMPARE(twice.pixel(x, 430), green);
    QVERIFY(dimmed(twice.pixel(118, 430)));
    QCOMPARE(twice.pixel(123, 430), qRgb(255, 255, 255));

    // Rendering at 2× does not change what a later 1× render produces.
    QCOMPARE(renderOverWhite(&overlay), once);
}

void TestScanOverlay::lineKeyframes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<qreal>>("ys");
    // Line frame top 252 (crop top + 1), crop height 165.
    QTest::newRow("0: top to bottom") << 0 << QList<qreal>{252, 293.25, 334.5, 375.75, 416};
    // Type 1 reaches the bottom at the middle keyframe and returns: 252 + 82.5 = 334.5, then 416.
    QTest::newRow("1: down and back up") << 1 << QList<qreal>{252, 334.5, 416, 334.5, 252};
    QTest::newRow("other: top to bottom") << 7 << QList<qreal>{252, 293.25, 334.5, 375.75, 416};
}

void TestScanOverlay::lineKeyframes()
{
    QFETCH(int, type);
    QFETCH(QList<qreal>, ys);
    const QRectF crop(50, 251, 275, 165);
    const QRectF line = ZRScanningLineAnimation::lineFrame(crop, QSizeF(245, 4));
    // A 245-wide line is centred in the 275-wide crop: 50 + 15 = 65. Every keyframe's x is its
    // centre, 65 + 122.5 = 187.5.
    QCOMPARE(line, QRectF(65, 252, 245, 4));
    const QList<QPointF> frames = ZRScanningLineAnimation::keyframes(type, line, crop);
    QCOMPARE(frames.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(frames.at(i), QPointF(187.5, ys.at(i)));
    QCOMPARE(ZRScanningLineAnimation::positionAt(frames, 0), frames.first());
    QCOMPARE(ZRScanningLineAnimation::positionAt(frames, 1), frames.last());
    // Five keyframes make four equal segments, so 0.125 is halfway through the first one.
    QCOMPARE(ZRScanningLineAnimation::positionAt(frames, 0.125), (frames.at(0) + frames.at(1)) / 2);
}

void TestScanOverlay::lineIsNarrowedToTheCropAndKeepsItsHeight()
{
    UiHarness harness;
    auto config = configWith(50, 5.0 / 3);
    auto line = std::make_shared<ZRScanningLineAnimation>();
    line->setLineView(new ui::View(QRectF(0, 0, 400, 4)));
    config->scanningAnimationItem = line;
    ZRScanPreviewView overlay(QRectF(0, 0, 375, 667), config);
    overlay.startScanningAnimation();
    QCOMPARE(line->lineView()->superview(), &overlay);
    QVERIFY(!line->lineView()->isHidden());
    // The supplied 400-wide view is cut to the crop's width, 275, but keeps its own height of 4.
    // It is added to the overlay and unhidden.
    QCOMPARE(line->lineView()->frame(), QRectF(50, 252, 275, 4));

    // The default line: green, one point high, 4 narrower than the crop.
    ZRScanPreviewView plain(QRectF(0, 0, 375, 667));
    plain.startScanningAnimation();
    auto item = std::dynamic_pointer_cast<ZRScanningLineAnimation>(
        plain.configuration()->scanningAnimationItem);
    QVERIFY(item && item->lineView());
    // The default line sits 2 points inside the crop on each side (60 + 2 = 62, 255 − 4 = 251) and
    // one point below its top (207).
    QCOMPARE(item->lineView()->frame(), QRectF(62, 207, 251, 1));
    QCOMPARE(item->lineView()->backgroundColor(), QColor(Qt::green));
}

void TestScanOverlay::secondStartRestartsTheOneAnimation()
{
    UiHarness harness;
    ui::Animation::setEnabled(true);
    auto config = configWith(50, 5.0 / 3);
    auto line = std::make_shared<ZRScanningLineAnimation>();
    // With no timing function the tests can compute positions by straight interpolation between
    // keyframes.
    line->setTimingFunction(std::nullopt);
    line->setLineView(new ui::View(QRectF(0, 0, 245, 4)));
    config->scanningAnimationItem = line;
    ZRScanPreviewView overlay(QRectF(0, 0, 375, 667), config);

    overlay.startScanningAnimation();
    harness.advance(496);
    QVERIFY(line->lineView()->center().y() > 300);
    overlay.startScanningAnimation();
    QCOMPARE(line->lineView()->frame().top(), 252.0);
    // 0.4 of a pass after the restart, as if the first run had never been
    // (which would be near the bottom, at 399.3, by now).
    harness.advance(400);
    // 400 ms is 0.4 of a pass, or 1.6 segments. The line is 0.6 of the way through the second
    // segment: 293.25 + 0.6 × 41.25 = 318.
    QCOMPARE(line->lineView()->center().y(), 293.25 + 0.6 * 41.25);
    QVERIFY(line->isAnimating());
    // Repeats without end.
    harness.advance(10 * 1024);
    QVERIFY(line->isAnimating());
    // Animation is a global switch, so it is turned off again to keep it from affecting other
    // tests.
    ui::Animation::setEnabled(false);
}

void TestScanOverlay::stopTakesTheLineAway()
{
    UiHarness harness;
    ui::Animation::setEnabled(true);
    ZRScanPreviewView overlay(QRectF(0, 0, 375, 667));
    auto item = std::dynamic_pointer_cast<ZRScanningLineAnimation>(
        overlay.configuration()->scanningAnimationItem);
    overlay.startScanningAnimation();
    QVERIFY(item->isAnimating());
    overlay.stopScanningAnimation();
    QVERIFY(!item->isAnimating());
    QVERIFY(item->lineView());
    // Stopping removes the line from the overlay, but the item keeps its view, so a later start
    // can reuse it.
    QCOMPARE(item->lineView()->superview(), nullptr);
    ui::Animation::setEnabled(false);
}

QTEST_MAIN(TestScanOverlay)
#include "tst_scan_overlay.moc"
