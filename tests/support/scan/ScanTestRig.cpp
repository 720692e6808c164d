/*
 * Feeds synthetic frames to a scanner's fake frame source and waits for the recognizer after each
 * one, so tests can assert right after each call. The controller overloads only pass on the
 * screen's scanner. Every path finds the source through sourceOf and does nothing when the scanner
 * or its source is missing. QPointer guards cover a scanner or source deleted by what a frame
 * triggers. watch drives the virtual scheduler one task at a time up to a time limit.
 */
#include "ScanTestRig.h"

#include "ZRScanController.h"
#include "ZRScanner.h"

#include "FakeMedia.h"
#include "SyntheticFrames.h"
#include "VirtualScheduler.h"

#include "CodeRecognizer.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

namespace testsupport {

namespace {

void settleScanner(ZRScanner *scanner)
{
    // Waits for the recognizer, then flushes posted events; type 0 sends every type except
    // DeferredDelete, which settleAll sends on its own.
    scanner->recognizer()->waitForIdle();
    // The code is handed over through the event loop.
    QCoreApplication::sendPostedEvents(nullptr, 0);
}

// What a frame set going: the code handed over, a request's answer, the
// screen's restart.
void settleAll(ZRScanner *scanner)
{
    const QPointer<ZRScanner> guard(scanner);
    // Three rounds, since each can post further events; the guard stops the rounds once one of
    // them deletes the scanner.
    for (int i = 0; i < 3 && guard; ++i) {
        settleScanner(guard);
        // Deletes objects queued with deleteLater, such as a popped screen, so the guard turns
        // null on the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

FakeFrameSource *ScanTestRig::sourceOf(ZRScanner *scanner)
{
    // qobject_cast gives null when the source is not a FakeFrameSource, which callers treat as
    // nothing to show.
    return scanner ? qobject_cast<FakeFrameSource *>(scanner->frameSource()) : nullptr;
}

bool ScanTestRig::showCode(ZRScanController *screen, const QString &text,
                           platform::CodeFormat format, int frames)
{
    return showCode(screen ? screen->scanner() : nullptr, text, format, frames);
}

bool ScanTestRig::showCode(ZRScanner *scanner, const QString &text, platform::CodeFormat format,
                           int frames)
{
    // A code can end the screen (mode 0 pops itself): later frames then go
    // nowhere.
    const QPointer<ZRScanner> guard(scanner);
    const QPointer<FakeFrameSource> source(sourceOf(scanner));
    if (!source)
        return false;
    // Read before pushing, so the result says whether the camera was running, not whether the code
    // was read.
    const bool running = source->isActive();
    const QVideoFrame frame = SyntheticFrames::code(text, format);
    // Stops early once the scanner or the source is gone.
    for (int i = 0; i < frames && guard && source; ++i) {
        source->push(frame);
        settleScanner(guard);
    }
    return running;
}

void ScanTestRig::holdCode(ZRScanController *screen, const QString &text,
                           platform::CodeFormat format)
{
    holdCode(screen ? screen->scanner() : nullptr, text, format);
}

void ScanTestRig::holdCode(ZRScanner *scanner, const QString &text, platform::CodeFormat format)
{
    holdCodes(scanner, {text}, format);
}

void ScanTestRig::holdCodes(ZRScanner *scanner, const QStringList &texts,
                            platform::CodeFormat format)
{
    FakeFrameSource *source = sourceOf(scanner);
    if (!source)
        return;
    // Each distinct text is drawn once: {"A","","A"} makes two frames and passes on three, the
    // blank one at luma 200.
    QHash<QString, QVideoFrame> made;
    QList<QVideoFrame> frames;
    for (const QString &text : texts) {
        if (!made.contains(text))
            made.insert(text, text.isEmpty() ? SyntheticFrames::blank(200)
                                             : SyntheticFrames::code(text, format));
        frames << made.value(text);
    }
    source->keepShowing(frames);
}

void ScanTestRig::watch(ZRScanController *screen, qint64 ms)
{
    watch(screen ? screen->scanner() : nullptr, ms);
}

void ScanTestRig::watch(ZRScanner *scanner, qint64 ms)
{
    // Throws std::bad_cast unless the installed scheduler is a VirtualScheduler.
    auto &clock = dynamic_cast<VirtualScheduler &>(platform::Scheduler::instance());
    const QPointer<ZRScanner> guard(scanner);
    const qint64 end = clock.nowMs() + ms;
    // The loop ends early if a task deletes the scanner.
    while (guard) {
        const qint64 next = clock.nextDelay();
        // When no task is pending (negative) or the next one falls past `end`, the clock jumps
        // exactly to `end`. From 0 with ms 100 and tasks every 40, tasks run at 40 and 80, then
        // the clock moves 20 more.
        if (next < 0 || clock.nowMs() + next > end) {
            clock.advance(end - clock.nowMs());
            settleAll(guard);
            return;
        }
        clock.advance(next);
        settleAll(guard);
    }
}

void ScanTestRig::showBrightness(ZRScanController *screen, int luma)
{
    showBrightness(screen ? screen->scanner() : nullptr, luma);
}

void ScanTestRig::showBrightness(ZRScanner *scanner, int luma)
{
    if (FakeFrameSource *source = sourceOf(scanner)) {
        source->push(SyntheticFrames::blank(luma));
        settleScanner(scanner);
    }
}

} // namespace testsupport
