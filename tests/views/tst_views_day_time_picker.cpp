/*
 * Drives IDDayTimePicker in a UiHarness window the way a screen would. Each test builds a
 * full-screen picker of one type with addPicker, turns its wheel with turnTo, taps the right-hand
 * button and reads what the done signal left in a Done record. The data-driven cases tie each type
 * number to its button title and wheel mode, and to the text and epoch-seconds string it reports
 * on confirmation. Other cases cover confirmed text building up across confirmations, hiding and
 * showing the sheet, and which taps dismiss it. The rest check how the starting moment is taken
 * from the default time text or from a seconds string.
 */
#include "IDDayTimePicker.h"

#include "Button.h"
#include "Label.h"
#include "Pickers.h"
#include "UiHarness.h"

#include <QtTest>

using namespace testsupport;

namespace {

// Holds what the done signal delivered: calls counts emissions, and the other fields keep the
// arguments of the last one, with type at -1 until the first.
struct Done
{
    int calls = 0;
    int type = -1;
    QString text;
    QString seconds;
    KMCustomerEditCellModelPtr model;
};

// Builds a 375 by 667 picker on the harness window and wires its done signal into done, which the
// lambda captures by reference, so done must stay alive while the picker can still emit. The
// settle call lets layout run before the caller reads any frame.
IDDayTimePicker *addPicker(UiHarness &ui, int type, const QString &defaultTime, Done &done)
{
    // The tables hold the types' numbers, which the enum keeps as its values.
    auto *picker = new IDDayTimePicker(QRectF(0, 0, 375, 667),
                                       static_cast<IDDayTimePicker::PickerType>(type), defaultTime);
    ui.window()->addSubview(picker);
    QObject::connect(picker, &IDDayTimePicker::didSelectDateDoneBlock, picker,
                     [&done](IDDayTimePicker::PickerType pickerType, const QString &text,
                             const QString &seconds, const KMCustomerEditCellModelPtr &model) {
                         ++done.calls;
                         done.type = int(pickerType);
                         done.text = text;
                         done.seconds = seconds;
                         done.model = model;
                     });
    settle();
    return picker;
}

// No time spec is given, so Qt takes the moment as local time; seconds stay at zero.
QDateTime local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// True when moment is within two minutes of the clock in either direction, which leaves a margin
// for slow runs where the picker is expected to fall back to now.
bool isAboutNow(const QDateTime &moment)
{
    return qAbs(moment.secsTo(QDateTime::currentDateTime())) < 120;
}

} // namespace

class TestDayTimePicker : public QObject
{
    Q_OBJECT

private slots:
    void buttonByType_data();
    void buttonByType();
    void confirmedTexts_data();
    void confirmedTexts();
    void secondsAreNotCutTo32Bits();
    void confirmingTwiceAppends();
    void hidingEmptiesTheTextAndMovesTheSheetAway();
    void onlyTheDimmedAreaHides();
    void dateThenTimeDoesNotStartOverAfterHiding();
    void startMoment_data();
    void startMoment();
    void refreshDefaultTime_data();
    void refreshDefaultTime();
};

// Types 0, 1 and 2 are date, time and date-then-time. 7 is none of them and gets a third title
// while the wheel stays in date mode.
void TestDayTimePicker::buttonByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mode");
    QTest::newRow("date") << 0 << "完成" << int(ui::DatePicker::Mode::Date);
    QTest::newRow("time") << 1 << "完成" << int(ui::DatePicker::Mode::Time);
    QTest::newRow("date then time") << 2 << "下一步" << int(ui::DatePicker::Mode::Date);
    QTest::newRow("unknown") << 7 << "确定" << int(ui::DatePicker::Mode::Date);
}

void TestDayTimePicker::buttonByType()
{
    QFETCH(int, type);
    QFETCH(QString, button);
    QFETCH(int, mode);
    UiHarness ui;
    Done done;
    IDDayTimePicker *picker = addPicker(ui, type, QString(), done);
    QCOMPARE(picker->rightBtn()->currentTitle(), button);
    QCOMPARE(int(picker->pickerView()->mode()), mode);
    // Every type starts with the same title text in its label.
    QCOMPARE(picker->timeLabel()->text(), QStringLiteral("选择日期"));
    QVERIFY(findByText(button));
    // The sheet sits at the bottom: 40-pt bar over the 216-pt wheels.
    QCOMPARE(picker->pickerView()->frame(), QRectF(0, 667 - 216, 375, 216));
    // The bar's top is 667 - 256 = 411, so it ends at 451, where the wheels begin.
    QCOMPARE(picker->topView()->frame(), QRectF(0, 667 - 256, 375, 40));
}

