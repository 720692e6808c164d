/*
 * Sends m_regid to the server while a password is stored, retrying each failure after a scheduled
 * delay that lengthens with the attempt count; m_isRequesting lets only one attempt run at a time.
 */
#include "KMRequestHelper.h"

#include "KMBaseReq.h"
#include "KMUser.h"
#include "Logger.h"
#include "Scheduler.h"

#include <QPointer>
#include <QRandomGenerator>

KMRequestHelper *KMRequestHelper::sharedInstance()
{
    static KMRequestHelper *shared = new KMRequestHelper;
    return shared;
}

void KMRequestHelper::setRegid()
{
    // An empty password ends any retry chain and clears the flag so that a later call can start.
    if (kemoUser()->password().isEmpty()) {
        m_isRequesting = false;
        return;
    }
    if (m_regid.isEmpty()) {
        platform::Logger::error(QStringLiteral("regid为空"));
        return;
    }
    if (m_isRequesting)
        return;
    m_isRequesting = true;
    QPointer<KMRequestHelper> guard(this);
    KMBaseReq::loginReqForSetRegid(m_regid, [guard](bool ok, const QString &) {
        if (!guard)
            return;
        if (ok)
            guard->m_isRequesting = false;
        else
            guard->retryRequestSysn();
    });
}

void KMRequestHelper::retryRequestSysn()
{
    m_isRequesting = false;
    const auto delayMs = qint64(getSyncRandomTime() * 1000);
    platform::Scheduler::instance().schedule(delayMs, this, [this] { setRegid(); });
    // The count rises after its delay is read: the first three retries wait 1 s, the next seven
    // wait 2 s, and later ones wait 3 to 10 s.
    ++m_syncRandomTime;
}

double KMRequestHelper::getSyncRandomTime() const
{
    if (m_syncRandomTime < 3)
        return 1;
    if (m_syncRandomTime < 10)
        return 2;
    return 3 + (QRandomGenerator::global()->generate() & 7);
}
