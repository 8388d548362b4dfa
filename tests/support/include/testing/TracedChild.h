// Runs code in a child process that this process traces, and stops it at
// chosen calls that rename or link files: the call fails without running
// (as on a disk that went bad or was remounted read-only), the child is
// killed as it enters it (a kill, a power cut), or the parent runs some code
// of its own while the child waits there. No root and no tool is needed.
//
// x86-64 Linux only: elsewhere kTracedChild is false and RunTraced throws.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

#if defined(__x86_64__) && defined(__linux__)
inline constexpr bool kTracedChild = true;
#else
inline constexpr bool kTracedChild = false;
#endif

// A call of the rename family (rename, renameat, renameat2) or of the link
// family (link, linkat), with its two paths as the child passed them.
struct PathCall {
    enum class Kind { Rename, Link };
    Kind kind = Kind::Rename;
    std::string from;
    std::string to;
    unsigned long flags = 0; // renameat2's or linkat's
};

struct Fault {
    std::function<bool(PathCall const&)> matches;
    // What a matching call meets: with `whileHeld`, the parent runs it while
    // the child waits at the call's entry, and then the call runs; else
    // with an `error` the call fails with it without running; else the
    // child is killed as it enters the call.
    std::function<void()> whileHeld;
    int error = 0;
    // How many matching calls meet it; faults are tried in order.
    int times = 1;
};

using CallFilter = std::function<bool(PathCall const&)>;

inline Fault KillAt(CallFilter matches)
{
    return Fault{std::move(matches), {}, 0, 1};
}

inline Fault FailAt(CallFilter matches, int error, int times = 1)
{
    return Fault{std::move(matches), {}, error, times};
}

inline Fault HoldAt(CallFilter matches, std::function<void()> whileHeld)
{
    return Fault{std::move(matches), std::move(whileHeld), 0, 1};
}

struct TracedRun {
    // What the body returned ("exception: <what>" for what it threw); none
    // when the child was killed or the time limit ran out.
    std::optional<std::string> result;
    // The matching calls met, over all faults.
    int met = 0;
    bool timedOut = false;
};

// Runs `body` in a forked child traced by the calling thread, which must
// not trace anything else meanwhile. Only the child's first thread is
// traced. The body's text should be short: it comes back through a pipe
// that is read once the child has ended.
TracedRun RunTraced(std::function<std::string()> const& body, std::vector<Fault> faults,
                    std::chrono::milliseconds limit);

} // namespace testing_support
