/*
 * Builds ERP calls as the app sends them and posts them synchronously for the benchmarks.
 * categorizeParams and erpCallBody make the form body, erpCallRequest wraps it in a POST with the
 * app's time-out and TLS, postAndWait blocks on a local event loop for the answer, and
 * erpAnswerCode reads its result code.
 */
#include "ErpCall.h"

#include "IDNetWorking.h"
#include "KMRequestContext.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

QVariantMap categorizeParams(int serial)
{
    return {
        {QStringLiteral("method"), QStringLiteral("sorvan.erp.scene.tickets_review_categorize")},
        {QStringLiteral("ticket_num"), QStringLiteral("KM26030001")},
        {QStringLiteral("ticket_count"), QStringLiteral("2")},
        {QStringLiteral("note"), QStringLiteral("复检 %1").arg(serial)}};
}

QByteArray erpCallBody(const QVariantMap &params, const QString &sid, const QString &skey)
{
    KMRequestContext context;
    context.sid = sid;
    context.skey = skey;
    return IDNetWorking::formBody(context, params);
}

QNetworkRequest erpCallRequest(const QUrl &url, const QSslConfiguration &tls)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(IDNetWorking::timeoutMs());
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    return request;
}

int erpAnswerCode(const QByteArray &body)
{
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const QJsonValue code = answer.value(QStringLiteral("code"));
    // A body that is not JSON parses to an empty object, so "code" is missing and the result is
    // -1; a code sent as a string also gives -1.
    return code.isDouble() ? code.toInt() : -1;
}

bool postAndWait(QNetworkAccessManager &network, const QNetworkRequest &request,
                 const QByteArray &body, QByteArray *answer, QString *error, int waitMs)
{
    QPointer<QNetworkReply> reply = network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Whichever comes first, the reply's finish or this timer, ends the wait.
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // A reply still unfinished when waitMs runs out counts as no answer.
    if (!reply || !reply->isFinished()) {
        *error = QStringLiteral("no answer from %1").arg(request.url().toString());
        delete reply;
        return false;
    }
    // Deletion is deferred to the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        *error = reply->errorString();
        return false;
    }
    *answer = reply->readAll();
    return true;
}
