#include "KMLocationChooseVC.h"

KMLocationChooseVC::KMLocationChooseVC(QObject *parent) : ui::ViewController(parent)
{}

void KMLocationChooseVC::viewDidLoad()
{
    setTitle(QString());
    view()->setBackgroundColor(Qt::white);
}
