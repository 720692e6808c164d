/*
 * Checks two form row cells: KMCustomerInputCell, a one-line field with an optional action button,
 * and KMMarkInputCell, a multi-line note with a placeholder. Cells are bound with
 * configCustomerInputCell or configMarkInputCell to a KMCustomerInputModel made by rowModel. The
 * harness's tap, type, paste, compose and commit helpers then drive them. The cases cover when a
 * tap edits or asks for the row's action, and length limits counted in whole characters with
 * compositions left alone. They also check that the model is written before the end-editing
 * signal, and that a rebound cell shows only its new row. A Form table checks that typed text
 * stays with its own row through scrolling and reloads.
 */
#include "KMCheckTicketModels.h"
#include "KMCustomerInputCell.h"
#include "KMMarkInputCell.h"
#include "PlaceholderTextView.h"

#include "Button.h"
#include "TextField.h"
#include "TextView.h"
#include "UiHarness.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace testsupport;

namespace {

// Makes a row model with empty text, the down-arrow images for the action button and the given
// action, then sets the length limit, where 0 means no limit as the limit cases show.
KMCustomerInputModelPtr rowModel(const QString &placeholder, qint64 maxLimit = 0,
                                 bool withButton = false, KMRowAction method = KMRowAction::None)
{
    auto model =
        std::make_shared<KMCustomerInputModel>(KMCustomerInputModel::factoryCustomerInputModel(
            placeholder, QString(), withButton, QStringLiteral("KM_Cell_Arrow_Down"),
            QStringLiteral("KM_Cell_Arrow_Down_High"), method));
    model->setMaxLimit(maxLimit);
    return model;
}

// A form row as a screen shows it: one cell on the window.
template <class Cell> Cell *addCell(UiHarness &ui, qreal height = 50, qreal y = 100)
{
    // Notes are given a height of 120 by their callers, one-line rows the 50-pt default.
    auto *cell = new Cell(QStringLiteral("row"));
    cell->setFrame(QRectF(0, y, 375, height));
    ui.window()->addSubview(cell);
    settle();
    return cell;
}

// A form as a screen builds it: one-line rows and two notes, one near the
// top and one at the end, each row with its own model.
class Form : public ui::TableViewSource
{
public:
    // Rows 1 and 30 are notes, and with 31 rows in all, row 30 is the last one, so reaching it
    // needs the table scrolled to its end.
    static constexpr int kFirstNoteRow = 1;
    static constexpr int kNoteRow = 30;
    // One model per row, indexed by row number; a test may remove one to make its row disappear on
    // the next reloadData.
    QList<KMCustomerInputModelPtr> models;

    // Fills rows 0 to kNoteRow inclusive, 31 models, each with a placeholder carrying its row
    // number.
    Form()
    {
        for (int row = 0; row <= kNoteRow; ++row)
            models << rowModel(QStringLiteral("第%1项").arg(row));
    }
    static bool isNote(int row) { return row == kFirstNoteRow || row == kNoteRow; }
    // The row count follows models, so removing a model shortens the table on reload.
    int numberOfRows(ui::TableView *, int) override { return int(models.size()); }
    qreal heightForRow(ui::TableView *, const ui::IndexPath &path) override
    {
        return isNote(path.row) ? 100 : 50;
    }
    // Cells come from the table's reuse queue, one identifier per cell class, so a cell that
    // showed one row may be configured for another. Each static_cast depends on an identifier only
    // ever holding cells of its own class.
    ui::TableViewCell *cellForRow(ui::TableView *table, const ui::IndexPath &path) override
    {
        if (isNote(path.row)) {
            auto *cell =
                static_cast<KMMarkInputCell *>(table->dequeueReusableCell(QStringLiteral("mark")));
            if (!cell)
                cell = new KMMarkInputCell(QStringLiteral("mark"));
            cell->configMarkInputCell(models.at(path.row), path);
            return cell;
        }
        auto *cell =
            static_cast<KMCustomerInputCell *>(table->dequeueReusableCell(QStringLiteral("input")));
        if (!cell)
            cell = new KMCustomerInputCell(QStringLiteral("input"));
        cell->configCustomerInputCell(models.at(path.row), path);
        return cell;
    }
};

// Returns the editable view of either cell class, or nullptr for any other cell.
ui::View *inputOf(ui::TableViewCell *cell)
{
    if (auto *input = qobject_cast<KMCustomerInputCell *>(cell))
        return input->inputTextField();
    if (auto *note = qobject_cast<KMMarkInputCell *>(cell))
        return note->textView();
    return nullptr;
}

QString repeated(const QString &unit, int count)
{
    return unit.repeated(count);
}

} // namespace

