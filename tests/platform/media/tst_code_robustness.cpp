#include "CodeReader.h"
#include "CodeRecognizer.h"
#include "LumaFrame.h"
#include "SyntheticFrames.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cmath>
#include <random>

using namespace platform;
using testsupport::SyntheticFrames;

Q_DECLARE_METATYPE(platform::CodeFormat)

namespace {

// What a phone camera does to a printed label, one fault at a time and
// together. Every step is seeded: a failure reproduces.
enum class Fault { Blur, Perspective, Tilt, Sideways, Noise, LowLight, Small, Photo };

QImage blurred(const QImage &grey, int radius)
{
    // Two box passes, close enough to a lens out of focus.
    QImage out = grey;
    for (int pass = 0; pass < 2; ++pass) {
        const QImage in = out;
        for (int y = 0; y < in.height(); ++y) {
            const uchar *src = in.constScanLine(y);
            uchar *dst = out.scanLine(y);
            int sum = 0;
            for (int x = -radius; x <= radius; ++x)
                sum += src[std::clamp(x, 0, in.width() - 1)];
            for (int x = 0; x < in.width(); ++x) {
                dst[x] = uchar(sum / (2 * radius + 1));
                sum += src[std::min(x + radius + 1, in.width() - 1)];
                sum -= src[std::max(x - radius, 0)];
            }
        }
        const QImage rows = out;
        for (int x = 0; x < rows.width(); ++x) {
            int sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += rows.constScanLine(std::clamp(y, 0, rows.height() - 1))[x];
            for (int y = 0; y < rows.height(); ++y) {
                out.scanLine(y)[x] = uchar(sum / (2 * radius + 1));
                sum += rows.constScanLine(std::min(y + radius + 1, rows.height() - 1))[x];
                sum -= rows.constScanLine(std::max(y - radius, 0))[x];
            }
        }
    }
    return out;
}

// The label seen from below and to the side, slightly turned.
QImage warped(const QImage &grey)
{
    const QSizeF size = grey.size();
    QPolygonF from{{0, 0}, {size.width(), 0}, {size.width(), size.height()}, {0, size.height()}};
    QPolygonF to{{size.width() * 0.08, size.height() * 0.10},
                 {size.width() * 0.90, size.height() * 0.02},
                 {size.width() * 0.97, size.height() * 0.95},
                 {size.width() * 0.02, size.height() * 0.85}};
    QTransform transform;
    QTransform::quadToQuad(from, to, transform);
    QImage out(grey.size(), QImage::Format_Grayscale8);
    out.fill(uint(170)); // a table top
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(transform);
    painter.drawImage(0, 0, grey);
    painter.end();
    return out;
}

QImage noisy(const QImage &grey, int amplitude, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage out = grey;
    for (int y = 0; y < out.height(); ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = uchar(std::clamp(row[x] + random.bounded(-amplitude, amplitude + 1), 0, 255));
    }
    return out;
}

// An evening hall: little light, an uneven fall-off across the label.
QImage dim(const QImage &grey)
{
    QImage out = grey;
    for (int y = 0; y < out.height(); ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const double light = 0.10 + 0.08 * double(x) / out.width();
            row[x] = uchar(std::lround(6 + row[x] * light));
        }
    }
    return out;
}

// The label held at an angle to the camera's rows.
QImage tilted(const QImage &grey, double degrees)
{
    QImage out(grey.size(), QImage::Format_Grayscale8);
    out.fill(uint(190));
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(out.width() / 2.0, out.height() / 2.0);
    painter.rotate(degrees);
    painter.scale(0.8, 0.8);
    painter.translate(-grey.width() / 2.0, -grey.height() / 2.0);
    painter.drawImage(0, 0, grey);
    return out;
}

// The label far away: a quarter of its size, in the middle of the frame.
QImage small(const QImage &grey)
{
    QImage out(grey.size(), QImage::Format_Grayscale8);
    out.fill(uint(200));
    const QImage shrunk =
        grey.scaled(grey.size() / 3, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&out);
    painter.drawImage((out.width() - shrunk.width()) / 2, (out.height() - shrunk.height()) / 2,
                      shrunk);
    return out;
}

