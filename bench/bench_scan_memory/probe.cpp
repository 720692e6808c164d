// The app on its main screen, signed in over the in-process ERP, in real
// time: its resident memory before the card gate's scan screen opens, while
// it shows (frames of a picture folder flowing, as with --scan-frames, each
// code refused, so scanning goes on), and after leaving it. Prints one line:
//   before_kb open_kb after_kb main_cpu_ms recognizer_cpu_ms requests
//   preview_cpu_ms shown_frames decoded_frames
// The main thread's figure also holds the decoding of the picture files; the
// preview's is the time it spends on its own work alone: its paints and the
// calls queued to it, in which it makes its pictures.
#include "ProcessMeters.h"
#include "ScanScreenWorld.h"

#include "ZRCameraPreviewView.h"

#include "CodeRecognizer.h"
#include "FrameSource.h"
#include "NavigationController.h"
#include "Scheduler.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <pthread.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSettleMs = 1500;
constexpr int kOpenMs = 6000;
constexpr int kAfterMs = 2500;

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuMs(clockid_t clock)
{
    timespec spent{};
    clock_gettime(clock, &spent);
    return double(spent.tv_sec) * 1e3 + double(spent.tv_nsec) / 1e6;
}

clockid_t cpuClockOf(QThread *thread)
{
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    QObject probe;
    probe.moveToThread(thread);
    QMetaObject::invokeMethod(
        &probe, [&clock] { pthread_getcpuclockid(pthread_self(), &clock); },
        Qt::BlockingQueuedConnection);
    return clock;
}

// The thread CPU time the watched widget spends on its paints and on the
// calls queued to it: each such event is passed on from here, between two
// readings of the clock.
class WorkClock : public QObject
{
public:
    double spentMs() const { return m_spentMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool timed = event->type() == QEvent::Paint || event->type() == QEvent::MetaCall;
        if (!timed || m_passing)
            return false;
        m_passing = true;
        const double start = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        QCoreApplication::sendEvent(watched, event);
        m_spentMs += cpuMs(CLOCK_THREAD_CPUTIME_ID) - start;
        m_passing = false;
        return true;
    }

private:
    bool m_passing = false;
    double m_spentMs = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString frames = app.arguments().value(1);
    if (frames.isEmpty()) {
        std::fprintf(stderr, "usage: %s FRAMES_DIR\n", argv[0]);
        return 2;
    }

    testsupport::ScanScreenWorld scan;
    AppTestWorld &world = scan.world;
    // Real time and the picture folder from here on, as in a demo run.
    platform::Scheduler::setInstance(nullptr);
    platform::FrameSourceFactory::setInstance(nullptr);
    platform::FrameSourceFactory::setFramesPath(frames);
    const QString review = u"sorvan.erp.scene.tickets_review"_s;
    world.erp.refuse(review, 5, u"票号不存在"_s);
    runFor(kSettleMs);
    const long before = long(testsupport::residentMemoryBytes() / 1024);

    KMCodeScanController *screen = scan.open(KMCodeScanFromType::KMCodeScanFromTypeCardGate);
    if (!screen->scanner() || !screen->scanner()->frameSource()) {
        std::fprintf(stderr, "the scan screen has no frames\n");
        return 1;
    }
    ZRCameraPreviewView *preview = screen->scanner()->previewLayer();
    WorkClock previewClock;
    preview->installEventFilter(&previewClock);
    platform::CodeRecognizer *recognizer = screen->scanner()->recognizer();
    const clockid_t recognizerClock = cpuClockOf(recognizer->workerThread());
    const int shownBefore = preview->conversions();
    const qint64 decodedBefore = recognizer->stats().decoded;
    const double mainStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double recognizerStart = cpuMs(recognizerClock);
    runFor(kOpenMs);
    const double mainMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - mainStart;
    const double recognizerMs = cpuMs(recognizerClock) - recognizerStart;
    const int shown = preview->conversions() - shownBefore;
    const qint64 decoded = recognizer->stats().decoded - decodedBefore;
    const double previewMs = previewClock.spentMs();
    preview->removeEventFilter(&previewClock);
    const long open = long(testsupport::residentMemoryBytes() / 1024);
    const int requests = world.erp.callCount(review);

    world.navigation()->popViewController(false);
    runFor(kAfterMs);
    const long after = long(testsupport::residentMemoryBytes() / 1024);
    std::printf("%ld %ld %ld %.1f %.1f %d %.1f %d %lld\n", before, open, after, mainMs,
                recognizerMs, requests, previewMs, shown, static_cast<long long>(decoded));
    std::fflush(stdout);
    // The test world's own teardown is no part of the figures.
    _exit(0);
}