class TestFormCells : public QObject
{
    Q_OBJECT

private slots:
    void formRowDefaults();
    void rowWithButtonRunsItsOperationInsteadOfEditing_data();
    void rowWithButtonRunsItsOperationInsteadOfEditing();
    void lineLengthLimit_data();
    void lineLengthLimit();
    void leavingTheFieldWritesTheModelFirst();
    void reboundCellShowsItsNewRow();
    void noteLengthLimit_data();
    void noteLengthLimit();
    void notePlaceholderAndModel();
    void noteTextEqualToThePlaceholderIsKept();
    void noteCellShowsItsOwnRowWhenReused();
    void typingSurvivesScrollingAndReloads_data();
    void typingSurvivesScrollingAndReloads();
};

// edits says whether a tap on the field starts editing, and operations how many action requests
// that tap makes. A button row with the list action asks instead of editing. The scanner row with
// a button is still typed into. A button row with no action neither edits nor asks.
void TestFormCells::rowWithButtonRunsItsOperationInsteadOfEditing_data()
{
    QTest::addColumn<bool>("withButton");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<KMRowAction>("method");
    QTest::addColumn<bool>("edits");
    QTest::addColumn<int>("operations");

    QTest::newRow("plain row") << false << "输入业主姓名" << KMRowAction::None << true << 0;
    QTest::newRow("plain row with method")
        << false << "输入业主姓名" << KMRowAction::didClickLocationBtn << true << 0;
    QTest::newRow("ticket number scans but is typed into")
        << true << "输入票号" << KMRowAction::didClickSannerBtn << true << 0;
    QTest::newRow("picker row") << true << "选择展会" << KMRowAction::didClickActivityListBtn
                                << false << 1;
    QTest::newRow("picker row without method")
        << true << "选择展会" << KMRowAction::None << false << 0;
}

void TestFormCells::rowWithButtonRunsItsOperationInsteadOfEditing()
{
    QFETCH(bool, withButton);
    QFETCH(QString, placeholder);
    QFETCH(KMRowAction, method);
    QFETCH(bool, edits);
    QFETCH(int, operations);

    UiHarness ui;
    auto *cell = addCell<KMCustomerInputCell>(ui);
    QList<std::pair<KMRowAction, ui::IndexPath>> asked;
    QObject::connect(cell, &KMCustomerInputCell::didClickActBtnBlock, cell,
                     [&asked](KMRowAction methodS, const ui::IndexPath &path) {
                         asked.append({methodS, path});
                     });
    // Index path {2, 3} must come back unchanged with the request.
    cell->configCustomerInputCell(rowModel(placeholder, 0, withButton, method), {2, 3});

    // The button is visible exactly when the model asks for one.
    QCOMPARE(cell->actBtn()->isVisibleTo(ui.window()), withButton);
    tap(cell->inputTextField());
    QCOMPARE(cell->inputTextField()->isEditing(), edits);
    QCOMPARE(asked.size(), operations);
    if (operations)
        QVERIFY(asked.first() == std::make_pair(method, ui::IndexPath{2, 3}));

    if (withButton) {
        // The button asks for the operation whenever the row names one.
        asked.clear();
        // Editing that the first tap may have started is ended before the button is tapped.
        cell->inputTextField()->resignFirstResponder();
        QVERIFY(tap(cell->actBtn()));
        QCOMPARE(asked.size(), method == KMRowAction::None ? 0 : 1);
    }
}

