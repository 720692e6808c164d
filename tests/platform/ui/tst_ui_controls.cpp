/*
 * Qt Test cases for the ui controls: buttons, labels, text fields, image views, segmented
 * controls, switches, progress views, pickers, date pickers and the search bar. Most cases build a
 * control, drive it through setters or through input helpers such as tap, tapText and wheel
 * events, and then check its state, its emitted signals or its grabbed image. Data-driven cases
 * pair each _data function with QFETCH columns. The look structs and their apply helpers let one
 * control be changed in place and compared, pixel for pixel, with a fresh control given the final
 * look, so a layout cached between paints is caught when it goes stale.
 */
#include "Button.h"
#include "Controls.h"
#include "Font.h"
#include "Images.h"
#include "ImageView.h"
#include "Label.h"
#include "Pickers.h"
#include "TextField.h"
#include "UiHarness.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {

// Everything a label's drawing depends on.
struct LabelLook
{
    QString text = u"新密码长度至少8位，必须由大小写字母和数字组合"_s;
    qreal fontSize = 13;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
    // 0 is the wrapping case: labelWrapsOnlyWhenAllowed shows setNumberOfLines(0) letting the text
    // take several lines.
    int lines = 0;
    int highlightStart = 0;
    // A length of 0 means no highlight, and applyLook then takes the setText and setTextColor path
    // instead of setHighlightedText.
    int highlightLength = 0;
    QColor highlightColor = Qt::red;
    QSizeF size{120, 80};
};

// Sets what `look` has that `from` has not (all of it without `from`),
// each through its own setter.
void applyLook(ui::Label &label, const LabelLook &look, const LabelLook *from = nullptr)
{
    // A setter runs only when its value differs from `from`, or always when `from` is null, so the
    // label changed in place gets just the calls needed to go from one look to the next.
    if (!from || look.fontSize != from->fontSize)
        label.setFont(ui::systemFont(look.fontSize));
    if (!from || look.alignment != from->alignment)
        label.setTextAlignment(look.alignment);
    if (!from || look.lines != from->lines)
        label.setNumberOfLines(look.lines);
    if (!from || look.size != from->size)
        label.setFrame(QRectF(QPointF(), look.size));
    // The three highlight fields travel together because one setHighlightedText call sets them
    // all.
    const bool highlightChanged = !from || look.highlightStart != from->highlightStart ||
                                  look.highlightLength != from->highlightLength ||
                                  look.highlightColor != from->highlightColor;
    if (look.highlightLength > 0) {
        // `from->text` is read only when highlightChanged is false, and that can only be so when
        // `from` is non-null; the short-circuit keeps a null `from` from being dereferenced.
        if (highlightChanged || look.text != from->text || look.color != from->color)
            label.setHighlightedText(look.text, look.color, look.highlightColor,
                                     look.highlightStart, look.highlightLength);
        // The highlighted call already carries text and colour, so returning here skips setText
        // and setTextColor, which would otherwise replace the highlighted text.
        return;
    }
    // A changed highlight also forces setText even when the text is the same. In the "highlight
    // cleared by the same text" row the highlight goes from length 4 to 0, and it is setText that
    // clears it, as labelHighlightsOneRange checks.
    if (highlightChanged || look.text != from->text)
        label.setText(look.text);
    if (!from || look.color != from->color)
        label.setTextColor(look.color);
}

// The look is taken by value, so the mutator edits a copy and the base stays usable for further
// rows.
template <typename Change> LabelLook changed(LabelLook look, Change change)
{
    change(look);
    return look;
}

// Everything a button's title drawing depends on.
struct TitleLook
{
    QString title = u"提交"_s;
    qreal fontSize = 18;
    QColor color = Qt::white;
    qreal width = 120;
    bool highlighted = false;
};

// The same diff-only scheme as applyLook; the height is fixed at 44 and only the width varies.
void applyTitleLook(ui::Button &button, const TitleLook &look, const TitleLook *from = nullptr)
{
    if (!from || look.title != from->title)
        button.setTitle(look.title);
    if (!from || look.fontSize != from->fontSize)
        button.setTitleFont(ui::systemFont(look.fontSize));
    if (!from || look.color != from->color)
        button.setTitleColor(look.color);
    if (!from || look.width != from->width)
        button.setFrame(QRectF(0, 0, look.width, 44));
    if (!from || look.highlighted != from->highlighted)
        button.setHighlighted(look.highlighted);
}

} // namespace

