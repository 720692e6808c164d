#pragma once

#include "ViewController.h"

// The tickets whose deposit was turned into cash, per expo. Opened by the main menu.
class KMTurnCashRecordController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMTurnCashRecordController(QObject *parent = nullptr);

protected:
    void viewDidLoad() override;
};
