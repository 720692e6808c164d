#include "KMCarmenTipView.h"

#include "Font.h"
#include "UIColor+QLKit.h"

namespace {

// The server's exact texts; anything else (a trailing blank included) is
// shown as a refusal.
const QString kSuccessText = QStringLiteral("扫描成功");
const QString kNoTicketText = QStringLiteral("没有该门票");

} // namespace

KMCarmenTipView::KMCarmenTipView(const QRectF &frame, ui::View *superview)
    : ui::View(frame, superview)
{
    setBackgroundColor(Qt::white);
    setCornerRadius(6);
    setClipsToBounds(true);
    setupViews();
}

ui::Label *KMCarmenTipView::messageLabel()
{
    if (!m_messageLabel) {
        m_messageLabel = new ui::Label;
        m_messageLabel->setFont(ui::systemFont(16));
    }
    return m_messageLabel;
}

ui::Label *KMCarmenTipView::barcodeLabel()
{
    if (!m_barcodeLabel) {
        m_barcodeLabel = new ui::Label;
        m_barcodeLabel->setFont(ui::systemFont(14));
    }
    return m_barcodeLabel;
}

void KMCarmenTipView::setupViews()
{
    addSubview(messageLabel());
    addSubview(barcodeLabel());
}

void KMCarmenTipView::setMessage(const QString &message, const QString &ticketNumber)
{
    messageLabel()->setText(message);
    const bool noTicket = message == kNoTicketText;
    barcodeLabel()->setHidden(noTicket);
    m_messageCenterYOffset = noTicket ? 0 : -10;
    barcodeLabel()->setText(QStringLiteral("票号 : %1").arg(ticketNumber));
    if (message == kSuccessText) {
        const QColor green = colorWithHexString(QStringLiteral("#48BB7F"));
        messageLabel()->setTextColor(green);
        barcodeLabel()->setTextColor(green);
    } else {
        messageLabel()->setTextColor(colorWithHexString(QStringLiteral("#FE4539")));
        barcodeLabel()->setTextColor(colorWithHexString(QStringLiteral("#666666")));
    }
    // The new offset is in place before the screen shows the box.
    setNeedsLayout();
    layoutIfNeeded();
}

void KMCarmenTipView::layoutSubviews()
{
    // Single lines as wide as their text, centred: a text wider than the box
    // is cut at both sides by the clipping, never wrapped.
    const QRectF box = bounds();
    const QSizeF message = messageLabel()->sizeThatFits(QSizeF());
    QRectF messageFrame(QPointF(), message);
    messageFrame.moveCenter(QPointF(box.center().x(), box.center().y() + m_messageCenterYOffset));
    messageLabel()->setFrame(messageFrame);

    const QSizeF number = barcodeLabel()->sizeThatFits(QSizeF());
    barcodeLabel()->setFrame(QRectF(box.center().x() - number.width() / 2,
                                    messageFrame.bottom() + 10, number.width(), number.height()));
}
