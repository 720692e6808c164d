#pragma once

#include "KMBaseReq.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <functional>

class QNetworkReply;

// Shared by the request groups: how parameters are built and how one answer
// becomes one completion.
namespace kmreq {

// A null text leaves its key out; an empty one is sent empty.
void put(QVariantMap &params, const QString &key, const QString &value);
// Only "method".
QVariantMap withMethod(const QString &api);
// The caller's keys (null values left out) with "method" set over them.
QVariantMap callerKeysThenMethod(const QVariantMap &caller, const QString &api);
// "method" first, then the caller's keys, which win.
QVariantMap methodThenCallerKeys(const QString &api, const QVariantMap &caller);
// The caller's dictionary as given, its own "method" included (null values left out).
QVariantMap callerKeysOnly(const QVariantMap &caller);

QJsonValue data(const QJsonObject &json);
QJsonValue dataAt(const QJsonObject &json, const char *key);

// Posts to the common endpoint. `answer` gets every judged answer but a
// session end; `failed` a transport failure or a local refusal.
QNetworkReply *post(const QVariantMap &params, KMBaseReq::AnswerHandler answer,
                    KMBaseReq::FailureHandler failed);

// The usual shapes: `read` builds the results of a success from the whole
// answer; refusals and failures give empty results.
template <class T>
QNetworkReply *resultRequest(const QVariantMap &params, KMFinishResultBlock<T> finish,
                             std::function<T(const QJsonObject &json)> read)
{
    return post(
        params,
        [finish, read](uint state, const QJsonObject &json, const QString &msg, qint64) {
            if (state == KMParserStateSuccess)
                finish(true, read(json), msg);
            else
                finish(false, T{}, msg);
        },
        [finish](const QString &msg) { finish(false, T{}, msg); });
}

template <class T>
QNetworkReply *msgResultRequest(const QVariantMap &params, KMFinishMsgResultBlock<T> finish,
                                std::function<T(const QJsonObject &json)> read)
{
    return post(
        params,
        [finish, read](uint state, const QJsonObject &json, const QString &msg, qint64) {
            if (state == KMParserStateSuccess)
                finish(true, msg, read(json));
            else
                finish(false, msg, T{});
        },
        [finish](const QString &msg) { finish(false, msg, T{}); });
}

template <class A, class B>
QNetworkReply *pairRequest(const QVariantMap &params, KMFinishPairBlock<A, B> finish,
                           std::function<std::pair<A, B>(const QJsonObject &json)> read)
{
    return post(
        params,
        [finish, read](uint state, const QJsonObject &json, const QString &msg, qint64) {
            if (state == KMParserStateSuccess) {
                const std::pair<A, B> results = read(json);
                finish(true, results.first, results.second, msg);
            } else {
                finish(false, A{}, B{}, msg);
            }
        },
        [finish](const QString &msg) { finish(false, A{}, B{}, msg); });
}

struct Triple
{
    QString first, second, third;
};
QNetworkReply *tripleRequest(const QVariantMap &params, KMFinishTripleBlock finish,
                             std::function<Triple(const QJsonObject &json)> read);
QNetworkReply *commandRequest(const QVariantMap &params, KMFinishRequestBlock finish);
// `flag` decides the flag of a success; failures report false.
QNetworkReply *flagRequest(const QVariantMap &params, KMFinishFlagBlock finish,
                           std::function<bool(const QJsonObject &json)> flag);

} // namespace kmreq
