// Runs the logging probe program in a fresh process with exactly the given
// environment and collects what it wrote.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qor::logging::testing {

struct ProbeResult {
    int exit_code = -1;    // -1 when the probe did not exit normally
    int term_signal = 0;   // the signal that ended it, if any
    std::string out;
    std::string err;
};

// `environment` holds NAME=value entries; nothing else is inherited.
// Output is collected through files in `scratch`.
ProbeResult RunProbe(std::vector<std::string> const& args, std::vector<std::string> const& environment,
                     std::filesystem::path const& scratch);

} // namespace qor::logging::testing
