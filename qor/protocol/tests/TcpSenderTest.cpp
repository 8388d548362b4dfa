/*
 * Tests the TCP Sender against socat, which listens on a free loopback port, forks for each
 * connection and appends what each connection brings to one file in a temporary directory. Each
 * Send opens its own connection and calls its callback with an empty string on success or an error
 * text otherwise. The tests chain sends from inside callbacks, destroy a sender while its send is
 * pending and check that refused sends are reported. Received polls the file's size, because
 * socat's child processes write on their own schedule.
 */
#include "qor/protocol/network/tcp/Sender.h"

#include "ProcessPeer.h"
#include "UdpPeer.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <thread>

namespace qor::protocol::network::tcp {
namespace {

using qor::protocol::testing::MakeBuffer;
using qor::protocol::testing::RunFor;

// socat accepts any number of connections and appends what each brings to
// one file.
class TcpSender : public testing_support::TempDirTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, since the socat command line uses Dir().
        TempDirTest::SetUp();
        port_ = qor::protocol::testing::FreeTcpPort();
        socat_ = std::make_unique<qor::protocol::testing::ProcessPeer>(
            "/usr/bin/socat",
            std::vector<std::string>{"-u", "TCP4-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork",
                                     "OPEN:" + (Dir() / "received").string() + ",creat,append"});
        // The tests connect right away, so the port must already accept. On failure, socat's
        // output goes into the message.
        ASSERT_TRUE(qor::protocol::testing::WaitForPort(port_)) << socat_->Output();
    }

    // What socat has written once it holds `size` bytes, or after 5 s.
    std::string Received(std::size_t size)
    {
        auto const held = [&]() -> std::uintmax_t {
            std::error_code missing; // socat makes the file with the first connection
            auto const bytes = std::filesystem::file_size(Dir() / "received", missing);
            return missing ? 0 : bytes;
        };
        // This makes 250 polls of 20 ms each, so it waits 5 s at most.
        for (int i = 0; i < 250 && held() < size; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ReadFile("received");
    }

    unsigned short port_ = 0;
    std::unique_ptr<qor::protocol::testing::ProcessPeer> socat_;
};

TEST_F(TcpSender, DeliversEachBufferOnItsOwnConnection)
{
    boost::asio::io_context context;
    std::vector<std::string> outcomes;
    Sender sender("127.0.0.1", port_, context);
    sender.Send(MakeBuffer("first;"), [&](std::string const& error) {
        outcomes.push_back(error);
        sender.Send(MakeBuffer(""), [&](std::string const& second) {
            outcomes.push_back(second);
            sender.Send(MakeBuffer("third"), [&](std::string const& third) { outcomes.push_back(third); });
        });
    });
    RunFor(context);
    // The empty buffer's send also reports success, yet it adds no bytes. That is why 11 bytes, 6
    // plus 5, are expected.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"", "", ""}));
    // Each connection has its own socat process, so their order in the file is open.
    auto const received = Received(11);
    EXPECT_TRUE(received == "first;third" || received == "thirdfirst;") << received;
}

TEST_F(TcpSender, NextSendFromInsideTheCallback)
{
    boost::asio::io_context context;
    std::vector<std::string> outcomes;
    Sender sender("127.0.0.1", port_, context);
    // The callback goes on after starting the next send; what it holds must
    // still be there.
    sender.Send(MakeBuffer("one;"), [&, label = std::string(64, 'a')](std::string const& error) {
        sender.Send(MakeBuffer("two"), [&](std::string const& second) { outcomes.push_back("two" + second); });
        outcomes.push_back(label.substr(0, 3) + error);
    });
    RunFor(context);
    // "aaa" comes first because the second send completes only after the first callback has
    // returned. Seven bytes are expected, 4 plus 3.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"aaa", "two"}));
    auto const received = Received(7);
    EXPECT_TRUE(received == "one;two" || received == "twoone;") << received;
}

TEST_F(TcpSender, DestroyedSenderStillCompletes)
{
    boost::asio::io_context context;
    std::vector<std::string> outcomes;
    {
        // A host name is accepted here, and the send still completes after the Sender's scope
        // ends.
        Sender sender("localhost", port_, context);
        sender.Send(MakeBuffer("kept"), [&](std::string const& error) { outcomes.push_back(error); });
    }
    RunFor(context);
    EXPECT_EQ(outcomes, (std::vector<std::string>{""}));
    EXPECT_EQ(Received(4), "kept");
}

TEST(TcpSenderFailure, EveryFailedSendGetsItsCallback)
{
    boost::asio::io_context context;
    std::vector<std::string> outcomes;
    // Nothing listens on this free port, so each send is refused. Running the context inside the
    // loop shows that a second send after a failure still gets its own callback.
    Sender sender("127.0.0.1", qor::protocol::testing::FreeTcpPort(), context);
    for (int i = 0; i < 2; ++i) {
        sender.Send(MakeBuffer("lost"), [&](std::string const& error) { outcomes.push_back(error); });
        RunFor(context);
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"Connection refused", "Connection refused"}));
}

} // namespace
} // namespace qor::protocol::network::tcp
