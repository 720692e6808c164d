#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace platform {

// The app's network: http and https through the app's own HTTP/1.1 client
// (HttpReply), any other scheme through Qt's. Qt's client sends a request
// again, a POST included, when its connection closes after the request was
// written and before any answer came; nothing in its API stops that, and a
// change sent twice is done twice. Here a change goes out once, on a
// connection of its own, and a read may go out a second time.
class NetworkAccess : public QNetworkAccessManager
{
    Q_OBJECT

public:
    // Whether the host may be sent the request a second time, which a read
    // may and a change may not. Unset, a GET or HEAD is a read and anything
    // else (a POST above all) a change.
    static constexpr QNetworkRequest::Attribute kReadAttribute =
        QNetworkRequest::Attribute(QNetworkRequest::User + 1);
    static bool isRead(Operation operation, const QNetworkRequest &request);

    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};

} // namespace platform
