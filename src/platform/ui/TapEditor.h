#pragma once

#include "TouchGate.h"

#include <QRect>

class QMouseEvent;
class QWidget;

namespace ui {

class TextEditingCore;
class View;

// A Qt text editor under one of our inputs, taking presses as a phone's
// field does: editing begins with a tap, on the release, and the caret goes
// where the finger was lifted; a press that becomes a drag belongs to the
// list under the input. While editing, presses place the caret and choose
// words as the editor does. Made for QLineEdit and QPlainTextEdit.
template <class Editor> class TapEditor : public Editor
{
public:
    TapEditor(View *owner, TextEditingCore &editing);

protected:
    // Where a release still makes a tap, in the coordinates of the editor's
    // mouse events.
    virtual QRect tapArea() const { return Editor::rect(); }

    void mousePressEvent(QMouseEvent *event) override;
    // Qt's second press of a double click.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    View *m_owner;
    TextEditingCore &m_editing;
    Touch m_touch;
};

} // namespace ui
