#pragma once

#include "KMCustomerModels.h"

#include "Button.h"
#include "Label.h"
#include "TableView.h"

// A row of the owners not attending: name, full mobile number and ticket on
// the upper line, the address under them, and a round call button.
class KMUnAttendCell : public ui::TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("kKMUnAttendCellIdentifier");

    KMUnAttendCell();

    void configForCustomer(const KMCustomerModel &customer);

    ui::Label *nameLabel() const { return m_nameLabel; }
    ui::Label *phoneLabel() const { return m_phoneLabel; }
    ui::Label *ticketLabel() const { return m_ticketLabel; }
    ui::Label *addressLabel() const { return m_addressLabel; }
    ui::Button *callButton() const { return m_callButton; }

signals:
    // The call button was tapped: the owner the row was last configured for.
    void phonecallHandle(const KMCustomerModel &customer);

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_nameLabel;
    ui::Label *m_phoneLabel;
    ui::Label *m_ticketLabel;
    ui::Label *m_addressLabel;
    ui::Button *m_callButton;
    KMCustomerModel m_customer;
};
