// The sandbox's HTTP reader: the bytes of one connection, arriving in two
// pieces, every pipelined request taken out.

#include "FuzzSupport.h"

#include "HttpRequestParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    const QByteArray input = fuzzsupport::bytes(data, size);
    const qsizetype half = input.size() / 2;
    HttpRequestParser parser;
    parser.append(input.left(half));
    while (parser.parse() == HttpRequestParser::State::Ready) {
    }
    parser.append(input.mid(half));
    while (parser.parse() == HttpRequestParser::State::Ready) {
    }
    return 0;
}
