/*
 * Serves scripted ERP answers through a QNetworkAccessManager. createRequest records each request,
 * decodes a POST body with the erpwire code and checks its sign. pickAnswer then chooses a reply
 * by built-in rules first and by script key after, and delayFor decides when it arrives. Each
 * key's Script holds a queue of one-shot answers ahead of a standing answer, plus an optional
 * delay. Each FakeErpReply is tracked by a weak pointer, completes later through
 * platform::Scheduler or a queued call, and reports an abort back to the transport.
 */
#include "FakeErpTransport.h"

#include "Scheduler.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QtDebug>

namespace testsupport {

namespace {

// Path prefix of ERP calls; only POSTs under it go through the decode, session and sign checks in
// pickAnswer.
const QString kCommonEndpoint = QStringLiteral("/kmapi/");
// Sign-in paths skip the session-ended and sign checks, so sign-in still reaches its script while
// a session end is set.
const QString kSignInEndpoints[] = {QStringLiteral("/kmapi/send_login_smscode"),
                                    QStringLiteral("/kmapi/login")};

// A 200 reply carrying an ERP code and message as JSON, used by refuse, endSession and the
// built-in answers; its delay of -1 defers to the per-key or default delay.
FakeErpTransport::Answer codeAnswer(int code, const QString &msg)
{
    return FakeErpTransport::Answer{
        200, "application/json", erpwire::answerJson(code, msg), {}, -1};
}

bool isSignInEndpoint(const QString &path)
{
    return path == kSignInEndpoints[0] || path == kSignInEndpoints[1];
}

} // namespace

FakeErpTransport::FakeErpTransport(QObject *parent) : QNetworkAccessManager(parent)
{}

FakeErpTransport::~FakeErpTransport()
{
    // Replies are children of the manager; none may report into a half-gone one.
    for (const QPointer<FakeErpReply> &reply : std::as_const(m_replies)) {
        // QPointer reads null for a reply already deleted, so only live replies are disconnected.
        if (reply)
            reply->disconnect();
    }
}

// A delayMs given here is the answer's own delay, which delayFor prefers over any per-key or
// default delay.
FakeErpTransport::Answer FakeErpTransport::json(const QJsonObject &json, qint64 delayMs)
{
    return Answer{
        200, "application/json", QJsonDocument(json).toJson(QJsonDocument::Compact), {}, delayMs};
}

void FakeErpTransport::answerOk(const QString &key, const QJsonValue &data, const QString &msg)
{
    answer(key, Answer{200, "application/json", erpwire::answerJson(0, msg, data), {}, -1});
}

void FakeErpTransport::answerJson(const QString &key, const QJsonObject &json)
{
    answer(key, FakeErpTransport::json(json));
}

void FakeErpTransport::refuse(const QString &key, int code, const QString &msg)
{
    answer(key, codeAnswer(code, msg));
}

// Sets a standing answer just as refuse does; unlike setSessionEnded it affects only this key.
void FakeErpTransport::endSession(const QString &key, int code, const QString &msg)
{
    answer(key, codeAnswer(code, msg));
}

// Only transportError is set; complete() checks it first, so the default status, type and body are
// never used.
void FakeErpTransport::failTransport(const QString &key, QNetworkReply::NetworkError error)
{
    Answer a;
    a.transportError = error;
    answer(key, a);
}

// Replaces the standing answer for the key; answers queued with once are still served before it.
void FakeErpTransport::answer(const QString &key, const Answer &answer)
{
    m_scripts[key].standing = answer;
}

void FakeErpTransport::once(const QString &key, const Answer &answer)
{
    // Appended, so several once calls for one key are served in the order given.
    m_scripts[key].queued.push_back(answer);
}

void FakeErpTransport::setDelay(const QString &key, qint64 delayMs)
{
    m_scripts[key].delayMs = delayMs;
}

// A key matches either the method name or the URL path, and the recorded order is kept.
QList<RecordedErpCall> FakeErpTransport::callsTo(const QString &key) const
{
    QList<RecordedErpCall> found;
    for (const RecordedErpCall &call : m_calls) {
        if (call.method() == key || call.endpoint == key)
            found.append(call);
    }
    return found;
}

int FakeErpTransport::pendingReplies() const
{
    int count = 0;
    for (const QPointer<FakeErpReply> &reply : m_replies) {
        if (reply && !reply->isFinished())
            ++count;
    }
    return count;
}

// An empty key never matches, since a call without a method has an empty method(). A queued answer
// is used up, while the standing one is returned again and again. A key with only a delay set
// yields nullopt, so the lookup falls through to the next key.
std::optional<FakeErpTransport::Answer> FakeErpTransport::takeScripted(const QString &key)
{
    auto it = m_scripts.find(key);
    if (key.isEmpty() || it == m_scripts.end())
        return std::nullopt;
    if (!it->queued.empty()) {
        Answer a = it->queued.front();
        it->queued.pop_front();
        return a;
    }
    return it->standing;
}

// The order matters. For ERP POSTs an undecodable body wins first; then, outside sign-in, a
// session end, then a wrong sign, then a missing sign when a key is set. Only then does the script
// lookup run, by method and then by path. Example: with setSessionEnded(1005) and a wrong sign,
// the call gets 1005 with answeredBy "(session ended)". Built-in answers leave the scripts
// untouched, so a queued once answer stays for a later call.
FakeErpTransport::Answer FakeErpTransport::pickAnswer(RecordedErpCall &call)
{
    const bool erp = call.endpoint.startsWith(kCommonEndpoint);
    if (erp && call.httpMethod == "POST") {
        if (call.decodeError != erpwire::WireError::None) {
            call.answeredBy = QStringLiteral("(undecodable)");
            return codeAnswer(1001, QStringLiteral("请求参数错误"));
        }
        if (!isSignInEndpoint(call.endpoint)) {
            if (m_sessionEndedCode != 0) {
                call.answeredBy = QStringLiteral("(session ended)");
                return codeAnswer(m_sessionEndedCode, QStringLiteral("登录已过期，请重新登录"));
            }
            if (call.signature == RecordedErpCall::Signature::Wrong) {
                call.answeredBy = QStringLiteral("(wrong sign)");
                return codeAnswer(1011, QStringLiteral("签名错误"));
            }
            // With a key set, a signed call is always Valid or Wrong, so None here means no sign
            // parameter was sent.
            if (!m_skey.isEmpty() && call.signature == RecordedErpCall::Signature::None) {
                call.answeredBy = QStringLiteral("(missing sign)");
                return codeAnswer(1012, QStringLiteral("缺少签名"));
            }
        }
    }
    // Method before path: a script on the method name shadows one on "/kmapi/" for that call.
    for (const QString &key : {call.method(), call.endpoint}) {
        if (auto a = takeScripted(key)) {
            call.answeredBy = key;
            return *a;
        }
    }
    const QString name = call.method().isEmpty() ? call.endpoint : call.method();
    qWarning().noquote() << "FakeErpTransport: no answer scripted for" << name;
    call.answeredBy = QStringLiteral("(unscripted)");
    return codeAnswer(1002, QStringLiteral("未设置应答: ") + name);
}

// Priority goes to the answer's own delay when it is not -1, 0 included; then the per-key delay by
// method, then by path; then the default. Example: json(obj, 0) on a key with setDelay 500 arrives
// with no scheduler delay.
qint64 FakeErpTransport::delayFor(const RecordedErpCall &call, const Answer &answer) const
{
    if (answer.delayMs >= 0)
        return answer.delayMs;
    for (const QString &key : {call.method(), call.endpoint}) {
        const auto it = m_scripts.constFind(key);
        if (!key.isEmpty() && it != m_scripts.cend() && it->delayMs)
            return *it->delayMs;
    }
    return m_defaultDelayMs;
}

// Everything is decided before the reply exists: the call is recorded with answeredBy filled in,
// callRecorded is emitted, and only then is the reply created and scheduled.
QNetworkReply *FakeErpTransport::createRequest(Operation op, const QNetworkRequest &request,
                                               QIODevice *outgoingData)
{
    RecordedErpCall call;
    call.httpMethod = op == PostOperation  ? QByteArray("POST")
                      : op == GetOperation ? QByteArray("GET")
                                           : QByteArray("OTHER");
    call.url = request.url();
    call.endpoint = request.url().path();
    call.request = request;
    // The body is read fully now, because the answer is chosen from the decoded body before this
    // returns.
    if (outgoingData)
        call.body = outgoingData->readAll();
    if (op == PostOperation) {
        const erpwire::DecodeResult decoded = erpwire::decodeCall(call.body);
        call.decodeError = decoded.error;
        call.form = decoded.call.form;
        call.params = decoded.call.params;
        // A sign is checked only on a cleanly decoded call that carries one; otherwise signature
        // stays None.
        if (decoded.ok() && call.params.sign) {
            if (m_skey.isEmpty())
                call.signature = RecordedErpCall::Signature::NotChecked;
            else
                call.signature =
                    erpwire::checkSign(call.params, m_skey) == erpwire::SignCheck::Valid
                        ? RecordedErpCall::Signature::Valid
                        : RecordedErpCall::Signature::Wrong;
        }
    }
    const Answer answer = pickAnswer(call);
    const qint64 delay = delayFor(call, answer);
    m_calls.append(call);
    // Emitted before the reply is created, so a listener sees the call even if it is aborted
    // later.
    emit callRecorded(m_calls.constLast());

    auto *reply = new FakeErpReply(op, request, this);
    connect(reply, &FakeErpReply::aborted, this,
            [this, key = call.method().isEmpty() ? call.endpoint : call.method()] {
                m_aborted.append(key);
            });
    // Entries for deleted replies are pruned on each request, so the list does not grow with every
    // call.
    m_replies.removeIf([](const QPointer<FakeErpReply> &r) { return r.isNull(); });
    m_replies.append(reply);
    // deliver never completes synchronously, so the caller always receives an unfinished reply and
    // can connect to it first.
    reply->deliver(answer, delay);
    return reply;
}

FakeErpReply::FakeErpReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
                           QObject *parent)
    : QNetworkReply(parent)
{
    setOperation(op);
    setRequest(request);
    setUrl(request.url());
    // Unbuffered and sequential: readData serves bytes straight from m_data.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

FakeErpReply::~FakeErpReply()
{
    // A pending scheduled delivery captures this, so it is cancelled before the reply goes away.
    if (m_task)
        platform::Scheduler::instance().cancel(m_task);
}

void FakeErpReply::deliver(const FakeErpTransport::Answer &answer, qint64 delayMs)
{
    // A delay of zero or less skips the scheduler but still completes from the event loop, never
    // inside createRequest.
    if (delayMs > 0) {
        m_task = platform::Scheduler::instance().schedule(delayMs, this, [this, answer] {
            m_task = 0;
            complete(answer);
        });
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, answer] { complete(answer); }, Qt::QueuedConnection);
}

