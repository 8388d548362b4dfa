// A consumer of the runtime's WebSocket client template, whose inline code
// calls OpenSSL (libssl and libcrypto) itself. Connecting to a loopback port
// that nobody listens on must end in OnError.
#include <qor/protocol/network/http/Websocket.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace qor::protocol::network;

class Client : public http::Websocket<Client>, public std::enable_shared_from_this<Client> {
public:
    using Websocket::Websocket;
    void OnConnect() override {}
    void OnError(std::string const& error) override { failure = error; }
    void OnRead(std::shared_ptr<qor::container::Buffer>) override {}
    void OnWrite() override {}

    std::string failure;
};

} // namespace

int main()
{
    boost::asio::io_context context;
    // Bound but not listening: a connection to it is refused.
    boost::asio::ip::tcp::socket closed(context);
    closed.open(boost::asio::ip::tcp::v4());
    closed.bind({boost::asio::ip::address_v4::loopback(), 0});
    auto const client = std::make_shared<Client>(context, Client::FlagSet{}, ssl::Method::Tls);
    client->Connect("127.0.0.1", closed.local_endpoint().port(), "/", {});
    context.run_for(std::chrono::seconds(5));
    std::printf("error: %s\n", client->failure.c_str());
    return client->failure.empty() ? 1 : 0;
}
