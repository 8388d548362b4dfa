// Runs a program in a fresh process with exactly the given environment, for
// behaviour that a library fixes once per process (variables read at load,
// caches filled on first use).
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int exit_code = -1;  // -1 when the program did not exit normally
    int term_signal = 0; // the signal that ended it, if any
    std::string out;
    std::string err;
};

// `environment` holds NAME=value entries; nothing else is inherited.
// Waits for the program and returns what it wrote to its standard streams.
ProcessResult RunProcess(std::string const& program, std::vector<std::string> const& arguments,
                         std::vector<std::string> const& environment);

} // namespace testing_support
