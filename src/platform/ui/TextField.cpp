#include "TextField.h"

#include "Button.h"
#include "Font.h"
#include "ScrollView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace ui {

namespace {

// Keys that only move the cursor or the selection reach QLineEdit unchanged;
// everything that changes text is routed through TextField::replace().
bool isNavigation(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return event->matches(QKeySequence::SelectAll);
    }
}

class LineEditor : public QLineEdit
{
public:
    explicit LineEditor(TextField *owner) : QLineEdit(owner), m_owner(owner)
    {
        setFrame(false);
        setFocusPolicy(Qt::ClickFocus);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        setDragEnabled(false);
        setAcceptDrops(false);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!m_owner->isFirstResponder() && !m_owner->becomeFirstResponder()) {
            event->accept();
            return;
        }
        QLineEdit::mousePressEvent(event);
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
        const QString current = text();
        const int cursor = cursorPosition();
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_owner->editorReturnPressed();
            return;
        case Qt::Key_Backspace:
            if (hasSelectedText()) {
                m_owner->replace(m_owner->selectedRange(), {});
            } else if (cursor > 0) {
                const int length = cursor >= 2 && current.at(cursor - 1).isLowSurrogate() ? 2 : 1;
                m_owner->replace({cursor - length, length}, {});
            }
            return;
        case Qt::Key_Delete:
            if (hasSelectedText()) {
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
        if (isNavigation(event))
            QLineEdit::keyPressEvent(event);
    }

    bool focusNextPrevChild(bool next) override
    {
        // Tab and Shift-Tab while editing; our editors take no keyboard focus
        // by themselves, so Qt's own focus chain would find nothing.
        if (m_owner->isFirstResponder())
            focusNextInput(m_owner, next);
        return true;
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (!m_owner->isFirstResponder() && !m_owner->becomeFirstResponder())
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
            QLineEdit::inputMethodEvent(event);
            m_owner->editorMarkedTextChanged(event->preeditString());
            return;
        }
        TextRange range = m_owner->selectedRange();
        if (event->replacementLength() > 0)
            range = {cursorPosition() + event->replacementStart(), event->replacementLength()};
        // The commit goes through the hook like any typing; the composition
        // that may follow it is shown by QLineEdit.
        QPointer<LineEditor> guard(this);
        m_owner->editorMarkedTextChanged(QString(), false);
        m_owner->replace(range, commit);
        if (!guard)
            return;
        QInputMethodEvent composition(event->preeditString(), event->attributes());
        QLineEdit::inputMethodEvent(&composition);
        if (!event->preeditString().isEmpty())
            m_owner->editorMarkedTextChanged(event->preeditString());
    }

private:
    TextField *m_owner;
};

} // namespace

TextField::TextField(View *superview) : View({}, superview)
{
    m_editor = new LineEditor(this);
    // Made after the view may already be on screen, where Qt shows no new child by itself.
    m_editor->show();
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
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
    QPointer<TextField> self(this);
    m_clear->setTapHandler([self] {
        if (!self || self->text().isEmpty())
            return;
        self->m_history.record(self->text());
        self->m_editor->clear();
        self->notifyChanged();
    });
}

QString TextField::text() const
{
    return m_editor->text();
}

void TextField::setText(const QString &text)
{
    m_history.clear();
    m_editor->setText(text);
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

TextRange TextField::selectedRange() const
{
    if (m_editor->hasSelectedText())
        return {m_editor->selectionStart(), int(m_editor->selectedText().size())};
    return {m_editor->cursorPosition(), 0};
}

bool TextField::replace(TextRange range, const QString &replacement)
{
    const int size = int(text().size());
    range.location = qBound(0, range.location, size);
    range.length = qBound(0, range.length, size - range.location);
    if (m_shouldChange && !m_shouldChange(range, replacement)) {
        updateClearButton();
        return false;
    }
    // The hook may have changed the text; apply the change to what is there now.
    QString now = text();
    m_history.record(now);
    range.location = qBound(0, range.location, int(now.size()));
    range.length = qBound(0, range.length, int(now.size()) - range.location);
    now.replace(range.location, range.length, replacement);
    m_editor->setText(now);
    m_editor->setCursorPosition(range.location + int(replacement.size()));
    notifyChanged();
    return true;
}

void TextField::editorMarkedTextChanged(const QString &marked, bool notify)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    if (notify)
        notifyChanged();
}

