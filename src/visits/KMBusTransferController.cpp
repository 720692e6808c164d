#include "KMBusTransferController.h"

KMBusTransferController::KMBusTransferController(QObject *parent) : ui::ViewController(parent)
{}

void KMBusTransferController::viewDidLoad()
{
    setTitle(QStringLiteral("我的业主管理"));
    view()->setBackgroundColor(Qt::white);
}
