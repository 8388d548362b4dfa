/*
 * Tests the plain and SSL WebSocket stream wrappers and the asynchronous client built on them,
 * over loopback sockets with a server on its own thread. The client's io_context runs on a
 * separate thread, kept alive by a work guard. Teardown goes in order: join the server, release
 * the guard, stop the context, then join the io thread. Log output is captured to check what
 * failures record.
 */
#include <halvoran/application/core/WebSocketWrappers.h>

#include <halvoran/application/core/AsyncWebSocketClient.h>
#include <halvoran/application/core/ssl/CertificateStore.h>

#include "RecordingLog.h"
#include "testing/TempDirTest.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace Halvoran::Application::Core;

TEST(WebSocketWrappers, PlainAndSecureStreamsBeforeConnecting)
{
    boost::asio::io_context context;
    auto strand = boost::asio::make_strand(context);
    WebSocket plain(context);
    SecureWebSocket secure(context);
    EXPECT_FALSE(plain.IsSecure());
    EXPECT_TRUE(secure.IsSecure());
    EXPECT_FALSE(plain.IsOpen());
    EXPECT_FALSE(secure.IsOpen());
    bool called = false;
    // An SSL handshake on a plain stream throws at once rather than reporting through the handler.
    try {
        plain.AsyncSSLHandshake(strand, [&](boost::system::error_code const&) { called = true; });
        ADD_FAILURE() << "accepted";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Attempted SSL handshake on non-SSL websocket");
    }
    // poll runs anything queued, so a handler posted despite the throw would show as called.
    context.poll();
    EXPECT_FALSE(called);
}

class SecureWebSocketTest : public testing_support::TempDirTest {};

// A self-signed server certificate fails verification: the set-up reports
// the SSL failure and the log names OpenSSL's reason.
TEST_F(SecureWebSocketTest, SelfSignedServerIsRefused)
{
    auto log = std::make_shared<store_testing::RecordingLog>();
    store_testing::ScopedPlatformLog scope(log);
    // Writes a self-signed certificate and key under relative names, which the TLS context below
    // reads back.
    ASSERT_TRUE(Ssl::GenerateX509("server.crt", "server.key", 1, "test"));

    boost::asio::io_context serverContext;
    boost::asio::ssl::context tls(boost::asio::ssl::context::tls_server);
    tls.use_certificate_chain_file("server.crt");
    tls.use_private_key_file("server.key", boost::asio::ssl::context::pem);
    // Port 0 lets the system pick a free port, and the client is given the chosen one.
    boost::asio::ip::tcp::acceptor acceptor(serverContext, {boost::asio::ip::make_address("127.0.0.1"), 0});
    auto const port = std::to_string(acceptor.local_endpoint().port());
    // Accepts one connection and runs the server side of the handshake, ignoring its result
    // because the client aborts it.
    std::thread server([&] {
        boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(acceptor.accept(), tls);
        boost::system::error_code ignored;
        stream.handshake(boost::asio::ssl::stream_base::server, ignored);
    });

    boost::asio::io_context context;
    // Keeps run() from returning while nothing is queued, so Create's handlers have a thread to
    // run on.
    auto work = boost::asio::make_work_guard(context);
    std::thread io([&] { context.run(); });
    try {
        // Passing 1 here, where the plain test passes 0, together with the expected SSL exception,
        // shows Create taking the secure path. It throws once verification fails.
        AsyncWebSocketClient::Create(context, "127.0.0.1", port, "/WSNvrLink", "admin", "secret", "Test", 1, 5s, 3s);
        ADD_FAILURE() << "connected";
    } catch (WebSocketClientSSLException const& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Could not complete ssl handshake with server: ", 0), 0u);
    }
    // The server thread finishes its handshake before the io thread is stopped and joined.
    server.join();
    work.reset();
    context.stop();
    io.join();
    auto const records = log->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, QZLS_WARN);
    EXPECT_EQ(records[0].second.rfind("Secure websocket failed to verify certificate: ", 0), 0u);
    // The warning carries text after the prefix: the verification reason.
    EXPECT_GT(records[0].second.size(), std::string("Secure websocket failed to verify certificate: ").size());
}

