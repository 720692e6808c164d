/*
 * Exercises text fields and text views on the harness window. It covers taps that open or refuse
 * editing, the should-change hook that sees each edit with its range and replacement, and hooks
 * that trim the text themselves. It also covers input-method composition and commit, the clear
 * button and secure entry. Fields are placed with addField and edited through helpers such as
 * typeText, pasteText, commitText and composeText. Each test creates the field, installs its
 * hooks, then edits, because the hooks are lambdas capturing the field or local counters.
 */
#include "Button.h"
#include "TextField.h"
#include "TextView.h"
#include "UiHarness.h"

#include <QLineEdit>
#include <QtTest>

using namespace testsupport;

namespace {
// One recorded call of the should-change hook: the range it was offered and the replacement text.
struct Change
{
    ui::TextRange range;
    QString replacement;
};
} // namespace

class TestTextInput : public QObject
{
    Q_OBJECT

private:
    // Adds a 300 by 42 field at (15, y) to the harness window so taps and typing can reach it; the
    // caller keeps only the raw pointer.
    ui::TextField *addField(UiHarness &ui, qreal y = 100)
    {
        auto *field = new ui::TextField;
        field->setFrame(QRectF(15, y, 300, 42));
        ui.window()->addSubview(field);
        return field;
    }

private slots:
    void refusedBeginKeepsTheFieldShut();
    void fieldMadeOnAShownScreenTakesTaps();
    void everyEditIsOfferedWithItsRange_data();
    void everyEditIsOfferedWithItsRange();
    void hookMayCutTheTextItself_data();
    void hookMayCutTheTextItself();
    void chineseTypedThroughTheInputMethod();
    void compositionIsNotCutUntilCommitted();
    void leavingTheFieldCommitsTheComposition();
    void clearButtonShowsWhileEditingWithText();
    void secureEntryHidesButKeepsTheText();
    void textViewTakesLineBreaksThroughTheHook();
};

// A should-begin hook that returns false is asked once per tap and keeps the field out of editing.
// typeText then reports failure, and keys sent straight to the editor leave the text empty.
void TestTextInput::refusedBeginKeepsTheFieldShut()
{
    UiHarness ui;
    auto *field = addField(ui);
    int asked = 0;
    field->setShouldBeginEditingHook([&asked] {
        ++asked;
        return false;
    });
    QVERIFY(tap(field));
    QCOMPARE(asked, 1);
    QVERIFY(!field->isEditing());
    QVERIFY(!typeText(field, QStringLiteral("123")));
    QVERIFY(field->text().isEmpty());
    // Keys sent straight to a field that is not being edited change nothing.
    QTest::keyClicks(field->editor(), QStringLiteral("9"));
    QVERIFY(field->text().isEmpty());
}

// Views created as children of a box already on screen must still take input. Both frames fit
// inside the box's 85-point height: the field spans 0 to 42 and the note 43 to 85.
void TestTextInput::fieldMadeOnAShownScreenTakesTaps()
{
    UiHarness ui;
    auto *box = new ui::View(QRectF(24, 100, 327, 85));
    ui.window()->addSubview(box);
    // Made inside a view that is already on screen.
    auto *field = new ui::TextField(box);
    field->setFrame(QRectF(15, 0, 297, 42));
    auto *note = new ui::TextView(box);
    note->setFrame(QRectF(15, 43, 297, 42));
    QVERIFY(typeText(field, QStringLiteral("10086")));
    QVERIFY(typeText(note, QStringLiteral("备注")));
    QCOMPARE(field->text(), QStringLiteral("10086"));
    QCOMPARE(note->text(), QStringLiteral("备注"));
}

// location and length count UTF-16 units. Typing at the end of '12' offers location 2, length 0.
// Backspace after 'a😀' offers location 1, length 2, because the emoji is a surrogate pair.
void TestTextInput::everyEditIsOfferedWithItsRange_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("after");
    QTest::newRow("type at the end") << "12"
                                     << "type:3" << 2 << 0 << "3"
                                     << "123";
    QTest::newRow("backspace") << "123"
                               << "backspace" << 2 << 1 << ""
                               << "12";
    QTest::newRow("paste") << "1"
                           << "paste:2345" << 1 << 0 << "2345"
                           << "12345";
    QTest::newRow("backspace over an emoji") << "a😀"
                                             << "backspace" << 1 << 2 << ""
                                             << "a";
    QTest::newRow("commit Chinese") << "票"
                                    << "commit:号码" << 1 << 0 << "号码"
                                    << "票号码";
}

