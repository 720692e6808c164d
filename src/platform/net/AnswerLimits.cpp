#include "AnswerLimits.h"

#include "Scheduler.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace platform {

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
    const auto checkSize = [reply, stop, limit = maxBytes](qint64 received) {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (received > limit || announced > limit)
            stop(Overrun::TooLarge);
    };
    // The connection hands on no more than this unread; the rest waits in
    // the socket, so memory never holds much past the limit, however fast
    // the host sends. A POST starts from the event loop, and a size set
    // before it has started never reaches the connection: set after.
    QMetaObject::invokeMethod(
        reply, [reply, size = maxBytes + 1] { reply->setReadBufferSize(size); },
        Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [checkSize] { checkSize(0); });
    // Progress is reported a few times a second at most, by when a fast host
    // has sent tens of megabytes; every piece that arrives is announced.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [checkSize, reply] { checkSize(reply->bytesAvailable()); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [checkSize](qint64 received, qint64) { checkSize(received); });

    Scheduler *scheduler = &Scheduler::instance();
    const Scheduler::TaskId deadline =
        scheduler->schedule(timeLimitMs, reply, [stop] { stop(Overrun::TooLong); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [over, scheduler, deadline] {
        *over = true;
        // A test may have put another scheduler in place since; its task
        // numbers are its own.
        if (&Scheduler::instance() == scheduler)
            scheduler->cancel(deadline);
    });
}

} // namespace platform
