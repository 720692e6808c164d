/*
 * Runs a local HTTPS or plain HTTP server for tests, with certificates minted through OpenSSL at
 * run time. start() creates a self-signed EC certificate, writes it as ca.pem in a temporary
 * folder for clients to trust, and listens on a free loopback port. Each connection gets a
 * QSslSocket whose readyRead handler collects one request, records it and asks m_handler for an
 * Answer. It then replies the way the answer selects: normally, chunked, dripped, held for
 * release(), endless, broken off by a reset or an alert, or not at all. Idle kept-alive sockets
 * stay in m_kept until their next request or closeKeptConnections.
 */
#include "TestTlsServer.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Copies out a memory BIO's contents; the BIO owns that buffer, so the copy must be taken before
// BIO_free.
QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(length));
}

// Both issuer and subject context are cert itself, as for a self-signed certificate.
void addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Parses a URL-encoded form. '+' becomes a space before percent-decoding, so an encoded %2B stays
// a plus. Pairs without '=' are dropped, and a repeated name keeps its last value.
QMap<QString, QString> decodeForm(const QByteArray &body)
{
    QMap<QString, QString> form;
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            continue;
        QByteArray value = pair.mid(eq + 1);
        value.replace('+', ' ');
        form.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(eq))),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return form;
}

} // namespace

namespace {

// The caller frees both.
bool makeKeyAndCertificate(EVP_PKEY **pkeyOut, X509 **certOut)
{
    EVP_PKEY *pkey = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    // Version value 2 means X.509 v3, which the extensions added below require.
    X509_set_version(cert, 2);
    // Each certificate is its own CA: a subject of its own, so that a
    // verifier holding several of them picks the right issuer.
    static int made = 0;
    // The counter also sets the serial, so no two certificates of one run share a subject or a
    // serial.
    const QByteArray subject = "kemo test " + QByteArray::number(++made);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), long(made));
    // Valid from an hour back, which absorbs small clock differences, for one day.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, pkey);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(subject.constData()), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    *pkeyOut = pkey;
    *certOut = cert;
    // The outputs are set even when signing fails, so the caller frees them either way.
    return X509_sign(cert, pkey, EVP_sha256()) > 0;
}

} // namespace

