#pragma once

#include "Label.h"
#include "View.h"

#include <QPointer>
#include <QString>

// One choice row of the visit forms: a title and a bordered box with the
// chosen text and an arrow. The row holds only the text; whoever owns it
// offers the choices when the box is tapped.
class KMVisitOptionView : public ui::View
{
    Q_OBJECT
public:
    explicit KMVisitOptionView(ui::View *superview = nullptr);

    QString title() const { return m_titleLabel->text(); }
    void setTitle(const QString &title);
    // Empty means nothing is chosen.
    QString optionTitle() const { return m_optionLabel->text(); }
    // Every write is announced, also an unchanged or empty one: the survey
    // screen reacts to a reset as to a choice.
    void setOptionTitle(const QString &optionTitle);

    ui::Label *titleLabel() const { return m_titleLabel; }
    ui::Label *optionLabel() const { return m_optionLabel; }
    ui::View *optionBox() const { return m_optionBox; }

signals:
    void optionTitleChanged(const QString &optionTitle);
    // A tap on the box; the title does not react.
    void optionTapped(KMVisitOptionView *row);

protected:
    void layoutSubviews() override;

private:
    QPointer<ui::Label> m_titleLabel;
    QPointer<ui::View> m_optionBox;
    QPointer<ui::Label> m_optionLabel;
    QPointer<ui::View> m_arrow;
};
