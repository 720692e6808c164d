#pragma once

#include <QMutex>

#include <deque>
#include <functional>
#include <memory>

class QThreadPool;

namespace platform {

// The memory decodes may hold together. A decode starts when its share fits
// in what is left, or when nothing else holds any; otherwise it waits, in
// the order it came, without holding a worker: whoever gives a share back
// starts the waiting ones that now fit. Safe on any thread.
class DecodeBudget : public std::enable_shared_from_this<DecodeBudget>
{
public:
    // A share, given back as it goes or shrinks.
    class Share
    {
    public:
        Share(std::shared_ptr<DecodeBudget> budget, qint64 bytes);
        Share(const Share &) = delete;
        Share &operator=(const Share &) = delete;
        ~Share();
        // Keeps only `bytes` of it.
        void shrink(qint64 bytes);

    private:
        const std::shared_ptr<DecodeBudget> m_budget;
        qint64 m_bytes;
    };
    using Work = std::function<void(std::shared_ptr<Share>)>;

    explicit DecodeBudget(qint64 limit) : m_limit(limit) {}

    // Runs `work` with a share of `bytes`: here and now when it fits, else
    // later on `pool`.
    void run(qint64 bytes, QThreadPool *pool, Work work);
    // The waiting work goes: nobody will take its result.
    void close();

private:
    struct Waiting
    {
        qint64 bytes;
        QThreadPool *pool;
        Work work;
    };

    bool fits(qint64 bytes) const;
    void giveBack(qint64 bytes);

    const qint64 m_limit;
    QMutex m_mutex;
    qint64 m_inUse = 0;
    std::deque<Waiting> m_waiting;
};

} // namespace platform
