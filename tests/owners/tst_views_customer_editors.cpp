/*
 * Qt Test cases that drive the customer-edit widgets in a UiHarness window: the single-choice
 * picker sheet, the name input box, the title/value text cell, and the input box's alert placement
 * under a bottom safe area. Each test builds a fresh harness, adds the view, advances simulated
 * time so animations finish, then acts through the tap, type, paste and compose helpers. It then
 * compares frames, field text or the picker's done report. addPicker routes the picker's done
 * signal into a Reported record. init sets the input language to en-US before every test, because
 * the pinyin test switches it to zh-Hans.
 */
#include "KMCustomerEditCells.h"
#include "KMCustomerEditInputView.h"
#include "KMCustomerEditVC.h"
#include "KMSinglePickerView.h"

#include "Button.h"
#include "Pickers.h"
#include "Screen.h"
#include "TextField.h"
#include "TextInput.h"
#include "UiHarness.h"
#include "Window.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// Holds the last arguments of the picker's done signal; calls counts emissions, so a test can tell
// "nothing reported" (0) apart from a report whose fields happen to match the defaults.
struct Reported
{
    int calls = 0;
    qint64 index = -1;
    QString text;
    KMCustomerEditCellModelPtr item;
};

// Builds a 375×603 sheet over the list, adds it to the harness window, and copies each done report
// into reported; the picker is the connection's context object, so the lambda stops firing once
// the picker is destroyed.
KMSinglePickerView *addPicker(UiHarness &ui, const QStringList &list, Reported &reported)
{
    auto *picker = new KMSinglePickerView(QRectF(0, 0, 375, 603), list);
    ui.window()->addSubview(picker);
    QObject::connect(
        picker, &KMSinglePickerView::didClickDoneBlock, picker,
        [&reported](qint64 index, const QString &text, const KMCustomerEditCellModelPtr &item) {
            ++reported.calls;
            reported.index = index;
            reported.text = text;
            reported.item = item;
        });
    // Lets the show animation run out, so tests see the sheet at rest (top 0) before asserting
    // frames.
    ui.advance(400);
    return picker;
}

// Five entries, indices 0–4; index 3 is the fourth, which pickerReportsTheTurnedEntry expects
// back.
const QStringList kFive = {u"一期"_s, u"二期"_s, u"三期"_s, u"四期"_s, u"五期"_s};

} // namespace

class TestCustomerEditors : public QObject
{
    Q_OBJECT

private slots:
    void init() { ui::InputMethod::setPrimaryLanguage(u"en-US"_s); }
    void pickerReportsTheTurnedEntry();
    void pickerPosition_data();
    void pickerPosition();
    void pickerSlidesOutAndBack();
    void nameLimit_data();
    void nameLimit();
    void pinyinWaitsForTheCommit();
    void longTitleIsHeldToTheScreen();
    void bottomSafeAreaReservesTheTallerBar_data();
    void bottomSafeAreaReservesTheTallerBar();
};

// Turning the wheel to row 3 and tapping done must yield one report carrying index 3, its string
// and the same model object given to setEditItem.
void TestCustomerEditors::pickerReportsTheTurnedEntry()
{
    UiHarness ui;
    Reported reported;
    KMSinglePickerView *picker = addPicker(ui, kFive, reported);
    auto item = KMCustomerEditCellModel::factoryCellModel(u"交房期数："_s, {}, {}, 0, 10);
    picker->setEditItem(item);
    picker->pickerView()->turnToRow(3);
    QVERIFY(tap(picker->doneBtn()));
    QCOMPARE(reported.calls, 1);
    QCOMPARE(reported.index, 3);
    QCOMPARE(reported.text, u"四期"_s);
    QCOMPARE(reported.item, item);
    // The sheet stays up: its screen closes it once the change is accepted.
    QVERIFY(picker->isPickerShown());
}

