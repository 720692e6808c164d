#pragma once

#include <QPointer>

#include <memory>
#include <utility>

namespace platform {

// The part of an answer that only a screen acts on, when the answer itself
// outlives the screen (a change the server accepted still says so on the
// window; a call still goes out; an archive is still written). The request
// goes to appRequestReceiver(); the screen's part is wrapped with
// whileAlive() below, which hands it the answer only while `context` (the
// screen, or its request receiver) lives, so nothing asks whether the screen
// is still there.
class ContextCall
{
public:
    explicit ContextCall(QObject *context);

    // True the first time it is asked while the context lives, in this or any
    // copy; false ever after.
    bool claim() const;

private:
    QPointer<QObject> m_context;
    std::shared_ptr<bool> m_claimed;
};

// `call` as a handler that is given the answer while `context` lives, once.
// Copies share the once, so a request's success and failure paths may each
// hold one.
template <class Call> auto whileAlive(QObject *context, Call call)
{
    return [once = ContextCall(context), call = std::move(call)](auto &&...answer) {
        if (once.claim())
            call(std::forward<decltype(answer)>(answer)...);
    };
}

} // namespace platform
