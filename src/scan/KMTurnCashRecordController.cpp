#include "KMTurnCashRecordController.h"

KMTurnCashRecordController::KMTurnCashRecordController(QObject *parent) : ui::ViewController(parent)
{}

void KMTurnCashRecordController::viewDidLoad()
{
    setTitle(QStringLiteral("转现列表"));
    view()->setBackgroundColor(Qt::white);
}
