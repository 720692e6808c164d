/*
 * Serves HTTPS for the sandbox: the server wraps each accepted descriptor in a QSslSocket, and an
 * HttpConnection owns that socket, feeds its bytes to an HttpRequestParser, passes each parsed
 * request to the shared handler and writes the reply. The server counts the open connections in
 * m_open. Each connection adds itself to that count on construction and takes itself off on
 * destruction. An idle timer, a reply sent with Connection: close, or a socket error in the
 * unconnected state ends the connection.
 */
#include "SandboxServer.h"

#include <QSslSocket>
#include <QTimer>

namespace {

// Compared with m_open, which rises in the HttpConnection constructor and falls in its destructor,
// so the 65th simultaneous client is refused.
constexpr int kMaxConnections = 64;
// Handshake included: a client that goes quiet this long is dropped.
constexpr int kIdleMs = 30 * 1000;

} // namespace

// The log starts as a no-op so connections can call m_log before setRequestLog is ever used.
SandboxServer::SandboxServer(QSslConfiguration tls, RequestHandler handler, QObject *parent)
    : QTcpServer(parent), m_tls(std::move(tls)), m_handler(std::move(handler)),
      m_log([](const QString &) {})
{}

SandboxServer::~SandboxServer()
{
    // Connections count themselves off here; they must go while we still exist.
    qDeleteAll(findChildren<HttpConnection *>(QString(), Qt::FindDirectChildrenOnly));
}

// The socket starts without a parent; a rejected one is aborted and deleted here, an accepted one
// is handed to an HttpConnection that becomes its parent.
void SandboxServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket;
    // The descriptor is adopted before the limit check so that abort closes it even when the
    // connection is refused.
    if (!socket->setSocketDescriptor(descriptor) || m_open >= kMaxConnections) {
        socket->abort();
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_tls);
    // No pointer is kept: the connection is a QObject child of the server and deletes itself
    // later.
    new HttpConnection(this, socket);
    // Encryption starts only after the connection has wired its slots to the socket.
    socket->startServerEncryption();
}

HttpConnection::HttpConnection(SandboxServer *server, QSslSocket *socket)
    : QObject(server), m_server(server), m_socket(socket), m_idle(new QTimer(this))
{
    ++m_server->m_open;
    m_socket->setParent(this);
    m_idle->setSingleShot(true);
    m_idle->start(kIdleMs);
    // Any read restarts this single-shot timer, so only 30 seconds without incoming bytes abort
    // the socket.
    connect(m_idle, &QTimer::timeout, this, [this] { m_socket->abort(); });
    connect(m_socket, &QSslSocket::readyRead, this, &HttpConnection::onReadable);
    connect(m_socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    // Only errors that leave the socket unconnected end the connection; others leave it running.
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    });
    // A client that refuses our certificate ends the handshake; nothing to do
    // but drop the socket, which errorOccurred does.
}

HttpConnection::~HttpConnection()
{
    --m_server->m_open;
}

void HttpConnection::onReadable()
{
    // Once a close-bound reply has gone out, later bytes are ignored while the socket drains.
    if (m_closing)
        return;
    m_idle->start(kIdleMs);
    m_parser.append(m_socket->readAll());
    // One read can hold several pipelined requests, so parsing repeats until the parser needs more
    // bytes or fails.
    for (;;) {
        switch (m_parser.parse()) {
        case HttpRequestParser::State::NeedMore:
            return;
        case HttpRequestParser::State::Failed:
            fail(m_parser.errorStatus());
            return;
        case HttpRequestParser::State::Ready: {
            const HttpRequest &request = m_parser.request();
            // The handler runs synchronously, so each reply is written before the next request is
            // parsed.
            const HttpReply reply = m_server->m_handler(request);
            m_server->m_log(QStringLiteral("%1 %2 %3")
                                .arg(QString::fromLatin1(request.method), request.path.left(64),
                                     reply.summary));
            respond(reply, request.keepAlive);
            // A non-keep-alive reply set m_closing, so later requests in the buffer are not
            // answered.
            if (m_closing)
                return;
            break;
        }
        }
    }
}

// Content-Length comes from the body size, so keep-alive clients know where each reply ends. A
// reply without keep-alive marks the connection closing, and disconnectFromHost lets the written
// bytes go out before the socket closes.
void HttpConnection::respond(const HttpReply &reply, bool keepAlive)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                      httpReasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    m_socket->write(head + reply.body);
    if (!keepAlive) {
        m_closing = true;
        m_socket->disconnectFromHost();
    }
}

// A malformed request gets a JSON error in the same code/msg/data shape, e.g. status 400 gives
// {"code":400,"msg":"<reason phrase>","data":{}}, and the connection is always closed afterwards.
void HttpConnection::fail(int status)
{
    m_server->m_log(QStringLiteral("(malformed request) -> HTTP %1").arg(status));
    const QByteArray body = R"({"code":)" + QByteArray::number(status) + R"(,"msg":")" +
                            httpReasonPhrase(status) + R"(","data":{}})";
    respond(HttpReply{status, body, {}}, false);
}
