#pragma once

#include "CodeFormat.h"

#include <QObject>
#include <QThread>
#include <QVideoFrame>

namespace platform {

// Runs recognition on one worker thread of its own. submit() may be called
// from any thread; a frame submitted while another is being decoded replaces
// the one waiting, if any: frames never queue up behind a slow decode.
// Signals are emitted in the recognizer's own (owner) thread.
class CodeRecognizer : public QObject
{
    Q_OBJECT
public:
    explicit CodeRecognizer(QObject *parent = nullptr);
    ~CodeRecognizer() override;

    // Read by the worker for every frame, so a change applies to the next one.
    void setFormats(const CodeFormats &formats);
    CodeFormats formats() const;
    // Off: frames only give brightness values, nothing is decoded.
    void setDecoding(bool decoding);

    void submit(const QVideoFrame &frame);

    struct Stats
    {
        qint64 submitted = 0;
        qint64 decoded = 0;
        qint64 dropped = 0; // replaced while waiting
        // The most frames found still waiting for the worker when another
        // came: 0 while decoding keeps pace with the frames.
        int largestBacklog = 0;
    };
    Stats stats() const;
    // Tests and benchmarks: waits (really, on the worker) until nothing is
    // waiting or being decoded and delivers the queued signals. False on time-out.
    bool waitForIdle(int timeoutMs = 5000);
    // The thread frames are decoded on (tests hold it to pile frames up).
    QThread *workerThread() { return &m_thread; }

signals:
    void recognized(const QString &text);
    // A frame read while decoding that held no code (nor one of the formats
    // asked for). With recognized, one report per decoded frame.
    void noCodeFound();
    void brightnessMeasured(double brightness);

private:
    // implementation is the media library's
    class Worker;
    Worker *m_worker = nullptr;
    QThread m_thread;
};

} // namespace platform