// language picks the keyboard's primary language. expected is the committed text and
// expectedMarked the composition still under way.
void TestFormCells::lineLengthLimit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("expectedMarked");

    // Script steps, separated by "|": "paste:X", "type:X", "set:X" (from code),
    // "compose:X" (pinyin under way), "commit:X".
    QTest::newRow("english paste cut") << "en-US" << 11 << "paste:138001380001234"
                                       << "13800138000"
                                       << "";
    QTest::newRow("no limit") << "en-US" << 0 << "paste:138001380001234"
                              << "138001380001234"
                              << "";
    QTest::newRow("english typing stops at the limit") << "en-US" << 4 << "type:123456"
                                                       << "1234"
                                                       << "";
    // A composition is not cut, even though 10 digits plus 11 marked letters go past the limit of
    // 11.
    QTest::newRow("chinese composition is left alone")
        << "zh-Hans" << 11 << "type:1234567890|compose:zhongguoren"
        << "1234567890"
        << "zhongguoren";
    // The three-character commit meets one free slot of the 11, so only its first character is
    // kept: 10 + 1.
    QTest::newRow("chinese commit is cut")
        << "zh-Hans" << 11 << "type:1234567890|compose:zhongguoren|commit:中国人"
        << "1234567890中"
        << "";
    // A text already over the limit (set from code) is not cut, neither
    // while a composition is under way nor after: the commit finds no room.
    QTest::newRow("chinese overlong text waits for the commit")
        << "zh-Hans" << 11 << "set:一二三四五六七八九十百千万|compose:a"
        << "一二三四五六七八九十百千万"
        << "a";
    QTest::newRow("chinese overlong text takes no commit")
        << "zh-Hans" << 11 << "set:一二三四五六七八九十百千万|compose:a|commit:啊"
        << "一二三四五六七八九十百千万"
        << "";
    // Digits on a Chinese keyboard go in without composition, so they are cut as they come, as in
    // English.
    QTest::newRow("chinese keyboard typing digits is cut at once")
        << "zh-Hans" << 4 << "type:123456"
        << "1234"
        << "";
    // Whole characters: an emoji counts one and is never cut in half.
    QTest::newRow("emoji counts one character") << "en-US" << 3 << "paste:a😀b"
                                                << "a😀b"
                                                << "";
    // At limit 2 over a, emoji, b: the emoji is two UTF-16 units but one character, so a and the
    // emoji are kept and b is dropped.
    QTest::newRow("emoji at the limit kept whole") << "en-US" << 2 << "paste:a😀b"
                                                   << "a😀"
                                                   << "";
    // After a, the commit of b plus an emoji has one free slot: b fits and the emoji is left out.
    QTest::newRow("emoji past the limit left out") << "en-US" << 2 << "type:a|commit:b😀"
                                                   << "ab"
                                                   << "";
}

// Runs the script on the phone-number row's field, then checks committed and marked text
// separately.
void TestFormCells::lineLengthLimit()
{
    QFETCH(QString, language);
    QFETCH(int, limit);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QFETCH(QString, expectedMarked);

    UiHarness ui;
    // Chooses the keyboard language that the script's typing and compositions go through.
    ui::InputMethod::setPrimaryLanguage(language);
    auto *cell = addCell<KMCustomerInputCell>(ui);
    cell->configCustomerInputCell(rowModel(QStringLiteral("输入手机号"), limit), {0, 0});
    ui::TextField *field = cell->inputTextField();
    for (const QString &step : script.split(QLatin1Char('|'))) {
        // section(':', 1) takes everything after the first colon, so a value may itself hold
        // colons.
        const QString kind = step.section(QLatin1Char(':'), 0, 0);
        const QString value = step.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("paste"))
            QVERIFY2(pasteText(field, value), qPrintable(lastError()));
        else if (kind == QLatin1String("type"))
            QVERIFY2(typeText(field, value), qPrintable(lastError()));
        else if (kind == QLatin1String("set")) {
            // set writes the text as code would, skipping the limit, with the field focused and
            // the cursor at the end so later compositions append.
            QVERIFY(field->becomeFirstResponder());
            field->setText(value);
            field->editor()->setCursorPosition(int(value.size()));
        } else if (kind == QLatin1String("compose"))
            QVERIFY2(composeText(field, value), qPrintable(lastError()));
        else if (kind == QLatin1String("commit"))
            QVERIFY2(commitText(field, value), qPrintable(lastError()));
    }
    QCOMPARE(field->text(), expected);
    QCOMPARE(field->markedText(), expectedMarked);
}

