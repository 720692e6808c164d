#pragma once

#include "Scheduler.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>

#include <memory>

class QAbstractSocket;

namespace platform {

class HttpReply;

// The connections of one NetworkAccess, kept per origin (scheme, host, port
// and TLS configuration, so a client certificate travels only on the
// connections it was asked for): at most kMaxPerOrigin at once, one request
// at a time on each, further requests waiting in the order they came.
//
// A reply asks with `request`; the pool answers, now or when a connection is
// free, with HttpReply::useConnection (a kept one, ready to write) or
// HttpReply::openConnection (room for a new one, which the reply opens). A
// reply gives its connection back with `keep` when its answer was read to its
// end and the host lets it stay, or tells `withdraw` once it closed it.
//
// The trap is a change: a host may close an idle connection at the moment a
// request is written to it, and a change written then may or may not have
// been acted on, so it is never sent again. The pool keeps that rare: it
// reads what an idle socket holds before handing it out (a close or a TLS
// alert that came in while idle means it is not used), and it hands a change
// only a connection idle for less than the host keeps one, as the host
// announced (Keep-Alive: timeout) or as seen when it closed one before.
class ConnectionPool : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPerOrigin = 6;
    // However long a host would keep it.
    static constexpr qint64 kMaxIdleMs = 60 * 1000;
    // A change is kept off a connection this close to the time the host was
    // seen to close an idle one; an announced time-out is trusted to the
    // second.
    static constexpr qint64 kSeenCloseMarginMs = 3000;
    static constexpr qint64 kAnnouncedMarginMs = 1000;

    struct Origin
    {
        QString scheme;
        QString host;
        int port = -1;
        QSslConfiguration tls;
        bool operator==(const Origin &other) const;
    };

    using QObject::QObject;
    ~ConnectionPool() override;

    // `change`: the request must not go out twice. `fresh`: only a new
    // connection will do (a read sent again after a kept one closed).
    void request(HttpReply *reply, const Origin &origin, bool change, bool fresh);
    // The reply no longer wants a connection, or is done with the one it
    // opened or was given and has closed it itself.
    void withdraw(HttpReply *reply);
    // The answer was read to its end on `socket`, and the host lets the
    // connection carry another request for up to `keepAliveMs` idle (-1:
    // not said).
    void keep(HttpReply *reply, QAbstractSocket *socket, qint64 keepAliveMs);

    // Every byte received from the origin's host so far, counted by each of
    // its answers: the pace of an answer is judged by what the host brings.
    std::shared_ptr<qint64> traffic(const Origin &origin);

    // For tests: connections now kept idle for `origin`; connections
    // opened so far, for every origin.
    int idleCount(const Origin &origin) const;
    int openedCount() const { return m_opened; }

private:
    struct Idle
    {
        QAbstractSocket *socket = nullptr;
        qint64 sinceMs = 0;
        qint64 keepAliveMs = -1;
        // Task numbers are a scheduler's own, and a test may put another
        // in place meanwhile.
        Scheduler *scheduler = nullptr;
        Scheduler::TaskId expiry = 0;
    };
    struct Waiter
    {
        QPointer<HttpReply> reply;
        bool change = false;
        bool fresh = false;
    };
    struct Host
    {
        Origin origin;
        // Connections counted against the limit that a reply holds or opens.
        QList<HttpReply *> busy;
        QList<Idle> idle;
        QList<Waiter> waiting;
        // The shortest idle time after which the host was seen to close a
        // connection, or -1.
        qint64 seenCloseMs = -1;
        std::shared_ptr<qint64> traffic = std::make_shared<qint64>(0);
    };

    Host &host(const Origin &origin);
    Host *hostOf(const HttpReply *reply);
    bool serve(Host &host, const Waiter &waiter);
    void serveWaiting(Host &host);
    bool fitsChange(const Host &host, const Idle &idle, qint64 now) const;
    bool takeAlive(Idle &idle);
    void watchIdle(QAbstractSocket *socket);
    void closedWhileIdle(QAbstractSocket *socket);
    void closeIdle(Host &host, qsizetype at);
    static void cancelExpiry(const Idle &idle);

    std::vector<std::unique_ptr<Host>> m_hosts;
    bool m_serving = false;
    int m_opened = 0;
};

} // namespace platform
