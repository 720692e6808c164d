#pragma once

#include <QObject>

#include <functional>

namespace platform {

// The part of an answer that only a screen acts on, when the answer itself
// outlives the screen (a change the server accepted still says so on the
// window; a call still goes out; an archive is still written). The request
// goes to a receiver that stays; this object is made when the request starts
// and connects `call` with `context` (the screen's request receiver) as the
// connection's receiver, so Qt drops the call when the context goes and
// nothing asks whether the screen is still there.
class ContextCall : public QObject
{
    Q_OBJECT
public:
    // Owned by `parent`: what the answer lives on.
    ContextCall(QObject *context, std::function<void()> call, QObject *parent);

    // Makes the call while the context lives, then goes. Once.
    void run();

signals:
    void ran(QPrivateSignal);
};

} // namespace platform
