/*
 * Turns presses on the editor's viewport into tap signals. A filter on the viewport remembers
 * where a left press went down; on release it reports a tap when the pointer moved less than 8
 * points, mapped into this view's coordinates.
 */
#include "PlaceholderTextView.h"

#include <QMouseEvent>
#include <QPlainTextEdit>

PlaceholderTextView::PlaceholderTextView(ui::View *superview) : ui::TextView(superview)
{
    editor()->viewport()->installEventFilter(this);
}

PlaceholderTextView::~PlaceholderTextView() = default;

void PlaceholderTextView::setTopEdge(qreal edge)
{
    setTextInsets(ui::EdgeInsets(8, edge, 8, edge));
}

bool PlaceholderTextView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A press with another button clears the flag, so its release reports no tap.
            m_pressed = mouse->button() == Qt::LeftButton;
            m_pressAt = mouse->position();
        } else if (event->type() == QEvent::MouseButtonRelease && m_pressed) {
            m_pressed = false;
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A drag (selecting text) is no tap.
            if ((mouse->position() - m_pressAt).manhattanLength() < 8)
                emit tapPoint(editor()->viewport()->mapTo(this, mouse->position()));
        }
    }
    return ui::TextView::eventFilter(watched, event);
}
