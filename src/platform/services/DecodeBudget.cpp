/*
 * Caps the bytes that decodes hold at once. run starts work with a Share of the bytes, or queues
 * it. A Share's shrink or end gives bytes back, and giveBack starts queued work, in order, on its
 * own pool. The budget must be owned by a shared_ptr.
 */
#include "DecodeBudget.h"

#include <QMutexLocker>
#include <QThreadPool>

#include <utility>
#include <vector>

namespace platform {

DecodeBudget::Share::Share(std::shared_ptr<DecodeBudget> budget, qint64 bytes)
    : m_budget(std::move(budget)), m_bytes(bytes)
{}

DecodeBudget::Share::~Share()
{
    m_budget->giveBack(m_bytes);
}

void DecodeBudget::Share::shrink(qint64 bytes)
{
    if (bytes >= m_bytes)
        return;
    m_budget->giveBack(m_bytes - bytes);
    m_bytes = bytes;
}

void DecodeBudget::run(qint64 bytes, QThreadPool *pool, Work work)
{
    {
        const QMutexLocker lock(&m_mutex);
        // Anyone waiting makes a newcomer wait too, which keeps the order.
        if (!m_waiting.empty() || !fits(bytes)) {
            m_waiting.push_back({bytes, pool, std::move(work)});
            return;
        }
        m_inUse += bytes;
    }
    work(std::make_shared<Share>(shared_from_this(), bytes));
}

void DecodeBudget::close()
{
    // Declared before the lock, the dropped work is destroyed after the mutex is released.
    std::deque<Waiting> dropped;
    const QMutexLocker lock(&m_mutex);
    dropped.swap(m_waiting);
}

bool DecodeBudget::fits(qint64 bytes) const
{
    // With nothing in use any size fits: at a limit of 100, a request for 150 bytes runs alone.
    return m_inUse == 0 || m_inUse + bytes <= m_limit;
}

void DecodeBudget::giveBack(qint64 bytes)
{
    if (bytes <= 0)
        return;
    std::vector<Waiting> starting;
    {
        const QMutexLocker lock(&m_mutex);
        m_inUse -= bytes;
        while (!m_waiting.empty() && fits(m_waiting.front().bytes)) {
            m_inUse += m_waiting.front().bytes;
            starting.push_back(std::move(m_waiting.front()));
            m_waiting.pop_front();
        }
    }
    for (Waiting &waiting : starting)
        waiting.pool->start(
            [work = std::move(waiting.work),
             share = std::make_shared<Share>(shared_from_this(), waiting.bytes)] { work(share); });
}

} // namespace platform
