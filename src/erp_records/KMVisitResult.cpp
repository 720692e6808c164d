/*
 * Builds the request keys of one follow-up result. The texts go through kmPutTexts, while the
 * numbers and the SMS flag go as decimal text. The come time, head count, way and bus line are
 * added only when the owner attends.
 */
#include "KMVisitResult.h"

#include "KMRecordValues.h"

QVariantMap KMVisitResult::params() const
{
    using R = KMVisitResult;
    static const KMTextField<R> keys[] = {
        {"fair_id", &R::fairId},
        {"id", &R::infoId},
        {"note", &R::note},
    };
    QVariantMap params;
    kmPutTexts(params, *this, keys);
    params.insert(QStringLiteral("visit_num"), QString::number(visitNum));
    params.insert(QStringLiteral("is_sms"), isSms ? QStringLiteral("1") : QStringLiteral("0"));
    params.insert(QStringLiteral("state"), QString::number(int(state)));
    if (state == State::Attends) {
        if (!comeTime.isNull())
            params.insert(QStringLiteral("come_time"), comeTime);
        if (renNum > 0)
            params.insert(QStringLiteral("ren_num"), QString::number(renNum));
        if (way != Way::None)
            params.insert(QStringLiteral("way"), QString::number(int(way)));
        if (way == Way::Bus && !pickCarId.isEmpty())
            params.insert(QStringLiteral("pick_car_id"), pickCarId);
    }
    // With state NotSure and reason 2 the map holds "state" "3" and "reason" "2", and no
    // attendance keys even if they are set.
    if (state == State::NotSure && reason > 0)
        params.insert(QStringLiteral("reason"), QString::number(reason));
    return params;
}
