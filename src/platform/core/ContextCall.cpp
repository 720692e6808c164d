#include "ContextCall.h"

namespace platform {

ContextCall::ContextCall(QObject *context, std::function<void()> call, QObject *parent)
    : QObject(parent)
{
    if (context && call)
        connect(this, &ContextCall::ran, context, std::move(call));
}

void ContextCall::run()
{
    emit ran(QPrivateSignal());
    disconnect(this, &ContextCall::ran, nullptr, nullptr);
    deleteLater();
}

} // namespace platform
