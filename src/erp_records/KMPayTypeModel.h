#pragma once

#include <QList>
#include <QString>

// The pay type of a new owner's ticket: `name` is shown, `mId` is sent as
// "pay_state".
struct KMPayTypeModel
{
    QString name;
    QString mId;

    static KMPayTypeModel factoryPayType(const QString &name, const QString &mId)
    {
        return {name, mId};
    }
    // The four types the new-owner form offers, in order.
    static QList<KMPayTypeModel> allPayTypes();
};
