// One camera frame's recognition step, 1280x720: the app's way (luma plane
// out of a YUYV frame, then the code reader) against a direct ZXing call on
// the same grey buffer with the same hints, for each code family, with the
// code in the frame and without one.
#include "CodeReader.h"
#include "LumaFrame.h"
#include "ReaderFormats.h"
#include "SyntheticFrames.h"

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

// The formats a gate screen hands the reader: the full default list.
const CodeFormats &screenFormats()
{
    static const CodeFormats formats = defaultCodeFormats();
    return formats;
}

void appStep(benchmark::State &state, QVideoFrame frame, bool expectCode)
{
    for (auto _ : state) {
        const std::optional<QString> text = CodeReader::read(lumaOf(frame), screenFormats());
        benchmark::DoNotOptimize(text);
        if (text.has_value() != expectCode) {
            state.SkipWithError("unexpected result");
            break;
        }
    }
}

void directCall(benchmark::State &state, QVideoFrame frame, bool expectCode)
{
    const LumaFrame luma = lumaOf(frame);
    const ZXing::ImageView image(reinterpret_cast<const uint8_t *>(luma.data.constData()),
                                 luma.width, luma.height, ZXing::ImageFormat::Lum, luma.stride);
    const ZXing::DecodeHints hints = readerHints(screenFormats());
    for (auto _ : state) {
        const ZXing::Results results = ZXing::ReadBarcodes(image, hints);
        benchmark::DoNotOptimize(results);
        if (results.empty() == expectCode) {
            state.SkipWithError("unexpected result");
            break;
        }
    }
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
    for (const Family &family : families()) {
        const QVideoFrame frame = SyntheticFrames::code(family.text, family.format);
        const std::string name = family.name;
        benchmark::RegisterBenchmark(("App/" + name + "/code").c_str(), appStep, frame, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Direct/" + name + "/code").c_str(), directCall, frame, true)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("App/none", appStep, empty, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Direct/none", directCall, empty, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LumaOfYUYV", lumaOnly, empty)->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
