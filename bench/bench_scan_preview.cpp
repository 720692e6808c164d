// The scan screen's preview against its recognizer, per camera frame, at each
// gate (the card gate reads bar codes only, the owner and merchant gates QR
// codes too) for 960x540, 1280x720 and 1920x1080 frames, with the gate's
// code in view and with a scene without one; in YUYV (picture files, most
// webcams) and in I420 (a webcam's compressed modes once decoded), whose
// grey plane the recognizer reads in place. Each iteration shows a frame in
// the screen's camera preview (the picture made from the frame and painted
// into the view's pixels) and, on the same thread, gives the same frame to
// the recognizer's step (grey plane, brightness, code reader with the
// gate's list). Both are timed in thread CPU, so other work on the machine
// does not count. Goal: "preview_vs_recognizer" below 1 everywhere.
#include "ZRCameraPreviewView.h"
#include "ZRScanController.h"

#include "CodeReader.h"
#include "LumaFrame.h"
#include "ProcessMeters.h"
#include "Screen.h"
#include "SyntheticFrames.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

using platform::CodeFormat;
using testsupport::SyntheticFrames;
using testsupport::threadCpuNs;

namespace {

struct Gate
{
    const char *name;
    ZRScanCodeType codes;
    CodeFormat format;
    QString text;
};

const QList<Gate> &gates()
{
    static const QList<Gate> list{
        {"CardGate", ZRScanCodeType::ZRScanCodeTypeBarCode, CodeFormat::EAN13,
         QStringLiteral("6901234567892")},
        {"OwnerGate", ZRScanCodeType::ZRScanCodeTypeAll, CodeFormat::QRCode,
         QStringLiteral("KM26030001")},
        {"MerchantGate", ZRScanCodeType::ZRScanCodeTypeAll, CodeFormat::QRCode,
         QStringLiteral("SJ30100001")},
    };
    return list;
}

const QList<QSize> kFrameSizes{{960, 540}, {1280, 720}, {1920, 1080}};

struct PixelFormat
{
    const char *name;
    QVideoFrameFormat::PixelFormat format;
};

const QList<PixelFormat> kPixelFormats{{"YUYV", QVideoFrameFormat::Format_YUYV},
                                       {"I420", QVideoFrameFormat::Format_YUV420P}};

void previewAgainstRecognizer(benchmark::State &state, const Gate &gate, QSize frameSize,
                              QVideoFrameFormat::PixelFormat pixelFormat, bool withCode)
{
    const auto makeFrame = [&] {
        return withCode ? SyntheticFrames::code(gate.text, gate.format, frameSize, pixelFormat)
                        : SyntheticFrames::scene(frameSize, pixelFormat);
    };
    // Two frames in turn, so every shown frame is a new one.
    const QVideoFrame frames[2] = {makeFrame(), makeFrame()};
    const platform::CodeFormats formats = ZRScanController::codeFormatsForType(gate.codes);
    ZRCameraPreviewView preview(QRectF(QPointF(), ui::Screen::size()));
    QImage window(ui::Screen::size().toSize(), QImage::Format_RGB32);

    double previewNs = 0;
    double recognizerNs = 0;
    qint64 shown = 0;
    const int conversionsBefore = preview.conversions();
    for (auto _ : state) {
        const QVideoFrame &frame = frames[shown++ % 2];
        double start = double(threadCpuNs());
        preview.presentFrame(frame);
        preview.render(&window);
        const double previewFrame = double(threadCpuNs()) - start;

        start = double(threadCpuNs());
        const platform::LumaFrame luma = platform::lumaOf(frame);
        benchmark::DoNotOptimize(platform::brightnessOf(luma));
        const std::optional<QString> text = platform::CodeReader::read(luma, formats);
        recognizerNs += double(threadCpuNs()) - start;
        previewNs += previewFrame;
        state.SetIterationTime(previewFrame / 1e9);
        if (text.has_value() != withCode) {
            state.SkipWithError("the reader did not read what the frame shows");
            return;
        }
    }
    if (preview.conversions() - conversionsBefore != shown) {
        state.SkipWithError("a shown frame was not painted");
        return;
    }
    const double count = double(std::max<qint64>(shown, 1));
    state.counters["preview_ms"] = previewNs / count / 1e6;
    state.counters["recognizer_ms"] = recognizerNs / count / 1e6;
    state.counters["preview_vs_recognizer"] = recognizerNs > 0 ? previewNs / recognizerNs : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const PixelFormat &pixels : kPixelFormats) {
        for (const QSize &size : kFrameSizes) {
            for (const Gate &gate : gates()) {
                for (const bool withCode : {true, false}) {
                    const std::string name = std::string(pixels.name) + "/" +
                                             std::to_string(size.height()) + "p/" + gate.name +
                                             "/" + (withCode ? "code" : "none");
                    benchmark::RegisterBenchmark(name.c_str(), previewAgainstRecognizer, gate, size,
                                                 pixels.format, withCode)
                        ->UseManualTime()
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
