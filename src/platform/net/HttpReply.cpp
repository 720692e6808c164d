#include "HttpReply.h"

#include <QMetaObject>
#include <QSslSocket>
#include <QTcpSocket>

#include <cstring>

namespace platform {

namespace {

// What one read takes off the connection, and what the connection itself
// may hold unread: a fast host waits in the socket, not in our memory.
constexpr qint64 kPieceBytes = 64 * 1024;

QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        if (status >= 500)
            return QNetworkReply::UnknownServerError;
        if (status >= 400)
            return QNetworkReply::UnknownContentError;
        return QNetworkReply::NoError;
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpReply::HttpReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                     const QByteArray &verb, const QByteArray &body, bool read, QObject *parent)
    : QNetworkReply(parent), m_verb(verb), m_body(body), m_read(read),
      m_tls(request.sslConfiguration())
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    setFinished(false);
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &HttpReply::abort);
    connect(this, &QNetworkReply::redirectAllowed, this, [this] {
        if (!m_pendingRedirect.isEmpty())
            followRedirect(std::exchange(m_pendingRedirect, QUrl()));
    });
    // Started from the event loop, as Qt's are: whoever made the reply
    // connects to it first.
    QMetaObject::invokeMethod(this, &HttpReply::start, Qt::QueuedConnection);
}

HttpReply::~HttpReply()
{
    dropSocket();
}

void HttpReply::limitBody(qint64 maxBytes, std::function<void()> overrun)
{
    m_maxBody = maxBytes;
    m_overrun = std::move(overrun);
}

void HttpReply::start()
{
    if (m_done)
        return;
    const QUrl target = url();
    const bool tls = target.scheme() == QLatin1String("https");
    const QString host = target.host();
    const quint16 port = quint16(target.port(tls ? 443 : 80));
    m_parser = HttpResponseParser();
    m_parser.setHeadRequest(m_verb == "HEAD");
    m_socketClosed = false;
    if (tls) {
        auto *socket = new QSslSocket(this);
        m_socket = socket;
        QSslConfiguration configuration = m_tls;
        configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        socket->setSslConfiguration(configuration);
        connect(socket, &QSslSocket::encrypted, this, [this] {
            emit encrypted();
            send();
        });
        connect(socket, &QSslSocket::sslErrors, this,
                [this, socket](const QList<QSslError> &errors) {
                    emit sslErrors(errors);
                    bool ignored = m_ignoreAllSslErrors;
                    if (!ignored && !m_ignoredSslErrors.isEmpty()) {
                        ignored = true;
                        for (const QSslError &error : errors)
                            ignored = ignored && m_ignoredSslErrors.contains(error);
                    }
                    if (ignored && m_socket == socket)
                        socket->ignoreSslErrors();
                });
        socket->setReadBufferSize(kPieceBytes);
        socket->connectToHostEncrypted(host, port);
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QAbstractSocket::connected, this, &HttpReply::send);
        m_socket->setReadBufferSize(kPieceBytes);
        m_socket->connectToHost(host, port);
    }
    connect(m_socket, &QIODevice::readyRead, this, &HttpReply::pump);
    connect(m_socket, &QIODevice::bytesWritten, this, [this] {
        if (request().transferTimeout() > 0)
            m_silence.start();
    });
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpReply::closed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpReply::socketError);
    if (request().transferTimeout() > 0)
        m_silence.start(request().transferTimeout());
}

