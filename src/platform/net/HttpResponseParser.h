#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>

namespace platform {

// One HTTP/1.1 answer read as its bytes arrive, in pieces of any size: the
// status line, the header, then the body as its framing says (a length,
// chunks, or up to the close). The body's bytes are appended to the caller's
// buffer as they are decoded, chunk framing left out, with no allocation of
// its own per chunk. Interim answers (1xx) are skipped.
class HttpResponseParser
{
public:
    enum class State { Head, Body, Done, Failed };
    // Status line, header lines and trailer lines together: a host that
    // sends header bytes without end is refused here.
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    // A chunked body's framing is bounded a chunk at a time, never as a
    // total, which would refuse an answer within its size limit for the
    // size of its chunks: one chunk-size line, extensions and line end
    // included, and the count of chunks: more than the largest answer the
    // app takes (a 5 MB picture) has bytes, so whatever its chunks' size an
    // answer within its limit arrives, and a body limit ends endless 1-byte
    // chunks long before this. With the trailer's share of kMaxHeadBytes
    // they bound the framing on the wire.
    static constexpr int kMaxChunkLineBytes = 1024;
    static constexpr qint64 kMaxChunks = qint64(1) << 23;

    // An answer to HEAD, whose header describes a body that never comes.
    void setHeadRequest(bool head) { m_headRequest = head; }

    // Reads what it can of `size` bytes, appending decoded body bytes to
    // `body`; returns how many it used: all of them unless the answer ended
    // (Done) or was refused (Failed) within them.
    qsizetype feed(const char *data, qsizetype size, QByteArray &body);
    // The connection has ended: a body that runs to the close is done,
    // anything else unfinished fails.
    void connectionClosed();

    State state() const { return m_state; }
    bool headerComplete() const { return m_state != State::Head && !m_failedInHead; }
    const char *failure() const { return m_failure; }

    int status() const { return m_status; }
    const QByteArray &reason() const { return m_reason; }
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }
    // What the header announced, or -1.
    qint64 contentLength() const { return m_contentLength; }
    bool chunked() const { return m_chunked; }
    // Whether the connection may carry another request after this answer.
    bool keepAlive() const { return m_keepAlive; }
    // Every byte taken since the first byte of the answer: header, chunk
    // framing and body.
    qint64 wireBytes() const { return m_wireBytes; }
    // The body's share of those, its framing included.
    qint64 bodyWireBytes() const { return m_bodyWireBytes; }
    qint64 bodyBytes() const { return m_bodyBytes; }

private:
    enum class Body { None, Length, Chunked, ToClose };
    enum class Chunk { Size, Extension, SizeLf, Data, DataCr, DataLf, Trailer };

    bool headLine(const QByteArray &line);
    bool endOfHead();
    qsizetype feedHead(const char *data, qsizetype size);
    qsizetype feedChunked(const char *data, qsizetype size, QByteArray &body);
    qsizetype chunkSizeByte(char c);
    qsizetype chunkSizeLineEnd(char c);
    qsizetype chunkData(const char *data, qsizetype size, QByteArray &body);
    qsizetype chunkDataEnd(char c);
    void fail(const char *why);

    State m_state = State::Head;
    bool m_failedInHead = false;
    const char *m_failure = nullptr;
    bool m_headRequest = false;
    bool m_statusSeen = false;
    QByteArray m_line;
    qsizetype m_headBytes = 0;

    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    bool m_transferEncoded = false;
    bool m_keepAlive = true;
    bool m_http10 = false;

    Body m_body = Body::None;
    Chunk m_chunk = Chunk::Size;
    qint64 m_remaining = 0;
    int m_chunkLineBytes = 0;
    bool m_sizeDigits = false;
    qint64 m_chunks = 0;
    qint64 m_wireBytes = 0;
    qint64 m_bodyWireBytes = 0;
    qint64 m_bodyBytes = 0;
};

} // namespace platform
