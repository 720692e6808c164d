#pragma once

#include <QObject>

class QWidget;

namespace ui {

// Keeps a hurried second press from acting on what the first one brought up.
// A press that comes within the double-click interval of the press before it
// (the second press of a double click, or a tap right after one) is dropped,
// with its moves and its release, when the view under it came on screen after
// the first press of that run: the alert, sheet or screen the first press
// opened is never answered by the same double click. The window puts one on
// its platform window, so presses are judged as the window system hands them
// over, before Qt picks the widget that gets them.
class TouchGate : public QObject
{
    Q_OBJECT
public:
    explicit TouchGate(QWidget *window);

    // Presses seen so far, by every window; a view notes the count when it
    // comes on screen.
    static quint64 pressCount();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool appearedSince(quint64 press, const QPointF &at) const;

    QWidget *m_window;
    // The press that began the current run of quick presses, and when the
    // latest press of the run came (the event's timestamp).
    quint64 m_runStart = 0;
    quint64 m_lastPressTime = 0;
    bool m_dropping = false;
};

} // namespace ui
