// The scanner's pace: a folder of camera frames played at 30 frames a second
// for 10 s (real time) into the recognizer, most frames without a code and
// some with one. Counts what was decoded, what was dropped and the largest
// number of frames ever waiting at once (the rule: never more than one).
#include "CodeRecognizer.h"
#include "FileFrameSource.h"
#include "SyntheticFrames.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace platform;
using testsupport::SyntheticFrames;

namespace {

constexpr int kSeconds = 10;

// 30 frames: a second of camera, one frame in ten shows a ticket.
void writeFrames(const QString &folder)
{
    QRandomGenerator random(7);
    for (int i = 0; i < 30; ++i) {
        QImage image;
        if (i % 10 == 9) {
            image =
                SyntheticFrames::codeImage(QStringLiteral("KM-T-%1").arg(i), CodeFormat::QRCode);
        } else {
            image = QImage(1280, 720, QImage::Format_Grayscale8);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.scanLine(y)[x] = uchar(80 + (x + y + i * 9) % 90 + random.bounded(10));
        }
        image.save(QStringLiteral("%1/frame-%2.png").arg(folder).arg(i, 3, 10, QLatin1Char('0')));
    }
}

void BM_FileSourceIntoRecognizer(benchmark::State &state)
{
    QTemporaryDir folder;
    writeFrames(folder.path());
    for (auto _ : state) {
        FileFrameSource source(folder.path());
        CodeRecognizer recognizer;
        qint64 recognized = 0;
        QObject::connect(&recognizer, &CodeRecognizer::recognized, [&] { ++recognized; });
        QObject::connect(&source, &FrameSource::frameArrived, &recognizer, &CodeRecognizer::submit,
                         Qt::DirectConnection);
        QEventLoop loop;
        QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
        QElapsedTimer elapsed;
        elapsed.start();
        source.start();
        loop.exec();
        source.stop();
        recognizer.waitForIdle();
        state.SetIterationTime(double(elapsed.elapsed()) / 1000.0);

        const CodeRecognizer::Stats stats = recognizer.stats();
        state.counters["frames"] = double(stats.submitted);
        state.counters["decoded"] = double(stats.decoded);
        state.counters["dropped"] = double(stats.dropped);
        state.counters["largestBacklog"] = stats.largestBacklog;
        state.counters["recognized"] = double(recognized);
    }
}
BENCHMARK(BM_FileSourceIntoRecognizer)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
