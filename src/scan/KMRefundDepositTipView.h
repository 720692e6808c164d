#pragma once

#include "KMCheckTicketModels.h"

#include "Button.h"
#include "ImageView.h"
#include "Label.h"
#include "View.h"

// The card offered when an owner-gate check finds a deposit that may be paid
// back at the gate: who the owner is, the ticket, and the two choices. The
// card only reports the choice; it neither hides nor changes on a tap.
class KMRefundDepositTipView : public ui::View
{
    Q_OBJECT

public:
    explicit KMRefundDepositTipView(const QRectF &frame = {}, ui::View *superview = nullptr);

    KMCheckTicketResultModel ticketModel() const { return m_ticketModel; }
    // Fills the card; every text of an earlier record is replaced.
    void configTicket(const KMCheckTicketResultModel &model);
    QString barCode() const { return m_barCode; }
    // The scanned code, handed back unchanged with the choice.
    void setBarCode(const QString &code) { m_barCode = code; }

    ui::Label *nameLabel() const { return m_nameLabel; }
    ui::Label *ticketLabel() const { return m_ticketLabel; }
    ui::Label *phoneLabel() const { return m_phoneLabel; }
    ui::Label *activityLabel() const { return m_activityLabel; }
    ui::ImageView *tipView() const { return m_tipView; }
    ui::Button *refundButton() const { return m_refundButton; }
    ui::Button *keepButton() const { return m_keepButton; }

    // The height the content needs at that width.
    QSizeF sizeThatFits(const QSizeF &size) const override;

signals:
    // "退还押金" (refund) or "不退还", with the code and the record given last.
    void opreateHandle(bool refund, const QString &barCode, const KMCheckTicketResultModel &model);

protected:
    void layoutSubviews() override;

private:
    struct Row
    {
        ui::Label *caption;
        ui::Label *value;
    };

    void setupViews();
    Row addRow(const QString &caption);
    void refundClicked();
    void confuseClicked();
    // Lays everything out for the width and returns the content height.
    qreal layoutForWidth(qreal width, bool apply) const;

    KMCheckTicketResultModel m_ticketModel;
    QString m_barCode;
    ui::Label *m_titleLabel = nullptr;
    QList<Row> m_rows;
    QList<ui::View *> m_separators;
    ui::Label *m_nameLabel = nullptr;
    ui::Label *m_ticketLabel = nullptr;
    ui::Label *m_phoneLabel = nullptr;
    ui::Label *m_activityLabel = nullptr;
    ui::ImageView *m_tipView = nullptr;
    ui::Button *m_refundButton = nullptr;
    ui::Button *m_keepButton = nullptr;
};
