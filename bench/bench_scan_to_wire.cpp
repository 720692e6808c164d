// From a camera frame with a ticket's QR code to the owner-gate check
// leaving the app: the frame goes into the scan screen's camera source, the
// recognizer reads it on its worker, the screen takes the code and the
// request catalogue hands the encrypted request to the network layer (here
// the in-process fake ERP, which records it as soon as it has decoded it, so
// the figure includes that decoding too). Beside it, the same frame read by
// one direct ZXing call: the part no app can avoid. Goal: "vsDirect" at most
// 1.3 with the preview shown.
#include "ScanScreenWorld.h"
#include "ZRScanController.h"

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

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using testsupport::FakeFrameSource;
using testsupport::SyntheticFrames;

namespace {

const QString kReview = u"sorvan.erp.scene.tickets_review"_s;
const QString kTicket = u"KM26030001"_s;
// More tickets than the scanner holds back, each out of view for more
// frames than it takes to count as gone before it comes back: every frame
// shown makes a request.
constexpr int kTickets = 16;

// What a gate screen asks for: QR codes and the ticket bar codes.
ZXing::DecodeHints gateHints()
{
    return platform::readerHints(
        ZRScanController::codeFormatsForType(ZRScanCodeType::ZRScanCodeTypeAll));
}

// One direct ZXing call on the frame's grey plane, already taken out.
struct DirectRead
{
    explicit DirectRead(const QVideoFrame &frame)
        : luma(platform::lumaOf(frame)),
          image(reinterpret_cast<const uint8_t *>(luma.data.constData()), luma.width, luma.height,
                ZXing::ImageFormat::Lum, luma.stride)
    {}
    ZXing::Results read(const ZXing::DecodeHints &hints) const
    {
        return ZXing::ReadBarcodes(image, hints);
    }

    platform::LumaFrame luma;
    ZXing::ImageView image;
};

// Each iteration: one frame to the wire (timed), then the direct read of
// the same frame (timed apart); "vsDirect" is the first over the second.
void frameToWire(benchmark::State &state, bool previewShown)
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
    screen->scanner()->previewLayer()->setHidden(!previewShown);

    QList<QVideoFrame> frames;
    std::vector<std::unique_ptr<DirectRead>> direct;
    for (int i = 0; i < kTickets; ++i) {
        frames << SyntheticFrames::code(u"KM2603%1"_s.arg(i, 4, 10, QLatin1Char('0')),
                                        platform::CodeFormat::QRCode);
        direct.push_back(std::make_unique<DirectRead>(frames.last()));
    }
    const ZXing::DecodeHints hints = gateHints();
    QEventLoop loop;
    QObject::connect(&world.erp, &testsupport::FakeErpTransport::callRecorded, &loop,
                     [&loop](const testsupport::RecordedErpCall &) { loop.quit(); });
    int requests = 0;
    qint64 wireNs = 0;
    qint64 directNs = 0;
    for (auto _ : state) {
        const int ticket = requests % kTickets;
        QElapsedTimer clock;
        clock.start();
        source->push(frames.at(ticket));
        loop.exec();
        const qint64 wire = clock.nsecsElapsed();
        state.SetIterationTime(double(wire) / 1e9);
        wireNs += wire;

        state.PauseTiming();
        ++requests;
        // Let the refusal come back so the screen scans again.
        world.advance(0);
        world.advance(0);
        if (screen->scanner()->status() != ZRScannerStatus::ZRScannerStatusScanning) {
            state.SkipWithError("the screen did not scan again");
            break;
        }
        clock.start();
        const ZXing::Results results = direct[size_t(ticket)]->read(hints);
        directNs += clock.nsecsElapsed();
        if (results.empty()) {
            state.SkipWithError("the direct read found no code");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["requests"] = requests;
    state.counters["direct_ms"] =
        benchmark::Counter(double(directNs) / 1e6, benchmark::Counter::kAvgIterations);
    state.counters["vsDirect"] = directNs > 0 ? double(wireNs) / double(directNs) : 0;
    if (world.erp.callCount(kReview) != requests)
        state.SkipWithError("one frame made more than one request");
}

void directRead(benchmark::State &state)
{
    const DirectRead frame(SyntheticFrames::code(kTicket, platform::CodeFormat::QRCode));
    const ZXing::DecodeHints hints = gateHints();
    for (auto _ : state)
        benchmark::DoNotOptimize(frame.read(hints));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("FrameToWire/OwnerGate/QR", frameToWire, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    // The same with the camera preview hidden: what the preview adds.
    benchmark::RegisterBenchmark("FrameToWire/OwnerGate/QR/previewHidden", frameToWire, false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DirectRead/QR", directRead)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
