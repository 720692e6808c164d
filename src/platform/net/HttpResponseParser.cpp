/*
 * Reads one HTTP/1.x answer as its bytes arrive. feed passes the bytes to feedHead while the head
 * is open, then to feedChunked or a plain copy, following the framing endOfHead chose. It takes no
 * more bytes once the answer is Done or Failed. Trailer lines reuse feedHead and headLine under
 * the same head-byte limit. Every refusal goes through fail, which freezes the state.
 */
#include "HttpResponseParser.h"

#include <cstring>
#include <utility>

namespace platform {

namespace {

bool isToken(const QByteArray &name)
{
    for (const char c : name) {
        // Bytes 128 and over fail whether char is signed (caught by the first test) or unsigned
        // (caught by the second).
        if (c <= ' ' || c >= 127 || c == ':')
            return false;
    }
    return !name.isEmpty();
}

// The digits of a Content-Length, or -1.
qint64 lengthOf(const QByteArray &value)
{
    // At most 18 digits, so the value cannot overflow qint64; leading zeros pass, "007" giving 7.
    if (value.isEmpty() || value.size() > 18)
        return -1;
    qint64 length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return -1;
        length = length * 10 + (c - '0');
    }
    return length;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void HttpResponseParser::fail(const char *why)
{
    // Remembered apart, since headerComplete would otherwise read Failed as past the head.
    if (m_state == State::Head)
        m_failedInHead = true;
    m_state = State::Failed;
    m_failure = why;
}

qsizetype HttpResponseParser::feed(const char *data, qsizetype size, QByteArray &body)
{
    qsizetype used = 0;
    // The loop ends with the answer: 10 bytes fed with 4 left of a length body return 4, leaving 6
    // for the caller.
    while (used < size && (m_state == State::Head || m_state == State::Body)) {
        const char *at = data + used;
        const qsizetype left = size - used;
        qsizetype taken = 0;
        if (m_state == State::Head) {
            taken = feedHead(at, left);
            m_wireBytes += taken;
        } else if (m_body == Body::Chunked) {
            taken = feedChunked(at, left, body);
        } else {
            // Body::None never gets here, because endOfHead marks such an answer Done.
            taken = m_body == Body::Length ? qMin(left, m_remaining) : left;
            body.append(at, taken);
            m_bodyBytes += taken;
            m_bodyWireBytes += taken;
            m_wireBytes += taken;
            if (m_body == Body::Length) {
                m_remaining -= taken;
                if (m_remaining == 0)
                    m_state = State::Done;
            }
        }
        used += taken;
    }
    return used;
}

void HttpResponseParser::connectionClosed()
{
    if (m_state == State::Body && m_body == Body::ToClose)
        m_state = State::Done;
    else if (m_state == State::Head || m_state == State::Body)
        fail("the connection closed before the answer ended");
}

qsizetype HttpResponseParser::feedHead(const char *data, qsizetype size)
{
    // Takes through the next LF, or everything; an unfinished line waits in m_line.
    const auto *newline = static_cast<const char *>(std::memchr(data, '\n', size_t(size)));
    const qsizetype taken = newline ? newline - data + 1 : size;
    // Never reset, so interim answers and the trailer share the limit with the header.
    if (m_headBytes + taken > kMaxHeadBytes) {
        fail("header larger than allowed");
        return taken;
    }
    m_headBytes += taken;
    m_line.append(data, newline ? taken - 1 : taken);
    if (!newline)
        return taken;
    // A bare LF ends a line as well as CR LF.
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    const QByteArray line = std::exchange(m_line, QByteArray());
    // The status line must be "HTTP/1.", a digit, a space, three digits, then a space or its end,
    // so "HTTP/1.1 200" passes with an empty reason.
    if (!m_statusSeen) {
        // The status line: "HTTP/1.1 200 OK".
        if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ' ||
            (line.size() > 12 && line[12] != ' ')) {
            fail("no HTTP/1.x status line");
            return taken;
        }
        m_http10 = line[7] == '0';
        int status = 0;
        for (int i = 9; i < 12; ++i) {
            if (line[i] < '0' || line[i] > '9') {
                fail("no status code");
                return taken;
            }
            status = status * 10 + (line[i] - '0');
        }
        // A code needs three digits and must be at least 100, so "099" fails.
        if (status < 100) {
            fail("no status code");
            return taken;
        }
        m_status = status;
        m_reason = line.mid(13);
        m_statusSeen = true;
        return taken;
    }
    // Also ends the trailer, because m_statusSeen stays set from the real answer.
    if (line.isEmpty()) {
        endOfHead();
        return taken;
    }
    if (!headLine(line))
        fail("malformed header line");
    return taken;
}

bool HttpResponseParser::headLine(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    // A space before the colon makes isToken refuse the name.
    if (colon <= 0)
        return false;
    const QByteArray name = line.left(colon);
    if (!isToken(name))
        return false;
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (m_chunk == Chunk::Trailer)
        return true; // trailers are read past, never used
    // Repeated lengths must agree: 5 then 5 passes, 5 then 6 fails, and "5, 5" fails as a
    // non-digit.
    if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
        const qint64 length = lengthOf(value);
        if (length < 0 || (m_contentLength >= 0 && m_contentLength != length))
            return false;
        m_contentLength = length;
    } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
        // Any other coding runs to the close, whatever a length says.
        m_transferEncoded = true;
        // "gzip, chunked" is chunked and "chunked, gzip" is not, and a later line overrides an
        // earlier one.
        m_chunked = value.toLower().endsWith("chunked");
    }
    m_headers.append({name, value});
    return true;
}

