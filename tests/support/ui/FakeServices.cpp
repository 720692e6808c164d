#include "FakeServices.h"

namespace testsupport {

bool FakeUrlOpener::open(const QUrl &url)
{
    // Recorded before the check, so requested() also holds URLs that the inherited isAllowed()
    // rule refuses.
    m_requested.append(url);
    if (!isAllowed(url))
        return false;
    m_opened.append(url);
    return true;
}

void FakePushClient::registerApp(Delegate delegate)
{
    // The delegate is only stored; no callback runs here.
    m_delegate = std::move(delegate);
    m_registered = true;
}

void FakePushClient::handleRemoteNotification(const QVariantMap &userInfo)
{
    m_notifications.append(userInfo);
    deliverMessage(userInfo);
}

void FakePushClient::completeRegistration(const QString &registrationId)
{
    // The id is set before the callback, so a delegate that reads registrationId() inside it
    // already sees the new id.
    m_id = registrationId;
    if (m_delegate.requestSucceeded)
        m_delegate.requestSucceeded(QStringLiteral("registerApp"),
                                    {{QStringLiteral("regid"), registrationId}});
}

void FakePushClient::failRequest(const QString &operation, int code, const QVariantMap &data)
{
    if (m_delegate.requestFailed)
        m_delegate.requestFailed(operation, code, data);
}

void FakePushClient::deliverMessage(const QVariantMap &message)
{
    if (m_delegate.messageReceived)
        m_delegate.messageReceived(message);
}

void FakePaymentClient::pay(const QString &orderText, const QString &returnScheme,
                            ResultHandler completion)
{
    m_payments.append({orderText, returnScheme, std::move(completion)});
}

bool FakePaymentClient::handlePaymentReturn(const QUrl &url, ResultHandler handler)
{
    // Only a URL with the host "safepay" is claimed; its result comes from the inherited
    // resultFromUrl(). A null handler still claims the URL.
    if (url.host() != QLatin1String("safepay"))
        return false;
    if (handler)
        handler(resultFromUrl(url));
    return true;
}

bool FakePaymentClient::handleAuthReturn(const QUrl &url, ResultHandler)
{
    return url.host() == QLatin1String("platformapi");
}

bool FakePaymentClient::finishLastPayment(const QVariantMap &result)
{
    // The payment stays in the list, so a second call answers the same completion again.
    if (m_payments.isEmpty() || !m_payments.last().completion)
        return false;
    m_payments.last().completion(result);
    return true;
}

void FakeCrashReporter::reportException(const QString &type, const QString &reason,
                                        const QStringList &stack)
{
    m_reports.append({type, reason, stack});
}

} // namespace testsupport
