#pragma once

#include "TextView.h"

#include <QPointF>

#include <functional>

// A note box whose placeholder is drawn in grey while it holds no text. The
// placeholder is never part of the text, so a note that happens to read like
// its placeholder is kept as typed.
class PlaceholderTextView : public ui::TextView
{
    Q_OBJECT
public:
    explicit PlaceholderTextView(ui::View *superview = nullptr);
    ~PlaceholderTextView() override;

    // Only another way of setting the placeholder.
    void setChangePlaceholder(const QString &placeholder) { setPlaceholder(placeholder); }
    // Space above and below the text.
    void setTopEdge(qreal edge);

signals:
    // Each single tap, with the tap's place in the view.
    void tapPoint(QPointF point);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointF m_pressAt;
    bool m_pressed = false;
};
