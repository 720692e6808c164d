#include "KMCustomerEditVC.h"

KMCustomerEditVC::KMCustomerEditVC(QObject *parent) : ui::ViewController(parent)
{}

void KMCustomerEditVC::viewDidLoad()
{
    setTitle(QStringLiteral("业主信息维护"));
    view()->setBackgroundColor(Qt::white);
}
