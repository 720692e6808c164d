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

// The same, with `otherwise` given the answer instead once `context` has gone:
// what the staff member must still learn after leaving (a failure told on the
// window rather than on the screen).
template <class Call, class Otherwise>
auto whileAlive(QObject *context, Call call, Otherwise otherwise)
{
    return [context = QPointer<QObject>(context), handed = std::make_shared<bool>(false),
            call = std::move(call), otherwise = std::move(otherwise)](auto &&...answer) {
        if (std::exchange(*handed, true))
            return;
        if (context)
            call(std::forward<decltype(answer)>(answer)...);
        else
            otherwise(std::forward<decltype(answer)>(answer)...);
    };
}

} // namespace platform
