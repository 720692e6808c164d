#pragma once

#include "KMCustomerModels.h"
#include "KMReply.h"

#include <QList>

#include <functional>
#include <optional>

class QObject;

// The account's archived expo lists. "ActivityList" keeps the expo request
// without limits (the new-owner form's); "LimitActivityList" the one with
// "get_all" "1" and "limit_num" "2" (the owner list's and the turn-to-cash
// records'). Every screen that asks for a list hands the answer here first,
// and one rule holds for all of them: a successful answer replaces the
// archive whole, an empty list included, whatever the screen then does with
// it or whether it is still shown; a failed answer leaves the archive alone.
class KMActivityArchive
{
public:
    // `limited` as the request was asked. nullopt when there is no archive
    // or it cannot be read.
    static std::optional<QList<KMActivityListModel>> stored(bool limited);
    static void keep(bool limited, const KMReply<QList<KMActivityListModel>> &reply);

    using Answer = KMReply<QList<KMActivityListModel>>;
    // Asks for the list and keeps the answer before anything else, whenever
    // it comes: the request is the app's, not the asking screen's. `show`
    // runs only while `screen`, the screen's request receiver, is still there.
    static void request(bool limited, QObject *screen, std::function<void(const Answer &)> show);
};
