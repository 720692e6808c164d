/*
 * Sends the app's ERP and map requests through one shared network manager and hands each finished
 * reply to its success or fail block. formBody signs, enciphers and URL-encodes the parameters,
 * and _requestWithUrl or normalGetWithUrl builds the request. track lists the reply in the
 * mutex-guarded task list and hooks up the size and pace watch, the TLS error record and
 * finishReply. cancelRequest and the overrun watch only set properties on the reply, which
 * finishReply reads to choose the error kind. sslConfiguration builds the TLS settings and caches
 * them until the configuration or the CA source changes.
 */
#include "IDNetWorking.h"

#include "AnswerLimits.h"
#include "KMAppConfig.h"
#include "KMRequestContext.h"
#include "KMSecurityHelper.h"
#include "Logger.h"
#include "NetworkAccess.h"
#include "StoredFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QSslKey>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <cstring>

#include <openssl/provider.h>

namespace {

// Guards g_tasks only; its QPointer entries turn null once their reply is destroyed.
QMutex g_tasksLock;
QList<QPointer<QNetworkReply>> g_tasks;
// A manager set by a test; QPointer lets manager() fall back to its own manager once the test's
// one is destroyed.
QPointer<QNetworkAccessManager> g_manager;
// Read when each request is built, so a change applies only to later requests.
int g_timeoutMs = 30000;
IDNetWorking::CaSource g_systemCaSource;
// Bumped by each setSystemCaSource call so sslConfiguration rebuilds its cache, even when the same
// function is set again.
int g_caSourceGeneration = 0;

// Set by cancelRequest before abort, so finishReply reports Cancelled and logs nothing.
const char kCancelledProperty[] = "kemoCancelled";
// TLS error texts collected from sslErrors, used only for the log.
const char kSslErrorsProperty[] = "kemoSslErrors";
// Which of its limits stopped the reply (AnswerLimits::Overrun), when one
// did, and that limit for the log.
const char kOverrunProperty[] = "kemoOverrun";
const char kOverrunCauseProperty[] = "kemoOverrunCause";
// The system's whole CA bundle is about 200 KB; a client certificate a few.
constexpr qint64 kCaBundleMaxBytes = 4 * 1024 * 1024;
constexpr qint64 kClientCertificateMaxBytes = 1024 * 1024;

QNetworkAccessManager *manager()
{
    if (g_manager)
        return g_manager;
    // Made on first use with the application object as parent, then reused.
    static QNetworkAccessManager *own = nullptr;
    if (!own)
        own = new platform::NetworkAccess(QCoreApplication::instance());
    return own;
}

void addTask(QNetworkReply *reply)
{
    QMutexLocker locker(&g_tasksLock);
    g_tasks.append(reply);
}

void removeTask(QNetworkReply *reply)
{
    QMutexLocker locker(&g_tasksLock);
    // Also drops entries whose reply is already gone, so the list does not keep null pointers.
    g_tasks.removeIf([reply](const QPointer<QNetworkReply> &p) { return !p || p == reply; });
}

bool acceptedContentType(const QNetworkReply *reply)
{
    QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    // Parameters are cut off and case is ignored: "Application/JSON; charset=utf-8" becomes
    // "application/json". Any image/ type is accepted too.
    type = type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    static const QStringList accepted = {
        QStringLiteral("application/json"), QStringLiteral("text/html"),
        QStringLiteral("text/json"),        QStringLiteral("text/plain"),
        QStringLiteral("text/javascript"),  QStringLiteral("text/xml"),
    };
    return accepted.contains(type) || type.startsWith(QLatin1String("image/"));
}

// What went wrong, for the log. Built from the error kind, the status, the
// content type and the TLS errors only: Qt's own error texts may quote the
// whole URL, and a GET's query carries the session and the parameters.
QString failureCause(const QNetworkReply *reply, const IDNetWorkingError &error)
{
    // An overrun is reported by the limit that stopped it, whatever error kind it was mapped to.
    if (reply->property(kOverrunProperty).isValid())
        return reply->property(kOverrunCauseProperty).toString();
    switch (error.kind) {
    case IDNetWorkingError::TimedOut:
        // The timeout quoted is the one set on this request, not the current g_timeoutMs.
        return QStringLiteral("no answer within %1 ms").arg(reply->request().transferTimeout());
    case IDNetWorkingError::HttpStatus:
        return QStringLiteral("HTTP status %1").arg(error.httpStatus);
    case IDNetWorkingError::ContentType:
        return QStringLiteral("answer of content type \"%1\" refused")
            .arg(reply->header(QNetworkRequest::ContentTypeHeader).toString());
    default:
        break;
    }
    // Any other failure is named by its QNetworkReply::NetworkError key, for example
    // "HostNotFoundError", plus the recorded TLS error texts.
    const QMetaEnum codes = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    QString cause = QString::fromLatin1(codes.valueToKey(reply->error()));
    const QStringList tls = reply->property(kSslErrorsProperty).toStringList();
    if (!tls.isEmpty())
        cause += QStringLiteral(" (TLS: %1)").arg(tls.join(QStringLiteral("; ")));
    return cause;
}

void logFailure(const QNetworkReply *reply, const IDNetWorkingError &error)
{
    // User info, query and fragment are dropped, so credentials, the session id and the parameters
    // of a GET stay out of the log.
    const QString where =
        reply->url()
            .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString();
    platform::Logger::error(
        QStringLiteral("request to %1 failed: %2").arg(where, failureCause(reply, error)));
}

void finishReply(QNetworkReply *reply, const IDNetWorkingSuccessBlock &success,
                 const IDNetWorkingFailBlock &fail)
{
    // The reply is deleted only when control returns to the event loop, so the blocks below may
    // still read it but must not keep it.
    reply->deleteLater();
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    IDNetWorkingError error;
    bool failed = true;
    const QVariant overrun = reply->property(kOverrunProperty);
    // The order matters: abort also sets OperationCanceledError, so the cancel mark and then an
    // overrun are checked before that code is read as a time-out. An HTTP error status is checked
    // before reply->error(), which Qt also sets for 4xx and 5xx statuses.
    if (reply->property(kCancelledProperty).toBool()) {
        error.kind = IDNetWorkingError::Cancelled;
    } else if (overrun.isValid()) {
        error.kind = overrun.toInt() == int(platform::AnswerLimits::Overrun::TooLarge)
                         ? IDNetWorkingError::TooLarge
                         : IDNetWorkingError::TimedOut;
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // A transfer time-out aborts the reply with this code.
        error.kind = IDNetWorkingError::TimedOut;
    } else if (status != 0 && (status < 200 || status > 299)) {
        error.kind = IDNetWorkingError::HttpStatus;
        error.httpStatus = status;
    } else if (reply->error() != QNetworkReply::NoError) {
        error.kind = IDNetWorkingError::Transport;
        error.detail = reply->errorString();
    } else if (!body.isEmpty() && !acceptedContentType(reply)) {
        error.kind = IDNetWorkingError::ContentType;
        error.httpStatus = status;
    } else {
        failed = false;
    }
    // A failed reply leaves the task list before fail runs; a successful one is still listed by
    // allTasks while success runs.
    if (failed) {
        if (error.kind != IDNetWorkingError::Cancelled)
            logFailure(reply, error);
        removeTask(reply);
        if (fail)
            fail(error);
        return;
    }
    if (success)
        success(body, QString());
    removeTask(reply);
}

QNetworkReply *track(QNetworkReply *reply, qint64 maxAnswerBytes, IDNetWorkingSuccessBlock success,
                     IDNetWorkingFailBlock fail)
{
    addTask(reply);
    // One AnswerLimits value both watches the reply and, captured by copy, supplies the limits
    // quoted in the overrun cause.
    const platform::AnswerLimits limits{maxAnswerBytes, IDNetWorking::kAnswerGraceMs};
    // The watcher only marks the reply; finishReply and failureCause read back how it then ends.
    limits.watch(reply, [reply, limits](platform::AnswerLimits::Overrun why) {
        reply->setProperty(kOverrunProperty, int(why));
        reply->setProperty(kOverrunCauseProperty,
                           why == platform::AnswerLimits::Overrun::TooLarge
                               ? QStringLiteral("answer larger than %1 bytes").arg(limits.maxBytes)
                               : QStringLiteral("slower than %1 bytes a second after %2 ms")
                                     .arg(limits.minBytesPerSecond)
                                     .arg(limits.graceMs));
    });
    // The errors are recorded, not ignored, so the handshake still fails and ends as Transport,
    // with these texts in the log. With the reply as context object, these connections drop when
    // it is destroyed.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [reply](const QList<QSslError> &errors) {
                         QStringList texts;
                         for (const QSslError &e : errors)
                             texts << e.errorString();
                         reply->setProperty(kSslErrorsProperty, texts);
                     });
    // The blocks are moved into the connection, which runs finishReply when the reply finishes.
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, success = std::move(success), fail = std::move(fail)] {
                         finishReply(reply, success, fail);
                     });
    return reply;
}

