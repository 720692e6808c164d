#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace platform {

class ConnectionPool;

// The app's network: http and https through the app's own HTTP/1.1 client
// (HttpReply) on connections kept per host (ConnectionPool), any other
// scheme through Qt's. Qt's client sends a request again, a POST included,
// when its connection closes after the request was written and before any
// answer came (only a body it can read just once is spared, and the app's
// forms are not such bodies), and it reads a header without end whole; a
// change sent twice is done twice. Here a change goes out once, and a read
// may go out a second time.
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

    explicit NetworkAccess(QObject *parent = nullptr);
    ConnectionPool *pool() const { return m_pool; }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    ConnectionPool *m_pool = nullptr; // a child
};

} // namespace platform
