#pragma once

#include "Label.h"
#include "View.h"

// The answer of a card-gate or merchant-gate check, shown for a moment over
// the camera picture: the server's text, and under it the scanned number.
// Showing and hiding it is the scan screen's business.
class KMCarmenTipView : public ui::View
{
    Q_OBJECT

public:
    explicit KMCarmenTipView(const QRectF &frame = {}, ui::View *superview = nullptr);

    ui::Label *messageLabel();
    ui::Label *barcodeLabel();
    // How far the message sits below the middle of the box (negative: above).
    qreal messageCenterYOffset() const { return m_messageCenterYOffset; }

    // Replaces everything an earlier answer showed.
    void setMessage(const QString &message, const QString &ticketNumber);

protected:
    void layoutSubviews() override;

private:
    void setupViews();

    ui::Label *m_messageLabel = nullptr;
    ui::Label *m_barcodeLabel = nullptr;
    qreal m_messageCenterYOffset = 0;
};
