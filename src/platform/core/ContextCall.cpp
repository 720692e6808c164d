/*
 * Implements the one-shot guard. The context is watched through a QPointer, and the claimed flag
 * is shared by every copy.
 */
#include "ContextCall.h"

namespace platform {

ContextCall::ContextCall(QObject *context)
    : m_context(context), m_claimed(std::make_shared<bool>(false))
{}

bool ContextCall::claim() const
{
    // Fails once the context is gone or any copy has already claimed.
    if (!m_context || *m_claimed)
        return false;
    *m_claimed = true;
    return true;
}

} // namespace platform
