/*
 * Checks that HttpResponseParser reaches the same state, status, body and byte counts for one HTTP
 * answer, however the answer's bytes are split into pieces. The data function builds rows of wire
 * bytes, some written by hand and some by chunkedAnswer. Each row also says whether the connection
 * closes afterwards, and gives the expected outcome. The test function feeds each row to a new
 * parser in fixed-size pieces and stops once feed takes fewer bytes than it was offered. It then
 * calls connectionClosed if the row asks for it and compares the results. The bound rows read
 * kMaxChunkLineBytes and kMaxChunks from the parser, so they follow its limits.
 */
#include "HttpResponseParser.h"

#include <QTest>

using platform::HttpResponseParser;
using State = HttpResponseParser::State;

namespace {

// Head shared by the generated chunked rows; the first size line follows it directly.
const QByteArray kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

struct Chunk
{
    QByteArray sizeLine; // as sent, without its line end
    qsizetype size;      // what it says
};

// A chunked answer of these chunks, each filled with a letter of its own,
// then the last chunk; `body` receives the body they bring.
QByteArray chunkedAnswer(const QList<Chunk> &chunks, QByteArray *body)
{
    QByteArray wire = kChunkedHead;
    body->clear();
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        // Letters cycle a to z by index, so chunk 26 reuses 'a'; differing letters make a lost or
        // reordered chunk show up when the body is compared.
        const QByteArray data(chunks[i].size, char('a' + i % 26));
        wire += chunks[i].sizeLine + "\r\n" + data + "\r\n";
        *body += data;
    }
    // The zero-size last chunk, followed by an empty trailer section, ends the answer.
    return wire + "0\r\n\r\n";
}

} // namespace

// The reader, given one answer in pieces of every size from a byte up, must
// read it the same way each time.
class TestHttpResponseParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAlikeInPiecesOfAnySize_data();
    void readsAlikeInPiecesOfAnySize();
};