// Each row sets the first list and preset, then swaps in the second list with secondPreset. Two
// traces: five entries at 4, then a two-entry list with no preset, report 1, the last row
// (clamped). Five at 2, then preset 5 on a five-entry list, where 5 is past the last index 4, so 2
// stays.
void TestCustomerEditors::pickerPosition_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<int>("secondPreset");  // -1: none found
    QTest::addColumn<int>("reportedIndex"); // -1: nothing reported
    QTest::addColumn<QString>("reportedText");
    QTest::newRow("shorter list clamps")
        << kFive << 4 << QStringList{u"男"_s, u"女"_s} << -1 << 1 << "女";
    QTest::newRow("preset beyond the list is ignored") << kFive << 2 << kFive << 5 << 2 << "三期";
    QTest::newRow("preset inside the new list")
        << kFive << 4 << QStringList{u"男"_s, u"女"_s} << 0 << 0 << "男";
    QTest::newRow("empty list reports nothing") << kFive << 3 << QStringList() << -1 << -1 << "";
    QTest::newRow("longer list keeps the position")
        << QStringList{u"男"_s, u"女"_s} << 1 << kFive << -1 << 1 << "二期";
}

void TestCustomerEditors::pickerPosition()
{
    QFETCH(QStringList, first);
    QFETCH(int, preset);
    QFETCH(QStringList, second);
    QFETCH(int, secondPreset);
    QFETCH(int, reportedIndex);
    QFETCH(QString, reportedText);
    UiHarness ui;
    Reported reported;
    KMSinglePickerView *picker = addPicker(ui, QStringList(), reported);
    picker->configDataSource(first);
    picker->positeSelectWithIndex(preset);
    // Within the first list every preset used is a valid index, so the picker must hold it
    // exactly.
    QCOMPARE(picker->currentIndex(), preset);
    picker->configDataSource(second);
    picker->positeSelectWithIndex(secondPreset);
    QVERIFY(tap(picker->doneBtn()));
    // A negative expected index means the tap on done must emit nothing, as with an empty second
    // list.
    if (reportedIndex < 0) {
        QCOMPARE(reported.calls, 0);
        return;
    }
    QCOMPARE(reported.calls, 1);
    QCOMPARE(reported.index, reportedIndex);
    QCOMPARE(reported.text, reportedText);
    // The visible wheel row must match the report, so clamping also moved the wheel.
    QCOMPARE(picker->pickerView()->selectedRow(), reportedIndex);
}

void TestCustomerEditors::pickerSlidesOutAndBack()
{
    UiHarness ui;
    Reported reported;
    KMSinglePickerView *picker = addPicker(ui, kFive, reported);
    // The 216-high wheel sits at the sheet's bottom (top 387) and the 40-high bar directly above
    // it (top 347 = 603 − 256).
    QCOMPARE(picker->pickerView()->frame(), QRectF(0, 603 - 216, 375, 216));
    QCOMPARE(picker->topView()->frame(), QRectF(0, 603 - 256, 375, 40));
    // A tap on the bar beside its button does nothing; one on the dimmed area
    // closes the sheet without a report.
    QVERIFY(tap(picker->topView()));
    ui.advance(400);
    QVERIFY(picker->isPickerShown());
    QVERIFY(tap(picker));
    ui.advance(400);
    QVERIFY(!picker->isPickerShown());
    // Dismissed, the sheet has slid down by its full height, so its top sits at 603;
    // showPickerView brings it back to 0.
    QCOMPARE(picker->frame().top(), 603.0);
    QCOMPARE(reported.calls, 0);

    picker->showPickerView();
    ui.advance(400);
    QCOMPARE(picker->frame().top(), 0.0);
    QCOMPARE(picker->pickerView()->frame(), QRectF(0, 603 - 216, 375, 216));
}

// maxCount 0 means no cap. Typed and pasted text are both cut at maxCount characters, and a
// Chinese character counts as one, so eleven pasted become ten.
void TestCustomerEditors::nameLimit_data()
{
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kept");
    QTest::newRow("eleventh typed") << 10 << false << "abcdefghijk"
                                    << "abcdefghij";
    QTest::newRow("eleven pasted") << 10 << true << "张伟张伟张伟张伟张伟张"
                                   << "张伟张伟张伟张伟张伟";
    QTest::newRow("ten kept") << 10 << true << "0123456789"
                              << "0123456789";
    QTest::newRow("no limit") << 0 << true << "杭州市西湖区文二西路一号院三幢"
                              << "杭州市西湖区文二西路一号院三幢";
}

