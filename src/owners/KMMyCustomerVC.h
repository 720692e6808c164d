#pragma once

#include "ViewController.h"

// The staff member's owners and their tickets. Opened by the main menu and settings.
class KMMyCustomerVC : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMMyCustomerVC(QObject *parent = nullptr);

protected:
    void viewDidLoad() override;
};
