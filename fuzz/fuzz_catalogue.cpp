// Answers as the network delivers them, through each request catalogue
// operation's own read step: the first byte picks the operation, the rest is
// the answer body (plain JSON on the wire). The operation is started through
// its public entry point; the HTTP wrapper's network manager answers it from
// the input, so the answer takes the path of a real one: status and content
// type checks, the answer check, the session-end report, the operation's
// reading of its value and the hand-over to the receiver.

#include "FuzzSupport.h"

#include "CatalogueOperations.h"
#include "IDNetWorking.h"
#include "KMAppConfig.h"
#include "KMBaseParser.h"
#include "KMBaseReqSupport.h"
#include "KMUser.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A reply that finishes from the event loop, as a network reply does, with
// an HTTP 200 JSON answer of the given body.
class AnswerReply : public QNetworkReply
{
public:
    AnswerReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                const QByteArray &body, QObject *parent)
        : QNetworkReply(parent), m_body(body)
    {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QMetaObject::invokeMethod(
            this, [this] { complete(); }, Qt::QueuedConnection);
    }

    void abort() override
    {
        if (isFinished())
            return;
        setError(OperationCanceledError, QStringLiteral("Operation canceled"));
        setFinished(true);
        emit errorOccurred(OperationCanceledError);
        emit finished();
    }
    qint64 bytesAvailable() const override
    {
        return m_body.size() - m_offset + QNetworkReply::bytesAvailable();
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_body.size()) - m_offset);
        if (n <= 0)
            return isFinished() ? -1 : 0;
        std::memcpy(data, m_body.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }

private:
    void complete()
    {
        if (isFinished())
            return;
        setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        setHeader(QNetworkRequest::ContentLengthHeader, m_body.size());
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setFinished(true);
        emit readyRead();
        emit finished();
    }

    QByteArray m_body;
    qint64 m_offset = 0;
};

class AnswerTransport : public QNetworkAccessManager
{
public:
    QByteArray answer;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *) override
    {
        return new AnswerReply(operation, request, answer, this);
    }
};

AnswerTransport &transport()
{
    static AnswerTransport *own = [] {
        // Nothing leaves the process; the addresses are only there so a URL
        // can be built, and are this machine's in case that ever changed.
        KMAppConfig config;
        config.erpHost = QStringLiteral("127.0.0.1:9");
        config.mapBase = QStringLiteral("https://127.0.0.1:9");
        config.mapKey = QStringLiteral("FuzzMapKey");
        KMAppConfig::setCurrent(config);
        auto *manager = new AnswerTransport;
        IDNetWorking::setNetworkAccessManager(manager);
        return manager;
    }();
    return *own;
}

// The same signed-in account for every input: a sign-in answer replaces it.
void signIn()
{
    KMUser *user = kemoUser();
    user->kemoAccountRemove();
    user->setAccount(QStringLiteral("13800000001"));
    user->setSid(QStringLiteral("0123456789abcdef0123456789abcdef"));
    user->setSkey(QStringLiteral("fuzz-signing-key"));
    kmreq::forgetEndedSession();
}

bool endsSession(const QByteArray &body)
{
    bool ended = false;
    KMBaseParser::parserUtilityWithData(
        body, [&ended](uint state, qint64, const QJsonObject &, const QString &) {
            ended = state == KMParserStateSessionEnded;
        });
    return ended;
}

} // namespace

// The first request reads the system's CA store into the TLS configuration,
// which takes tens of seconds on a loaded machine under the sanitizers: far
// past the time an input may take. It is done here, before any input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::init();
    transport();
    IDNetWorking::sslConfiguration(KMAppConfig::current(), true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    if (size == 0)
        return 0;
    const auto &operations = fuzzcatalogue::operations();
    const fuzzcatalogue::Operation &operation = operations[data[0] % operations.size()];
    AnswerTransport &answers = transport();
    answers.answer = fuzzsupport::bytes(data + 1, size - 1);
    signIn();

    int completions = 0;
    {
        QObject receiver;
        operation.start(&receiver, [&completions] { ++completions; });
        // The answer arrives on the first turn; the others would catch a
        // second completion.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Every answer reaches the receiver exactly once, but a session end for
    // the operations that leave it to the app.
    const int expected = operation.silentOnSessionEnd && endsSession(answers.answer) ? 0 : 1;
    if (completions != expected) {
        std::fprintf(stderr, "%s: %d completions for one answer, expected %d\n", operation.call,
                     completions, expected);
        std::abort();
    }
    return 0;
}
