#pragma once

#include <QStringList>
#include <QtGlobal>

#include <ctime>

class QThread;

// What the process and its threads spent, read from the kernel (Linux), for
// tests that bound a cost and for benchmarks that report one.
namespace testsupport {

// The most memory the process has held since it started or since the last
// resetPeakMemory(), in bytes; -1 when the kernel does not tell.
qint64 peakMemoryBytes();
// The memory the process holds now, in bytes; -1 when the kernel does not tell.
qint64 residentMemoryBytes();
// Starts the peak again from what the process holds now; false when the
// kernel does not allow it.
bool resetPeakMemory();
// True in a build with the address sanitizer: it holds freed blocks in
// quarantine and pads every allocation, so the process's memory is not the
// code's. GCC says so by a macro, clang (before 17) only by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif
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

// Runs `program` as a benchmark's probe, in a home of its own (no settings
// nor cached pictures of an earlier run) and offscreen unless the caller's
// environment names a platform, and returns the words it printed; empty
// when it failed or took longer than `limitMs`. Its errors go to ours.
QStringList runProbe(const QString &program, const QStringList &arguments, int limitMs);

} // namespace testsupport
