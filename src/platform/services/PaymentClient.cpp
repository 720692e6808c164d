/*
 * Turns the payment app's return URLs into result maps and signals, and builds those URLs. Both
 * handlers check only the host and read the same three keys; returnUrl and resultFromUrl encode
 * and decode those keys the same way. The default client can only log an error when asked to pay.
 */
#include "PaymentClient.h"

#include "Logger.h"

#include <QUrlQuery>

namespace platform {

namespace {
class NoPaymentApp : public PaymentClient
{
public:
    // Nothing is emitted, so whoever waits for paymentFinished gets no answer.
    void pay(const QString &, const QString &) override
    {
        Logger::error(QStringLiteral("payment: no payment app installed"));
    }
};
} // namespace

bool PaymentClient::handlePaymentReturn(const QUrl &url)
{
    // Scheme and path are not checked; any URL with this host is taken.
    if (url.host() != QLatin1String("safepay"))
        return false;
    emit paymentFinished(resultFromUrl(url));
    return true;
}

bool PaymentClient::handleAuthReturn(const QUrl &url)
{
    if (url.host() != QLatin1String("platformapi"))
        return false;
    emit authorisationFinished(resultFromUrl(url));
    return true;
}

QUrl PaymentClient::returnUrl(const QString &scheme, const QVariantMap &result)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(QStringLiteral("safepay"));
    url.setPath(QStringLiteral("/"));
    QString query;
    // Always in this order. A key missing from `result` gives "key=" with an empty value, and a
    // memo of "a+b&c" is written as "a%2Bb%26c".
    for (const char *key : {"resultStatus", "memo", "result"}) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        // Each value percent-encoded whole, so "+", "&" and "=" survive.
        query += QLatin1String(key) + QLatin1Char('=') +
                 QString::fromLatin1(
                     QUrl::toPercentEncoding(result.value(QLatin1String(key)).toString()));
    }
    // The query text is already encoded; StrictMode has QUrl take it as written.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QVariantMap PaymentClient::resultFromUrl(const QUrl &url)
{
    QVariantMap result;
    const QUrlQuery query(url);
    for (const char *key : {"resultStatus", "memo", "result"}) {
        // FullyDecoded undoes that encoding. An absent key reads as an empty string, so the map
        // always holds all three keys.
        result.insert(QLatin1String(key),
                      query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded));
    }
    return result;
}

PaymentClient &PaymentClient::defaultInstance()
{
    static NoPaymentApp none;
    return none;
}

} // namespace platform
