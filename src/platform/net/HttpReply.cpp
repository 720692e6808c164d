/*
 * Answers a QNetworkRequest by speaking HTTP/1.1 itself, over a connection borrowed from a
 * ConnectionPool or opened by its own HostConnector. start builds the origin and either asks the
 * pool (useConnection) or opens a connection (openConnection, then connectionOpened). Both paths
 * lead to watchSocket and send, which write the request head and body. pump reads the socket in
 * pieces through takePiece into HttpResponseParser, which fills m_buffer for readData; headArrived
 * publishes the head or turns it into a redirect. succeed and finishWith each end the reply once,
 * guarded by m_done; on success keepSocket may return the connection to the pool, and a connection
 * found closed before any answer may be retried once through start.
 */
#include "HttpReply.h"

#include "HostConnector.h"

#include <QMetaObject>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>

#include <cstring>

namespace platform {

namespace {

// What one read takes off the connection, and what the connection itself
// may hold unread: a fast host waits in the socket, not in our memory.
constexpr qint64 kPieceBytes = 64 * 1024;

// 2xx and 3xx give NoError. Unlisted codes fall into ranges: 422 gives UnknownContentError and 502
// gives UnknownServerError.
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

// Anything not listed, such as a connection reset, becomes UnknownNetworkError; socketError treats
// that error as a possible retry.
QNetworkReply::NetworkError errorOfSocket(QAbstractSocket::SocketError code)
{
    switch (code) {
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

bool isRedirect(int status)
{
    // Only these codes are followed; 300 and 304 are published as plain answers.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpReply::HttpReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                     const QByteArray &verb, const QByteArray &body, bool read,
                     ConnectionPool *pool, QObject *parent)
    : QNetworkReply(parent), m_verb(verb), m_body(body), m_read(read),
      m_tls(request.sslConfiguration()), m_pool(pool)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    // Unbuffered: readData serves every read straight from m_buffer.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    setFinished(false);
    m_silence.setSingleShot(true);
    // The timer is restarted on each write and each piece read, so it measures silence rather than
    // total time; when it fires, the reply aborts with OperationCanceledError.
    connect(&m_silence, &QTimer::timeout, this, &HttpReply::abort);
    // redirectAllowed is the caller's consent to a redirect under UserVerifiedRedirectPolicy. The
    // target is taken out as it is followed, so a second signal does nothing.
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
    if (m_pool)
        m_pool->withdraw(this);
}

void HttpReply::limitBody(qint64 maxBytes, std::function<void()> overrun)
{
    // A negative limit means none: every check requires m_maxBody >= 0.
    m_maxBody = maxBytes;
    m_overrun = std::move(overrun);
}

void HttpReply::start()
{
    // A reply aborted before its queued start never connects.
    if (m_done)
        return;
    const QUrl target = url();
    const bool tls = target.scheme() == QLatin1String("https");
    // The parser and the per-connection flags are reset on every start, because start runs again
    // for a retry and for each redirect.
    m_parser = HttpResponseParser();
    m_parser.setHeadRequest(m_verb == "HEAD");
    m_socketClosed = false;
    m_onWire = false;
    m_trailingBytes = false;
    // Ports default to 443 or 80, and the TLS configuration is part of the origin only for https.
    m_origin = {target.scheme(), target.host(), target.port(tls ? 443 : 80),
                tls ? m_tls : QSslConfiguration()};
    if (!m_pool) {
        openConnection();
        return;
    }
    // takePiece adds the size of each piece it reads to this counter.
    m_hostTraffic = m_pool->traffic(m_origin);
    // A read sent again goes on a new connection: the kept one it met had
    // been closed.
    m_pool->request(this, m_origin, !m_read, m_retried);
}

void HttpReply::useConnection(QAbstractSocket *socket)
{
    m_socket = socket;
    // With the reply as parent, the socket goes when the reply is deleted.
    m_socket->setParent(this);
    watchSocket();
    send();
}

void HttpReply::openConnection()
{
    const QUrl target = url();
    const bool tls = target.scheme() == QLatin1String("https");
    const QString host = target.host();
    const quint16 port = quint16(target.port(tls ? 443 : 80));
    // A host's addresses are raced: one that does not answer (broken IPv6)
    // costs a quarter of a second, not the request.
    m_connector = new HostConnector(this);
    connect(m_connector, &HostConnector::connected, this, &HttpReply::connectionOpened);
    connect(m_connector, &HostConnector::failed, this,
            [this](QAbstractSocket::SocketError error, const QString &text) {
                // deleteLater, because this runs inside the connector's own signal.
                std::exchange(m_connector, nullptr)->deleteLater();
                finishWith(errorOfSocket(error), text);
            });
    if (tls) {
        connect(m_connector, &HostConnector::sslErrors, this, &HttpReply::handshakeErrors);
        QSslConfiguration configuration = m_tls;
        // A copy, so m_tls is left unchanged; only HTTP/1.1 is offered, the one protocol send and
        // the parser speak.
        configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        m_connector->connectToHostEncrypted(host, port, configuration);
    } else {
        m_connector->connectToHost(host, port);
    }
    // Connecting counts as silence.
    if (request().transferTimeout() > 0)
        m_silence.start(request().transferTimeout());
}

void HttpReply::connectionOpened(QAbstractSocket *socket)
{
    // deleteLater, because this runs inside the connector's connected() signal.
    std::exchange(m_connector, nullptr)->deleteLater();
    m_socket = socket;
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kPieceBytes);
    watchSocket();
    // A slot of encrypted() may delete the reply, so the request is sent only if the reply is
    // still alive.
    const QPointer<HttpReply> alive(this);
    if (qobject_cast<QSslSocket *>(socket))
        emit encrypted();
    if (alive)
        send();
}

void HttpReply::handshakeErrors(QSslSocket *socket, const QList<QSslError> &errors)
{
    // The reply's own signal goes first, so its slots can call ignoreSslErrors or
    // ignoreSslErrorsImplementation before the decision. A given list lets the handshake go on
    // only if it holds every error: with {A} given, errors {A, B} are not ignored.
    emit sslErrors(errors);
    bool ignored = m_ignoreAllSslErrors;
    if (!ignored && !m_ignoredSslErrors.isEmpty()) {
        ignored = true;
        for (const QSslError &error : errors)
            ignored = ignored && m_ignoredSslErrors.contains(error);
    }
    if (ignored)
        socket->ignoreSslErrors();
}

void HttpReply::watchSocket()
{
    connect(m_socket, &QIODevice::readyRead, this, &HttpReply::pump);
    // Whether any of the request reached the system: for TLS that is when
    // the encrypted bytes went down, not when they were encrypted. Nothing
    // else is written on the connection from here on (a new one has shaken
    // hands already; a kept one had its last request written whole).
    const auto written = [this] {
        m_onWire = true;
        if (request().transferTimeout() > 0)
            m_silence.start();
    };
    // TLS sockets report written bytes through encryptedBytesWritten; plain sockets use
    // bytesWritten.
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, written);
    else
        connect(m_socket, &QIODevice::bytesWritten, this, written);
    // Both a close and an error end in closed or socketError, which decide between a retry,
    // success and failure.
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpReply::closed);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpReply::socketError);
    // Only once it has a connection: a request waiting for one is not
    // silent, it has not started.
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
        // A caller's User-Agent is passed on; without one, a fixed default is added below.
        agent = agent || lower == "user-agent";
        head += name + ": " + request().rawHeader(name) + "\r\n";
    }
    if (!agent)
        head += "User-Agent: Mozilla/5.0\r\n";
    // A body, or a POST or PUT even with no body ("Content-Length: 0"), gets a length; a GET
    // without a body gets none.
    if (!m_body.isEmpty() || m_verb == "POST" || m_verb == "PUT")
        head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    head += "\r\n";
    // m_sends counts requests written; mayRetry needs at least one.
    ++m_sends;
    m_socket->write(head + m_body);
    emit requestSent();
}

