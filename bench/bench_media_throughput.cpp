// The scanner's pace: camera frames, 30 a second for 10 s (real time), handed
// over from a thread of their own as a camera backend does, into the scan
// engine: its preview, shown in a window and painted on the main thread, and
// its recognizer. Most frames show no code, one in ten a ticket, and the
// engine scans again after every code, as the gates do. Counts what was
// decoded and dropped and the most frames ever found still waiting when the
// next one came: for the main thread (from the camera's thread) and for the
// recognizer (behind a decode); both stay at 1 or below only while nothing
// piles up. Beside it, the CPU time of the main thread (preview and engine)
// and of the recognizer's thread, and one preview picture against one
// recognition step of the same frame.
#include "ZRCameraPreviewView.h"
#include "ZRScanner.h"

#include "BackendCamera.h"
#include "CodeReader.h"
#include "CodeRecognizer.h"
#include "FramePicture.h"
#include "FrameSource.h"
#include "LumaFrame.h"
#include "ProcessMeters.h"
#include "SyntheticFrames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace platform;
using testsupport::BackendCameraFactory;
using testsupport::SyntheticFrames;
using testsupport::ThreadCpuMeter;
using testsupport::threadCpuNs;

namespace {

constexpr int kSeconds = 10;
const QSize kScreen(375, 667);

// A second of camera: one frame in ten shows a ticket.
QList<QVideoFrame> cameraSecond()
{
    QRandomGenerator random(7);
    QList<QVideoFrame> frames;
    for (int i = 0; i < 30; ++i) {
        if (i % 10 == 9) {
            frames << SyntheticFrames::code(QStringLiteral("KM-T-%1").arg(i), CodeFormat::QRCode);
            continue;
        }
        QImage image(1280, 720, QImage::Format_Grayscale8);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.scanLine(y)[x] = uchar(80 + (x + y + i * 9) % 90 + random.bounded(10));
        frames << SyntheticFrames::fromImage(image);
    }
    return frames;
}

void BM_CameraIntoScanner(benchmark::State &state)
{
    BackendCameraFactory factory(cameraSecond());
    FrameSourceFactory::setInstance(&factory);
    for (auto _ : state) {
        ZRScanner scanner;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        if (scanner.status() != ZRScannerStatus::ZRScannerStatusReady) {
            state.SkipWithError("the scanner did not set up");
            break;
        }
        ZRCameraPreviewView *preview = scanner.previewLayer();
        preview->setFrame(QRectF(QPointF(), QSizeF(kScreen)));
        preview->show();
        qint64 recognized = 0;
        QObject::connect(&scanner, &ZRScanner::scanSuccessResult, &scanner, [&] {
            ++recognized;
            scanner.startScanning();
        });

        const ThreadCpuMeter recognizerClock(scanner.recognizer()->workerThread());
        const qint64 mainStart = threadCpuNs();
        const qint64 recognizerStart = recognizerClock.ns();
        QElapsedTimer elapsed;
        elapsed.start();
        // A coarse timer may end the run 5 % early.
        QTimer::singleShot(kSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        scanner.startScanning();
        loop.exec();
        scanner.stopScanning();
        scanner.recognizer()->waitForIdle();
        state.SetIterationTime(double(elapsed.elapsed()) / 1000.0);
        const double mainMs = double(threadCpuNs() - mainStart) / 1e6;
        const double recognizerMs = double(recognizerClock.ns() - recognizerStart) / 1e6;

        const CodeRecognizer::Stats stats = scanner.recognizer()->stats();
        const FrameSource::DeliveryStats delivery = factory.camera()->deliveryStats();
        state.counters["cameraFrames"] = double(factory.camera()->sent());
        state.counters["onMain"] = double(delivery.delivered);
        state.counters["replacedBeforeMain"] = double(delivery.replaced);
        state.counters["waitingForMain"] = delivery.largestWaiting;
        state.counters["decoded"] = double(stats.decoded);
        state.counters["dropped"] = double(stats.dropped);
        state.counters["waitingForDecode"] = stats.largestBacklog;
        state.counters["recognized"] = double(recognized);
        state.counters["mainCpu_ms"] = mainMs;
        state.counters["recognizerCpu_ms"] = recognizerMs;
        state.counters["main_vs_recognizer"] = recognizerMs > 0 ? mainMs / recognizerMs : 0;
    }
    FrameSourceFactory::setInstance(nullptr);
}
BENCHMARK(BM_CameraIntoScanner)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// One frame's preview picture for the whole screen, against one recognition
// step of the same frame with a gate's six code families.
const QVideoFrame &cameraFrame()
{
    static const QVideoFrame frame = cameraSecond().at(0);
    return frame;
}

void BM_PreviewPicture(benchmark::State &state)
{
    const QVideoFrame &frame = cameraFrame();
    const QRectF source =
        ZRCameraPreviewView::aspectFillSourceRect(QSizeF(frame.size()), QSizeF(kScreen));
    // One picture kept and painted over, as the preview does.
    QImage picture(kScreen, QImage::Format_RGB32);
    for (auto _ : state)
        benchmark::DoNotOptimize(paintPicture(frame, source, picture));
}
BENCHMARK(BM_PreviewPicture)->Unit(benchmark::kMillisecond);

void BM_RecognitionStep(benchmark::State &state)
{
    const CodeFormats gate{CodeFormat::QRCode,  CodeFormat::EAN13,  CodeFormat::EAN8,
                           CodeFormat::Code128, CodeFormat::Code39, CodeFormat::Code93};
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeReader::read(lumaOf(cameraFrame()), gate));
}
BENCHMARK(BM_RecognitionStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
