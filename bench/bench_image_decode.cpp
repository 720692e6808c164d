// One picture decoded as the picture loader decodes an answer: the memory
// the process took for it at its peak, and its time. Small files that take
// the decoder's memory: 6300 x 6300 JPEGs of a few hundred kilobytes, laid
// out in each way a decoder may have to hold every coefficient of, a PNG
// whose text chunk claims 2 GB and a GIF whose header hides its size; and
// beside them a sequential JPEG of the same size and the largest picture
// decoded whole.
#include "ImageLoader.h"
#include "PictureFixtures.h"
#include "ProcessMeters.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

using picturefixtures::JpegLayout;
using platform::NetworkImageLoader;
using testsupport::peakMemoryBytes;
using testsupport::resetPeakMemory;

namespace {

const QSize kLarge(6300, 6300);

struct Fixture
{
    const char *name;
    QByteArray (*make)();
};

const Fixture kFixtures[] = {
    {"jpeg_sequential_6300",
     [] {
         return picturefixtures::solidJpeg(kLarge, {90, 128, 128});
     }},
    {"jpeg_progressive_6300",
     [] {
         return picturefixtures::solidJpeg(kLarge, {90, 128, 128}, JpegLayout::Progressive);
     }},
    {"jpeg_scan_per_colour_6300",
     [] {
         return picturefixtures::solidJpeg(kLarge, {90, 128, 128}, JpegLayout::ScanPerComponent);
     }},
    {"jpeg_cmyk_6300",
     [] {
         return picturefixtures::solidJpeg(kLarge, {0, 0, 0, 165});
     }},
    {"jpeg_cmyk_progressive_6300",
     [] {
         return picturefixtures::solidJpeg(kLarge, {0, 0, 0, 165}, JpegLayout::Progressive);
     }},
    {"jpeg_progressive_1732",
     [] {
         return picturefixtures::solidJpeg(QSize(1732, 1732), {90, 128, 128},
                                           JpegLayout::Progressive);
     }},
    {"jpeg_cmyk_progressive_1732",
     [] {
         return picturefixtures::solidJpeg(QSize(1732, 1732), {0, 0, 0, 165},
                                           JpegLayout::Progressive);
     }},
    {"png_text_chunk_claiming_2gb", [] { return picturefixtures::pngWithLyingChunk(); }},
    {"gif_screen_5000_frame_1",
     [] { return picturefixtures::gifWithLyingHeader(QSize(5000, 5000), QSize(1, 1)); }},
};

void BM_DecodePeak(benchmark::State &state)
{
    const Fixture &fixture = kFixtures[state.range(0)];
    state.SetLabel(fixture.name);
    const QByteArray bytes = fixture.make();
    qint64 peak = 0;
    bool shown = false;
    for (auto _ : state) {
        if (!resetPeakMemory()) {
            state.SkipWithError("cannot reset the peak (/proc/self/clear_refs)");
            return;
        }
        const qint64 before = peakMemoryBytes();
        const NetworkImageLoader::Decoded decoded =
            NetworkImageLoader::decode(bytes, NetworkImageLoader::Kind::Picture);
        peak = std::max(peak, peakMemoryBytes() - before);
        shown = !decoded.image.isNull();
    }
    state.counters["file_kB"] = double(bytes.size()) / 1024;
    state.counters["peak_MB"] = double(peak) / (1024 * 1024);
    state.counters["shown"] = shown ? 1 : 0;
}
BENCHMARK(BM_DecodePeak)
    ->DenseRange(0, int(std::size(kFixtures)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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
