/*
 * Shares HTTP connections per origin among HttpReply objects. `request` either gives a reply a
 * live kept socket, gives it leave to open one, or queues it. `keep` puts a finished socket on the
 * idle list with a Scheduler expiry and a watch for anything that arrives, and `withdraw` frees a
 * slot. Busy and idle entries together count against kMaxPerOrigin, and every freed slot drains
 * the waiting queue in arrival order through serveWaiting. Host records are created on first use
 * and stay for the pool's life. The shortest idle close seen from a host narrows which idle
 * sockets a change may take.
 */
#include "ConnectionPool.h"

#include "HttpReply.h"

#include <QAbstractSocket>
#include <QSslSocket>

namespace platform {

bool ConnectionPool::Origin::operator==(const Origin &other) const
{
    // Host names compare case-insensitively. The TLS configurations must be equal, so a different
    // client certificate makes a separate origin.
    return scheme == other.scheme && host.compare(other.host, Qt::CaseInsensitive) == 0 &&
           port == other.port && tls == other.tls;
}

ConnectionPool::~ConnectionPool()
{
    // Only idle sockets belong to the pool. Their expiry is cancelled and the pool disconnected
    // first, so that neither the expiry task nor the abort's own signals reach a pool being
    // destroyed.
    for (const auto &host : m_hosts) {
        for (const Idle &idle : host->idle) {
            cancelExpiry(idle);
            idle.socket->disconnect(this);
            idle.socket->abort();
        }
    }
}

ConnectionPool::Host &ConnectionPool::host(const Origin &origin)
{
    for (const auto &host : m_hosts) {
        if (host->origin == origin)
            return *host;
    }
    // Hosts are held by unique_ptr, so the returned reference stays valid when later hosts are
    // pushed.
    m_hosts.push_back(std::make_unique<Host>());
    m_hosts.back()->origin = origin;
    return *m_hosts.back();
}

// Returns null once the reply is neither busy nor waiting, for example after withdraw or keep.
ConnectionPool::Host *ConnectionPool::hostOf(const HttpReply *reply)
{
    for (const auto &host : m_hosts) {
        if (host->busy.contains(reply))
            return host.get();
        for (const Waiter &waiter : host->waiting) {
            if (waiter.reply == reply)
                return host.get();
        }
    }
    return nullptr;
}

void ConnectionPool::request(HttpReply *reply, const Origin &origin, bool change, bool fresh)
{
    Host &target = host(origin);
    const Waiter waiter{reply, change, fresh};
    // Those who came first go first.
    if (!target.waiting.isEmpty() || !serve(target, waiter))
        target.waiting.append(waiter);
}

// Returns true once the reply has a kept socket or leave to open one. A fresh waiter skips the
// idle list.
bool ConnectionPool::serve(Host &host, const Waiter &waiter)
{
    const qint64 now = Scheduler::instance().nowMs();
    if (!waiter.fresh) {
        // The most recently used first: the least likely to have been closed.
        for (qsizetype i = host.idle.size() - 1; i >= 0; --i) {
            if (waiter.change && !fitsChange(host, host.idle[i], now))
                continue;
            Idle idle = host.idle.takeAt(i);
            // A dead socket is deleted and the walk goes on. Walking downward keeps takeAt from
            // shifting the indices still to visit.
            if (!takeAlive(idle)) {
                idle.socket->deleteLater();
                continue;
            }
            host.busy.append(waiter.reply);
            waiter.reply->useConnection(idle.socket);
            return true;
        }
    }
    // Take 4 busy and 2 idle, where a change cannot use either idle socket: closeIdle drops index
    // 0, the longest kept, and the new connection makes 5 busy and 1 idle. With only busy ones,
    // the waiter waits.
    if (host.busy.size() + host.idle.size() >= kMaxPerOrigin) {
        // A connection too old for this request makes room for a new one.
        if (host.idle.isEmpty())
            return false;
        closeIdle(host, 0);
    }
    host.busy.append(waiter.reply);
    ++m_opened;
    waiter.reply->openConnection();
    return true;
}

bool ConnectionPool::fitsChange(const Host &host, const Idle &idle, qint64 now) const
{
    // With keepAliveMs at 5000, an idle time of 4000 already fails the 1000 margin. With
    // seenCloseMs at 10000, idle times up to 6999 fit.
    const qint64 idleMs = now - idle.sinceMs;
    if (idle.keepAliveMs >= 0 && idleMs >= idle.keepAliveMs - kAnnouncedMarginMs)
        return false;
    return host.seenCloseMs < 0 || idleMs < host.seenCloseMs - kSeenCloseMarginMs;
}

bool ConnectionPool::takeAlive(Idle &idle)
{
    // The socket is leaving the pool, so its expiry and the pool's idle watches go first.
    cancelExpiry(idle);
    QAbstractSocket *socket = idle.socket;
    socket->disconnect(this);
    // What came in while idle and the event loop has not seen yet: a close,
    // a reset, a TLS alert. A poll of no time; it may close the socket.
    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
        socket->waitForReadyRead(0);
    const auto *tls = qobject_cast<QSslSocket *>(socket);
    // Unread bytes on a connection with no request out mean the host ended it. A TLS socket must
    // still be encrypted.
    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0 &&
        (!tls || tls->isEncrypted()))
        return true;
    socket->abort();
    return false;
}

