#include "KMPayHelper.h"

#include "KMUser.h"

#include "PaymentClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QUrl>

namespace {

// The push payload's values as the deposit screen takes them: a text as it
// is, a number as its decimal text, anything else (null, object...) empty.
QString payloadText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        return QString::number(number.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    return QString();
}

} // namespace

KMPayHelper *KMPayHelper::sharedInstance()
{
    // Created once, also when first asked from two threads at the same time.
    static KMPayHelper shared;
    return &shared;
}

void KMPayHelper::payHelperRequestWithOrder_sign(const QString &orderSign)
{
    if (orderSign.isEmpty())
        return;
    // The result comes back through the "safepay" return URL, which reaches
    // paymentFinished() through the payment client.
    platform::PaymentClient::instance().pay(orderSign, kAppScheme);
}

void KMPayHelper::openUrl(const QUrl &url)
{
    // Another app's URL with the same host is not the payment app's return.
    // QUrl keeps schemes in lower case.
    if (url.scheme() != kAppScheme)
        return;
    const QString host = url.host();
    if (host == QLatin1String("safepay"))
        platform::PaymentClient::instance().handlePaymentReturn(url);
    else if (host == QLatin1String("platformapi"))
        platform::PaymentClient::instance().handleAuthReturn(url);
}

void KMPayHelper::pushMessageReceived(const QVariantMap &message)
{
    const QVariant payload = message.value(QStringLiteral("payload"));
    if (payload.typeId() != QMetaType::QString || payload.toString().isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toString().toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    if (kemoUser()->account().isEmpty())
        return;
    emit codePayHelperBlock(payloadText(object.value(QStringLiteral("order_id"))),
                            payloadText(object.value(QStringLiteral("pay_state"))),
                            payloadText(object.value(QStringLiteral("party"))));
}

void KMPayHelper::paymentFinished(const QVariantMap &result)
{
    if (kemoUser()->account().isEmpty())
        return;
    emit payHelperBlock(result);
}
