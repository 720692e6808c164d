/*
 * Decodes camera frames on a thread of its own while the owner's thread keeps submitting them.
 * submit() puts the frame in a single slot under a mutex and queues at most one run() on the
 * worker thread. run() drains the slot, decodes each frame without the lock, and posts the results
 * back to the owner as signals. The formats and the decoding switch are read under the same mutex
 * for each frame, so a change applies from the next frame. waitForIdle() blocks until nothing is
 * waiting, queued or busy.
 */
#include "CodeRecognizer.h"

#include "CodeReader.h"
#include "LumaFrame.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <optional>

namespace platform {

// Lives on the recognizer's thread. One waiting slot: a new frame replaces
// the waiting one, so a slow decode never builds a queue.
class CodeRecognizer::Worker : public QObject
{
public:
    explicit Worker(CodeRecognizer *owner) : m_owner(owner) {}

    void submit(const QVideoFrame &frame)
    {
        QMutexLocker locker(&m_lock);
        ++m_stats.submitted;
        // A frame still waiting is overwritten and counted as dropped, so the backlog never
        // exceeds 1. For example, three submits before run() starts give submitted 3 and dropped
        // 2.
        const int waiting = m_waiting ? 1 : 0;
        m_stats.largestBacklog = std::max(m_stats.largestBacklog, waiting);
        m_stats.dropped += waiting;
        m_waiting = frame;
        // Only one run is queued at a time. run() clears the flag only when it finds the slot
        // empty, under this lock, so a frame submitted during a decode is taken by the current
        // loop.
        if (!m_runQueued) {
            m_runQueued = true;
            QMetaObject::invokeMethod(
                this, [this] { run(); }, Qt::QueuedConnection);
        }
    }

    void run()
    {
        for (;;) {
            QVideoFrame frame;
            CodeFormats formats;
            bool decoding;
            {
                QMutexLocker locker(&m_lock);
                if (!m_waiting) {
                    m_runQueued = false;
                    m_busy = false;
                    // The flags are cleared before the wake, so waitForIdle() sees the idle state
                    // when it rechecks.
                    m_idle.wakeAll();
                    return;
                }
                // The settings are copied with the frame, so the decode runs unlocked while
                // submit() may refill the slot.
                frame = *std::exchange(m_waiting, std::nullopt);
                formats = m_formats;
                decoding = m_decoding;
                m_busy = true;
            }
            decode(frame, formats, decoding);
            QMutexLocker locker(&m_lock);
            // Counts every frame taken from the slot, including those with no luma or with
            // decoding off.
            ++m_stats.decoded;
        }
    }

    void decode(const QVideoFrame &frame, const CodeFormats &formats, bool decoding)
    {
        const LumaFrame luma = lumaOf(frame);
        // A frame that yields no luma emits nothing, not even a brightness.
        if (luma.isNull())
            return;
        const double brightness = brightnessOf(luma);
        std::optional<QString> text;
        if (decoding)
            text = CodeReader::read(luma, formats);
        // Posted to the owner, so both signals come on its thread, in order.
        CodeRecognizer *owner = m_owner;
        QMetaObject::invokeMethod(
            owner,
            [owner, brightness, decoding, text] {
                emit owner->brightnessMeasured(brightness);
                if (text && !text->isEmpty())
                    emit owner->recognized(*text);
                else if (decoding)
                    emit owner->noCodeFound();
            },
            Qt::QueuedConnection);
    }

    CodeRecognizer *m_owner;
    mutable QMutex m_lock;
    QWaitCondition m_idle;
    std::optional<QVideoFrame> m_waiting;
    bool m_runQueued = false;
    bool m_busy = false;
    bool m_decoding = true;
    CodeFormats m_formats = defaultCodeFormats();
    Stats m_stats;
};

CodeRecognizer::CodeRecognizer(QObject *parent) : QObject(parent), m_worker(new Worker(this))
{
    m_thread.setObjectName(QStringLiteral("code recognizer"));
    // The worker has no parent so it can be moved to the thread; the destructor deletes it after
    // the thread stops.
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

CodeRecognizer::~CodeRecognizer()
{
    // The thread is stopped and joined before the delete, so run() cannot still be executing on
    // the worker.
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void CodeRecognizer::setFormats(const CodeFormats &formats)
{
    QMutexLocker locker(&m_worker->m_lock);
    m_worker->m_formats = formats.isEmpty() ? defaultCodeFormats() : formats;
}

CodeFormats CodeRecognizer::formats() const
{
    QMutexLocker locker(&m_worker->m_lock);
    return m_worker->m_formats;
}

void CodeRecognizer::setDecoding(bool decoding)
{
    QMutexLocker locker(&m_worker->m_lock);
    m_worker->m_decoding = decoding;
}

void CodeRecognizer::submit(const QVideoFrame &frame)
{
    m_worker->submit(frame);
}

CodeRecognizer::Stats CodeRecognizer::stats() const
{
    QMutexLocker locker(&m_worker->m_lock);
    return m_worker->m_stats;
}

bool CodeRecognizer::waitForIdle(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    {
        QMutexLocker locker(&m_worker->m_lock);
        while (m_worker->m_runQueued || m_worker->m_busy || m_worker->m_waiting) {
            // Waiting releases the lock. At the deadline it returns false, and the posted results
            // stay undelivered.
            if (!m_worker->m_idle.wait(&m_worker->m_lock, deadline))
                return false;
        }
    }
    // Dispatches the result calls already posted to this object, so their signals have been
    // emitted when true is returned.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return true;
}

} // namespace platform
