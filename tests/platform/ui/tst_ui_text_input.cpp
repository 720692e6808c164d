/*
 * Drives ui::TextField and ui::TextView in a UiHarness window and checks the begin, change and
 * return hooks, the character limit, control characters in a one-line field, input-method
 * composition, edit keys and the right-click menu, secure entry, Tab order, scrolling into view
 * and where keys go once an input stops showing. A field's editor is a QLineEdit and a view's a
 * QPlainTextEdit; editorOf, textIn and selectIn pick the right one by qobject_cast, so one test
 * body serves both kinds. Typing, pasting, composing and committing go through the harness
 * helpers. Hooks installed by the tests record what they were offered, and the checks compare it
 * with the text left.
 */
#include "Button.h"
#include "ScrollView.h"
#include "TextField.h"
#include "TextView.h"
#include "UiHarness.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {
// What a should-change hook was offered: the range replaced, in UTF-16 units, and the text put in
// its place.
struct Change
{
    ui::TextRange range;
    QString replacement;
};
// Anything not a TextField is taken to be a TextView; the static_cast holds for the two kinds
// these tests make.
QWidget *editorOf(ui::View *input)
{
    if (auto *field = qobject_cast<ui::TextField *>(input))
        return field->editor();
    return static_cast<ui::TextView *>(input)->editor();
}

QString textIn(ui::View *input)
{
    if (auto *field = qobject_cast<ui::TextField *>(input))
        return field->text();
    return static_cast<ui::TextView *>(input)->text();
}

// A one-line field or a multi-line view on the window.
ui::View *addInput(UiHarness &ui, bool multiLine)
{
    ui::View *input = multiLine ? static_cast<ui::View *>(new ui::TextView)
                                : static_cast<ui::View *>(new ui::TextField);
    input->setFrame(QRectF(15, 100, 300, 42));
    ui.window()->addSubview(input);
    return input;
}

// A zero length only places the cursor; a positive one selects from location. For a view the
// anchor stays at location and the cursor moves to location + length.
void selectIn(ui::View *input, int location, int length)
{
    if (auto *field = qobject_cast<ui::TextField *>(input)) {
        if (length > 0)
            field->editor()->setSelection(location, length);
        else
            field->editor()->setCursorPosition(location);
        return;
    }
    QPlainTextEdit *editor = static_cast<ui::TextView *>(input)->editor();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(location);
    cursor.setPosition(location + length, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

void sendKeys(ui::View *input, QKeySequence::StandardKey key)
{
    // The platform's first binding for the standard key, as a key and its modifiers, clicked on
    // the editor.
    const QKeyCombination combination = QKeySequence::keyBindings(key).value(0)[0];
    QTest::keyClick(editorOf(input), combination.key(), combination.keyboardModifiers());
}

// The edit menu a right click on the input opens.
QMenu *openEditMenu(ui::View *input)
{
    // A right click lands on the text area: a text view's viewport.
    QWidget *editor = editorOf(input);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        editor = plain->viewport();
    // A mouse context-menu event at (5, 5) with its global position, sent straight to the widget.
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->mapToGlobal(at));
    QApplication::sendEvent(editor, &event);
    // The menu is looked up as a child of the editor by object name; the result is null if none
    // was made.
    return editorOf(input)->findChild<QMenu *>(QStringLiteral("editMenu"));
}

// Null when no action has that text; the callers use the result without checking.
QAction *menuAction(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

} // namespace

class TestTextInput : public QObject
{
    Q_OBJECT

private:
    ui::TextField *addField(UiHarness &ui, qreal y = 100)
    {
        auto *field = new ui::TextField;
        field->setFrame(QRectF(15, y, 300, 42));
        ui.window()->addSubview(field);
        return field;
    }

private slots:
    void refusedBeginKeepsTheFieldShut();
    void choiceOnlyInputShowsNoCaret_data();
    void choiceOnlyInputShowsNoCaret();
    void limitCountsWholeCharacters_data();
    void limitCountsWholeCharacters();
    void oneLineFieldHoldsWhatItShows_data();
    void oneLineFieldHoldsWhatItShows();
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
    void tabMovesThroughTheInputsOfTheScreen();
    void returnRunsTheScreensDefaultAction_data();
    void returnRunsTheScreensDefaultAction();
    void editKeysAndMenuGoThroughTheHook_data();
    void editKeysAndMenuGoThroughTheHook();
    void secureFieldCopiesNothing();
    void editedInputIsScrolledIntoView_data();
    void editedInputIsScrolledIntoView();
    void keysGoOnlyWhereTheInputShows_data();
    void keysGoOnlyWhereTheInputShows();
};

void TestTextInput::refusedBeginKeepsTheFieldShut()
{
    UiHarness ui;
    auto *field = addField(ui);
    int asked = 0;
    // The hook runs on the tap and refuses, so the field must not start editing.
    field->setShouldBeginEditingHook([&asked] {
        ++asked;
        return false;
    });
    QVERIFY(tap(field));
    QCOMPARE(asked, 1);
    QVERIFY(!field->isEditing());
    // typeText fails on a field that did not begin editing and leaves it empty.
    QVERIFY(!typeText(field, QStringLiteral("123")));
    QVERIFY(field->text().isEmpty());
    // Keys sent straight to a field that is not being edited change nothing.
    QTest::keyClicks(field->editor(), QStringLiteral("9"));
    QVERIFY(field->text().isEmpty());
}

void TestTextInput::choiceOnlyInputShowsNoCaret_data()
{
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<bool>("begins");
    QTest::newRow("field that opens a choice") << false << false;
    QTest::newRow("view that opens a choice") << true << false;
    QTest::newRow("field typed into") << false << true;
    QTest::newRow("view typed into") << true << true;
}

void TestTextInput::choiceOnlyInputShowsNoCaret()
{
    QFETCH(bool, multiLine);
    QFETCH(bool, begins);
    UiHarness ui;
    ui::View *input = addInput(ui, multiLine);
    int asked = 0;
    // Counts its calls and answers begins.
    auto hook = [&asked, begins] {
        ++asked;
        return begins;
    };
    if (multiLine)
        static_cast<ui::TextView *>(input)->setShouldBeginEditingHook(hook);
    else
        static_cast<ui::TextField *>(input)->setShouldBeginEditingHook(hook);
    // Focus, and so a caret, exists only in the active window.
    ui.window()->activateWindow();
    // settle lets the activation land before the check.
    settle();
    QVERIFY(ui.window()->isActiveWindow());
    // A click from the windowing system, as a person's finger or mouse gives
    // it: Qt hands such a click the focus before the widget sees it.
    QWidget *target = editorOf(input);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(target))
        target = plain->viewport();
    // tapAt takes window coordinates, hence mapTo from the centre of the editor or the view's
    // viewport.
    QVERIFY(tapAt(target->mapTo(ui.window(), target->rect().center())));
    // One question per tap; when the hook refuses, the editor must not hold focus either.
    QCOMPARE(asked, 1);
    QCOMPARE(input->isFirstResponder(), begins);
    // The caret blinks only in the widget that has the keyboard focus.
    QCOMPARE(editorOf(input)->hasFocus(), begins);
    QCOMPARE(QApplication::focusWidget() == editorOf(input), begins);
}

