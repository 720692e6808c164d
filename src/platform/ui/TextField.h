#pragma once

#include "TextInput.h"
#include "View.h"

#include <QFont>

#include <functional>

class QLineEdit;

namespace ui {

class Button;

// A one-line text input. Every change a person makes (typing, deleting,
// pasting, committing a composition) is offered first to the should-change
// hook with the range it replaces; setText() from code is not. Editing begins
// on a tap or becomeFirstResponder() (asking the should-begin hook) and ends
// on resignFirstResponder() or endEditing() of a view above it.
class TextField : public View
{
    Q_OBJECT
public:
    enum class ClearButtonMode { Never, WhileEditing, Always };

    explicit TextField(View *superview = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &placeholder);
    QFont font() const;
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    void setTextAlignment(Qt::Alignment alignment);
    bool isSecureEntry() const { return m_secure; }
    void setSecureEntry(bool secure);
    KeyboardType keyboardType() const { return m_keyboard; }
    void setKeyboardType(KeyboardType type);
    ClearButtonMode clearButtonMode() const { return m_clearMode; }
    void setClearButtonMode(ClearButtonMode mode);
    bool isEditing() const { return isFirstResponder(); }

    // A composition under way (pinyin not yet committed). text() holds only
    // committed text; the composition is markedText().
    bool hasMarkedText() const { return !m_marked.isEmpty(); }
    QString markedText() const { return m_marked; }

    void setShouldBeginEditingHook(std::function<bool()> hook) { m_shouldBegin = std::move(hook); }
    // Returning false refuses the change; the hook may set the text itself.
    void setShouldChangeHook(std::function<bool(TextRange, const QString &)> hook)
    {
        m_shouldChange = std::move(hook);
    }
    void setChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }
    void setBeginEditingHandler(std::function<void()> handler) { m_began = std::move(handler); }
    void setEndEditingHandler(std::function<void()> handler) { m_ended = std::move(handler); }
    // The return key. A hook that returns true has handled it; otherwise
    // editing ends and the default action of the nearest view above runs.
    void setShouldReturnHook(std::function<bool()> hook) { m_shouldReturn = std::move(hook); }

    // What a person's edit does: offers the change to the hook and applies it
    // when allowed. Returns whether it was applied.
    bool replace(TextRange range, const QString &replacement);
    TextRange selectedRange() const;

    // The edit keys and the edit menu; every change goes through replace().
    // A secure field copies nothing.
    void cut();
    void copy();
    void paste();
    void undo();
    void redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    QLineEdit *editor() const { return m_editor; }
    Button *clearButton() const { return m_clear; }

    // Called by the editor; not for screens.
    // Without notify, the change is reported by the edit that follows.
    void editorMarkedTextChanged(const QString &marked, bool notify = true);
    void editorReturnPressed();
    void editorContextMenu(const QPoint &globalPos);

protected:
    bool shouldBeginEditing() override;
    void didBeginEditing() override;
    void didEndEditing() override;
    void layoutSubviews() override;

private:
    void notifyChanged();
    void updateClearButton();
    void restore(const QString &text);

    QLineEdit *m_editor;
    Button *m_clear;
    QString m_marked;
    QColor m_textColor = Qt::black;
    bool m_secure = false;
    KeyboardType m_keyboard = KeyboardType::Default;
    ClearButtonMode m_clearMode = ClearButtonMode::Never;
    std::function<bool()> m_shouldBegin;
    std::function<bool(TextRange, const QString &)> m_shouldChange;
    std::function<void()> m_changed;
    std::function<void()> m_began;
    std::function<void()> m_ended;
    std::function<bool()> m_shouldReturn;
    TextHistory m_history;
};

} // namespace ui