void HttpReply::pump()
{
    // Cleared first, so readData can queue another pump while this one runs.
    m_pumpQueued = false;
    // A pump reached again from a signal emitted inside itself returns here and leaves the work to
    // the outer pump.
    if (m_done || !m_socket || m_pumping)
        return;
    m_pumping = true;
    const QPointer<HttpReply> alive(this);
    while (!m_done && m_socket && m_socket->bytesAvailable() > 0) {
        const qint64 unread = m_buffer.size() - m_offset;
        // Reads pause once the reader holds m_readBufferLimit unread bytes; readData queues a new
        // pump as it makes room.
        if (m_readBufferLimit > 0 && unread >= m_readBufferLimit)
            break; // the rest waits for the reader
        if (takePiece() == Piece::Stop || !alive)
            break;
    }
    // Once the reply is deleted none of its members may be touched, not even m_pumping.
    if (!alive)
        return;
    m_pumping = false;
    // A close that arrived during the pump was deferred by closed; it is handled now that the
    // socket is empty.
    if (!m_done && m_socketClosed && m_socket && m_socket->bytesAvailable() == 0)
        closed();
}

HttpReply::Piece HttpReply::takePiece()
{
    // The scratch buffer is allocated once and reused for every piece.
    if (m_scratch.isEmpty())
        m_scratch.resize(kPieceBytes);
    const qint64 got = m_socket->read(m_scratch.data(), kPieceBytes);
    if (got <= 0)
        return Piece::Stop;
    if (request().transferTimeout() > 0)
        m_silence.start();
    if (m_hostTraffic)
        *m_hostTraffic += got;
    const bool hadHead = m_parser.headerComplete();
    const qint64 bodyBefore = m_parser.bodyBytes();
    // Bytes past the end of the answer were never asked for: the
    // connection is not kept.
    m_trailingBytes = m_trailingBytes || m_parser.feed(m_scratch.constData(), got, m_buffer) < got;
    // headArrived runs once, on the piece that completes the head.
    if (!hadHead && m_parser.headerComplete() && headArrived() == AfterHead::Stop)
        return Piece::Stop;
    if (m_done)
        return Piece::Stop;
    checkLimits();
    if (m_done)
        return Piece::Stop;
    // readyRead and downloadProgress fire only when the body grew; a piece holding only head bytes
    // fires neither. Their slots may abort or delete the reply.
    if (m_parser.bodyBytes() > bodyBefore) {
        const QPointer<HttpReply> alive(this);
        emit readyRead();
        if (!alive || m_done)
            return Piece::Stop;
        emit downloadProgress(m_parser.bodyBytes(), m_parser.contentLength());
        if (!alive || m_done)
            return Piece::Stop;
    }
    if (m_parser.state() == HttpResponseParser::State::Done) {
        succeed();
        return Piece::Stop;
    }
    if (m_parser.state() == HttpResponseParser::State::Failed) {
        finishWith(ProtocolFailure, QString::fromLatin1(m_parser.failure()));
        return Piece::Stop;
    }
    return Piece::More;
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
    // Inside a pump, the pump calls closed itself once the socket is empty.
    if (m_pumping)
        return;
    // Nothing of an answer arrived and a retry is allowed, so the request goes again through
    // start; m_retried blocks a second retry.
    if (m_parser.wireBytes() == 0 && mayRetry()) {
        m_retried = true;
        dropSocket();
        start();
        return;
    }
    const bool hadHead = m_parser.headerComplete();
    // The close may complete an answer that the close itself ends, and may complete the head, in
    // which case headArrived runs now.
    m_parser.connectionClosed();
    if (!hadHead && m_parser.headerComplete() && headArrived() == AfterHead::Stop)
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
    // A change goes again only when none of it reached the system: a kept
    // connection found closed before it was written.
    return !m_retried && m_sends > 0 && (m_read || !m_onWire);
}