void TestTextInput::limitCountsWholeCharacters_data()
{
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("location"); // UTF-16 units, as the editor counts
    QTest::addColumn<int>("length");
    // type:  keys for ASCII, one input-method commit per other character;
    // paste: one change from the clipboard; commit: one input-method commit;
    // compose: pinyin composed, then the text committed.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    // Each case is added once for a field and once for a view, named with a "field: " or "view: "
    // prefix.
    for (const bool multiLine : {false, true}) {
        const auto row = [multiLine](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", multiLine ? "view" : "field", name) << multiLine;
        };
        // Six characters typed at limit 5: the sixth is dropped.
        row("CJK typed past the limit")
            << 5 << "" << 0 << 0 << "type" << u"一二三四五六"_s << u"一二三四五"_s;
        // Three committed after three at limit 5: only two fit.
        row("CJK committed across the limit")
            << 5 << u"一二三"_s << 3 << 0 << "commit" << u"四五六"_s << u"一二三四五"_s;
        // At limit 3 after two characters, the pinyin shows whole while composing, and of the two
        // committed characters only one is kept.
        row("composition cut when committed")
            << 3 << u"王小"_s << 2 << 0 << "compose" << u"壮壮"_s << u"王小壮"_s;
        // Nine characters and an emoji are ten characters but eleven UTF-16 units; the limit
        // counts characters, so all fit.
        row("emoji pasted up to the limit") << 10 << "" << 0 << 0 << "paste"
                                            << u"一二三四五六七八九😀"_s << u"一二三四五六七八九😀"_s;
        // Ten characters and an emoji: the emoji is the eleventh and is dropped.
        row("emoji pasted past the limit")
            << 10 << "" << 0 << 0 << "paste" << u"一二三四五六七八九十😀"_s
            << u"一二三四五六七八九十"_s;
        // ab and an emoji are three characters, though four units.
        row("emoji typed as the last character")
            << 3 << "ab" << 2 << 0 << "type" << u"😀"_s << u"ab😀"_s;
        // The cursor is at 3 units, after the emoji; the second emoji fills the field and b finds
        // no room.
        row("typing stops at a full field")
            << 3 << u"a😀"_s << 3 << 0 << "type" << u"😀b"_s << u"a😀😀"_s;
        // e with U+0301 is one character, so abe plus the mark is three and f would be the fourth.
        row("combining sequence pasted across the limit")
            << 3 << "ab" << 2 << 0 << "paste" << u"e\u0301f"_s << u"abe\u0301"_s;
        // The mark joins the letter before it: no new character.
        row("combining mark typed into a full field")
            << 2 << "a" << 1 << 0 << "type" << u"e\u0301x"_s << u"ae\u0301"_s;
        // A pair of regional indicators and a joined family count one each: a, flag and family
        // make three.
        row("flag and family kept whole")
            << 3 << "a" << 1 << 0 << "paste" << u"🇨🇳👨‍👩‍👧x"_s
            << u"a🇨🇳👨‍👩‍👧"_s;
        // Only c fits at limit 3; the flag is left out whole, never half of its pair.
        row("flag that does not fit left out")
            << 3 << "ab" << 2 << 0 << "paste" << u"c🇨🇳"_s << u"abc"_s;
        // An 11-digit number at limit 11: a key at position 0 changes nothing.
        row("insertion at the start of a full field") << 11 << "13912345678" << 0 << 0 << "type"
                                                      << "9"
                                                      << "13912345678";
        // Selecting two of five leaves three, so two emoji fit in their place.
        row("selection judged on the text it leaves")
            << 5 << u"一二三四五"_s << 1 << 2 << "paste" << u"😀😀😀"_s << u"一😀😀四五"_s;
        // Only x fits; it goes in at the cursor and bcd stay after it.
        row("paste into the middle keeps the end") << 5 << "abcd" << 1 << 0 << "paste"
                                                   << "xyz"
                                                   << "axbcd";
        // a and three of the forty emoji reach limit 4.
        row("long paste keeps its first characters")
            << 4 << "a" << 1 << 0 << "paste" << u"😀"_s.repeated(40) << u"a😀😀😀"_s;
        // A limit of 0 means none: the whole text goes in.
        row("no limit") << 0 << "" << 0 << 0 << "paste" << u"杭州市西湖区文二西路一号院三幢"_s
                        << u"杭州市西湖区文二西路一号院三幢"_s;
    }
}