// Ending editing stores the field's text in the model before the end-editing signal fires, so
// inside the handler the model already holds the typed name; the same model and text are handed
// over.
void TestFormCells::leavingTheFieldWritesTheModelFirst()
{
    UiHarness ui;
    auto *cell = addCell<KMCustomerInputCell>(ui);
    auto model = rowModel(QStringLiteral("输入业主姓名"));
    cell->configCustomerInputCell(model, {0, 1});
    QString modelTextInBlock;
    QString handedText;
    KMCustomerInputModelPtr handedModel;
    QObject::connect(cell, &KMCustomerInputCell::didInputEndEditingBlock, cell,
                     [&](const KMCustomerInputModelPtr &m, const QString &text) {
                         modelTextInBlock = m->text();
                         handedModel = m;
                         handedText = text;
                     });
    QVERIFY(typeText(cell->inputTextField(), QStringLiteral("张三")));
    QVERIFY(cell->inputTextField()->resignFirstResponder());
    QCOMPARE(model->text(), QStringLiteral("张三"));
    QCOMPARE(modelTextInBlock, QStringLiteral("张三"));
    QCOMPARE(handedText, QStringLiteral("张三"));
    QCOMPARE(handedModel, model);
}

// A cell bound to another row must drop everything of the old one: text, keyboard type, button and
// index path.
void TestFormCells::reboundCellShowsItsNewRow()
{
    UiHarness ui;
    auto *cell = addCell<KMCustomerInputCell>(ui);
    auto first = rowModel(QStringLiteral("输入票号"), 0, true, KMRowAction::didClickSannerBtn);
    first->setText(QStringLiteral("T1001"));
    // Keyboard type 4 on the model shows as NumberPad on the field.
    first->setKeyboardType(4);
    cell->configCustomerInputCell(first, {0, 0});
    QCOMPARE(cell->inputTextField()->text(), QStringLiteral("T1001"));
    QCOMPARE(cell->inputTextField()->keyboardType(), ui::KeyboardType::NumberPad);
    QCOMPARE(cell->actBtn()->imageName(), QStringLiteral("KM_Cell_Arrow_Down"));
    QCOMPARE(cell->actBtn()->imageName(ui::Button::Highlighted),
             QStringLiteral("KM_Cell_Arrow_Down_High"));

    auto second = rowModel(QStringLiteral("输入业主姓名"));
    cell->configCustomerInputCell(second, {0, 1});
    QCOMPARE(cell->inputTextField()->text(), QString());
    // With no text, the field shows the new row's placeholder.
    QCOMPARE(textOf(cell->inputTextField()), QStringLiteral("输入业主姓名"));
    QCOMPARE(cell->inputTextField()->keyboardType(), ui::KeyboardType::Default);
    QVERIFY(!cell->actBtn()->isVisibleTo(ui.window()));
    QCOMPARE(cell->indexPath(), (ui::IndexPath{0, 1}));
}

