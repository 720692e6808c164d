/*
 * Builds the prize-winner call's request keys: five texts through kmPutTexts, plus "is_sms", which
 * is always sent as "1" or "0".
 */
#include "KMWinVisitResult.h"

#include "KMRecordValues.h"

QVariantMap KMWinVisitResult::params() const
{
    using R = KMWinVisitResult;
    static const KMTextField<R> keys[] = {
        {"fair_id", &R::fairId},         {"id", &R::infoId},
        {"win_id", &R::winId},           {"visit_note", &R::visitNote},
        {"visit_state", &R::visitState},
    };
    QVariantMap params;
    kmPutTexts(params, *this, keys);
    params.insert(QStringLiteral("is_sms"), isSms ? QStringLiteral("1") : QStringLiteral("0"));
    return params;
}
