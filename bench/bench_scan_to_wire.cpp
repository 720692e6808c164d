// From a camera frame with a ticket's QR code to the owner-gate check
// leaving the app: the frame goes into the scan screen's camera source, the
// recognizer reads it on its worker, the screen takes the code and the
// request catalogue hands the encrypted request to the network layer (here
// the in-process fake ERP, which records it as soon as it has decoded it, so
// the figure includes that decoding too). Beside it, the same frame read by
// one direct ZXing call: the part no app can avoid.
#include "ScanScreenWorld.h"

#include "CodeReader.h"
#include "FakeMedia.h"
#include "LumaFrame.h"
#include "ReaderFormats.h"
#include "SyntheticFrames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <ZXing/ReadBarcode.h>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using testsupport::FakeFrameSource;
using testsupport::SyntheticFrames;

namespace {

const QString kReview = u"sorvan.erp.scene.tickets_review"_s;
const QString kTicket = u"KM26030001"_s;
const QString kOtherTicket = u"KM26030002"_s;

void frameToWire(benchmark::State &state)
{
    testsupport::ScanScreenWorld scan;
    AppTestWorld &world = scan.world;
    // A refusal: the screen shows a toast and scans again at once.
    world.erp.refuse(kReview, 5, u"票号不存在"_s);
    KMCodeScanController *screen = scan.open(KMCodeScanFromType::KMCodeScanFromTypeOwnerGate);
    FakeFrameSource *source = testsupport::ScanTestRig::sourceOf(screen->scanner());
    if (!source || screen->scanner()->status() != ZRScannerStatus::ZRScannerStatusScanning) {
        state.SkipWithError("the scanner did not start");
        return;
    }

    // Two tickets in turn: the scanner does not read the code it has just
    // handed over again while that code stays in view.
    const QVideoFrame frames[2] = {
        SyntheticFrames::code(kTicket, platform::CodeFormat::QRCode),
        SyntheticFrames::code(kOtherTicket, platform::CodeFormat::QRCode)};
    QEventLoop loop;
    QObject::connect(&world.erp, &testsupport::FakeErpTransport::callRecorded, &loop,
                     [&loop](const testsupport::RecordedErpCall &) { loop.quit(); });
    int requests = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        source->push(frames[requests % 2]);
        loop.exec();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);

        state.PauseTiming();
        ++requests;
        // Let the refusal come back so the screen scans again.
        world.advance(0);
        world.advance(0);
        if (screen->scanner()->status() != ZRScannerStatus::ZRScannerStatusScanning) {
            state.SkipWithError("the screen did not scan again");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["requests"] = requests;
    if (world.erp.callCount(kReview) != requests)
        state.SkipWithError("one frame made more than one request");
}

void directRead(benchmark::State &state)
{
    const QVideoFrame frame = SyntheticFrames::code(kTicket, platform::CodeFormat::QRCode);
    const platform::LumaFrame luma = platform::lumaOf(frame);
    const ZXing::ImageView image(reinterpret_cast<const uint8_t *>(luma.data.constData()),
                                 luma.width, luma.height, ZXing::ImageFormat::Lum, luma.stride);
    // What a gate screen asks for: QR codes and the five ticket bar codes.
    using platform::CodeFormat;
    const ZXing::DecodeHints hints =
        platform::readerHints({CodeFormat::QRCode, CodeFormat::EAN13, CodeFormat::EAN8,
                               CodeFormat::Code128, CodeFormat::Code39, CodeFormat::Code93});
    for (auto _ : state)
        benchmark::DoNotOptimize(ZXing::ReadBarcodes(image, hints));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("FrameToWire/OwnerGate/QR", frameToWire)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DirectRead/QR", directRead)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
