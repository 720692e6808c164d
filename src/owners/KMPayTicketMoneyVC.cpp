#include "KMPayTicketMoneyVC.h"

KMPayTicketMoneyVC::KMPayTicketMoneyVC(QObject *parent) : ui::ViewController(parent)
{}

void KMPayTicketMoneyVC::viewDidLoad()
{
    setTitle(QStringLiteral("收取押金"));
    view()->setBackgroundColor(Qt::white);
}
