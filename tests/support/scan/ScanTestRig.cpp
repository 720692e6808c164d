#include "ScanTestRig.h"

#include "ZRScanController.h"
#include "ZRScanner.h"

#include "FakeMedia.h"
#include "SyntheticFrames.h"

#include "CodeRecognizer.h"

#include <QCoreApplication>
#include <QPointer>

namespace testsupport {

namespace {

void settleScanner(ZRScanner *scanner)
{
    scanner->recognizer()->waitForIdle();
    // The code is handed over through the event loop.
    QCoreApplication::sendPostedEvents(nullptr, 0);
}

} // namespace

FakeFrameSource *ScanTestRig::sourceOf(ZRScanner *scanner)
{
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
    const bool running = source->isActive();
    const QVideoFrame frame = SyntheticFrames::code(text, format);
    for (int i = 0; i < frames && guard && source; ++i) {
        source->push(frame);
        settleScanner(guard);
    }
    return running;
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
