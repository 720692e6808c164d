#pragma once

#include "Scheduler.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

class QSslSocket;

namespace platform {

// Opens one connection to a host whose addresses may not all answer (a
// dual-stack host on a network whose IPv6 is broken): the addresses are
// tried in turn, IPv6 and IPv4 taking turns, a new attempt starting
// kAttemptDelayMs after the one before unless that one has connected, or at
// once when it fails. The first attempt to connect wins and every other is
// aborted. For TLS only the winner shakes hands, verifying the certificate
// against the host name, not the address it reached.
//
// The caller starts a connector once and waits for connected() or failed():
// exactly one of them follows, from the event loop with nothing of the
// connector's under way, so its slot may delete the connector. There is no
// overall time limit here: the caller keeps its own and calls cancel() (or
// deletes the connector) when it runs out. Each attempt on its own ends
// after Qt's 30 s connect time-out.
class HostConnector : public QObject
{
    Q_OBJECT

public:
    // Scheduler time between the start of one attempt and the next.
    static constexpr qint64 kAttemptDelayMs = 250;

    explicit HostConnector(QObject *parent = nullptr);
    ~HostConnector() override;

    // Plain TCP.
    void connectToHost(const QString &host, quint16 port);
    // TLS on top: the winner carries `configuration` and verifies the
    // peer's certificate against `peerVerifyName` (the host when empty).
    void connectToHostEncrypted(const QString &host, quint16 port,
                                const QSslConfiguration &configuration,
                                const QString &peerVerifyName = QString());
    // Stops the look-up and every attempt, the winner's handshake included;
    // no signal follows and no socket is left.
    void cancel();

    // The order in which `addresses` are tried: IPv6 first, then the
    // families taking turns, each keeping its own order.
    static QList<QHostAddress> attemptOrder(const QList<QHostAddress> &addresses);

    // Tests only: `host` resolves to `addresses`, in that order, without
    // asking the system (an empty list: the name is unknown).
    static void setTestAddresses(const QString &host, const QList<QHostAddress> &addresses);
    static void clearTestAddresses();

signals:
    // The connection is ready for a request: TCP connected, or with TLS the
    // handshake done (encrypted). The socket, a QSslSocket for TLS, is the
    // receiver's now: it has no parent and nothing of the connector's is
    // connected to it.
    void connected(QAbstractSocket *socket);
    // TLS only: the winner's handshake met `errors`. A slot connected
    // directly may call socket->ignoreSslErrors() to go on; otherwise the
    // handshake fails and failed() follows. It comes from inside the
    // handshake: its slot must not delete the connector.
    void sslErrors(QSslSocket *socket, const QList<QSslError> &errors);
    // No connection: the name did not resolve, every address failed (the
    // last attempt's error is given), or the winner's handshake failed.
    void failed(QAbstractSocket::SocketError error, const QString &text);

private:
    enum class Stage { Idle, Resolving, Racing, Handshake, Reporting, Done };

    void start(const QString &host, quint16 port);
    void resolved(const QList<QHostAddress> &addresses, const QString &errorText);
    void startNextAttempt();
    void attemptConnected(QAbstractSocket *socket);
    void attemptFailed(QAbstractSocket *socket);
    void handOver(QAbstractSocket *socket);
    void fail(QAbstractSocket::SocketError error, const QString &text);
    void stopStepTimer();
    void drop(QAbstractSocket *socket);
    void dropAll();

    Stage m_stage = Stage::Idle;
    quint16 m_port = 0;
    bool m_tls = false;
    QSslConfiguration m_tlsConfiguration;
    QString m_peerVerifyName;

    int m_lookupId = -1;
    QList<QHostAddress> m_addresses;
    qsizetype m_nextAddress = 0;
    QList<QAbstractSocket *> m_attempts;
    QAbstractSocket *m_winner = nullptr;

    QAbstractSocket::SocketError m_error = QAbstractSocket::UnknownSocketError;
    QString m_errorText;

    Scheduler *m_stepScheduler = nullptr;
    Scheduler::TaskId m_stepTask = 0;
};

} // namespace platform