void HttpReply::socketError()
{
    if (m_done || !m_socket)
        return;
    const QAbstractSocket::SocketError code = m_socket->error();
    // A close reported as an error takes the same path as disconnected, so data already received
    // is still read.
    if (code == QAbstractSocket::RemoteHostClosedError) {
        closed();
        return;
    }
    const NetworkError error = errorOfSocket(code);
    // A reset before any answer is a close like any other.
    if (error == UnknownNetworkError && m_parser.wireBytes() == 0 && mayRetry()) {
        m_retried = true;
        dropSocket();
        start();
        return;
    }
    finishWith(error, m_socket->errorString());
}

HttpReply::AfterHead HttpReply::headArrived()
{
    const int status = m_parser.status();
    const QByteArray location = headerValue("location");
    const auto policy = redirectPolicy();
    // Under ManualRedirectPolicy the 3xx is published as the answer itself.
    if (isRedirect(status) && !location.isEmpty() &&
        policy != QNetworkRequest::ManualRedirectPolicy) {
        // What came of the redirect's own body with its head is not the
        // answer, whether the redirect is followed, refused or waits.
        m_buffer.clear();
        m_offset = 0;
        redirect(status, url().resolved(QUrl::fromEncoded(location)), policy);
        return AfterHead::Stop;
    }
    publishHead(status, location);
    const QPointer<HttpReply> alive(this);
    // A slot may abort or delete the reply, so nothing else happens if either occurs.
    emit metaDataChanged();
    if (!alive || m_done)
        return AfterHead::Stop;
    // A declared Content-Length over the limit overruns before any body byte is handed out.
    if (m_maxBody >= 0 && m_parser.contentLength() > m_maxBody) {
        overrun();
        return AfterHead::Stop;
    }
    return AfterHead::ReadBody;
}

