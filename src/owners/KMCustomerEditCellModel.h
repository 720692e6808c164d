#pragma once

#include <QString>

#include <memory>

// One row of the owner record form. The record form fills and reads it; other
// views only carry it back to that form.
class KMCustomerEditCellModel
{
public:
    QString titleS;
    QString contentS;
    QString subContentS;
    QString mId;
    bool state = false;
    quint64 cellType = 0;
    quint64 editType = 0;
    qint64 maxCount = 0;
};

using KMCustomerEditCellModelPtr = std::shared_ptr<KMCustomerEditCellModel>;
