#pragma once

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QVariantMap>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
struct KMAppConfig;
struct KMRequestContext;

struct IDNetWorkingError
{
    enum Kind {
        Transport,        // no connection, TLS refused, ...
        TimedOut,         // silent too long, or too slow after kAnswerGraceMs
        TooLarge,         // an answer announced or sent past its limit
        Cancelled,        // cancelAllRequest
        HttpStatus,       // outside 200..299
        ContentType,      // a non-empty body of a type we do not take
        InvalidParameter, // refused locally, nothing was sent
    };
    Kind kind = Transport;
    int httpStatus = 0;
    QString detail; // for diagnostics only; never shown
};

// The raw answer body; `host` is always empty.
using IDNetWorkingSuccessBlock = std::function<void(const QByteArray &body, const QString &host)>;
using IDNetWorkingFailBlock = std::function<void(const IDNetWorkingError &error)>;

// The app's only door to the network for its own calls. All calls are made
// and answered on the main thread.
class IDNetWorking
{
public:
    enum HttpMethod { GET = 1, POST = 2 };

    // Whatever a host sends, an answer ends at these sizes, and after this
    // grace it must keep a pace (platform::AnswerLimits).
    // The largest ERP answers are pages and lists of a few dozen records,
    // tens of kilobytes; the map look-ups ask for 15 places at most.
    static constexpr qint64 kMaxErpAnswerBytes = 2 * 1024 * 1024;
    static constexpr qint64 kMaxMapAnswerBytes = 1024 * 1024;
    static constexpr qint64 kAnswerGraceMs = 60 * 1000;

    // The ERP POST to `request.url`: the parameters enciphered (and signed
    // once the request carries a signing key) into `param`, with `devid`,
    // `sid` and `regid`.
    static QNetworkReply *postWithUrl(const KMRequestContext &request, bool refreshCache,
                                      const QVariantMap &params, IDNetWorkingSuccessBlock success,
                                      IDNetWorkingFailBlock fail);
    // The same fields as a query string.
    static QNetworkReply *getWithUrl(const KMRequestContext &request, bool refreshCache,
                                     const QVariantMap &params, IDNetWorkingSuccessBlock success,
                                     IDNetWorkingFailBlock fail);
    // Returns nullptr and calls nothing for a method other than GET and POST;
    // returns nullptr and fails (later, never inside the call) when a value
    // cannot travel unambiguously.
    static QNetworkReply *_requestWithUrl(const KMRequestContext &request, bool refreshCache,
                                          int httpMedth, const QVariantMap &params,
                                          IDNetWorkingSuccessBlock success,
                                          IDNetWorkingFailBlock fail);
    // A plain GET of `request.url` (the map look-ups): no form fields, no app
    // User-Agent, answers up to kMaxMapAnswerBytes.
    static QNetworkReply *normalGetWithUrl(const KMRequestContext &request, bool refreshCache,
                                           IDNetWorkingSuccessBlock success,
                                           IDNetWorkingFailBlock fail);

    // The form fields of an ERP call, URL-encoded, in a fixed order.
    static QByteArray formBody(const KMRequestContext &request, const QVariantMap &params);

    static QList<QNetworkReply *> allTasks();
    // Every running call ends through its fail block with Cancelled.
    static void cancelAllRequest();
    // The same for one call, before this returns.
    static void cancelRequest(QNetworkReply *reply);

    // Tests answer in-process through their own manager. Not owned.
    static void setNetworkAccessManager(QNetworkAccessManager *manager);
    static QNetworkAccessManager *networkAccessManager();
    // The silence allowed on the line: 30 s unless a test makes it shorter.
    static void setTimeoutMs(int ms);
    static int timeoutMs();

    // Server certificates are verified against the system CAs plus the
    // configured bundle; the configured PKCS#12 client certificate, if any,
    // is presented when the server asks.
    static QSslConfiguration sslConfiguration(const KMAppConfig &config,
                                              bool withClientCertificate);
    // Where the system CAs come from: QSslConfiguration::systemCaCertificates
    // unless a test stands in a store of its own. An empty function restores it.
    using CaSource = std::function<QList<QSslCertificate>()>;
    static void setSystemCaSource(CaSource source);
};