// Each row puts start in the note and replaces selection characters at cursor with pasted. The
// limited result is expected in the view, and in the model once editing ends.
void TestFormCells::noteLengthLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor"); // -1: at the end
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");

    const QString full = repeated(QStringLiteral("a"), 500);
    // 500 characters at a limit of 500 leave no room, so the b is refused.
    QTest::newRow("501st character refused") << 500 << full << -1 << 0 << "b" << full;
    // 490 characters leave room for 10, so only the first 10 of the 30 pasted b's are kept.
    QTest::newRow("long paste keeps its first part")
        << 500 << repeated(QStringLiteral("a"), 490) << -1 << 0 << repeated(QStringLiteral("b"), 30)
        << repeated(QStringLiteral("a"), 490) + repeated(QStringLiteral("b"), 10);
    // Limit 3 over ab leaves one slot, which the line break takes, and the c is dropped.
    QTest::newRow("line break is ordinary text") << 3 << "ab" << -1 << 0 << "\nc"
                                                 << "ab\n";
    QTest::newRow("no limit") << 0 << full << -1 << 0 << "b" << full + QStringLiteral("b");
    // The paste lands where the cursor is and only the paste is cut: the
    // note's own end stays.
    QTest::newRow("paste in the middle") << 6 << "abcd" << 2 << 0 << "XYZ"
                                         << "abXYcd";
    // Replacing a selection is measured after the selection has gone.
    QTest::newRow("paste over a selection at the limit") << 5 << "abcde" << 1 << 3 << "XY"
                                                         << "aXYe";
    // Only whole characters of the paste are kept.
    QTest::newRow("emoji kept or left out whole") << 3 << "ab" << -1 << 0 << "😀😀"
                                                  << "ab😀";
    // e with a combining acute counts as one character, so the single free slot keeps it with its
    // accent and x is dropped.
    QTest::newRow("letter kept with its accent") << 3 << "ab" << -1 << 0 << "e\u0301x"
                                                 << "abe\u0301";
}

void TestFormCells::noteLengthLimit()
{
    QFETCH(int, limit);
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(int, selection);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);

    UiHarness ui;
    auto *cell = addCell<KMMarkInputCell>(ui, 120);
    auto model = rowModel(QStringLiteral("备注"), limit);
    model->setText(start);
    cell->configMarkInputCell(model, {0, 0});
    PlaceholderTextView *note = cell->textView();
    QVERIFY(note->becomeFirstResponder());
    const int at = cursor < 0 ? int(start.size()) : cursor;
    note->replace({at, selection}, pasted);
    QCOMPARE(note->text(), expected);
    // Ending editing writes the cut text to the model.
    QVERIFY(note->resignFirstResponder());
    QCOMPARE(model->text(), expected);
}

// The placeholder shows only while the note is empty and never enters its text or model. Each time
// editing ends, the end signal carries the cell itself.
void TestFormCells::notePlaceholderAndModel()
{
    UiHarness ui;
    auto *cell = addCell<KMMarkInputCell>(ui, 120);
    auto model = rowModel(QStringLiteral("请输入备注"), 500);
    cell->configMarkInputCell(model, {0, 0});
    int ended = 0;
    QObject::connect(cell, &KMMarkInputCell::didInputEndEditingBlock, cell,
                     [&](KMMarkInputCell *from) {
                         QCOMPARE(from, cell);
                         ++ended;
                     });
    QCOMPARE(cell->textView()->text(), QString());
    QCOMPARE(textOf(cell->textView()), QStringLiteral("请输入备注"));

    QVERIFY(typeText(cell->textView(), QStringLiteral("下午来")));
    QCOMPARE(cell->textView()->text(), QStringLiteral("下午来"));
    QVERIFY(cell->textView()->resignFirstResponder());
    QCOMPARE(model->text(), QStringLiteral("下午来"));
    QCOMPARE(ended, 1);

    // Emptied again: the model gets an empty note, the view its placeholder.
    cell->textView()->becomeFirstResponder();
    // Deletes the three typed characters by replacing range 0 to 3 with nothing.
    cell->textView()->replace({0, 3}, QString());
    QVERIFY(cell->textView()->resignFirstResponder());
    QCOMPARE(model->text(), QString());
    QCOMPARE(textOf(cell->textView()), QStringLiteral("请输入备注"));
    QCOMPARE(ended, 2);
}

// A note typed to read exactly like its placeholder is real text, and the model keeps it as such.
void TestFormCells::noteTextEqualToThePlaceholderIsKept()
{
    UiHarness ui;
    auto *cell = addCell<KMMarkInputCell>(ui, 120);
    auto model = rowModel(QStringLiteral("备注"), 500);
    cell->configMarkInputCell(model, {0, 0});
    QVERIFY(typeText(cell->textView(), QStringLiteral("备注")));
    QVERIFY(cell->textView()->resignFirstResponder());
    QCOMPARE(model->text(), QStringLiteral("备注"));
}

