#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

struct HttpRequest
{
    QByteArray method;
    QString path;                          // decoded, without query
    QByteArray query;                      // as sent, without "?"
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool keepAlive = true;
};

// A minimal HTTP/1.x request reader for one connection: request line,
// headers, a Content-Length body; pipelined requests come out one by one.
// Everything is bounded, and anything it does not understand is an error
// with the status to answer before closing.
class HttpRequestParser
{
public:
    struct Limits
    {
        int maxHeadBytes = 16 * 1024;
        int maxHeaders = 64;
        qint64 maxBodyBytes = 1024 * 1024;
    };

    enum class State { NeedMore, Ready, Failed };

    HttpRequestParser() = default;
    explicit HttpRequestParser(Limits limits) : m_limits(limits) {}

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // Ready: `request()` holds the next request and its bytes are consumed.
    State parse();
    const HttpRequest &request() const { return m_request; }
    // The HTTP status that explains a failure (400, 413, 431, 501, 505).
    int errorStatus() const { return m_errorStatus; }
    qsizetype buffered() const { return m_buffer.size(); }

private:
    State failWith(int status);

    Limits m_limits;
    QByteArray m_buffer;
    HttpRequest m_request;
    int m_errorStatus = 0;
};

QByteArray httpReasonPhrase(int status);
