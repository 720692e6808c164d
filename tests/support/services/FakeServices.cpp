#include "FakeServices.h"

#include <QMetaMethod>

namespace testsupport {

bool FakeUrlOpener::open(const QUrl &url)
{
    m_requested.append(url);
    if (!m_canOpen || !isAllowed(url))
        return false;
    m_opened.append(url);
    return true;
}

void FakePushClient::handleRemoteNotification(const QVariantMap &userInfo)
{
    m_notifications.append(userInfo);
    deliverMessage(userInfo);
}

void FakePushClient::completeRegistration(const QString &registrationId)
{
    m_id = registrationId;
    emit requestSucceeded(QStringLiteral("registerApp"),
                          {{QStringLiteral("regid"), registrationId}});
}

void FakePushClient::failRequest(const QString &operation, int code, const QVariantMap &data)
{
    emit requestFailed(operation, code, data);
}

void FakePaymentClient::pay(const QString &orderText, const QString &returnScheme)
{
    m_payments.append({orderText, returnScheme});
}

bool FakePaymentClient::finishLastPayment(const QVariantMap &result)
{
    if (m_payments.isEmpty())
        return false;
    return handlePaymentReturn(returnUrl(m_payments.last().returnScheme, result));
}

void FakeCrashReporter::reportException(const QString &type, const QString &reason,
                                        const QStringList &stack)
{
    m_reports.append({type, reason, stack});
}

void FakeLocationService::startUserLocationService()
{
    m_running = true;
    ++m_starts;
}

void FakeLocationService::stopUserLocationService()
{
    m_running = false;
    ++m_stops;
}

bool FakeLocationService::hasListener() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&LocationService::didUpdateUserLocation));
}

} // namespace testsupport
