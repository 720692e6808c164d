/*
 * Fakes of the platform services that record each call made on them and emit signals or run
 * callbacks only when a test calls a driving method such as completeRegistration, fix or answer.
 * The image loader keeps each accepted request in a map keyed by ticket until it is answered,
 * failed or cancelled, and treats a request whose receiver was destroyed as dead.
 */
#include "FakeServices.h"

#include <QMetaMethod>

namespace testsupport {

bool FakeUrlOpener::open(const QUrl &url)
{
    // Every request is recorded, refused ones included; only those passing both setCanOpen and the
    // inherited isAllowed rule reach opened().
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
    // The id is stored before the signal so a slot that reads registrationId() already sees it.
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
    // The payment stays in the list, so a second call answers the same one again.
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

platform::ImageLoader::Ticket FakeImageLoader::load(const QUrl &url, QObject *receiver, Done done,
                                                    Kind kind, const QSize &shownSize)
{
    // A refused address gets ticket 0 and leaves no record; accepted tickets count up from 1, so 0
    // never names a request.
    if (!isLoadable(url))
        return 0;
    m_requested.append(url);
    m_kinds.append(kind);
    m_shownSizes.append(shownSize);
    const Ticket ticket = m_next++;
    // hadReceiver tells a receiver destroyed since from none given, as both leave the QPointer
    // null.
    m_open.insert(ticket, Request{url, receiver, receiver != nullptr, std::move(done)});
    return ticket;
}

void FakeImageLoader::cancel(Ticket ticket)
{
    const auto found = m_open.find(ticket);
    if (found == m_open.end())
        return;
    m_cancelled.append(found->url);
    m_open.erase(found);
}

bool FakeImageLoader::isLive(const Request &request) const
{
    return !request.hadReceiver || request.receiver;
}

int FakeImageLoader::answer(const QUrl &url, const QImage &image)
{
    // Matching requests are taken out before any callback runs, so a callback may load or cancel
    // without disturbing this walk; dead ones are dropped uncounted. Example: two loads of one
    // address, one receiver deleted since: both leave, 1 is returned.
    QList<Request> answered;
    for (auto it = m_open.begin(); it != m_open.end();) {
        if (it->url == url) {
            answered.append(*it);
            it = m_open.erase(it);
        } else {
            ++it;
        }
    }
    int count = 0;
    for (const Request &request : std::as_const(answered)) {
        if (isLive(request) && request.done) {
            request.done(image);
            ++count;
        }
    }
    return count;
}

QList<QUrl> FakeImageLoader::waiting() const
{
    QList<QUrl> urls;
    for (const Request &request : m_open) {
        if (isLive(request))
            urls.append(request.url);
    }
    return urls;
}

} // namespace testsupport
