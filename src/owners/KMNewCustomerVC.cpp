#include "KMNewCustomerVC.h"

KMNewCustomerVC::KMNewCustomerVC(QObject *parent) : ui::ViewController(parent)
{}

void KMNewCustomerVC::viewDidLoad()
{
    setTitle(QStringLiteral("新增外推票"));
    view()->setBackgroundColor(Qt::white);
}
