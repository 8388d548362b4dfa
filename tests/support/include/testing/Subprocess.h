// Runs a program in a fresh process with exactly the given environment, for
// behaviour that a library fixes once per process (variables read at load,
// caches filled on first use).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int exit_code = -1;  // -1 when the program did not exit normally
    int term_signal = 0; // the signal that ended it, if any
    bool timed_out = false; // killed when the time limit ran out
    std::string out;
    std::string err;
};

// `environment` holds NAME=value entries; nothing else is inherited.
// Waits for the program and returns what it wrote to its standard streams.
// With a `limit`, a program still running then is killed (SIGKILL).
ProcessResult RunProcess(std::string const& program, std::vector<std::string> const& arguments,
                         std::vector<std::string> const& environment,
                         std::chrono::milliseconds limit = std::chrono::milliseconds::zero());

// Runs `body` in a forked child of this process, for code that might never
// return: what it returns (or "exception: <what>" for what it throws), or
// nothing when it has not ended within `limit` (the child is then killed).
// The child ends with _exit, so it runs no exit handlers of the parent.
std::optional<std::string> RunInChild(std::function<std::string()> const& body, std::chrono::milliseconds limit);

// For a forked child: runs `body`, writes what it returns (or "exception:
// <what>" for what it throws) to `fd` and ends the child with _exit(0).
[[noreturn]] void ReportToParent(std::function<std::string()> const& body, int fd);

// For such a child: a write that would make a file larger than `bytes` fails
// with EFBIG ("File too large"), as on a full disk, instead of raising SIGXFSZ.
void LimitFileSize(std::uint64_t bytes);

} // namespace testing_support
