/*
 * Checks the helpers that read video frames. lumaOf turns a QVideoFrame of any listed pixel format
 * into a LumaFrame of 8-bit grey rows, and brightnessOf scores that luma. The vector row
 * conversion of the preview is also held against the plain one. Frames come from SyntheticFrames,
 * either built from a grey pattern image in a chosen pixel format or as one uniform grey level.
 * Each test compares what the helpers read back against the values that went in. Each data-driven
 * slot pairs with the `_data` table of the same name, which QtTest runs row by row before it.
 */
#include "FramePicture.h"
#include "LumaFrame.h"
#include "SyntheticFrames.h"

#include <QtTest>

#include <vector>

using namespace platform;
using testsupport::SyntheticFrames;

// Registered so these enums can be QTest columns and be read back with QFETCH.
Q_DECLARE_METATYPE(QVideoFrameFormat::PixelFormat)
Q_DECLARE_METATYPE(QVideoFrameFormat::ColorRange)

class tst_MediaFrames : public QObject
{
    Q_OBJECT

private:
    // A grey pattern with a different value in every neighbouring pixel, so
    // a wrong stride, offset or sample step shows.
    static int patternAt(int x, int y) { return (x * 7 + y * 13) % 256; }
    // Builds the pattern as a Grayscale8 image, the source every format in lumaOfEveryPixelFormat
    // is made from.
    static QImage pattern(QSize size)
    {
        QImage image(size, QImage::Format_Grayscale8);
        // Writes through scanLine rather than one flat buffer, because QImage pads each row to
        // four bytes: at width 321 a row holds 324 bytes, so x + y * width would drift three bytes
        // per row.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.scanLine(y)[x] = uchar(patternAt(x, y));
        return image;
    }

private slots:
    // Crosses every pixel format with every size, giving rows named like "NV12 321x241".
    void lumaOfEveryPixelFormat_data()
    {
        QTest::addColumn<QVideoFrameFormat::PixelFormat>("pixelFormat");
        QTest::addColumn<QSize>("size");
        // Colour formats round to the nearest grey on their way through an
        // image; the YUV ones give back the exact samples.
        QTest::addColumn<int>("tolerance");
        // The odd sizes leave a half chroma sample at the right and bottom edges of the subsampled
        // formats, and 1x3 gives a frame one pixel wide.
        const QList<QSize> sizes{{64, 48}, {321, 241}, {1, 3}};
        const QList<std::pair<const char *, QVideoFrameFormat::PixelFormat>> formats{
            {"YUYV", QVideoFrameFormat::Format_YUYV},
            {"UYVY", QVideoFrameFormat::Format_UYVY},
            {"NV12", QVideoFrameFormat::Format_NV12},
            {"NV21", QVideoFrameFormat::Format_NV21},
            {"I420", QVideoFrameFormat::Format_YUV420P},
            {"YV12", QVideoFrameFormat::Format_YV12},
            {"Y8", QVideoFrameFormat::Format_Y8},
            {"Y16", QVideoFrameFormat::Format_Y16},
            {"BGRA8888", QVideoFrameFormat::Format_BGRA8888},
            {"RGBX8888", QVideoFrameFormat::Format_RGBX8888},
        };
        for (const auto &[name, format] : formats) {
            // Only the two RGB formats go through colour, so only they get a tolerance of 2; every
            // YUV and grey format must give each sample back with no error.
            const bool direct = format != QVideoFrameFormat::Format_BGRA8888 &&
                                format != QVideoFrameFormat::Format_RGBX8888;
            for (QSize size : sizes)
                QTest::addRow("%s %dx%d", name, size.width(), size.height())
                    << format << size << (direct ? 0 : 2);
        }
    }
    // Builds a frame of the pattern in the row's format, reads its luma and compares every pixel
    // to the pattern within the row's tolerance.
    void lumaOfEveryPixelFormat()
    {
        QFETCH(QVideoFrameFormat::PixelFormat, pixelFormat);
        QFETCH(QSize, size);
        QFETCH(int, tolerance);
        const QVideoFrame frame = SyntheticFrames::fromImage(pattern(size), pixelFormat);
        // Checked first, so a failure further down points at lumaOf and not at the frame builder.
        QVERIFY(frame.isValid());
        QCOMPARE(frame.pixelFormat(), pixelFormat);

        const LumaFrame luma = lumaOf(frame);
        QCOMPARE(luma.width, size.width());
        QCOMPARE(luma.height, size.height());
        // Checked before any row is indexed, so the pixel loop below reads only what the luma
        // claims to hold.
        QVERIFY(luma.isConsistent());
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // Reads through row(y) so the luma's own stride is used, not the frame width.
                const int got = luma.row(y)[x];
                // Stops at the first pixel out of tolerance and names its place, the value read
                // and the value put in.
                if (std::abs(got - patternAt(x, y)) > tolerance)
                    QFAIL(qPrintable(QStringLiteral("luma at %1,%2 is %3, not %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(got)
                                         .arg(patternAt(x, y))));
            }
        }
    }

    // One row high: nothing to read, but it must not take the process down
    // (Qt itself crashes mapping such a 4:2:0 planar frame).
    void lumaOfOneRowFrames_data()
    {
        // `readable` is whether lumaOf must give a non-null luma for a frame one row high.
        QTest::addColumn<QVideoFrameFormat::PixelFormat>("pixelFormat");
        QTest::addColumn<bool>("readable");
        // The two planar 4:2:0 formats give a null luma; the semi-planar, packed and grey ones are
        // still read.
        QTest::newRow("I420") << QVideoFrameFormat::Format_YUV420P << false;
        QTest::newRow("YV12") << QVideoFrameFormat::Format_YV12 << false;
        QTest::newRow("NV12") << QVideoFrameFormat::Format_NV12 << true;
        QTest::newRow("YUYV") << QVideoFrameFormat::Format_YUYV << true;
        QTest::newRow("Y8") << QVideoFrameFormat::Format_Y8 << true;
    }
    void lumaOfOneRowFrames()
    {
        QFETCH(QVideoFrameFormat::PixelFormat, pixelFormat);
        QFETCH(bool, readable);
        // Both one pixel wide and five wide, so a one-row frame with and without horizontal chroma
        // sharing is covered.
        for (QSize size : {QSize(1, 1), QSize(5, 1)}) {
            // A frame made from its format alone, with no image written into it; only the shape of
            // its buffer matters here.
            const QVideoFrame frame(QVideoFrameFormat(size, pixelFormat));
            const LumaFrame luma = lumaOf(frame);
            QCOMPARE(luma.isNull(), !readable);
            // Only a readable frame's width is compared, since a null luma has no width to check.
            if (readable)
                QCOMPARE(luma.width, size.width());
        }
    }

    void lumaOfUnreadableFrames()
    {
        // A default-constructed QVideoFrame is not valid and must give a null luma, not a crash.
        QVERIFY(lumaOf(QVideoFrame()).isNull());
        // A format Qt itself cannot turn into a picture.
        QVideoFrame jpeg(QVideoFrameFormat(QSize(8, 8), QVideoFrameFormat::Format_Jpeg));
        QVERIFY(lumaOf(jpeg).isNull());
    }

    // The luma of a frame read in place keeps the frame's bytes alive and
    // readable after the caller's own copy of the frame is gone.
    void lumaOutlivesItsFrame()
    {
        // Declared outside the block, so that both the image and the frame built from it are
        // destroyed before the luma is read.
        LumaFrame luma;
        {
            QImage image(64, 48, QImage::Format_Grayscale8);
            // One level everywhere, so any surviving byte read back must be 99.
            image.fill(uint(99));
            luma = lumaOf(SyntheticFrames::fromImage(image, QVideoFrameFormat::Format_NV12));
        }
        QVERIFY(luma.isConsistent());
        // The last pixel of the 64x48 frame, at x 63 and y 47, so the whole buffer and not only
        // its start has stayed alive.
        QCOMPARE(int(luma.row(47)[63]), 99);
    }

    void brightness_data()
    {
        // `sign` is the side of zero the brightness must fall on.
        QTest::addColumn<int>("grey");
        QTest::addColumn<int>("sign");
        // Greys 0 and 20 come out negative and 128 and 255 positive, so the score crosses zero
        // somewhere between 20 and 128.
        QTest::newRow("black") << 0 << -1;
        QTest::newRow("dim room") << 20 << -1;
        QTest::newRow("lit ticket") << 128 << 1;
        QTest::newRow("white") << 255 << 1;
    }
    void brightness()
    {
        QFETCH(int, grey);
        QFETCH(int, sign);
        const double value = brightnessOf(lumaOf(SyntheticFrames::blank(grey)));
        // Zero passes for neither sign, and the value is printed when the check fails.
        QVERIFY2(value * sign > 0, qPrintable(QString::number(value)));
    }

    void brightnessRisesWithLight()
    {
        // Starts far below any score, so the first grey only sets the baseline.
        double previous = -1e9;
        for (int grey : {5, 30, 60, 120, 240}) {
            const double value = brightnessOf(lumaOf(SyntheticFrames::blank(grey, {64, 36})));
            // Strictly greater: equal scores for two different greys fail.
            QVERIFY(value > previous);
            previous = value;
        }
    }

    // Each row fixes the pixel count and colour range of one row conversion, plus the levels its
    // samples are drawn from.
    void pictureRowOnBothPaths_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QVideoFrameFormat::ColorRange>("range");
        // The levels its samples take; empty: any.
        QTest::addColumn<QList<int>>("levels");
        const auto full = QVideoFrameFormat::ColorRange_Full;
        const auto video = QVideoFrameFormat::ColorRange_Video;
        // Where the sums leave a 16-bit lane or the 0..255 range.
        const QList<int> edges{0, 1, 15, 16, 17, 127, 128, 129, 235, 240, 254, 255};
        // Counts of 8, 9 and 23 fall on one group of eight, one group plus a tail of one, and two
        // groups plus a tail of seven.
        QTest::newRow("one group of eight") << 8 << full << QList<int>();
        QTest::newRow("eight and one more") << 9 << video << QList<int>();
        QTest::newRow("two groups and seven") << 23 << full << QList<int>();
        QTest::newRow("a phone's width, full range") << 375 << full << QList<int>();
        QTest::newRow("a phone's width, video range") << 375 << video << QList<int>();
        // 256 pixels whose luma and chroma come only from the edge levels, so every mix of edges
        // meets in one row.
        QTest::newRow("edge levels, full range") << 256 << full << edges;
        QTest::newRow("edge levels, video range") << 256 << video << edges;
    }
    // The vector path of the preview's row conversion gives the pixels the
    // plain one gives, at every place of a row and in its tail.
    void pictureRowOnBothPaths()
    {
        QFETCH(int, count);
        QFETCH(QVideoFrameFormat::ColorRange, range);
        QFETCH(QList<int>, levels);
        // Seeded from the count and the range, so each row draws the same samples on every run and
        // a failure can be repeated.
        QRandomGenerator random(quint32(count * 4 + int(range)));
        // Draws any byte when no levels are listed, else one of the listed levels.
        const auto level = [&] {
            return uchar(levels.isEmpty() ? random.bounded(256)
                                          : levels.at(random.bounded(int(levels.size()))));
        };
        // A frame row twice the picture's width, read at scattered places
        // (some twice), as a scaled picture reads it.
        const size_t pixels = size_t(count);
        std::vector<uchar> lumaRow(2 * pixels);
        for (uchar &luma : lumaRow)
            luma = level();
        std::vector<int> lumaAt(pixels);
        // Indices fall anywhere in 0..2*count-1, in no order and with repeats, like the columns a
        // scaled picture picks.
        for (int &at : lumaAt)
            at = random.bounded(2 * count);
        // One U and one V sample per two pixels, rounded up: 9 pixels take 5 pairs, and pixel 8
        // uses pair 4 alone.
        std::vector<uchar> us((pixels + 1) / 2);
        std::vector<uchar> vs(us.size());
        for (size_t i = 0; i < us.size(); ++i) {
            us[i] = level();
            vs[i] = level();
        }

        std::vector<QRgb> vector(pixels);
        std::vector<QRgb> plain(pixels);
        // Both conversions get the same inputs and write into separate buffers of `count` pixels.
        convertPictureRow(lumaRow.data(), lumaAt.data(), us.data(), vs.data(), vector.data(), count,
                          range);
        convertPictureRowPlain(lumaRow.data(), lumaAt.data(), us.data(), vs.data(), plain.data(),
                               count, range);
        for (int x = 0; x < count; ++x) {
            // On a mismatch the message shows the pixel's Y, U and V and both results in hex.
            QVERIFY2(vector[size_t(x)] == plain[size_t(x)],
                     qPrintable(QStringLiteral("pixel %1 of Y %2 U %3 V %4: %5, plain %6")
                                    .arg(x)
                                    .arg(lumaRow[size_t(lumaAt[size_t(x)])])
                                    .arg(us[size_t(x / 2)])
                                    .arg(vs[size_t(x / 2)])
                                    .arg(vector[size_t(x)], 8, 16)
                                    .arg(plain[size_t(x)], 8, 16)));
        }
    }
};

// QTEST_MAIN sets up the application object and runs every private slot. The moc include below is
// needed because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_MediaFrames)
#include "tst_media_frames.moc"
