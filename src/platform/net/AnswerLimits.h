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

    qint64 maxBytes = 0;
    // From the moment the reply is watched, in Scheduler time.
    qint64 timeLimitMs = 0;

    // From now until `reply` finishes: the moment it announces a length over
    // maxBytes, has received more than that, or is still running after
    // timeLimitMs, `overrun` runs once, and the reply is aborted right after
    // unless `overrun` ended it itself. Nothing is buffered beyond the piece
    // that crossed the limit. For a reply read whole once it has finished,
    // as the app's are: what it holds unread is what it has received.
    void watch(QNetworkReply *reply, std::function<void(Overrun)> overrun) const;
};

} // namespace platform
