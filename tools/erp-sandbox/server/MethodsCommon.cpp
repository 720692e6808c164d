/*
 * Helpers shared by the ERP method files. They page result rows, give the current time in seconds
 * and as text, and look up the current fair id, a fair, an owner or an account in the demo store.
 * The row look-ups give an empty object when no row matches.
 */
#include "ErpMethods.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace methods {

// current is the 1-based page number and rowCount is the page size. A bad page becomes 1, and a
// size outside 1..100 becomes fallbackSize. For example, current 2 with rowCount 30 over 70 rows
// returns rows 30 to 59.
QJsonArray pageOf(const QJsonArray &rows, const QString &current, const QString &rowCount,
                  int fallbackSize)
{
    bool pageOk = false, sizeOk = false;
    const qint64 page = current.toLongLong(&pageOk);
    const qint64 size = rowCount.toLongLong(&sizeOk);
    const qint64 first = pageOk && page >= 1 ? page : 1;
    const qint64 count = sizeOk && size >= 1 && size <= 100 ? size : fallbackSize;
    QJsonArray result;
    // Such a page lies past the end whatever its size; leaving it here keeps
    // the products below within 64 bits for any page number a client sends.
    if (first > rows.size())
        return result;
    for (qint64 i = (first - 1) * count; i < rows.size() && i < first * count; ++i)
        result.append(rows.at(i));
    return result;
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString currentFairId(const DemoStore &store)
{
    return jsonText(store.object(u"app"_s).value(u"current_fair_id"_s));
}

QJsonObject fairById(const DemoStore &store, const QString &id)
{
    return store.find(u"fairs"_s, u"id"_s, id).value_or(QJsonObject());
}

QJsonObject ownerById(const DemoStore &store, const QString &contactsId)
{
    return store.find(u"owners"_s, u"contacts_id"_s, contactsId).value_or(QJsonObject());
}

QJsonObject accountByUserId(const DemoStore &store, const QString &userId)
{
    return store.find(u"accounts"_s, u"user_id"_s, userId).value_or(QJsonObject());
}

} // namespace methods
