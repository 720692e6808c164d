#include "KMDataVisitController.h"

KMDataVisitController::KMDataVisitController(QObject *parent) : ui::ViewController(parent)
{}

void KMDataVisitController::viewDidLoad()
{
    setTitle(QStringLiteral("数据回访"));
    view()->setBackgroundColor(Qt::white);
}