// One action must call the hook exactly once with the expected range and replacement, apply the
// change, and call the changed handler once.
void TestTextInput::everyEditIsOfferedWithItsRange()
{
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(int, location);
    QFETCH(int, length);
    QFETCH(QString, replacement);
    QFETCH(QString, after);
    UiHarness ui;
    auto *field = addField(ui);
    field->setText(before);
    QList<Change> offered;
    int changed = 0;
    field->setShouldChangeHook([&offered](ui::TextRange range, const QString &text) {
        offered.append({range, text});
        return true;
    });
    field->setChangedHandler([&changed] { ++changed; });
    QVERIFY(tap(field));
    // end(false) puts the cursor after the last character without selecting, so every action
    // applies at the end of the starting text.
    field->editor()->end(false);
    // section(':', 1) takes everything after the first colon; for 'backspace' it is empty and is
    // not used.
    const QString argument = action.section(QLatin1Char(':'), 1);
    if (action.startsWith(QLatin1String("type")))
        QVERIFY(typeText(field, argument));
    else if (action.startsWith(QLatin1String("paste")))
        QVERIFY(pasteText(field, argument));
    else if (action.startsWith(QLatin1String("commit")))
        QVERIFY(commitText(field, argument));
    else
        QVERIFY(pressBackspace(field));
    QCOMPARE(offered.size(), 1);
    QCOMPARE(offered.first().range, (ui::TextRange{location, length}));
    QCOMPARE(offered.first().replacement, replacement);
    QCOMPARE(field->text(), after);
    QCOMPARE(changed, 1);
}

// Under the 11-character rule below, 11 typed characters pass, a twelfth is dropped, and a
// 15-character paste ends as its first 11.
void TestTextInput::hookMayCutTheTextItself_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("expected");
    QTest::newRow("eleven typed") << "12345678901" << false << "12345678901";
    QTest::newRow("twelfth typed") << "123456789012" << false << "12345678901";
    QTest::newRow("fifteen pasted") << "123456789012345" << true << "12345678901";
}

void TestTextInput::hookMayCutTheTextItself()
{
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(QString, expected);
    UiHarness ui;
    auto *field = addField(ui);
    field->setKeyboardType(ui::KeyboardType::NumberPad);
    // The account rule: the candidate is the text with the replacement appended;
    // past 11 characters the field keeps the first 11 and the change is refused.
    field->setShouldChangeHook([field](ui::TextRange, const QString &text) {
        const QString candidate = field->text() + text;
        // candidate appends the replacement whatever the range, which holds because each edit
        // lands at the end. The twelfth key '2' after '12345678901' makes 12 characters, so the
        // field is reset to its first 11 and the key is refused, leaving the text as it was.
        if (candidate.size() > 11) {
            field->setText(candidate.left(11));
            return false;
        }
        return true;
    });
    QVERIFY(paste ? pasteText(field, typed) : typeText(field, typed));
    QCOMPARE(field->text(), expected);
    // The digits-only input hint must follow from the NumberPad keyboard type set above.
    QVERIFY(field->editor()->inputMethodHints().testFlag(Qt::ImhDigitsOnly));
}

// Typing reaches the hook one character at a time, the Chinese characters and the space included,
// so '张三 A1' gives five replacements.
void TestTextInput::chineseTypedThroughTheInputMethod()
{
    UiHarness ui;
    auto *field = addField(ui);
    QStringList replacements;
    field->setShouldChangeHook([&replacements](ui::TextRange, const QString &text) {
        replacements.append(text);
        return true;
    });
    QVERIFY(typeText(field, QStringLiteral("张三 A1")));
    QCOMPARE(field->text(), QStringLiteral("张三 A1"));
    QCOMPARE(replacements, (QStringList{"张", "三", " ", "A", "1"}));
}

