// Resident memory of the owner list while eight ticket-type icons arrive and
// after leaving it, against the same list with owners that have no icon. Each
// icon is a 16-bit PNG of about 30 KB at the largest size decoded whole
// (3 million pixels); the list shows each at 23 x 18 points. Each iteration
// is a fresh pair of processes (bench_image_memory_probe with and without the
// icons), run one after the other, so that both see the same machine.
// Goals: at the peak at most 64 MB above the list without icons, after
// leaving at most 16 MB.
#include "ProcessMeters.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kIcons = 8;
constexpr int kProbeLimitMs = 120000;
// 1732 x 1732: just under the 3 million pixels a picture may have when its
// decoder holds all of it.
constexpr int kSide = 1732;

// Soft stripes in each icon's own colour, at 16 bits a channel with an
// alpha: what a drawing program exports as a "high quality" PNG.
QImage deepIcon(int index)
{
    QImage image(kSide, kSide, QImage::Format_RGBA64);
    const QColor tint = QColor::fromHsv(index * 45 % 360, 180, 230);
    for (int y = 0; y < kSide; ++y) {
        auto *line = reinterpret_cast<QRgba64 *>(image.scanLine(y));
        const quint16 shade = quint16(40000 + (y % 64) * 300);
        for (int x = 0; x < kSide; ++x)
            line[x] = QRgba64::fromRgba64(quint16(tint.red() * 257 * shade / 65535),
                                          quint16(tint.green() * 257 * shade / 65535),
                                          quint16(tint.blue() * 257 * shade / 65535),
                                          quint16(x < kSide / 2 ? 65535 : 60000));
    }
    return image;
}

QString iconFolder()
{
    static QTemporaryDir folder;
    static bool written = false;
    if (!written) {
        written = true;
        for (int i = 0; i < kIcons; ++i)
            deepIcon(i).save(QStringLiteral("%1/%2.png").arg(folder.path()).arg(i), "PNG");
    }
    return folder.path();
}

struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void report(benchmark::State &state, const char *name, const std::vector<double> &values)
{
    const Spread spread = spreadOf(values);
    state.counters[std::string(name) + "_min"] = spread.min;
    state.counters[std::string(name) + "_median"] = spread.median;
    state.counters[std::string(name) + "_max"] = spread.max;
}

void BM_EightDeepIcons(benchmark::State &state)
{
    const QString folder = iconFolder();
    std::vector<double> peakAdded, afterAdded, peakRatio, afterRatio;
    double peakWithout = 0;
    double afterWithout = 0;
    for (auto _ : state) {
        const QStringList without = testsupport::runProbe(QStringLiteral(KEMO_IMAGE_MEMORY_PROBE),
                                                          {QString()}, kProbeLimitMs);
        const QStringList with =
            testsupport::runProbe(QStringLiteral(KEMO_IMAGE_MEMORY_PROBE), {folder}, kProbeLimitMs);
        if (without.size() != 5 || with.size() != 5) {
            state.SkipWithError("a probe did not report");
            return;
        }
        if (with.at(4).toInt() != kIcons) {
            state.SkipWithError("not every icon was fetched");
            return;
        }
        // before_kb peak_kb open_kb after_kb fetched
        peakWithout = without.at(1).toDouble();
        afterWithout = without.at(3).toDouble();
        const double peak = with.at(1).toDouble();
        const double after = with.at(3).toDouble();
        peakAdded.push_back((peak - peakWithout) / 1024);
        afterAdded.push_back((after - afterWithout) / 1024);
        peakRatio.push_back(peak / peakWithout);
        afterRatio.push_back(after / afterWithout);
    }
    state.counters["icon_kB"] = double(QFileInfo(folder + QStringLiteral("/0.png")).size()) / 1024;
    state.counters["without_peak_MB"] = peakWithout / 1024;
    state.counters["without_after_MB"] = afterWithout / 1024;
    report(state, "peak_added_MB", peakAdded);
    report(state, "after_added_MB", afterAdded);
    report(state, "peak_vs_without", peakRatio);
    report(state, "after_vs_without", afterRatio);
}

} // namespace

BENCHMARK(BM_EightDeepIcons)->Iterations(5)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