QByteArray HttpReply::headerValue(const QByteArray &name) const
{
    // When a header comes more than once, the last value wins.
    QByteArray value;
    for (const auto &header : m_parser.headers()) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            value = header.second;
    }
    return value;
}

QNetworkRequest::RedirectPolicy HttpReply::redirectPolicy() const
{
    // Without the attribute, the policy is NoLessSafeRedirectPolicy.
    return QNetworkRequest::RedirectPolicy(
        request()
            .attribute(QNetworkRequest::RedirectPolicyAttribute,
                       int(QNetworkRequest::NoLessSafeRedirectPolicy))
            .toInt());
}

void HttpReply::redirect(int status, const QUrl &target, QNetworkRequest::RedirectPolicy policy)
{
    const auto [refusal, why] = redirectRefusal(target, policy);
    if (refusal != NoError) {
        finishWith(refusal, why);
        return;
    }
    // The client certificate is for the host it was given for.
    if (!sameOrigin(url(), target)) {
        // Cleared in m_tls, which start puts into the next origin, so the new host is not offered
        // the certificate.
        m_tls.setLocalCertificate(QSslCertificate());
        m_tls.setPrivateKey(QSslKey());
    }
    // The redirect's own body is never read.
    dropSocket();
    // As browsers do: a POST sent on by 301 or 302, and anything but a HEAD
    // by 303, goes on as a GET without its body.
    if ((status == 303 && m_verb != "HEAD") ||
        ((status == 301 || status == 302) && m_verb == "POST")) {
        // The GET is a read, so mayRetry and redirectRefusal treat it as one from here on.
        m_verb = "GET";
        m_body.clear();
        setOperation(QNetworkAccessManager::GetOperation);
        m_read = true;
    }
    // The status is set before redirected() so that its slots can see it.
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    if (policy == QNetworkRequest::UserVerifiedRedirectPolicy) {
        // The redirect waits for redirectAllowed, which is connected in the constructor.
        m_pendingRedirect = target;
        emit redirected(target);
        return;
    }
    const QPointer<HttpReply> alive(this);
    emit redirected(target);
    // A slot of redirected() may abort or delete the reply.
    if (alive && !m_done)
        followRedirect(target);
}

bool HttpReply::sameOrigin(const QUrl &one, const QUrl &other)
{
    const auto port = [](const QUrl &at) {
        return at.port(at.scheme() == QLatin1String("https") ? 443 : 80);
    };
    return one.scheme() == other.scheme() &&
           one.host().compare(other.host(), Qt::CaseInsensitive) == 0 && port(one) == port(other);
}

std::pair<QNetworkReply::NetworkError, QString>
HttpReply::redirectRefusal(const QUrl &target, QNetworkRequest::RedirectPolicy policy) const
{
    // m_redirects counts the hops already followed; with a maximum of 0 the first redirect is
    // refused.
    if (m_redirects >= request().maximumRedirectsAllowed())
        return {TooManyRedirectsError, tr("Too many redirects")};
    if (target.scheme() != QLatin1String("https") && target.scheme() != QLatin1String("http"))
        return {ProtocolUnknownError, tr("Redirect to an unsupported scheme")};
    const bool lessSafe =
        url().scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http");
    const bool otherOrigin = !sameOrigin(url(), target);
    if ((policy == QNetworkRequest::NoLessSafeRedirectPolicy && lessSafe) ||
        (policy == QNetworkRequest::SameOriginRedirectPolicy && otherOrigin))
        return {InsecureRedirectError, tr("Insecure redirect")};
    // A change is the ERP's to act on: its form goes nowhere else, and a
    // host that sends it round in circles does not get it written again and
    // again.
    if (!m_read && otherOrigin)
        return {InsecureRedirectError, tr("Redirect of a change to another origin")};
    // Changes also have their own lower count, kMaxChangeRedirects, in addition to the request's
    // maximum.
    if (!m_read && m_redirects >= kMaxChangeRedirects)
        return {TooManyRedirectsError, tr("Too many redirects")};
    return {NoError, QString()};
}

void HttpReply::publishHead(int status, const QByteArray &location)
{
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, m_parser.reason());
    setAttribute(QNetworkRequest::ConnectionEncryptedAttribute,
                 url().scheme() == QLatin1String("https"));
    if (isRedirect(status) && !location.isEmpty())
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl::fromEncoded(location));
    // A header that comes more than once is one value, its parts joined.
    QList<QByteArray> names;
    QList<QByteArray> values;
    for (const auto &header : m_parser.headers()) {
        // Names match without regard to case. "Set-Cookie: a" and "set-cookie: b" give "a, b", and
        // the joined value is set again for each occurrence under that occurrence's own name.
        const qsizetype at = names.indexOf(header.first.toLower());
        if (at < 0) {
            names.append(header.first.toLower());
            values.append(header.second);
        } else {
            values[at] += ", " + header.second;
        }
    }
    for (const auto &header : m_parser.headers())
        setRawHeader(header.first, values[names.indexOf(header.first.toLower())]);
}

