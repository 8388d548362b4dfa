#include <halvoran/application/core/WebSocketWrappers.h>

#include <halvoran/application/core/AsyncWebSocketClient.h>
#include <halvoran/application/core/ssl/CertificateStore.h>

#include "RecordingLog.h"
#include "testing/TempDirTest.h"

#include <boost/asio/ssl.hpp>
#include <gtest/gtest.h>

#include <thread>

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
    try {
        plain.AsyncSSLHandshake(strand, [&](boost::system::error_code const&) { called = true; });
        ADD_FAILURE() << "accepted";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Attempted SSL handshake on non-SSL websocket");
    }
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
    ASSERT_TRUE(Ssl::GenerateX509("server.crt", "server.key", 1, "test"));

    boost::asio::io_context serverContext;
    boost::asio::ssl::context tls(boost::asio::ssl::context::tls_server);
    tls.use_certificate_chain_file("server.crt");
    tls.use_private_key_file("server.key", boost::asio::ssl::context::pem);
    boost::asio::ip::tcp::acceptor acceptor(serverContext, {boost::asio::ip::make_address("127.0.0.1"), 0});
    auto const port = std::to_string(acceptor.local_endpoint().port());
    std::thread server([&] {
        boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(acceptor.accept(), tls);
        boost::system::error_code ignored;
        stream.handshake(boost::asio::ssl::stream_base::server, ignored);
    });

    boost::asio::io_context context;
    auto work = boost::asio::make_work_guard(context);
    std::thread io([&] { context.run(); });
    try {
        AsyncWebSocketClient::Create(context, "127.0.0.1", port, "/WSNvrLink", "admin", "secret", "Test", 1, 5s, 3s);
        ADD_FAILURE() << "connected";
    } catch (WebSocketClientSSLException const& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Could not complete ssl handshake with server: ", 0), 0u);
    }
    server.join();
    work.reset();
    context.stop();
    io.join();
    auto const records = log->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, QZLS_WARN);
    EXPECT_EQ(records[0].second.rfind("Secure websocket failed to verify certificate: ", 0), 0u);
    EXPECT_GT(records[0].second.size(), std::string("Secure websocket failed to verify certificate: ").size());
}

} // namespace
