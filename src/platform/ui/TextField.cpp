/*
 * Builds a one-line text input from a frameless QLineEdit (LineEditor) whose keys, input-method
 * events and context menu go to the field's TextEditingCore. The core calls back through the
 * TextSurface overrides here to read, select and replace the text, and to run QLineEdit's own key
 * and composition handling. The field owns a clear button. updateClearButton() derives its
 * visibility from the text, the mode and whether editing is under way, and layoutSubviews()
 * narrows the editor to leave the button room. Editing begins and ends through the View responder
 * hooks: the editor gets focus only in didBeginEditing(), and didEndEditing() commits any
 * composition before it drops focus and selection.
 */
#include "TextField.h"

#include "Button.h"
#include "Font.h"
#include "ScrollView.h"
#include "TapEditor.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace ui {

namespace {

// The widget shows the text; what a key, a tap or the input method does to
// it is the editing core's.
class LineEditor : public TapEditor<QLineEdit>
{
public:
    explicit LineEditor(TextField *owner)
        : TapEditor<QLineEdit>(owner, owner->editing()), m_owner(owner)
    {
        setFrame(false);
        // Focus (and with it the caret) comes only when editing begins: a
        // click would otherwise focus an input whose should-begin hook
        // refuses, such as a field that only opens a choice.
        setFocusPolicy(Qt::NoFocus);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        setDragEnabled(false);
        setAcceptDrops(false);
    }

    // Reached through surfaceKeyPress() and surfaceInputMethod(). Calling the overridden handlers
    // instead would send the event straight back into the core.
    void baseKeyPress(QKeyEvent *event) { QLineEdit::keyPressEvent(event); }
    void baseInputMethod(QInputMethodEvent *event) { QLineEdit::inputMethodEvent(event); }

protected:
    // The core decides what the key does; keys that only move the cursor or selection return
    // through baseKeyPress().
    void keyPressEvent(QKeyEvent *event) override { m_owner->editing().keyPress(event); }

    bool focusNextPrevChild(bool next) override
    {
        // Tab and Shift-Tab while editing; our editors take no keyboard focus
        // by themselves, so Qt's own focus chain would find nothing.
        if (m_owner->isFirstResponder())
            focusNextInput(m_owner, next);
        // True even when the field is not editing, so Qt never moves focus through its own chain.
        return true;
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        m_owner->editing().contextMenu(event->globalPos());
        event->accept();
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        // The widget's cursor position is read before the event is applied.
        m_owner->editing().inputMethod(event, cursorPosition());
    }

    void paintEvent(QPaintEvent *event) override
    {
        const QString shown = m_owner->displayedText();
        // While editing, or when the text fits, displayedText() equals displayText(), so QLineEdit
        // paints as usual with caret, selection and, for an empty text, the placeholder.
        if (text().isEmpty() || shown == displayText()) {
            QLineEdit::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Text));
        // Reached only when eliding changed the string, which displayedText() does only while not
        // editing, so no caret or selection is lost.
        painter.drawText(textRect(), int(alignment()), shown);
    }

public:
    // Where QLineEdit lays out its text: inside the text margins, less its
    // own margin of two pixels on either side.
    QRect textRect() const
    {
        // Example: a 200-pixel-wide editor with text margins of 5 on each side lays its text out
        // in 200 - 10 - 4 = 186 pixels.
        return rect()
            .marginsRemoved(textMargins())
            .adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
    }

    static constexpr int kLineEditMargin = 2;

private:
    TextField *m_owner;
};

// From a rounded border to the text, on either side.
constexpr int kRoundedRectTextInset = 7;

} // namespace

TextField::TextField(View *superview) : View({}, superview)
{
    // LineEditor's constructor calls editing(), so m_editing must already be built; members are
    // initialized before this body runs.
    m_editor = new LineEditor(this);
    // Made after the view may already be on screen, where Qt shows no new child by itself.
    m_editor->show();
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    // m_textColor still holds its default of black here.
    palette.setColor(QPalette::Text, m_textColor);
    palette.setColor(QPalette::PlaceholderText, QColor(0xc7, 0xc7, 0xcd));
    m_editor->setPalette(palette);
    m_editor->setFont(systemFont(17));
    m_clear = new Button(Button::Type::Custom, this);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_clear->setTitle(QStringLiteral("×"));
    m_clear->setTitleFont(boldSystemFont(12));
    m_clear->setBackgroundColor(QColor(0xb4, 0xb4, 0xb9));
    m_clear->setCornerRadius(8);
    m_clear->hide();
    connect(m_clear, &View::tapped, this, [this] {
        // An empty field records no history entry, so undo does not restore an empty text.
        if (text().isEmpty())
            return;
        // The current text is recorded so undo brings it back. The clear then bypasses replace(),
        // and with it the filter and the should-change hook.
        m_editing.recordExternalChange();
        m_editor->clear();
        // Hides the clear button and emits textChanged, as a person's edit would.
        surfaceChanged();
    });
}

QString TextField::displayedText() const
{
    const QString shown = m_editor->displayText();
    // While editing, the whole text is returned, so QLineEdit scrolls it to the caret.
    if (isFirstResponder() || shown.isEmpty())
        return shown;
    // m_editor is always the LineEditor made in the constructor.
    const int room = static_cast<LineEditor *>(m_editor)->textRect().width();
    return QFontMetrics(m_editor->font()).elidedText(shown, Qt::ElideRight, room);
}

QString TextField::text() const
{
    return m_editor->text();
}

