#pragma once

#include "ErpWire.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <deque>
#include <optional>

namespace testsupport {

class FakeErpReply;

// One request as the fake received it.
struct RecordedErpCall
{
    enum class Signature { None, Valid, Wrong, NotChecked };

    QByteArray httpMethod; // "POST" or "GET"
    QUrl url;
    QString endpoint; // the URL path: "/kmapi/", "/kmapi/login", "/geocoder/v2/"...
    QNetworkRequest request;
    QByteArray body;
    erpwire::FormFields form;
    erpwire::ParamText params;
    erpwire::WireError decodeError = erpwire::WireError::None;
    // Against the signing key given to the fake; NotChecked without one.
    Signature signature = Signature::None;
    // The key its answer was looked up by (method name or endpoint).
    QString answeredBy;

    QString method() const { return params.value(QStringLiteral("method")); }
    QString param(const QString &key) const { return params.value(key); }
    bool hasParam(const QString &key) const { return params.contains(key); }
};

// An in-process ERP for tests: a QNetworkAccessManager whose replies come
// from a script instead of the network, decoded with the sandbox's own wire
// code. Give it to the HTTP wrapper with IDNetWorking::setNetworkAccessManager.
//
// Script keys are method names ("sorvan.erp.scene.is_open") or URL paths
// ("/kmapi/login", "/geocoder/v2/"); a call is answered by its method first,
// then by its path. Answers queued with `once` go first, in order; the last
// plain answer of a key stays for every later call. A call nothing answers
// gets code 1002 and a warning naming it.
//
// Delays run on platform::Scheduler (the virtual scheduler in tests); an
// answer without delay still arrives later, from the event loop, as from a
// real network.
class FakeErpTransport : public QNetworkAccessManager
{
    Q_OBJECT
public:
    struct Answer
    {
        int httpStatus = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        std::optional<QNetworkReply::NetworkError> transportError;
        qint64 delayMs = -1; // -1: the transport's default delay
    };

    explicit FakeErpTransport(QObject *parent = nullptr);
    ~FakeErpTransport() override;

    // {"code": 0, "msg": msg, "data": data}
    void answerOk(const QString &key, const QJsonValue &data = {},
                  const QString &msg = QStringLiteral("成功"));
    void answerJson(const QString &key, const QJsonObject &json);
    void refuse(const QString &key, int code, const QString &msg);
    // A session-ending answer: 1005, 1007, 1011 or 1012.
    void endSession(const QString &key, int code = 1005,
                    const QString &msg = QStringLiteral("登录已过期，请重新登录"));
    // The reply fails as a network error would (time-out by default).
    void failTransport(const QString &key,
                       QNetworkReply::NetworkError error = QNetworkReply::TimeoutError);
    void answer(const QString &key, const Answer &answer);
    // The next call of `key` gets this; later ones go on to the next in line.
    void once(const QString &key, const Answer &answer);
    static Answer json(const QJsonObject &json, qint64 delayMs = -1);

    void setDelay(const QString &key, qint64 delayMs);
    void setDefaultDelay(qint64 delayMs) { m_defaultDelayMs = delayMs; }

    // Signed calls are checked against this key; a wrong or missing sign is
    // then answered 1011 or 1012, as the ERP does. Empty: no check.
    void setSigningKey(const QString &skey) { m_skey = skey; }
    // From now on every call to the common endpoint and sign-out gets this
    // code, as after the ERP has ended the session. 0 lifts it.
    void setSessionEnded(int code) { m_sessionEndedCode = code; }

    const QList<RecordedErpCall> &calls() const { return m_calls; }
    QList<RecordedErpCall> callsTo(const QString &key) const;
    int callCount(const QString &key) const { return int(callsTo(key).size()); }
    const RecordedErpCall &lastCall() const { return m_calls.constLast(); }
    void clearCalls() { m_calls.clear(); }
    // Replies created and not yet finished.
    int pendingReplies() const;
    // Calls of `key` (method name, else URL path) aborted before their answer.
    int abortCount(const QString &key) const { return int(m_aborted.count(key)); }

signals:
    void callRecorded(const testsupport::RecordedErpCall &call);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    struct Script
    {
        std::deque<Answer> queued;
        std::optional<Answer> standing;
        std::optional<qint64> delayMs;
    };

    Answer pickAnswer(RecordedErpCall &call);
    std::optional<Answer> takeScripted(const QString &key);
    qint64 delayFor(const RecordedErpCall &call, const Answer &answer) const;

    QHash<QString, Script> m_scripts;
    QList<RecordedErpCall> m_calls;
    QList<QPointer<FakeErpReply>> m_replies;
    QStringList m_aborted;
    QString m_skey;
    int m_sessionEndedCode = 0;
    qint64 m_defaultDelayMs = 0;
};

// The reply the fake hands out: its data readable after `finished`, its
// content type and status set like a real HTTP reply's.
class FakeErpReply : public QNetworkReply
{
    Q_OBJECT
public:
    FakeErpReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
                 QObject *parent);
    ~FakeErpReply() override;

    void deliver(const FakeErpTransport::Answer &answer, qint64 delayMs);

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

signals:
    // Aborted before its answer came.
    void aborted();

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void complete(const FakeErpTransport::Answer &answer);

    QByteArray m_data;
    qint64 m_offset = 0;
    quint64 m_task = 0;
};

} // namespace testsupport
