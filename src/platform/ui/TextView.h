#pragma once

#include "TextInput.h"
#include "View.h"

#include <QFont>

#include <functional>

class QPlainTextEdit;

namespace ui {

// A multi-line text input with the same hooks as TextField; a line break is
// ordinary text offered to the should-change hook.
class TextView : public View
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
    void setTextInsets(const EdgeInsets &insets);

    bool hasMarkedText() const { return !m_marked.isEmpty(); }
    QString markedText() const { return m_marked; }

    void setShouldBeginEditingHook(std::function<bool()> hook) { m_shouldBegin = std::move(hook); }
    void setShouldChangeHook(std::function<bool(TextRange, const QString &)> hook)
    {
        m_shouldChange = std::move(hook);
    }
    void setChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }
    void setBeginEditingHandler(std::function<void()> handler) { m_began = std::move(handler); }
    void setEndEditingHandler(std::function<void()> handler) { m_ended = std::move(handler); }

    bool replace(TextRange range, const QString &replacement);
    TextRange selectedRange() const;

    // The edit keys and the edit menu; every change goes through replace().
    void cut();
    void copy();
    void paste();
    void undo();
    void redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }

    bool canBecomeFirstResponder() const override { return isEnabled() && m_editable; }
    QPlainTextEdit *editor() const { return m_editor; }

    // Called by the editor; not for screens.
    // Without notify, the change is reported by the edit that follows.
    void editorMarkedTextChanged(const QString &marked, bool notify = true);
    void editorContextMenu(const QPoint &globalPos);

protected:
    bool shouldBeginEditing() override;
    void didBeginEditing() override;
    void didEndEditing() override;
    void layoutSubviews() override;

private:
    void notifyChanged();
    void restore(const QString &text);

    QPlainTextEdit *m_editor;
    QString m_marked;
    QColor m_textColor = Qt::black;
    bool m_editable = true;
    EdgeInsets m_insets = EdgeInsets(0, 8, 0, 8);
    std::function<bool()> m_shouldBegin;
    std::function<bool(TextRange, const QString &)> m_shouldChange;
    std::function<void()> m_changed;
    std::function<void()> m_began;
    std::function<void()> m_ended;
    TextHistory m_history;
};

} // namespace ui
