#pragma once

#include "ViewController.h"

#include <QString>

// The colleagues admitted to follow up the staff member's owners of one expo.
class KMAssignOtherController : public ui::ViewController
{
    Q_OBJECT
public:
    explicit KMAssignOtherController(const QString &fairId, QObject *parent = nullptr);

    QString fairId() const { return m_fairId; }

protected:
    void viewDidLoad() override;

private:
    QString m_fairId;
};