void TextField::setText(const QString &text)
{
    // Text set by code cannot be undone. It is made one line but not cut to the maximum length.
    m_editing.clearHistory();
    m_editor->setText(oneLineText(text));
    updateClearButton();
}

QString TextField::placeholder() const
{
    return m_editor->placeholderText();
}

void TextField::setPlaceholder(const QString &placeholder)
{
    m_editor->setPlaceholderText(placeholder);
}

QFont TextField::font() const
{
    return m_editor->font();
}

void TextField::setFont(const QFont &font)
{
    m_editor->setFont(font);
}

void TextField::setTextColor(const QColor &color)
{
    m_textColor = color;
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, color);
    m_editor->setPalette(palette);
}

void TextField::setTextAlignment(Qt::Alignment alignment)
{
    // Only the horizontal part of the alignment is kept; the text is always centred vertically.
    m_editor->setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

void TextField::setSecureEntry(bool secure)
{
    m_secure = secure;
    m_editor->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setKeyboardType(KeyboardType type)
{
    m_keyboard = type;
    m_editor->setInputMethodHints(inputHints(type));
}

void TextField::setClearButtonMode(ClearButtonMode mode)
{
    m_clearMode = mode;
    updateClearButton();
}

void TextField::setBorderStyle(BorderStyle style)
{
    m_borderStyle = style;
    const bool rounded = style == BorderStyle::RoundedRect;
    setBorder(rounded ? 0.5 : 0, QColor(0xCC, 0xCC, 0xCC));
    setCornerRadius(rounded ? 5 : 0);
    // 7 - 2 = 5, so with QLineEdit's own 2-pixel margin the text sits 7 pixels in from the rounded
    // border.
    const int side = rounded ? kRoundedRectTextInset - LineEditor::kLineEditMargin : 0;
    const QMargins margins = m_editor->textMargins();
    m_editor->setTextMargins(side, margins.top(), side, margins.bottom());
}

TextRange TextField::selectedRange() const
{
    // The length is in UTF-16 units, the same units the change hooks receive.
    if (m_editor->hasSelectedText())
        return {m_editor->selectionStart(), int(m_editor->selectedText().size())};
    return {m_editor->cursorPosition(), 0};
}

QString TextField::surfaceSelectedText() const
{
    return m_editor->selectedText();
}

void TextField::surfaceReplace(TextRange range, const QString &replacement)
{
    QString now = text();
    // Example: "abcd", range {1, 2} and "X" give "aXd", with the cursor at 2.
    now.replace(range.location, range.length, replacement);
    m_editor->setText(now);
    m_editor->setCursorPosition(range.location + int(replacement.size()));
}

void TextField::surfaceSelectAll()
{
    m_editor->selectAll();
}

QWidget *TextField::surfaceWidget() const
{
    return m_editor;
}

void TextField::surfaceKeyPress(QKeyEvent *event)
{
    static_cast<LineEditor *>(m_editor)->baseKeyPress(event);
}

void TextField::surfaceInputMethod(QInputMethodEvent *event)
{
    static_cast<LineEditor *>(m_editor)->baseInputMethod(event);
}

void TextField::surfaceReturnPressed()
{
    // The hook runs from a copy, so it may clear or replace m_shouldReturn, or delete the field,
    // while running. `self` then notices the deletion.
    QPointer<TextField> self(this);
    if (m_shouldReturn) {
        auto hook = m_shouldReturn;
        if (hook() || !self)
            return;
    }
    const std::function<void()> action = defaultAction();
    // With no default action above, the return key does nothing more and editing continues.
    if (!action)
        return;
    // The action reads what was typed: row models get it when editing ends.
    resignFirstResponder();
    action();
}

void TextField::surfaceChanged()
{
    updateClearButton();
    emit textChanged();
}

bool TextField::shouldBeginEditing()
{
    return m_editing.shouldBeginEditing();
}

void TextField::didBeginEditing()
{
    // The only place the editor takes focus, since its focus policy is NoFocus.
    m_editor->setFocus(Qt::OtherFocusReason);
    ScrollView::revealInScrollViews(this);
    updateClearButton();
    emit editingDidBegin();
}

void TextField::didEndEditing()
{
    QPointer<TextField> self(this);
    // Committing may emit textChanged and run hooks that delete the field, hence the check after
    // it.
    m_editing.commitComposition();
    if (!self)
        return;
    if (m_editor->hasFocus())
        m_editor->clearFocus();
    m_editor->deselect();
    updateClearButton();
    emit editingDidEnd();
}

void TextField::updateClearButton()
{
    const bool wanted =
        !text().isEmpty() && (m_clearMode == ClearButtonMode::Always ||
                              (m_clearMode == ClearButtonMode::WhileEditing && isFirstResponder()));
    // Equality means the visibility must flip. Layout is redone only then, to give the editor the
    // button's room or take it back.
    if (m_clear->isHidden() == wanted) {
        m_clear->setHidden(!wanted);
        layoutSubviews();
    }
}

void TextField::layoutSubviews()
{
    const QRectF bounds(0, 0, frame().width(), frame().height());
    qreal right = bounds.width();
    if (!m_clear->isHidden()) {
        const qreal side = 16;
        // Example: a 300-pixel-wide field puts the 16-pixel button at x 280 and the editor's width
        // at 300 - 24 = 276. qMax keeps the width at 0 for fields narrower than 24.
        m_clear->setFrame(QRectF(right - side - 4, (bounds.height() - side) / 2, side, side));
        right -= side + 8;
    }
    m_editor->setGeometry(QRectF(0, 0, qMax<qreal>(0, right), bounds.height()).toRect());
}

} // namespace ui
