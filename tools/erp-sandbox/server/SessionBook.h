#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <deque>

// Sign-in codes and sessions as the ERP keeps them. Time comes from the
// app's scheduler clock, so tests move it with the virtual scheduler.
class SessionBook
{
public:
    struct Limits
    {
        qint64 codeLifeMs = 5 * 60 * 1000;
        int codeAttempts = 5;
        qint64 sessionIdleMs = 12LL * 60 * 60 * 1000;
        // Ended or replaced sids remembered for the 1007 answer.
        int replacedMemory = 4096;
    };

    struct Session
    {
        QString sid;
        QString skey;
        QString account;
        QString devid;
        QString regid;
        qint64 lastSeenMs = 0;
    };

    enum class CodeCheck { Accepted, Wrong, Expired, NoneSent };
    enum class Lookup { Active, Unknown, Replaced };

    SessionBook() = default;
    explicit SessionBook(Limits limits) : m_limits(limits) {}

    const Limits &limits() const { return m_limits; }

    // A fresh six-digit code for the account; an earlier unused one is dropped.
    QString issueCode(const QString &account);
    // A code works once, unless kept: a wrong try counts, and too many drop
    // the code.
    CodeCheck useCode(const QString &account, const QString &code, bool keep = false);

    // Ends the account's earlier session: its sid then answers 1007.
    Session &open(const QString &account, const QString &devid);
    // Active sessions are touched (idle time restarts).
    Lookup find(const QString &sid, Session **session);
    void close(const QString &sid);
    void closeAccount(const QString &account);
    int activeCount() const { return int(m_sessions.size()); }

    // Codes and sessions as JSON, for a sandbox that keeps its state across
    // restarts. The scheduler's clock starts anew with each process, so ages
    // travel as elapsed time plus the wall-clock time of the save.
    QJsonObject save(qint64 wallNowMs) const;
    void restore(const QJsonObject &saved, qint64 wallNowMs);
    // Grows whenever a code or session comes or goes (not on a mere touch).
    quint64 revision() const { return m_revision; }

private:
    struct PendingCode
    {
        QString code;
        qint64 expiresMs = 0;
        int wrongTries = 0;
    };

    void remember(const QString &sid);

    Limits m_limits;
    QHash<QString, PendingCode> m_codes;
    QHash<QString, Session> m_sessions;
    QHash<QString, QString> m_sidByAccount;
    QHash<QString, bool> m_replaced;
    std::deque<QString> m_replacedOrder;
    quint64 m_revision = 0;
};

// Random lower-case hex from the system's cryptographic generator.
QString randomHex(int bytes);
