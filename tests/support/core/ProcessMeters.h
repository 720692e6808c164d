#pragma once

#include <QtGlobal>

#include <ctime>

class QThread;

// What the process and its threads spent, read from the kernel (Linux), for
// tests that bound a cost and for benchmarks that report one.
namespace testsupport {

// The most memory the process has held since it started or since the last
// resetPeakMemory(), in bytes; -1 when the kernel does not tell.
qint64 peakMemoryBytes();
// Starts the peak again from what the process holds now; false when the
// kernel does not allow it.
bool resetPeakMemory();
// The processor time of the calling thread alone, in nanoseconds: unlike a
// clock on the wall, it leaves out the time other programs held the processor.
qint64 threadCpuNs();

// The processor time of another thread, read from any thread.
class ThreadCpuMeter
{
public:
    // Asks `thread` for its clock: the thread must run an event loop.
    explicit ThreadCpuMeter(QThread *thread);
    // In nanoseconds, as threadCpuNs(); -1 when the thread's clock was not had.
    qint64 ns() const;

private:
    clockid_t m_clock{};
    bool m_valid = false;
};

} // namespace testsupport