// Both structs must be registered as metatypes before QTest::addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(LabelLook)
Q_DECLARE_METATYPE(TitleLook)

class TestControls : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, so images registered in one case, as in
    // imageViewKeepsTheNameOfAMissingPicture, are gone before the next.
    void cleanup() { ui::Images::reset(); }
    void buttonValuesFallBackToTheNormalState_data();
    void buttonValuesFallBackToTheNormalState();
    void buttonTapsOnlyWhenEnabledAndReleasedInside();
    void buttonReportsHighlightChanges();
    void buttonTitleDrawsAsAFreshButtonAfterEachChange_data();
    void buttonTitleDrawsAsAFreshButtonAfterEachChange();
    void labelShowsMarkupAsTyped();
    void labelHighlightsOneRange();
    void labelWrapsOnlyWhenAllowed();
    void labelDisplaysWhatFits_data();
    void labelDisplaysWhatFits();
    void labelDrawsAsAFreshLabelAfterEachChange_data();
    void labelDrawsAsAFreshLabelAfterEachChange();
    void fieldEndsALongTextInAnEllipsisUntilEdited_data();
    void fieldEndsALongTextInAnEllipsisUntilEdited();
    void imageViewKeepsTheNameOfAMissingPicture();
    void imageViewPlaysFramesInVirtualTime();
    void segmentedControlReportsTapsNotCode();
    void switchFlipsOnTap();
    void progressIsHeldBetweenZeroAndOne();
    void pickerTurnsAndReports();
    void pickerTurnsByWheelAndTouchpad_data();
    void pickerTurnsByWheelAndTouchpad();
    void datePickerShowsChineseWheels();
    void datePickerKeepsTheDayInsideTheMonth();
    void searchBarReportsTextAndSearch();
};

void TestControls::buttonValuesFallBackToTheNormalState_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("image");
    // Only Normal and Selected titles and Normal and Disabled images are set: "selected" gets its
    // own title but falls back to the normal image, and "disabled" gets its own image but falls
    // back to the normal title.
    QTest::newRow("normal") << true << false << "检票"
                            << "scan_normal";
    QTest::newRow("selected") << true << true << "已选"
                              << "scan_normal";
    QTest::newRow("disabled") << false << false << "检票"
                              << "scan_disabled";
}

void TestControls::buttonValuesFallBackToTheNormalState()
{
    QFETCH(bool, enabled);
    QFETCH(bool, selected);
    QFETCH(QString, title);
    QFETCH(QString, image);
    ui::Button button;
    // Calls with no state argument give the normal state's value, which the other states fall back
    // to.
    button.setTitle(QStringLiteral("检票"));
    button.setTitle(QStringLiteral("已选"), ui::Button::Selected);
    button.setImage(QStringLiteral("scan_normal"));
    button.setImage(QStringLiteral("scan_disabled"), ui::Button::Disabled);
    button.setEnabled(enabled);
    button.setSelected(selected);
    QCOMPARE(button.currentTitle(), title);
    QCOMPARE(button.currentImageName(), image);
}

void TestControls::buttonTapsOnlyWhenEnabledAndReleasedInside()
{
    UiHarness ui;
    auto *button = new ui::Button(ui::Button::Type::System);
    button->setTitle(QStringLiteral("登录"));
    button->setFrame(QRectF(24, 200, 327, 43));
    ui.window()->addSubview(button);
    int taps = 0;
    QObject::connect(button, &ui::View::tapped, button, [&taps] { ++taps; });
    // tap reports whether a tap went through; after the button is disabled it returns false.
    QVERIFY(tap(button));
    QCOMPARE(taps, 1);

    // Pressed, dragged out, released outside: no tap.
    const QPoint pressed = button->mapTo(ui.window(), QPoint(10, 10));
    // 400 lies beyond the button's 327-point width, so this window point is outside the button
    // while `pressed` is inside.
    const QPoint outside = button->mapTo(ui.window(), QPoint(400, 10));
    QVERIFY(pointerAt(QEvent::MouseButtonPress, pressed));
    QVERIFY(button->isHighlighted());
    // Dragging outside drops the highlight while the press lasts, and the release outside adds no
    // tap, so the count stays at 1.
    QVERIFY(pointerAt(QEvent::MouseMove, outside));
    QVERIFY(!button->isHighlighted());
    QVERIFY(pointerAt(QEvent::MouseButtonRelease, outside));
    QCOMPARE(taps, 1);

    button->setEnabled(false);
    QVERIFY(!tap(button));
    QCOMPARE(taps, 1);
}

