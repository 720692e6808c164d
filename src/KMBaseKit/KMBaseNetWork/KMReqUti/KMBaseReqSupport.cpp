#include "KMBaseReqSupport.h"

#include "KMInterface.h"

namespace kmreq {

namespace {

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
    params.insert(QStringLiteral("method"), api);
    return params;
}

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

QNetworkReply *post(const QVariantMap &params, KMBaseReq::AnswerHandler answer,
                    KMBaseReq::FailureHandler failed)
{
    return KMBaseReq::postRequest(KMInterface::sharedInterface().commonDomain(), params,
                                  std::move(answer), std::move(failed));
}

QNetworkReply *tripleRequest(const QVariantMap &params, KMFinishTripleBlock finish,
                             std::function<Triple(const QJsonObject &json)> read)
{
    return post(
        params,
        [finish, read](uint state, const QJsonObject &json, const QString &msg, qint64) {
            if (state == KMParserStateSuccess) {
                const Triple t = read(json);
                finish(true, t.first, t.second, t.third, msg);
            } else {
                finish(false, QString(), QString(), QString(), msg);
            }
        },
        [finish](const QString &msg) { finish(false, QString(), QString(), QString(), msg); });
}

QNetworkReply *commandRequest(const QVariantMap &params, KMFinishRequestBlock finish)
{
    return post(
        params,
        [finish](uint state, const QJsonObject &, const QString &msg, qint64) {
            finish(state == KMParserStateSuccess, msg);
        },
        [finish](const QString &msg) { finish(false, msg); });
}

QNetworkReply *flagRequest(const QVariantMap &params, KMFinishFlagBlock finish,
                           std::function<bool(const QJsonObject &json)> flag)
{
    return post(
        params,
        [finish, flag](uint state, const QJsonObject &json, const QString &msg, qint64) {
            if (state == KMParserStateSuccess)
                finish(true, flag(json), msg);
            else
                finish(false, false, msg);
        },
        [finish](const QString &msg) { finish(false, false, msg); });
}

} // namespace kmreq