void TestTextInput::limitCountsWholeCharacters()
{
    QFETCH(bool, multiLine);
    QFETCH(int, limit);
    QFETCH(QString, before);
    QFETCH(int, location);
    QFETCH(int, length);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QString, after);
    UiHarness ui;
    // The compose case needs the input method's primary language to be zh-Hans; it is set for
    // every case.
    ui::InputMethod::setPrimaryLanguage(u"zh-Hans"_s);
    ui::View *input = addInput(ui, multiLine);
    if (multiLine) {
        auto *view = static_cast<ui::TextView *>(input);
        view->setMaximumLength(limit);
        view->setText(before);
    } else {
        auto *field = static_cast<ui::TextField *>(input);
        field->setMaximumLength(limit);
        field->setText(before);
    }
    // The input must be editing before the selection is placed and the text sent.
    QVERIFY(input->becomeFirstResponder());
    selectIn(input, location, length);
    if (action == u"type"_s) {
        QVERIFY(typeText(input, text));
    } else if (action == u"paste"_s) {
        QVERIFY(pasteText(input, text));
    } else if (action == u"commit"_s) {
        QVERIFY(commitText(input, text));
    } else {
        // Every compose case composes the same pinyin; only the committed text differs.
        QVERIFY(composeText(input, u"zhuang"_s));
        // The composition is shown whole; only its commit counts.
        QCOMPARE(textIn(input), before);
        QVERIFY(commitText(input, text));
    }
    QCOMPARE(textIn(input), after);
}

void TestTextInput::oneLineFieldHoldsWhatItShows_data()
{
    QTest::addColumn<QString>("action"); // paste, commit (input method) or set (by code)
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    // Each control character shows as a space: a line break in the middle of a paste becomes one
    // space.
    QTest::newRow("line break pasted") << "paste" << 0 << u"张\n三"_s << u"张 三"_s;
    // CR and LF are two characters, so they become two spaces.
    QTest::newRow("CR LF pasted") << "paste" << 0 << u"张\r\n三"_s << u"张  三"_s;
    QTest::newRow("line separator pasted") << "paste" << 0 << u"a\u2028b"_s << u"a b"_s;
    // A copied line ends in its line break: the paste drops it, as no one
    // means to append a space; a commit or code keeps it as what it shows.
    QTest::newRow("line break ending a paste") << "paste" << 0 << u"张三\n"_s << u"张三"_s;
    QTest::newRow("CR LF ending a paste") << "paste" << 0 << u"张三\r\n"_s << u"张三"_s;
    QTest::newRow("CR ending a paste") << "paste" << 0 << u"张三\r"_s << u"张三"_s;
    QTest::newRow("line break ending a commit") << "commit" << 0 << u"张三\n"_s << u"张三 "_s;
    QTest::newRow("line break committed") << "commit" << 0 << u"张\n三"_s << u"张 三"_s;
    QTest::newRow("line break set by code") << "set" << 0 << u"张\n三"_s << u"张 三"_s;
    // Every other control character likewise: C0, DEL and C1.
    QTest::newRow("tab pasted") << "paste" << 0 << u"a\tb"_s << u"a b"_s;
    QTest::newRow("tab committed") << "commit" << 0 << u"a\tb"_s << u"a b"_s;
    QTest::newRow("tab set by code") << "set" << 0 << u"a\tb"_s << u"a b"_s;
    // ESC and DEL are not line breaks: each stays as a space, even at the end.
    QTest::newRow("escape and delete pasted") << "paste" << 0 << u"a\x1b\x7f"_s << u"a  "_s;
    // U+0085 in the middle becomes a space like the others, and the trailing U+009F stays as a
    // space.
    QTest::newRow("C1 controls pasted")
        << "paste" << 0 << u"a\u0080b\u0085c\u009f"_s << u"a b c "_s;
    QTest::newRow("C1 control set by code") << "set" << 0 << u"a\u0085b"_s << u"a b"_s;
    // Counted as the two spaces it shows, not as the one character CR LF is.
    QTest::newRow("CR LF counted as shown") << "paste" << 3 << u"张\r\n三"_s << u"张  "_s;
    // A phone number of 11 places: the tab takes one as the space it shows.
    QTest::newRow("tab in a phone number")
        << "paste" << 11 << u"138\t00000001"_s << u"138 0000000"_s;
    // A mark after a control character joins the space it becomes.
    QTest::newRow("mark after a control character counted as shown")
        << "paste" << 2 << u"a\u0085\u0301b"_s << u"a \u0301"_s;
}

