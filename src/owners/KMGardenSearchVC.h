#pragma once

#include "KMCustomerModels.h"
#include "ViewController.h"

// Finds the community of an owner's handed-over house and hands it back to
// the record form.
class KMGardenSearchVC : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMGardenSearchVC(QObject *parent = nullptr);

signals:
    void didChooseGarden(const KMGardenModel &garden);

protected:
    void viewDidLoad() override;
};
