#pragma once

#include <QString>
#include <QVariantMap>

// The result of one follow-up call ("sorvan.erp.appvisit.add"). A null text
// leaves its key out; an empty one is sent empty.
struct KMVisitResult
{
    // "state"
    enum class State { Refused = 1, Attends = 2, NotSure = 3 };
    // "way": how an attending owner comes; None sends no way.
    enum class Way { None = 0, Bus = 5, OnTheirOwn = 6 };

    QString fairId;      // "fair_id"
    QString infoId;      // "id"
    qint64 visitNum = 0; // "visit_num"
    bool isSms = true;   // "is_sms": "1" the server texts the owner, "0" it does not
    State state = State::Attends;
    QString note; // "note"

    // Sent for State::Attends only.
    QString comeTime; // "come_time": the chosen day of the expo
    int renNum = 0;   // "ren_num": how many come, 5 for five or more; 0 sends none
    Way way = Way::None;
    QString pickCarId; // "pick_car_id": the bus line, with Way::Bus; empty sends none

    // Sent for State::NotSure only: "reason", 1 no answer, 2 switched off,
    // 3 call refused, 4 hung up, 5 other; 0 sends none.
    int reason = 0;

    // The request's keys, "method" left to the request.
    QVariantMap params() const;
};
