/*
 * Posts one ERP call, judges the answer body with KMBaseParser under the session id taken at send
 * time, and turns every transport error into one of two fixed messages.
 */
#include "KMBaseReq.h"

#include "IDConstStrings.h"
#include "IDNetWorking.h"
#include "KMUser.h"

#include <QNetworkReply>

QNetworkReply *KMBaseReq::postRequest(const QString &url, const QVariantMap &params,
                                      AnswerHandler answer, FailureHandler failed,
                                      bool reportSessionEnd)
{
    // Read at send time so that an answer arriving after a new sign-in is judged under its own
    // session.
    const QString sid = kemoUser()->sid();
    return IDNetWorking::postWithUrl(
        url, false, params,
        [answer, reportSessionEnd, sid](const QByteArray &body, const QString &) {
            KMBaseParser::parserUtilityWithData(
                body,
                [&](uint state, qint64 code, const QJsonObject &json, const QString &msg) {
                    // Session ends reach answer only when reportSessionEnd is set.
                    if (state == KMParserStateSessionEnded && !reportSessionEnd)
                        return;
                    answer(state, json, msg, code);
                },
                sid);
        },
        [failed](const IDNetWorkingError &error) {
            failed(error.kind == IDNetWorkingError::InvalidParameter
                       ? IDConstStringIllegalParameter
                       : IDConstStringRequestTimeout);
        });
}
