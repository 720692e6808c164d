/*
 * Keeps uploading the account's push id until the ERP accepts it. setRegid lets at most one upload
 * run at a time, and each failure schedules another setRegid after a delay that grows with the
 * number of failures so far.
 */
#include "KMRequestHelper.h"

#include "KMLoginReq.h"
#include "KMUser.h"
#include "Logger.h"
#include "Scheduler.h"

#include <QRandomGenerator>

KMRequestHelper *KMRequestHelper::sharedInstance()
{
    static KMRequestHelper *shared = new KMRequestHelper;
    return shared;
}

void KMRequestHelper::setRegid()
{
    const KMUser *user = kemoUser();
    // Without a stored password nothing is sent and the flag is cleared; this is also what ends a
    // pending retry chain after sign-out.
    if (user->password().isEmpty()) {
        m_isRequesting = false;
        return;
    }
    const QString regid = user->regid();
    if (regid.isEmpty()) {
        platform::Logger::error(QStringLiteral("regid为空"));
        return;
    }
    // A running upload already covers this call; its own retries will pick up the current push id.
    if (m_isRequesting)
        return;
    m_isRequesting = true;
    KMBaseReq::loginReqForSetRegid(regid, this, [this](const KMReply<> &reply) {
        if (reply.ok)
            m_isRequesting = false;
        else
            retryRequestSysn();
    });
}

void KMRequestHelper::retryRequestSysn()
{
    m_isRequesting = false;
    const auto delayMs = qint64(getSyncRandomTime() * 1000);
    platform::Scheduler::instance().schedule(delayMs, this, [this] { setRegid(); });
    ++m_syncRandomTime;
}

double KMRequestHelper::getSyncRandomTime() const
{
    // The counter is raised after each scheduling, so the first 3 retries wait 1 s, the next 7
    // wait 2 s, and later ones wait 3 + (0–7) s, so between 3 and 10 s.
    if (m_syncRandomTime < 3)
        return 1;
    if (m_syncRandomTime < 10)
        return 2;
    return 3 + (QRandomGenerator::global()->generate() & 7);
}
