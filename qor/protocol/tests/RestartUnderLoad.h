// Stops and restarts an embedded server while peers on threads of their own
// connect and exchange and several threads run the server's context: from
// the test's thread, then from the server's own handler. Run it in a process
// of its own (a death test): a server that gets this wrong crashes or
// deadlocks.
#pragma once

#include "ContextThread.h"
#include "LoopbackPeer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qor::protocol::testing {

class RestartUnderLoad {
public:
    // `ping` is a request whose reply ends with `answer`; `restart` is one
    // whose handler calls the restart itself.
    RestartUnderLoad(std::string ping, std::string answer, std::string restart)
        : ping_(std::move(ping)), answer_(std::move(answer)), restart_(std::move(restart))
    {
    }

    // The port peers connect to: the restart stores the new one.
    std::atomic<unsigned short> port{0};
    // The server's accept predicate answers this.
    std::atomic<bool> accepting{true};

    // `restart` runs Stop then Listen(0) and stores the port; `stop` runs
    // Stop. Returns the number of failed checks, each told on stderr.
    int Run(ContextThread& context, std::function<void()> const& restart, std::function<void()> const& stop)
    {
        std::atomic<bool> done{false};
        std::vector<std::thread> peers;
        for (int i = 0; i < 2; ++i) {
            peers.emplace_back([&] {
                for (int n = 0; n < 100000 && !done; ++n)
                    if (Exchange(ping_, std::chrono::seconds(2)).ends_with(answer_))
                        ++answered_;
            });
        }
        for (int round = 0; round < 40 && failures_ == 0; ++round) {
            restart();
            Check(Served(), "no answer after a restart from the test's thread");
        }
        // The restart request's own connection is stopped with the others.
        for (int round = 0; round < 10 && failures_ == 0; ++round) {
            LoopbackPeer peer;
            Check(peer.Connect(port) && peer.Send(restart_, true) && peer.Closed(std::chrono::seconds(5)),
                  "the restarting handler's connection was not closed");
            Check(Served(), "no answer after a restart from a handler");
        }
        done = true;
        for (auto& peer : peers)
            peer.join();
        // A single accept loop: once the predicate says no, the accept under
        // way takes one more connection and none is started after it.
        accepting = false;
        Check(Exchange(ping_, std::chrono::seconds(2)).ends_with(answer_), "the last accept served nothing");
        LoopbackPeer late;
        Check(late.Connect(port) && late.Send(ping_, true) && late.Receive(std::chrono::milliseconds(300)).empty(),
              "a connection was accepted after the predicate said no: more than one accept loop");
        stop();
        Check(context.Released(std::chrono::seconds(2)), "run() still busy 2 s after Stop");
        return failures_;
    }

private:
    std::string Exchange(std::string const& request, std::chrono::milliseconds wait) const
    {
        LoopbackPeer peer;
        if (!peer.Connect(port) || !peer.Send(request, true))
            return {};
        return peer.Receive(wait);
    }
    // Whether a peer gets an answer after the ones counted so far (5 s at most).
    bool Served() const
    {
        auto const seen = answered_.load();
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (answered_ <= seen && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return answered_ > seen;
    }
    void Check(bool passed, char const* what)
    {
        if (passed)
            return;
        std::fprintf(stderr, "%s\n", what);
        ++failures_;
    }

    std::string ping_;
    std::string answer_;
    std::string restart_;
    std::atomic<std::size_t> answered_{0};
    int failures_ = 0;
};

} // namespace qor::protocol::testing