QImage degrade(const QImage &clean, Fault fault)
{
    switch (fault) {
    case Fault::Blur:
        return blurred(clean, 3);
    case Fault::Perspective:
        return warped(clean);
    case Fault::Tilt:
        return tilted(clean, 10);
    case Fault::Sideways:
        return tilted(clean, 90);
    case Fault::Noise:
        return noisy(clean, 60, 12);
    case Fault::LowLight:
        return noisy(dim(clean), 4, 13);
    case Fault::Small:
        return small(clean);
    case Fault::Photo:
        return noisy(blurred(dim(warped(clean)), 1), 3, 14);
    }
    return clean;
}

// Several Code 128 labels on one frame, sheared, smeared and noisy, as on a
// photographed sheet of tickets. Made by a fixed recipe from `seed`: with the
// reader's default symbol count, ZXing 1.4.0 aborts the process on these
// (a failed assertion in its duplicate check).
QImage ticketSheet(unsigned seed)
{
    const int width = 1280, height = 720;
    std::mt19937 random(seed);
    std::vector<uchar> sheet(size_t(width) * height, 200);
    const int labels = 1 + int(random() % 4);
    for (int label = 0; label < labels; ++label) {
        const std::string text = std::string("KM2026121200") + char('0' + random() % 10);
        const int codeWidth = 300 + int(random() % 500);
        const int codeHeight = 40 + int(random() % 200);
        const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128)
                                          .setMargin(10)
                                          .encode(text, codeWidth, codeHeight);
        const int left = int(random() % unsigned(std::max(1, width - bits.width())));
        const int top = int(random() % unsigned(std::max(1, height - bits.height())));
        const double shear = (int(random() % 200) - 100) / 1000.0;
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x) {
                const int sx = left + x + int(shear * y), sy = top + y;
                if (sx >= 0 && sx < width && sy < height)
                    sheet[size_t(sy) * width + sx] = bits.get(x, y) ? 30 : 230;
            }
    }
    const int radius = int(random() % 4);
    QImage out(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            for (int d = -radius; d <= radius; ++d)
                sum += sheet[size_t(y) * width + std::clamp(x + d, 0, width - 1)];
            const int noise = int(random() % 41) - 20;
            row[x] = uchar(std::clamp(sum / (2 * radius + 1) + noise, 0, 255));
        }
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class tst_CodeRobustness : public QObject
{
    Q_OBJECT

private slots:
    // Labels as a camera sees them still read, with the app's own hints.
    void readsPhotographedLabels_data()
    {
        QTest::addColumn<CodeFormat>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Fault>("fault");
        const QList<std::tuple<const char *, CodeFormat, QString>> labels{
            {"QR", CodeFormat::QRCode, QStringLiteral("KM-T-20261212-0001")},
            {"EAN-13", CodeFormat::EAN13, QStringLiteral("6901234567892")},
            {"Code 128", CodeFormat::Code128, QStringLiteral("KM20261212001")},
        };
        const QList<std::pair<const char *, Fault>> faults{
            {"blur", Fault::Blur},   {"perspective", Fault::Perspective},
            {"tilt", Fault::Tilt},   {"sideways", Fault::Sideways},
            {"noise", Fault::Noise}, {"low light", Fault::LowLight},
            {"small", Fault::Small}, {"photo", Fault::Photo},
        };
        for (const auto &[label, format, text] : labels)
            for (const auto &[name, fault] : faults)
                QTest::addRow("%s %s", label, name) << format << text << fault;
    }
    void readsPhotographedLabels()
    {
        QFETCH(CodeFormat, format);
        QFETCH(QString, text);
        QFETCH(Fault, fault);
        const QImage label = degrade(SyntheticFrames::codeImage(text, format), fault);
        const QVideoFrame frame = SyntheticFrames::fromImage(label, QVideoFrameFormat::Format_NV12);
        QCOMPARE(CodeReader::read(lumaOf(frame), defaultCodeFormats()), std::optional(text));
    }

    // Frames with no code, or no picture to speak of, give nothing and do
    // not take the process down.
    void survivesFramesWithoutCodes_data()
    {
        QTest::addColumn<QImage>("image");
        const auto filled = [](QSize size, int grey) {
            QImage image(size, QImage::Format_Grayscale8);
            image.fill(uint(grey));
            return image;
        };
        for (quint32 seed : {1u, 2u, 3u})
            QTest::addRow("random noise %u", seed) << noisy(filled({1280, 720}, 128), 128, seed);
        QTest::newRow("all zeros") << filled({1280, 720}, 0);
        QTest::newRow("1x1") << filled({1, 1}, 0);
        QTest::newRow("2x2") << filled({2, 2}, 255);
        QTest::newRow("odd width") << noisy(filled({333, 7}, 128), 128, 4);
        QTest::newRow("one column") << noisy(filled({1, 720}, 128), 128, 5);
        // Bars everywhere: fodder for every linear reader at once.
        QImage stripes = filled({1280, 720}, 255);
        QRandomGenerator random(6);
        for (int x = 0; x < stripes.width();) {
            const int width = random.bounded(1, 9);
            if (random.bounded(2))
                for (int y = 0; y < stripes.height(); ++y)
                    std::fill_n(stripes.scanLine(y) + x, std::min(width, stripes.width() - x), 0);
            x += width;
        }
        QTest::newRow("random bars") << stripes;
        // A label cut in half by the frame's edge.
        const QImage label =
            SyntheticFrames::codeImage(QStringLiteral("KM20261212001"), CodeFormat::Code128);
        QTest::newRow("half a label") << label.copy(0, 0, 640, 720);
    }
    void survivesFramesWithoutCodes()
    {
        QFETCH(QImage, image);
        for (auto pixelFormat :
             {QVideoFrameFormat::Format_YUYV, QVideoFrameFormat::Format_YUV420P}) {
            const QVideoFrame frame = SyntheticFrames::fromImage(image, pixelFormat);
            QCOMPARE(CodeReader::read(lumaOf(frame), defaultCodeFormats()), std::nullopt);
        }
    }

    void survivesSheetsOfCode128Labels_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<bool>("readable");
        // Two, three and four labels; each of these aborted the process
        // before frames were read for one symbol only. Sheet 11 is smeared
        // past what the reader's quick search reads.
        QTest::newRow("two labels") << 4u << true;
        QTest::newRow("two smeared labels") << 11u << false;
        QTest::newRow("three labels") << 18u << true;
        QTest::newRow("four labels") << 7u << true;
    }
    void survivesSheetsOfCode128Labels()
    {
        QFETCH(unsigned, seed);
        QFETCH(bool, readable);
        const QVideoFrame frame = SyntheticFrames::fromImage(ticketSheet(seed));
        const auto text = CodeReader::read(lumaOf(frame), {CodeFormat::Code128});
        QCOMPARE(text.has_value(), readable);
        // Whichever label it finds first, it is one of them.
        if (text)
            QVERIFY2(text->startsWith(QStringLiteral("KM2026121200")), qPrintable(*text));
    }

    // The same through the recognizer, as a camera delivers them: a stream of
    // junk followed by a photographed label.
    void recognizerReadsAfterJunk()
    {
        CodeRecognizer recognizer;
        QStringList texts;
        connect(&recognizer, &CodeRecognizer::recognized, this,
                [&](const QString &text) { texts << text; });
        QImage zeros(640, 480, QImage::Format_Grayscale8);
        zeros.fill(uint(0));
        recognizer.submit(SyntheticFrames::fromImage(zeros));
        QVERIFY(recognizer.waitForIdle());
        recognizer.submit(SyntheticFrames::blank(0, {1, 1}));
        QVERIFY(recognizer.waitForIdle());
        recognizer.submit(SyntheticFrames::fromImage(noisy(zeros, 255, 7)));
        QVERIFY(recognizer.waitForIdle());
        const QImage label = degrade(
            SyntheticFrames::codeImage(QStringLiteral("KM20261212001"), CodeFormat::Code128),
            Fault::Photo);
        recognizer.submit(SyntheticFrames::fromImage(label));
        QVERIFY(recognizer.waitForIdle());
        QCOMPARE(texts, QStringList{QStringLiteral("KM20261212001")});
    }
};

QTEST_MAIN(tst_CodeRobustness)
#include "tst_code_robustness.moc"
