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

// What an operation does at the ERP, and so what leaving the screen that
// asked does to it. A read is stopped when its receiver goes: nothing of its
// answer is wanted any more. A change runs to its end whatever happens to its
// screen, since stopping it would only stop the app from hearing what the ERP
// did (and, before a connection is open, stop a change the staff member
// confirmed). When the answer of a change finds its receiver gone, it goes to
// the change's aftermath instead: by default a refusal or failure is told
// wherever the staff member now is, by the change's name (KMChangeOutcome.h),
// and a change that went through says nothing. Once the session the change
// was sent in has ended (a sign-out, the ERP ending it), its aftermath never
// runs: the staff member is on the sign-in screen, where it would read as the
// sign-in's own outcome.
// A change sent under platform::appRequestReceiver() leaves its whole outcome
// to its caller: that receiver outlives every screen, so the answer always
// reaches the caller, which says itself what a screen that has gone tells
// (platform::whileAlive() with kmreq::failureOnWindow()). It goes only when
// the session ends, and with it everything the caller would have told.
class Effect
{
public:
    // `change` is the change's name, to tell a failure by (changeName()).
    using Aftermath = std::function<void(const Answer &answer, const QString &change)>;

    static Effect reads() { return Effect(false, {}); }
    static Effect changes(Aftermath aftermath = tellFailure);

    bool isChange() const { return m_change; }
    void afterScreen(const Answer &answer, const QString &change) const;

    // The default aftermath: a refusal's message, or the failure's, as an
    // error on the window, named by the change (tellFailureOnWindow()).
    static void tellFailure(const Answer &answer, const QString &change);
    // Says nothing: a change the staff member never asked for.
    static void tellNothing(const Answer &, const QString &) {}

private:
    Effect(bool change, Aftermath aftermath) : m_change(change), m_aftermath(std::move(aftermath))
    {}

    bool m_change;
    Aftermath m_aftermath;
};

// The shape every ERP call shares: post, judge the answer, report. Both
// handlers run only while `context` lives; its going stops a read and leaves
// a change to its aftermath (Effect). `answer` gets the judged answer
// (a session end only with `reportSessionEnd`); `failed` gets the message of
// a transport failure or a local refusal.
QNetworkReply *postTo(const QString &url, const QVariantMap &params, QObject *context,
                      const Effect &effect, AnswerHandler answer, FailureHandler failed,
                      bool reportSessionEnd = false);
// The same to the common endpoint.
QNetworkReply *post(const QVariantMap &params, QObject *context, const Effect &effect,
                    AnswerHandler answer, FailureHandler failed);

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
QNetworkReply *request(const QVariantMap &params, QObject *context, const Effect &effect,
                       KMFinishResultBlock<T> finish,
                       std::function<T(const QJsonObject &json)> read, T empty = T{})
{
    return post(
        params, context, effect,
        [finish, read, empty](const Answer &a) {
            if (a.state == KMParserStateSuccess)
                finish({true, a.code, a.message, read(a.json)});
            else
                finish(failure(a.message, a.code, empty));
        },
        [finish, empty](const QString &msg) { finish(failure(msg, -1, empty)); });
}

// A change whose answer carries nothing but its outcome.
QNetworkReply *commandRequest(const QVariantMap &params, QObject *context,
                              KMFinishRequestBlock finish);

} // namespace kmreq
