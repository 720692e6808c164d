#pragma once

#include "ViewController.h"

// Calls an owner through a virtual number. Opened by the main screen.
class KMVirtualCallController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMVirtualCallController(QObject *parent = nullptr);

protected:
    void viewDidLoad() override;
};