// A one-line field cannot show a line break: what it shows instead is what
// it holds, so what is saved is what the person saw.
void TestTextInput::oneLineFieldHoldsWhatItShows()
{
    QFETCH(QString, action);
    QFETCH(int, limit);
    QFETCH(QString, text);
    QFETCH(QString, after);
    UiHarness ui;
    auto *field = addField(ui);
    field->setMaximumLength(limit);
    // set goes through setText, so text from code gets the same conversion as a paste or a commit.
    if (action == u"set"_s)
        field->setText(text);
    else if (action == u"paste"_s)
        QVERIFY(pasteText(field, text));
    else
        QVERIFY(commitText(field, text));
    QCOMPARE(field->text(), after);
    // What the QLineEdit shows must equal what text() returns.
    QCOMPARE(field->editor()->displayText(), after);
}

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
    // Both inputs take typing, though made after their box was already on the window.
    QVERIFY(typeText(field, QStringLiteral("10086")));
    QVERIFY(typeText(note, QStringLiteral("备注")));
    QCOMPARE(field->text(), QStringLiteral("10086"));
    QCOMPARE(note->text(), QStringLiteral("备注"));
}

void TestTextInput::everyEditIsOfferedWithItsRange_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("after");
    // Each case gives the text before, the action, the range and replacement the hook must be
    // offered, and the text after; the cursor is put at the end first.
    QTest::newRow("type at the end") << "12"
                                     << "type:3" << 2 << 0 << "3"
                                     << "123";
    // Backspace at the end of 123 offers the range {2, 1} with an empty replacement.
    QTest::newRow("backspace") << "123"
                               << "backspace" << 2 << 1 << ""
                               << "12";
    QTest::newRow("paste") << "1"
                           << "paste:2345" << 1 << 0 << "2345"
                           << "12345";
    // The hook is offered the line break already turned into a space.
    QTest::newRow("paste a line break") << "1"
                                        << "paste:2\n3" << 1 << 0 << "2 3"
                                        << "12 3";
    // An emoji is two UTF-16 units, so backspace over it offers {1, 2}.
    QTest::newRow("backspace over an emoji") << "a😀"
                                             << "backspace" << 1 << 2 << ""
                                             << "a";
    QTest::newRow("commit Chinese") << "票"
                                    << "commit:号码" << 1 << 0 << "号码"
                                    << "票号码";
}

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
    // Records every offer and accepts it.
    field->setShouldChangeHook([&offered](ui::TextRange range, const QString &text) {
        offered.append({range, text});
        return true;
    });
    QObject::connect(field, &ui::TextField::textChanged, field, [&changed] { ++changed; });
    QVERIFY(tap(field));
    // end(false) moves the cursor to the end without selecting.
    field->editor()->end(false);
    const QString argument = action.section(QLatin1Char(':'), 1);
    if (action.startsWith(QLatin1String("type")))
        QVERIFY(typeText(field, argument));
    else if (action.startsWith(QLatin1String("paste")))
        QVERIFY(pasteText(field, argument));
    else if (action.startsWith(QLatin1String("commit")))
        QVERIFY(commitText(field, argument));
    else
        QVERIFY(pressBackspace(field));
    // Each case is one edit: exactly one offer and one textChanged.
    QCOMPARE(offered.size(), 1);
    QCOMPARE(offered.first().range, (ui::TextRange{location, length}));
    QCOMPARE(offered.first().replacement, replacement);
    QCOMPARE(field->text(), after);
    QCOMPARE(changed, 1);
}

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
        // The candidate ignores the range; with every edit here at the end of the field, appending
        // gives what the edit would make.
        const QString candidate = field->text() + text;
        // The hook sets the text itself and refuses, and the field must keep what the hook set:
        // typing twelve digits, the twelfth makes twelve, so the first eleven stay.
        if (candidate.size() > 11) {
            field->setText(candidate.left(11));
            return false;
        }
        return true;
    });
    QVERIFY(paste ? pasteText(field, typed) : typeText(field, typed));
    QCOMPARE(field->text(), expected);
    // NumberPad shows on the editor as the digits-only input-method hint.
    QVERIFY(field->editor()->inputMethodHints().testFlag(Qt::ImhDigitsOnly));
}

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
    // Each character, the space included, is offered on its own.
    QCOMPARE(replacements, (QStringList{u"张"_s, u"三"_s, u" "_s, u"A"_s, u"1"_s}));
}

