#include "KMCodeScanController.h"

KMCodeScanController::KMCodeScanController(QObject *parent) : ui::ViewController(parent)
{}

void KMCodeScanController::viewDidLoad()
{
    setTitle(m_topBarTitle);
    view()->setBackgroundColor(Qt::black);
}