// moment is what the seconds string must encode. For date mode that is the whole turned-to moment,
// 14:30 included, even though the text holds only the date. The unknown type reports an empty text
// but still the turned moment's seconds.
void TestDayTimePicker::confirmedTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("moment");

    const QDateTime day = local(2018, 8, 3, 14, 30);
    QTest::newRow("date") << 0 << day << QDateTime() << "2018-08-03" << day;
    QTest::newRow("time") << 1 << local(2018, 8, 3, 9, 5) << QDateTime() << "09:05"
                          << local(2018, 8, 3, 9, 5);
    QTest::newRow("date then time")
        << 2 << day << local(2018, 8, 3, 9, 5) << "2018-08-03 09:05" << local(2018, 8, 3, 9, 5);
    QTest::newRow("unknown type collects nothing") << 5 << day << QDateTime() << "" << day;
}

void TestDayTimePicker::confirmedTexts()
{
    QFETCH(int, type);
    QFETCH(QDateTime, date);
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QFETCH(QDateTime, moment);

    UiHarness ui;
    Done done;
    IDDayTimePicker *picker = addPicker(ui, type, QString(), done);
    auto model = std::make_shared<KMCustomerEditCellModel>();
    picker->setEditModel(model);
    picker->pickerView()->turnTo(date);
    // Date-then-time takes two presses: the first switches the wheel to time mode and retitles the
    // button without emitting, and then the time wheel is turned.
    if (type == 2) {
        QVERIFY(tapText(QStringLiteral("下一步")));
        QCOMPARE(picker->pickerView()->mode(), ui::DatePicker::Mode::Time);
        QCOMPARE(picker->rightBtn()->currentTitle(), QStringLiteral("完成"));
        QCOMPARE(done.calls, 0);
        picker->pickerView()->turnTo(time);
    }
    QVERIFY(tap(picker->rightBtn()));
    QCOMPARE(done.calls, 1);
    QCOMPARE(done.type, type);
    QCOMPARE(done.text, text);
    // Seconds arrive as the decimal string of the epoch second count.
    QCOMPARE(done.seconds, QString::number(moment.toSecsSinceEpoch()));
    // The model set before confirming comes back as the same shared pointer.
    QCOMPARE(done.model, model);
    // The picker stays up until its screen hides it.
    QVERIFY(picker->rightBtn()->isShownOnScreen());
}

// 2040 lies past the largest signed 32-bit second count, reached early in 2038, so the string must
// carry the full 64-bit value.
void TestDayTimePicker::secondsAreNotCutTo32Bits()
{
    UiHarness ui;
    Done done;
    IDDayTimePicker *picker = addPicker(ui, 0, QString(), done);
    const QDateTime late = local(2040, 1, 2, 8, 0);
    picker->pickerView()->turnTo(late);
    QVERIFY(tap(picker->rightBtn()));
    QCOMPARE(done.seconds, QString::number(late.toSecsSinceEpoch()));
    QVERIFY(done.seconds.toLongLong() > std::numeric_limits<qint32>::max());
}

// Each confirmation adds its text directly after what earlier ones left, and the signal hands over
// the whole accumulated text.
void TestDayTimePicker::confirmingTwiceAppends()
{
    UiHarness ui;
    Done done;
    IDDayTimePicker *picker = addPicker(ui, 0, QString(), done);
    picker->pickerView()->turnTo(local(2018, 8, 3, 10, 0));
    QVERIFY(tap(picker->rightBtn()));
    picker->pickerView()->turnTo(local(2018, 8, 4, 10, 0));
    QVERIFY(tap(picker->rightBtn()));
    QCOMPARE(done.calls, 2);
    QCOMPARE(done.text, QStringLiteral("2018-08-032018-08-04"));
}

// Hiding empties the accumulated text and moves the whole picker one screen height down, to y 667,
// just below the 667-pt window, without taking it out of its superview.
void TestDayTimePicker::hidingEmptiesTheTextAndMovesTheSheetAway()
{
    UiHarness ui;
    Done done;
    IDDayTimePicker *picker = addPicker(ui, 0, QString(), done);
    picker->pickerView()->turnTo(local(2018, 8, 3, 10, 0));
    QVERIFY(tap(picker->rightBtn()));
    picker->hideDayPickerView(true);
    QCOMPARE(picker->selectTimeStr(), QString());
    QCOMPARE(picker->frame(), QRectF(0, 667, 375, 667));
    QVERIFY(!findByText(QStringLiteral("完成")));
    // It stays in its screen and comes back in place.
    QCOMPARE(picker->superview(), ui.window());
    picker->showDayPickerView(true);
    QCOMPARE(picker->frame(), QRectF(0, 0, 375, 667));
    QCOMPARE(picker->pickerView()->frame(), QRectF(0, 667 - 216, 375, 216));
    // After showing again, only the new confirmation's date is reported, since hiding emptied the
    // earlier text.
    QVERIFY(tap(picker->rightBtn()));
    QCOMPARE(done.text, QStringLiteral("2018-08-03"));
}

