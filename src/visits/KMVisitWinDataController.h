#pragma once

#include "KMVisitModels.h"
#include "ViewController.h"

// Calls the prize winners of one expo one after another.
class KMVisitWinDataController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMVisitWinDataController(const KMWinInfo &winInfo, QObject *parent = nullptr);

    KMWinInfo winInfo() const { return m_winInfo; }

protected:
    void viewDidLoad() override;

private:
    KMWinInfo m_winInfo;
};
