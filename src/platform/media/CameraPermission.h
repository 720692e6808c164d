#pragma once

#include "Installable.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {

// Whether the app may use the camera. A desktop has no such question: the
// default grants it. Tests inject the other answers.
class CameraPermission : public Installable<CameraPermission>
{
public:
    enum class Status { NotDetermined, Restricted, Denied, Authorized };

    virtual ~CameraPermission() = default;
    virtual Status status() const = 0;
    // Asks the user; `answer` runs once, later, on the main thread, only while
    // `receiver` lives.
    virtual void requestAccess(QObject *receiver, std::function<void(bool granted)> answer) = 0;

    static CameraPermission &defaultInstance();
};

} // namespace platform
