/*
 * Builds the parameter maps of ERP requests and sends them, turning each answer into one judged
 * Answer or one failure message. The builders start from "method" or from a caller's dictionary
 * with null values dropped. postTo reads the session id at send time and posts the map. The body
 * is then judged by KMBaseParser::parserUtilityWithData against that id, and the result reaches
 * `answer` only while `context` lives. Transport errors are reduced to one of two fixed messages
 * for `failed`. request and commandRequest layer success/refusal handling on top of post.
 */
#include "KMBaseReqSupport.h"

#include "IDConstStrings.h"
#include "IDNetWorking.h"
#include "KMInterface.h"
#include "KMUser.h"

#include <QNetworkReply>
#include <QPointer>

namespace kmreq {

namespace {

bool isNullValue(const QVariant &value)
{
    // In Qt 6, QVariant::isNull no longer looks inside the held value, so a variant holding a null
    // QString must be checked separately. An empty but non-null string is kept.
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

QVariantMap callerKeysOnly(const QVariantMap &caller)
{
    QVariantMap params;
    for (auto it = caller.cbegin(); it != caller.cend(); ++it) {
        if (!isNullValue(it.value()))
            params.insert(it.key(), it.value());
    }
    return params;
}

QVariantMap callerKeysThenMethod(const QVariantMap &caller, const QString &api)
{
    QVariantMap params = callerKeysOnly(caller);
    // Any "method" the caller passed is overwritten here by `api`.
    params.insert(QStringLiteral("method"), api);
    return params;
}

QVariantMap methodThenCallerKeys(const QString &api, const QVariantMap &caller)
{
    QVariantMap params = withMethod(api);
    // QVariantMap::insert(map) overwrites existing keys. For example, a caller map {"method": "x"}
    // sends method "x", not `api`.
    params.insert(callerKeysOnly(caller));
    return params;
}

QJsonValue data(const QJsonObject &json)
{
    return json.value(QLatin1String("data"));
}

QJsonValue dataAt(const QJsonObject &json, const char *key)
{
    // A missing "data", or one that is not an object, gives an empty object and so an undefined
    // value.
    return data(json).toObject().value(QLatin1String(key));
}

QNetworkReply *postTo(const QString &url, const QVariantMap &params, QObject *context,
                      AnswerHandler answer, FailureHandler failed, bool reportSessionEnd)
{
    Q_ASSERT(context);
    // The one guard of every completion: a receiver that is gone by the time
    // the answer comes gets nothing.
    const QPointer<QObject> receiver(context);
    // Captured at send time so the answer is judged against the session that sent it, even if the
    // user's session changes while the request is in flight.
    const QString sid = kemoUser()->sid();
    return IDNetWorking::postWithUrl(
        url, false, params,
        [answer, receiver, reportSessionEnd, sid](const QByteArray &body, const QString &) {
            KMBaseParser::parserUtilityWithData(
                body,
                [&](uint state, qint64 code, const QJsonObject &json, const QString &msg) {
                    // Session ends are dropped here unless asked for. post never asks, so calls
                    // made through post never see a session end in `answer`.
                    if (state == KMParserStateSessionEnded && !reportSessionEnd)
                        return;
                    if (receiver)
                        answer({state, code, json, msg});
                },
                sid);
        },
        [failed, receiver](const IDNetWorkingError &error) {
            if (!receiver)
                return;
            // Only an invalid-parameter error gets its own text. Every other transport error,
            // whatever its cause, reports the request-timeout text.
            failed(error.kind == IDNetWorkingError::InvalidParameter ? IDConstStringIllegalParameter
                                                                     : IDConstStringRequestTimeout);
        });
}

QNetworkReply *post(const QVariantMap &params, QObject *context, AnswerHandler answer,
                    FailureHandler failed)
{
    return postTo(KMInterface::sharedInterface().commonDomain(), params, context, std::move(answer),
                  std::move(failed));
}

QNetworkReply *commandRequest(const QVariantMap &params, QObject *context,
                              KMFinishRequestBlock finish)
{
    // A success carries only KMNoValue. Refusals and failures carry the default KMNoValue{} with
    // the answer's message and code.
    return request<KMNoValue>(params, context, std::move(finish),
                              [](const QJsonObject &) { return KMNoValue{}; });
}

} // namespace kmreq