void HttpReply::send()
{
    if (m_done || !m_socket)
        return;
    const QUrl target = url();
    QByteArray head = m_verb + ' ';
    head += target.path(QUrl::FullyEncoded).isEmpty() ? QByteArray("/")
                                                      : target.path(QUrl::FullyEncoded).toLatin1();
    if (target.hasQuery())
        head += '?' + target.query(QUrl::FullyEncoded).toLatin1();
    head += " HTTP/1.1\r\nHost: ";
    const QByteArray host = target.host(QUrl::FullyEncoded).toLatin1();
    head += host.contains(':') ? '[' + host + ']' : host;
    if (target.port() != -1)
        head += ':' + QByteArray::number(target.port());
    head += "\r\n";
    bool agent = false;
    for (const QByteArray &name : request().rawHeaderList()) {
        const QByteArray lower = name.toLower();
        // The framing and the connection are this client's to say.
        if (lower == "host" || lower == "content-length" || lower == "connection" ||
            lower == "transfer-encoding" || lower == "accept-encoding")
            continue;
        agent = agent || lower == "user-agent";
        head += name + ": " + request().rawHeader(name) + "\r\n";
    }
    if (!agent)
        head += "User-Agent: Mozilla/5.0\r\n";
    if (!m_body.isEmpty() || m_verb == "POST" || m_verb == "PUT")
        head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    ++m_sends;
    m_socket->write(head + m_body);
    emit requestSent();
}

void HttpReply::pump()
{
    m_pumpQueued = false;
    if (m_done || !m_socket || m_pumping)
        return;
    m_pumping = true;
    const QPointer<HttpReply> alive(this);
    while (!m_done && m_socket && m_socket->bytesAvailable() > 0) {
        const qint64 unread = m_buffer.size() - m_offset;
        if (m_readBufferLimit > 0 && unread >= m_readBufferLimit)
            break; // the rest waits for the reader
        if (m_scratch.isEmpty())
            m_scratch.resize(kPieceBytes);
        const qint64 got = m_socket->read(m_scratch.data(), kPieceBytes);
        if (got <= 0)
            break;
        if (request().transferTimeout() > 0)
            m_silence.start();
        const bool hadHead = m_parser.headerComplete();
        const qint64 bodyBefore = m_parser.bodyBytes();
        m_parser.feed(m_scratch.constData(), got, m_buffer);
        if (!hadHead && m_parser.headerComplete() && !headArrived())
            break;
        if (m_done)
            break;
        checkLimits();
        if (m_done)
            break;
        if (m_parser.bodyBytes() > bodyBefore) {
            emit readyRead();
            if (!alive || m_done)
                break;
            emit downloadProgress(m_parser.bodyBytes(), m_parser.contentLength());
            if (!alive || m_done)
                break;
        }
        if (m_parser.state() == HttpResponseParser::State::Done) {
            succeed();
            break;
        }
        if (m_parser.state() == HttpResponseParser::State::Failed) {
            finishWith(ProtocolFailure, QString::fromLatin1(m_parser.failure()));
            break;
        }
    }
    if (!alive)
        return;
    m_pumping = false;
    if (!m_done && m_socketClosed && m_socket && m_socket->bytesAvailable() == 0)
        closed();
}

void HttpReply::closed()
{
    if (m_done || !m_socket)
        return;
    m_socketClosed = true;
    // What came before the close is read first; a reader that holds back
    // hears of the close once it has taken that.
    if (m_socket->bytesAvailable() > 0) {
        pump();
        return;
    }
    if (m_pumping)
        return;
    if (m_parser.wireBytes() == 0 && mayRetry()) {
        m_retried = true;
        dropSocket();
        start();
        return;
    }
    const bool hadHead = m_parser.headerComplete();
    m_parser.connectionClosed();
    if (!hadHead && m_parser.headerComplete() && !headArrived())
        return;
    if (m_parser.state() == HttpResponseParser::State::Done)
        succeed();
    else if (m_parser.wireBytes() == 0)
        finishWith(RemoteHostClosedError, tr("Connection closed"));
    else
        finishWith(RemoteHostClosedError, QString::fromLatin1(m_parser.failure()));
}

bool HttpReply::mayRetry() const
{
    return m_read && !m_retried && m_sends > 0;
}

