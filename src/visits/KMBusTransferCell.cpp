/*
 * Lays out one bus-list owner row by hand. The constructor builds a bordered card holding the
 * name, the arrival status and the call button, and four text labels below it. configForCustomer
 * fills them and keeps the customer for the call signal. sizeThatFits and layoutSubviews use the
 * same constants, so the height the table is given matches the laid-out lines.
 */
#include "KMBusTransferCell.h"

#include "KMVisitStyle.h"
#include "UIColor+QLKit.h"

namespace {

constexpr qreal kCardTop = 10;
constexpr qreal kBusCardHeight = 40;
constexpr qreal kBusCellInset = 8;
constexpr qreal kCallSide = 38;
constexpr qreal kBusCellGap = 10;
// Only this isArrive value counts as arrived; every other value shows 未到达 in red and keeps the
// call button.
constexpr qint64 kArrived = 2;

// The natural height of one line of the label's current text, measured without a width limit.
qreal lineHeight(const ui::Label *label)
{
    return label->sizeThatFits(QSizeF()).height();
}

} // namespace

KMBusTransferCell::KMBusTransferCell()
    : ui::TableViewCell(ui::TableViewCell::Style::Default, kIdentifier)
{
    setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    ui::View *content = contentView();

    m_cardView = new ui::View(QRectF(), content);
    m_cardView->setBackgroundColor(colorWithHexString(QStringLiteral("fdfdfd")));
    m_cardView->setBorder(0.5, colorWithHexString(QStringLiteral("dddddd")));
    m_cardView->setCornerRadius(2);

    m_nameLabel = new ui::Label(QStringLiteral("姓名："), m_cardView);
    m_statusLabel = new ui::Label(QStringLiteral("已到达："), m_cardView);
    m_callBtn = new ui::Button(ui::Button::Type::System, m_cardView);
    m_callBtn->setImage(QStringLiteral("icon_call"));
    connect(m_callBtn, &ui::View::tapped, this, [this] { emit callHandle(m_customer); });

    m_ticketLabel = new ui::Label(QStringLiteral("门票号："), content);
    m_phoneLabel = new ui::Label(QStringLiteral("手机："), content);
    m_customerLabel = new ui::Label(QStringLiteral("业主编号："), content);
    m_timeLabel = new ui::Label(QStringLiteral("报名时间"), content);
}

void KMBusTransferCell::configForCustomer(const KMBusCustomer &customer)
{
    m_customer = customer;
    m_nameLabel->setText(QStringLiteral("姓名：%1").arg(customer.contactsName));
    const bool arrived = customer.isArrive == kArrived;
    m_statusLabel->setText(arrived ? QStringLiteral("已到达") : QStringLiteral("未到达"));
    m_statusLabel->setTextColor(
        colorWithHexString(arrived ? QStringLiteral("0FAA3F") : QStringLiteral("C41143")));
    // Hiding the button changes where the status label ends, so the layout is redone.
    m_callBtn->setHidden(arrived);
    m_ticketLabel->setText(QStringLiteral("门票号：%1").arg(customer.ticketNum));
    m_phoneLabel->setText(QStringLiteral("手机号：%1").arg(customer.contactsMobile));
    m_customerLabel->setText(QStringLiteral("业主编号：%1").arg(customer.contactsId));
    m_timeLabel->setText(QStringLiteral("报名时间：%1").arg(customer.displayTime()));
    setNeedsLayout();
}

QSizeF KMBusTransferCell::sizeThatFits(const QSizeF &size) const
{
    // The owner number shares the phone's line, so three text lines are counted. With 17 pt lines:
    // 10 + 40 + 10 + 17 + 10 + 17 + 10 + 17 + 10 = 141.
    const qreal height = kCardTop + kBusCardHeight + kBusCellGap + lineHeight(m_ticketLabel) +
                         kBusCellGap + lineHeight(m_phoneLabel) + kBusCellGap +
                         lineHeight(m_timeLabel) + kBusCellGap;
    return QSizeF(size.width(), height);
}

void KMBusTransferCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const qreal width = contentView()->bounds().width();
    const qreal cardWidth = qMax<qreal>(0, width - 2 * kVisitMargin);
    m_cardView->setFrame(QRectF(kVisitMargin, kCardTop, cardWidth, kBusCardHeight));

    const qreal mid = kBusCardHeight / 2;
    m_callBtn->setFrame(
        QRectF(cardWidth - kBusCellInset - kCallSide, mid - kCallSide / 2, kCallSide, kCallSide));
    // Frames here are in card coordinates. Without the button the status moves right to the card's
    // 8 pt inset.
    const qreal statusRight = m_callBtn->isHidden() ? cardWidth - kBusCellInset
                                                    : m_callBtn->frame().left() - kBusCellInset;
    const QSizeF status = m_statusLabel->sizeThatFits(QSizeF());
    m_statusLabel->setFrame(QRectF(statusRight - status.width(), mid - status.height() / 2,
                                   status.width(), status.height()));
    const QSizeF name = m_nameLabel->sizeThatFits(QSizeF());
    // The name starts at x = 8 and ends at least 8 pt before the status, so a long name is cut
    // rather than overlapping it. A negative room gives zero width.
    const qreal nameWidth =
        qBound<qreal>(0, name.width(), m_statusLabel->frame().left() - 2 * kBusCellInset);
    m_nameLabel->setFrame(QRectF(kBusCellInset, mid - name.height() / 2, nameWidth, name.height()));

    const qreal textWidth = qMax<qreal>(0, width - 2 * kVisitMargin);
    qreal y = kCardTop + kBusCardHeight + kBusCellGap;
    m_ticketLabel->setFrame(QRectF(kVisitMargin, y, textWidth, lineHeight(m_ticketLabel)));
    y += m_ticketLabel->frame().height() + kBusCellGap;

    const QSizeF customer = m_customerLabel->sizeThatFits(QSizeF());
    const qreal phoneHeight = lineHeight(m_phoneLabel);
    // The owner number is right-aligned, takes at most half the text width and is centred on the
    // phone's line. The phone gets the rest, less a 10 pt gap.
    const qreal customerWidth = qMin(customer.width(), textWidth / 2);
    m_customerLabel->setFrame(QRectF(width - kVisitMargin - customerWidth,
                                     y + (phoneHeight - customer.height()) / 2, customerWidth,
                                     customer.height()));
    m_phoneLabel->setFrame(QRectF(
        kVisitMargin, y,
        qMax<qreal>(0, m_customerLabel->frame().left() - kBusCellGap - kVisitMargin), phoneHeight));
    y += phoneHeight + kBusCellGap;
    m_timeLabel->setFrame(QRectF(kVisitMargin, y, textWidth, lineHeight(m_timeLabel)));
}
