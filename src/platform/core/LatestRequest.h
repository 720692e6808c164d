#pragma once

#include <QObject>
#include <QPointer>

namespace platform {

// One request of a kind out at a time (a list's page, a search, a look-up).
// Each request goes out with its own receiver, and the request catalogue hands
// a reply only to a receiver that still lives: starting the next request
// deletes the receiver of the one before, so an older answer that comes late
// is dropped instead of landing over the newer one.
class LatestRequest
{
public:
    LatestRequest() = default;
    ~LatestRequest();
    LatestRequest(const LatestRequest &) = delete;
    LatestRequest &operator=(const LatestRequest &) = delete;

    // The receiver for the next request, a child of `owner` (a screen's request
    // receiver, so it also goes when the screen leaves). The previous receiver
    // is deleted at once.
    QObject *next(QObject *owner);
    // Drops the answer of the request now out, if there is one.
    void cancel();
    // The newest request's receiver while it lives, else nullptr.
    QObject *current() const { return m_current; }

private:
    QPointer<QObject> m_current;
};

} // namespace platform
