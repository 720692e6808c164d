#include "KMGardenSearchVC.h"

KMGardenSearchVC::KMGardenSearchVC(QObject *parent) : ui::ViewController(parent)
{}

void KMGardenSearchVC::viewDidLoad()
{
    setTitle(QStringLiteral("交房小区"));
    view()->setBackgroundColor(Qt::white);
}
