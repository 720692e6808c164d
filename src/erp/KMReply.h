#pragma once

#include "KMCheckTicketModels.h"
#include "KMPoiInfo.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// What every catalogue operation hands its receiver, once, on the main
// thread, and only while the receiver lives. A receiver that goes stops its
// reads still out; its changes run to their end, and what the staff member
// must know of them is then told by the catalogue (kmreq::Effect).
//
// `ok` is true only for the answer code "0". `code` is the answer's code for
// an answer that was judged (0 on success) and -1 for a transport failure or
// a request refused before it was sent. `message` is the server's `msg` on
// refusal and IDConstStringRequestTimeout on a transport failure. On failure
// `value` is the operation's empty value.
struct KMNoValue
{
};

template <class T = KMNoValue> struct KMReply
{
    bool ok = false;
    qint64 code = -1;
    QString message;
    T value{};
};

struct KMTextTriple
{
    QString first, second, third;
};

template <class T> struct KMPage
{
    int pageTotal = 0;
    int pageSize = 0;
    QList<T> list;
};

// The owner form's option lists; `progress` holds one-entry objects {code: name}.
struct KMPublicConfig
{
    QJsonArray ageGroup, houseTerm, progress, urgent, sex;
};

// The reverse geocoding look-up.
struct KMPoiAnswer
{
    QList<KMPoiInfo> places;
    std::optional<KMPoiInfo> current;
    QString city;
};

using KMFinishRequestBlock = std::function<void(const KMReply<> &reply)>;
template <class T> using KMFinishResultBlock = std::function<void(const KMReply<T> &reply)>;
// The operations whose message also matters on success.
template <class T> using KMFinishMsgResultBlock = KMFinishResultBlock<T>;
template <class A, class B> using KMFinishPairBlock = KMFinishResultBlock<std::pair<A, B>>;
using KMFinishTripleBlock = KMFinishResultBlock<KMTextTriple>;
using KMFinishFlagBlock = KMFinishResultBlock<bool>;
// The gate checks. A record comes with code 0 and with
// KMTicketsReviewCodeRefundPending.
using KMFinishCodeBlock = KMFinishResultBlock<std::optional<KMCheckTicketResultModel>>;
// The member look-up: the value is the member's state, -1 whenever it is not known.
using KMFinishMemberBlock = KMFinishResultBlock<qint64>;
template <class T> using KMFinishPageBlock = KMFinishResultBlock<KMPage<T>>;
using KMFinishPublicConfigBlock = KMFinishResultBlock<KMPublicConfig>;
using KMFinishPoiBlock = KMFinishResultBlock<KMPoiAnswer>;