// While composing, the marked text 'zhuang' is not part of text(), and the handler skips cutting,
// so '王小' stays. Committing '壮壮' makes '王小壮壮', 4 characters over the limit of 3, which the handler
// cuts to '王小壮'.
void TestTextInput::compositionIsNotCutUntilCommitted()
{
    UiHarness ui;
    ui::InputMethod::setPrimaryLanguage(QStringLiteral("zh-Hans"));
    auto *field = addField(ui);
    field->setText(QStringLiteral("王小"));
    const int limit = 3;
    // A screen's rule: cut after each change, but never while composing.
    field->setChangedHandler([field, limit] {
        if (ui::InputMethod::primaryLanguage() == QLatin1String("zh-Hans") &&
            field->hasMarkedText())
            return;
        if (field->text().size() > limit)
            field->setText(field->text().left(limit));
    });
    QVERIFY(tap(field));
    field->editor()->end(false);
    QVERIFY(composeText(field, QStringLiteral("zhuang")));
    QVERIFY(field->hasMarkedText());
    QCOMPARE(field->markedText(), QStringLiteral("zhuang"));
    QCOMPARE(field->text(), QStringLiteral("王小"));
    QVERIFY(commitText(field, QStringLiteral("壮壮")));
    QVERIFY(!field->hasMarkedText());
    QCOMPARE(field->text(), QStringLiteral("王小壮"));
}

// Ending editing on the window commits the pending composition before the end-editing handler
// runs, so the handler already reads '备注' as text.
void TestTextInput::leavingTheFieldCommitsTheComposition()
{
    UiHarness ui;
    auto *field = addField(ui);
    QString atEnd;
    field->setEndEditingHandler([field, &atEnd] { atEnd = field->text(); });
    QVERIFY(composeText(field, QStringLiteral("备注")));
    QVERIFY(ui.window()->endEditing());
    QCOMPARE(atEnd, QStringLiteral("备注"));
    QVERIFY(!field->hasMarkedText());
}

// In WhileEditing mode the clear button shows only while the field is editing and holds text. It
// is hidden after setText, shown after the tap, and hidden again once tapping it empties the
// field, which counts as exactly one change.
void TestTextInput::clearButtonShowsWhileEditingWithText()
{
    UiHarness ui;
    auto *field = addField(ui);
    field->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    field->setText(QStringLiteral("8888"));
    QVERIFY(!field->clearButton()->isShownOnScreen());
    QVERIFY(tap(field));
    QVERIFY(field->clearButton()->isShownOnScreen());
    int changed = 0;
    field->setChangedHandler([&changed] { ++changed; });
    QVERIFY(tap(field->clearButton()));
    QVERIFY(field->text().isEmpty());
    QCOMPARE(changed, 1);
    QVERIFY(!field->clearButton()->isShownOnScreen());
}

// Secure entry masks what is shown while text() keeps the typed value. textOf reads the shown
// text, which must still have 8 characters for the 8 typed.
void TestTextInput::secureEntryHidesButKeepsTheText()
{
    UiHarness ui;
    auto *field = addField(ui);
    field->setSecureEntry(true);
    QVERIFY(typeText(field, QStringLiteral("Abc12345")));
    QCOMPARE(field->text(), QStringLiteral("Abc12345"));
    QCOMPARE(field->editor()->echoMode(), QLineEdit::Password);
    QVERIFY(!screenTexts().contains(QStringLiteral("Abc12345")));
    QCOMPARE(textOf(field).size(), 8);
}

// The placeholder is what textOf shows while text() is empty. With a limit of 6, '第一\n第二' passes
// at 5 characters, the line break among them. Typing '行多' reaches 6 with '行', and the hook drops
// '多'. The 7-character paste would make 13, so it is cut back to 6.
void TestTextInput::textViewTakesLineBreaksThroughTheHook()
{
    UiHarness ui;
    auto *note = new ui::TextView;
    note->setFrame(QRectF(15, 100, 345, 120));
    note->setPlaceholder(QStringLiteral("请输入备注"));
    ui.window()->addSubview(note);
    QCOMPARE(textOf(note), QStringLiteral("请输入备注"));
    QVERIFY(note->text().isEmpty());
    const int limit = 6;
    note->setShouldChangeHook([note, limit](ui::TextRange, const QString &text) {
        const QString candidate = note->text() + text;
        if (candidate.size() > limit) {
            note->setText(candidate.left(limit));
            return false;
        }
        return true;
    });
    QVERIFY(typeText(note, QStringLiteral("第一\n第二")));
    QCOMPARE(note->text(), QStringLiteral("第一\n第二"));
    QVERIFY(typeText(note, QStringLiteral("行多")));
    QCOMPARE(note->text(), QStringLiteral("第一\n第二行"));
    QVERIFY(pasteText(note, QStringLiteral("很长很长的一段")));
    QCOMPARE(note->text().size(), limit);
}

// Generates main() running every private slot of TestTextInput.
QTEST_MAIN(TestTextInput)
#include "tst_ui_text_input.moc"
