#include "LumaFrame.h"
#include "SyntheticFrames.h"

#include <QtTest>

using namespace platform;
using testsupport::SyntheticFrames;

Q_DECLARE_METATYPE(QVideoFrameFormat::PixelFormat)

class tst_MediaFrames : public QObject
{
    Q_OBJECT

private:
    // A grey pattern with a different value in every neighbouring pixel, so
    // a wrong stride, offset or sample step shows.
    static int patternAt(int x, int y) { return (x * 7 + y * 13) % 256; }
    static QImage pattern(QSize size)
    {
        QImage image(size, QImage::Format_Grayscale8);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.scanLine(y)[x] = uchar(patternAt(x, y));
        return image;
    }

private slots:
    void lumaOfEveryPixelFormat_data()
    {
        QTest::addColumn<QVideoFrameFormat::PixelFormat>("pixelFormat");
        QTest::addColumn<QSize>("size");
        // Colour formats round to the nearest grey on their way through an
        // image; the YUV ones give back the exact samples.
        QTest::addColumn<int>("tolerance");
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
            const bool direct = format != QVideoFrameFormat::Format_BGRA8888 &&
                                format != QVideoFrameFormat::Format_RGBX8888;
            for (QSize size : sizes)
                QTest::addRow("%s %dx%d", name, size.width(), size.height())
                    << format << size << (direct ? 0 : 2);
        }
    }
    void lumaOfEveryPixelFormat()
    {
        QFETCH(QVideoFrameFormat::PixelFormat, pixelFormat);
        QFETCH(QSize, size);
        QFETCH(int, tolerance);
        const QVideoFrame frame = SyntheticFrames::fromImage(pattern(size), pixelFormat);
        QVERIFY(frame.isValid());
        QCOMPARE(frame.pixelFormat(), pixelFormat);

        const LumaFrame luma = lumaOf(frame);
        QCOMPARE(luma.width, size.width());
        QCOMPARE(luma.height, size.height());
        QVERIFY(luma.isConsistent());
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const int got = luma.row(y)[x];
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
        QTest::addColumn<QVideoFrameFormat::PixelFormat>("pixelFormat");
        QTest::addColumn<bool>("readable");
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
        for (QSize size : {QSize(1, 1), QSize(5, 1)}) {
            const QVideoFrame frame(QVideoFrameFormat(size, pixelFormat));
            const LumaFrame luma = lumaOf(frame);
            QCOMPARE(luma.isNull(), !readable);
            if (readable)
                QCOMPARE(luma.width, size.width());
        }
    }

    void lumaOfUnreadableFrames()
    {
        QVERIFY(lumaOf(QVideoFrame()).isNull());
        // A format Qt itself cannot turn into a picture.
        QVideoFrame jpeg(QVideoFrameFormat(QSize(8, 8), QVideoFrameFormat::Format_Jpeg));
        QVERIFY(lumaOf(jpeg).isNull());
    }

    // The luma of a frame read in place keeps the frame's bytes alive and
    // readable after the caller's own copy of the frame is gone.
    void lumaOutlivesItsFrame()
    {
        LumaFrame luma;
        {
            QImage image(64, 48, QImage::Format_Grayscale8);
            image.fill(uint(99));
            luma = lumaOf(SyntheticFrames::fromImage(image, QVideoFrameFormat::Format_NV12));
        }
        QVERIFY(luma.isConsistent());
        QCOMPARE(int(luma.row(47)[63]), 99);
    }

    void brightness_data()
    {
        QTest::addColumn<int>("grey");
        QTest::addColumn<int>("sign");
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
        QVERIFY2(value * sign > 0, qPrintable(QString::number(value)));
    }

    void brightnessRisesWithLight()
    {
        double previous = -1e9;
        for (int grey : {5, 30, 60, 120, 240}) {
            const double value = brightnessOf(lumaOf(SyntheticFrames::blank(grey, {64, 36})));
            QVERIFY(value > previous);
            previous = value;
        }
    }
};

QTEST_MAIN(tst_MediaFrames)
#include "tst_media_frames.moc"
