/*
 * Issues sign-in codes and opens, finds and closes sessions, keeping them in hashes keyed by
 * account and sid, with a second hash mapping each account to its one current sid. Sids ended by a
 * new sign-in go into a bounded replaced list so lookups can tell them from unknown ones. Every
 * change that adds or removes a code or session bumps m_revision, which SandboxState uses to
 * decide whether to save. save and restore carry times as durations so they survive a scheduler
 * clock that restarts with the process.
 */
#include "SessionBook.h"

#include "Scheduler.h"

#include <QJsonArray>

#include <openssl/rand.h>

#include <stdexcept>

namespace {

// Scheduler time, not wall time: all expiry and idle checks compare against this clock.
qint64 now()
{
    return platform::Scheduler::instance().nowMs();
}

// Throws instead of returning bytes when OpenSSL cannot supply them.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        throw std::runtime_error("no random bytes");
    return bytes;
}

} // namespace

QString randomHex(int bytes)
{
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

QString SessionBook::issueCode(const QString &account)
{
    // 2^32 is no multiple of 10^6: draw again above the last whole range.
    constexpr quint32 kRange = 1000000;
    // 0xFFFFFFFF / 1000000 is 4294, so kLimit is 4294000000; drawing again from there up leaves
    // each six-digit value 4294 chances.
    constexpr quint32 kLimit = quint32(0xFFFFFFFFu / kRange * kRange);
    quint32 value = 0;
    do {
        const QByteArray b = randomBytes(4);
        // The four random bytes are joined big-endian into one 32-bit value.
        value = quint32(quint8(b[0])) << 24 | quint32(quint8(b[1])) << 16 |
                quint32(quint8(b[2])) << 8 | quint32(quint8(b[3]));
    } while (value >= kLimit);
    // Zero-padded to six digits, e.g. 42 becomes "000042".
    const QString code = QStringLiteral("%1").arg(value % kRange, 6, 10, QLatin1Char('0'));
    // Inserting replaces any earlier code for the account and resets its tries.
    m_codes.insert(account, PendingCode{code, now() + m_limits.codeLifeMs, 0});
    ++m_revision;
    return code;
}

SessionBook::CodeCheck SessionBook::useCode(const QString &account, const QString &code, bool keep)
{
    auto it = m_codes.find(account);
    if (it == m_codes.end())
        return CodeCheck::NoneSent;
    // Any found code changes state (erased, counted or kept), so the revision moves even when it
    // is accepted and kept.
    ++m_revision;
    if (now() >= it->expiresMs) {
        m_codes.erase(it);
        return CodeCheck::Expired;
    }
    if (it->code != code) {
        // With the default of 5 attempts, the fifth wrong code erases the entry, and a later try
        // answers NoneSent.
        if (++it->wrongTries >= m_limits.codeAttempts)
            m_codes.erase(it);
        return CodeCheck::Wrong;
    }
    if (!keep)
        m_codes.erase(it);
    return CodeCheck::Accepted;
}

SessionBook::Session &SessionBook::open(const QString &account, const QString &devid)
{
    const QString earlier = m_sidByAccount.value(account);
    // The account's earlier sid is dropped and remembered, so find reports it as Replaced rather
    // than Unknown.
    if (!earlier.isEmpty()) {
        m_sessions.remove(earlier);
        remember(earlier);
    }
    Session session;
    session.sid = randomHex(16);
    session.skey = randomHex(16);
    session.account = account;
    session.devid = devid;
    session.lastSeenMs = now();
    m_sidByAccount.insert(account, session.sid);
    ++m_revision;
    // The reference points into m_sessions and stays valid only until that hash is changed.
    return *m_sessions.insert(session.sid, session);
}

SessionBook::Lookup SessionBook::find(const QString &sid, Session **session)
{
    if (session)
        *session = nullptr;
    auto it = m_sessions.find(sid);
    if (it == m_sessions.end())
        return m_replaced.contains(sid) ? Lookup::Replaced : Lookup::Unknown;
    // A session idle too long is removed on lookup and answers Unknown, not Replaced.
    if (now() - it->lastSeenMs >= m_limits.sessionIdleMs) {
        m_sidByAccount.remove(it->account);
        m_sessions.erase(it);
        ++m_revision;
        return Lookup::Unknown;
    }
    // Touching a session does not bump the revision.
    it->lastSeenMs = now();
    if (session)
        *session = &it.value();
    return Lookup::Active;
}

void SessionBook::close(const QString &sid)
{
    auto it = m_sessions.find(sid);
    if (it == m_sessions.end())
        return;
    // The account mapping is cleared only when it still names this sid.
    if (m_sidByAccount.value(it->account) == sid)
        m_sidByAccount.remove(it->account);
    m_sessions.erase(it);
    ++m_revision;
}

void SessionBook::closeAccount(const QString &account)
{
    // With no session for the account, the empty sid matches nothing and close does nothing.
    close(m_sidByAccount.value(account));
}

// Keeps at most replacedMemory sids, dropping the oldest first.
void SessionBook::remember(const QString &sid)
{
    m_replaced.insert(sid, true);
    m_replacedOrder.push_back(sid);
    while (int(m_replacedOrder.size()) > m_limits.replacedMemory) {
        m_replaced.remove(m_replacedOrder.front());
        m_replacedOrder.pop_front();
    }
}

// Codes store their remaining life and sessions their idle time, both measured against the current
// scheduler time, plus the wall-clock moment of the save.
QJsonObject SessionBook::save(qint64 wallNowMs) const
{
    const qint64 at = now();
    QJsonArray codes;
    for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it) {
        codes.append(QJsonObject{{QStringLiteral("account"), it.key()},
                                 {QStringLiteral("code"), it->code},
                                 {QStringLiteral("left_ms"), it->expiresMs - at},
                                 {QStringLiteral("wrong_tries"), it->wrongTries}});
    }
    QJsonArray sessions;
    for (const Session &session : m_sessions) {
        sessions.append(QJsonObject{{QStringLiteral("sid"), session.sid},
                                    {QStringLiteral("skey"), session.skey},
                                    {QStringLiteral("account"), session.account},
                                    {QStringLiteral("devid"), session.devid},
                                    {QStringLiteral("regid"), session.regid},
                                    {QStringLiteral("idle_ms"), at - session.lastSeenMs}});
    }
    QJsonArray replaced;
    for (const QString &sid : m_replacedOrder)
        replaced.append(sid);
    return QJsonObject{{QStringLiteral("saved_at_ms"), wallNowMs},
                       {QStringLiteral("codes"), codes},
                       {QStringLiteral("sessions"), sessions},
                       {QStringLiteral("replaced"), replaced}};
}

