/*
 * Holds one button's title and handler; the receiver sits in a QPointer, so trigger runs the
 * handler only while that receiver still exists.
 */
#include "CKAlertAction.h"

std::shared_ptr<CKAlertAction>
CKAlertAction::actionWithTitle(const QString &title, const QObject *receiver, Handler handler)
{
    return std::shared_ptr<CKAlertAction>(new CKAlertAction(title, receiver, std::move(handler)));
}

CKAlertAction::CKAlertAction(const QString &title, const QObject *receiver, Handler handler)
    : m_title(title)
{
    setActionHandler(receiver, std::move(handler));
}

void CKAlertAction::setActionHandler(const QObject *receiver, Handler handler)
{
    // Debug builds assert that every handler comes with a receiver.
    Q_ASSERT(!handler || receiver);
    m_receiver = const_cast<QObject *>(receiver);
    m_actionHandler = std::move(handler);
}

void CKAlertAction::trigger()
{
    if (m_actionHandler && m_receiver) {
        // The handler is copied before the call, so it stays alive even if it replaces this
        // action's handler.
        const Handler handler = m_actionHandler;
        handler(this);
    }
}
