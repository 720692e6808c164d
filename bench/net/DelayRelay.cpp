#include "DelayRelay.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

namespace {

// One direction of one relayed connection: what `from` sends reaches `to`
// the delay later, and nothing goes out before `openAt` (on the relay's
// clock). A piece is held back while `to` is still connecting, and dropped
// once `to` has closed, as a network would drop it.
class RelayLane : public QObject
{
    Q_OBJECT

public:
    RelayLane(QTcpSocket *from, QTcpSocket *to, int delayMs, qint64 openAt,
              const QElapsedTimer &clock, QObject *parent)
        : QObject(parent), m_from(from), m_to(to), m_delayMs(delayMs), m_openAt(openAt),
          m_clock(clock)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &RelayLane::deliver);
        connect(from, &QIODevice::readyRead, this, &RelayLane::take);
        connect(from, &QAbstractSocket::disconnected, this, &RelayLane::ended);
        connect(from, &QAbstractSocket::errorOccurred, this, [this] {
            if (m_from->state() == QAbstractSocket::UnconnectedState)
                ended();
        });
        connect(to, &QAbstractSocket::connected, this, &RelayLane::deliver);
    }
    bool finished() const { return m_finished; }

signals:
    void done();

private:
    struct Piece
    {
        qint64 due = 0;
        QByteArray bytes;
        bool close = false;
    };

    qint64 due() const { return qMax(m_clock.elapsed(), m_openAt) + m_delayMs; }
    void take()
    {
        if (m_ended || !m_from->isOpen())
            return;
        const QByteArray bytes = m_from->readAll();
        if (bytes.isEmpty())
            return;
        m_pieces.push_back({due(), bytes, false});
        schedule();
    }
    void ended()
    {
        if (m_ended)
            return;
        take();
        m_ended = true;
        m_pieces.push_back({due(), {}, true});
        schedule();
    }
    void schedule()
    {
        if (m_pieces.empty() || m_timer.isActive())
            return;
        m_timer.start(int(qMax<qint64>(0, m_pieces.front().due - m_clock.elapsed())));
    }
    void deliver()
    {
        const QAbstractSocket::SocketState state = m_to->state();
        if (state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState)
            return; // `connected` calls again
        const qint64 now = m_clock.elapsed();
        while (!m_pieces.empty() && m_pieces.front().due <= now) {
            const Piece piece = std::move(m_pieces.front());
            m_pieces.pop_front();
            const bool open = m_to->state() == QAbstractSocket::ConnectedState;
            if (!piece.close) {
                if (open)
                    m_to->write(piece.bytes);
                continue;
            }
            // Written pieces go out before the close.
            if (open)
                m_to->disconnectFromHost();
            m_finished = true;
            emit done();
            return;
        }
        schedule();
    }

    QTcpSocket *m_from;
    QTcpSocket *m_to;
    int m_delayMs;
    qint64 m_openAt;
    const QElapsedTimer &m_clock;
    QTimer m_timer;
    std::deque<Piece> m_pieces;
    bool m_ended = false;
    bool m_finished = false;
};

// The two sockets of one relayed connection and its two lanes; gone once
// both lanes have handed on their close.
class RelayConnection : public QObject
{
    Q_OBJECT

public:
    RelayConnection(qintptr handle, quint16 targetPort, int delayMs, const QElapsedTimer &clock,
                    QObject *parent)
        : QObject(parent)
    {
        auto *client = new QTcpSocket(this);
        auto *target = new QTcpSocket(this);
        if (!client->setSocketDescriptor(handle)) {
            deleteLater();
            return;
        }
        // The relay stands for a wire: what it hands on goes out at once.
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The kernel has completed the client's TCP handshake already, at
        // no cost; over the network it stands for, the client's first byte
        // could leave only once its SYN had gone there and back.
        const qint64 now = clock.elapsed();
        auto *up = new RelayLane(client, target, delayMs, now + 2 * delayMs, clock, this);
        auto *down = new RelayLane(target, client, delayMs, now, clock, this);
        for (RelayLane *lane : {up, down})
            connect(lane, &RelayLane::done, this, [this, up, down] {
                if (up->finished() && down->finished())
                    deleteLater();
            });
        connect(target, &QAbstractSocket::connected, target,
                [target] { target->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        target->connectToHost(QHostAddress::LocalHost, targetPort);
    }
};

} // namespace

DelayRelay::DelayRelay(quint16 targetPort, int delayMs)
    : m_targetPort(targetPort), m_delayMs(delayMs)
{
    m_clock.start();
}

bool DelayRelay::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

void DelayRelay::incomingConnection(qintptr handle)
{
    ++m_accepted;
    new RelayConnection(handle, m_targetPort, m_delayMs, m_clock, this);
}

#include "DelayRelay.moc"
