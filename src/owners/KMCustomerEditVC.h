#pragma once

#include "ViewController.h"

#include <QString>

// The record of one home owner, corrected row by row.
class KMCustomerEditVC : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMCustomerEditVC(QObject *parent = nullptr);

    // The owner's "contacts_id"; set before the push.
    QString customer_id() const { return m_customer_id; }
    void setCustomer_id(const QString &id) { m_customer_id = id; }

protected:
    void viewDidLoad() override;

private:
    QString m_customer_id;
};
