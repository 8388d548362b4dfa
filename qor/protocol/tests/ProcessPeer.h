// A real peer program run in the background for the length of a test, and
// the waits that tell when it listens.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qor::protocol::testing {

class ProcessPeer {
public:
    // Starts `program` with `arguments` in `directory` (the current one when
    // empty), its output in files there; throws std::system_error when it
    // cannot be started.
    ProcessPeer(std::string const& program, std::vector<std::string> const& arguments,
                std::string const& directory = {});
    ProcessPeer(ProcessPeer const&) = delete;
    ProcessPeer& operator=(ProcessPeer const&) = delete;
    // Ends the program (SIGTERM, then SIGKILL) and waits for it.
    ~ProcessPeer();

    // What it wrote to its standard streams so far.
    std::string Output() const;
    // Whether it has not ended yet (it is reaped only by the destructor).
    bool Running() const;

private:
    int pid_ = -1;
    std::string scratch_;
};

// The port of a peer that prints "listening <port>" once it listens; 0
// when it has not within 5 s, or ended without.
unsigned short ListeningPort(ProcessPeer const& peer);

// A TCP port on 127.0.0.1 that was free a moment ago.
unsigned short FreeTcpPort();

// Waits until 127.0.0.1:port accepts connections; false after `limit`.
bool WaitForPort(unsigned short port, std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace qor::protocol::testing
