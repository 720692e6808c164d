#include "KMVisitWinDataController.h"

KMVisitWinDataController::KMVisitWinDataController(const KMWinInfo &winInfo, QObject *parent)
    : ui::ViewController(parent), m_winInfo(winInfo)
{}

void KMVisitWinDataController::viewDidLoad()
{
    setTitle(QStringLiteral("回访中奖数据"));
    view()->setBackgroundColor(Qt::white);
}
