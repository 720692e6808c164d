/*
 * Turns the bytes buffered from one connection into HTTP/1.x requests. append() adds data, and
 * parse() waits for the blank line that ends the head. It then checks the request line and every
 * header and waits for the whole Content-Length body before it hands out the request and removes
 * its bytes from the buffer. A failed check records the status to answer, empties the buffer and
 * leaves the parser failed for good. Bytes after one request stay buffered for the next parse(),
 * so pipelined requests come out one at a time.
 */
#include "HttpRequestParser.h"

#include <QUrl>

namespace {

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

// Tab is allowed because header values may contain it. Where char is signed, bytes of 0x80 and
// above are negative and pass, so UTF-8 text is accepted.
bool hasControlChars(const QByteArray &text)
{
    for (const char c : text) {
        if ((c >= 0 && c < 0x20 && c != '\t') || c == 0x7f)
            return true;
    }
    return false;
}

} // namespace

// Once m_errorStatus is non-zero, every later parse() returns Failed at once. Clearing the buffer
// means nothing more is read from what was already received.
HttpRequestParser::State HttpRequestParser::failWith(int status)
{
    m_errorStatus = status;
    m_buffer.clear();
    return State::Failed;
}

HttpRequestParser::State HttpRequestParser::parse()
{
    if (m_errorStatus)
        return State::Failed;
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    // Until the blank line arrives, a buffer already larger than maxHeadBytes can never become a
    // valid head, so it fails with 431 instead of growing.
    if (headEnd < 0)
        return m_buffer.size() > m_limits.maxHeadBytes ? failWith(431) : State::NeedMore;
    if (headEnd > m_limits.maxHeadBytes)
        return failWith(431);

    // Every line of the head ends in CR LF; a bare LF is refused.
    QList<QByteArray> lines = m_buffer.left(headEnd + 2).split('\n');
    // Taking headEnd + 2 keeps the CR LF of the last header line, so the split leaves one empty
    // trailing piece, which is dropped here. For example "GET / HTTP/1.1\r\nHost: a\r\n" splits
    // into two CR-ended lines and an empty one.
    lines.removeLast();
    for (QByteArray &line : lines) {
        if (!line.endsWith('\r'))
            return failWith(400);
        line.chop(1);
    }
    HttpRequest request;
    const QByteArray &requestLine = lines.first();
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') ||
        hasControlChars(parts[1]))
        return failWith(400);
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
        return failWith(505);
    request.method = parts[0];
    const qsizetype q = parts[1].indexOf('?');
    const QByteArray rawPath = q < 0 ? parts[1] : parts[1].left(q);
    request.query = q < 0 ? QByteArray() : parts[1].mid(q + 1);
    // The dot-segment check runs after percent-decoding, so an encoded "%2e%2e" segment is caught
    // as well.
    request.path = QUrl::fromPercentEncoding(rawPath);
    if (request.path.contains(QLatin1String("/../")) || request.path.endsWith(QLatin1String("/..")))
        return failWith(400);

    // The first line is the request line, so the header count is lines.size() - 1.
    if (lines.size() - 1 > m_limits.maxHeaders)
        return failWith(431);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // Folded header lines are obsolete and refused.
        if (colon <= 0 || !isToken(line.left(colon)))
            return failWith(400);
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (hasControlChars(value))
            return failWith(400);
        if (request.headers.contains(name)) {
            // Two lengths that disagree are a request smuggling attempt.
            if (name == "content-length" && request.headers.value(name) != value)
                return failWith(400);
            if (name == "host")
                return failWith(400);
            // Other repeated headers are joined with ", " in the order they arrive.
            request.headers[name] += ", " + value;
        } else {
            request.headers.insert(name, value);
        }
    }
    if (request.headers.contains("transfer-encoding"))
        return failWith(501);
    qint64 length = 0;
    if (request.headers.contains("content-length")) {
        const QByteArray text = request.headers.value("content-length");
        // At most 12 digits keeps toLongLong far from overflow. The value is then held against
        // maxBodyBytes.
        if (text.isEmpty() || text.size() > 12)
            return failWith(400);
        for (const char c : text) {
            if (c < '0' || c > '9')
                return failWith(400);
        }
        length = text.toLongLong();
    }
    if (length > m_limits.maxBodyBytes)
        return failWith(413);
    const qsizetype bodyStart = headEnd + 4;
    if (m_buffer.size() - bodyStart < length)
        return State::NeedMore;

    request.body = m_buffer.mid(bodyStart, length);
    const QByteArray connection = request.headers.value("connection").toLower();
    // HTTP/1.1 keeps the connection open unless "close" is sent. HTTP/1.0 closes it unless
    // "keep-alive" is asked for.
    request.keepAlive =
        parts[2] == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
    m_buffer.remove(0, bodyStart + length);
    m_request = std::move(request);
    return State::Ready;
}

// Any status not listed gets the generic phrase "Error".
QByteArray httpReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}
