#pragma once

#include "TextInput.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QInputMethodEvent;
class QKeyEvent;
class QPoint;
class QWidget;

namespace ui {

class View;

// What a text input's widget does for the editing core: show the text, say
// where the cursor is, and run Qt's own handling of cursor keys and
// compositions. TextField and TextView each implement it over their editor.
class TextSurface
{
public:
    virtual ~TextSurface() = default;
    virtual QString surfaceText() const = 0;
    virtual TextRange surfaceSelection() const = 0;
    // Line breaks as "\n".
    virtual QString surfaceSelectedText() const = 0;
    // Replaces the range and leaves the cursor after the replacement.
    virtual void surfaceReplace(TextRange range, const QString &replacement) = 0;
    virtual void surfaceSelectAll() = 0;
    virtual QWidget *surfaceWidget() const = 0;
    virtual void surfaceKeyPress(QKeyEvent *event) = 0;
    virtual void surfaceInputMethod(QInputMethodEvent *event) = 0;
    // Whether a person may change the text now, and let it out by the clipboard.
    virtual bool surfaceEditable() const { return true; }
    virtual bool surfaceCopyable() const { return true; }
    // The return key on a one-line input.
    virtual void surfaceReturnPressed() {}
    // After every change the core made or the composition moved.
    virtual void surfaceChanged() = 0;
    // The should-change hook refused a change (it may have set the text itself).
    virtual void surfaceRefused() {}
};

// `text` as a one-line input shows it: every control character (a line
// break, a tab, DEL, C1) and the line and paragraph separators become a
// space. What such an input holds is this, so what is saved is what was seen.
QString oneLineText(QString text);

// The editing behaviour every text input shares: every change a person makes
// goes through replace() (passed through the edit filter, made one line in a
// one-line input, held to the maximum length, then offered to the
// should-change hook), the composition
// of an input method (marked text), undo, the clipboard, the edit keys and
// menu, and committing a composition when editing ends.
class TextEditingCore
{
public:
    TextEditingCore(View *owner, TextSurface *surface, bool multiLine);

    void setShouldChangeHook(std::function<bool(TextRange, const QString &)> hook)
    {
        m_shouldChange = std::move(hook);
    }
    void setShouldBeginEditingHook(std::function<bool()> hook) { m_shouldBegin = std::move(hook); }
    bool shouldBeginEditing() const { return !m_shouldBegin || m_shouldBegin(); }
    // What a person's change becomes before the maximum length and the hook
    // see it (a number typed or pasted with spaces keeps its digits); no
    // value refuses the change. It runs before the length cut, which would
    // otherwise count the spaces of "139 0000 0001" and cut digits off.
    void setEditFilter(std::function<std::optional<QString>(const QString &)> filter)
    {
        m_filter = std::move(filter);
    }

    // In whole characters (see characterCount()); 0: no limit. A change keeps
    // as much of its new text as fits in what the change leaves of the old
    // one; a change of which nothing fits is refused. Text set by code is not
    // cut. A composition counts once it is committed.
    void setMaximumLength(int characters) { m_maxLength = qMax(0, characters); }
    int maximumLength() const { return m_maxLength; }

    bool replace(TextRange range, const QString &replacement);
    // Code set the text: no change to undo.
    void clearHistory() { m_history.clear(); }
    // A change from outside the editor (the clear button) that undo can take back.
    void recordExternalChange() { m_history.record(m_surface->surfaceText()); }

    bool hasMarkedText() const { return !m_marked.isEmpty(); }
    QString markedText() const { return m_marked; }
    // Without notify, the change is reported by the edit that follows.
    void setMarkedText(const QString &marked, bool notify = true);

    void cut();
    void copy();
    void paste();
    void undo();
    void redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }

    // The editor widget's events. keyPress: false when the widget should
    // handle the key itself (it only moves the cursor or the selection).
    void keyPress(QKeyEvent *event);
    void inputMethod(QInputMethodEvent *event, int cursorPosition);
    // False when a tap must not reach the widget (editing was refused).
    bool mousePress();
    void contextMenu(const QPoint &globalPos);
    // Leaving the input commits what was being composed, as a phone does.
    void commitComposition();

private:
    // A paste, cut, copy, undo or redo: false when the key is none of them.
    bool runShortcut(const QKeyEvent *event);
    // Return, Backspace or Delete: false when the key is none of them.
    bool runEditingKey(const QKeyEvent *event);
    void restore(const QString &text);
    QString fitting(TextRange range, const QString &replacement) const;

    View *m_owner;
    TextSurface *m_surface;
    bool m_multiLine;
    int m_maxLength = 0;
    QString m_marked;
    TextHistory m_history;
    std::function<bool()> m_shouldBegin;
    std::function<std::optional<QString>(const QString &)> m_filter;
    std::function<bool(TextRange, const QString &)> m_shouldChange;
};

} // namespace ui