// name=value with the value's UTF-8 bytes percent-encoded as
// QUrl::toPercentEncoding does (all but A-Z a-z 0-9 - . _ ~), in one pass:
// the Base64 of a large call is mostly letters, with "+", "/" and CR LF.
QByteArray encodeField(const char *name, const QString &value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    static const auto kKept = [] {
        std::array<bool, 256> kept{};
        for (int c = 0; c < 256; ++c) {
            kept[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                              c == '~';
        }
        return kept;
    }();
    const QByteArray utf8 = value.toUtf8();
    const qsizetype nameLength = qsizetype(std::strlen(name));
    // The buffer is sized for the worst case of three bytes per input byte and cut back
    // afterwards. For example, "a+b" gives "a%2Bb", and "é" (UTF-8 C3 A9) gives "%C3%A9".
    QByteArray field(nameLength + 1 + utf8.size() * 3, Qt::Uninitialized);
    char *out = field.data();
    std::memcpy(out, name, size_t(nameLength));
    out += nameLength;
    *out++ = '=';
    for (const char c : utf8) {
        const auto u = uchar(c);
        if (kKept[u]) {
            *out++ = c;
        } else {
            out[0] = '%';
            out[1] = kHex[u >> 4];
            out[2] = kHex[u & 0xF];
            out += 3;
        }
    }
    field.truncate(out - field.constData());
    return field;
}

// The last built pair of configurations and the inputs it was built from; both variants are built
// together.
struct TlsCache
{
    int caSourceGeneration = 0;
    QString caBundle, clientCertificate, passphrase;
    bool valid = false;
    QSslConfiguration withClient, withoutClient;
};

// Loads the providers into the default library context once per process, before the first PKCS#12
// import.
void loadOpenSslProviders()
{
    // PKCS#12 files made with the legacy algorithms import only with both.
    static const bool loaded = [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        return true;
    }();
    Q_UNUSED(loaded);
}

} // namespace

