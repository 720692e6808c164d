#pragma once

#include "TextEditing.h"
#include "TextInput.h"
#include "View.h"

#include <QFont>

#include <functional>
#include <optional>

class QLineEdit;

namespace ui {

class Button;

// A one-line text input. Every change a person makes (typing, deleting,
// pasting, committing a composition) is offered first to the should-change
// hook with the range it replaces; setText() from code is not. A control
// character (a line break, a tab), whoever brings it, becomes the space the
// field shows (oneLineText()), except the line break that ends a paste,
// which is dropped.
// Editing begins on a tap or becomeFirstResponder() (asking the should-begin
// hook) and ends on resignFirstResponder() or endEditing() of a view above it,
// or once the field no longer shows (see View::canBecomeFirstResponder()).
class TextField : public View, private TextSurface
{
    Q_OBJECT
public:
    enum class ClearButtonMode { Never, WhileEditing, Always };
    // RoundedRect: a thin light-grey border with rounded corners, and the
    // text an inner margin in from it on either side. A right view laid
    // over the field sets the editor's right text margin itself.
    enum class BorderStyle { None, RoundedRect };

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
    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle style);
    bool isEditing() const { return isFirstResponder(); }
    // What the field draws: while it is not being edited, a text too long
    // for it ends in "…", as a phone's field shows it; while editing, the
    // whole text, scrolled to the caret.
    QString displayedText() const;

    // A composition under way (pinyin not yet committed). text() holds only
    // committed text; the composition is markedText().
    bool hasMarkedText() const { return m_editing.hasMarkedText(); }
    QString markedText() const { return m_editing.markedText(); }

    void setShouldBeginEditingHook(std::function<bool()> hook)
    {
        m_editing.setShouldBeginEditingHook(std::move(hook));
    }
    // Returning false refuses the change; the hook may set the text itself.
    void setShouldChangeHook(std::function<bool(TextRange, const QString &)> hook)
    {
        m_editing.setShouldChangeHook(std::move(hook));
    }
    // What a person's change becomes first; no value refuses it (see
    // TextEditingCore::setEditFilter()).
    void setEditFilter(std::function<std::optional<QString>(const QString &)> filter)
    {
        m_editing.setEditFilter(std::move(filter));
    }
    // The return key. A hook that returns true has handled it; otherwise
    // editing ends and the default action of the nearest view above runs.
    void setShouldReturnHook(std::function<bool()> hook) { m_shouldReturn = std::move(hook); }

    // The most whole characters a person's edit may leave (an emoji or a
    // letter with its marks counts once); 0: no limit. Text set by code is
    // not cut.
    void setMaximumLength(int characters) { m_editing.setMaximumLength(characters); }
    int maximumLength() const { return m_editing.maximumLength(); }

    // What a person's edit does: holds it to the maximum length, offers it
    // to the hook and applies it when allowed. Returns whether it was applied.
    bool replace(TextRange range, const QString &replacement)
    {
        return m_editing.replace(range, replacement);
    }
    TextRange selectedRange() const;

    // The edit keys and the edit menu; every change goes through replace().
    // A secure field copies nothing.
    void cut() { m_editing.cut(); }
    void copy() { m_editing.copy(); }
    void paste() { m_editing.paste(); }
    void undo() { m_editing.undo(); }
    void redo() { m_editing.redo(); }
    bool canUndo() const { return m_editing.canUndo(); }
    bool canRedo() const { return m_editing.canRedo(); }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    QLineEdit *editor() const { return m_editor; }
    Button *clearButton() const { return m_clear; }
    // For the editor widget; not for screens.
    TextEditingCore &editing() { return m_editing; }

signals:
    // Every change a person made, and every move of a composition.
    void textChanged();
    void editingDidBegin();
    void editingDidEnd();

protected:
    bool shouldBeginEditing() override;
    void didBeginEditing() override;
    void didEndEditing() override;
    void layoutSubviews() override;

private:
    QString surfaceText() const override { return text(); }
    TextRange surfaceSelection() const override { return selectedRange(); }
    QString surfaceSelectedText() const override;
    void surfaceReplace(TextRange range, const QString &replacement) override;
    void surfaceSelectAll() override;
    QWidget *surfaceWidget() const override;
    void surfaceKeyPress(QKeyEvent *event) override;
    void surfaceInputMethod(QInputMethodEvent *event) override;
    bool surfaceCopyable() const override { return !m_secure; }
    void surfaceReturnPressed() override;
    void surfaceChanged() override;
    void surfaceRefused() override { updateClearButton(); }
    void updateClearButton();

    QLineEdit *m_editor;
    Button *m_clear;
    QColor m_textColor = Qt::black;
    bool m_secure = false;
    KeyboardType m_keyboard = KeyboardType::Default;
    ClearButtonMode m_clearMode = ClearButtonMode::Never;
    BorderStyle m_borderStyle = BorderStyle::None;
    std::function<bool()> m_shouldReturn;
    TextEditingCore m_editing{this, this, false};
};

} // namespace ui