void HttpReply::socketError()
{
    if (m_done || !m_socket)
        return;
    const QAbstractSocket::SocketError code = m_socket->error();
    switch (code) {
    case QAbstractSocket::RemoteHostClosedError:
        closed();
        return;
    case QAbstractSocket::ConnectionRefusedError:
        finishWith(ConnectionRefusedError, m_socket->errorString());
        return;
    case QAbstractSocket::HostNotFoundError:
        finishWith(HostNotFoundError, m_socket->errorString());
        return;
    case QAbstractSocket::SocketTimeoutError:
        finishWith(TimeoutError, m_socket->errorString());
        return;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        finishWith(SslHandshakeFailedError, m_socket->errorString());
        return;
    default:
        // A reset before any answer is a close like any other.
        if (m_parser.wireBytes() == 0 && mayRetry()) {
            m_retried = true;
            dropSocket();
            start();
            return;
        }
        finishWith(UnknownNetworkError, m_socket->errorString());
    }
}

bool HttpReply::headArrived()
{
    const int status = m_parser.status();
    QByteArray location;
    for (const auto &header : m_parser.headers()) {
        if (header.first.compare("location", Qt::CaseInsensitive) == 0)
            location = header.second;
    }
    const auto policy = QNetworkRequest::RedirectPolicy(
        request()
            .attribute(QNetworkRequest::RedirectPolicyAttribute,
                       int(QNetworkRequest::NoLessSafeRedirectPolicy))
            .toInt());
    if (isRedirect(status) && !location.isEmpty() &&
        policy != QNetworkRequest::ManualRedirectPolicy) {
        const QUrl target = url().resolved(QUrl::fromEncoded(location));
        if (m_redirects >= request().maximumRedirectsAllowed()) {
            finishWith(TooManyRedirectsError, tr("Too many redirects"));
            return false;
        }
        if (target.scheme() != QLatin1String("https") && target.scheme() != QLatin1String("http")) {
            finishWith(ProtocolUnknownError, tr("Redirect to an unsupported scheme"));
            return false;
        }
        const bool lessSafe =
            url().scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http");
        const bool otherOrigin = target.scheme() != url().scheme() ||
                                 target.host() != url().host() || target.port() != url().port();
        if ((policy == QNetworkRequest::NoLessSafeRedirectPolicy && lessSafe) ||
            (policy == QNetworkRequest::SameOriginRedirectPolicy && otherOrigin)) {
            finishWith(InsecureRedirectError, tr("Insecure redirect"));
            return false;
        }
        // The redirect's own body is never read.
        dropSocket();
        if (status == 303 || ((status == 301 || status == 302) && m_verb == "POST")) {
            if (m_verb != "HEAD") {
                m_verb = "GET";
                m_body.clear();
                setOperation(QNetworkAccessManager::GetOperation);
                m_read = true;
            }
        }
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        if (policy == QNetworkRequest::UserVerifiedRedirectPolicy) {
            m_pendingRedirect = target;
            emit redirected(target);
            return false;
        }
        const QPointer<HttpReply> alive(this);
        emit redirected(target);
        if (alive && !m_done)
            followRedirect(target);
        return false;
    }
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, m_parser.reason());
    setAttribute(QNetworkRequest::ConnectionEncryptedAttribute,
                 url().scheme() == QLatin1String("https"));
    if (isRedirect(status) && !location.isEmpty())
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl::fromEncoded(location));
    QList<QByteArray> names;
    QList<QByteArray> values;
    for (const auto &header : m_parser.headers()) {
        const qsizetype at = names.indexOf(header.first.toLower());
        if (at < 0) {
            names.append(header.first.toLower());
            values.append(header.second);
        } else {
            values[at] += ", " + header.second;
        }
    }
    for (qsizetype i = 0; i < m_parser.headers().size(); ++i) {
        const QByteArray &name = m_parser.headers()[i].first;
        setRawHeader(name, values[names.indexOf(name.toLower())]);
    }
    const QPointer<HttpReply> alive(this);
    emit metaDataChanged();
    if (!alive || m_done)
        return false;
    if (m_maxBody >= 0 && m_parser.contentLength() > m_maxBody) {
        if (m_overrun)
            m_overrun();
        if (alive && !m_done)
            abort();
        return false;
    }
    return true;
}