// Times are rebuilt on the new clock minus the time away: a code saved with 60000 ms left and
// restored 20000 ms later expires 40000 ms from now; a session idle 1000 ms becomes idle 21000 ms.
void SessionBook::restore(const QJsonObject &saved, qint64 wallNowMs)
{
    const qint64 at = now();
    // A clock set back counts as no time passed.
    const qint64 away =
        qMax<qint64>(0, wallNowMs - saved.value(QStringLiteral("saved_at_ms")).toInteger());
    for (const QJsonValue &value : saved.value(QStringLiteral("codes")).toArray()) {
        const QJsonObject code = value.toObject();
        const QString account = code.value(QStringLiteral("account")).toString();
        if (account.isEmpty())
            continue;
        m_codes.insert(account,
                       PendingCode{code.value(QStringLiteral("code")).toString(),
                                   at + code.value(QStringLiteral("left_ms")).toInteger() - away,
                                   int(code.value(QStringLiteral("wrong_tries")).toInteger())});
    }
    for (const QJsonValue &value : saved.value(QStringLiteral("sessions")).toArray()) {
        const QJsonObject row = value.toObject();
        Session session;
        session.sid = row.value(QStringLiteral("sid")).toString();
        session.skey = row.value(QStringLiteral("skey")).toString();
        session.account = row.value(QStringLiteral("account")).toString();
        session.devid = row.value(QStringLiteral("devid")).toString();
        session.regid = row.value(QStringLiteral("regid")).toString();
        session.lastSeenMs = at - row.value(QStringLiteral("idle_ms")).toInteger() - away;
        // Rows without sid, skey or account are skipped.
        if (session.sid.isEmpty() || session.skey.isEmpty() || session.account.isEmpty())
            continue;
        m_sidByAccount.insert(session.account, session.sid);
        m_sessions.insert(session.sid, session);
    }
    for (const QJsonValue &sid : saved.value(QStringLiteral("replaced")).toArray())
        remember(sid.toString());
    // One bump marks the restored state as a change for anything watching the revision.
    ++m_revision;
}
