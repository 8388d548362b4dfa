/*
 * Replaces the global new and delete with versions that count each allocation in a relaxed atomic
 * and use malloc, aligned_alloc and free. It also opens a perf_event counter on the raw_syscalls
 * sys_enter tracepoint for this process; a static initializer calls StartCounting before main.
 * Syscalls reads the counter's running total and gives nothing when it never opened.
 */
#include "BenchCounters.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Relaxed is enough because only the total is read, never ordered against other memory.
std::atomic<std::uint64_t> allocations{0};
// File descriptor of the perf counter; negative while none is open.
int syscallCounter = -1;

void* Allocate(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for 1 byte, so a null result means only failure.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    auto const align = static_cast<std::size_t>(alignment);
    // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at 64 gives (100 + 63) / 64 * 64 = 128.
    if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align)) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

// A sanitizer brings its own allocator; there the count stays 0.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
// Every form frees with free, matching malloc and aligned_alloc above; the sized and aligned forms
// ignore their extra arguments.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
#endif

namespace bench_counters {

void StartCounting()
{
    // Returns at once if the counter is already open, so a second call does nothing.
    if (syscallCounter >= 0) {
        return;
    }
    // The tracepoint's numeric id; if tracefs is missing or unreadable, the counter stays closed.
    std::ifstream idFile("/sys/kernel/tracing/events/raw_syscalls/sys_enter/id");
    std::uint64_t id = 0;
    if (!(idFile >> id)) {
        return;
    }
    perf_event_attr attr{};
    // The kernel reads size to learn which layout of perf_event_attr it was given.
    attr.size = sizeof(attr);
    attr.type = PERF_TYPE_TRACEPOINT;
    attr.config = id;
    // Threads started from now on count into this counter too.
    attr.inherit = 1;
    attr.exclude_hv = 1;
    // pid 0 and cpu -1 count the calling process on any CPU, with no group and no flags; a refusal
    // returns -1 and leaves the counter closed.
    syscallCounter = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
}

std::uint64_t Allocations() { return allocations.load(std::memory_order_relaxed); }

std::optional<std::uint64_t> Syscalls()
{
    std::uint64_t count = 0;
    // With the default read format, a read yields one 8-byte count; a short read gives nothing.
    if (syscallCounter < 0 || ::read(syscallCounter, &count, sizeof(count)) != sizeof(count)) {
        return std::nullopt;
    }
    return count;
}

} // namespace bench_counters

namespace {

// Opened before main, so that it follows every thread the benchmarks start.
[[maybe_unused]] bool const counting = (bench_counters::StartCounting(), true);

} // namespace
