#include "TextView.h"

#include "Font.h"
#include "ScrollView.h"
#include "TapEditor.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>

namespace ui {

namespace {

// The widget shows the text; what a key, a tap or the input method does to
// it is the editing core's.
class PlainEditor : public TapEditor<QPlainTextEdit>
{
public:
    explicit PlainEditor(TextView *owner)
        : TapEditor<QPlainTextEdit>(owner, owner->editing()), m_owner(owner)
    {
        setFrameShape(QFrame::NoFrame);
        // Focus (and with it the caret) comes only when editing begins: a
        // click would otherwise focus an input whose should-begin hook
        // refuses, such as a field that only opens a choice.
        setFocusPolicy(Qt::NoFocus);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        // The view keeps its own history: changes go through its hook.
        setUndoRedoEnabled(false);
        setAcceptDrops(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        document()->setDocumentMargin(0);
    }

    void baseKeyPress(QKeyEvent *event) { QPlainTextEdit::keyPressEvent(event); }
    void baseInputMethod(QInputMethodEvent *event) { QPlainTextEdit::inputMethodEvent(event); }

protected:
    // The editor's mouse events come in its viewport's coordinates.
    QRect tapArea() const override { return viewport()->rect(); }

    bool dragText(const QPointF &by, bool begins) override
    {
        QScrollBar *bar = verticalScrollBar();
        if (begins) {
            if (bar->maximum() <= bar->minimum())
                return false;
            m_dragFromLine = bar->value();
        }
        // A plain text editor scrolls by whole lines: the bar counts them.
        bar->setValue(m_dragFromLine - qRound(by.y() / fontMetrics().lineSpacing()));
        return true;
    }

    void keyPressEvent(QKeyEvent *event) override { m_owner->editing().keyPress(event); }

    void insertFromMimeData(const QMimeData *source) override
    {
        if (m_owner->isFirstResponder() && source->hasText())
            m_owner->replace(m_owner->selectedRange(), source->text());
    }

    bool focusNextPrevChild(bool next) override
    {
        // Tab leaves a note for the next input, as in a desktop form; a tab
        // character has no place in a note.
        if (m_owner->isFirstResponder())
            focusNextInput(m_owner, next);
        return true;
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        m_owner->editing().contextMenu(event->globalPos());
        event->accept();
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        m_owner->editing().inputMethod(event, textCursor().position());
    }

private:
    TextView *m_owner;
    int m_dragFromLine = 0;
};

} // namespace

TextView::TextView(View *superview) : View({}, superview)
{
    m_editor = new PlainEditor(this);
    // Made after the view may already be on screen, where Qt shows no new child by itself.
    m_editor->show();
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, m_textColor);
    palette.setColor(QPalette::PlaceholderText, QColor(0xc7, 0xc7, 0xcd));
    m_editor->setPalette(palette);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setFont(systemFont(12));
    layoutSubviews();
}

QString TextView::text() const
{
    return m_editor->toPlainText();
}

void TextView::setText(const QString &text)
{
    m_editing.clearHistory();
    m_editor->setPlainText(text);
}

QString TextView::placeholder() const
{
    return m_editor->placeholderText();
}

void TextView::setPlaceholder(const QString &placeholder)
{
    m_editor->setPlaceholderText(placeholder);
}

QFont TextView::font() const
{
    return m_editor->font();
}

void TextView::setFont(const QFont &font)
{
    m_editor->setFont(font);
}

void TextView::setTextColor(const QColor &color)
{
    m_textColor = color;
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, color);
    m_editor->setPalette(palette);
}

void TextView::setKeyboardType(KeyboardType type)
{
    m_editor->setInputMethodHints(inputHints(type));
}

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    m_editor->setReadOnly(!editable);
    if (!editable)
        resignFirstResponder();
}

void TextView::setTextInsets(const EdgeInsets &insets)
{
    m_insets = insets;
    layoutSubviews();
}

TextRange TextView::selectedRange() const
{
    const QTextCursor cursor = m_editor->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

QString TextView::surfaceSelectedText() const
{
    return m_editor->textCursor().selectedText().replace(QChar::ParagraphSeparator,
                                                         QLatin1Char('\n'));
}

void TextView::surfaceReplace(TextRange range, const QString &replacement)
{
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(range.location);
    cursor.setPosition(range.location + range.length, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    m_editor->setTextCursor(cursor);
}

void TextView::surfaceSelectAll()
{
    m_editor->selectAll();
}

QWidget *TextView::surfaceWidget() const
{
    return m_editor;
}

void TextView::surfaceKeyPress(QKeyEvent *event)
{
    static_cast<PlainEditor *>(m_editor)->baseKeyPress(event);
}

void TextView::surfaceInputMethod(QInputMethodEvent *event)
{
    static_cast<PlainEditor *>(m_editor)->baseInputMethod(event);
}

bool TextView::shouldBeginEditing()
{
    return m_editing.shouldBeginEditing();
}

void TextView::didBeginEditing()
{
    m_editor->setFocus(Qt::OtherFocusReason);
    ScrollView::revealInScrollViews(this);
    emit editingDidBegin();
}

void TextView::didEndEditing()
{
    QPointer<TextView> self(this);
    m_editing.commitComposition();
    if (!self)
        return;
    if (m_editor->hasFocus())
        m_editor->clearFocus();
    emit editingDidEnd();
}

void TextView::layoutSubviews()
{
    const QRectF inner = QRectF(0, 0, frame().width(), frame().height()).marginsRemoved(m_insets);
    m_editor->setGeometry(inner.toRect());
}

} // namespace ui