void TextField::editorReturnPressed()
{
    QPointer<TextField> self(this);
    if (m_shouldReturn) {
        auto hook = m_shouldReturn;
        if (hook() || !self)
            return;
    }
    const std::function<void()> action = defaultAction();
    if (!action)
        return;
    // The action reads what was typed: row models get it when editing ends.
    resignFirstResponder();
    action();
}

void TextField::cut()
{
    if (m_secure || !m_editor->hasSelectedText())
        return;
    copy();
    replace(selectedRange(), QString());
}

void TextField::copy()
{
    if (!m_secure && m_editor->hasSelectedText())
        QGuiApplication::clipboard()->setText(m_editor->selectedText());
}

void TextField::paste()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    if (!pasted.isEmpty())
        replace(selectedRange(), pasted);
}

void TextField::undo()
{
    if (m_history.canUndo())
        restore(m_history.takeUndo(text()));
}

void TextField::redo()
{
    if (m_history.canRedo())
        restore(m_history.takeRedo(text()));
}

void TextField::restore(const QString &text)
{
    // Offered to the hook like any other change, so limits still hold.
    m_history.setRestoring(true);
    replace({0, int(this->text().size())}, text);
    m_history.setRestoring(false);
}

void TextField::editorContextMenu(const QPoint &globalPos)
{
    QPointer<TextField> self(this);
    auto run = [self](void (TextField::*command)()) {
        return [self, command] {
            if (self)
                (self.data()->*command)();
        };
    };
    const bool selection = m_editor->hasSelectedText();
    const bool empty = text().isEmpty();
    popupEditMenu(m_editor, globalPos,
                  {{QStringLiteral("撤销"), canUndo(), run(&TextField::undo)},
                   {QStringLiteral("重做"), canRedo(), run(&TextField::redo)},
                   {},
                   {QStringLiteral("剪切"), selection && !m_secure, run(&TextField::cut)},
                   {QStringLiteral("拷贝"), selection && !m_secure, run(&TextField::copy)},
                   {QStringLiteral("粘贴"), !QGuiApplication::clipboard()->text().isEmpty(),
                    run(&TextField::paste)},
                   {},
                   {QStringLiteral("全选"), !empty, [self] {
                        if (self)
                            self->m_editor->selectAll();
                    }}});
}

void TextField::notifyChanged()
{
    updateClearButton();
    if (m_changed) {
        auto handler = m_changed;
        handler();
    }
}

bool TextField::shouldBeginEditing()
{
    return !m_shouldBegin || m_shouldBegin();
}

void TextField::didBeginEditing()
{
    m_editor->setFocus(Qt::OtherFocusReason);
    ScrollView::revealInScrollViews(this);
    updateClearButton();
    if (m_began) {
        auto handler = m_began;
        handler();
    }
}

void TextField::didEndEditing()
{
    if (!m_marked.isEmpty()) {
        // Leaving the field commits what was being composed, as a phone does.
        const QString marked = m_marked;
        m_marked.clear();
        QInputMethodEvent clearComposition;
        QCoreApplication::sendEvent(m_editor, &clearComposition);
        replace(selectedRange(), marked);
    }
    if (m_editor->hasFocus())
        m_editor->clearFocus();
    m_editor->deselect();
    updateClearButton();
    if (m_ended) {
        auto handler = m_ended;
        handler();
    }
}

void TextField::updateClearButton()
{
    const bool wanted =
        !text().isEmpty() && (m_clearMode == ClearButtonMode::Always ||
                              (m_clearMode == ClearButtonMode::WhileEditing && isFirstResponder()));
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
        m_clear->setFrame(QRectF(right - side - 4, (bounds.height() - side) / 2, side, side));
        right -= side + 8;
    }
    m_editor->setGeometry(QRectF(0, 0, qMax<qreal>(0, right), bounds.height()).toRect());
}

} // namespace ui