void TestTextInput::compositionIsNotCutUntilCommitted()
{
    UiHarness ui;
    ui::InputMethod::setPrimaryLanguage(QStringLiteral("zh-Hans"));
    auto *field = addField(ui);
    field->setText(QStringLiteral("王小"));
    constexpr int limit = 3;
    // A screen's rule: cut after each change, but never while composing.
    QObject::connect(field, &ui::TextField::textChanged, field, [field] {
        if (ui::InputMethod::primaryLanguage() == QLatin1String("zh-Hans") &&
            field->hasMarkedText())
            return;
        if (field->text().size() > limit)
            field->setText(field->text().left(limit));
    });
    QVERIFY(tap(field));
    field->editor()->end(false);
    QVERIFY(composeText(field, QStringLiteral("zhuang")));
    // During composition text() holds only the committed part.
    QVERIFY(field->hasMarkedText());
    QCOMPARE(field->markedText(), QStringLiteral("zhuang"));
    QCOMPARE(field->text(), QStringLiteral("王小"));
    // The commit makes four characters, and the handler then cuts them to three.
    QVERIFY(commitText(field, QStringLiteral("壮壮")));
    QVERIFY(!field->hasMarkedText());
    QCOMPARE(field->text(), QStringLiteral("王小壮"));
}

void TestTextInput::leavingTheFieldCommitsTheComposition()
{
    UiHarness ui;
    auto *field = addField(ui);
    QString atEnd;
    QObject::connect(field, &ui::TextField::editingDidEnd, field,
                     [field, &atEnd] { atEnd = field->text(); });
    // Ending editing commits the marked text before editingDidEnd is sent, so the handler already
    // reads it in text().
    QVERIFY(composeText(field, QStringLiteral("备注")));
    QVERIFY(ui.window()->endEditing());
    QCOMPARE(atEnd, QStringLiteral("备注"));
    QVERIFY(!field->hasMarkedText());
}

void TestTextInput::clearButtonShowsWhileEditingWithText()
{
    UiHarness ui;
    auto *field = addField(ui);
    field->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    field->setText(QStringLiteral("8888"));
    // With text but not editing, the button stays hidden.
    QVERIFY(!field->clearButton()->isShownOnScreen());
    QVERIFY(tap(field));
    QVERIFY(field->clearButton()->isShownOnScreen());
    int changed = 0;
    QObject::connect(field, &ui::TextField::textChanged, field, [&changed] { ++changed; });
    // The tap empties the field with one textChanged, and with no text left the button hides.
    QVERIFY(tap(field->clearButton()));
    QVERIFY(field->text().isEmpty());
    QCOMPARE(changed, 1);
    QVERIFY(!field->clearButton()->isShownOnScreen());
}

void TestTextInput::secureEntryHidesButKeepsTheText()
{
    UiHarness ui;
    auto *field = addField(ui);
    field->setSecureEntry(true);
    QVERIFY(typeText(field, QStringLiteral("Abc12345")));
    QCOMPARE(field->text(), QStringLiteral("Abc12345"));
    // The QLineEdit echoes in password mode while text() still holds the real characters.
    QCOMPARE(field->editor()->echoMode(), QLineEdit::Password);
    QVERIFY(!screenTexts().contains(QStringLiteral("Abc12345")));
    // What the harness reads off the field is masked but keeps the length, 8.
    QCOMPARE(textOf(field).size(), 8);
}

void TestTextInput::textViewTakesLineBreaksThroughTheHook()
{
    UiHarness ui;
    auto *note = new ui::TextView;
    note->setFrame(QRectF(15, 100, 345, 120));
    note->setPlaceholder(QStringLiteral("请输入备注"));
    ui.window()->addSubview(note);
    // With no text, textOf reads the placeholder, while text() stays empty.
    QCOMPARE(textOf(note), QStringLiteral("请输入备注"));
    QVERIFY(note->text().isEmpty());
    constexpr int limit = 6;
    note->setShouldChangeHook([note](ui::TextRange, const QString &text) {
        // Appending ignores the range, as the cursor stays at the end while typing and pasting
        // here.
        const QString candidate = note->text() + text;
        if (candidate.size() > limit) {
            note->setText(candidate.left(limit));
            return false;
        }
        return true;
    });
    // The line break goes through the hook like any other character: five characters, within six.
    QVERIFY(typeText(note, QStringLiteral("第一\n第二")));
    QCOMPARE(note->text(), QStringLiteral("第一\n第二"));
    // The first character makes six; the second would make seven, so the hook sets the first six
    // and refuses.
    QVERIFY(typeText(note, QStringLiteral("行多")));
    QCOMPARE(note->text(), QStringLiteral("第一\n第二行"));
    // The long paste is cut to six by the hook.
    QVERIFY(pasteText(note, QStringLiteral("很长很长的一段")));
    QCOMPARE(note->text().size(), limit);
}

