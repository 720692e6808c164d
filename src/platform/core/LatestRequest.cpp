#include "LatestRequest.h"

namespace platform {

LatestRequest::~LatestRequest()
{
    cancel();
}

QObject *LatestRequest::next(QObject *owner)
{
    cancel();
    m_current = new QObject(owner);
    return m_current;
}

void LatestRequest::cancel()
{
    // At once, not later: an answer already waiting in the event queue would
    // still find a receiver that is only marked for deletion.
    delete m_current.data();
}

} // namespace platform