// A reused note cell must show only its new row's text, placeholder and model.
void TestFormCells::noteCellShowsItsOwnRowWhenReused()
{
    UiHarness ui;
    auto *cell = addCell<KMMarkInputCell>(ui, 120);
    auto first = rowModel(QStringLiteral("备注"), 500);
    first->setText(QStringLiteral("第一位业主的备注"));
    cell->configMarkInputCell(first, {0, 0});
    QCOMPARE(cell->textView()->text(), QStringLiteral("第一位业主的备注"));

    auto second = rowModel(QStringLiteral("其他说明"), 500);
    cell->configMarkInputCell(second, {0, 1});
    QCOMPARE(cell->textView()->text(), QString());
    QCOMPARE(textOf(cell->textView()), QStringLiteral("其他说明"));
    QCOMPARE(cell->inputModel(), second);
}

void TestFormCells::typingSurvivesScrollingAndReloads_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("composing");
    QTest::addColumn<QString>("expected");

    // Typed "ab", then, with or without the pinyin "zhong" under way, the
    // row scrolls out of sight or the table reloads; then "中" is committed
    // and "cd" typed.
    QTest::newRow("field, scrolled away") << 0 << "scroll" << false << "ab中cd";
    QTest::newRow("field, scrolled away while composing") << 0 << "scroll" << true << "ab中cd";
    QTest::newRow("note, scrolled away") << int(Form::kNoteRow) << "scroll" << false << "ab中cd";
    QTest::newRow("note, scrolled away while composing")
        << int(Form::kNoteRow) << "scroll" << true << "ab中cd";
    // A reload that keeps the row keeps its editing, composition and all.
    QTest::newRow("field, reloaded") << 0 << "reload" << false << "ab中cd";
    QTest::newRow("field, reloaded while composing") << 0 << "reload" << true << "ab中cd";
    QTest::newRow("note, reloaded while composing")
        << int(Form::kNoteRow) << "reload" << true << "ab中cd";
    QTest::newRow("field, its section reloaded while composing")
        << 0 << "reload section" << true << "ab中cd";
    QTest::newRow("field, its row reloaded") << 0 << "reload row" << false << "ab中cd";
    // A reload that takes the row away ends the editing: what was typed (a
    // composition as it stood) is in the model; later keys reach no row.
    QTest::newRow("note, reloaded without its row while composing")
        << int(Form::kNoteRow) << "reload without the row" << true << "abzhong";
}

