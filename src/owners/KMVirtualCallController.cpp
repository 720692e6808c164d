#include "KMVirtualCallController.h"

KMVirtualCallController::KMVirtualCallController(QObject *parent) : ui::ViewController(parent)
{}

void KMVirtualCallController::viewDidLoad()
{
    setTitle(QStringLiteral("虚拟拨号"));
    view()->setBackgroundColor(Qt::white);
}
