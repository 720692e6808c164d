/*
 * Builds input-row models by value. The short factory sets the placeholder, text, action-button
 * flag and pictures and the button's operation; every other field keeps its class default. The
 * long factory adds the right button's flag and pictures.
 */
#include "KMCustomerInputModel.h"

KMCustomerInputModel
KMCustomerInputModel::factoryCustomerInputModel(const QString &placeholderS, const QString &text,
                                                bool isExistActBtn, const QString &actNormalImageS,
                                                const QString &actHighImageS, KMRowAction methodS)
{
    KMCustomerInputModel row;
    row.m_placeholderS = placeholderS;
    row.m_text = text;
    row.m_isExistActBtn = isExistActBtn;
    row.m_actNormalImageS = actNormalImageS;
    row.m_actHighImageS = actHighImageS;
    row.m_methodS = methodS;
    return row;
}

KMCustomerInputModel KMCustomerInputModel::factoryCustomerInputModel(
    const QString &placeholderS, const QString &text, bool isExistActBtn,
    const QString &actNormalImageS, const QString &actHighImageS, KMRowAction methodS,
    bool isExistRightBtn, const QString &rightBtnNormalImageS, const QString &rightBtnHighImageS)
{
    // Delegating keeps the shared fields set in one place.
    KMCustomerInputModel row = factoryCustomerInputModel(placeholderS, text, isExistActBtn,
                                                         actNormalImageS, actHighImageS, methodS);
    row.m_isExistRightBtn = isExistRightBtn;
    row.m_rightBtnNormalImageS = rightBtnNormalImageS;
    row.m_rightBtnHighImageS = rightBtnHighImageS;
    return row;
}
