#pragma once

#include "Button.h"

class KMCustomerInputModel;

// The action button at the right end of an input row's box (a list's arrow,
// the scanner): it shows its row model's pictures, or hides for a row without
// one, and turns half a circle while the row's list is open. The form's input
// cell and the owner list's search cell carry one each.
class KMInputActButton : public ui::Button
{
    Q_OBJECT
public:
    // The pictures of a row whose button opens a list.
    static inline const QString kArrowNormal = QStringLiteral("KM_MyCustomer_Arrow_Normal");
    static inline const QString kArrowHigh = QStringLiteral("KM_MyCustomer_Arrow_High");

    explicit KMInputActButton(ui::View *superview);

    void configure(const KMCustomerInputModel &model);
    // Turns half a turn (false) or back (true) in 0.3 s.
    void animateWithNormal(bool normal);
    // Shows it turned or not at once; a turn already under way towards that
    // state runs on.
    void setTurned(bool turned);
    // Straight at once, whatever turn was under way.
    void resetTurn();

    // Whether a tap into the text of `model`'s row starts typing: a row with
    // an action button is not typed into (the tap acts like the button), but
    // for the ticket number, whose button scans the number instead.
    static bool rowTakesTyping(const KMCustomerInputModel *model);

private:
    qreal m_angle = 0;
};
