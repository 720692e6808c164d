#include "TextEditing.h"

#include "View.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBoundaryFinder>
#include <QWidget>

namespace ui {

namespace {

// Keys that only move the cursor or the selection reach the widget unchanged;
// everything that changes text is routed through replace().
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

TextRange clamped(TextRange range, int size)
{
    range.location = qBound(0, range.location, size);
    range.length = qBound(0, range.length, size - range.location);
    return range;
}

} // namespace

QString oneLineText(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        // Control characters (C0, DEL, C1), and what QLineEdit itself draws
        // as a space. A tab would draw as a gap to the next tab stop.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == QChar::LineSeparator ||
            u == QChar::ParagraphSeparator || u == QChar::ObjectReplacementCharacter)
            c = u' ';
    }
    return text;
}

TextEditingCore::TextEditingCore(View *owner, TextSurface *surface, bool multiLine)
    : m_owner(owner), m_surface(surface), m_multiLine(multiLine)
{}

bool TextEditingCore::replace(TextRange range, const QString &replacement)
{
    std::optional<QString> given = replacement;
    if (m_filter)
        given = m_filter(replacement);
    if (!given) {
        m_surface->surfaceRefused();
        return false;
    }
    const QString shown = m_multiLine ? *given : oneLineText(*given);
    const QString before = m_surface->surfaceText();
    range = clamped(range, int(before.size()));
    // The hook sees the change as it will land, counted as it will show.
    QString fitted = fitting(range, shown);
    if ((fitted.isEmpty() && !shown.isEmpty()) ||
        (m_shouldChange && !m_shouldChange(range, fitted))) {
        m_surface->surfaceRefused();
        return false;
    }
    // The hook may have changed the text; apply the change to what is there now.
    const QString now = m_surface->surfaceText();
    range = clamped(range, int(now.size()));
    if (now != before) {
        const QString refitted = fitting(range, fitted);
        if (refitted.isEmpty() && !fitted.isEmpty()) {
            m_surface->surfaceRefused();
            return false;
        }
        fitted = refitted;
    }
    m_history.record(now);
    m_surface->surfaceReplace(range, fitted);
    m_surface->surfaceChanged();
    return true;
}

QString TextEditingCore::fitting(TextRange range, const QString &replacement) const
{
    if (m_maxLength <= 0 || replacement.isEmpty())
        return replacement;
    const QString text = m_surface->surfaceText();
    const auto countWith = [&](qsizetype units) {
        return characterCount(
            QString(text).replace(range.location, range.length, replacement.left(units)));
    };
    if (countWith(replacement.size()) <= m_maxLength)
        return replacement;
    // Cut only between whole characters of the new text. The count is taken
    // over the whole result, since a character can join the text around it
    // (a combining mark joins the letter before it); no more than a couple
    // of them can, so a long paste is looked at only as far as can fit.
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, replacement);
    for (qsizetype at = finder.toNextBoundary(); at != -1 && ends.size() <= m_maxLength + 2;
         at = finder.toNextBoundary())
        ends.append(at);
    qsizetype fits = 0; // characters of the new text that fit
    qsizetype low = 1;
    qsizetype high = ends.last() == replacement.size() ? ends.size() - 1 : ends.size();
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        if (countWith(ends.at(middle - 1)) <= m_maxLength) {
            fits = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return fits > 0 ? replacement.left(ends.at(fits - 1)) : QString();
}

void TextEditingCore::setMarkedText(const QString &marked, bool notify)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    if (notify)
        m_surface->surfaceChanged();
}

void TextEditingCore::cut()
{
    if (!m_surface->surfaceEditable() || !m_surface->surfaceCopyable() ||
        m_surface->surfaceSelection().length == 0)
        return;
    copy();
    replace(m_surface->surfaceSelection(), QString());
}

void TextEditingCore::copy()
{
    if (m_surface->surfaceCopyable() && m_surface->surfaceSelection().length > 0)
        QGuiApplication::clipboard()->setText(m_surface->surfaceSelectedText());
}

void TextEditingCore::paste()
{
    QString pasted = QGuiApplication::clipboard()->text();
    // A copied line ends in its line break: a one-line input would keep it as
    // a trailing space, and a code or password would be sent with it.
    if (!m_multiLine) {
        while (pasted.endsWith(u'\n') || pasted.endsWith(u'\r'))
            pasted.chop(1);
    }
    if (m_surface->surfaceEditable() && !pasted.isEmpty())
        replace(m_surface->surfaceSelection(), pasted);
}

void TextEditingCore::undo()
{
    if (m_surface->surfaceEditable() && m_history.canUndo())
        restore(m_history.takeUndo(m_surface->surfaceText()));
}

void TextEditingCore::redo()
{
    if (m_surface->surfaceEditable() && m_history.canRedo())
        restore(m_history.takeRedo(m_surface->surfaceText()));
}

