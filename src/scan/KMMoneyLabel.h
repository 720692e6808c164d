#pragma once

#include "Label.h"

// An amount shown as "¥" and the figure, the sign in a font of its own (small
// and bold) and the figure in the label's font, on one baseline. One line,
// as wide as its text; the text is plain.
class KMMoneyLabel : public ui::Label
{
    Q_OBJECT
public:
    static const QString kSign; // U+00A5

    explicit KMMoneyLabel(ui::View *superview = nullptr);

    // The text becomes the sign followed by `amount`.
    void setAmount(const QString &amount) { setText(kSign + amount); }
    QFont signFont() const { return m_signFont; }
    void setSignFont(const QFont &font);

    QSizeF sizeThatFits(const QSizeF &size) const override;

protected:
    void draw(QPainter &painter) override;

private:
    // The first character when it is the sign, else nothing.
    QString signPart() const;
    QString figurePart() const;

    QFont m_signFont;
};
