// The outside peers of the I/O benchmarks: nginx, wrk, and Node with the ws
// package (which scripts/setup.sh installs under <build>/_deps/npm). A
// benchmark whose peer is missing or does not start ends the run with a
// failure that names the peer, instead of measuring nothing.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace qor::protocol::bench {

[[noreturn]] inline void MissingPeer(std::string const& peer, std::string const& detail)
{
    std::fflush(stdout);
    std::fprintf(stderr, "qor_protocol_io_bench: %s is missing or did not start: %s\n", peer.c_str(),
                 detail.c_str());
    std::exit(EXIT_FAILURE);
}

// Checked before a benchmark starts anything of its own, since it ends the
// program when the peer is missing.
inline void RequireOnPath(char const* program)
{
    char const* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return;
    }
    MissingPeer(program, std::string("not found in PATH (") + (path != nullptr ? path : "") + ")");
}

} // namespace qor::protocol::bench