void TestHttpResponseParser::readsAlikeInPiecesOfAnySize_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("closes"); // the connection closes after the bytes
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    const auto done = int(State::Done);
    const auto failed = int(State::Failed);
    // The "!" lies past the 5 declared bytes and is expected to stay out of the body.
    QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello!")
                            << false << done << 200 << QByteArray("hello");
    QTest::newRow("chunks, extension and trailer")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nX-Sum: 1\r\n\r\n")
        << false << done << 200 << QByteArray("hello");
    QTest::newRow("chunks win over a length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "5\r\nhello\r\n0\r\n\r\n")
        << false << done << 200 << QByteArray("hello");
    QTest::newRow("bare line feeds")
        << QByteArray("HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n5\nhello\n0\n\n") << false
        << done << 200 << QByteArray("hello");
    // The 100 interim answer comes first, but only the final 404 supplies the status and body.
    QTest::newRow("interim answer skipped")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 No\r\nContent-Length: 2\r\n\r\nno")
        << false << done << 404 << QByteArray("no");
    QTest::newRow("body to the close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nto the end") << true
                                       << done << 200 << QByteArray("to the end");
    QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << done
                                << 204 << QByteArray();
    // Rows that fail after a close still expect the body bytes delivered before the close, here
    // "hello".
    QTest::newRow("length cut short by the close")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello") << true << failed << 200
        << QByteArray("hello");
    QTest::newRow("chunks cut short by the close")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n") << true
        << failed << 200 << QByteArray("hello");
    // Conflicting lengths fail before any body byte is delivered, so the expected body is empty.
    QTest::newRow("two lengths that differ")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello")
        << false << failed << 200 << QByteArray();
    QTest::newRow("chunk size not hex")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << false
        << failed << 200 << QByteArray();
    // Without a status line, the status is expected to stay 0.
    QTest::newRow("no status line")
        << QByteArray("<html>hello</html>\r\n\r\n") << false << failed << 0 << QByteArray();

    QByteArray chunkedBody;
    QByteArray chunkedWire = chunkedAnswer(
        {{"a", 10}, {"b", 11}, {"c", 12}, {"d", 13}, {"e", 14}, {"f", 15}, {"1f", 31}, {"fe", 254}},
        &chunkedBody);
    QTest::newRow("chunk sizes in lower-case hex")
        << chunkedWire << false << done << 200 << chunkedBody;
    chunkedWire = chunkedAnswer(
        {{"A", 10}, {"B", 11}, {"C", 12}, {"D", 13}, {"E", 14}, {"F", 15}, {"1F", 31}, {"FE", 254}},
        &chunkedBody);
    QTest::newRow("chunk sizes in upper-case hex")
        << chunkedWire << false << done << 200 << chunkedBody;
    // More size lines than one line's bound holds, counted together.
    chunkedWire = chunkedAnswer(QList<Chunk>(600, {"a", 10}), &chunkedBody);
    QTest::newRow("600 chunks") << chunkedWire << false << done << 200 << chunkedBody;
    // Sixteen digits are accepted when the value is small: 0x1a is 26.
    chunkedWire = chunkedAnswer({{"000000000000001a", 26}}, &chunkedBody);
    QTest::newRow("16-digit chunk size, leading zeros")
        << chunkedWire << false << done << 200 << chunkedBody;
    // 16 digits: past any body a limit lets through, and the last two past a
    // signed 64-bit count once multiplied out. Refused on the digits.
    for (const char *size : {"1000000000000000", "FFFFFFFFFFFFFFFF", "ffffffffffffffff"}) {
        // Each row name carries its size string, so the three rows stay distinct.
        QTest::addRow("chunk size %s", size) << kChunkedHead + size + "\r\nhello\r\n0\r\n\r\n"
                                             << false << failed << 200 << QByteArray();
    }
    // The line's bound takes in its extensions and its line end.
    const int line = HttpResponseParser::kMaxChunkLineBytes;
    // "5;x=" is 4 bytes and line - 6 'y's follow, giving line - 2 bytes; with "\r\n" the size line
    // is exactly line bytes. The next row adds one more 'y', making line + 1.
    chunkedWire = chunkedAnswer({{"5;x=" + QByteArray(line - 6, 'y'), 5}}, &chunkedBody);
    QTest::newRow("chunk-size line at its bound")
        << chunkedWire << false << done << 200 << chunkedBody;
    chunkedWire = chunkedAnswer({{"5;x=" + QByteArray(line - 5, 'y'), 5}}, &chunkedBody);
    QTest::newRow("chunk-size line a byte past its bound")
        << chunkedWire << false << failed << 200 << QByteArray();
    const qint64 most = HttpResponseParser::kMaxChunks;
    // Each chunk is the 6 bytes "1\r\nx\r\n"; in the row past the count, the first `most` bytes
    // are still expected in the body before the failure.
    QTest::newRow("as many 1-byte chunks as allowed")
        << kChunkedHead + QByteArray("1\r\nx\r\n").repeated(most) + "0\r\n\r\n"
        << false << done << 200 << QByteArray(most, 'x');
    QTest::newRow("a 1-byte chunk past the count")
        << kChunkedHead + QByteArray("1\r\nx\r\n").repeated(most + 1) + "0\r\n\r\n"
        << false << failed << 200 << QByteArray(most, 'x');
    // 66 header lines of 1005 bytes each, about 66 KB, with no blank line ending the head. The
    // failure comes from size alone, after the status line has already given 200.
    QTest::newRow("header past its bound")
        << "HTTP/1.1 200 OK\r\n" + QByteArray("X: " + QByteArray(1000, 'a') + "\r\n").repeated(66)
        << false << failed << 200 << QByteArray();
}

void TestHttpResponseParser::readsAlikeInPiecesOfAnySize()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, closes);
    QFETCH(int, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // The count rows are tens of megabytes: read byte by byte they would
    // take a sanitizer build minutes, and 7-byte pieces already split every
    // line of them.
    QList<qsizetype> pieces{1, 2, 3, 7, wire.size()};
    // Rows over 1 MiB (1048576 bytes) drop the 1-, 2- and 3-byte pieces.
    if (wire.size() > (qsizetype(1) << 20))
        pieces = {7, wire.size()};
    for (qsizetype piece : pieces) {
        // A fresh parser for each piece size keeps state from carrying over between runs.
        HttpResponseParser parser;
        QByteArray got;
        for (qsizetype at = 0; at < wire.size();) {
            const qsizetype length = qMin(piece, wire.size() - at);
            // feed appends body bytes to got and returns how many input bytes it took.
            const qsizetype used = parser.feed(wire.constData() + at, length, got);
            at += used;
            // Taking less than offered ends feeding; the remaining bytes are never offered again.
            if (used < length)
                break;
        }
        if (closes)
            parser.connectionClosed();
        QCOMPARE(int(parser.state()), state);
        QCOMPARE(parser.status(), status);
        QCOMPARE(got, body);
        QCOMPARE(parser.bodyBytes(), body.size());
        // wireBytes can fall short of the wire size, because bytes past the answer or past a
        // failure may be left untaken.
        QVERIFY(parser.wireBytes() <= wire.size());
    }
}

QTEST_GUILESS_MAIN(TestHttpResponseParser)
#include "tst_http_response_parser.moc"
