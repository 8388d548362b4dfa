/*
 * Checks the TLS server context built from a certificate chain: which leaf it serves, which extra
 * chain certificates it adds, which protocol versions it accepts, how Make and GetContextPtr share
 * ownership, and that system root certificates load into a client context. Handshake runs one real
 * TLS exchange over loopback. The server side blocks in accept and handshake on a second thread
 * while the client connects on the test's thread. This lets a test compare a client pinned to one
 * protocol version against the context under test.
 */
#include <qor/protocol/network/ssl/Context.h>

#include "TlsFixture.h"

#include <qor/protocol/network/tcp/RootCertificates.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using qor::protocol::network::ssl::Certificate;
using qor::protocol::network::ssl::Context;
using tcp = boost::asio::ip::tcp;

// Formats the subject name as OpenSSL's one-line text, such as "/CN=localhost"; a longer name is
// cut to fit the 256-byte buffer.
std::string SubjectOf(X509* certificate)
{
    char text[256];
    X509_NAME_oneline(X509_get_subject_name(certificate), text, sizeof text);
    return text;
}

// The leaf is made with the root's address, and the client below trusts only the root, so a
// successful handshake depends on the leaf chaining to it; the Certificate holds the leaf's key
// and the leaf's PEM followed by the root's.
struct Chain {
    tls_test::Pem root = tls_test::MakeCertificate({{"CN", "root"}}, "20240101000000Z", "20440101000000Z");
    tls_test::Pem leaf = tls_test::MakeCertificate({{"CN", "localhost"}}, "20240101000000Z", "20440101000000Z", &root);
    Certificate certificate{leaf.key, leaf.certificate + root.certificate};
};

// Serves one handshake with `server` on loopback and runs a client handshake
// limited to `clientVersion`, trusting `root`. Returns the client's error and
// the negotiated version.
std::pair<boost::system::error_code, int> Handshake(Context& server, std::string const& root, int clientVersion)
{
    boost::asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    auto const endpoint = acceptor.local_endpoint();
    // The server's handshake outcome is ignored, since only the client's error is returned; the
    // accept blocks until the client below connects.
    std::thread serving([&] {
        boost::system::error_code ignored;
        boost::asio::ssl::stream<tcp::socket> stream(acceptor.accept(), server);
        stream.handshake(boost::asio::ssl::stream_base::server, ignored);
    });

    boost::asio::ssl::context client(boost::asio::ssl::context::tls_client);
    // Setting the minimum and the maximum to the same version leaves the client nothing to fall
    // back to, so a server that refuses that version fails the handshake.
    SSL_CTX_set_min_proto_version(client.native_handle(), clientVersion);
    SSL_CTX_set_max_proto_version(client.native_handle(), clientVersion);
    client.add_certificate_authority(boost::asio::buffer(root));
    client.set_verify_mode(boost::asio::ssl::verify_peer);
    boost::asio::ssl::stream<tcp::socket> stream(io, client);
    stream.next_layer().connect(endpoint);
    boost::system::error_code error;
    stream.handshake(boost::asio::ssl::stream_base::client, error);
    int const version = SSL_version(stream.native_handle());
    // Closing the client socket lets a server handshake that is still reading see the end of the
    // stream before the thread is joined.
    stream.next_layer().close();
    serving.join();
    return {error, version};
}

TEST(Context, ServesTheCertificateAndItsChainOverTls12Only)
{
    Chain const chain;
    Context context(chain.certificate);
    auto* ctx = context.native_handle();
    EXPECT_EQ(SubjectOf(SSL_CTX_get0_certificate(ctx)), "/CN=localhost");
    STACK_OF(X509)* extra = nullptr;
    // SSL_CTX_get_extra_chain_certs returns 1 on success; exactly one extra certificate is
    // expected, the root, with the leaf not repeated among them.
    ASSERT_EQ(SSL_CTX_get_extra_chain_certs(ctx, &extra), 1);
    ASSERT_EQ(sk_X509_num(extra), 1);
    EXPECT_EQ(SubjectOf(sk_X509_value(extra, 0)), "/CN=root");

    auto const [error, version] = Handshake(context, chain.root.certificate, TLS1_2_VERSION);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(version, TLS1_2_VERSION);

    // A client that offers only TLS 1.3 must fail, which shows that the context caps the server at
    // TLS 1.2.
    auto const refused = Handshake(context, chain.root.certificate, TLS1_3_VERSION);
    EXPECT_TRUE(refused.first);
}

TEST(Context, MakeSharesOwnershipWithGetContextPtr)
{
    Chain const chain;
    auto const made = Context::Make(chain.certificate);
    auto const again = made->GetContextPtr();
    // The pointer from GetContextPtr is the very object Make returned and adds a second owner, so
    // use_count goes from 1 to 2.
    EXPECT_EQ(again.get(), made.get());
    EXPECT_EQ(made.use_count(), 2);

    Context direct(chain.certificate);
    // A Context on the stack has no owning shared_ptr, and asking it for one throws
    // std::bad_weak_ptr instead of handing out a pointer.
    EXPECT_THROW(direct.GetContextPtr(), std::bad_weak_ptr);
}

TEST(RootCertificates, AddsTheSystemDirectory)
{
    boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
    // This only checks that loading the system roots does not throw; it does not check which roots
    // were added.
    EXPECT_NO_THROW(qor::protocol::network::tcp::socket::AddRootCertificates(context));
}

} // namespace
