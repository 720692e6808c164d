/*
 * Routes http and https requests to HttpReply on the one shared pool, and every other scheme or
 * unlisted operation back to the base manager; isRead decides whether the reply may send a request
 * twice.
 */
#include "NetworkAccess.h"

#include "ConnectionPool.h"
#include "HttpReply.h"

#include <QIODevice>

namespace platform {

NetworkAccess::NetworkAccess(QObject *parent)
    : QNetworkAccessManager(parent), m_pool(new ConnectionPool(this))
{}

bool NetworkAccess::isRead(Operation operation, const QNetworkRequest &request)
{
    const QVariant marked = request.attribute(kReadAttribute);
    // A set attribute wins either way: it can make a POST a read or a GET a change.
    if (marked.isValid())
        return marked.toBool();
    return operation == GetOperation || operation == HeadOperation;
}

QNetworkReply *NetworkAccess::createRequest(Operation operation, const QNetworkRequest &request,
                                            QIODevice *outgoingData)
{
    const QString scheme = request.url().scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    QByteArray verb;
    switch (operation) {
    case GetOperation:
        verb = "GET";
        break;
    case HeadOperation:
        verb = "HEAD";
        break;
    case PostOperation:
        verb = "POST";
        break;
    case PutOperation:
        verb = "PUT";
        break;
    case DeleteOperation:
        verb = "DELETE";
        break;
    case CustomOperation:
        verb = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
        break;
    default:
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    }
    // The app's bodies are a form or a small upload, whole in memory already.
    const QByteArray body = outgoingData ? outgoingData->readAll() : QByteArray();
    // The reply is a child of this manager.
    return new HttpReply(operation, request, verb, body, isRead(operation, request), m_pool, this);
}

} // namespace platform
