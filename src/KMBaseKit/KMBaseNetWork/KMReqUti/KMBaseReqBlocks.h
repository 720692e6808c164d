#pragma once

#include "KMCheckTicketModels.h"
#include "KMPoiInfo.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Completion call-backs of the request catalogue. The first argument is
// always the success flag (true only for the answer code "0"); the message is
// the server's `msg` on refusal and IDConstStringRequestTimeout on a transport
// failure. Each completion is called at most once, on the main thread.
using KMFinishRequestBlock = std::function<void(bool ok, const QString &msg)>;
template <class T>
using KMFinishResultBlock = std::function<void(bool ok, const T &result, const QString &msg)>;
template <class T>
using KMFinishMsgResultBlock = std::function<void(bool ok, const QString &msg, const T &result)>;
template <class A, class B>
using KMFinishPairBlock =
    std::function<void(bool ok, const A &first, const B &second, const QString &msg)>;
using KMFinishTripleBlock = std::function<void(bool ok, const QString &first,
                                               const QString &second, const QString &third,
                                               const QString &msg)>;
using KMFinishFlagBlock = std::function<void(bool ok, bool flag, const QString &msg)>;
// The gate checks: the answer code on refusal, -1 on a transport failure. A
// result comes with code 0 and with code 97 (a deposit refund is pending).
using KMFinishCodeBlock =
    std::function<void(bool ok, qint64 code, const std::optional<KMCheckTicketResultModel> &result,
                       const QString &msg)>;
// The member look-up: state -1 whenever it is not known.
using KMFinishMemberBlock =
    std::function<void(bool ok, qint64 code, qint64 state, const QString &msg)>;
template <class T>
using KMFinishPageBlock = std::function<void(bool ok, int pageTotal, int pageSize,
                                             const QList<T> &list, const QString &msg)>;
// The owner form's option lists; `progress` holds one-entry objects {code: name}.
using KMFinishPublicConfigBlock = std::function<void(
    bool ok, const QString &msg, const QJsonArray &ageGroup, const QJsonArray &houseTerm,
    const QJsonArray &progress, const QJsonArray &urgent, const QJsonArray &sex)>;
// The reverse geocoding look-up.
using KMFinishPoiBlock = std::function<void(bool ok, const QList<KMPoiInfo> &places,
                                            const std::optional<KMPoiInfo> &current,
                                            const QString &city, const QString &msg)>;