// Signing comes before enciphering, so the signature travels inside the enciphered param. devid,
// sid and regid follow in that order and are left out when empty.
QByteArray IDNetWorking::formBody(const KMRequestContext &request, const QVariantMap &params)
{
    const QString text = KMSecurityHelper::signParamText(
        KMSecurityHelper::securityHelperFactoryParamerString(params), request.skey);
    QByteArrayList fields;
    fields << encodeField("param", KMSecurityHelper::securityHelperEncrypt(text));
    if (!request.devid.isEmpty())
        fields << encodeField("devid", request.devid);
    if (!request.sid.isEmpty())
        fields << encodeField("sid", request.sid);
    if (!request.regid.isEmpty())
        fields << encodeField("regid", request.regid);
    return fields.join('&');
}

QNetworkReply *IDNetWorking::postWithUrl(const KMRequestContext &request, bool refreshCache,
                                         const QVariantMap &params,
                                         IDNetWorkingSuccessBlock success,
                                         IDNetWorkingFailBlock fail)
{
    return _requestWithUrl(request, refreshCache, POST, params, std::move(success),
                           std::move(fail));
}

QNetworkReply *IDNetWorking::getWithUrl(const KMRequestContext &request, bool refreshCache,
                                        const QVariantMap &params, IDNetWorkingSuccessBlock success,
                                        IDNetWorkingFailBlock fail)
{
    return _requestWithUrl(request, refreshCache, GET, params, std::move(success), std::move(fail));
}