void TestControls::buttonReportsHighlightChanges()
{
    UiHarness ui;
    auto *button = new ui::Button;
    button->setFrame(QRectF(0, 0, 100, 40));
    ui.window()->addSubview(button);
    QList<bool> changes;
    QObject::connect(button, &ui::Button::highlightedChanged, button,
                     [&changes](bool on) { changes.append(on); });
    QVERIFY(tap(button));
    // One tap highlights on press and unhighlights on release, reporting true and then false.
    QCOMPARE(changes, (QList<bool>{true, false}));
}

void TestControls::buttonTitleDrawsAsAFreshButtonAfterEachChange_data()
{
    QTest::addColumn<TitleLook>("first");
    QTest::addColumn<TitleLook>("then");
    const TitleLook plain;
    // Each row's look is a copy of `plain` with one change applied.
    auto with = [plain](auto change) {
        TitleLook look = plain;
        change(look);
        return look;
    };
    QTest::newRow("title") << plain << with([](TitleLook &l) { l.title = u"提交中……"_s; });
    QTest::newRow("font") << plain << with([](TitleLook &l) { l.fontSize = 14; });
    QTest::newRow("colour") << plain << with([](TitleLook &l) { l.color = Qt::blue; });
    // Both looks use the long title, so only the width changes; at 70 points the title is cut.
    QTest::newRow("narrower, the title cut")
        << with([](TitleLook &l) { l.title = u"推广人代业主付款"_s; }) << with([](TitleLook &l) {
               l.title = u"推广人代业主付款"_s;
               l.width = 70;
           });
    QTest::newRow("pressed") << plain << with([](TitleLook &l) { l.highlighted = true; });
}

// The title is laid out once and kept between paints: whatever changes
// after a paint shows as it does on a button made with it.
void TestControls::buttonTitleDrawsAsAFreshButtonAfterEachChange()
{
    QFETCH(TitleLook, first);
    QFETCH(TitleLook, then);

    ui::Button button(ui::Button::Type::System);
    applyTitleLook(button, first);
    const QImage before = button.grab().toImage();
    // Passing `&first` applies just the fields that differ, the way a running app would change an
    // existing button.
    applyTitleLook(button, then, &first);
    const QImage after = button.grab().toImage();
    ui::Button fresh(ui::Button::Type::System);
    applyTitleLook(fresh, then);
    // This check keeps the next comparison meaningful: if the change drew nothing new, after and
    // fresh could match trivially.
    QVERIFY(after != before);
    // A title layout kept from before the change would draw differently from the fresh button.
    QCOMPARE(after, fresh.grab().toImage());
}

void TestControls::labelShowsMarkupAsTyped()
{
    const QString markup = QStringLiteral("<b>粗体</b> &amp; <img src=x>");
    ui::Label label(markup);
    label.setFrame(QRectF(0, 0, 400, 30));
    // The text comes back exactly as set, tags and entity included.
    QCOMPARE(label.text(), markup);
    // Plain text is as wide as all its characters; rich text would drop the tags.
    ui::Label plain(QStringLiteral("粗体"));
    // The markup has 27 characters, 25 of them tag and entity characters beside the two shared
    // with `plain`; drawn as plain text it is far wider than three times the two-character label.
    QVERIFY(label.sizeThatFits({}).width() > 3 * plain.sizeThatFits({}).width());
}

