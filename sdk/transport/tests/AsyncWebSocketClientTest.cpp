/*
 * Tests drive AsyncWebSocketClient against the loopback recorder that LoopbackTest provides. They
 * cover login, each set-up failure and the exception it raises, the read callback's order and
 * thread, write order, the bounded write queue, and every way a session can close. Each test first
 * sets recorder faults if it needs any, then connects through the fixture's Connect or through
 * AsyncWebSocketClient::Create. It then checks what the recorder saw, the close reasons a
 * ClosingWatch collected, and the log records found by HasRecord. CountedMessage counts how often
 * each outgoing message is released, and Inbox gathers delivered messages together with the
 * threads they arrived on.
 */
#include <halvoran/application/core/AsyncWebSocketClient.h>

#include "LoopbackFixture.h"

#include <halvoran/application/core/IWebSocket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <gtest/gtest.h>

#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

namespace {

using namespace transport_testing;
using namespace Halvoran::Application::Core;

// An outgoing message that counts how often it was released.
class CountedMessage : public IWebSocketResponse {
public:
    // buffers_ is built from bytes_ in the initializer list. This works only because bytes_ is
    // declared before buffers_; if the fields were reordered, the buffer would point at a string
    // not yet constructed.
    CountedMessage(std::string bytes, std::shared_ptr<std::atomic<int>> released)
        : bytes_(std::move(bytes)), released_(std::move(released)), buffers_{boost::asio::buffer(bytes_)}
    {
    }
    // The counter is shared with the test and outlives both the message and the client. Tests
    // compare it with the number of messages made, to show that each one was let go exactly once.
    ~CountedMessage() override { ++*released_; }
    // The single buffer points into bytes_, so it is valid only while this message is alive.
    std::vector<boost::asio::const_buffer> const& Buffers() const override { return buffers_; }

private:
    std::string bytes_;
    std::shared_ptr<std::atomic<int>> released_;
    std::vector<boost::asio::const_buffer> buffers_;
};

// The tests use recorder, context, io, Connect and the record queries that this fixture inherits
// from LoopbackTest.
class AsyncWebSocketClientTest : public LoopbackTest {};

TEST_F(AsyncWebSocketClientTest, LoginIsAcceptedAndAnsweredInTheExpectedForm)
{
    auto client = Connect();
    EXPECT_TRUE(recorder.WaitForOpenSessions(1, 5s));
    // The pattern is a version-4 UUID: the third group starts with 4 and the fourth with 8, 9, a
    // or b.
    EXPECT_TRUE(std::regex_match(client->WebSocketSessionId(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ(client->SessionUsername(), "admin");
    auto const answers = recorder.LoginAnswers();
    ASSERT_EQ(answers.size(), 1u);
    // An HTTP Digest answer. The response is 32 hex digits, the length of an MD5 digest. The
    // cnonce is 62 base64 characters plus "==", which is 15 full quartets plus one final byte, so
    // it encodes 46 bytes.
    EXPECT_TRUE(std::regex_match(answers[0], std::regex(R"(Digest username="admin", realm="NvrLink", )"
                                                        R"(nonce="MTcwMDAwMDAwMDAwMDpub25jZQ==", algorithm="MD5", )"
                                                        R"(response="[0-9a-f]{32}", opaque="[0-9a-f]+", qop=auth, )"
                                                        R"(nc="00000001", cnonce="[A-Za-z0-9+/]{62}==")")))
        << answers[0];
    // A second connection to the same recorder must get its own session id.
    auto other = Connect();
    EXPECT_NE(other->WebSocketSessionId(), client->WebSocketSessionId());
}

TEST_F(AsyncWebSocketClientTest, EverySetUpStepFailsWithItsExceptionInTime)
{
    // Binding to port 0 picks a free port, and closing the acceptor leaves nothing listening
    // there, so connecting to closedPort is refused.
    boost::asio::io_context scratch;
    boost::asio::ip::tcp::acceptor closed(scratch, {boost::asio::ip::make_address("127.0.0.1"), 0});
    auto const closedPort = std::to_string(closed.local_endpoint().port());
    closed.close();

    struct Case {
        char const* name;
        std::string host;
        std::string port;
        std::string password;
        test_recorder::Faults faults;
        WebSocketType type;
        std::string text;
    };
    // Builds a Faults by applying a mutator to a default-constructed one. The cases that give {}
    // run with no fault.
    auto faults = [](auto change) {
        test_recorder::Faults f;
        change(f);
        return f;
    };
    std::string const port = recorder.PortText();
    // The cases walk through each set-up stage in turn: resolve, connect, upgrade, authentication,
    // and finally the set-up time-out. The "challenge too late" delay of 3000 ms is twice the 1500
    // ms passed as Create's last argument. The injection case hides an escaped quote inside realm,
    // and the two reply cases show that only the exact text "Success" is accepted.
    Case const cases[] = {
        {"unknown host", "host.invalid", port, "secret", {}, 0, "Could not resolve server"},
        {"closed port", "127.0.0.1", closedPort, "secret", {}, 0, "Could not connect to server"},
        {"upgrade refused", "127.0.0.1", port, "secret", faults([](auto& f) { f.refuseUpgrade = true; }), 0,
         "Could not complete handshake with server"},
        {"wrong password", "127.0.0.1", port, "wrong", {}, 0, "Authentication failure with server"},
        {"malformed challenge", "127.0.0.1", port, "secret",
         faults([](auto& f) { f.challengeText = "Digest realm=\"r\", qop=\"auth,auth-int\""; }), 0,
         "Authentication failure with server"},
        {"challenge injecting a field", "127.0.0.1", port, "secret",
         faults([](auto& f) { f.challengeText = "Digest realm=\"r\\\", nonce=\"x\""; }), 0,
         "Authentication failure with server"},
        {"lower-case success", "127.0.0.1", port, "secret", faults([](auto& f) { f.loginReply = "success"; }), 0,
         "Authentication failure with server"},
        {"success and a newline", "127.0.0.1", port, "secret", faults([](auto& f) { f.loginReply = "Success\n"; }),
         0, "Authentication failure with server"},
        {"no challenge", "127.0.0.1", port, "secret", faults([](auto& f) { f.noChallenge = true; }), 0,
         "Timed out setting up socket connection"},
        {"challenge too late", "127.0.0.1", port, "secret",
         faults([](auto& f) { f.challengeDelay = std::chrono::milliseconds(3000); }), 0,
         "Timed out setting up socket connection"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // SetFaults replaces the previous case's faults, so no fault carries over from one case to
        // the next.
        recorder.SetFaults(c.faults);
        auto const start = std::chrono::steady_clock::now();
        try {
            AsyncWebSocketClient::Create(context, c.host, c.port, "/WSNvrLink", "admin", c.password, "Test", c.type,
                                         5s, std::chrono::milliseconds(1500));
            ADD_FAILURE() << "connected";
        } catch (WebSocketClientConnectionException const& error) {
            EXPECT_EQ(error.what(), c.text);
        } catch (WebSocketClientAuthenticationException const& error) {
            EXPECT_EQ(error.what(), c.text);
            // The authentication exception is acceptable only for the cases that expect the
            // authentication text.
            EXPECT_EQ(c.text, "Authentication failure with server");
        }
        // Each case must fail well inside the 5 s passed to Create, including the time-out cases.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    }
}

TEST_F(AsyncWebSocketClientTest, TlsAgainstAPlainPeerFailsTheSslHandshake)
{
    try {
        // The last argument, 1, asks for TLS, and the recorder answers in plain text.
        Connect(5s, std::chrono::milliseconds(3000), "secret", 1);
        ADD_FAILURE() << "connected";
    } catch (WebSocketClientSSLException const& error) {
        // rfind at position 0 checks only the prefix, since the text after the colon varies.
        EXPECT_EQ(std::string(error.what()).rfind("Could not complete ssl handshake with server: ", 0), 0u);
    }
}

TEST_F(AsyncWebSocketClientTest, ReadCallbackSeesMessagesInOrderAndSurvivesAThrow)
{
    auto client = Connect();
    std::promise<std::vector<std::string>> received;
    auto seen = std::make_shared<std::vector<std::string>>();
    // seen is captured by shared_ptr, so the vector lives as long as the callback. The promise is
    // set only on the third message.
    client->SetOnReadCallback([&, seen](std::shared_ptr<IWebSocketSession> session, boost::beast::flat_buffer&& buffer) {
        EXPECT_EQ(session->WebSocketSessionId(), client->WebSocketSessionId());
        seen->push_back(boost::beast::buffers_to_string(buffer.data()));
        if (seen->size() == 1) {
            // The first delivery throws. The client must log the error and keep delivering, so
            // "two" and "three" still arrive.
            throw std::runtime_error("callback failed");
        }
        if (seen->size() == 3) {
            received.set_value(*seen);
        }
    });
    ASSERT_TRUE(recorder.WaitForOpenSessions(1, 5s));
    recorder.SendRaw("one");
    recorder.SendRaw("two");
    recorder.SendRaw("three");
    auto future = received.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(future.get(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(HasRecord("Error in read handler for websocket: callback failed"));
}

TEST_F(AsyncWebSocketClientTest, MessagesAreWrittenInOrderAndGracefulCloseDrainsFirst)
{
    ClosingWatch watch;
    auto released = std::make_shared<std::atomic<int>>(0);
    {
        // The client is destroyed at the end of this block, before released is checked.
        auto client = Connect();
        watch.Connect(*client);
        for (int i = 0; i < 5; ++i) {
            client->AsyncWrite(std::make_shared<CountedMessage>(test_recorder::EncodeFrame(4, 7, 0, std::to_string(i)),
                                                                released),
                               5000);
        }
        // AsyncClose is called right behind the writes. The watch seeing only "normal" and the
        // recorder getting all five frames show that the queue was drained before the close.
        client->AsyncClose();
        ASSERT_TRUE(watch.Wait(10s));
    }
    auto const frames = recorder.Frames();
    ASSERT_EQ(frames.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(frames[i].payload, std::to_string(i));
        EXPECT_TRUE(frames[i].binary);
    }
    EXPECT_EQ(watch.Reasons(), (std::vector<std::string>{"normal"}));
    EXPECT_EQ(released->load(), 5);
}

TEST_F(AsyncWebSocketClientTest, RecorderClosingOrResettingEndsWithReadClosed)
{
    // Both a close frame and a connection reset from the recorder must end the session with "Read
    // Closed".
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        ClosingWatch watch;
        auto client = Connect();
        watch.Connect(*client);
        ASSERT_TRUE(recorder.WaitForOpenSessions(1, 5s));
        if (reset) {
            recorder.ResetSessions();
        } else {
            recorder.CloseSessions();
        }
        ASSERT_TRUE(watch.Wait(10s));
        client->Close(); // returns at once: already closed
        client->Close();
        EXPECT_EQ(watch.Reasons(), (std::vector<std::string>{"Read Closed"}));
        // This waits until the recorder has dropped the session, so the next iteration's wait for
        // one open session does not count the old one.
        ASSERT_TRUE(recorder.WaitForOpenSessions(0, 5s));
    }
}

TEST_F(AsyncWebSocketClientTest, MessagesUpToSixteenMebibytesAreDelivered)
{
    ClosingWatch watch;
    // A slow machine may take several seconds over 16 MiB in 4 KiB frames:
    // the keep-alive must not end the session before the message limit does.
    auto client = Connect(60s);
    watch.Connect(*client);
    std::promise<std::size_t> size;
    client->SetOnReadCallback([&](std::shared_ptr<IWebSocketSession>, boost::beast::flat_buffer&& buffer) {
        size.set_value(buffer.size());
    });
    ASSERT_TRUE(recorder.WaitForOpenSessions(1, 5s));
    // A message of exactly kMaxReceivedMessage bytes is delivered whole.
    recorder.SendRaw(std::string(kMaxReceivedMessage, 'x'));
    EXPECT_EQ(size.get_future().get(), kMaxReceivedMessage);
    // One byte over the limit ends the session instead of being delivered.
    recorder.SendRaw(std::string(kMaxReceivedMessage + 1, 'x'));
    ASSERT_TRUE(watch.Wait(60s));
    EXPECT_EQ(watch.Reasons(), (std::vector<std::string>{"Read Closed"}));
}

TEST_F(AsyncWebSocketClientTest, KeepAlivePingsAndAnsweredPingsKeepTheSessionOpen)
{
    ClosingWatch watch;
    // A 100 ms keep-alive interval, so four pings are due well within the 10 s wait.
    auto client = Connect(100ms, 5s);
    watch.Connect(*client);
    EXPECT_TRUE(recorder.WaitForPings(4, 10s));
    // The recorder answers pings, so no close may have been reported.
    EXPECT_TRUE(watch.Reasons().empty());
}

TEST_F(AsyncWebSocketClientTest, SilentRecorderIsClosedAfterTwoIntervalsWithCloseTimeout)
{
    test_recorder::Faults faults;
    // With stopReading set, the recorder stops reading, so neither pings nor the close handshake
    // get answered.
    faults.stopReading = true;
    recorder.SetFaults(faults);
    ClosingWatch watch;
    auto client = Connect(100ms, 5s);
    watch.Connect(*client);
    ASSERT_TRUE(watch.Wait(10s));
    EXPECT_EQ(watch.Reasons(), (std::vector<std::string>{"Close Timeout"}));
    // The record shows that the 1-second async_close guard expired and cleanup went on without the
    // peer.
    EXPECT_TRUE(HasRecord("async_close did not complete within 1 second, continuing session cleanup"));
}

TEST_F(AsyncWebSocketClientTest, CloseOnASilentRecorderReturnsAfterTheGuard)
{
    test_recorder::Faults faults;
    faults.stopReading = true;
    recorder.SetFaults(faults);
    ClosingWatch watch;
    auto client = Connect(5s);
    watch.Connect(*client);
    auto const start = std::chrono::steady_clock::now();
    client->Close();
    // Close must return near the 1-second guard rather than hang on the silent peer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    ASSERT_TRUE(watch.Wait(5s));
    EXPECT_EQ(watch.Reasons(), (std::vector<std::string>{"Close Timeout"}));
    // The guard ends shutdown in time, so the shutdown time-out record must not appear.
    EXPECT_FALSE(HasRecord("Failed to shutdown AsyncWebSocketClient within timeout. Client created in Test"));
    auto released = std::make_shared<std::atomic<int>>(0);
    client->AsyncWrite(std::make_shared<CountedMessage>("late", released), 5000);
    // After close, AsyncWrite lets the message go at once instead of queueing it.
    EXPECT_EQ(released->load(), 1); // dropped without a record
}

TEST_F(AsyncWebSocketClientTest, FullWriteQueueWaitsThenDropsAndReleasesEachMessageOnce)
{
    test_recorder::Faults faults;
    faults.stopReading = true;
    recorder.SetFaults(faults);
    auto released = std::make_shared<std::atomic<int>>(0);
    std::string const dropText = "AsyncWebSocketClient dropped a packet because the remote end has disconnected or we "
                                 "are sending it too much data";
    int sent = 0;
    {
        auto client = Connect(5s, 3s);
        // Large messages fill the socket buffers, so one write stays in
        // flight and the queue fills behind it. How many fit into the
        // buffers depends on the machine; the drop record, written inside
        // the refused AsyncWrite itself, tells when the queue was full.
        std::string const big(4 * 1024 * 1024, 'm');
        std::chrono::steady_clock::duration waited{};
        std::weak_ptr<CountedMessage> last;
        // At most 64 messages of 4 MiB are sent, so the loop ends even if the drop record never
        // appears.
        while (sent < 64 && !HasRecord(dropText)) {
            auto message = std::make_shared<CountedMessage>(big, released);
            last = message;
            auto const start = std::chrono::steady_clock::now();
            // Each write may wait 200 ms for queue room. waited keeps only the duration of the
            // last call, the refused one.
            client->AsyncWrite(std::move(message), 200);
            ++sent;
            waited = std::chrono::steady_clock::now() - start;
        }
        ASSERT_TRUE(HasRecord(dropText));
        // The refused message was let go before AsyncWrite returned, after
        // the whole wait.
        EXPECT_TRUE(last.expired());
        EXPECT_GE(waited, 200ms);
        // The queue is named after the session id. Exactly one time-out record shows that only the
        // last write was refused.
        EXPECT_EQ(CountRecordsStartingWith("BoundedBlockingQueue::Enqueue - Queue 'WebSocketClientSession - " +
                                           client->WebSocketSessionId() + "' - Failed waiting to enqueue due to timeout"),
                  1u);
    }
    // Once the session has ended, every message has been let go: the one in
    // flight, the queued ones and the dropped one, none twice.
    auto const deadline = std::chrono::steady_clock::now() + 10s;
    // Messages may still be released on the client's own threads after the client object is gone,
    // so this polls for up to 10 s.
    while (released->load() < sent && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(released->load(), sent);
}

// Collects every message the read callback gets, with the thread it ran on.
class Inbox {
public:
    IWebSocketSession::ReadCallback Callback(std::chrono::milliseconds delay = {})
    {
        // The delay runs before the lock is taken, so a slow callback does not block WaitFor,
        // Messages or Threads in the test thread.
        return [this, delay](std::shared_ptr<IWebSocketSession>, boost::beast::flat_buffer&& buffer) {
            if (delay.count() > 0) {
                std::this_thread::sleep_for(delay); // a slow program callback
            }
            std::lock_guard lock(mutex_);
            messages_.push_back(boost::beast::buffers_to_string(buffer.data()));
            threads_.insert(std::this_thread::get_id());
            // Every delivery wakes WaitFor, which then checks the count again.
            changed_.notify_all();
        };
    }
    bool WaitFor(std::size_t count, std::chrono::seconds timeout)
    {
        std::unique_lock lock(mutex_);
        // The predicate form rechecks the count after spurious wakeups. It returns false if the
        // count is still short at timeout.
        return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
    }
    std::vector<std::string> Messages()
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::set<std::thread::id> Threads()
    {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> messages_;
    std::set<std::thread::id> threads_;
};

// The time field of a pushed media packet frame.
std::uint64_t PacketTime(std::string const& frame)
{
    Halvoran::WebSocketApi::MediaPacket packet;
    // Bytes 2 to 5 are a big-endian payload length. For example, 00 00 01 00 gives 256. Each char
    // is cast to uint8_t first so that bytes above 0x7F do not sign-extend. The top byte is also
    // widened to uint32_t before the shift by 24.
    auto const length = (std::uint32_t(std::uint8_t(frame[2])) << 24) | (std::uint8_t(frame[3]) << 16) |
                        (std::uint8_t(frame[4]) << 8) | std::uint8_t(frame[5]);
    // The payload starts at byte 16 of the frame.
    EXPECT_TRUE(packet.ParseFromString(frame.substr(16, length)));
    return packet.time_as_ns_from_epoch();
}

// The recorder pushes right behind the login reply, and the callback is
// installed only once all of it has left: the session has read it all by
// then and must have kept it.
TEST_F(AsyncWebSocketClientTest, PacketsPushedRightAfterLoginWaitForTheLateCallback)
{
    constexpr int kPackets = 200;
    test_recorder::Faults faults;
    faults.packetsAfterLogin = kPackets;
    recorder.SetFaults(faults);
    auto client = Connect();
    // All packets have left the recorder before the callback is installed.
    ASSERT_TRUE(recorder.WaitForFramesSent(kPackets, 10s));
    Inbox inbox;
    client->SetOnReadCallback(inbox.Callback());
    ASSERT_TRUE(inbox.WaitFor(kPackets, 10s));
    auto const messages = inbox.Messages();
    ASSERT_EQ(messages.size(), std::size_t{kPackets});
    for (int i = 0; i < kPackets; ++i) {
        // Packets must come out in the order they were pushed, their time fields counting 0, 1, 2
        // and so on.
        EXPECT_EQ(PacketTime(messages[i]), std::uint64_t(i));
    }
}

TEST_F(AsyncWebSocketClientTest, CallbacksRunInOrderOnOneThreadThatIsNotTheIoThread)
{
    auto client = Connect();
    Inbox inbox;
    client->SetOnReadCallback(inbox.Callback());
    ASSERT_TRUE(recorder.WaitForOpenSessions(1, 5s));
    constexpr int kMessages = 1000;
    for (int i = 0; i < kMessages; ++i) {
        recorder.SendRaw(std::to_string(i));
    }
    ASSERT_TRUE(inbox.WaitFor(kMessages, 10s));
    auto const messages = inbox.Messages();
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_EQ(messages[i], std::to_string(i));
    }
    auto const threads = inbox.Threads();
    // All 1000 callbacks ran on one thread. It is neither the fixture's io thread nor the test
    // thread.
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), io.get_id());
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

// The recorder's close frame right behind its last messages ends the read
// loop without it going to the socket again: those messages still reach the
// callback, ahead of the close.
TEST_F(AsyncWebSocketClientTest, MessagesRightBeforeTheRecorderClosesArriveBeforeTheClose)
{
    ClosingWatch watch;
    auto client = Connect();
    watch.Connect(*client);
    Inbox inbox;
    client->SetOnReadCallback(inbox.Callback());
    ASSERT_TRUE(recorder.WaitForOpenSessions(1, 5s));
    std::vector<std::string> sent;
    for (int i = 0; i < 5; ++i) {
        sent.push_back(std::to_string(i));
        recorder.SendRaw(sent.back());
    }
    // The close follows the last send at once, with no wait for deliveries.
    recorder.CloseSessions();
    ASSERT_TRUE(watch.Wait(10s));
    EXPECT_EQ(inbox.Messages(), sent);
    // Nothing is lost, and "Read Closed" is the only reason reported.
    EXPECT_EQ(watch.Reasons(), (std::vector<std::string>{"Read Closed"}));
}

// A callback far slower than the recorder: the session stops reading once
// its backlog passes the limit, so the recorder's writes stall behind TCP
// long before all of them have left, and still every message arrives, in
// order. 600 messages of 128 KiB are well beyond what the socket buffers of
// both ends hold.
TEST_F(AsyncWebSocketClientTest, SlowCallbackHoldsBackTheRecorderAndLosesNothing)
{
    constexpr int kMessages = 600;
    // The keep-alive is 5 s, the second duration is left at its default, and the last argument is
    // 256 KiB, the room of two 128 KiB messages.
    auto client = AsyncWebSocketClient::Create(context, "127.0.0.1", recorder.PortText(), "/WSNvrLink", "admin",
                                               "secret", "Test", 0, 5s, {}, 256 * 1024);
    Inbox inbox;
    // What the recorder has sent when the hundredth message arrives, read on
    // the callback's own thread before the inbox sees that message: a test
    // thread that wakes late would see the later deliveries' sends too.
    std::atomic<std::size_t> sentAtHundred{0};
    // delivered is a plain counter inside the mutable lambda. It relies on callbacks never running
    // at the same time, which the one-thread test checks.
    client->SetOnReadCallback([&, delivered = std::size_t{0}, deliver = inbox.Callback(2ms)](
                                  std::shared_ptr<IWebSocketSession> session, boost::beast::flat_buffer&& buffer) mutable {
        if (++delivered == 100) {
            sentAtHundred = recorder.FramesSent();
        }
        // Each delivery then sleeps 2 ms in the inbox callback, far slower than the recorder
        // sends.
        deliver(std::move(session), std::move(buffer));
    });
    ASSERT_TRUE(recorder.WaitForOpenSessions(1, 5s));
    // 75 MiB in all: twice what loopback TCP can buffer between the two
    // ends where a receive buffer grows to 32 MiB (tcp_rmem) and a send
    // buffer to 4 MiB (tcp_wmem), so that the recorder must wait for the
    // reader.
    std::string const body(128 * 1024, 'b');
    for (int i = 0; i < kMessages; ++i) {
        recorder.SendRaw(std::to_string(i) + ":" + body);
    }
    ASSERT_TRUE(inbox.WaitFor(100, 30s));
    // Fewer than 600 messages sent by the hundredth delivery shows that the recorder was held
    // back.
    EXPECT_LT(sentAtHundred.load(), std::size_t{kMessages});
    ASSERT_TRUE(inbox.WaitFor(kMessages, 60s));
    auto const messages = inbox.Messages();
    for (int i = 0; i < kMessages; ++i) {
        // Checks each message's index prefix and its full length, so no message was reordered, cut
        // short or merged.
        ASSERT_EQ(messages[i].substr(0, messages[i].find(':')), std::to_string(i));
        ASSERT_EQ(messages[i].size(), std::to_string(i).size() + 1 + body.size());
    }
}

} // namespace
