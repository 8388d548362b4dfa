// Counts for benchmarks of message paths: heap allocations and system calls
// of the whole process (every thread, the benchmark's own server included),
// read before and after a measured stretch.
//
// Allocations are counted by replacing the global operator new in the
// benchmark binary (BenchCounters.cpp). System calls are counted by a
// kernel tracepoint counter, opened before main, that follows every thread
// started after it; where the kernel refuses one (no tracefs, no
// permission), Syscalls() stays empty and the benchmark reports -1.
#pragma once

#include <cstdint>
#include <optional>

namespace bench_counters {

// Opens the system call counter (done before main; once only).
void StartCounting();

std::uint64_t Allocations();
std::optional<std::uint64_t> Syscalls();

struct Snapshot {
    std::uint64_t allocations = 0;
    std::optional<std::uint64_t> syscalls;
};

inline Snapshot Take() { return {Allocations(), Syscalls()}; }

// Per-message figures between two snapshots.
struct PerMessage {
    double allocations = 0;
    double syscalls = -1;
};

inline PerMessage Between(Snapshot const& before, Snapshot const& after, std::uint64_t messages)
{
    PerMessage result;
    if (messages == 0) {
        return result;
    }
    result.allocations = static_cast<double>(after.allocations - before.allocations) / static_cast<double>(messages);
    if (before.syscalls && after.syscalls) {
        result.syscalls = static_cast<double>(*after.syscalls - *before.syscalls) / static_cast<double>(messages);
    }
    return result;
}

} // namespace bench_counters
