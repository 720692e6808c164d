#pragma once

#include "ViewController.h"

// The follow-up visits of an expo. Opened by the main menu.
class KMDataVisitController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMDataVisitController(QObject *parent = nullptr);

protected:
    void viewDidLoad() override;
};
