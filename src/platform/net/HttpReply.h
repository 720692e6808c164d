#pragma once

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

class QAbstractSocket;

namespace platform {

// One request over HTTP/1.1, on a connection opened for it alone and closed
// after its answer. A change is written once: whatever becomes of its
// connection after that, it fails rather than go out again. A read whose
// connection ends before the first byte of an answer is sent once more, on
// a new connection. Redirects follow the request's redirect policy; the
// request's TLS configuration and transfer time-out (silence) are kept.
// Nothing is asked in compressed form.
class HttpReply : public QNetworkReply
{
    Q_OBJECT

public:
    HttpReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
              const QByteArray &verb, const QByteArray &body, bool read, QObject *parent);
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
    void start();
    void send();
    void pump();
    void closed();
    void socketError();
    bool headArrived();
    void followRedirect(const QUrl &target);
    void checkLimits();
    void succeed();
    void finishWith(NetworkError code, const QString &text);
    void dropSocket();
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
