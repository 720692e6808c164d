/*
 * Tests HttpRequestParser, which takes raw bytes through append and reports through parse whether
 * a whole request is Ready, more bytes are needed, or the input Failed with an HTTP status from
 * errorStatus. After Ready, request() exposes the method, path, query, lower-case headers, body
 * and keep-alive flag. Each parse takes one request off the buffer, so pipelined requests come out
 * one call at a time, and the size limits come from a Limits struct. Once failed, the parser stays
 * failed whatever is appended.
 */
#include "HttpRequestParser.h"

#include <QtTest>

using State = HttpRequestParser::State;
Q_DECLARE_METATYPE(HttpRequestParser::State)

class TestHttpRequestParser : public QObject
{
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void arrivesInPieces();
    void pipelinedRequestsComeOneByOne();
    void limits_data();
    void limits();
};

void TestHttpRequestParser::requests_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("status");

    // The prefix has no blank line, so each row can append more headers before ending the head.
    const QByteArray post = "POST /kmapi/ HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    QTest::newRow("get") << QByteArray("GET /place/v2/search?q=a HTTP/1.1\r\nHost: x\r\n\r\n")
                         << State::Ready << 0;
    QTest::newRow("post with body") << post + "Content-Length: 3\r\n\r\nabc" << State::Ready << 0;
    QTest::newRow("body still coming")
        << post + "Content-Length: 5\r\n\r\nabc" << State::NeedMore << 0;
    QTest::newRow("head still coming")
        << QByteArray("POST /kmapi/ HTTP/1.1\r\nHo") << State::NeedMore << 0;
    // Lines must end in CR LF; a bare LF makes the request a 400.
    QTest::newRow("bare LF") << QByteArray("GET / HTTP/1.1\nHost: x\n\r\n\r\n") << State::Failed
                             << 400;
    QTest::newRow("no path") << QByteArray("GET kmapi HTTP/1.1\r\n\r\n") << State::Failed << 400;
    QTest::newRow("extra space") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << State::Failed << 400;
    // A version other than HTTP/1.x is answered with 505, not 400.
    QTest::newRow("http/2") << QByteArray("GET / HTTP/2.0\r\n\r\n") << State::Failed << 505;
    QTest::newRow("header without colon") << post + "Broken\r\n\r\n" << State::Failed << 400;
    QTest::newRow("folded header") << post + "X: a\r\n b\r\n\r\n" << State::Failed << 400;
    QTest::newRow("negative length") << post + "Content-Length: -1\r\n\r\n" << State::Failed << 400;
    QTest::newRow("length with sign")
        << post + "Content-Length: +3\r\n\r\nabc" << State::Failed << 400;
    QTest::newRow("two lengths") << post + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd"
                                 << State::Failed << 400;
    // Chunked bodies are refused with 501 instead of being read.
    QTest::newRow("chunked") << post + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
                             << State::Failed << 501;
    // A length too large for the body limit gives 413 before any body bytes arrive.
    QTest::newRow("huge length") << post + "Content-Length: 99999999999\r\n\r\n"
                                 << State::Failed << 413;
    QTest::newRow("control char in value") << post + "X: a\x01\r\n\r\n" << State::Failed << 400;
    QTest::newRow("dot-dot path") << QByteArray("GET /kmapi/../etc HTTP/1.1\r\n\r\n")
                                  << State::Failed << 400;
}

void TestHttpRequestParser::requests()
{
    QFETCH(QByteArray, raw);
    QFETCH(State, state);
    QFETCH(int, status);
    HttpRequestParser parser;
    parser.append(raw);
    QCOMPARE(parser.parse(), state);
    // errorStatus is 0 whenever the state is not Failed.
    QCOMPARE(parser.errorStatus(), status);
}

void TestHttpRequestParser::arrivesInPieces()
{
    const QByteArray raw = "POST /kmapi/login?x=1 HTTP/1.1\r\nHost: h\r\nContent-Type: "
                           "application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nparam=1";
    HttpRequestParser parser;
    // Feeding one byte at a time, every prefix up to the last body byte must stay NeedMore,
    // including the point where the head is complete but the 7-byte body is not.
    for (qsizetype i = 0; i < raw.size() - 1; ++i) {
        parser.append(raw.mid(i, 1));
        QCOMPARE(parser.parse(), State::NeedMore);
    }
    parser.append(raw.right(1));
    QCOMPARE(parser.parse(), State::Ready);
    const HttpRequest &request = parser.request();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/kmapi/login"));
    // The query is split from the path at '?' and kept as raw bytes.
    QCOMPARE(request.query, QByteArray("x=1"));
    // Header names are looked up in lower case.
    QCOMPARE(request.headers.value("content-type"),
             QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.body, QByteArray("param=1"));
    // HTTP/1.1 without "Connection: close" keeps the connection alive.
    QVERIFY(request.keepAlive);
}

void TestHttpRequestParser::pipelinedRequestsComeOneByOne()
{
    HttpRequestParser parser;
    // Content-Length 2 ends the first body after "xy", so "GET /b" begins the second request with
    // no separator.
    parser.append("POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\nxyGET /b HTTP/1.0\r\n\r\n"
                  "GET /c HTTP/1.1\r\nConnection: close\r\n\r\n");
    QCOMPARE(parser.parse(), State::Ready);
    QCOMPARE(parser.request().body, QByteArray("xy"));
    QCOMPARE(parser.parse(), State::Ready);
    QCOMPARE(parser.request().path, QStringLiteral("/b"));
    // HTTP/1.0 with no Connection header does not keep the connection alive.
    QVERIFY(!parser.request().keepAlive);
    QCOMPARE(parser.parse(), State::Ready);
    QCOMPARE(parser.request().path, QStringLiteral("/c"));
    QVERIFY(!parser.request().keepAlive);
    QCOMPARE(parser.parse(), State::NeedMore);
    // After the third request nothing is left in the buffer.
    QCOMPARE(parser.buffered(), 0);
}

void TestHttpRequestParser::limits_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("status");

    HttpRequestParser::Limits limits;
    // The head has no blank line and runs past maxHeadBytes, so it fails with 431 instead of
    // waiting for more.
    QTest::newRow("head without end, too long")
        << "GET / HTTP/1.1\r\nX: " + QByteArray(limits.maxHeadBytes, 'a') << 431;
    QByteArray many = "GET / HTTP/1.1\r\n";
    // The "<=" yields maxHeaders + 1 headers, one more than allowed.
    for (int i = 0; i <= limits.maxHeaders; ++i)
        many += "X" + QByteArray::number(i) + ": 1\r\n";
    QTest::newRow("too many headers") << many + "\r\n" << 431;
    // Only the Content-Length header is sent; a value one over maxBodyBytes is rejected without
    // any body.
    QTest::newRow("body over the limit")
        << "POST / HTTP/1.1\r\nContent-Length: " + QByteArray::number(limits.maxBodyBytes + 1) +
               "\r\n\r\n"
        << 413;
}

void TestHttpRequestParser::limits()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, status);
    HttpRequestParser parser;
    parser.append(raw);
    QCOMPARE(parser.parse(), State::Failed);
    QCOMPARE(parser.errorStatus(), status);
    // A failed connection stays failed: nothing more is read from it.
    parser.append("GET / HTTP/1.1\r\n\r\n");
    QCOMPARE(parser.parse(), State::Failed);
}

QTEST_GUILESS_MAIN(TestHttpRequestParser)
#include "tst_http_request_parser.moc"
