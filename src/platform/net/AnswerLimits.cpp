#include "AnswerLimits.h"

#include "HttpReply.h"
#include "Scheduler.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <deque>
#include <utility>

namespace platform {

namespace {

// How often the pace is looked at.
constexpr qint64 kPaceStepMs = 5000;

// The watch on one reply, a child of it: it goes with the reply, and every
// look it has scheduled with it.
class AnswerWatch : public QObject
{
public:
    AnswerWatch(QNetworkReply *reply, const AnswerLimits &limits,
                std::function<void(AnswerLimits::Overrun)> overrun);

private:
    void holdSizeOfQtReply();
    void checkSize(qint64 received);
    void beginPace();
    void scheduleLook(qint64 delayMs);
    void lookAtPace();
    qint64 received() const;
    void stop(AnswerLimits::Overrun why);
    void finished();

    QNetworkReply *m_reply;
    QPointer<HttpReply> m_http;
    AnswerLimits m_limits;
    std::function<void(AnswerLimits::Overrun)> m_overrun;
    // Once stopped or finished.
    bool m_over = false;

    Scheduler *m_scheduler;
    Scheduler::TaskId m_look = 0;
    qint64 m_startMs = -1;
    // What Qt's client has handed on so far.
    qint64 m_qtReceived = 0;
    // Bytes received by then, one sample a step, the last window's worth.
    std::deque<std::pair<qint64, qint64>> m_samples;
};

AnswerWatch::AnswerWatch(QNetworkReply *reply, const AnswerLimits &limits,
                         std::function<void(AnswerLimits::Overrun)> overrun)
    : QObject(reply), m_reply(reply), m_http(qobject_cast<HttpReply *>(reply)), m_limits(limits),
      m_overrun(std::move(overrun)), m_scheduler(&Scheduler::instance())
{
    if (m_http) {
        // The app's own client counts the body as it decodes it (its reader
        // bounds the chunk framing around it), and refuses an announced
        // length before reading on.
        m_http->limitBody(m_limits.maxBytes, [this] { stop(AnswerLimits::Overrun::TooLarge); });
    } else {
        holdSizeOfQtReply();
    }
    // A request waiting for a connection has no pace yet.
    if (m_http && m_http->sends() == 0)
        connect(m_http, &QNetworkReply::requestSent, this, &AnswerWatch::beginPace);
    else
        beginPace();
    // The last progress of a body that ends with its connection comes after
    // the reply counts as finished, and before `finished`: a body that
    // crossed the limit right there is refused too.
    connect(m_reply, &QNetworkReply::finished, this, &AnswerWatch::finished);
}

void AnswerWatch::holdSizeOfQtReply()
{
    // The connection hands on no more than this unread; the rest waits in
    // the socket, so memory never holds much past the limit, however fast
    // the host sends. A POST through Qt's client starts from the event
    // loop, and a size set before it has started never reaches the
    // connection: set after.
    QMetaObject::invokeMethod(
        m_reply,
        [reply = m_reply, size = m_limits.maxBytes + 1] { reply->setReadBufferSize(size); },
        Qt::QueuedConnection);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { checkSize(0); });
    // Progress is reported a few times a second at most, by when a fast host
    // has sent tens of megabytes; every piece that arrives is announced.
    connect(m_reply, &QNetworkReply::readyRead, this,
            [this] { checkSize(m_reply->bytesAvailable()); });
    connect(m_reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64) { checkSize(received); });
}

void AnswerWatch::checkSize(qint64 received)
{
    m_qtReceived = qMax(m_qtReceived, received);
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (received > m_limits.maxBytes || announced > m_limits.maxBytes)
        stop(AnswerLimits::Overrun::TooLarge);
}

void AnswerWatch::beginPace()
{
    if (m_over || m_startMs >= 0)
        return;
    m_startMs = m_scheduler->nowMs();
    m_samples.emplace_back(m_startMs, received());
    // The first look falls on the grace's end itself.
    const qint64 grace = m_limits.graceMs;
    scheduleLook(grace % kPaceStepMs ? grace % kPaceStepMs : kPaceStepMs);
}

void AnswerWatch::scheduleLook(qint64 delayMs)
{
    m_look = m_scheduler->schedule(delayMs, this, [this] { lookAtPace(); });
}

qint64 AnswerWatch::received() const
{
    // The wire's count takes in the header and the chunk framing too, and
    // every answer of the same host: answers that share a slow link are
    // judged by what the link brings.
    return m_http ? m_http->hostWireBytes() : m_qtReceived;
}

void AnswerWatch::lookAtPace()
{
    const qint64 now = m_scheduler->nowMs();
    const qint64 bytes = received();
    while (m_samples.size() > 1 && m_samples[1].first <= now - AnswerLimits::kPaceWindowMs)
        m_samples.pop_front();
    const auto [sinceMs, before] = m_samples.front();
    const bool pastGrace = now - m_startMs >= m_limits.graceMs;
    if (pastGrace && (bytes - before) * 1000 < m_limits.minBytesPerSecond * (now - sinceMs)) {
        stop(AnswerLimits::Overrun::TooLong);
        return;
    }
    m_samples.emplace_back(now, bytes);
    scheduleLook(kPaceStepMs);
}

void AnswerWatch::stop(AnswerLimits::Overrun why)
{
    if (m_over)
        return;
    m_over = true;
    const QPointer<QNetworkReply> reply(m_reply);
    m_overrun(why);
    if (reply && reply->isRunning())
        reply->abort();
}

void AnswerWatch::finished()
{
    m_over = true;
    // A test may have put another scheduler in place since; its task
    // numbers are its own.
    if (&Scheduler::instance() == m_scheduler)
        m_scheduler->cancel(m_look);
}

} // namespace

void AnswerLimits::watch(QNetworkReply *reply, std::function<void(Overrun)> overrun) const
{
    new AnswerWatch(reply, *this, std::move(overrun));
}

} // namespace platform
