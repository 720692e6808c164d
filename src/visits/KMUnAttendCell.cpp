/*
 * Builds one row of the non-attending owners table: four labels and a round call button made once
 * in the constructor, filled by configForCustomer and placed by layoutSubviews. configForCustomer
 * keeps a copy of the owner, and a tap on the button emits phonecallHandle with that copy, so a
 * reused cell always calls the owner it shows last. Layout puts the button at the right edge,
 * centred vertically, and splits the text around the cell's middle line.
 */
#include "KMUnAttendCell.h"

#include "UIColor+QLKit.h"
#include "UIView+QLKit.h"

#include "Font.h"

namespace {

constexpr qreal kUnAttendCallSide = 40;
constexpr qreal kUnAttendEdge = 15;
constexpr qreal kUnAttendGap = 20;
constexpr qreal kBeforeCall = 8;

} // namespace

KMUnAttendCell::KMUnAttendCell() : ui::TableViewCell(ui::TableViewCell::Style::Default, kIdentifier)
{
    m_nameLabel = initLabelWithFont(ui::systemFont(12),
                                    colorWithHexString(QStringLiteral("#2a2a2a")), contentView());
    m_phoneLabel = initLabelWithFont(ui::systemFont(12),
                                     colorWithHexString(QStringLiteral("#2a2a2a")), contentView());
    m_ticketLabel = initLabelWithFont(ui::systemFont(12),
                                      colorWithHexString(QStringLiteral("#2a2a2a")), contentView());
    m_addressLabel = initLabelWithFont(
        ui::systemFont(12), colorWithHexString(QStringLiteral("#404040")), contentView());
    m_callButton = new ui::Button(ui::Button::Type::System, contentView());
    m_callButton->setBackgroundColor(colorWithHexString(QStringLiteral("#18B4ED")));
    // A radius of half the 40-point side makes the square button a circle.
    m_callButton->setCornerRadius(kUnAttendCallSide / 2);
    m_callButton->setClipsToBounds(true);
    m_callButton->setImage(QStringLiteral("icon_common_phoneCall"));
    connect(m_callButton, &ui::View::tapped, this, [this] { emit phonecallHandle(m_customer); });
}

void KMUnAttendCell::configForCustomer(const KMCustomerModel &customer)
{
    m_customer = customer;
    m_nameLabel->setText(customer.contacts_name);
    m_phoneLabel->setText(customer.contacts_mobile);
    m_ticketLabel->setText(customer.ticket_num);
    m_addressLabel->setText(customer.ticket_address);
    // Label widths depend on the new texts, so layout must run again.
    setNeedsLayout();
}

void KMUnAttendCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF bounds = contentView()->bounds();
    const qreal middle = bounds.height() / 2;
    // For a content width of 320, callLeft is 320 − 15 − 40 = 265 and textRight is 257.
    const qreal callLeft = bounds.width() - kUnAttendEdge - kUnAttendCallSide;
    m_callButton->setFrame(
        QRectF(callLeft, middle - kUnAttendCallSide / 2, kUnAttendCallSide, kUnAttendCallSide));
    const qreal textRight = callLeft - kBeforeCall;

    // The upper line takes what its texts need, the ticket number giving way
    // before the call button.
    const auto fit = [](ui::Label *label) { return label->sizeThatFits(QSizeF()); };
    const QSizeF name = fit(m_nameLabel);
    const qreal nameWidth = qMin(name.width(), qMax<qreal>(0, textRight - kUnAttendEdge));
    // The name's bottom sits 2 above the middle, and the address's top 2 below it.
    m_nameLabel->setFrame(
        QRectF(kUnAttendEdge, middle - 2 - name.height(), nameWidth, name.height()));
    // Phone and ticket are centred on the name's line, not on the cell's middle, so labels of
    // different heights line up.
    const qreal lineCentre = m_nameLabel->frame().center().y();
    const QSizeF phone = fit(m_phoneLabel);
    const qreal phoneLeft = m_nameLabel->frame().right() + kUnAttendGap;
    m_phoneLabel->setFrame(QRectF(phoneLeft, lineCentre - phone.height() / 2,
                                  qMin(phone.width(), qMax<qreal>(0, textRight - phoneLeft)),
                                  phone.height()));
    const QSizeF ticket = fit(m_ticketLabel);
    const qreal ticketLeft = m_phoneLabel->frame().right() + kUnAttendGap;
    // Widths clamp at zero once a label's left edge passes textRight. If the phone ends at 250,
    // ticketLeft is 270 and the ticket gets width 0.
    m_ticketLabel->setFrame(QRectF(ticketLeft, lineCentre - ticket.height() / 2,
                                   qMin(ticket.width(), qMax<qreal>(0, textRight - ticketLeft)),
                                   ticket.height()));
    const QSizeF address = fit(m_addressLabel);
    m_addressLabel->setFrame(
        QRectF(kUnAttendEdge, middle + 2,
               qMin(address.width(), qMax<qreal>(0, textRight - kUnAttendEdge)), address.height()));
}
