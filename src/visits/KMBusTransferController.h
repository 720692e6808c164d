#pragma once

#include "ViewController.h"

// The owners to pick up by bus (its bar reads like the owner list). Opened by the main menu.
class KMBusTransferController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMBusTransferController(QObject *parent = nullptr);

protected:
    void viewDidLoad() override;
};