void ConnectionPool::serveWaiting(Host &host)
{
    // Serving may run a reply's code, which may come back here.
    if (m_serving)
        return;
    m_serving = true;
    while (!host.waiting.isEmpty()) {
        // A waiter whose reply was destroyed (its QPointer went null) is dropped.
        if (!host.waiting.first().reply) {
            host.waiting.removeFirst();
            continue;
        }
        // The loop stops at the first waiter that cannot be served, so that later ones do not
        // overtake it.
        if (!serve(host, host.waiting.first()))
            break;
        host.waiting.removeFirst();
    }
    m_serving = false;
}

void ConnectionPool::withdraw(HttpReply *reply)
{
    Host *host = hostOf(reply);
    if (!host)
        return;
    host->waiting.removeIf([reply](const Waiter &waiter) { return waiter.reply == reply; });
    // Only freeing a busy slot makes room for the queue.
    if (host->busy.removeOne(reply))
        serveWaiting(*host);
}

void ConnectionPool::keep(HttpReply *reply, QAbstractSocket *socket, qint64 keepAliveMs)
{
    Host *host = hostOf(reply);
    // A reply the pool does not hold as busy cannot hand a socket back, so the socket is closed
    // instead.
    if (!host || !host->busy.removeOne(reply)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->disconnect(reply);
    // The pool now owns the socket and deletes it itself.
    socket->setParent(this);
    Idle idle;
    idle.socket = socket;
    idle.sinceMs = Scheduler::instance().nowMs();
    idle.keepAliveMs = keepAliveMs;
    idle.scheduler = &Scheduler::instance();
    // An announced 5000 keeps it 5000 ms, while -1 or 120000 keeps it kMaxIdleMs, 60000 ms.
    const qint64 keepFor = keepAliveMs >= 0 ? qMin(keepAliveMs, kMaxIdleMs) : kMaxIdleMs;
    // The task finds the socket by pointer, since its index moves as others are taken. It zeroes
    // expiry before closeIdle, so that cancelExpiry does not cancel the very task that is running.
    idle.expiry = Scheduler::instance().schedule(keepFor, socket, [this, socket] {
        for (const auto &each : m_hosts) {
            for (qsizetype i = 0; i < each->idle.size(); ++i) {
                if (each->idle[i].socket == socket) {
                    each->idle[i].expiry = 0;
                    closeIdle(*each, i);
                    return;
                }
            }
        }
    });
    host->idle.append(idle);
    watchIdle(socket);
    // A waiter may take this socket at once.
    serveWaiting(*host);
}

void ConnectionPool::watchIdle(QAbstractSocket *socket)
{
    // Nothing is asked of an idle connection: anything that comes on it is
    // its end.
    connect(socket, &QAbstractSocket::disconnected, this,
            [this, socket] { closedWhileIdle(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket] { closedWhileIdle(socket); });
    connect(socket, &QIODevice::readyRead, this, [this, socket] { closedWhileIdle(socket); });
}

void ConnectionPool::closedWhileIdle(QAbstractSocket *socket)
{
    const qint64 now = Scheduler::instance().nowMs();
    for (const auto &host : m_hosts) {
        for (qsizetype i = 0; i < host->idle.size(); ++i) {
            if (host->idle[i].socket != socket)
                continue;
            const qint64 idleMs = now - host->idle[i].sinceMs;
            // Keeps the shortest idle time after which the host closed one: closes after 15000 and
            // then 12000 leave 12000.
            host->seenCloseMs = host->seenCloseMs < 0 ? idleMs : qMin(host->seenCloseMs, idleMs);
            closeIdle(*host, i);
            serveWaiting(*host);
            return;
        }
    }
}

void ConnectionPool::closeIdle(Host &host, qsizetype at)
{
    const Idle idle = host.idle.takeAt(at);
    cancelExpiry(idle);
    // The pool is disconnected before the abort, so the abort's own signals do not re-enter
    // closedWhileIdle. deleteLater covers a call from within the socket's own signal.
    idle.socket->disconnect(this);
    idle.socket->abort();
    idle.socket->deleteLater();
}

void ConnectionPool::cancelExpiry(const Idle &idle)
{
    // A zero expiry means no task. A task from another scheduler is left alone.
    if (idle.expiry && idle.scheduler == &Scheduler::instance())
        idle.scheduler->cancel(idle.expiry);
}

std::shared_ptr<qint64> ConnectionPool::traffic(const Origin &origin)
{
    // Creates the host record if the origin is new.
    return host(origin).traffic;
}

int ConnectionPool::idleCount(const Origin &origin) const
{
    // Unlike `host`, this lookup creates no record, and an unknown origin counts 0.
    for (const auto &host : m_hosts) {
        if (host->origin == origin)
            return int(host->idle.size());
    }
    return 0;
}

} // namespace platform