void TestTextInput::tabMovesThroughTheInputsOfTheScreen()
{
    UiHarness ui;
    auto *screen = new ui::View(QRectF(0, 0, 375, 667));
    ui.window()->addSubview(screen);
    auto *first = new ui::TextField(screen);
    first->setFrame(QRectF(15, 100, 300, 42));
    auto *note = new ui::TextView(screen);
    note->setFrame(QRectF(15, 300, 300, 80));
    // The box puts second at y 160, between first at 100 and note at 300, though note was made
    // before it; the hidden field at 200 is never reached.
    auto *box = new ui::View(QRectF(0, 150, 375, 100), screen);
    auto *second = new ui::TextField(box);
    second->setFrame(QRectF(15, 10, 300, 42));
    auto *hidden = new ui::TextField(screen);
    hidden->setFrame(QRectF(15, 200, 300, 42));
    hidden->hide();
    // Another screen on the window: never reached by Tab.
    auto *other = new ui::View(QRectF(0, 0, 375, 667));
    ui.window()->addSubview(other);
    other->lower();
    (new ui::TextField(other))->setFrame(QRectF(15, 120, 300, 42));

    QVERIFY(first->becomeFirstResponder());
    // Tab from the last input wraps to the first, and no Tab is typed into the note.
    QTest::keyClick(first->editor(), Qt::Key_Tab);
    QVERIFY(second->isFirstResponder());
    QTest::keyClick(second->editor(), Qt::Key_Tab);
    QVERIFY(note->isFirstResponder());
    QVERIFY(note->text().isEmpty());
    QTest::keyClick(note->editor(), Qt::Key_Tab);
    QVERIFY(first->isFirstResponder());
    // Backtab and Shift+Tab both go backwards.
    QTest::keyClick(first->editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(note->isFirstResponder());
    QTest::keyClick(note->editor(), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(second->isFirstResponder());
    QVERIFY(first->text().isEmpty() && second->text().isEmpty() && note->text().isEmpty());
}

void TestTextInput::returnRunsTheScreensDefaultAction_data()
{
    QTest::addColumn<int>("hook");         // -1 none, 0 returns false, 1 returns true
    QTest::addColumn<int>("screenAction"); // 0 none, 1 set, 2 set but its receiver has gone
    QTest::addColumn<int>("actions");
    QTest::addColumn<bool>("stillEditing");

    // Without a hook, or with one that declines, return ends editing and runs the action once; a
    // hook that returns true keeps editing and the action does not run.
    QTest::newRow("no hook") << -1 << 1 << 1 << false;
    QTest::newRow("hook declines") << 0 << 1 << 1 << false;
    QTest::newRow("hook handles it") << 1 << 1 << 0 << true;
    // Without an action, or with one whose receiver was deleted, return leaves the field editing.
    QTest::newRow("screen without action") << -1 << 0 << 0 << true;
    QTest::newRow("action whose receiver has gone") << -1 << 2 << 0 << true;
}

void TestTextInput::returnRunsTheScreensDefaultAction()
{
    QFETCH(int, hook);
    QFETCH(int, screenAction);
    QFETCH(int, actions);
    QFETCH(bool, stillEditing);

    UiHarness ui;
    auto *screen = new ui::View(QRectF(0, 0, 375, 667));
    ui.window()->addSubview(screen);
    auto *box = new ui::View(QRectF(24, 100, 327, 85), screen);
    auto *field = new ui::TextField(box);
    field->setFrame(QRectF(15, 0, 297, 42));
    QStringList seen;
    int hooks = 0;
    if (hook >= 0)
        field->setShouldReturnHook([&hooks, hook] {
            ++hooks;
            return hook == 1;
        });
    // The action reads the field as the person left it: editing has ended.
    auto *receiver = new QObject(screen);
    if (screenAction > 0)
        screen->setDefaultAction(receiver, [&seen, field] {
            // Records the text and the editing state when it runs; "10086 0" means editing had
            // already ended.
            seen << QStringLiteral("%1 %2").arg(field->text()).arg(field->isEditing());
        });
    // Deleted after setDefaultAction, so the action belongs to an object that is gone.
    if (screenAction == 2)
        delete receiver;
    QVERIFY(typeText(field, QStringLiteral("10086")));
    QVERIFY(pressReturn(field));
    QCOMPARE(hooks, hook >= 0 ? 1 : 0);
    QCOMPARE(seen.size(), actions);
    if (actions)
        QCOMPARE(seen.first(), QStringLiteral("10086 0"));
    QCOMPARE(field->isEditing(), stillEditing);
    QCOMPARE(field->text(), QStringLiteral("10086"));
}

void TestTextInput::editKeysAndMenuGoThroughTheHook_data()
{
    QTest::addColumn<bool>("note");
    QTest::newRow("text field") << false;
    QTest::newRow("text view") << true;
}

void TestTextInput::editKeysAndMenuGoThroughTheHook()
{
    QFETCH(bool, note);

    UiHarness ui;
    ui::View *input = nullptr;
    QList<Change> changes;
    // Accepts replacements of at most six characters, so the seven-character paste below is
    // refused.
    auto hook = [&changes](ui::TextRange range, const QString &text) {
        changes.append({range, text});
        // At most six characters, as a form's limit would have it.
        return text.size() <= 6;
    };
    if (note) {
        auto *view = new ui::TextView;
        view->setShouldChangeHook(hook);
        input = view;
    } else {
        auto *field = new ui::TextField;
        field->setShouldChangeHook(hook);
        input = field;
    }
    input->setFrame(QRectF(15, 100, 300, 42));
    ui.window()->addSubview(input);

    // Five characters; the second Undo below shows that the last key typed undoes on its own.
    QVERIFY(typeText(input, QStringLiteral("号码123")));
    sendKeys(input, QKeySequence::SelectAll);
    // The cut is offered to the hook as the range {0, 5}.
    sendKeys(input, QKeySequence::Cut);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("号码123"));
    QCOMPARE(textIn(input), QString());
    QCOMPARE(changes.last().range, (ui::TextRange{0, 5}));
    // The first Undo brings back the cut text, the second removes the typed 3, and Redo puts it
    // back.
    sendKeys(input, QKeySequence::Undo);
    QCOMPARE(textIn(input), QStringLiteral("号码123"));
    sendKeys(input, QKeySequence::Undo);
    QCOMPARE(textIn(input), QStringLiteral("号码12"));
    sendKeys(input, QKeySequence::Redo);
    QCOMPARE(textIn(input), QStringLiteral("号码123"));
    sendKeys(input, QKeySequence::SelectAll);
    sendKeys(input, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("号码123"));
    // Pasting over the full selection puts the same text back.
    sendKeys(input, QKeySequence::Paste);
    QCOMPARE(textIn(input), QStringLiteral("号码123"));

    // The menu of a right click does the same, and the hook still decides.
    QGuiApplication::clipboard()->setText(QStringLiteral("一二三四五六七"));
    QMenu *menu = openEditMenu(input);
    QVERIFY(menu);
    // At this point the menu has undo enabled and cut disabled.
    QVERIFY(menuAction(menu, QStringLiteral("撤销"))->isEnabled());
    QVERIFY(!menuAction(menu, QStringLiteral("剪切"))->isEnabled());
    // The paste from the menu is offered to the hook, which refuses seven characters, so the text
    // stays.
    menuAction(menu, QStringLiteral("粘贴"))->trigger();
    QCOMPARE(changes.last().replacement, QStringLiteral("一二三四五六七"));
    QCOMPARE(textIn(input), QStringLiteral("号码123"));
    menu->close();
    settle();
    QGuiApplication::clipboard()->setText(QStringLiteral("四五"));
    menu = openEditMenu(input);
    QVERIFY(menu);
    // Select all and paste replace the text with two characters; undo from the same menu restores
    // it.
    menuAction(menu, QStringLiteral("全选"))->trigger();
    menuAction(menu, QStringLiteral("粘贴"))->trigger();
    QCOMPARE(textIn(input), QStringLiteral("四五"));
    menuAction(menu, QStringLiteral("撤销"))->trigger();
    QCOMPARE(textIn(input), QStringLiteral("号码123"));
    menu->close();
    settle();
    // Text from code starts a new history.
    if (auto *field = qobject_cast<ui::TextField *>(input))
        field->setText(QStringLiteral("新"));
    else
        static_cast<ui::TextView *>(input)->setText(QStringLiteral("新"));
    menu = openEditMenu(input);
    QVERIFY(menu);
    // After setText there is nothing to undo and nothing to cut.
    QVERIFY(!menuAction(menu, QStringLiteral("撤销"))->isEnabled());
    QVERIFY(!menuAction(menu, QStringLiteral("剪切"))->isEnabled());
    menu->close();
}

void TestTextInput::secureFieldCopiesNothing()
{
    UiHarness ui;
    auto *field = addField(ui);
    field->setSecureEntry(true);
    QVERIFY(typeText(field, QStringLiteral("secret")));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    sendKeys(field, QKeySequence::SelectAll);
    sendKeys(field, QKeySequence::Copy);
    sendKeys(field, QKeySequence::Cut);
    // Copy and cut leave the clipboard as it was and the text unchanged.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(field->text(), QStringLiteral("secret"));
    QMenu *menu = openEditMenu(field);
    QVERIFY(menu);
    // The menu keeps copy off but paste on.
    QVERIFY(!menuAction(menu, QStringLiteral("拷贝"))->isEnabled());
    QVERIFY(menuAction(menu, QStringLiteral("粘贴"))->isEnabled());
    menu->close();
}

void TestTextInput::editedInputIsScrolledIntoView_data()
{
    QTest::addColumn<qreal>("y");
    QTest::addColumn<qreal>("startOffset");
    QTest::addColumn<qreal>("offset");

    // The view shows 300 of 1000. A field at 700, 42 high, lies below it: the offset puts its
    // bottom at the view's bottom, 742 - 300 = 442.
    QTest::newRow("below the visible part") << 700.0 << 0.0 << 700.0 + 42 - 300;
    // At offset 500 a field at 100 is above sight; the offset goes to its top, 100.
    QTest::newRow("above the visible part") << 100.0 << 500.0 << 100.0;
    // A field from 120 to 162 lies inside 0 to 300, so nothing scrolls.
    QTest::newRow("already in sight") << 120.0 << 0.0 << 0.0;
}

void TestTextInput::editedInputIsScrolledIntoView()
{
    QFETCH(qreal, y);
    QFETCH(qreal, startOffset);
    QFETCH(qreal, offset);

    UiHarness ui;
    auto *outer = new ui::ScrollView;
    outer->setFrame(QRectF(0, 64, 375, 300));
    outer->setContentSize(QSizeF(375, 1000));
    ui.window()->addSubview(outer);
    // The field sits in a box inside the scroll view, as in a form's cell.
    auto *box = new ui::View(QRectF(0, y - 10, 375, 60), outer);
    auto *field = new ui::TextField(box);
    field->setFrame(QRectF(15, 10, 300, 42));
    outer->setContentOffset(QPointF(0, startOffset));
    QVERIFY(field->becomeFirstResponder());
    QCOMPARE(outer->contentOffset(), QPointF(0, offset));
    // The field still takes typing at its new place.
    QVERIFY(typeText(field, QStringLiteral("1")));
}

void TestTextInput::keysGoOnlyWhereTheInputShows_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("goesOn");

    // Each case names what changes after "ab" is typed and whether typing goes on.
    QTest::newRow("the input hidden") << u"hide input"_s << false;
    QTest::newRow("the form holding it hidden") << u"hide form"_s << false;
    QTest::newRow("the form holding it faded out") << u"fade form"_s << false;
    QTest::newRow("a card laid over it") << u"card over"_s << false;
    QTest::newRow("a hidden card shown over it") << u"show card over"_s << false;
    QTest::newRow("a card under it brought to the front") << u"raise card over"_s << false;
    QTest::newRow("a card laid beside it") << u"card beside"_s << true;
    QTest::newRow("a plain view over it, as a toast") << u"toast over"_s << true;
}

