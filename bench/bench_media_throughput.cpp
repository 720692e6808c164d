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

#include "CodeReader.h"
#include "CodeRecognizer.h"
#include "FramePicture.h"
#include "FrameSource.h"
#include "LumaFrame.h"
#include "SyntheticFrames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <pthread.h>

using namespace platform;
using testsupport::SyntheticFrames;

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

// A camera whose backend runs on its own thread and hands each frame over
// from there.
class BackendCamera : public FrameSource
{
public:
    explicit BackendCamera(QObject *parent) : FrameSource(parent), m_frames(cameraSecond())
    {
        m_thread.start();
        m_ticker.moveToThread(&m_thread);
    }
    ~BackendCamera() override
    {
        stop();
        m_thread.quit();
        m_thread.wait();
    }

    bool isAvailable() const override { return true; }
    void start() override { setRunning(true); }
    void stop() override { setRunning(false); }
    bool isActive() const override { return m_running; }
    QString description() const override { return QStringLiteral("backend camera"); }

    qint64 sent() const { return m_sent; }

private:
    void setRunning(bool running)
    {
        if (running == m_running)
            return;
        m_running = running;
        QMetaObject::invokeMethod(
            &m_ticker,
            [this, running] {
                if (!running) {
                    delete m_timer;
                    m_timer = nullptr;
                    return;
                }
                m_timer = new QTimer;
                m_timer->setTimerType(Qt::PreciseTimer);
                QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
                    deliverFrame(m_frames.at(int(m_sent++ % m_frames.size())));
                });
                m_timer->start(1000 / 30);
            },
            Qt::BlockingQueuedConnection);
    }

    QList<QVideoFrame> m_frames;
    QThread m_thread;
    QObject m_ticker;
    QTimer *m_timer = nullptr; // lives on m_thread
    bool m_running = false;
    qint64 m_sent = 0; // written on m_thread only
};

class BackendCameraFactory : public FrameSourceFactory
{
public:
    FrameSource *create(QObject *parent) override { return camera = new BackendCamera(parent); }
    BackendCamera *camera = nullptr;
};

double threadCpuMs(clockid_t clock)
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

void BM_CameraIntoScanner(benchmark::State &state)
{
    BackendCameraFactory factory;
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

        const clockid_t recognizerClock = cpuClockOf(scanner.recognizer()->workerThread());
        const double mainStart = threadCpuMs(CLOCK_THREAD_CPUTIME_ID);
        const double recognizerStart = threadCpuMs(recognizerClock);
        QElapsedTimer elapsed;
        elapsed.start();
        // A coarse timer may end the run 5 % early.
        QTimer::singleShot(kSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        scanner.startScanning();
        loop.exec();
        scanner.stopScanning();
        scanner.recognizer()->waitForIdle();
        state.SetIterationTime(double(elapsed.elapsed()) / 1000.0);
        const double mainMs = threadCpuMs(CLOCK_THREAD_CPUTIME_ID) - mainStart;
        const double recognizerMs = threadCpuMs(recognizerClock) - recognizerStart;

        const CodeRecognizer::Stats stats = scanner.recognizer()->stats();
        const FrameSource::DeliveryStats delivery = factory.camera->deliveryStats();
        state.counters["cameraFrames"] = double(factory.camera->sent());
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
