#pragma once

#include <QString>

#include <functional>
#include <vector>

class QObject;

// Every operation of the request catalogue, started through its public entry
// point. Shared by the catalogue fuzz target, which picks one by the first
// byte of an input, the corpus maker, which seeds entry i with the
// sandbox's answers to `call`, and the transport test, which sends each over
// a connection that closes unanswered: keep new operations at the end, so
// that the inputs already in the corpus keep their operation.
namespace fuzzcatalogue {

struct Operation
{
    // The method the operation sends to the common endpoint, or the path it
    // posts to or gets ("/kmapi/login", "/geocoder/v2/").
    const char *call;
    // Starts the operation for `receiver`; `completed` runs when the
    // operation hands its reply over.
    void (*start)(QObject *receiver, const std::function<void()> &completed);
    // An answer that ends the session reaches no completion (the app reports
    // it instead); false for the operations that report it to their caller
    // too, and for the map look-ups, which have no sessions.
    bool silentOnSessionEnd = true;
};

const std::vector<Operation> &operations();

} // namespace fuzzcatalogue