bool HttpResponseParser::endOfHead()
{
    if (m_chunk == Chunk::Trailer) {
        m_state = State::Done;
        return true;
    }
    // Any 1xx but 101 is interim: the head state is cleared for the next status line, though
    // m_headBytes carries on.
    if (m_status < 200) {
        if (m_status == 101) {
            fail("the host switched protocols");
            return false;
        }
        // An interim answer; the real one follows.
        m_statusSeen = false;
        m_status = 0;
        m_reason.clear();
        m_headers.clear();
        m_contentLength = -1;
        m_chunked = false;
        m_transferEncoded = false;
        return true;
    }
    m_keepAlive = !m_http10;
    // A value containing "close" turns keep-alive off before "keep-alive" is looked at; of several
    // Connection lines, the last naming either wins.
    for (const auto &header : std::as_const(m_headers)) {
        if (header.first.compare("connection", Qt::CaseInsensitive) == 0) {
            const QByteArray tokens = header.second.toLower();
            if (tokens.contains("close"))
                m_keepAlive = false;
            else if (tokens.contains("keep-alive"))
                m_keepAlive = true;
        }
    }
    m_state = State::Body;
    // HEAD, 204 and 304 carry no body whatever the header says; chunked beats a length, and a
    // length beside any other transfer coding is ignored.
    if (m_headRequest || m_status == 204 || m_status == 304) {
        m_body = Body::None;
        m_state = State::Done;
    } else if (m_chunked) {
        m_body = Body::Chunked;
        m_contentLength = -1;
    } else if (m_contentLength >= 0 && !m_transferEncoded) {
        m_body = Body::Length;
        m_remaining = m_contentLength;
        if (m_remaining == 0)
            m_state = State::Done;
    } else {
        // A body that ends only at the close leaves no connection to keep.
        m_body = Body::ToClose;
        m_contentLength = -1;
        m_keepAlive = false;
    }
    return true;
}

qsizetype HttpResponseParser::feedChunked(const char *data, qsizetype size, QByteArray &body)
{
    // Each step takes what it can of the rest and says how much; a step
    // that takes nothing has moved on to the next part, which reads the
    // same byte again.
    qsizetype used = 0;
    while (used < size && m_state == State::Body) {
        switch (m_chunk) {
        case Chunk::Size:
        case Chunk::Extension:
            used += chunkSizeByte(data[used]);
            break;
        case Chunk::SizeLf:
            used += chunkSizeLineEnd(data[used]);
            break;
        case Chunk::Data:
            used += chunkData(data + used, size - used, body);
            break;
        case Chunk::DataCr:
        case Chunk::DataLf:
            used += chunkDataEnd(data[used]);
            break;
        case Chunk::Trailer:
            used += feedHead(data + used, size - used);
            break;
        }
    }
    // Trailer bytes pass through feedHead in here, so they are counted here rather than in feed's
    // head branch.
    m_bodyWireBytes += used;
    m_wireBytes += used;
    return used;
}

qsizetype HttpResponseParser::chunkSizeByte(char c)
{
    // For "1a;x=y\r\n": 1 then a make 26, ';' moves to Extension, which skips x=y, and CR moves to
    // SizeLf; a bare LF is left untaken for chunkSizeLineEnd.
    if (c == '\n') {
        m_chunk = Chunk::SizeLf;
        return 0;
    }
    if (++m_chunkLineBytes > kMaxChunkLineBytes) {
        fail("chunk-size line too long");
        return 0;
    }
    if (c == '\r') {
        m_chunk = Chunk::SizeLf;
    } else if (m_chunk == Chunk::Size && hexDigit(c) >= 0) {
        // 15 hex digits hold any length a limit would let through.
        if (m_remaining >= (qint64(1) << 56)) {
            fail("chunk size too large");
            return 0;
        }
        m_remaining = m_remaining * 16 + hexDigit(c);
        m_sizeDigits = true;
    } else if (m_sizeDigits && (c == ';' || c == ' ' || c == '\t')) {
        m_chunk = Chunk::Extension;
    } else if (m_chunk == Chunk::Size) {
        fail("malformed chunk size");
        return 0;
    }
    return 1;
}

qsizetype HttpResponseParser::chunkSizeLineEnd(char c)
{
    if (c != '\n' || !m_sizeDigits) {
        fail("malformed chunk size");
        return 0;
    }
    if (++m_chunkLineBytes > kMaxChunkLineBytes) {
        fail("chunk-size line too long");
        return 0;
    }
    m_chunkLineBytes = 0;
    m_sizeDigits = false;
    if (m_remaining == 0) {
        // The trailer: header lines up to an empty one.
        m_chunk = Chunk::Trailer;
        return 1;
    }
    // Only chunks with data are counted; the last, empty one is not.
    if (++m_chunks > kMaxChunks) {
        fail("too many chunks");
        return 0;
    }
    m_chunk = Chunk::Data;
    return 1;
}

qsizetype HttpResponseParser::chunkData(const char *data, qsizetype size, QByteArray &body)
{
    const qsizetype take = qMin(size, m_remaining);
    body.append(data, take);
    m_bodyBytes += take;
    m_remaining -= take;
    if (m_remaining == 0)
        m_chunk = Chunk::DataCr;
    return take;
}

qsizetype HttpResponseParser::chunkDataEnd(char c)
{
    // A bare LF ends a chunk's data as well as CR LF.
    if (m_chunk == Chunk::DataCr) {
        m_chunk = Chunk::DataLf;
        // Without a CR nothing is taken, and the same byte must then be the LF in DataLf.
        return c == '\r' ? 1 : 0;
    }
    if (c != '\n') {
        fail("chunk not followed by its line end");
        return 0;
    }
    // m_remaining, m_sizeDigits and the line count are all back at zero for the next size line.
    m_chunk = Chunk::Size;
    return 1;
}

} // namespace platform
