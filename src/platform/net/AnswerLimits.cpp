#include "AnswerLimits.h"

#include "HttpReply.h"
#include "Scheduler.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <deque>
#include <memory>
#include <utility>

namespace platform {

namespace {

// How often the pace is looked at.
constexpr qint64 kPaceStepMs = 5000;

struct Pace
{
    qint64 startMs = -1;
    // Bytes received by then, one sample a step, the last window's worth.
    std::deque<std::pair<qint64, qint64>> samples;
    qint64 received = 0;
    Scheduler::TaskId task = 0;
};

} // namespace

void AnswerLimits::watch(QNetworkReply *reply, std::function<void(Overrun)> overrun) const
{
    // Once stopped or finished. The last progress of a body that ends with
    // its connection comes after the reply counts as finished, and before
    // `finished`: a body that crossed the limit right there is refused too.
    auto over = std::make_shared<bool>(false);
    const auto stop = [reply, over, overrun = std::move(overrun)](Overrun why) {
        if (*over)
            return;
        *over = true;
        overrun(why);
        if (reply->isRunning())
            reply->abort();
    };
    auto pace = std::make_shared<Pace>();
    auto *http = qobject_cast<HttpReply *>(reply);
    if (http) {
        // The app's own client counts the body as it decodes it (its reader
        // bounds the chunk framing around it), and refuses an announced
        // length before reading on.
        http->limitBody(maxBytes, [stop] { stop(Overrun::TooLarge); });
    } else {
        const auto checkSize = [reply, stop, pace, limit = maxBytes](qint64 received) {
            pace->received = qMax(pace->received, received);
            const qint64 announced =
                reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (received > limit || announced > limit)
                stop(Overrun::TooLarge);
        };
        // The connection hands on no more than this unread; the rest waits
        // in the socket, so memory never holds much past the limit, however
        // fast the host sends. A POST through Qt's client starts from the
        // event loop, and a size set before it has started never reaches the
        // connection: set after.
        QMetaObject::invokeMethod(
            reply, [reply, size = maxBytes + 1] { reply->setReadBufferSize(size); },
            Qt::QueuedConnection);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                         [checkSize] { checkSize(0); });
        // Progress is reported a few times a second at most, by when a fast
        // host has sent tens of megabytes; every piece that arrives is
        // announced.
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [checkSize, reply] { checkSize(reply->bytesAvailable()); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [checkSize](qint64 received, qint64) { checkSize(received); });
    }

    Scheduler *scheduler = &Scheduler::instance();
    const QPointer<HttpReply> wire(http);
    // Held by the reply's connection alone: each scheduled look holds it
    // weakly, and it goes with the reply.
    auto step = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> next = step;
    *step = [=, grace = timeLimitMs, rate = minBytesPerSecond] {
        const qint64 now = scheduler->nowMs();
        // The wire's count takes in the header and the chunk framing too,
        // and every answer of the same host: answers that share a slow link
        // are judged by what the link brings.
        const qint64 received = wire ? wire->hostWireBytes() : pace->received;
        while (pace->samples.size() > 1 && pace->samples[1].first <= now - kPaceWindowMs)
            pace->samples.pop_front();
        const auto [sinceMs, before] = pace->samples.front();
        if (now - pace->startMs >= grace && (received - before) * 1000 < rate * (now - sinceMs)) {
            stop(Overrun::TooLong);
            return;
        }
        pace->samples.emplace_back(now, received);
        pace->task = scheduler->schedule(kPaceStepMs, reply, [next] {
            if (const auto again = next.lock(); again && *again)
                (*again)();
        });
    };
    const auto begin = [=, grace = timeLimitMs] {
        if (*over || pace->startMs >= 0)
            return;
        pace->startMs = scheduler->nowMs();
        pace->samples.emplace_back(pace->startMs, wire ? wire->hostWireBytes() : 0);
        // The first look falls on the grace's end itself.
        const qint64 first = grace % kPaceStepMs ? grace % kPaceStepMs : kPaceStepMs;
        pace->task = scheduler->schedule(first, reply, [next] {
            if (const auto again = next.lock(); again && *again)
                (*again)();
        });
    };
    // A request waiting for a connection has no pace yet.
    if (http && http->sends() == 0)
        QObject::connect(http, &QNetworkReply::requestSent, http, begin);
    else
        begin();
    QObject::connect(reply, &QNetworkReply::finished, reply, [over, scheduler, pace, keep = step] {
        Q_UNUSED(keep);
        *over = true;
        // A test may have put another scheduler in place since; its task
        // numbers are its own.
        if (&Scheduler::instance() == scheduler)
            scheduler->cancel(pace->task);
    });
}

} // namespace platform
