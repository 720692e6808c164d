/*
 * Resolves a host name and races connections to its addresses, handing the first socket that
 * connects (and, for TLS, finishes its handshake) to the caller. start gets the addresses from an
 * IP literal, the test table or a QHostInfo look-up, and resolved orders them with attemptOrder.
 * startNextAttempt then opens one socket at a time, scheduling the next through Scheduler.
 * attemptConnected takes the winner and drops the rest, while attemptFailed moves on to the next
 * address or fails. m_stage gates every callback, so late signals from dropped sockets or a
 * finished look-up do nothing, and handOver and fail report through queued calls that end in Done.
 */
#include "HostConnector.h"

#include <QHash>
#include <QHostInfo>
#include <QSslSocket>
#include <QTcpSocket>

#include <utility>

namespace platform {

namespace {

// One table for the whole process, keyed by lower-cased host name and shared by every connector;
// being a function-local static, it is built on first use.
QHash<QString, QList<QHostAddress>> &hostConnectorTestAddresses()
{
    static QHash<QString, QList<QHostAddress>> addresses;
    return addresses;
}

} // namespace

HostConnector::HostConnector(QObject *parent) : QObject(parent)
{}

HostConnector::~HostConnector()
{
    // Ends a running look-up and aborts every attempt and any winner still held, so nothing of the
    // connector's is left connecting once it is gone.
    cancel();
}

void HostConnector::connectToHost(const QString &host, quint16 port)
{
    m_tls = false;
    start(host, port);
}

void HostConnector::connectToHostEncrypted(const QString &host, quint16 port,
                                           const QSslConfiguration &configuration,
                                           const QString &peerVerifyName)
{
    m_tls = true;
    m_tlsConfiguration = configuration;
    // An empty name falls back to the host as given to this call, so the certificate is checked
    // against that name and never against the address reached.
    m_peerVerifyName = peerVerifyName.isEmpty() ? host : peerVerifyName;
    start(host, port);
}

void HostConnector::cancel()
{
    // m_lookupId is -1 whenever no look-up is pending; the look-up callback resets it itself, so a
    // finished look-up is never aborted.
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = -1;
    dropAll();
    // Done stops everything that follows: start runs only from Idle, and every callback and queued
    // report checks for another stage.
    m_stage = Stage::Done;
}

// Each address that is not IPv6 goes to the v4 list. Example: [4a, 4b, 6a] gives v6=[6a] and
// v4=[4a, 4b]; the loop takes 6a and 4a at i=0, then 4b at i=1, giving [6a, 4a, 4b].
QList<QHostAddress> HostConnector::attemptOrder(const QList<QHostAddress> &addresses)
{
    QList<QHostAddress> v6;
    QList<QHostAddress> v4;
    for (const QHostAddress &address : addresses)
        (address.protocol() == QAbstractSocket::IPv6Protocol ? v6 : v4).append(address);
    QList<QHostAddress> order;
    order.reserve(addresses.size());
    for (qsizetype i = 0; i < qMax(v6.size(), v4.size()); ++i) {
        if (i < v6.size())
            order.append(v6[i]);
        if (i < v4.size())
            order.append(v4[i]);
    }
    return order;
}

void HostConnector::setTestAddresses(const QString &host, const QList<QHostAddress> &addresses)
{
    // The name is lower-cased to match the look-up in start; a second call for the same name
    // replaces its list.
    hostConnectorTestAddresses().insert(host.toLower(), addresses);
}

void HostConnector::clearTestAddresses()
{
    hostConnectorTestAddresses().clear();
}

void HostConnector::start(const QString &host, quint16 port)
{
    // Only the first start of a connector goes on; later calls return here.
    if (m_stage != Stage::Idle)
        return;
    m_port = port;
    m_stage = Stage::Resolving;
    QList<QHostAddress> known;
    const QHostAddress literal(host);
    if (!literal.isNull())
        known = {literal};
    else if (const auto it = hostConnectorTestAddresses().constFind(host.toLower());
             it != hostConnectorTestAddresses().constEnd())
        known = *it;
    else {
        // The id lets cancel abort the look-up. The callback clears it first, and an error text is
        // passed only when the look-up reports an error.
        m_lookupId = QHostInfo::lookupHost(host, this, [this](const QHostInfo &info) {
            m_lookupId = -1;
            resolved(info.addresses(),
                     info.error() == QHostInfo::NoError ? QString() : info.errorString());
        });
        return;
    }
    // Even an answer known at once comes from the event loop, as a look-up's
    // does: the caller hears nothing from inside its own call.
    QMetaObject::invokeMethod(
        this, [this, known] { resolved(known, QString()); }, Qt::QueuedConnection);
}

void HostConnector::resolved(const QList<QHostAddress> &addresses, const QString &errorText)
{
    // A result that arrives after cancel, or after the race has begun, is ignored.
    if (m_stage != Stage::Resolving)
        return;
    if (addresses.isEmpty()) {
        fail(QAbstractSocket::HostNotFoundError,
             errorText.isEmpty() ? QAbstractSocket::tr("Host not found") : errorText);
        return;
    }
    // The race starts over the ordered list from its first entry.
    m_addresses = attemptOrder(addresses);
    m_nextAddress = 0;
    m_stage = Stage::Racing;
    startNextAttempt();
}

void HostConnector::startNextAttempt()
{
    // Every new attempt first clears any pending step, whether the timer or a failure started it,
    // so at most one step task is pending.
    stopStepTimer();
    if (m_stage != Stage::Racing || m_nextAddress >= m_addresses.size())
        return;
    // m_nextAddress counts the attempts started, so it also tells whether another address remains.
    const QHostAddress address = m_addresses[m_nextAddress++];
    QAbstractSocket *socket = nullptr;
    // Every socket is a child of the connector until handOver clears its parent.
    if (m_tls) {
        auto *tls = new QSslSocket(this);
        tls->setSslConfiguration(m_tlsConfiguration);
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
    }
    m_attempts.append(socket);
    // Each lambda captures its own socket, so the handlers know which attempt spoke.
    connect(socket, &QAbstractSocket::connected, this,
            [this, socket] { attemptConnected(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket] { attemptFailed(socket); });
    // Set before the attempt starts: it may fail inside connectToHost, and
    // the attempt that follows then sets its own step.
    if (m_nextAddress < m_addresses.size()) {
        // The scheduler is recorded so stopStepTimer cancels the task only on the scheduler that
        // issued it.
        m_stepScheduler = &Scheduler::instance();
        m_stepTask = m_stepScheduler->schedule(kAttemptDelayMs, this, [this] {
            // The id is cleared before the next attempt, so that attempt's stopStepTimer does not
            // cancel a task that has already run.
            m_stepTask = 0;
            startNextAttempt();
        });
    }
    socket->connectToHost(address, m_port);
}

void HostConnector::attemptConnected(QAbstractSocket *socket)
{
    // Only the first connection of the race counts.
    if (m_stage != Stage::Racing)
        return;
    // The winner is taken out of the list first, so dropAll aborts only the losers.
    m_attempts.removeOne(socket);
    dropAll();
    // The racing handlers are removed, so the winner's later errors no longer reach attemptFailed.
    socket->disconnect(this);
    if (!m_tls) {
        handOver(socket);
        return;
    }
    // The handshake starts only now, on the winner alone, and checks the
    // certificate against the host's name, since the socket itself only
    // knows the address it reached.
    auto *tls = static_cast<QSslSocket *>(socket);
    m_stage = Stage::Handshake;
    // The winner is held in m_winner so that cancel, or fail through dropAll, aborts it while it
    // shakes hands.
    m_winner = tls;
    connect(tls, &QSslSocket::encrypted, this, [this, tls] {
        if (m_stage == Stage::Handshake && m_winner == tls)
            handOver(tls);
    });
    connect(tls, &QSslSocket::sslErrors, this, [this, tls](const QList<QSslError> &errors) {
        if (m_stage == Stage::Handshake && m_winner == tls)
            emit sslErrors(tls, errors);
    });
    connect(tls, &QAbstractSocket::errorOccurred, this, [this, tls] {
        if (m_stage == Stage::Handshake && m_winner == tls)
            fail(tls->error(), tls->errorString());
    });
    tls->setPeerVerifyName(m_peerVerifyName);
    tls->startClientEncryption();
}

void HostConnector::attemptFailed(QAbstractSocket *socket)
{
    // A socket no longer in the list was already dropped or has won, so its error is not an
    // attempt's failure.
    if (m_stage != Stage::Racing || !m_attempts.removeOne(socket))
        return;
    // Kept so that failed() reports the last attempt to fail.
    m_error = socket->error();
    m_errorText = socket->errorString();
    drop(socket);
    // A failure starts the next address at once instead of waiting for the step. With none left,
    // the connector waits for the attempts still running, and the last of them reports.
    if (m_nextAddress < m_addresses.size())
        startNextAttempt();
    else if (m_attempts.isEmpty())
        fail(m_error, m_errorText);
}

void HostConnector::handOver(QAbstractSocket *socket)
{
    // Removes the handshake handlers, so no slot of the connector's stays connected to the socket.
    socket->disconnect(this);
    m_winner = socket;
    // Reporting shuts out every other path. A cancel before the queued call runs sets Done and
    // drops m_winner, so the call then returns without a signal.
    m_stage = Stage::Reporting;
    // Told from the event loop, with no socket's signal under way, so that a
    // slot may delete the connector.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_stage != Stage::Reporting || !m_winner)
                return;
            QAbstractSocket *socket = m_winner;
            m_winner = nullptr;
            m_stage = Stage::Done;
            // With no parent, the socket survives the connector being deleted from the connected()
            // slot.
            socket->setParent(nullptr);
            emit connected(socket);
        },
        Qt::QueuedConnection);
}

