/*
 * Builds the colleague row: a system button with the delete icon sits in the content view, and its
 * tap emits deleteHandle with the cell itself; the default text label is grey. layoutSubviews pins
 * the button to the right edge.
 */
#include "KMAssignOtherCell.h"

#include "UIColor+QLKit.h"

#include "Label.h"

namespace {

constexpr qreal kAssignButtonHeight = 36;
constexpr qreal kAssignEdge = 15;

} // namespace

KMAssignOtherCell::KMAssignOtherCell()
    : ui::TableViewCell(ui::TableViewCell::Style::Default, kIdentifier)
{
    m_deleteButton = new ui::Button(ui::Button::Type::System, contentView());
    m_deleteButton->setImage(QStringLiteral("icon_common_delete"));
    connect(m_deleteButton, &ui::View::tapped, this, [this] { emit deleteHandle(this); });
    // Made after the button: the label lays the cell out.
    textLabel()->setTextColor(colorWithHexString(QStringLiteral("#999999")));
}

void KMAssignOtherCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    const qreal width = m_deleteButton->sizeThatFits(QSizeF()).width();
    // The button keeps its natural width and is 36 pt high, centred: in a 38 pt row it starts at y
    // = 1, its right edge 15 pt from the content's.
    m_deleteButton->setFrame(QRectF(bounds.width() - kAssignEdge - width,
                                    (bounds.height() - kAssignButtonHeight) / 2, width,
                                    kAssignButtonHeight));
}