void HttpReply::followRedirect(const QUrl &target)
{
    if (m_done)
        return;
    ++m_redirects;
    // Each hop gets its own single retry.
    m_retried = false;
    setUrl(target);
    m_buffer.clear();
    m_offset = 0;
    start();
}

void HttpReply::checkLimits()
{
    // This covers bodies with no declared length, which headArrived cannot check in advance.
    if (m_maxBody >= 0 && m_parser.headerComplete() && m_parser.bodyBytes() > m_maxBody)
        overrun();
}

void HttpReply::overrun()
{
    const QPointer<HttpReply> alive(this);
    // The callback may delete or finish the reply, so abort runs only if the reply is still alive
    // and running.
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
    const NetworkError code = errorOfStatus(m_parser.status());
    // An answer that is an error ends its connection too: whatever went
    // wrong at the host may have gone wrong with the connection.
    if (code != NoError || !keepSocket())
        dropSocket();
    const QPointer<HttpReply> alive(this);
    if (code != NoError) {
        // The text reads, for example, "HTTP status 404".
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
    // The socket is dropped before the signals, so their slots find no connection.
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
    if (m_connector) {
        // Cancelled first, so the connector emits nothing more.
        m_connector->cancel();
        std::exchange(m_connector, nullptr)->deleteLater();
    }
    if (m_socket) {
        QAbstractSocket *socket = std::exchange(m_socket, nullptr);
        // The socket is disconnected before it is aborted, so the abort's own signals do not reach
        // closed or socketError.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    if (m_pool)
        m_pool->withdraw(this);
}

bool HttpReply::keepSocket()
{
    // Only an answer read to its end, on a connection still open, with nothing unread or past the
    // end, and one the parser marks keep-alive, goes back to the pool.
    if (!m_socket || !m_pool || m_socketClosed || m_trailingBytes || !m_parser.keepAlive() ||
        m_parser.state() != HttpResponseParser::State::Done ||
        m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesAvailable() > 0)
        return false;
    qint64 keepAliveMs = -1;
    for (const auto &header : m_parser.headers()) {
        if (header.first.compare("keep-alive", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &part : header.second.split(',')) {
            const QByteArray item = part.trimmed().toLower();
            // The host's number, held to a day before it is multiplied.
            if (item.startsWith("timeout="))
                keepAliveMs = qBound(0LL, item.mid(8).toLongLong(), 86400LL) * 1000;
        }
    }
    QAbstractSocket *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    m_pool->keep(this, socket, keepAliveMs);
    return true;
}

void HttpReply::abort()
{
    if (m_done)
        return;
    // The device is closed and unread data is discarded before the reply finishes as cancelled.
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
    // 0 means nothing yet while the reply runs; -1 means the end once it is done.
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
    // A raised or removed limit resumes reading through a queued pump.
    if (!m_done && m_socket && !m_pumpQueued) {
        m_pumpQueued = true;
        QMetaObject::invokeMethod(this, &HttpReply::pump, Qt::QueuedConnection);
    }
}

void HttpReply::ignoreSslErrors()
{
    // The flag also covers handshakes of later hops, since handshakeErrors reads it.
    m_ignoreAllSslErrors = true;
    if (auto *socket = qobject_cast<QSslSocket *>(m_socket))
        socket->ignoreSslErrors();
}

void HttpReply::sslConfigurationImplementation(QSslConfiguration &configuration) const
{
    // A live TLS socket gives its own configuration; otherwise the one kept for the next start is
    // returned.
    if (auto *socket = qobject_cast<QSslSocket *>(m_socket))
        configuration = socket->sslConfiguration();
    else
        configuration = m_tls;
}

void HttpReply::setSslConfigurationImplementation(const QSslConfiguration &configuration)
{
    // It takes effect at the next start, which builds the origin from m_tls.
    m_tls = configuration;
}

void HttpReply::ignoreSslErrorsImplementation(const QList<QSslError> &errors)
{
    // handshakeErrors ignores a handshake's errors only if all of them are in this list.
    m_ignoredSslErrors = errors;
}

} // namespace platform
