// Resident memory of the card gate's scan screen: the app signed in on its
// main screen, then with the scan screen open and frames flowing from a
// folder of 21 label pictures (1920x1080 JPEG, one bar code each, as with
// --scan-frames), then after leaving it; beside a bare window of the app's
// size. Each iteration is a fresh process (bench_scan_memory_probe and
// bench_scan_memory_bare).
// Goals: open at most 1.5 times the memory before it; after leaving, within
// 10 % of it. Also the CPU time of the main thread (preview, frame files,
// screen), of the preview's own paints and of the recognizer's thread while
// the screen is open, and per frame the preview's (per frame shown) against
// the recognizer's (per frame decoded): below 1.
#include "ProcessMeters.h"
#include "SyntheticFrames.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPictures = 21;
constexpr int kProbeLimitMs = 60000;

QString framesFolder()
{
    static QTemporaryDir folder;
    static bool written = false;
    if (!written) {
        written = true;
        QRandomGenerator random(11);
        const QImage code = testsupport::SyntheticFrames::codeImage(
            QStringLiteral("6901234567892"), platform::CodeFormat::EAN13, {1280, 720});
        for (int i = 0; i < kPictures; ++i) {
            // A label on a busy table top, a little further left each time.
            QImage picture(1920, 1080, QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y) {
                auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x) {
                    const int grain = random.bounded(30);
                    row[x] = qRgb(120 + grain, 90 + grain, 60 + grain);
                }
            }
            QPainter painter(&picture);
            painter.drawImage(QPoint(500 - 10 * i, 180), code);
            painter.end();
            picture.save(QStringLiteral("%1/label-%2.jpg")
                             .arg(folder.path())
                             .arg(i, 2, 10, QLatin1Char('0')),
                         "JPG", 90);
        }
    }
    return folder.path();
}

double bareWindowKb()
{
    static double kb = 0;
    if (kb == 0)
        kb = testsupport::runProbe(QStringLiteral(KEMO_SCAN_MEMORY_BARE), {}, kProbeLimitMs)
                 .value(0)
                 .toDouble();
    return kb;
}

void BM_BareWindow(benchmark::State &state)
{
    double kb = 0;
    for (auto _ : state) {
        kb = testsupport::runProbe(QStringLiteral(KEMO_SCAN_MEMORY_BARE), {}, kProbeLimitMs)
                 .value(0)
                 .toDouble();
        if (kb <= 0) {
            state.SkipWithError("the bare window did not report");
            return;
        }
    }
    state.counters["rss_MB"] = kb / 1024;
}

void BM_CardGateScanScreen(benchmark::State &state)
{
    const QString folder = framesFolder();
    const double bare = bareWindowKb();
    QStringList figures;
    for (auto _ : state) {
        figures =
            testsupport::runProbe(QStringLiteral(KEMO_SCAN_MEMORY_PROBE), {folder}, kProbeLimitMs);
        if (figures.size() != 9) {
            state.SkipWithError("the probe did not report");
            return;
        }
    }
    const double before = figures.at(0).toDouble();
    const double open = figures.at(1).toDouble();
    const double after = figures.at(2).toDouble();
    state.counters["before_MB"] = before / 1024;
    state.counters["open_MB"] = open / 1024;
    state.counters["after_MB"] = after / 1024;
    state.counters["open_vs_before"] = open / before;
    state.counters["after_vs_before"] = after / before;
    state.counters["before_vs_bare"] = bare > 0 ? before / bare : 0;
    state.counters["open_vs_bare"] = bare > 0 ? open / bare : 0;
    state.counters["mainCpu_ms"] = figures.at(3).toDouble();
    state.counters["recognizerCpu_ms"] = figures.at(4).toDouble();
    state.counters["requests"] = figures.at(5).toDouble();
    const double previewMs = figures.at(6).toDouble();
    const double shown = figures.at(7).toDouble();
    const double decoded = figures.at(8).toDouble();
    state.counters["previewCpu_ms"] = previewMs;
    state.counters["shownFrames"] = shown;
    state.counters["decodedFrames"] = decoded;
    const double previewPerFrame = shown > 0 ? previewMs / shown : 0;
    const double recognizerPerFrame = decoded > 0 ? figures.at(4).toDouble() / decoded : 0;
    state.counters["previewPerFrame_ms"] = previewPerFrame;
    state.counters["recognizerPerFrame_ms"] = recognizerPerFrame;
    state.counters["preview_vs_recognizer"] =
        recognizerPerFrame > 0 ? previewPerFrame / recognizerPerFrame : 0;
}

} // namespace

BENCHMARK(BM_BareWindow)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CardGateScanScreen)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
