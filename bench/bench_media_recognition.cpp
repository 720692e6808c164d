// One camera frame's recognition step, 1280x720, with the code families the
// screens ask for: a gate's six (QR and five bar codes) and the card gate's
// five bar codes. The app's way (luma plane out of a YUYV frame, then the
// code reader) is timed; a direct ZXing call on the same grey buffer with the
// same hints runs beside it each iteration, and "vsDirect" is the app's time
// over that baseline's. With the code in the frame and without one.
#include "CodeReader.h"
#include "LumaFrame.h"
#include "ReaderFormats.h"
#include "SyntheticFrames.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <ZXing/ReadBarcode.h>

#include <benchmark/benchmark.h>

using namespace platform;
using testsupport::SyntheticFrames;

namespace {

struct Family
{
    const char *name;
    CodeFormat format;
    QString text;
};

const QList<Family> &families()
{
    static const QList<Family> list{
        {"QR", CodeFormat::QRCode, QStringLiteral("KM-T-20261212-0001")},
        {"EAN13", CodeFormat::EAN13, QStringLiteral("6901234567892")},
        {"EAN8", CodeFormat::EAN8, QStringLiteral("96385074")},
        {"Code128", CodeFormat::Code128, QStringLiteral("KM20261212001")},
        {"Code39", CodeFormat::Code39, QStringLiteral("TICKET-42")},
        {"Code93", CodeFormat::Code93, QStringLiteral("GATE93")},
    };
    return list;
}

// The lists the scan screen hands the reader.
struct ScreenFormats
{
    const char *name;
    CodeFormats formats;
};

const QList<ScreenFormats> &screens()
{
    static const CodeFormats barCodes{CodeFormat::EAN13, CodeFormat::EAN8, CodeFormat::Code128,
                                      CodeFormat::Code39, CodeFormat::Code93};
    static const QList<ScreenFormats> list{
        {"Gate", CodeFormats{CodeFormat::QRCode} + barCodes},
        {"CardGate", barCodes},
    };
    return list;
}

// A frame with no code in it: a soft gradient with sensor noise, which keeps
// the reader looking (a flat grey frame would end its search at once).
QVideoFrame sceneWithoutCode()
{
    QImage image(1280, 720, QImage::Format_Grayscale8);
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            row[x] = uchar(std::clamp(60 + x / 10 + y / 8 + random.bounded(-12, 13), 0, 255));
    }
    return SyntheticFrames::fromImage(image);
}

void recognitionStep(benchmark::State &state, QVideoFrame frame, CodeFormats formats,
                     bool expectCode)
{
    const LumaFrame luma = lumaOf(frame);
    const ZXing::ImageView image(reinterpret_cast<const uint8_t *>(luma.data.constData()),
                                 luma.width, luma.height, ZXing::ImageFormat::Lum, luma.stride);
    const ZXing::DecodeHints hints = readerHints(formats);
    qint64 appNs = 0;
    qint64 directNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const std::optional<QString> text = CodeReader::read(lumaOf(frame), formats);
        const qint64 app = clock.nsecsElapsed();
        benchmark::DoNotOptimize(text);
        clock.start();
        const ZXing::Results results = ZXing::ReadBarcodes(image, hints);
        directNs += clock.nsecsElapsed();
        benchmark::DoNotOptimize(results);
        appNs += app;
        state.SetIterationTime(double(app) / 1e9);
        if (text.has_value() != expectCode || results.empty() == expectCode) {
            state.SkipWithError("unexpected result");
            break;
        }
    }
    state.counters["direct_ms"] =
        benchmark::Counter(double(directNs) / 1e6, benchmark::Counter::kAvgIterations);
    state.counters["vsDirect"] = directNs > 0 ? double(appNs) / double(directNs) : 0;
}

void lumaOnly(benchmark::State &state, QVideoFrame frame)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(lumaOf(frame));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const QVideoFrame empty = sceneWithoutCode();
    for (const ScreenFormats &screen : screens()) {
        const std::string prefix = std::string(screen.name) + "/";
        for (const Family &family : families()) {
            if (!screen.formats.contains(family.format))
                continue;
            const QVideoFrame frame = SyntheticFrames::code(family.text, family.format);
            benchmark::RegisterBenchmark((prefix + family.name + "/code").c_str(), recognitionStep,
                                         frame, screen.formats, true)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark((prefix + "none").c_str(), recognitionStep, empty,
                                     screen.formats, false)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("LumaOfYUYV", lumaOnly, empty)->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
