#pragma once

#include "TouchGate.h"

#include <QPointF>
#include <QRect>

class QMouseEvent;
class QWidget;

namespace ui {

class TextEditingCore;
class View;

// A Qt text editor under one of our inputs, taking presses as a phone's
// field does: editing begins with a tap, on the release, and the caret goes
// where the finger was lifted; a press that becomes a drag belongs to the
// list under the input, unless the input's text is taller than its box,
// which the drag then scrolls. While editing, presses place the caret and
// choose words, and a drag selects, as the editor does on a desktop. Made
// for QLineEdit and QPlainTextEdit.
template <class Editor> class TapEditor : public Editor
{
public:
    TapEditor(View *owner, TextEditingCore &editing);

protected:
    // Where a release still makes a tap, in the coordinates of the editor's
    // mouse events.
    virtual QRect tapArea() const { return Editor::rect(); }
    // A drag that began while not editing has moved `by` since its press
    // (`begins` on its first move): an editor whose text is taller than its
    // box scrolls it and returns true; otherwise the drag is the list's.
    virtual bool dragText(const QPointF &, bool) { return false; }

    void mousePressEvent(QMouseEvent *event) override;
    // Qt's second press of a double click.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // What a press that moves does: nothing yet, select (the input was
    // being edited when it came down), or scroll the text.
    enum class Drag { None, Selects, Scrolls };

    View *m_owner;
    TextEditingCore &m_editing;
    Touch m_touch;
    Drag m_drag = Drag::None;
    QPointF m_pressAt;
};

} // namespace ui
