#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

#include <functional>

// A small HTTPS server on 127.0.0.1 for transport tests: a throwaway
// self-signed certificate (127.0.0.1 and localhost), one scripted answer per
// request, each request recorded with its decoded form fields.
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
        QMap<QString, QString> form; // decoded form fields
    };
    struct Answer
    {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        bool hang = false; // never answer (time-out cases)
    };
    using Handler = std::function<Answer(const Request &)>;

    TestTlsServer();
    bool start();
    QString hostAndPort() const;
    QString caPath() const { return m_caPath; }
    QSslCertificate certificate() const { return m_certificate; }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QList<Request> requests() const { return m_requests; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    Handler m_handler;
    QList<Request> m_requests;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QString m_caPath;
};

// A self-signed certificate for 127.0.0.1 and localhost, usable as its own CA.
bool makeSelfSignedCertificate(QSslCertificate *certificate, QSslKey *key);
