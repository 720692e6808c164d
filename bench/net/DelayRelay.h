#pragma once

#include <QElapsedTimer>
#include <QTcpServer>

#include <atomic>

// Test equipment for the round-trip benchmarks: a TCP relay on 127.0.0.1
// standing for a slow network. It forwards every connection it accepts to a
// target port on 127.0.0.1 and hands on every piece it reads, each way, a
// fixed delay after it came, in the order it came; a close goes on the same
// way. A new connection carries nothing for its first round trip, as TCP's
// handshake would hold it. It runs in real time on the thread it lives in:
// give it a thread of its own, so that the client's work never holds a
// delivery up.
class DelayRelay : public QTcpServer
{
    Q_OBJECT

public:
    DelayRelay(quint16 targetPort, int delayMs);
    // Listens on 127.0.0.1, on a free port (serverPort()).
    bool start();
    // How many connections it has accepted so far; read from any thread.
    int acceptedConnections() const { return m_accepted.load(); }

protected:
    void incomingConnection(qintptr handle) override;

private:
    quint16 m_targetPort;
    int m_delayMs;
    QElapsedTimer m_clock;
    std::atomic<int> m_accepted = 0;
};