void HttpReply::followRedirect(const QUrl &target)
{
    if (m_done)
        return;
    ++m_redirects;
    m_retried = false;
    setUrl(target);
    m_buffer.clear();
    m_offset = 0;
    start();
}

void HttpReply::checkLimits()
{
    if (m_maxBody < 0 || !m_parser.headerComplete())
        return;
    if (m_parser.bodyBytes() <= m_maxBody)
        return;
    const QPointer<HttpReply> alive(this);
    if (m_overrun)
        m_overrun();
    if (alive && !m_done)
        abort();
}

void HttpReply::succeed()
{
    if (m_done)
        return;
    m_done = true;
    m_silence.stop();
    dropSocket();
    const NetworkError code = errorOfStatus(m_parser.status());
    const QPointer<HttpReply> alive(this);
    if (code != NoError) {
        setError(code, QStringLiteral("HTTP status %1").arg(m_parser.status()));
        emit errorOccurred(code);
        if (!alive)
            return;
    }
    setFinished(true);
    emit readChannelFinished();
    if (alive)
        emit finished();
}

void HttpReply::finishWith(NetworkError code, const QString &text)
{
    if (m_done)
        return;
    m_done = true;
    m_silence.stop();
    dropSocket();
    setError(code, text);
    setFinished(true);
    const QPointer<HttpReply> alive(this);
    emit errorOccurred(code);
    if (alive)
        emit finished();
}

void HttpReply::dropSocket()
{
    if (!m_socket)
        return;
    QAbstractSocket *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void HttpReply::abort()
{
    if (m_done)
        return;
    QNetworkReply::close();
    m_buffer.clear();
    m_offset = 0;
    finishWith(OperationCanceledError, tr("Operation canceled"));
}

void HttpReply::close()
{
    if (!m_done)
        abort();
    QNetworkReply::close();
}

qint64 HttpReply::bytesAvailable() const
{
    return QNetworkReply::bytesAvailable() + (m_buffer.size() - m_offset);
}

qint64 HttpReply::readData(char *data, qint64 maxSize)
{
    const qint64 unread = m_buffer.size() - m_offset;
    if (unread == 0)
        return m_done ? -1 : 0;
    const qint64 n = qMin(unread, maxSize);
    std::memcpy(data, m_buffer.constData() + m_offset, size_t(n));
    m_offset += n;
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    } else if (m_offset > kPieceBytes && m_offset * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    // A reader that made room lets the connection go on.
    if (!m_done && m_socket && m_readBufferLimit > 0 && !m_pumpQueued) {
        m_pumpQueued = true;
        QMetaObject::invokeMethod(this, &HttpReply::pump, Qt::QueuedConnection);
    }
    return n;
}

void HttpReply::setReadBufferSize(qint64 size)
{
    m_readBufferLimit = size;
    QNetworkReply::setReadBufferSize(size);
    if (!m_done && m_socket && !m_pumpQueued) {
        m_pumpQueued = true;
        QMetaObject::invokeMethod(this, &HttpReply::pump, Qt::QueuedConnection);
    }
}

void HttpReply::ignoreSslErrors()
{
    m_ignoreAllSslErrors = true;
    if (auto *socket = qobject_cast<QSslSocket *>(m_socket))
        socket->ignoreSslErrors();
}

void HttpReply::sslConfigurationImplementation(QSslConfiguration &configuration) const
{
    if (auto *socket = qobject_cast<QSslSocket *>(m_socket))
        configuration = socket->sslConfiguration();
    else
        configuration = m_tls;
}

void HttpReply::setSslConfigurationImplementation(const QSslConfiguration &configuration)
{
    m_tls = configuration;
}

void HttpReply::ignoreSslErrorsImplementation(const QList<QSslError> &errors)
{
    m_ignoredSslErrors = errors;
}

} // namespace platform
