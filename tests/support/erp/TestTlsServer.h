#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>

// A small HTTPS server on 127.0.0.1 for transport tests: a throwaway
// self-signed certificate (127.0.0.1 and localhost), one scripted answer per
// request, each request recorded with its decoded form fields. It can serve
// plain HTTP instead.
class TestTlsServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
        QMap<QString, QString> form;       // decoded form fields
        QSslCertificate clientCertificate; // null when none was presented
        int connection = 0;                // which connection, counted from 1
    };
    struct Answer
    {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        bool hang = false; // never answer (time-out cases)
        // Without a length the body ends where the connection closes.
        bool sendLength = true;
        // > 0: the body goes out one byte at a time, this many real
        // milliseconds apart (a host that drips).
        int dripMs = 0;
        // Sent as the Location header when not empty (a redirect).
        QByteArray location = {};
        // The body is sent again and again, without end, for as long as the
        // client reads (with dripMs, a byte at a time).
        bool endless = false;
        // >= 0: the length announced instead of the body's own.
        qint64 announcedLength = -1;
        // In HTTP/1.1 chunks, without a length.
        bool chunked = false;
        // The request is read whole and the connection closed, unanswered.
        bool closeUnanswered = false;
        // The status line, then header lines without end.
        bool endlessHeader = false;
        // The header goes out at once, the body only as the test lets it
        // (release()), so that a test paces it on its own clock.
        bool held = false;
        // The connection stays open for the next request, as HTTP/1.1 has
        // it, instead of "Connection: close"; with keepAliveSeconds >= 0 the
        // answer says how long it may stay idle (Keep-Alive: timeout).
        bool keepAlive = false;
        int keepAliveSeconds = -1;
        // With `chunked`: the body in chunks of this many bytes (0: one
        // chunk), each size line followed by `chunkExtension` (";x=y").
        qsizetype chunkBytes = 0;
        QByteArray chunkExtension = {};
        // The request is read whole, then the connection is reset, with no
        // close.
        bool resetUnanswered = false;
        // The request is read whole, then a fatal TLS alert ends the
        // connection.
        bool alertUnanswered = false;
    };
    using Handler = std::function<Answer(const Request &)>;

    TestTlsServer();
    bool start();
    QString hostAndPort() const;
    // The server's certificate as a PEM file, removed with the server.
    QString caPath() const { return m_caPath; }
    QSslCertificate certificate() const { return m_certificate; }
    // Clients must present a certificate issued by one of `authorities`;
    // a handshake without one fails.
    void requireClientCertificate(const QList<QSslCertificate> &authorities)
    {
        m_clientAuthorities = authorities;
    }

    // Plain HTTP instead: no handshake at all.
    void servePlainHttp() { m_plainHttp = true; }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QList<Request> requests() const { return m_requests; }
    // The next `bytes` of every held body, on every connection that holds
    // one (an endless body over and over); returns how many went out.
    qint64 release(qint64 bytes);
    // Connections accepted so far.
    int connections() const { return m_connections; }
    // Ends every connection kept open after its answer: closed as a host
    // ends an idle one, or reset.
    void closeKeptConnections(bool reset = false);

protected:
    void incomingConnection(qintptr handle) override;

private:
    Handler m_handler;
    QList<Request> m_requests;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QTemporaryDir m_dir;
    QString m_caPath;
    QList<QSslCertificate> m_clientAuthorities;
    bool m_plainHttp = false;
    struct Held
    {
        QPointer<QSslSocket> socket;
        QByteArray body;
        bool endless = false;
        qsizetype sent = 0;
        bool keepAlive = false;
    };
    QList<Held> m_held;
    int m_connections = 0;
    QList<QPointer<QSslSocket>> m_kept;
};

// A self-signed certificate for 127.0.0.1 and localhost, usable as its own CA.
bool makeSelfSignedCertificate(QSslCertificate *certificate, QSslKey *key);
// A new key and self-signed certificate written as a PKCS#12 file under
// `passphrase`; `certificate` receives the certificate.
bool makePkcs12File(const QString &path, const QByteArray &passphrase,
                    QSslCertificate *certificate);
