#pragma once

#include "ConnectionPool.h"
#include "HttpResponseParser.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <utility>

class QAbstractSocket;
class QSslSocket;

namespace platform {
class HostConnector;
}

namespace platform {

// One request over HTTP/1.1, on a connection of its origin's pool: a kept
// one when the pool has one that suits, else a new one. A change is written
// once: whatever becomes of its connection after that, it fails rather than
// go out again. A read whose connection ends before the first byte of an
// answer is sent once more, on a new connection. A connection goes back to
// the pool only when its answer was read to its end without a fault and the
// host lets it stay. Redirects follow the request's redirect policy (a
// change only within its origin, a few times); the request's TLS
// configuration and transfer time-out (silence) are kept. Nothing is asked
// in compressed form.
class HttpReply : public QNetworkReply
{
    Q_OBJECT

public:
    HttpReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
              const QByteArray &verb, const QByteArray &body, bool read, ConnectionPool *pool,
              QObject *parent);
    ~HttpReply() override;

    // The body may bring no more than `maxBytes`; a length announced over it
    // is refused as the header arrives. `overrun` runs once, the moment one
    // of these is passed; the reply is aborted after it unless it ended it.
    // The chunk framing around the body is the parser's to bound, a chunk at
    // a time: a limit on its total would refuse an answer within `maxBytes`
    // for no more than the size of its chunks.
    void limitBody(qint64 maxBytes, std::function<void()> overrun);
    // Every byte of the answer received so far, header and framing included.
    qint64 wireBytes() const { return m_parser.wireBytes(); }
    // How many times the request was written to a connection.
    int sends() const { return m_sends; }
    // Every byte received from this answer's host so far, by any answer.
    qint64 hostWireBytes() const { return m_hostTraffic ? *m_hostTraffic : wireBytes(); }
    // A change follows a redirect only within its origin, and this often.
    static constexpr int kMaxChangeRedirects = 3;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;
    void ignoreSslErrors() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    void sslConfigurationImplementation(QSslConfiguration &configuration) const override;
    void setSslConfigurationImplementation(const QSslConfiguration &configuration) override;
    void ignoreSslErrorsImplementation(const QList<QSslError> &errors) override;

private:
    friend class ConnectionPool;
    // From the pool: a kept connection, ready to write; room for a new one.
    void useConnection(QAbstractSocket *socket);
    void openConnection();
    void connectionOpened(QAbstractSocket *socket);
    void handshakeErrors(QSslSocket *socket, const QList<QSslError> &errors);
    void watchSocket();

    void start();
    void send();
    void pump();
    // One piece off the connection: whether to read on.
    enum class Piece { More, Stop };
    Piece takePiece();
    void closed();
    void socketError();
    // What to do once an answer's head is read: read its body, or stop
    // (redirected, refused, or ended by whoever heard of the head).
    enum class AfterHead { ReadBody, Stop };
    AfterHead headArrived();
    QByteArray headerValue(const QByteArray &name) const;
    QNetworkRequest::RedirectPolicy redirectPolicy() const;
    void redirect(int status, const QUrl &target, QNetworkRequest::RedirectPolicy policy);
    // Why a redirect to `target` is not followed, or NoError.
    std::pair<NetworkError, QString> redirectRefusal(const QUrl &target,
                                                     QNetworkRequest::RedirectPolicy policy) const;
    static bool sameOrigin(const QUrl &one, const QUrl &other);
    void publishHead(int status, const QByteArray &location);
    void followRedirect(const QUrl &target);
    void checkLimits();
    void overrun();
    void succeed();
    void finishWith(NetworkError code, const QString &text);
    void dropSocket();
    bool keepSocket();
    bool mayRetry() const;

    QByteArray m_verb;
    QByteArray m_body;
    bool m_read;
    int m_redirects = 0;
    int m_sends = 0;
    bool m_retried = false;
    QSslConfiguration m_tls;
    bool m_ignoreAllSslErrors = false;
    QList<QSslError> m_ignoredSslErrors;

    QPointer<ConnectionPool> m_pool;
    ConnectionPool::Origin m_origin;
    std::shared_ptr<qint64> m_hostTraffic;
    // Some of the request reached the system on this connection.
    bool m_onWire = false;
    bool m_trailingBytes = false;

    HostConnector *m_connector = nullptr; // while a new connection is opened
    QAbstractSocket *m_socket = nullptr;
    bool m_socketClosed = false;
    HttpResponseParser m_parser;
    QByteArray m_scratch;
    // Body bytes received and not yet read, from m_offset on.
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    qint64 m_readBufferLimit = 0;
    bool m_pumpQueued = false;
    bool m_pumping = false;
    QUrl m_pendingRedirect;
    QTimer m_silence;
    bool m_done = false;

    qint64 m_maxBody = -1;
    std::function<void()> m_overrun;
};

} // namespace platform
