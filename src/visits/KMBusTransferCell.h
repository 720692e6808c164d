#pragma once

#include "KMVisitModels.h"

#include "Button.h"
#include "Label.h"
#include "TableView.h"

// One owner on the bus list: a card with the name, whether the owner has
// arrived and, until then, a call button; under it the ticket, the phone,
// the owner number and the sign-up time. The row sizes itself to its labels.
class KMBusTransferCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("KMBusTransferCell");

    KMBusTransferCell();

    ui::View *cardView() const { return m_cardView; }
    ui::Label *nameLabel() const { return m_nameLabel; }
    ui::Label *statusLabel() const { return m_statusLabel; }
    ui::Button *callBtn() const { return m_callBtn; }
    ui::Label *ticketLabel() const { return m_ticketLabel; }
    ui::Label *phoneLabel() const { return m_phoneLabel; }
    ui::Label *customerLabel() const { return m_customerLabel; }
    ui::Label *timeLabel() const { return m_timeLabel; }

    void configForCustomer(const KMBusCustomer &customer);

    QSizeF sizeThatFits(const QSizeF &size) const override;

signals:
    // The call button was tapped: the owner the row was last configured for.
    void callHandle(const KMBusCustomer &customer);

protected:
    void layoutSubviews() override;

private:
    ui::View *m_cardView = nullptr;
    ui::Label *m_nameLabel = nullptr;
    ui::Label *m_statusLabel = nullptr;
    ui::Button *m_callBtn = nullptr;
    ui::Label *m_ticketLabel = nullptr;
    ui::Label *m_phoneLabel = nullptr;
    ui::Label *m_customerLabel = nullptr;
    ui::Label *m_timeLabel = nullptr;
    KMBusCustomer m_customer;
};
