// The scan screen's whole main thread against its recognizer, per camera
// frame, at each gate (the card gate reads bar codes only, the owner and
// merchant gates QR codes too) for 960x540, 1280x720 and 1920x1080 frames.
// The app runs signed in over the in-process ERP, in real time, with the
// real scan screen on top of its window: a camera on a thread of its own
// hands over 30 frames a second (YUYV scenes without a code, so scanning
// goes on), the scanning line runs, the window paints and flushes. For
// kSeconds the main thread's processor time (frames taken over, pictures
// made, paints, flushes, the recognizer's answers, timers) is divided by the
// frames shown, and the recognizer thread's by the frames it decoded; both
// are thread times, so other work on the machine counts little (its caches
// and memory traffic still do: repeat on a busy machine). Goal:
// "main_vs_recognizer" at most 1 for 720p and 1080p, 1.5 for 540p. Run with
// --benchmark_repetitions=N for its min, median and max.
#include "ScanScreenWorld.h"
#include "ZRCameraPreviewView.h"

#include "Animation.h"
#include "BackendCamera.h"
#include "CodeRecognizer.h"
#include "ProcessMeters.h"
#include "Scheduler.h"
#include "SyntheticFrames.h"

#include <QApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using testsupport::SyntheticFrames;

namespace {

constexpr int kWarmUpMs = 500;
constexpr int kSeconds = 4;
// Scenes in turn: every frame shown is another picture.
constexpr int kScenes = 4;

struct Gate
{
    const char *name;
    KMCodeScanFromType mode;
};

const QList<Gate> kGates{{"CardGate", KMCodeScanFromType::KMCodeScanFromTypeCardGate},
                         {"OwnerGate", KMCodeScanFromType::KMCodeScanFromTypeOwnerGate},
                         {"MerchantGate", KMCodeScanFromType::KMCodeScanFromTypeMerchantGate}};

const QList<QSize> kFrameSizes{{960, 540}, {1280, 720}, {1920, 1080}};

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void scanScreen(benchmark::State &state, const Gate &gate, QSize frameSize)
{
    QList<QVideoFrame> scenes;
    for (int i = 0; i < kScenes; ++i)
        scenes << SyntheticFrames::scene(frameSize, QVideoFrameFormat::Format_YUYV, quint32(i + 1));

    for (auto _ : state) {
        testsupport::ScanScreenWorld scan;
        // Real time, the scanning line running and the threaded camera, as in the app.
        platform::Scheduler::setInstance(nullptr);
        ui::Animation::setEnabled(true);
        testsupport::BackendCameraFactory cameras(scenes);
        platform::FrameSourceFactory::setInstance(&cameras);
        const auto uninstall =
            qScopeGuard([] { platform::FrameSourceFactory::setInstance(nullptr); });

        KMCodeScanController *screen = scan.open(gate.mode);
        ZRScanner *scanner = screen->scanner();
        if (!cameras.camera() || scanner->status() != ZRScannerStatus::ZRScannerStatusScanning) {
            state.SkipWithError("the scanner did not start");
            break;
        }
        runFor(kWarmUpMs);

        ZRCameraPreviewView *preview = scanner->previewLayer();
        platform::CodeRecognizer *recognizer = scanner->recognizer();
        const testsupport::ThreadCpuMeter recognizerClock(recognizer->workerThread());
        const int shownBefore = preview->conversions();
        const qint64 decodedBefore = recognizer->stats().decoded;
        const qint64 mainStart = testsupport::threadCpuNs();
        const qint64 recognizerStart = recognizerClock.ns();
        runFor(kSeconds * 1000);
        const double mainMs = double(testsupport::threadCpuNs() - mainStart) / 1e6;
        const double recognizerMs = double(recognizerClock.ns() - recognizerStart) / 1e6;
        const int shown = preview->conversions() - shownBefore;
        const qint64 decoded = recognizer->stats().decoded - decodedBefore;
        state.SetIterationTime(kSeconds);

        if (shown <= 0 || decoded <= 0 ||
            scanner->status() != ZRScannerStatus::ZRScannerStatusScanning) {
            state.SkipWithError("no frames shown or decoded, or scanning stopped");
            break;
        }
        const double mainPerFrame = mainMs / shown;
        const double recognizerPerFrame = recognizerMs / double(decoded);
        state.counters["shown"] = shown;
        state.counters["decoded"] = double(decoded);
        state.counters["main_ms"] = mainPerFrame;
        state.counters["recognizer_ms"] = recognizerPerFrame;
        state.counters["main_vs_recognizer"] = mainPerFrame / recognizerPerFrame;
        scanner->stopScanning();
        recognizer->waitForIdle();
    }
}

double smallest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double largest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const QSize &size : kFrameSizes) {
        for (const Gate &gate : kGates) {
            const std::string name = std::to_string(size.height()) + "p/" + gate.name;
            benchmark::RegisterBenchmark(name.c_str(), scanScreen, gate, size)
                ->UseManualTime()
                ->Iterations(1)
                ->ComputeStatistics("min", smallest)
                ->ComputeStatistics("max", largest)
                ->Unit(benchmark::kSecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
