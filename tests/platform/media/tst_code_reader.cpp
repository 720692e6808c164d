/*
 * Checks CodeReader against synthetic camera frames. Each frame goes through lumaOf to a luma
 * plane and is then read for a list of code formats, giving the decoded text or nullopt. The rows
 * cover each code family, several pixel layouts, filtering by the requested formats (including an
 * empty list and spellings that share a reader format), a UPC-A label, frames with no code, and
 * luma buffers whose size or stride does not add up.
 */
#include "CodeReader.h"
#include "LumaFrame.h"
#include "SyntheticFrames.h"

#include <QtTest>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

using namespace platform;
using testsupport::SyntheticFrames;

Q_DECLARE_METATYPE(platform::CodeFormat)
Q_DECLARE_METATYPE(platform::CodeFormats)
Q_DECLARE_METATYPE(QVideoFrameFormat::PixelFormat)

class tst_CodeReader : public QObject
{
    Q_OBJECT

private:
    // Converting through lumaOf first, as real camera frames are, means every test also covers
    // that conversion.
    static std::optional<QString> readFrame(const QVideoFrame &frame, const CodeFormats &formats)
    {
        return CodeReader::read(lumaOf(frame), formats);
    }

private slots:
    void readsEveryFamily_data()
    {
        QTest::addColumn<CodeFormat>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("QR") << CodeFormat::QRCode << QStringLiteral("KM-T-20261212-0001");
        QTest::newRow("QR with Chinese") << CodeFormat::QRCode << QStringLiteral("展票 编号 88");
        QTest::newRow("EAN-13") << CodeFormat::EAN13 << QStringLiteral("6901234567892");
        QTest::newRow("EAN-8") << CodeFormat::EAN8 << QStringLiteral("96385074");
        QTest::newRow("UPC-E") << CodeFormat::UPCE << QStringLiteral("01234565");
        QTest::newRow("Code 128") << CodeFormat::Code128 << QStringLiteral("KM20261212-001");
        QTest::newRow("Code 39") << CodeFormat::Code39 << QStringLiteral("TICKET-42");
        QTest::newRow("Code 93") << CodeFormat::Code93 << QStringLiteral("GATE93");
        QTest::newRow("ITF-14") << CodeFormat::ITF14 << QStringLiteral("00012345678905");
        QTest::newRow("PDF417") << CodeFormat::PDF417 << QStringLiteral("ticket 4711");
        QTest::newRow("Aztec") << CodeFormat::Aztec << QStringLiteral("aztec 4711");
        QTest::newRow("Data Matrix") << CodeFormat::DataMatrix << QStringLiteral("matrix 4711");
    }
    void readsEveryFamily()
    {
        QFETCH(CodeFormat, format);
        QFETCH(QString, text);
        const QVideoFrame frame = SyntheticFrames::code(text, format);
        // Asked for that family alone, and among the default list.
        QCOMPARE(readFrame(frame, {format}), std::optional(text));
        // Because of this second read, each family listed in the rows must be part of
        // defaultCodeFormats().
        QCOMPARE(readFrame(frame, defaultCodeFormats()), std::optional(text));
    }

    void readsInEveryPixelFormat_data()
    {
        QTest::addColumn<QVideoFrameFormat::PixelFormat>("pixelFormat");
        QTest::newRow("YUYV") << QVideoFrameFormat::Format_YUYV;
        QTest::newRow("NV12") << QVideoFrameFormat::Format_NV12;
        QTest::newRow("I420") << QVideoFrameFormat::Format_YUV420P;
        QTest::newRow("Y16") << QVideoFrameFormat::Format_Y16;
        QTest::newRow("BGRA8888") << QVideoFrameFormat::Format_BGRA8888;
    }
    void readsInEveryPixelFormat()
    {
        QFETCH(QVideoFrameFormat::PixelFormat, pixelFormat);
        const QString text = QStringLiteral("KM-T-0042");
        // A 640x480 QR frame is built in each pixel layout, and the same text must come back
        // whichever layout lumaOf starts from.
        const QVideoFrame frame =
            SyntheticFrames::code(text, CodeFormat::QRCode, {640, 480}, pixelFormat);
        QCOMPARE(readFrame(frame, {CodeFormat::QRCode}), std::optional(text));
    }

