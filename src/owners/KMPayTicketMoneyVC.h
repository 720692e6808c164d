#pragma once

#include "ViewController.h"

#include <QString>

// Collects the deposit of an outreach ticket that has just been registered.
// The registration sets the four ticket values before pushing it.
class KMPayTicketMoneyVC : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMPayTicketMoneyVC(QObject *parent = nullptr);

    QString ticket_num() const { return m_ticket_num; }
    void setTicket_num(const QString &value) { m_ticket_num = value; }
    QString ticket_id() const { return m_ticket_id; }
    void setTicket_id(const QString &value) { m_ticket_id = value; }
    QString fair_id() const { return m_fair_id; }
    void setFair_id(const QString &value) { m_fair_id = value; }
    QString ticket_price() const { return m_ticket_price; }
    void setTicket_price(const QString &value) { m_ticket_price = value; }

protected:
    void viewDidLoad() override;

private:
    QString m_ticket_num;
    QString m_ticket_id;
    QString m_fair_id;
    QString m_ticket_price;
};
