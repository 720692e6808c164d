/*
 * Lists the fixed pay types in the order the form shows them. Each one pairs a display name with
 * its "pay_state" code, from "0" to "3".
 */
#include "KMPayTypeModel.h"

QList<KMPayTypeModel> KMPayTypeModel::allPayTypes()
{
    return {
        factoryPayType(QStringLiteral("未支付"), QStringLiteral("0")),
        factoryPayType(QStringLiteral("官网在线支付"), QStringLiteral("1")),
        factoryPayType(QStringLiteral("线下红包转帐支付"), QStringLiteral("2")),
        factoryPayType(QStringLiteral("换票"), QStringLiteral("3")),
    };
}
