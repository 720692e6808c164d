/*
 * Routes a Qt editor's mouse events so that a press which starts while the input is not being
 * edited goes to m_touch and not to the editor. A release that m_touch reports as a tap inside
 * tapArea() asks the editing core to begin editing. It then sends the editor a made-up press at
 * the release point, followed by the real release, so the caret lands there. Moves are offered to
 * dragText() or ignored, so they reach the widget under the input. m_drag holds one press's state
 * from press to release, and both of those reset it. While editing, every event goes to the
 * editor.
 */
#include "TapEditor.h"

#include "TextEditing.h"
#include "View.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include <utility>

namespace ui {

template <class Editor>
TapEditor<Editor>::TapEditor(View *owner, TextEditingCore &editing)
    : Editor(owner), m_owner(owner), m_editing(editing)
{}

template <class Editor> void TapEditor<Editor>::mousePressEvent(QMouseEvent *event)
{
    // Each press starts with no drag. A press that m_touch refuses is ignored, so it passes on to
    // the parent widget. When not editing, the editor never sees the press, so the caret stays put
    // until the release.
    m_drag = Drag::None;
    if (!m_touch.press(event)) {
        event->ignore();
        return;
    }
    m_pressAt = event->position();
    if (m_owner->isFirstResponder()) {
        m_drag = Drag::Selects;
        Editor::mousePressEvent(event);
    }
}

// While editing, the editor gets the double click, which selects a word. Otherwise the second
// press counts as a fresh first press.
template <class Editor> void TapEditor<Editor>::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_owner->isFirstResponder() && m_touch.press(event)) {
        m_drag = Drag::Selects;
        m_pressAt = event->position();
        Editor::mouseDoubleClickEvent(event);
    } else {
        mousePressEvent(event);
    }
}

// Scrolls passes begins as false, since dragText() was already told that the drag began.
template <class Editor> void TapEditor<Editor>::mouseMoveEvent(QMouseEvent *event)
{
    switch (m_drag) {
    case Drag::Selects:
        Editor::mouseMoveEvent(event);
        return;
    case Drag::Scrolls:
        dragText(event->position() - m_pressAt, false);
        return;
    case Drag::None:
        break;
    }
    if (!m_touch.isTracking()) {
        event->ignore();
        return;
    }
    // A move that m_touch takes ends here with nothing more done. Otherwise the drag is offered
    // once to dragText() with begins as true: if it scrolls, the rest of the drag is the text's,
    // and if not, the move is ignored so the list under the input gets it.
    if (m_touch.move(event))
        return;
    if (dragText(event->position() - m_pressAt, true))
        m_drag = Drag::Scrolls;
    else
        event->ignore();
}

template <class Editor> void TapEditor<Editor>::mouseReleaseEvent(QMouseEvent *event)
{
    // The state is read and cleared at once, so it never outlives this release, whichever branch
    // returns.
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (drag == Drag::Selects) {
        m_touch.release(event, tapArea());
        Editor::mouseReleaseEvent(event);
        return;
    }
    // A drag that scrolled the text makes no tap.
    if (drag == Drag::Scrolls)
        return;
    if (!m_touch.isTracking()) {
        event->ignore();
        return;
    }
    if (!m_touch.release(event, tapArea()))
        return;
    if (m_owner->isFirstResponder()) {
        Editor::mouseReleaseEvent(event);
        return;
    }
    // The caret goes where the finger was lifted, once the should-begin hook,
    // which runs the screen's code, has let editing begin.
    QPointer<QObject> self(this);
    // mousePress() may call becomeFirstResponder(), which runs the screen's code and can destroy
    // this editor, so `self` is checked before `this` is used again.
    if (!m_editing.mousePress() || !self)
        return;
    // A left-button press built from the release's positions, so the editor puts the caret under
    // the lifted finger before it handles the real release.
    QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(),
                      event->globalPosition(), Qt::LeftButton, Qt::LeftButton, event->modifiers());
    Editor::mousePressEvent(&press);
    Editor::mouseReleaseEvent(event);
}

// The members are defined only in this file, so only these two editors can be built from the
// template.
template class TapEditor<QLineEdit>;
template class TapEditor<QPlainTextEdit>;

} // namespace ui