// Taps on the title label and on the button bar leave the sheet up; only a tap on the picker's own
// area hides it, and hiding emits nothing.
void TestDayTimePicker::onlyTheDimmedAreaHides()
{
    UiHarness ui;
    Done done;
    IDDayTimePicker *picker = addPicker(ui, 0, QString(), done);
    QVERIFY(tap(picker->timeLabel()));
    QVERIFY(tap(picker->topView()));
    QCOMPARE(picker->frame().top(), 0.0);
    QVERIFY(tap(picker));
    QCOMPARE(picker->frame().top(), 667.0);
    QCOMPARE(done.calls, 0);
}

// Hiding between the two steps keeps the time step: the button keeps its final title, and
// confirming reports just the time part with its leading space, matching the emptied text that
// hiding leaves.
void TestDayTimePicker::dateThenTimeDoesNotStartOverAfterHiding()
{
    UiHarness ui;
    Done done;
    IDDayTimePicker *picker = addPicker(ui, 2, QString(), done);
    picker->pickerView()->turnTo(local(2018, 8, 3, 9, 5));
    QVERIFY(tapText(QStringLiteral("下一步")));
    picker->hideDayPickerView(true);
    picker->showDayPickerView(true);
    QCOMPARE(picker->rightBtn()->currentTitle(), QStringLiteral("完成"));
    QVERIFY(tap(picker->rightBtn()));
    QCOMPARE(done.text, QStringLiteral(" 09:05"));
}

// An invalid expected moment means the wheel must start at about now. That covers an empty
// default, text with neither a dash nor a colon, and text shaped like a date that is not a real
// one. A date alone starts at midnight.
void TestDayTimePicker::startMoment_data()
{
    QTest::addColumn<QString>("defaultTime");
    QTest::addColumn<QDateTime>("expected"); // invalid: now
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("date and time") << "2018-08-03 09:05" << local(2018, 8, 3, 9, 5);
    QTest::newRow("date") << "2018-08-03" << local(2018, 8, 3, 0, 0);
    QTest::newRow("neither dash nor colon") << "20180803" << QDateTime();
    QTest::newRow("does not parse") << "2018-13-45" << QDateTime();
}

void TestDayTimePicker::startMoment()
{
    QFETCH(QString, defaultTime);
    QFETCH(QDateTime, expected);
    UiHarness ui;
    Done done;
    IDDayTimePicker *picker = addPicker(ui, 0, defaultTime, done);
    const QDateTime shown = picker->pickerView()->dateTime();
    if (expected.isValid())
        QCOMPARE(shown, expected);
    else
        QVERIFY2(isAboutNow(shown), qPrintable(shown.toString(Qt::ISODate)));
}

// A positive count moves the wheel to that moment; zero, negative, empty and non-numeric strings
// all put it at about now.
void TestDayTimePicker::refreshDefaultTime_data()
{
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<qint64>("expected"); // 0: now
    QTest::newRow("moment") << "1533258300" << qint64(1533258300);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("negative") << "-5" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("no number") << "abc" << qint64(0);
}

void TestDayTimePicker::refreshDefaultTime()
{
    QFETCH(QString, seconds);
    QFETCH(qint64, expected);
    UiHarness ui;
    Done done;
    IDDayTimePicker *picker = addPicker(ui, 0, QString(), done);
    // The wheel is first moved to 2001, so a fallback to now can be told apart from the wheel
    // being left where it was.
    picker->pickerView()->setDateTime(local(2001, 1, 1, 0, 0));
    picker->refreshDefaultTime(seconds);
    // The raw string is stored as given, even when it is not used for the wheel.
    QCOMPARE(picker->defaultTimeS(), seconds);
    const QDateTime shown = picker->pickerView()->dateTime();
    // Integer division by 60 compares whole minutes, so for example 1533258300 matches any shown
    // value up to 59 seconds later.
    if (expected)
        QCOMPARE(shown.toSecsSinceEpoch() / 60, expected / 60);
    else
        QVERIFY2(isAboutNow(shown), qPrintable(shown.toString(Qt::ISODate)));
}

QTEST_MAIN(TestDayTimePicker)
#include "tst_views_day_time_picker.moc"