// Builds the 31-row Form in a 603-pt table starting at y 64 and starts typing in the chosen row. A
// scroll or reload interrupts the typing, which is finished only if the input still has focus.
void TestFormCells::typingSurvivesScrollingAndReloads()
{
    QFETCH(int, row);
    QFETCH(QString, event);
    QFETCH(bool, composing);
    QFETCH(QString, expected);

    UiHarness ui;
    Form form;
    auto *table = new ui::TableView;
    table->setFrame(QRectF(0, 64, 375, 603));
    ui.window()->addSubview(table);
    table->setSource(&form);
    table->reloadData();
    const bool atEnd = row == Form::kNoteRow;
    // A large offset is used to bring the last row, the note at row 30, into sight.
    table->setContentOffset(QPointF(0, atEnd ? 10000 : 0));
    settle();

    const KMCustomerInputModelPtr model = form.models.at(row);
    // The input view is held across the event, while its cell may be handed to another row.
    QPointer<ui::View> input = inputOf(table->cellForRow({0, row}));
    QVERIFY(input);
    QVERIFY(typeText(input, QStringLiteral("ab")));
    if (composing)
        QVERIFY(composeText(input, QStringLiteral("zhong")));
    if (event == QLatin1String("scroll")) {
        // Far enough for the cell to be handed to the rows now in sight.
        QVERIFY(dragScroll(table, atEnd ? 500 : -500) && dragScroll(table, atEnd ? 500 : -500));
    } else if (event == QLatin1String("reload section")) {
        table->reloadSections({0});
    } else if (event == QLatin1String("reload row")) {
        table->reloadRows({{0, row}});
    } else {
        if (event == QLatin1String("reload without the row"))
            form.models.removeAt(row);
        table->reloadData();
    }
    settle();
    // If the input still edits after the event, the commit and cd go through it. Otherwise the
    // keys are sent straight to its editor widget to show they change nothing.
    if (input->isFirstResponder()) {
        QVERIFY(commitText(input, QStringLiteral("中")));
        QVERIFY(typeText(input, QStringLiteral("cd")));
    } else {
        // Keys sent after the reload reach no row.
        QWidget *editor = nullptr;
        if (auto *field = qobject_cast<ui::TextField *>(input))
            editor = field->editor();
        else
            editor = static_cast<ui::TextView *>(input.data())->editor();
        QTest::keyClicks(editor, QStringLiteral("cd"));
    }
    // Ending any editing still open writes the text to the model the input is bound to.
    if (ui::View *responder = ui::View::firstResponder())
        responder->resignFirstResponder();

    QCOMPARE(model->text(), expected);
    // Every other model must stay empty, so typed text landed only in its own row.
    for (int other = 0; other < form.models.size(); ++other) {
        if (form.models.at(other) != model)
            QVERIFY2(form.models.at(other)->text().isEmpty(), qPrintable(QString::number(other)));
    }
    // Every row in sight shows its own model; back at the row, so does it.
    for (ui::TableViewCell *cell : table->visibleCells()) {
        const QRectF rect = cell->frame();
        // The row is found from the cell's centre in the table, not taken from the cell itself.
        const int shownRow = table->indexPathForRow(rect.center())->row;
        ui::View *field = inputOf(cell);
        const QString shown = qobject_cast<ui::TextField *>(field)
                                  ? static_cast<ui::TextField *>(field)->text()
                                  : static_cast<PlaceholderTextView *>(field)->text();
        QCOMPARE(shown, form.models.at(shownRow)->text());
    }
    // When the row still exists, it is brought back to the middle of the table and its text must
    // be on screen; a removed last row is skipped.
    if (row < form.models.size()) {
        table->scrollToRow({0, row}, ui::TableView::ScrollPosition::Middle, false);
        settle();
        QVERIFY(findByText(expected, table));
    }
    // form is destroyed before ui, which still holds the table, so the table must not keep
    // pointing at it.
    table->setSource(nullptr);
}

// The short factory call leaves null text, no right button, zero limit and keyboard type, a
// default coordinate, a null activity id and no attached items. The longer call also sets the
// right button's two images.
void TestFormCells::formRowDefaults()
{
    const KMCustomerInputModel row = KMCustomerInputModel::factoryCustomerInputModel(
        u"分类"_s, QString(), true, u"KM_MyCustomer_Arrow_Normal"_s, u"KM_MyCustomer_Arrow_High"_s,
        KMRowAction::didClickTypeListBtn);
    QCOMPARE(row.placeholderS(), QStringLiteral("分类"));
    QVERIFY(row.text().isNull());
    QVERIFY(row.isExistActBtn());
    QCOMPARE(row.methodS(), KMRowAction::didClickTypeListBtn);
    QVERIFY(!row.isExistRightBtn());
    QCOMPARE(row.maxLimit(), 0);
    QCOMPARE(row.keyboardType(), 0);
    QCOMPARE(row.pt(), KMCoordinate{});
    QVERIFY(row.activityItem().mId.isNull());
    QVERIFY(!row.payTypeItem() && !row.ck_blackItem() && !row.ck_countItem() && !row.giftItem());

    KMCustomerInputModel full = KMCustomerInputModel::factoryCustomerInputModel(
        u"地址"_s, u"文一路"_s, true, u"n"_s, u"h"_s, KMRowAction::didClickLocationBtn, true,
        u"rn"_s, u"rh"_s);
    QCOMPARE(full.rightBtnNormalImageS(), QStringLiteral("rn"));
    QCOMPARE(full.rightBtnHighImageS(), QStringLiteral("rh"));
    QCOMPARE(full.actHighImageS(), QStringLiteral("h"));
    // An attached count item stays on the model and is read back by its id.
    full.setCk_countItem(KMCheckTicketCountModel::factoryCountModel(u"多票"_s, u"9"_s));
    QCOMPARE(full.ck_countItem()->mId, QStringLiteral("9"));
}

QTEST_MAIN(TestFormCells)
#include "tst_views_form_cells.moc"
