#pragma once

#include <QString>
#include <QVariantMap>

// The result of a call to a prize winner
// ("sorvan.erp.appvisit.set_fair_order_win_user_new"). A null text leaves its
// key out; an empty one is sent empty.
struct KMWinVisitResult
{
    QString fairId;     // "fair_id"
    QString infoId;     // "id"
    QString winId;      // "win_id"
    QString visitNote;  // "visit_note"
    bool isSms = true;  // "is_sms": "1" the server texts the winner, "0" it does not
    QString visitState; // "visit_state": "1" unreachable, "2" will collect, "3" will not go

    // The request's keys, "method" left to the request.
    QVariantMap params() const;
};
