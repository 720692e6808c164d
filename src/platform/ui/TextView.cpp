#include "TextView.h"

#include "Font.h"
#include "ScrollView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>

namespace ui {

namespace {

class PlainEditor : public QPlainTextEdit
{
public:
    explicit PlainEditor(TextView *owner) : QPlainTextEdit(owner), m_owner(owner)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::ClickFocus);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        // The view keeps its own history: changes go through its hook.
        setUndoRedoEnabled(false);
        setAcceptDrops(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        document()->setDocumentMargin(0);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!m_owner->isFirstResponder() && !m_owner->becomeFirstResponder()) {
            event->accept();
            return;
        }
        QPlainTextEdit::mousePressEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (!m_owner->isFirstResponder()) {
            event->ignore();
            return;
        }
        event->accept();
        if (event->matches(QKeySequence::Paste)) {
            m_owner->paste();
            return;
        }
        if (event->matches(QKeySequence::Cut)) {
            m_owner->cut();
            return;
        }
        if (event->matches(QKeySequence::Copy)) {
            m_owner->copy();
            return;
        }
        if (event->matches(QKeySequence::Undo)) {
            m_owner->undo();
            return;
        }
        if (event->matches(QKeySequence::Redo)) {
            m_owner->redo();
            return;
        }
        const QString current = m_owner->text();
        const int cursor = textCursor().position();
        const bool selection = textCursor().hasSelection();
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_owner->replace(m_owner->selectedRange(), QStringLiteral("\n"));
            return;
        case Qt::Key_Backspace:
            if (selection) {
                m_owner->replace(m_owner->selectedRange(), {});
            } else if (cursor > 0) {
                const int length = cursor >= 2 && current.at(cursor - 1).isLowSurrogate() ? 2 : 1;
                m_owner->replace({cursor - length, length}, {});
            }
            return;
        case Qt::Key_Delete:
            if (selection) {
                m_owner->replace(m_owner->selectedRange(), {});
            } else if (cursor < current.size()) {
                const int length = current.at(cursor).isHighSurrogate() ? 2 : 1;
                m_owner->replace({cursor, length}, {});
            }
            return;
        default:
            break;
        }
        const QString typed = event->text();
        const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        if (!typed.isEmpty() && typed.at(0).isPrint() && !command) {
            m_owner->replace(m_owner->selectedRange(), typed);
            return;
        }
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            QPlainTextEdit::keyPressEvent(event);
            return;
        default:
            if (event->matches(QKeySequence::SelectAll))
                QPlainTextEdit::keyPressEvent(event);
        }
    }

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
        // A read-only view still offers copying.
        if (m_owner->isEditable() && !m_owner->isFirstResponder() &&
            !m_owner->becomeFirstResponder())
            return;
        m_owner->editorContextMenu(event->globalPos());
        event->accept();
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        const bool clearsOnly = event->commitString().isEmpty() &&
                                event->preeditString().isEmpty() && event->replacementLength() == 0;
        if (!m_owner->isFirstResponder() && !clearsOnly) {
            event->ignore();
            return;
        }
        const QString commit = event->commitString();
        if (commit.isEmpty() && event->replacementLength() == 0) {
            QPlainTextEdit::inputMethodEvent(event);
            m_owner->editorMarkedTextChanged(event->preeditString());
            return;
        }
        TextRange range = m_owner->selectedRange();
        if (event->replacementLength() > 0)
            range = {textCursor().position() + event->replacementStart(),
                     event->replacementLength()};
        QPointer<PlainEditor> guard(this);
        m_owner->editorMarkedTextChanged(QString(), false);
        m_owner->replace(range, commit);
        if (!guard)
            return;
        QInputMethodEvent composition(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&composition);
        if (!event->preeditString().isEmpty())
            m_owner->editorMarkedTextChanged(event->preeditString());
    }

private:
    TextView *m_owner;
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
    m_history.clear();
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

bool TextView::replace(TextRange range, const QString &replacement)
{
    const int size = int(text().size());
    range.location = qBound(0, range.location, size);
    range.length = qBound(0, range.length, size - range.location);
    if (m_shouldChange && !m_shouldChange(range, replacement))
        return false;
    m_history.record(text());
    const int now = int(text().size());
    range.location = qBound(0, range.location, now);
    range.length = qBound(0, range.length, now - range.location);
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(range.location);
    cursor.setPosition(range.location + range.length, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    m_editor->setTextCursor(cursor);
    notifyChanged();
    return true;
}

void TextView::editorMarkedTextChanged(const QString &marked, bool notify)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    if (notify)
        notifyChanged();
}

void TextView::cut()
{
    if (!m_editable || !m_editor->textCursor().hasSelection())
        return;
    copy();
    replace(selectedRange(), QString());
}

void TextView::copy()
{
    const QTextCursor cursor = m_editor->textCursor();
    if (cursor.hasSelection())
        QGuiApplication::clipboard()->setText(
            cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
}

void TextView::paste()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    if (m_editable && !pasted.isEmpty())
        replace(selectedRange(), pasted);
}

void TextView::undo()
{
    if (m_editable && m_history.canUndo())
        restore(m_history.takeUndo(text()));
}

void TextView::redo()
{
    if (m_editable && m_history.canRedo())
        restore(m_history.takeRedo(text()));
}

void TextView::restore(const QString &text)
{
    m_history.setRestoring(true);
    replace({0, int(this->text().size())}, text);
    m_history.setRestoring(false);
}

void TextView::editorContextMenu(const QPoint &globalPos)
{
    QPointer<TextView> self(this);
    auto run = [self](void (TextView::*command)()) {
        return [self, command] {
            if (self)
                (self.data()->*command)();
        };
    };
    const bool selection = m_editor->textCursor().hasSelection();
    popupEditMenu(
        m_editor, globalPos,
        {{QStringLiteral("撤销"), m_editable && canUndo(), run(&TextView::undo)},
         {QStringLiteral("重做"), m_editable && canRedo(), run(&TextView::redo)},
         {},
         {QStringLiteral("剪切"), m_editable && selection, run(&TextView::cut)},
         {QStringLiteral("拷贝"), selection, run(&TextView::copy)},
         {QStringLiteral("粘贴"), m_editable && !QGuiApplication::clipboard()->text().isEmpty(),
          run(&TextView::paste)},
         {},
         {QStringLiteral("全选"), !text().isEmpty(), [self] {
              if (self)
                  self->m_editor->selectAll();
          }}});
}

void TextView::notifyChanged()
{
    if (m_changed) {
        auto handler = m_changed;
        handler();
    }
}

bool TextView::shouldBeginEditing()
{
    return !m_shouldBegin || m_shouldBegin();
}

void TextView::didBeginEditing()
{
    m_editor->setFocus(Qt::OtherFocusReason);
    ScrollView::revealInScrollViews(this);
    if (m_began) {
        auto handler = m_began;
        handler();
    }
}

void TextView::didEndEditing()
{
    if (!m_marked.isEmpty()) {
        const QString marked = m_marked;
        m_marked.clear();
        QInputMethodEvent clearComposition;
        QCoreApplication::sendEvent(m_editor, &clearComposition);
        replace(selectedRange(), marked);
    }
    if (m_editor->hasFocus())
        m_editor->clearFocus();
    if (m_ended) {
        auto handler = m_ended;
        handler();
    }
}

void TextView::layoutSubviews()
{
    const QRectF inner = QRectF(0, 0, frame().width(), frame().height()).marginsRemoved(m_insets);
    m_editor->setGeometry(inner.toRect());
}

} // namespace ui