void FakeErpReply::complete(const FakeErpTransport::Answer &answer)
{
    // Guards against a completion that arrives after abort().
    if (isFinished())
        return;
    // A transport failure sets no headers and no body, only the error.
    if (answer.transportError) {
        setError(*answer.transportError, QStringLiteral("fake transport failure"));
        setFinished(true);
        emit errorOccurred(*answer.transportError);
        emit finished();
        return;
    }
    m_data = answer.body;
    setHeader(QNetworkRequest::ContentTypeHeader, answer.contentType);
    setHeader(QNetworkRequest::ContentLengthHeader, m_data.size());
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, answer.httpStatus);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                 answer.httpStatus == 200 ? QByteArray("OK") : QByteArray("Error"));
    emit metaDataChanged();
    // Example: 404 gives ContentNotFoundError, 503 gives InternalServerError and 302 gives
    // UnknownContentError, while the body stays readable.
    if (answer.httpStatus < 200 || answer.httpStatus > 299) {
        // What QNetworkAccessManager reports for an HTTP error status.
        const auto error = answer.httpStatus == 404   ? QNetworkReply::ContentNotFoundError
                           : answer.httpStatus >= 500 ? QNetworkReply::InternalServerError
                                                      : QNetworkReply::UnknownContentError;
        setError(error, QStringLiteral("HTTP %1").arg(answer.httpStatus));
        setFinished(true);
        if (!m_data.isEmpty())
            emit readyRead();
        emit errorOccurred(error);
        emit finished();
        return;
    }
    setFinished(true);
    if (!m_data.isEmpty()) {
        emit downloadProgress(m_data.size(), m_data.size());
        emit readyRead();
    }
    emit finished();
}

void FakeErpReply::abort()
{
    if (isFinished())
        return;
    if (m_task) {
        platform::Scheduler::instance().cancel(m_task);
        m_task = 0;
    }
    // Emitted first, while the transport's connection still exists, so the transport records the
    // abort before finished.
    emit aborted();
    // Like a real reply: the error and finished arrive before abort() returns.
    setError(OperationCanceledError, QStringLiteral("Operation canceled"));
    setFinished(true);
    emit errorOccurred(OperationCanceledError);
    emit finished();
}

qint64 FakeErpReply::bytesAvailable() const
{
    // Bytes left in m_data, plus any the QIODevice base still holds.
    return m_data.size() - m_offset + QNetworkReply::bytesAvailable();
}

qint64 FakeErpReply::readData(char *data, qint64 maxSize)
{
    // At the end it returns -1 once finished, and 0 while the answer has not yet arrived.
    const qint64 n = qMin(maxSize, qint64(m_data.size()) - m_offset);
    if (n <= 0)
        return isFinished() ? -1 : 0;
    memcpy(data, m_data.constData() + m_offset, size_t(n));
    m_offset += n;
    return n;
}

} // namespace testsupport
