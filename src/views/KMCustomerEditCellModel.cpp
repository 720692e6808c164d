/*
 * Makes a shared owner-form row model from its texts and two type codes. mId, state and maxCount
 * keep their defaults: empty, false and 0 (no limit).
 */
#include "KMCustomerEditCellModel.h"

KMCustomerEditCellModelPtr KMCustomerEditCellModel::factoryCellModel(const QString &titleS,
                                                                     const QString &contentS,
                                                                     const QString &subContentS,
                                                                     quint64 cellType,
                                                                     quint64 editType)
{
    auto model = std::make_shared<KMCustomerEditCellModel>();
    model->titleS = titleS;
    model->contentS = contentS;
    model->subContentS = subContentS;
    model->cellType = cellType;
    model->editType = editType;
    return model;
}
