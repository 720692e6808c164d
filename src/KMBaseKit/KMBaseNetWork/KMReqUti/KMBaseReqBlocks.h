#pragma once

#include <QString>

#include <functional>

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
