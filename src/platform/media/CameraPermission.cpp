/*
 * Supplies the default camera permission, which always grants. The answer is queued to the
 * receiver, so it arrives after requestAccess() returns, and never if the receiver is destroyed
 * first.
 */
#include "CameraPermission.h"

namespace platform {

namespace {

class GrantingCameraPermission : public CameraPermission
{
public:
    Status status() const override { return Status::Authorized; }
    void requestAccess(QObject *receiver, std::function<void(bool)> answer) override
    {
        QMetaObject::invokeMethod(
            receiver, [answer = std::move(answer)] { answer(true); }, Qt::QueuedConnection);
    }
};

} // namespace

CameraPermission &CameraPermission::defaultInstance()
{
    static GrantingCameraPermission granting;
    return granting;
}

} // namespace platform