// Returns false if signing failed or Qt could not parse either PEM; the outputs are overwritten in
// any case.
bool makeSelfSignedCertificate(QSslCertificate *certificate, QSslKey *key)
{
    EVP_PKEY *pkey = nullptr;
    X509 *cert = nullptr;
    const bool signedOk = makeKeyAndCertificate(&pkey, &cert);

    BIO *certBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    BIO *keyBio = BIO_new(BIO_s_mem());
    // The private key is written unencrypted, so QSslKey needs no passphrase.
    PEM_write_bio_PrivateKey(keyBio, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    *certificate = QSslCertificate(bioText(certBio), QSsl::Pem);
    *key = QSslKey(bioText(keyBio), QSsl::Ec, QSsl::Pem);
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(pkey);
    return signedOk && !certificate->isNull() && !key->isNull();
}

// Writes a passphrase-protected PKCS#12 file of a fresh key and certificate, and hands back that
// certificate.
bool makePkcs12File(const QString &path, const QByteArray &passphrase, QSslCertificate *certificate)
{
    EVP_PKEY *pkey = nullptr;
    X509 *cert = nullptr;
    bool ok = makeKeyAndCertificate(&pkey, &cert);
    PKCS12 *p12 =
        PKCS12_create(passphrase.constData(), "kemo client", pkey, cert, nullptr, 0, 0, 0, 0, 0);
    BIO *bio = BIO_new(BIO_s_mem());
    // Each step runs only if the ones before it succeeded; a failure leaves ok false, but the
    // cleanup below still runs.
    ok = ok && p12 && i2d_PKCS12_bio(bio, p12) > 0;
    BIO *certBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    *certificate = QSslCertificate(bioText(certBio), QSsl::Pem);
    QFile file(path);
    ok = ok && file.open(QIODevice::WriteOnly) && file.write(bioText(bio)) > 0;
    BIO_free(certBio);
    BIO_free(bio);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(pkey);
    return ok && !certificate->isNull();
}

TestTlsServer::TestTlsServer()
{
    // By default every request is answered 200 with an ERP code of 0.
    m_handler = [](const Request &) { return Answer{200, "application/json", "{\"code\":0}"}; };
}

// Certificate first, then ca.pem, then listening; port 0 lets the system pick a free port, which
// serverPort reports afterwards.
bool TestTlsServer::start()
{
    if (!makeSelfSignedCertificate(&m_certificate, &m_key))
        return false;
    if (!m_dir.isValid())
        return false;
    m_caPath = m_dir.filePath(QStringLiteral("ca.pem"));
    QFile ca(m_caPath);
    if (!ca.open(QIODevice::WriteOnly))
        return false;
    ca.write(m_certificate.toPem());
    ca.close();
    return listen(QHostAddress::LocalHost, 0);
}

QString TestTlsServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

void TestTlsServer::incomingConnection(qintptr handle)
{
    // Parented to the server, so a connection still open is deleted along with it.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    // A client certificate is demanded only when client authorities are set; otherwise the peer
    // goes unverified.
    if (!m_clientAuthorities.isEmpty()) {
        QSslConfiguration tls = socket->sslConfiguration();
        tls.setCaCertificates(m_clientAuthorities);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket->setSslConfiguration(tls);
    }
    // Shared by the lambda and kept across readyRead calls until a whole request has arrived.
    auto buffer = std::make_shared<QByteArray>();
    // Numbered from 1 and stored on each request, so a test can tell whether two requests shared a
    // connection.
    const int serial = ++m_connections;
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // Any TLS error ends the connection rather than being ignored.
    connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->disconnectFromHost(); });
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer, serial] {
        // Trap: with TLS 1.3 the client sends its request right behind its
        // side of the handshake, and Qt may hand that data over in the same
        // read in which it finds the client's certificate missing. A server
        // that asks for one must never take such a request.
        if (!m_clientAuthorities.isEmpty() && socket->peerCertificate().isNull()) {
            socket->abort();
            return;
        }
        buffer->append(socket->readAll());
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        // Lines split on '\n' keep a trailing '\r', which trimmed() removes; header names are
        // lowercased for lookup.
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // A missing content-length reads as 0. Example: headerEnd 100 and length 20 need 124
        // buffered bytes before the request is taken.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer->size() < headerEnd + 4 + length)
            return;
        request.body = buffer->mid(headerEnd + 4, length);
        request.form = decodeForm(request.body);
        request.clientCertificate = socket->peerCertificate();
        request.connection = serial;
        // Cleared so that the next request on a kept connection starts fresh.
        buffer->clear();
        // A kept socket that sends a new request is busy again, so closeKeptConnections will not
        // touch it unless this answer keeps it once more.
        m_kept.removeAll(socket);
        m_requests.append(request);
        const Answer answer = m_handler(request);
        // The request is already recorded; the socket stays open with nothing written.
        if (answer.hang)
            return;
        if (answer.closeUnanswered) {
            socket->disconnectFromHost();
            return;
        }
        if (answer.resetUnanswered || answer.alertUnanswered) {
            // The raw descriptor is written to beneath Qt's TLS layer.
            const int fd = int(socket->socketDescriptor());
            if (answer.alertUnanswered) {
                // A fatal alert record (internal_error), written beneath the
                // TLS layer, where the client expects its next record.
                const char alert[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x50};
                if (::write(fd, alert, sizeof alert) != qint64(sizeof alert))
                    qWarning("the alert was not written");
            } else {
                // Closed without lingering, the kernel resets the connection.
                const linger now{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
            }
            // abort closes the descriptor at once, which with a zero linger sends a reset.
            socket->abort();
            return;
        }
        // Only a status line and then padding header lines without end, so the client never
        // reaches the end of the headers. feed keeps about four blocks of sixteen 1013-byte lines
        // queued and refills as bytes leave.
        if (answer.endlessHeader) {
            const QByteArray line = "X-Padding: " + QByteArray(1000, 'p') + "\r\n";
            const auto feed = [socket, block = line.repeated(16)] {
                while (socket->bytesToWrite() + socket->encryptedBytesToWrite() < 4 * block.size())
                    socket->write(block);
            };
            socket->write("HTTP/1.1 200 OK\r\n");
            connect(socket, &QSslSocket::bytesWritten, socket, feed);
            connect(socket, &QSslSocket::encryptedBytesWritten, socket, feed);
            feed();
            return;
        }
        // The reason phrase is always X; only the status number carries meaning.
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
        if (!answer.contentType.isEmpty())
            response += "Content-Type: " + answer.contentType + "\r\n";
        if (answer.chunked) {
            response += "Transfer-Encoding: chunked\r\n";
        } else if (answer.sendLength) {
            // announcedLength may differ from the real body. Example: announcedLength 100 with a
            // 10-byte body announces more bytes than are ever sent.
            const qint64 length =
                answer.announcedLength >= 0 ? answer.announcedLength : answer.body.size();
            response += "Content-Length: " + QByteArray::number(length) + "\r\n";
        }
        if (!answer.location.isEmpty())
            response += "Location: " + answer.location + "\r\n";
        // Without keepAlive the server announces the close; a keepAliveSeconds of -1 sends no
        // Keep-Alive header.
        if (!answer.keepAlive)
            response += "Connection: close\r\n";
        else if (answer.keepAliveSeconds >= 0)
            response +=
                "Keep-Alive: timeout=" + QByteArray::number(answer.keepAliveSeconds) + "\r\n";
        response += "\r\n";
        // Example: body "abcde", chunkBytes 2 and no extension give
        // "2\r\nab\r\n2\r\ncd\r\n1\r\ne\r\n", with sizes in hex. An empty input is returned as is,
        // so it never forms a premature zero chunk.
        const auto piece = [chunked = answer.chunked, step = answer.chunkBytes,
                            extension = answer.chunkExtension](const QByteArray &bytes) {
            if (!chunked || bytes.isEmpty())
                return bytes;
            const qsizetype size = step > 0 ? step : bytes.size();
            QByteArray chunks;
            for (qsizetype at = 0; at < bytes.size(); at += size) {
                const QByteArray part = bytes.mid(at, size);
                chunks += QByteArray::number(part.size(), 16) + extension + "\r\n" + part + "\r\n";
            }
            return chunks;
        };
        // The terminating chunk applies only to chunked replies.
        const QByteArray last = answer.chunked ? "0\r\n\r\n" : "";
        // One byte per tick, its own chunk when chunked. An endless body wraps around through the
        // modulo; otherwise the terminator and a close follow the last byte.
        if (answer.dripMs > 0) {
            socket->write(response);
            auto *drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket,
                    [socket, drip, piece, last, body = answer.body, endless = answer.endless,
                     sent = qsizetype(0)]() mutable {
                        if (endless || sent < body.size())
                            socket->write(piece(body.mid(sent++ % body.size(), 1)));
                        if (endless || sent < body.size())
                            return;
                        drip->stop();
                        socket->write(last);
                        socket->disconnectFromHost();
                    });
            drip->start(answer.dripMs);
            return;
        }
        // Headers go out now; the body goes out only as release() hands it over.
        if (answer.held) {
            socket->write(response);
            m_held.append({socket, answer.body, answer.endless, 0, answer.keepAlive});
            return;
        }
        if (answer.endless) {
            // Kept a few pieces ahead of the client, never more: the client
            // alone decides how much it takes in. Small pieces go out many
            // to a write.
            QByteArray next = piece(answer.body);
            // Example: a 100-byte piece is repeated 16384/100 = 163 times, so each write is 16300
            // bytes.
            next = next.repeated(qMax(qsizetype(1), 16 * 1024 / next.size()));
            const auto feed = [socket, next] {
                while (socket->bytesToWrite() + socket->encryptedBytesToWrite() < 4 * next.size())
                    socket->write(next);
            };
            socket->write(response);
            connect(socket, &QSslSocket::bytesWritten, socket, feed);
            connect(socket, &QSslSocket::encryptedBytesWritten, socket, feed);
            feed();
            return;
        }
        socket->write(response + piece(answer.body) + last);
        // A kept socket waits in m_kept for its next request or for closeKeptConnections.
        if (answer.keepAlive)
            m_kept.append(socket);
        else
            socket->disconnectFromHost();
    });
    // Encryption starts only after the handler is connected; for plain HTTP the socket reads the
    // request directly.
    if (!m_plainHttp)
        socket->startServerEncryption();
}