void TestCustomerEditors::nameLimit()
{
    QFETCH(int, maxCount);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, kept);
    UiHarness ui;
    auto *box = new KMCustomerEditInputView;
    ui.window()->addSubview(box);
    // The box fills the window so its keyboard and field lay out as on a full screen.
    box->setFrame(ui.window()->bounds());
    auto item = KMCustomerEditCellModel::factoryCellModel(u"业主姓名："_s, {}, {}, 0, 0);
    item->maxCount = maxCount;
    box->setEditModel(item);
    box->showKeyboard();
    // Lets the keyboard come up before text is sent to the field.
    settle();
    QVERIFY(paste ? pasteText(box->textField(), input) : typeText(box->textField(), input));
    QCOMPARE(box->textField()->text(), kept);
}

// Nine characters are preset with a cap of ten. Marked pinyin ("shi", three letters) is shown
// uncut while composing, so the cap applies only on commit: two committed characters leave room
// for one, giving ten.
void TestCustomerEditors::pinyinWaitsForTheCommit()
{
    UiHarness ui;
    ui::InputMethod::setPrimaryLanguage(u"zh-Hans"_s);
    auto *box = new KMCustomerEditInputView;
    ui.window()->addSubview(box);
    box->setFrame(ui.window()->bounds());
    auto item = KMCustomerEditCellModel::factoryCellModel(u"业主姓名："_s, u"一二三四五六七八九"_s,
                                                          {}, 0, 0);
    item->maxCount = 10;
    box->setEditModel(item);
    box->showKeyboard();
    settle();
    QCOMPARE(box->textField()->text(), u"一二三四五六七八九"_s);
    QVERIFY(composeText(box->textField(), u"shi"_s));
    QCOMPARE(box->textField()->markedText(), u"shi"_s);
    QVERIFY(commitText(box->textField(), u"十十"_s));
    QCOMPARE(box->textField()->text(), u"一二三四五六七八九十"_s);
}

void TestCustomerEditors::longTitleIsHeldToTheScreen()
{
    UiHarness ui;
    KMCustomerEditTextCell cell;
    cell.setFrame(QRectF(0, 0, ui::Screen::width(), 45));
    const QString title = QString(40, u'长');
    cell.configCustomerEditTextCell(
        KMCustomerEditCellModel::factoryCellModel(title, u"值"_s, {}, 0, 0));
    cell.layoutIfNeeded();
    // A 40-character title must not grow past the screen width less 100; the +1 absorbs rounding.
    QVERIFY(cell.titleLabel()->frame().width() <= ui::Screen::width() - 100 + 1);
    QCOMPARE(cell.titleLabel()->frame().left(), 15.0);
    // The value label starts 5 points after the title's right edge, whatever width the title ends
    // up with.
    QCOMPARE(cell.contentLabel()->frame().left(), cell.titleLabel()->frame().right() + 5);
    QCOMPARE(cell.contentLabel()->text(), u"值"_s);
}

void TestCustomerEditors::bottomSafeAreaReservesTheTallerBar_data()
{
    QTest::addColumn<qreal>("inset");
    QTest::addColumn<bool>("safeArea");
    QTest::addColumn<qreal>("bar");
    QTest::newRow("home button") << 0.0 << false << 64.0;
    // Inset 0 reports no safe area and a 64-point bar; inset 34 reports one and an 88-point bar.
    QTest::newRow("home indicator") << 34.0 << true << 88.0;
}

void TestCustomerEditors::bottomSafeAreaReservesTheTallerBar()
{
    QFETCH(qreal, inset);
    QFETCH(bool, safeArea);
    QFETCH(qreal, bar);
    UiHarness ui;
    // Restores default screen metrics even when a QCOMPARE returns early, so later tests see the
    // normal screen.
    const auto restore = qScopeGuard([] { ui::Screen::reset(); });
    ui::Screen::setSize(QSizeF(375, 812));
    ui::Screen::setBottomSafeAreaInset(inset);
    QCOMPARE(ui::Screen::hasBottomSafeArea(), safeArea);
    KMCustomerEditInputView box;
    // Width 345 is 375 less 15 on each side. y = 406 − 152 − bar − 30: 160 with a home button, 136
    // with a home indicator.
    QCOMPARE(box.alertView()->frame(), QRectF(15, 812.0 / 2 - 152 - bar - 30, 345, 152));
}

QTEST_MAIN(TestCustomerEditors)
#include "tst_views_customer_editors.moc"
