#pragma once

#include <QtGlobal>

#include <functional>

class QNetworkReply;

namespace platform {

// What one answer from outside may take, whatever its host announces or
// sends. A transfer time-out counts only silence: a host that sends a byte
// now and then, or sends without end, is held by these instead.
struct AnswerLimits
{
    enum class Overrun { TooLarge, TooLong };

    // The body's size; through the app's own client (HttpReply) its framing
    // on the wire is held too, and its header is bounded whatever the limit.
    qint64 maxBytes = 0;
    // A grace: for this long from the moment the request goes out (through
    // the app's own client, once it has a connection; a request waiting for
    // one has no pace yet), in Scheduler time, an answer may come at any
    // pace; from then on it must have brought minBytesPerSecond over the last
    // kPaceWindowMs, so that a slow answer that keeps coming arrives and a
    // trickle is stopped. Through the app's own client what counts is what
    // the host brings to all of its answers together.
    qint64 graceMs = 0;
    qint64 minBytesPerSecond = 2048;
    static constexpr qint64 kPaceWindowMs = 30 * 1000;

    // From now until `reply` finishes: the moment it announces a length over
    // maxBytes, has received more than that, or falls below the pace,
    // `overrun` runs once, and the reply is aborted right after unless
    // `overrun` ended it itself. Nothing is buffered beyond the piece that
    // crossed the limit. For a reply read whole once it has finished, as the
    // app's are: what it holds unread is what it has received.
    void watch(QNetworkReply *reply, std::function<void(Overrun)> overrun) const;
};

} // namespace platform