QNetworkReply *IDNetWorking::_requestWithUrl(const KMRequestContext &context, bool, int httpMedth,
                                             const QVariantMap &params,
                                             IDNetWorkingSuccessBlock success,
                                             IDNetWorkingFailBlock fail)
{
    if (httpMedth != GET && httpMedth != POST)
        return nullptr;
    if (KMSecurityHelper::hasUnsafeValue(params)) {
        // The parameter text has no escaping: such a value would smuggle in
        // other parameters, so nothing is sent.
        if (fail) {
            // Queued on the application object, so fail runs from the event loop after this call
            // has returned nullptr.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [fail] {
                    fail({IDNetWorkingError::InvalidParameter, 0, QString()});
                },
                Qt::QueuedConnection);
        }
        return nullptr;
    }
    const QByteArray body = formBody(context, params);
    // For a GET the already percent-encoded fields become the query as they are, which puts the
    // session id and parameters in the URL.
    QUrl target(context.url);
    if (httpMedth == GET)
        target.setQuery(QString::fromLatin1(body), QUrl::StrictMode);
    QNetworkRequest request(target);
    request.setTransferTimeout(g_timeoutMs);
    request.setSslConfiguration(context.tls);
    request.setAttribute(platform::NetworkAccess::kReadAttribute, context.read);
    if (!context.userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, context.userAgent);
    QNetworkReply *reply = nullptr;
    if (httpMedth == POST) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        reply = manager()->post(request, body);
    } else {
        reply = manager()->get(request);
    }
    return track(reply, kMaxErpAnswerBytes, std::move(success), std::move(fail));
}

QNetworkReply *IDNetWorking::normalGetWithUrl(const KMRequestContext &context, bool,
                                              IDNetWorkingSuccessBlock success,
                                              IDNetWorkingFailBlock fail)
{
    QNetworkRequest request{QUrl(context.url)};
    request.setTransferTimeout(g_timeoutMs);
    request.setSslConfiguration(context.tls);
    return track(manager()->get(request), kMaxMapAnswerBytes, std::move(success), std::move(fail));
}

// The pointers stay valid only until the event loop deletes finished replies.
QList<QNetworkReply *> IDNetWorking::allTasks()
{
    QMutexLocker locker(&g_tasksLock);
    QList<QNetworkReply *> tasks;
    for (const auto &p : std::as_const(g_tasks)) {
        if (p)
            tasks << p;
    }
    return tasks;
}

void IDNetWorking::cancelAllRequest()
{
    QList<QPointer<QNetworkReply>> tasks;
    {
        QMutexLocker locker(&g_tasksLock);
        // Swapping empties g_tasks in one step. Requests that fail blocks start during the
        // cancelling land in the new list and are not cancelled by this call.
        tasks.swap(g_tasks);
    }
    // abort() finishes the reply synchronously, which re-enters removeTask:
    // the list is already empty by then, and the lock is not held.
    for (const auto &reply : std::as_const(tasks))
        cancelRequest(reply);
}

void IDNetWorking::cancelRequest(QNetworkReply *reply)
{
    // A null or already finished reply is left alone.
    if (!reply || !reply->isRunning())
        return;
    reply->setProperty(kCancelledProperty, true);
    reply->abort();
}