void TestControls::labelHighlightsOneRange()
{
    ui::Label label;
    // Start 2 and length 2 cover the two digits of the text, counted in QChar units.
    label.setHighlightedText(QStringLiteral("共 12 张票"), Qt::black, Qt::red, 2, 2);
    QVERIFY(label.hasHighlight());
    QCOMPARE(label.highlightStart(), 2);
    QCOMPARE(label.highlightLength(), 2);
    // textColor reports the base colour, not the highlight colour.
    QCOMPARE(label.textColor(), QColor(Qt::black));
    // A range past the end is cut to the text.
    label.setHighlightedText(QStringLiteral("短"), Qt::black, Qt::red, 0, 10);
    QCOMPARE(label.highlightLength(), 1);
    // Plain setText drops any highlight.
    label.setText(QStringLiteral("普通"));
    QVERIFY(!label.hasHighlight());

    // The range is drawn in its own colour.
    label.setFrame(QRectF(0, 0, 200, 40));
    // A large font and frame give the highlighted glyphs enough pixels to count.
    label.setFont(ui::systemFont(30));
    label.setHighlightedText(QStringLiteral("黑黑红红"), Qt::black, Qt::red, 2, 2);
    const QImage image = label.grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The thresholds allow for antialiasing: strong red, little green and nearly opaque;
            // black text and a transparent background both fail the test.
            if (pixel.red() > 200 && pixel.green() < 80 && pixel.alpha() > 200)
                ++red;
        }
    }
    QVERIFY(red > 20);
}

void TestControls::labelWrapsOnlyWhenAllowed()
{
    ui::Label label(QStringLiteral("新密码长度至少8位，必须由大小写字母和数字组合"));
    label.setFont(ui::systemFont(12));
    // The first height is measured with the label's default line count, which this test treats as
    // one line.
    const qreal oneLine = label.sizeThatFits(QSizeF(120, 0)).height();
    label.setNumberOfLines(0);
    const qreal wrapped = label.sizeThatFits(QSizeF(120, 0)).height();
    QVERIFY(wrapped >= 2 * oneLine);
    // Wrapped lines stay within the 120 points offered.
    QVERIFY(label.sizeThatFits(QSizeF(120, 0)).width() <= 120);
}

void TestControls::fieldEndsALongTextInAnEllipsisUntilEdited_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits") << u"春季家博会"_s << false;
    QTest::newRow("too long") << u"2026春季杭州家博会"_s << true;
    // The characters after the prefix lie outside the BMP and each takes two UTF-16 units, so a
    // cut made per unit could split a pair.
    QTest::newRow("too long, a surrogate pair at the cut") << u"2026春季𠀋𠀋𠀋𠀋𠀋𠀋𠀋"_s << true;
}

void TestControls::fieldEndsALongTextInAnEllipsisUntilEdited()
{
    QFETCH(QString, text);
    QFETCH(bool, cut);

    UiHarness ui;
    auto *field = new ui::TextField;
    field->setFrame(QRectF(15, 80, 150, 40));
    ui.window()->addSubview(field);
    field->setText(text);
    // The displayed text is read only after settle(), once the field is in the window and framed.
    settle();

    const QString shown = field->displayedText();
    QCOMPARE(shown.endsWith(u"…"_s), cut);
    if (cut) {
        // Whole characters before the ellipsis, all of them from the text,
        // and no wider than the field's room.
        const QString kept = shown.chopped(1);
        QVERIFY(text.startsWith(kept));
        // A kept text ending in a high surrogate would mean half a pair was shown.
        QVERIFY(!kept.isEmpty() && !kept.back().isHighSurrogate());
        // The width is measured with the ellipsis, in the field's own font, against the 150-point
        // frame.
        QVERIFY(QFontMetrics(field->font()).horizontalAdvance(shown) <= 150);
    } else {
        QCOMPARE(shown, text);
    }
    // Editing shows the whole text again; the text itself never changes.
    QVERIFY(field->becomeFirstResponder());
    QCOMPARE(field->displayedText(), text);
    QVERIFY(field->resignFirstResponder());
    QCOMPARE(field->displayedText(), shown);
    QCOMPARE(field->text(), text);
}

void TestControls::labelDisplaysWhatFits_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("drawnLines");
    QTest::addColumn<bool>("cut");

    const QString sentence = u"新密码长度至少8位，必须由大小写字母和数字组合"_s;
    QTest::newRow("one line that fits") << 1 << QSizeF(300, 20) << u"王先生"_s << 1 << false;
    QTest::newRow("one line too long") << 1 << QSizeF(60, 20) << sentence << 1 << true;
    QTest::newRow("wrapped, all lines fit") << 0 << QSizeF(120, 200) << sentence << 3 << false;
    // A 34-point height is expected to hold two lines of the 12-point font, so the second line
    // carries the ellipsis.
    QTest::newRow("wrapped, two lines of room") << 0 << QSizeF(120, 34) << sentence << 2 << true;
    // Plenty of height, but the two-line limit cuts it.
    QTest::newRow("two lines allowed, three needed")
        << 2 << QSizeF(120, 200) << sentence << 2 << true;
    // An empty text draws no lines and is not cut.
    QTest::newRow("empty") << 1 << QSizeF(60, 20) << u""_s << 0 << false;
}

