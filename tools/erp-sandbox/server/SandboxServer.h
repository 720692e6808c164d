/*
 * Declares the HTTPS server and its per-connection object. The server holds the TLS configuration,
 * the request handler, the log callback and the count of open connections. HttpConnection is a
 * friend and reads and changes these fields directly.
 */
#pragma once

#include "ErpService.h"
#include "HttpRequestParser.h"

#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>

class QSslSocket;
class QTimer;

using RequestHandler = std::function<HttpReply(const HttpRequest &)>;

// HTTPS over QTcpServer: each accepted socket becomes a QSslSocket that
// starts server encryption, then reads HTTP/1.1 requests one at a time.
class SandboxServer : public QTcpServer
{
    Q_OBJECT
public:
    SandboxServer(QSslConfiguration tls, RequestHandler handler, QObject *parent = nullptr);
    ~SandboxServer() override;

    void setRequestLog(std::function<void(const QString &)> log) { m_log = std::move(log); }
    int openConnections() const { return m_open; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // HttpConnection reads m_tls-free state only: the handler, the log and m_open, which it
    // updates itself.
    friend class HttpConnection;

    QSslConfiguration m_tls;
    RequestHandler m_handler;
    std::function<void(const QString &)> m_log;
    // Changed only by HttpConnection's constructor and destructor.
    int m_open = 0;
};

class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(SandboxServer *server, QSslSocket *socket);
    ~HttpConnection() override;

private:
    void onReadable();
    void respond(const HttpReply &reply, bool keepAlive);
    void fail(int status);

    SandboxServer *m_server;
    QSslSocket *m_socket;
    QTimer *m_idle;
    HttpRequestParser m_parser;
    // Set once a reply with Connection: close is written; onReadable then stops answering.
    bool m_closing = false;
};
