// The app's HTTP client reading an answer: the first byte picks the size of
// the pieces the rest arrives in (and whether it answers a HEAD), then the
// connection closes. What the reader says of the answer must hold together.

#include "FuzzSupport.h"

#include "HttpResponseParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    if (size == 0)
        return 0;
    const qsizetype piece = (data[0] & 0x7F) + 1;
    const QByteArray input = fuzzsupport::bytes(data + 1, size - 1);
    platform::HttpResponseParser parser;
    parser.setHeadRequest(data[0] & 0x80);
    QByteArray body;
    qsizetype at = 0;
    using State = platform::HttpResponseParser::State;
    while (at < input.size() && (parser.state() == State::Head || parser.state() == State::Body)) {
        const qsizetype length = qMin(piece, input.size() - at);
        const qsizetype used = parser.feed(input.constData() + at, length, body);
        if (used < 0 || used > length)
            std::abort();
        if (used < length && parser.state() != State::Done && parser.state() != State::Failed)
            std::abort();
        at += used;
        if (used < length)
            break;
    }
    parser.connectionClosed();
    if (parser.bodyBytes() != body.size() || parser.bodyWireBytes() < parser.bodyBytes() ||
        parser.wireBytes() < parser.bodyWireBytes() || parser.wireBytes() > at)
        std::abort();
    if (parser.headerComplete() && !parser.chunked() && parser.contentLength() >= 0 &&
        body.size() > parser.contentLength())
        std::abort();
    if (parser.wireBytes() - parser.bodyWireBytes() > platform::HttpResponseParser::kMaxHeadBytes)
        std::abort();
    return 0;
}
