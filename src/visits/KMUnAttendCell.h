#pragma once

#include "KMCustomerModels.h"

#include "Button.h"
#include "Label.h"
#include "TableView.h"

#include <functional>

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

    // Set anew by the list each time the row is configured.
    std::function<void()> phonecallHandle;

protected:
    void layoutSubviews() override;

private:
    ui::Label *m_nameLabel;
    ui::Label *m_phoneLabel;
    ui::Label *m_ticketLabel;
    ui::Label *m_addressLabel;
    ui::Button *m_callButton;
};