    // Only the families asked for are read; the two spellings that share a
    // reader format read the same labels.
    void formatsFilter_data()
    {
        QTest::addColumn<CodeFormat>("shown");
        QTest::addColumn<CodeFormats>("asked");
        QTest::addColumn<bool>("read");
        // This list holds no QR, so a QR shown against it must not be read.
        const CodeFormats barCodes{CodeFormat::EAN13, CodeFormat::EAN8, CodeFormat::Code128,
                                   CodeFormat::Code39, CodeFormat::Code93};
        QTest::newRow("QR among bar codes") << CodeFormat::QRCode << barCodes << false;
        QTest::newRow("Code 128 among bar codes") << CodeFormat::Code128 << barCodes << true;
        QTest::newRow("EAN-13 for QR only")
            << CodeFormat::EAN13 << CodeFormats{CodeFormat::QRCode} << false;
        QTest::newRow("Code 39 as Code 39 mod 43")
            << CodeFormat::Code39 << CodeFormats{CodeFormat::Code39Mod43} << true;
        QTest::newRow("ITF-14 as interleaved 2 of 5")
            << CodeFormat::ITF14 << CodeFormats{CodeFormat::Interleaved2of5} << true;
        // An empty list means the default list, never "anything": a QR is in it.
        QTest::newRow("QR for an empty list") << CodeFormat::QRCode << CodeFormats{} << true;
    }
    void formatsFilter()
    {
        QFETCH(CodeFormat, shown);
        QFETCH(CodeFormats, asked);
        QFETCH(bool, read);
        // EAN-13 and ITF-14 get digit strings of their fixed lengths, 13 and 14, while every other
        // shown family takes a short hyphenated text.
        const QString text = shown == CodeFormat::EAN13   ? QStringLiteral("6901234567892")
                             : shown == CodeFormat::ITF14 ? QStringLiteral("00012345678905")
                                                          : QStringLiteral("GATE-7");
        const auto result = readFrame(SyntheticFrames::code(text, shown), asked);
        QCOMPARE(result.has_value(), read);
        // The text is compared only when a read is expected, because result holds nothing
        // otherwise.
        if (read)
            QCOMPARE(*result, text);
    }

    // A phone camera reports a UPC-A label as the 13-digit EAN-13 with a
    // leading 0; the ERP holds the numbers that way.
    void upcAReadsAsEan13()
    {
        // The label is drawn straight from ZXing's writer instead of SyntheticFrames, 800x240 with
        // a margin of 10, from 12 digits.
        const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::UPCA)
                                          .setMargin(10)
                                          .encode(std::string("036000291452"), 800, 240);
        QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
        // Set bits become black (0) and clear bits white (255) in an 8-bit greyscale image.
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x)
                image.scanLine(y)[x] = bits.get(x, y) ? 0 : 255;
        const QVideoFrame frame = SyntheticFrames::fromImage(image);
        // Asking for EAN-13 alone reads the UPC-A label, and its 12 digits come back with a
        // leading 0, 13 in all.
        QCOMPARE(readFrame(frame, {CodeFormat::EAN13}),
                 std::optional(QStringLiteral("0036000291452")));
        QCOMPARE(readFrame(frame, defaultCodeFormats()),
                 std::optional(QStringLiteral("0036000291452")));
    }

    void nothingToRead_data()
    {
        QTest::addColumn<QVideoFrame>("frame");
        // These frames hold no code: flat white, flat black, a single pixel, and a 333x17 frame of
        // mid grey.
        QTest::newRow("white") << SyntheticFrames::blank(255);
        QTest::newRow("black") << SyntheticFrames::blank(0);
        QTest::newRow("1x1") << SyntheticFrames::blank(0, {1, 1});
        QTest::newRow("odd width") << SyntheticFrames::blank(90, {333, 17});
    }
    void nothingToRead()
    {
        QFETCH(QVideoFrame, frame);
        QCOMPARE(readFrame(frame, defaultCodeFormats()), std::nullopt);
    }

    void malformedLumaIsRefused()
    {
        // A hand-built frame must be refused instead of being read past its data or across
        // overlapping rows.
        LumaFrame luma;
        luma.data = QByteArray(100, char(0)); // 200 bytes promised, 100 given
        luma.width = 20;
        luma.height = 10;
        luma.stride = 20;
        // In the first case, 10 rows of stride 20 need 200 bytes but only 100 exist.
        QCOMPARE(CodeReader::read(luma, defaultCodeFormats()), std::nullopt);
        luma.data = QByteArray(200, char(0));
        luma.stride = 10; // rows overlap
        // In the second case, 200 bytes are present but the stride of 10 is narrower than the
        // width of 20.
        QCOMPARE(CodeReader::read(luma, defaultCodeFormats()), std::nullopt);
        // A default-constructed frame with no data is also refused.
        QCOMPARE(CodeReader::read(LumaFrame{}, defaultCodeFormats()), std::nullopt);
    }
};

QTEST_MAIN(tst_CodeReader)
#include "tst_code_reader.moc"