void IDNetWorking::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    g_manager = manager;
}

QNetworkAccessManager *IDNetWorking::networkAccessManager()
{
    return manager();
}

void IDNetWorking::setTimeoutMs(int ms)
{
    g_timeoutMs = ms;
}

int IDNetWorking::timeoutMs()
{
    return g_timeoutMs;
}

QSslConfiguration IDNetWorking::sslConfiguration(const KMAppConfig &config,
                                                 bool withClientCertificate)
{
    static TlsCache cache;
    // Rebuilt when the CA source generation or any of the three configured values differs from the
    // cached inputs; for example, a new passphrase rebuilds both configurations.
    if (!cache.valid || cache.caSourceGeneration != g_caSourceGeneration ||
        cache.caBundle != config.caBundlePath ||
        cache.clientCertificate != config.clientCertificatePath ||
        cache.passphrase != config.clientCertificatePassphrase) {
        // Peer verification is set explicitly, whatever the default configuration holds.
        QSslConfiguration base = QSslConfiguration::defaultConfiguration();
        base.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // Any explicit CA list switches off Qt's loading of the system CAs on
        // demand, so the list is given whole: the system's plus the bundle.
        QList<QSslCertificate> trusted =
            g_systemCaSource ? g_systemCaSource() : QSslConfiguration::systemCaCertificates();
        if (!config.caBundlePath.isEmpty()) {
            const platform::FileContent bundle =
                platform::readRegularFile(config.caBundlePath, kCaBundleMaxBytes);
            const QList<QSslCertificate> extra =
                bundle.isRead() ? QSslCertificate::fromData(bundle.bytes, QSsl::Pem)
                                : QList<QSslCertificate>();
            // An unreadable bundle is logged with its reason. A bundle read without error but
            // holding no PEM certificate, or unread with no reason given, is logged as having
            // none. The system CAs stay in either case.
            if (!bundle.isRead() && !bundle.why.isEmpty())
                platform::Logger::error(
                    QStringLiteral("the configured CA bundle cannot be read (%1)").arg(bundle.why));
            else if (extra.isEmpty())
                platform::Logger::error(
                    QStringLiteral("no CA certificate in the configured bundle"));
            trusted += extra;
        }
        base.setCaCertificates(trusted);
        // The client variant starts as a copy of base; if the import fails it stays identical to
        // base and presents no certificate.
        QSslConfiguration client = base;
        if (!config.clientCertificatePath.isEmpty()) {
            loadOpenSslProviders();
            platform::FileContent file =
                platform::readRegularFile(config.clientCertificatePath, kClientCertificateMaxBytes);
            QBuffer bytes(&file.bytes);
            QSslKey key;
            QSslCertificate certificate;
            QList<QSslCertificate> chain;
            // The file is read with a size cap and then imported from memory through a QBuffer,
            // with the passphrase in UTF-8.
            if (file.isRead() && bytes.open(QIODevice::ReadOnly) &&
                QSslCertificate::importPkcs12(&bytes, &key, &certificate, &chain,
                                              config.clientCertificatePassphrase.toUtf8())) {
                client.setPrivateKey(key);
                client.setLocalCertificate(certificate);
            } else {
                platform::Logger::error(QStringLiteral("client certificate could not be loaded%1")
                                            .arg(file.why.isEmpty()
                                                     ? QString()
                                                     : QStringLiteral(" (%1)").arg(file.why)));
            }
        }
        // The result is cached even after a failed load, so a broken bundle or certificate is not
        // read or logged again until an input changes.
        cache = {g_caSourceGeneration,
                 config.caBundlePath,
                 config.clientCertificatePath,
                 config.clientCertificatePassphrase,
                 true,
                 client,
                 base};
    }
    return withClientCertificate ? cache.withClient : cache.withoutClient;
}

void IDNetWorking::setSystemCaSource(CaSource source)
{
    g_systemCaSource = std::move(source);
    ++g_caSourceGeneration;
}
