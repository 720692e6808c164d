#pragma once

#include <QPointer>

#include <memory>
#include <utility>

namespace platform {

// The part of an answer that only a screen acts on, when the answer itself
// outlives the screen (a change the server accepted still says so on the
// window; a call still goes out; an archive is still written). The request
// goes to appRequestReceiver(); the screen's part is wrapped with
// whileAlive(), which hands it the answer only while `context` (the screen,
// or its request receiver) lives, so nothing asks whether the screen is still
// there.
//
// `call` as a handler that is given the answer while `context` lives, once.
// Copies share the once, so a request's success and failure paths may each
// hold one.
template <class Call> auto whileAlive(QObject *context, Call call)
{
    return [context = QPointer<QObject>(context), handed = std::make_shared<bool>(false),
            call = std::move(call)](auto &&...answer) {
        if (context && !std::exchange(*handed, true))
            call(std::forward<decltype(answer)>(answer)...);
    };
}

} // namespace platform
