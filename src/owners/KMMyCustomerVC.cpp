#include "KMMyCustomerVC.h"

KMMyCustomerVC::KMMyCustomerVC(QObject *parent) : ui::ViewController(parent)
{}

void KMMyCustomerVC::viewDidLoad()
{
    setTitle(QStringLiteral("我的业主管理"));
    view()->setBackgroundColor(Qt::white);
}