// What a label draws: whole lines while they fit, then the last line that
// fits cut with "…", never a line cut through a letter at the frame's edge.
void TestControls::labelDisplaysWhatFits()
{
    QFETCH(int, lines);
    QFETCH(QSizeF, size);
    QFETCH(QString, text);
    QFETCH(int, drawnLines);
    QFETCH(bool, cut);

    ui::Label label(text);
    label.setFont(ui::systemFont(12));
    label.setNumberOfLines(lines);
    label.setFrame(QRectF(QPointF(0, 0), size));
    const QString displayed = label.displayedText();
    // Splitting an empty string gives one empty element, so empty text is turned into an empty
    // list to match a drawnLines of 0.
    const QStringList drawn = displayed.isEmpty() ? QStringList() : displayed.split(u'\n');
    QCOMPARE(drawn.size(), drawnLines);
    const QFontMetricsF metrics(label.font());
    // Each drawn line, ellipsis included, must fit the frame width.
    for (const QString &line : drawn)
        QVERIFY2(metrics.horizontalAdvance(line) <= size.width(), qPrintable(line));
    QCOMPARE(displayed.endsWith(u'…'), cut);
    // The lines are the text from its start, in order; only a cut leaves some out.
    const QString joined = drawn.join(QString()).chopped(cut ? 1 : 0);
    QVERIFY2(text.startsWith(joined), qPrintable(joined));
    QCOMPARE(joined.size() < text.size(), cut);
}

void TestControls::labelDrawsAsAFreshLabelAfterEachChange_data()
{
    QTest::addColumn<LabelLook>("first");
    QTest::addColumn<LabelLook>("then");
    // Whether `then` ends in "…".
    QTest::addColumn<bool>("cut");

    // The default look wraps the long sentence in 120 by 80; `oneLine` is a short name on one line
    // in 200 by 20, and `highlighted` adds a four-character range to `wrapped`.
    const LabelLook wrapped;
    const LabelLook oneLine = changed(wrapped, [](LabelLook &l) {
        l.text = u"王先生"_s;
        l.lines = 1;
        l.size = QSizeF(200, 20);
    });
    const LabelLook highlighted = changed(wrapped, [](LabelLook &l) {
        l.highlightStart = 2;
        l.highlightLength = 4;
    });
    // The longer text no longer fits the one 200-point line and ends in an ellipsis.
    QTest::newRow("text, now cut") << oneLine << changed(oneLine, [](LabelLook &l) {
        l.text = u"2026春季杭州家博会检票口东门一号通道"_s;
    }) << true;
    QTest::newRow("text of wrapped lines") << wrapped << changed(wrapped, [](LabelLook &l) {
        l.text = u"请输入业主手机号，或扫描门票上的二维码"_s;
    }) << false;
    QTest::newRow("font") << wrapped << changed(wrapped, [](LabelLook &l) { l.fontSize = 15; })
                          << false;
    QTest::newRow("colour") << wrapped << changed(wrapped, [](LabelLook &l) { l.color = Qt::blue; })
                            << false;
    QTest::newRow("left to centred")
        << oneLine << changed(oneLine, [](LabelLook &l) { l.alignment = Qt::AlignHCenter; })
        << false;
    QTest::newRow("centred to right")
        << changed(wrapped, [](LabelLook &l) { l.alignment = Qt::AlignHCenter; })
        << changed(wrapped, [](LabelLook &l) { l.alignment = Qt::AlignRight; }) << false;
    QTest::newRow("cut one line to any number")
        << changed(wrapped, [](LabelLook &l) { l.lines = 1; }) << wrapped << false;
    QTest::newRow("any number to two, now cut")
        << wrapped << changed(wrapped, [](LabelLook &l) { l.lines = 2; }) << true;
    QTest::newRow("highlight added") << wrapped << highlighted << false;
    QTest::newRow("highlight moved")
        << highlighted << changed(highlighted, [](LabelLook &l) { l.highlightStart = 9; }) << false;
    QTest::newRow("highlight colour")
        << highlighted << changed(highlighted, [](LabelLook &l) { l.highlightColor = Qt::green; })
        << false;
    // Going back to `wrapped` sends the same text through setText, which is what clears the
    // highlight.
    QTest::newRow("highlight cleared by the same text") << highlighted << wrapped << false;
    QTest::newRow("narrower, wrapped again")
        << wrapped << changed(wrapped, [](LabelLook &l) { l.size.setWidth(90); }) << false;
    // At a height of 34 the wrapped sentence no longer fits and is cut.
    QTest::newRow("lower, now cut")
        << wrapped << changed(wrapped, [](LabelLook &l) { l.size.setHeight(34); }) << true;
    QTest::newRow("narrower, one line now cut")
        << oneLine << changed(oneLine, [](LabelLook &l) { l.size.setWidth(30); }) << true;
}