// Once an input stops showing, or a card comes over it, its editing ends and
// keys typed on reach nothing; a card elsewhere, or a view that is no card,
// leaves the typing alone.
void TestTextInput::keysGoOnlyWhereTheInputShows()
{
    QFETCH(QString, change);
    QFETCH(bool, goesOn);
    UiHarness ui;
    auto *screen = new ui::View(ui.window()->bounds());
    screen->setBackgroundColor(Qt::white);
    ui.window()->addSubview(screen, ui::Window::Layer::Root);
    auto *form = new ui::View(QRectF(0, 100, 375, 200), screen);
    auto *field = new ui::TextField(form);
    field->setFrame(QRectF(15, 20, 300, 42));
    const QRectF overField(0, 100, 375, 100);
    // Cards are white screen-level views added on top of the screen's subviews; a plain view over
    // the field is not one.
    const auto addCard = [screen](const QRectF &frame) {
        auto *card = new ui::View(frame);
        card->setBackgroundColor(Qt::white);
        card->setScreenLevel(true);
        screen->addSubview(card);
        return card;
    };
    // Cards there before the typing: one hidden, one under the form.
    ui::View *card = nullptr;
    if (change == u"show card over"_s) {
        card = addCard(overField);
        // A hidden card over the field is there before typing and does not stop it.
        card->setHidden(true);
    } else if (change == u"raise card over"_s) {
        card = addCard(overField);
        // A card under the form does not stop the typing until it is raised.
        screen->sendSubviewToBack(card);
    }
    QVERIFY(typeText(field, u"ab"_s));
    // Counts editingDidEnd from here on.
    QSignalSpy ended(field, &ui::TextField::editingDidEnd);

    if (change == u"hide input"_s) {
        field->setHidden(true);
    } else if (change == u"hide form"_s) {
        form->setHidden(true);
    } else if (change == u"fade form"_s) {
        form->setAlpha(0);
    } else if (change == u"card over"_s) {
        addCard(overField);
    } else if (change == u"card beside"_s) {
        // A card at 400 lies clear of the field, which spans 120 to 162 on the screen.
        addCard(QRectF(0, 400, 375, 100));
    } else if (change == u"show card over"_s) {
        card->setHidden(false);
    } else if (change == u"raise card over"_s) {
        screen->bringSubviewToFront(card);
    } else if (change == u"toast over"_s) {
        // A view without setScreenLevel: covering the field does not end editing.
        auto *toast = new ui::View(overField, screen);
        toast->setBackgroundColor(Qt::black);
    }
    // typeKeys takes no target, so the keys go wherever the window sends them.
    QVERIFY(typeKeys(u"c好"_s));

    // When editing ends it ends once, the text stays "ab", and no view is first responder.
    QCOMPARE(field->isEditing(), goesOn);
    QCOMPARE(ended.size(), goesOn ? 0 : 1);
    QCOMPARE(field->text(), goesOn ? u"abc好"_s : u"ab"_s);
    if (!goesOn)
        QVERIFY(!ui::View::firstResponder());
}

QTEST_MAIN(TestTextInput)
#include "tst_ui_text_input.moc"
