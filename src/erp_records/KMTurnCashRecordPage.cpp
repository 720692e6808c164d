/*
 * Reads one page of turn-to-cash records: the rows list and the refund total, both taken from the
 * data object.
 */
#include "KMTurnCashRecordPage.h"

#include "KMRecordValues.h"

#include <QJsonObject>

KMTurnCashRecordPage KMTurnCashRecordPage::fromJson(const QJsonValue &data)
{
    const QJsonObject object = data.toObject();
    KMTurnCashRecordPage page;
    page.rows = KMTurnCashRecordItem::listFromJson(object.value(QLatin1String("rows")));
    // A numeric total becomes its decimal text, so 150 gives "150". A missing total stays null.
    page.refundTotal = kmFieldText(object.value(QLatin1String("refund_total")));
    return page;
}