void TextEditingCore::restore(const QString &text)
{
    // Offered to the hook like any other change, so limits still hold.
    m_history.setRestoring(true);
    QPointer<View> guard(m_owner);
    replace({0, int(m_surface->surfaceText().size())}, text);
    if (guard)
        m_history.setRestoring(false);
}

void TextEditingCore::keyPress(QKeyEvent *event)
{
    if (!m_owner->isFirstResponder()) {
        event->ignore();
        return;
    }
    event->accept();
    if (runShortcut(event) || runEditingKey(event))
        return;
    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!typed.isEmpty() && typed.at(0).isPrint() && !command) {
        replace(m_surface->surfaceSelection(), typed);
        return;
    }
    if (isNavigation(event))
        m_surface->surfaceKeyPress(event);
}

bool TextEditingCore::runShortcut(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste))
        paste();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Undo))
        undo();
    else if (event->matches(QKeySequence::Redo))
        redo();
    else
        return false;
    return true;
}

bool TextEditingCore::runEditingKey(const QKeyEvent *event)
{
    const QString current = m_surface->surfaceText();
    const TextRange selection = m_surface->surfaceSelection();
    const int cursor = selection.location;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A line break is ordinary text in a multi-line input.
        if (m_multiLine)
            replace(selection, QStringLiteral("\n"));
        else
            m_surface->surfaceReturnPressed();
        return true;
    case Qt::Key_Backspace:
        if (selection.length > 0) {
            replace(selection, {});
        } else if (cursor > 0) {
            const int length = cursor >= 2 && current.at(cursor - 1).isLowSurrogate() ? 2 : 1;
            replace({cursor - length, length}, {});
        }
        return true;
    case Qt::Key_Delete:
        if (selection.length > 0) {
            replace(selection, {});
        } else if (cursor < current.size()) {
            const int length = current.at(cursor).isHighSurrogate() ? 2 : 1;
            replace({cursor, length}, {});
        }
        return true;
    default:
        return false;
    }
}

void TextEditingCore::inputMethod(QInputMethodEvent *event, int cursorPosition)
{
    const bool clearsOnly = event->commitString().isEmpty() && event->preeditString().isEmpty() &&
                            event->replacementLength() == 0;
    if (!m_owner->isFirstResponder() && !clearsOnly) {
        event->ignore();
        return;
    }
    const QString commit = event->commitString();
    if (commit.isEmpty() && event->replacementLength() == 0) {
        m_surface->surfaceInputMethod(event);
        setMarkedText(event->preeditString());
        return;
    }
    TextRange range = m_surface->surfaceSelection();
    if (event->replacementLength() > 0)
        range = {cursorPosition + event->replacementStart(), event->replacementLength()};
    // The commit goes through the hook like any typing; the composition
    // that may follow it is shown by the widget.
    QPointer<View> guard(m_owner);
    setMarkedText(QString(), false);
    replace(range, commit);
    if (!guard)
        return;
    QInputMethodEvent composition(event->preeditString(), event->attributes());
    m_surface->surfaceInputMethod(&composition);
    if (!event->preeditString().isEmpty())
        setMarkedText(event->preeditString());
}

bool TextEditingCore::mousePress()
{
    return m_owner->isFirstResponder() || m_owner->becomeFirstResponder();
}

void TextEditingCore::contextMenu(const QPoint &globalPos)
{
    // A read-only input still offers copying.
    const bool editable = m_surface->surfaceEditable();
    if (editable && !m_owner->isFirstResponder() && !m_owner->becomeFirstResponder())
        return;
    QPointer<View> self(m_owner);
    auto run = [this, self](void (TextEditingCore::*command)()) {
        return [this, self, command] {
            if (self)
                (this->*command)();
        };
    };
    const bool selection = m_surface->surfaceSelection().length > 0;
    const bool copyable = m_surface->surfaceCopyable();
    popupEditMenu(
        m_surface->surfaceWidget(), globalPos,
        {{QStringLiteral("撤销"), editable && canUndo(), run(&TextEditingCore::undo)},
         {QStringLiteral("重做"), editable && canRedo(), run(&TextEditingCore::redo)},
         {},
         {QStringLiteral("剪切"), editable && copyable && selection, run(&TextEditingCore::cut)},
         {QStringLiteral("拷贝"), copyable && selection, run(&TextEditingCore::copy)},
         {QStringLiteral("粘贴"), editable && !QGuiApplication::clipboard()->text().isEmpty(),
          run(&TextEditingCore::paste)},
         {},
         {QStringLiteral("全选"), !m_surface->surfaceText().isEmpty(), [this, self] {
              if (self)
                  m_surface->surfaceSelectAll();
          }}});
}

void TextEditingCore::commitComposition()
{
    if (m_marked.isEmpty())
        return;
    const QString marked = m_marked;
    m_marked.clear();
    QInputMethodEvent clearComposition;
    QCoreApplication::sendEvent(m_surface->surfaceWidget(), &clearComposition);
    replace(m_surface->surfaceSelection(), marked);
}

} // namespace ui
