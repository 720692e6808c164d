#pragma once

#include "KMBaseParser.h"
#include "KMReply.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <functional>

class QNetworkReply;
class QObject;

// Shared by the request groups: how parameters are built and how one answer
// becomes one reply.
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

// One judged answer.
struct Answer
{
    uint state = KMParserStateRefused;
    qint64 code = -1;
    QJsonObject json;
    QString message;
};
using AnswerHandler = std::function<void(const Answer &answer)>;
using FailureHandler = std::function<void(const QString &msg)>;

// The shape every ERP call shares: post, judge the answer, report. Both
// handlers run only while `context` lives, and its going aborts the request
// (KMReplyReceiver). `answer` gets the judged answer
// (a session end only with `reportSessionEnd`); `failed` gets the message of
// a transport failure or a local refusal.
QNetworkReply *postTo(const QString &url, const QVariantMap &params, QObject *context,
                      AnswerHandler answer, FailureHandler failed, bool reportSessionEnd = false);
// The same to the common endpoint.
QNetworkReply *post(const QVariantMap &params, QObject *context, AnswerHandler answer,
                    FailureHandler failed);

// Judges one answer body of a request sent under `sid`. A session end is
// reported to the app (alert, then back to sign-in) once per session: the
// answers of requests that were in flight together end it only once.
Answer judge(const QByteArray &body, const QString &sid);
// Forgets which session already ended.
void forgetEndedSession();

template <class T> KMReply<T> failure(const QString &msg, qint64 code, T empty)
{
    return {false, code, msg, std::move(empty)};
}

// The usual shape: `read` builds the value of a success from the whole
// answer; refusals and failures give `empty`.
template <class T>
QNetworkReply *request(const QVariantMap &params, QObject *context, KMFinishResultBlock<T> finish,
                       std::function<T(const QJsonObject &json)> read, T empty = T{})
{
    return post(
        params, context,
        [finish, read, empty](const Answer &a) {
            if (a.state == KMParserStateSuccess)
                finish({true, a.code, a.message, read(a.json)});
            else
                finish(failure(a.message, a.code, empty));
        },
        [finish, empty](const QString &msg) { finish(failure(msg, -1, empty)); });
}

QNetworkReply *commandRequest(const QVariantMap &params, QObject *context,
                              KMFinishRequestBlock finish);

} // namespace kmreq