// A label lays its text out once and keeps it between paints: whatever
// changes after a paint shows as it does on a label made with it.
void TestControls::labelDrawsAsAFreshLabelAfterEachChange()
{
    QFETCH(LabelLook, first);
    QFETCH(LabelLook, then);
    QFETCH(bool, cut);

    // Labels start default-constructed, so the first applyLook sets every field.
    ui::Label label;
    applyLook(label, first);
    const QImage before = label.grab().toImage();
    applyLook(label, then, &first);
    const QImage after = label.grab().toImage();
    ui::Label fresh;
    applyLook(fresh, then);
    QVERIFY(after != before);
    QCOMPARE(after, fresh.grab().toImage());
    // The displayed lines must match as well as the pixels, so a stale cached layout cannot hide
    // behind an image that happens to match.
    QCOMPARE(label.displayedText(), fresh.displayedText());
    // Whether the final look is cut is checked on the fresh label, against the row's expectation.
    QCOMPARE(fresh.displayedText().endsWith(u'…'), cut);
}

void TestControls::imageViewKeepsTheNameOfAMissingPicture()
{
    ui::ImageView view(QStringLiteral("KM_Login_bg"));
    QCOMPARE(view.imageName(), QStringLiteral("KM_Login_bg"));
    // A name with no registered image keeps the name but has a null image.
    QVERIFY(view.image().isNull());
    QImage red(10, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ui::Images::registerImage(QStringLiteral("icon_hud_success"), red);
    view.setImageName(QStringLiteral("icon_hud_success"));
    // Once the name is registered, the view's fitting size is the image's 10 by 20.
    QCOMPARE(view.sizeThatFits({}), QSizeF(10, 20));
    view.setImage(red);
    // Setting an image directly clears the name.
    QVERIFY(view.imageName().isEmpty());
}

void TestControls::imageViewPlaysFramesInVirtualTime()
{
    UiHarness ui;
    ui::ImageView view;
    view.setAnimationImageNames(
        {u"zr_Indicator_Loading_1"_s, u"zr_Indicator_Loading_2"_s, u"zr_Indicator_Loading_3"_s});
    // Three frames over 300 milliseconds gives each frame 100.
    view.setAnimationDuration(300);
    view.startAnimating();
    QVERIFY(view.isAnimating());
    QCOMPARE(view.displayedImageName(), QStringLiteral("zr_Indicator_Loading_1"));
    ui.advance(100);
    QCOMPARE(view.displayedImageName(), QStringLiteral("zr_Indicator_Loading_2"));
    ui.advance(200);
    // After 100 and then 200 more, 300 milliseconds have passed: three frames of 100 each, so the
    // cycle wraps to the first frame.
    QCOMPARE(view.displayedImageName(), QStringLiteral("zr_Indicator_Loading_1"));
    view.stopAnimating();
    QVERIFY(!view.isAnimating());
    // Stopping leaves no pending work on the harness clock.
    QCOMPARE(ui.clock().pendingCount(), 0);
}

void TestControls::segmentedControlReportsTapsNotCode()
{
    UiHarness ui;
    auto *control = new ui::SegmentedControl({QStringLiteral("纸质票"), QStringLiteral("电子票")});
    control->setFrame(QRectF(20, 100, 200, 30));
    ui.window()->addSubview(control);
    QList<int> reported;
    QObject::connect(control, &ui::SegmentedControl::valueChanged, control,
                     [&reported](int index) { reported.append(index); });
    control->setSelectedIndex(0);
    // Selecting from code emits nothing; valueChanged is only for taps.
    QVERIFY(reported.isEmpty());
    QVERIFY(tapText(QStringLiteral("电子票")));
    // Tapping the segment already chosen emits nothing new, so only index 1 is reported.
    QVERIFY(tapText(QStringLiteral("电子票"))); // already chosen: nothing new
    QCOMPARE(reported, QList<int>{1});
    QCOMPARE(control->selectedIndex(), 1);
}

void TestControls::switchFlipsOnTap()
{
    UiHarness ui;
    auto *toggle = new ui::Switch;
    toggle->setFrameOrigin(QPointF(10, 10));
    ui.window()->addSubview(toggle);
    QList<bool> changes;
    QObject::connect(toggle, &ui::Switch::valueChanged, toggle,
                     [&changes](bool on) { changes.append(on); });
    QVERIFY(tap(toggle));
    QVERIFY(tap(toggle));
    QCOMPARE(changes, (QList<bool>{true, false}));
    // Setting the value from code adds no change, so the list stays at 2.
    toggle->setOn(true);
    QCOMPARE(changes.size(), 2);
}

void TestControls::progressIsHeldBetweenZeroAndOne()
{
    UiHarness ui;
    ui::ProgressView progress;
    progress.setProgress(0.3);
    QCOMPARE(progress.progress(), 0.3);
    // Values outside 0 to 1 are clamped to the nearer end.
    progress.setProgress(1.2);
    QCOMPARE(progress.progress(), 1.0);
    progress.setProgress(-1);
    QCOMPARE(progress.progress(), 0.0);
}

void TestControls::pickerTurnsAndReports()
{
    UiHarness ui;
    auto *picker = new ui::PickerView;
    picker->setFrame(QRectF(0, 451, 375, 216));
    ui.window()->addSubview(picker);
    picker->setRows({u"一"_s, u"二"_s, u"三"_s, u"四"_s});
    QCOMPARE(picker->selectedRow(), 0);
    QList<int> turned;
    QObject::connect(picker, &ui::PickerView::rowSelected, picker,
                     [&turned](int row) { turned.append(row); });
    picker->selectRow(2);
    // selectRow from code reports nothing.
    QVERIFY(turned.isEmpty());
    // A tap one row below the band turns the wheel by one.
    QVERIFY(tapAt(picker->mapTo(picker->window(), QPoint(187, 108 + 36))));
    QCOMPARE(turned, QList<int>{3});
    // Row 7 is beyond the four rows, so nothing turns or reports.
    picker->turnToRow(7); // outside the list: nothing
    QCOMPARE(turned, QList<int>{3});
    picker->setRows({u"甲"_s});
    // New rows reset the selection to row 0, and the picker then shows only the one row.
    QCOMPARE(picker->selectedRow(), 0);
    QCOMPARE(textOf(picker), QStringLiteral("甲"));
}

void TestControls::pickerTurnsByWheelAndTouchpad_data()
{
    QTest::addColumn<QList<QPoint>>("pixels");
    QTest::addColumn<QList<QPoint>>("angles");
    QTest::addColumn<QList<int>>("turned");

    // Rows are 36 points high; a wheel notch (120) is one row.
    QTest::newRow("wheel notch down")
        << QList<QPoint>{{}} << QList<QPoint>{{0, -120}} << QList<int>{1};
    // Five events of -40 total -200: the third reaches -120 and turns one row, and the remaining
    // -80 is less than a notch.
    QTest::newRow("smooth wheel adds up")
        << QList<QPoint>(5, QPoint()) << QList<QPoint>(5, QPoint(0, -40)) << QList<int>{1};
    // Pixel sums of 20, 40 and 80 pass 36 and then 72, giving rows 1 and 2.
    QTest::newRow("touchpad adds up to a row")
        << QList<QPoint>{{0, -20}, {0, -20}, {0, -40}}
        << QList<QPoint>{{0, -60}, {0, -60}, {0, -120}} << QList<int>{1, 2};
    // -72 pixels is two 36-point rows, while -216 in angle would be less than two notches, so row
    // 2 shows the pixel delta deciding when present; +40 then turns back to row 1.
    QTest::newRow("touchpad up") << QList<QPoint>{{0, -72}, {0, 40}}
                                 << QList<QPoint>{{0, -216}, {0, 120}} << QList<int>{2, 1};
}

void TestControls::pickerTurnsByWheelAndTouchpad()
{
    QFETCH(QList<QPoint>, pixels);
    QFETCH(QList<QPoint>, angles);
    QFETCH(QList<int>, turned);

    UiHarness ui;
    auto *picker = new ui::PickerView;
    picker->setFrame(QRectF(0, 451, 375, 216));
    ui.window()->addSubview(picker);
    picker->setRows({u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s});
    QList<int> rows;
    QObject::connect(picker, &ui::PickerView::rowSelected, picker,
                     [&rows](int row) { rows.append(row); });
    // The point is picker-local and near the middle of its 375 by 216 frame.
    const QPointF at(187, 108);
    for (int i = 0; i < pixels.size(); ++i) {
        QWheelEvent event(at, picker->mapToGlobal(at), pixels.at(i), angles.at(i), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker, &event);
    }
    QCOMPARE(rows, turned);
}

void TestControls::datePickerShowsChineseWheels()
{
    ui::DatePicker picker(ui::DatePicker::Mode::Date);
    // The time parts are kept while in Date mode and come back in Time mode.
    picker.setDateTime(QDateTime(QDate(2018, 8, 3), QTime(9, 5)));
    QCOMPARE(picker.columns().size(), 3);
    // In Date mode the columns show year, month and day, each with its unit character.
    QCOMPARE(textOf(picker.columns().at(0)), QStringLiteral("2018年"));
    QCOMPARE(textOf(picker.columns().at(1)), QStringLiteral("8月"));
    QCOMPARE(textOf(picker.columns().at(2)), QStringLiteral("3日"));
    picker.setMode(ui::DatePicker::Mode::Time);
    QCOMPARE(picker.columns().size(), 2);
    // Time mode shows two columns, hours and minutes padded to two digits.
    QCOMPARE(textOf(picker.columns().at(0)), QStringLiteral("09"));
    QCOMPARE(textOf(picker.columns().at(1)), QStringLiteral("05"));
    // Switching mode leaves the value unchanged.
    QCOMPARE(picker.dateTime(), QDateTime(QDate(2018, 8, 3), QTime(9, 5)));
}

void TestControls::datePickerKeepsTheDayInsideTheMonth()
{
    ui::DatePicker picker(ui::DatePicker::Mode::Date);
    picker.setDateTime(QDateTime(QDate(2019, 1, 31), QTime(0, 0)));
    QList<QDateTime> reported;
    QObject::connect(&picker, &ui::DatePicker::valueChanged, &picker,
                     [&reported](const QDateTime &value) { reported.append(value); });
    // Turning the month column from January to February in 2019, a non-leap year, cannot keep day
    // 31, so the day is held at 28.
    picker.columns().at(1)->turnToRow(1); // February
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.first().date(), QDate(2019, 2, 28));
    // The day column is rebuilt to February's 28 rows, and only one valueChanged is emitted.
    QCOMPARE(picker.columns().at(2)->rows().size(), 28);
}