void HostConnector::fail(QAbstractSocket::SocketError error, const QString &text)
{
    // dropAll also drops a winner whose handshake failed, since m_winner is set then.
    dropAll();
    m_stage = Stage::Reporting;
    QMetaObject::invokeMethod(
        this,
        [this, error, text] {
            // A cancel between queueing and running leaves the stage at Done, so no signal
            // follows.
            if (m_stage != Stage::Reporting)
                return;
            m_stage = Stage::Done;
            emit failed(error, text);
        },
        Qt::QueuedConnection);
}

void HostConnector::stopStepTimer()
{
    // A test may have put another scheduler in place since; its task
    // numbers are its own.
    if (m_stepTask != 0 && &Scheduler::instance() == m_stepScheduler)
        m_stepScheduler->cancel(m_stepTask);
    // The id is reset even when it was not cancelled, so a stale id never reaches a different
    // scheduler.
    m_stepTask = 0;
}

void HostConnector::drop(QAbstractSocket *socket)
{
    socket->disconnect(this);
    // abort closes the socket at once and discards anything pending.
    socket->abort();
    // Later: this may run inside one of the socket's own signals.
    socket->deleteLater();
}

void HostConnector::dropAll()
{
    stopStepTimer();
    // The list is emptied before its sockets are dropped, so m_attempts never names a socket that
    // is being dropped.
    const QList<QAbstractSocket *> attempts = std::exchange(m_attempts, {});
    for (QAbstractSocket *socket : attempts)
        drop(socket);
    if (QAbstractSocket *winner = std::exchange(m_winner, nullptr))
        drop(winner);
}

} // namespace platform