// The plain stream takes binary messages from its socket buffer itself and
// leaves the rest to Beast: every kind of message arrives whole and in order,
// pings are answered and a close waits for the peer's answer, whatever the
// buffer held when each arrived.
TEST(WebSocketWrappers, PlainStreamDeliversEveryKindOfMessageInOrder)
{
    namespace websocket = boost::beast::websocket;
    using tcp = boost::asio::ip::tcp;
    // Deterministic contents: i*7 varies each byte and i/251 shifts the pattern every 251 bytes,
    // so a chunk delivered out of place differs from the expected one.
    auto const Bytes = [](std::size_t size, char seed) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
        }
        return bytes;
    };
    std::vector<std::string> const expected = {
        Bytes(1, 'a'),           // short binary
        Bytes(3000, 'b'),        // sent in two fragments with a ping between
        "text",                  // text
        std::string(),           // empty binary
        Bytes(1 << 20, 'c'),     // 4 KiB fragments
        Bytes(200 * 1024, 'd'),  // one long frame
        Bytes(5 << 20, 'e'),     // longer than the socket buffer gathers
        Bytes(130, 'f'),
    };

    boost::asio::io_context serverContext;
    tcp::acceptor acceptor(serverContext, {boost::asio::ip::make_address("127.0.0.1"), 0});
    std::promise<std::pair<bool, websocket::close_code>> serverSaw; // pong seen, close code
    std::thread server([&] {
        websocket::stream<tcp::socket> ws(acceptor.accept());
        bool pong = false;
        ws.control_callback([&](websocket::frame_type kind, boost::beast::string_view) {
            pong = pong || kind == websocket::frame_type::pong;
        });
        ws.accept();
        ws.text(true);
        // Authentication comes before data: a Digest challenge as text, the client's answer read
        // back, then "Success". Neither text reaches the read callback, as the received count
        // matching expected shows.
        ws.write(boost::asio::buffer(std::string("Digest realm=\"r\", nonce=\"n\", qop=\"auth\"")));
        boost::beast::flat_buffer buffer;
        ws.read(buffer);
        ws.write(boost::asio::buffer(std::string("Success")));
        ws.binary(true);
        ws.write(boost::asio::buffer(expected[0]));
        // Two fragments of 1000 and 2000 bytes with a ping between them; the control callback
        // records the client's pong.
        ws.write_some(false, boost::asio::buffer(expected[1].data(), 1000));
        ws.ping({});
        ws.write_some(true, boost::asio::buffer(expected[1].data() + 1000, 2000));
        ws.text(true);
        ws.write(boost::asio::buffer(expected[2]));
        ws.binary(true);
        ws.write(boost::asio::buffer(expected[3]));
        ws.write(boost::asio::buffer(expected[4]));
        // Without auto-fragmenting, the 200 KiB message goes out as one frame; auto-fragmenting is
        // turned back on for the rest.
        ws.auto_fragment(false);
        ws.write(boost::asio::buffer(expected[5]));
        ws.auto_fragment(true);
        ws.write(boost::asio::buffer(expected[6]));
        ws.write(boost::asio::buffer(expected[7]));
        // Reads on until the client's close, answering it.
        boost::system::error_code error;
        // Beast answers the client's close inside read and then reports an error, which ends the
        // loop; the close code is read afterwards.
        while (!error) {
            buffer.clear();
            ws.read(buffer, error);
        }
        serverSaw.set_value({pong, static_cast<websocket::close_code>(ws.reason().code)});
    });

    boost::asio::io_context context;
    auto work = boost::asio::make_work_guard(context);
    std::thread io([&] { context.run(); });
    auto client = AsyncWebSocketClient::Create(context, "127.0.0.1", std::to_string(acceptor.local_endpoint().port()),
                                               "/WSNvrLink", "admin", "secret", "Test", 0, 5s, 3s);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> received;
    // Runs on the io thread: it copies each message under the mutex and wakes the waiting test
    // thread.
    client->SetOnReadCallback([&](std::shared_ptr<IWebSocketSession>, boost::beast::flat_buffer&& message) {
        std::lock_guard lock(mutex);
        received.emplace_back(static_cast<char const*>(message.data().data()), message.size());
        arrived.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        // Waits up to 20 s for every message, then compares them one by one in order, reporting
        // the size on a mismatch.
        EXPECT_TRUE(arrived.wait_for(lock, 20s, [&] { return received.size() >= expected.size(); }));
        ASSERT_EQ(received.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(received[i] == expected[i]) << "message " << i << ": " << received[i].size() << " bytes";
        }
    }
    // Nothing is buffered now: the read waits for the socket when the close
    // starts, and the close's own read waits behind it for the answer.
    client->AsyncClose();
    auto saw = serverSaw.get_future();
    ASSERT_EQ(saw.wait_for(20s), std::future_status::ready);
    auto const [pong, code] = saw.get();
    // The pong shows the ping sent between fragments was answered, and the normal code shows
    // AsyncClose's close reached the server.
    EXPECT_TRUE(pong);
    EXPECT_EQ(code, websocket::close_code::normal);
    server.join();
    // The client goes before the io context is stopped and its thread joined.
    client.reset();
    work.reset();
    context.stop();
    io.join();
}

} // namespace
