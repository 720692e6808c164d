#include "KMReplyReceiver.h"

#include "IDNetWorking.h"

#include <QNetworkReply>

KMReplyReceiver::KMReplyReceiver(QObject *receiver)
    : m_stand(receiver ? new QObject(receiver) : nullptr)
{}

void KMReplyReceiver::watch(QNetworkReply *reply) const
{
    // A request refused before sending ends without a reply; one answered at
    // once may have taken the stand already.
    if (!reply || !m_stand)
        return;
    // abort() finishes the reply before it returns. The stand's pointers are
    // clear by the time it reports its going, so that failure finds no
    // receiver.
    QObject::connect(m_stand, &QObject::destroyed, reply,
                     [reply] { IDNetWorking::cancelRequest(reply); });
}

bool KMReplyReceiver::take() const
{
    QObject *stand = m_stand;
    if (!stand)
        return false;
    QObject::disconnect(stand, &QObject::destroyed, nullptr, nullptr);
    delete stand;
    return true;
}