void TestTlsServer::closeKeptConnections(bool reset)
{
    // m_kept is emptied first, so sockets added while this runs are not touched.
    const auto kept = std::exchange(m_kept, {});
    for (const QPointer<QSslSocket> &socket : kept) {
        if (!socket)
            continue;
        if (reset) {
            // A close with unread bytes or a zero linger is a reset.
            const linger now{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            socket->abort();
        } else {
            // Gone by the time this returns, as far as the client's system
            // can tell: the client's event loop has not seen it yet.
            socket->disconnectFromHost();
            // Blocks up to a second until the socket is unconnected.
            if (socket && socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(1000);
        }
    }
}

// Sends up to bytes to each held reply and returns the total sent. Example: a 10-byte body with
// bytes 4 gets 4, 4 and then 2 over three calls; after the third it is kept alive or closed.
// Endless bodies wrap around and never finish.
qint64 TestTlsServer::release(qint64 bytes)
{
    qint64 released = 0;
    // Finished entries, whose body was cleared, and entries for deleted sockets are dropped first.
    m_held.removeIf([](const Held &held) { return !held.socket || held.body.isEmpty(); });
    for (Held &held : m_held) {
        if (held.body.isEmpty())
            continue;
        QByteArray out;
        while (out.size() < bytes && (held.endless || held.sent < held.body.size())) {
            const qsizetype at = held.sent % held.body.size();
            const QByteArray part = held.body.mid(at, bytes - out.size());
            out += part;
            held.sent += part.size();
        }
        held.socket->write(out);
        released += out.size();
        if (held.endless || held.sent < held.body.size())
            continue;
        if (held.keepAlive)
            m_kept.append(held.socket);
        else
            held.socket->disconnectFromHost();
        held.body.clear();
    }
    return released;
}