void TestControls::searchBarReportsTextAndSearch()
{
    UiHarness ui;
    auto *bar = new ui::SearchBar;
    bar->setFrame(QRectF(0, 64, 375, 44));
    bar->setShowsCancelButton(true);
    ui.window()->addSubview(bar);
    QStringList texts;
    int searches = 0;
    int cancels = 0;
    QObject::connect(bar, &ui::SearchBar::textDidChange, bar,
                     [&texts](const QString &text) { texts.append(text); });
    QObject::connect(bar, &ui::SearchBar::searchButtonClicked, bar, [&searches] { ++searches; });
    QObject::connect(bar, &ui::SearchBar::cancelButtonClicked, bar, [&cancels] { ++cancels; });
    QVERIFY(composeText(bar, QStringLiteral("xiao")));
    // Text still being composed by an input method reports nothing; only committed text is
    // reported, once.
    QVERIFY(texts.isEmpty()); // nothing while the pinyin is being chosen
    QVERIFY(commitText(bar, QStringLiteral("小区")));
    QCOMPARE(texts, QStringList{QStringLiteral("小区")});
    QVERIFY(pressReturn(bar));
    QCOMPARE(searches, 1);
    QVERIFY(tapText(QStringLiteral("取消")));
    QCOMPARE(cancels, 1);
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestControls)
#include "tst_ui_controls.moc"
