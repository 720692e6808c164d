#include "KMVisitSurveyController.h"

KMVisitSurveyController::KMVisitSurveyController(const KMVisitItemInfo &visitInfo, bool isUnSure,
                                                 QObject *parent)
    : ui::ViewController(parent), m_visitInfo(visitInfo), m_isUnSure(isUnSure)
{}

void KMVisitSurveyController::viewDidLoad()
{
    setTitle(QStringLiteral("回访调查"));
    view()->setBackgroundColor(Qt::white);
}
