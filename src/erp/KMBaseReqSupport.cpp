/*
 * Builds the parameter maps for ERP calls and turns each answer body into one Answer. judge()
 * wraps KMBaseParser and reports a session end to the app once per session id, remembered in
 * g_endedSid until forgetEndedSession() clears it. postTo() ties a KMReplyReceiver to the calling
 * context and routes every answer or transport failure one of two ways: to the caller's handlers
 * while the receiver lives, otherwise to the change's aftermath, and only if the ERP session is
 * still the one the request was sent in. Reads are watched so they stop with their receiver;
 * changes are never watched and always finish.
 */
#include "KMBaseReqSupport.h"

#include "IDConstStrings.h"
#include "IDNetWorking.h"
#include "KMChangeOutcome.h"
#include "KMErpState.h"
#include "KMInterface.h"
#include "KMReplyReceiver.h"
#include "KMRequestContext.h"
#include "KMUser.h"

#include <QNetworkReply>

namespace kmreq {

namespace {

// The session whose end was already reported.
QString g_endedSid;

// An empty sid never matches, so it is always reported. The sid is recorded even when there is no
// delegate to tell. Codes 1011 and 1012 get the fixed signature-error text instead of the server's
// message.
void tellAppSessionEnded(qint64 code, const QString &msg, const QString &sid)
{
    if (!sid.isEmpty() && sid == g_endedSid)
        return;
    g_endedSid = sid;
    KMAppDelegate *delegate = kemoDelegate();
    if (!delegate)
        return;
    const bool signature = code == 1011 || code == 1012;
    delegate->showSessionEndAlert(signature ? QStringLiteral("签名错误，请重新登录") : msg);
    delegate->setupLoginViewController();
}

// A null QVariant, or a QString variant holding a null string, counts as null; an empty but
// non-null string is kept and sent empty.
bool isNullValue(const QVariant &value)
{
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull());
}

} // namespace

void put(QVariantMap &params, const QString &key, const QString &value)
{
    if (!value.isNull())
        params.insert(key, value);
}

QVariantMap withMethod(const QString &api)
{
    return {{QStringLiteral("method"), api}};
}

// The caller's own "method", if it has one, is copied like any other key.
QVariantMap callerKeysOnly(const QVariantMap &caller)
{
    QVariantMap params;
    for (auto it = caller.cbegin(); it != caller.cend(); ++it) {
        if (!isNullValue(it.value()))
            params.insert(it.key(), it.value());
    }
    return params;
}

// insert() overwrites, so `api` replaces any "method" the caller gave.
QVariantMap callerKeysThenMethod(const QVariantMap &caller, const QString &api)
{
    QVariantMap params = callerKeysOnly(caller);
    params.insert(QStringLiteral("method"), api);
    return params;
}

// Inserting a whole map replaces shared keys with the caller's values, so a caller's "method"
// replaces `api` here.
QVariantMap methodThenCallerKeys(const QString &api, const QVariantMap &caller)
{
    QVariantMap params = withMethod(api);
    params.insert(callerKeysOnly(caller));
    return params;
}

QJsonValue data(const QJsonObject &json)
{
    return json.value(QLatin1String("data"));
}

QJsonValue dataAt(const QJsonObject &json, const char *key)
{
    return data(json).toObject().value(QLatin1String(key));
}

// The parser calls its block exactly once before returning, so `answer` is filled by the time it
// is read. Its defaults (refused, code -1) hold only if that ever failed to happen.
Answer judge(const QByteArray &body, const QString &sid)
{
    Answer answer;
    KMBaseParser::parserUtilityWithData(
        body, [&answer](uint state, qint64 code, const QJsonObject &json, const QString &msg) {
            answer = {state, code, json, msg};
        });
    if (answer.state == KMParserStateSessionEnded)
        tellAppSessionEnded(answer.code, answer.message, sid);
    return answer;
}

void forgetEndedSession()
{
    g_endedSid.clear();
}

Effect Effect::changes(Aftermath aftermath)
{
    return Effect(true, std::move(aftermath));
}

void Effect::afterScreen(const Answer &answer, const QString &change) const
{
    if (m_aftermath)
        m_aftermath(answer, change);
}

// Only a refusal is told. Transport failures reach here as refusals, built in postTo(). Successes
// and session ends say nothing.
void Effect::tellFailure(const Answer &answer, const QString &change)
{
    if (answer.state == KMParserStateRefused)
        tellFailureOnWindow(change, answer.message);
}

QNetworkReply *postTo(const QString &url, const QVariantMap &params, QObject *context,
                      const Effect &effect, AnswerHandler answer, FailureHandler failed,
                      bool reportSessionEnd)
{
    Q_ASSERT(context);
    const KMReplyReceiver receiver(context);
    KMRequestContext request = KMRequestContext::erp(url);
    // Marks the request as a read unless it is a change.
    request.read = !effect.isChange();
    // What a change's answer does once its receiver has gone, within the
    // session it was sent in.
    auto afterScreen = [effect, change = effect.isChange() ? changeName(url, params) : QString(),
                        session = erpSession()](const Answer &judged) {
        // The session is captured when the request is sent and compared when the answer comes, so
        // a sign-out in between silences the aftermath.
        if (effect.isChange() && session == erpSession())
            effect.afterScreen(judged, change);
    };
    QNetworkReply *reply = IDNetWorking::postWithUrl(
        request, false, params,
        [answer, receiver, afterScreen, reportSessionEnd, sid = request.sid](const QByteArray &body,
                                                                             const QString &) {
            // Judging comes before the receiver check, so a session end is reported to the app
            // even when the screen that asked is gone.
            const Answer judged = judge(body, sid);
            const bool lives = receiver.take();
            // A session end that the caller did not ask for reaches neither its handler nor the
            // aftermath; judge() has already told the app.
            if (judged.state == KMParserStateSessionEnded && !reportSessionEnd)
                return;
            if (lives)
                answer(judged);
            else
                afterScreen(judged);
        },
        [failed, receiver, afterScreen](const IDNetWorkingError &error) {
            // Every error kind except InvalidParameter is shown as a timeout.
            const QString message = error.kind == IDNetWorkingError::InvalidParameter
                                        ? IDConstStringIllegalParameter
                                        : IDConstStringRequestTimeout;
            if (receiver.take())
                failed(message);
            else
                afterScreen({KMParserStateRefused, -1, {}, message});
        });
    // Only a read stops with its receiver.
    if (!effect.isChange())
        receiver.watch(reply);
    return reply;
}

QNetworkReply *post(const QVariantMap &params, QObject *context, const Effect &effect,
                    AnswerHandler answer, FailureHandler failed)
{
    return postTo(KMInterface::sharedInterface().commonDomain(), params, context, effect,
                  std::move(answer), std::move(failed));
}

QNetworkReply *commandRequest(const QVariantMap &params, QObject *context,
                              KMFinishRequestBlock finish)
{
    // The answer's JSON is ignored; only success or failure and the message reach `finish`.
    // Effect::changes() with no argument uses tellFailure as the aftermath.
    return request<KMNoValue>(params, context, Effect::changes(), std::move(finish),
                              [](const QJsonObject &) { return KMNoValue{}; });
}

} // namespace kmreq
