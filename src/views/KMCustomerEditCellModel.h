#pragma once

#include <QString>

#include <memory>

class KMCustomerEditCellModel;
using KMCustomerEditCellModelPtr = std::shared_ptr<KMCustomerEditCellModel>;

// One row of the owner record form. The record form fills and reads it; other
// views only carry it back to that form.
class KMCustomerEditCellModel
{
public:
    // cellType: 0 one line, 1 two lines, 3 progress. editType: which row it
    // is, the form's dispatch key.
    static KMCustomerEditCellModelPtr factoryCellModel(const QString &titleS,
                                                       const QString &contentS,
                                                       const QString &subContentS, quint64 cellType,
                                                       quint64 editType);

    QString titleS;
    QString contentS;
    QString subContentS;
    QString mId;
    bool state = false;
    quint64 cellType = 0;
    quint64 editType = 0;
    // Length limit of the edit box in characters; 0: none.
    qint64 maxCount = 0;
};
