#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QMenu;
class QPoint;
class QWidget;

namespace ui {

// A range of text in UTF-16 code units, as the change hooks receive it.
struct TextRange
{
    int location = 0;
    int length = 0;
    bool operator==(const TextRange &) const = default;
};

// The characters a person sees in `text` (grapheme clusters): an emoji, a
// flag or a letter with its combining marks counts once, whatever its length
// in UTF-16 units. Length limits count these.
int characterCount(const QString &text);

// Only hints to the input method; nothing is filtered by them.
enum class KeyboardType { Default, Ascii, NumberPad, DecimalPad, PhonePad, Email, Url };
Qt::InputMethodHints inputHints(KeyboardType type);

// The keyboard in use; tests switch the language here. Length limits do not
// depend on it: they wait for any composition to be committed.
class InputMethod
{
public:
    // "en-US" unless set; "zh-Hans" for the Chinese keyboard.
    static QString primaryLanguage();
    static void setPrimaryLanguage(const QString &language);
};

class View;

// One entry of the edit menu a right click opens in a text input.
struct EditMenuEntry
{
    QString title;
    bool enabled = true;
    std::function<void()> run;
};

// Opens the menu at `globalPos` without waiting for a choice (no event loop
// of its own); it deletes itself once closed.
QMenu *popupEditMenu(QWidget *editor, const QPoint &globalPos, const QList<EditMenuEntry> &entries);

// Tab and Shift-Tab: editing moves to the next or previous text input of the
// same screen, in reading order (top to bottom, then left to right), round
// past the end. False when there is no other input to go to.
bool focusNextInput(View *from, bool forward);

// The plain-text undo history of a text input. Every person's change records
// the text before it; undo and redo hand back the text to restore.
class TextHistory
{
public:
    void record(const QString &before);
    void clear();
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    // The text to go back to, given the one shown now.
    QString takeUndo(const QString &current);
    QString takeRedo(const QString &current);
    // Restoring a text is itself no new change to record.
    bool isRestoring() const { return m_restoring; }
    void setRestoring(bool restoring) { m_restoring = restoring; }

private:
    QStringList m_undo;
    QStringList m_redo;
    bool m_restoring = false;
};

} // namespace ui
