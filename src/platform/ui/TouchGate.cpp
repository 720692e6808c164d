#include "TouchGate.h"

#include "View.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

namespace ui {

namespace {
quint64 s_presses = 0;
} // namespace

TouchGate::TouchGate(QWidget *window) : QObject(window), m_window(window)
{}

quint64 TouchGate::pressCount()
{
    return s_presses;
}

bool TouchGate::appearedSince(quint64 press, const QPointF &at) const
{
    for (QWidget *hit = m_window->childAt(at.toPoint()); hit && hit != m_window;
         hit = hit->parentWidget()) {
        if (auto *view = qobject_cast<View *>(hit); view && view->shownAtPress() >= press)
            return true;
    }
    return false;
}

bool TouchGate::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const qint64 gap = qint64(mouse->timestamp()) - qint64(m_lastPressTime);
        const bool quick = s_presses > 0 && gap >= 0 &&
                           gap < QGuiApplication::styleHints()->mouseDoubleClickInterval();
        m_lastPressTime = mouse->timestamp();
        // Counted before the views under it are judged: whatever shows from
        // here on came after this press.
        ++s_presses;
        if (!quick) {
            m_runStart = s_presses;
            m_dropping = false;
            return false;
        }
        m_dropping = appearedSince(m_runStart, mouse->position());
        return m_dropping;
    }
    // Qt follows the second press of a double click with this event; it
    // shares the press's fate.
    case QEvent::MouseButtonDblClick:
        return m_dropping;
    case QEvent::MouseMove:
        return m_dropping && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
    case QEvent::MouseButtonRelease: {
        const bool drop = m_dropping;
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
            m_dropping = false;
        return drop;
    }
    default:
        return false;
    }
}

} // namespace ui
