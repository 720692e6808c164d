/*
 * Checks three GUI helpers against outside judges: ZXing decodes the generated QR images again,
 * text sizes are compared with one another, and a fake opener catches URL requests. init and
 * cleanup wrap every test function, so each one starts with a fresh FakeUrlOpener installed as the
 * process-wide UrlOpener instance. The browser and settings tests then read what that fake
 * recorded.
 */
#include "FakeServices.h"
#include "IDBaseStringHelper.h"
#include "KMQRScannerHelper.h"
#include "KMSystemSettingHelper.h"
#include "UrlOpener.h"

#include <QPainter>
#include <QTest>

#include <ZXing/ReadBarcode.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Reads the code back the way a phone camera would see it on the screen:
// grey, on a white background.
ZXing::Result readBack(const QImage &image)
{
    // The 40-pixel white border on every side gives the decoder the blank margin a QR code needs
    // around it; the code itself is drawn unscaled at (40, 40).
    QImage framed(image.width() + 80, image.height() + 80, QImage::Format_Grayscale8);
    framed.fill(Qt::white);
    QPainter(&framed).drawImage(40, 40, image);
    // Rows are passed with the image's own bytesPerLine, because a QImage row can be padded past
    // its width and reading them as tightly packed would skew the picture.
    const ZXing::ImageView view(framed.constBits(), framed.width(), framed.height(),
                                ZXing::ImageFormat::Lum, int(framed.bytesPerLine()));
    return ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
}

} // namespace

class TestHelpersGui : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qrImage_data();
    void qrImage();
    void qrImageRefusals();
    void textSize();
    void browser_data();
    void browser();
    void settingsLinksOpenNothing();
    void init()
    {
        // A new fake for each test function means requests made by one data row never count toward
        // the next.
        m_opener = std::make_unique<testsupport::FakeUrlOpener>();
        platform::UrlOpener::setInstance(m_opener.get());
    }
    void cleanup()
    {
        // The instance is cleared before the fake is destroyed, so the global never points at
        // freed memory, even briefly.
        platform::UrlOpener::setInstance(nullptr);
        m_opener.reset();
    }

private:
    std::unique_ptr<testsupport::FakeUrlOpener> m_opener;
};

void TestHelpersGui::qrImage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::newRow("payment link") << "https://pay.test/q?order=900001&sign=ab+cd"
                                  << QSize(200, 200);
    QTest::newRow("chinese") << "押金订单 900001" << QSize(173, 173);
    QTest::newRow("not square") << "WX100" << QSize(300, 240);
}

void TestHelpersGui::qrImage()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    const QImage image = KMQRScannerHelper::createQRWithString(text, size);
    QCOMPARE(image.size(), size);
    // Sharp modules: nothing but black and white.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            QVERIFY(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255));
        }
    }
    // Only square images are decoded back; the non-square row is checked for its size and colours
    // alone.
    if (size.width() != size.height())
        return;
    const ZXing::Result result = readBack(image);
    QVERIFY(result.isValid());
    QCOMPARE(QString::fromStdString(result.text()), text);
    // The decoded error-correction level must be H, the highest, and the refusal test relies on
    // that same level to make 3000 characters too many.
    QCOMPARE(result.ecLevel(), std::string("H"));
}

void TestHelpersGui::qrImageRefusals()
{
    QVERIFY(KMQRScannerHelper::createQRWithString(u"x"_s, QSize(0, 200)).isNull());
    // Beyond what a QR code at level H holds.
    QVERIFY(KMQRScannerHelper::createQRWithString(QString(3000, u'a'), QSize(200, 200)).isNull());
}

void TestHelpersGui::textSize()
{
    const QString line = QStringLiteral("西湖区文一路");
    const QSizeF one = IDBaseStringHelper::calculateTextSize(line, QSizeF(1000, 1000), 15);
    QVERIFY(one.width() > 0 && one.height() > 0);
    const QSizeF bigger = IDBaseStringHelper::calculateTextSize(line, QSizeF(1000, 1000), 30);
    // Doubling the point size from 15 to 30 must widen the line by more than half, which shows the
    // size argument really reaches the font.
    QVERIFY(bigger.width() > one.width() * 1.5);
    // Words wrap within the width: more lines, never wider than allowed.
    const QString words = QStringLiteral("one two three four five six seven eight nine ten");
    const QSizeF single = IDBaseStringHelper::calculateTextSize(words, QSizeF(5000, 1000), 15);
    const QSizeF wrapped = IDBaseStringHelper::calculateTextSize(words, QSizeF(80, 1000), 15);
    QVERIFY(wrapped.width() <= 80);
    // Ten words in 80 units of width must take at least three times the single-line height.
    QVERIFY(wrapped.height() >= 3 * single.height());
}

void TestHelpersGui::browser_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://dl.example.com/app?v=2" << true;
    QTest::newRow("http") << "http://dl.example.com/app" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://dl.example.com/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("custom scheme") << "sorvan-kemo://pay" << false;
    QTest::newRow("no host") << "https:///path" << false;
    QTest::newRow("relative") << "/download" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("telephone") << "tel:13800000001" << false;
}

void TestHelpersGui::browser()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    KMSystemSettingHelper::km_gotoSafariBrowserWithURL(url);
    // Only http and https with a host, in any letter case, reach the opener, and then exactly once
    // with the URL unchanged; every other row must leave no request at all.
    QCOMPARE(m_opener->requested().size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(m_opener->requested().first(), QUrl(url));
}

void TestHelpersGui::settingsLinksOpenNothing()
{
    KMSystemSettingHelper::km_gotoSystermSettings();
    KMSystemSettingHelper::km_gotoSystermWIFISettings();
    KMSystemSettingHelper::km_gotoSystermiCloudSettings();
    // None of the three settings calls may ask the opener to open anything.
    QVERIFY(m_opener->requested().isEmpty());
}

QTEST_MAIN(TestHelpersGui)
#include "tst_helpers_gui.moc"
