#include "KMAssignOtherController.h"

KMAssignOtherController::KMAssignOtherController(const QString &fairId, QObject *parent)
    : ui::ViewController(parent), m_fairId(fairId)
{}

void KMAssignOtherController::viewDidLoad()
{
    setTitle(QStringLiteral("分配其他人"));
    view()->setBackgroundColor(Qt::white);
}
