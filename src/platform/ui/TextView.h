#pragma once

#include "TextEditing.h"
#include "TextInput.h"
#include "View.h"

#include <QFont>

#include <functional>

class QPlainTextEdit;

namespace ui {

// A multi-line text input with the same hooks as TextField; a line break is
// ordinary text offered to the should-change hook.
class TextView : public View, private TextSurface
{
    Q_OBJECT
public:
    explicit TextView(View *superview = nullptr);

    QString text() const;
    void setText(const QString &text);
    // Drawn in grey while the view is empty; never part of text().
    QString placeholder() const;
    void setPlaceholder(const QString &placeholder);
    QFont font() const;
    void setFont(const QFont &font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    void setKeyboardType(KeyboardType type);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    // Space between the view's edges and the text.
    EdgeInsets textInsets() const { return m_insets; }
    void setTextInsets(const EdgeInsets &insets);

    bool hasMarkedText() const { return m_editing.hasMarkedText(); }
    QString markedText() const { return m_editing.markedText(); }

    void setShouldBeginEditingHook(std::function<bool()> hook)
    {
        m_editing.setShouldBeginEditingHook(std::move(hook));
    }
    void setShouldChangeHook(std::function<bool(TextRange, const QString &)> hook)
    {
        m_editing.setShouldChangeHook(std::move(hook));
    }

    // The most whole characters a person's edit may leave (an emoji or a
    // letter with its marks counts once); 0: no limit. Text set by code is
    // not cut.
    void setMaximumLength(int characters) { m_editing.setMaximumLength(characters); }
    int maximumLength() const { return m_editing.maximumLength(); }

    bool replace(TextRange range, const QString &replacement)
    {
        return m_editing.replace(range, replacement);
    }
    TextRange selectedRange() const;

    // The edit keys and the edit menu; every change goes through replace().
    void cut() { m_editing.cut(); }
    void copy() { m_editing.copy(); }
    void paste() { m_editing.paste(); }
    void undo() { m_editing.undo(); }
    void redo() { m_editing.redo(); }
    bool canUndo() const { return m_editing.canUndo(); }
    bool canRedo() const { return m_editing.canRedo(); }

    bool canBecomeFirstResponder() const override { return isEnabled() && m_editable; }
    QPlainTextEdit *editor() const { return m_editor; }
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
    bool surfaceEditable() const override { return m_editable; }
    void surfaceChanged() override { emit textChanged(); }

    QPlainTextEdit *m_editor;
    QColor m_textColor = Qt::black;
    bool m_editable = true;
    EdgeInsets m_insets = EdgeInsets(0, 8, 0, 8);
    TextEditingCore m_editing{this, this, true};
};

} // namespace ui
