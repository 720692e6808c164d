#pragma once

#include "Button.h"
#include "View.h"

#include <QList>
#include <QPointer>

// The three results of a follow-up call side by side ("参加", "不参加",
// "不确定") with a line under the chosen one.
class KMVisitResultToggleView : public ui::View
{
    Q_OBJECT
public:
    explicit KMVisitResultToggleView(ui::View *superview = nullptr);

    qint64 currentIndex() const { return m_currentIndex; }
    // Only stores the index; the selection and the line stay where they are.
    void setCurrentIndex(qint64 index) { m_currentIndex = index; }
    QList<ui::Button *> typeButtons() const { return m_typeButtons; }
    ui::View *indicatorLine() const { return m_indicatorLine; }

    void typeButtonClicked(ui::Button *button);

signals:
    // A tap on another title; the index is already current when this runs.
    void toggled(KMVisitResultToggleView *toggle, qint64 index);

protected:
    void layoutSubviews() override;

private:
    QRectF indicatorFrameUnder(const ui::Button *button) const;

    qint64 m_currentIndex = 0;
    QList<ui::Button *> m_typeButtons;
    QPointer<ui::View> m_bottomLine;
    QPointer<ui::View> m_indicatorLine;
    // The button the line sits under (or slides to).
    QPointer<ui::Button> m_indicated;
};
