/*
 * Helpers shared by text inputs: grapheme counting for length limits, input-method hints per
 * keyboard type, a process-wide input-method language, the edit menu popup, Tab movement among the
 * text inputs of one screen, and TextHistory. In TextHistory, taking an entry from one stack
 * pushes the text shown now onto the other, so undo and redo can alternate.
 */
#include "TextInput.h"

#include "TextField.h"
#include "TextView.h"
#include "Window.h"

#include <QMenu>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace ui {

namespace {
QString g_language = QStringLiteral("en-US");
} // namespace

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each boundary after the start closes one character. Example: "e" plus a combining acute
    // accent is two UTF-16 units but one boundary, so it counts 1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

Qt::InputMethodHints inputHints(KeyboardType type)
{
    switch (type) {
    case KeyboardType::Default:
        return Qt::ImhNone;
    case KeyboardType::Ascii:
        return Qt::ImhPreferLatin;
    case KeyboardType::NumberPad:
        return Qt::ImhDigitsOnly;
    case KeyboardType::DecimalPad:
        return Qt::ImhFormattedNumbersOnly;
    case KeyboardType::PhonePad:
        return Qt::ImhDialableCharactersOnly;
    case KeyboardType::Email:
        return Qt::ImhEmailCharactersOnly;
    case KeyboardType::Url:
        return Qt::ImhUrlCharactersOnly;
    }
    // Reached only by a value outside the enum.
    return Qt::ImhNone;
}

QString InputMethod::primaryLanguage()
{
    return g_language;
}

void InputMethod::setPrimaryLanguage(const QString &language)
{
    g_language = language;
}

QMenu *popupEditMenu(QWidget *editor, const QPoint &globalPos, const QList<EditMenuEntry> &entries)
{
    auto *menu = new QMenu(editor);
    menu->setObjectName(QStringLiteral("editMenu"));
    // The menu is parented to the editor, so it goes when it closes or when the editor does.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const EditMenuEntry &entry : entries) {
        // An entry with an empty title stands for a separator.
        if (entry.title.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(entry.title);
        action->setEnabled(entry.enabled);
        // With the editor as context, the connection ends when the editor is deleted.
        QObject::connect(action, &QAction::triggered, editor, entry.run);
    }
    menu->popup(globalPos);
    return menu;
}

namespace {

bool isTextInput(View *view)
{
    return qobject_cast<TextField *>(view) || qobject_cast<TextView *>(view);
}

void collectInputs(View *view, QList<View *> &out)
{
    for (View *child : view->subviews()) {
        // A hidden view is skipped together with everything inside it.
        if (!child->isShownOnScreen())
            continue;
        if (isTextInput(child)) {
            // Disabled inputs are left out, and nothing inside an input is searched.
            if (child->canBecomeFirstResponder())
                out.append(child);
            continue;
        }
        collectInputs(child, out);
    }
}

} // namespace

bool focusNextInput(View *from, bool forward)
{
    if (!from)
        return false;
    // The screen is what lies directly on the window: the root screen, a
    // presented screen, a pop-up.
    View *screen = from;
    // Climbs until the parent is a Window, or there is no parent.
    while (screen->superview() && !qobject_cast<Window *>(screen->superview()))
        screen = screen->superview();
    QList<View *> inputs;
    collectInputs(screen, inputs);
    // `from` is added even when hidden or disabled, so indexOf() below finds it.
    if (!inputs.contains(from))
        inputs.append(from);
    // A stable sort keeps tree order for inputs at the same position.
    std::stable_sort(inputs.begin(), inputs.end(), [](View *a, View *b) {
        const QPointF pa = a->convertToWindow(QPointF());
        const QPointF pb = b->convertToWindow(QPointF());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    const int count = int(inputs.size());
    if (count < 2)
        return false;
    const int at = int(inputs.indexOf(from));
    // As a tap on it would: an input that refuses to begin (a picker row)
    // may act instead, and Tab stops there.
    return inputs.at(((forward ? at + 1 : at - 1) % count + count) % count)->becomeFirstResponder();
}

void TextHistory::record(const QString &before)
{
    // Restoring an undo or redo text is not itself recorded.
    if (m_restoring)
        return;
    m_undo.append(before);
    // A new change makes the redo entries unreachable, so they are dropped.
    m_redo.clear();
}

void TextHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

QString TextHistory::takeUndo(const QString &current)
{
    // Callers check canUndo() first, since takeLast() needs a non-empty list.
    m_redo.append(current);
    return m_undo.takeLast();
}

QString TextHistory::takeRedo(const QString &current)
{
    m_undo.append(current);
    return m_redo.takeLast();
}

} // namespace ui
