// Socket<T>: an asynchronous stream connection over TCP or TLS over TCP for
// a class T that derives from Socket<T> and std::enable_shared_from_this<T>
// and receives the connection's events through the virtual operations.
//
// It resolves, connects, performs the TLS client handshake (the server name
// is sent, and the peer's chain and host name are verified unless
// ssl::Flags::NoVerifyPeer is set), writes queued buffers one at a time and
// in order, reads an exact byte count or up to a delimiter (bytes beyond what
// was delivered are kept for the next read), and guards every network step,
// the handshake included, with one re-armed timer (a time-out beyond the
// clock's range never fires).
//
// Every failure of one connection attempt reaches OnError once: a time-out
// reports "A timeout has occurred" and the aborted operation stays silent.
// Start begins a new attempt, whose first failure is reported again; nothing
// of an earlier attempt (a late completion, unread or unwritten bytes)
// reaches it. It may be called from inside any report, a time-out's too.
//
// No thread, strand or lock of its own: every step runs on the io_context
// given at construction, so the context must be run by one thread or T must
// keep its handlers apart. Write, Read and ReadUntil only post; Start and
// Close run at once on a thread inside the context's run, else they queue.
// Every pending operation holds a strong reference, so T lives until the last
// one has completed; T must be owned by a std::shared_ptr.
#pragma once

#include "qor/protocol/network/ssl/Flags.h"
#include "qor/protocol/network/ssl/Method.h"

#include <qor/container/Buffer.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qor::protocol::network::tcp {

template <typename T>
class Socket {
public:
    using FlagSet = qor::type::Flags<ssl::Flags, int, 64>;
    using TcpSocket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::any_io_executor>;

    static constexpr std::chrono::seconds DefaultTimeout{15};
    // The most ReadUntil gathers while looking for its delimiter.
    static constexpr std::size_t DefaultReadLimit = 64 * 1024;

    // With UseTls, builds the TLS context for `method` with the system's
    // verify paths and root certificate directory; throws what that throws
    // (std::runtime_error "Unknown SSL method", boost::system::system_error).
    Socket(boost::asio::io_context& context, std::chrono::seconds timeout, FlagSet flags, ssl::Method method);
    // Adopts a connected plain TCP socket: read and write without Start.
    Socket(TcpSocket socket, boost::asio::io_context& context, std::chrono::seconds timeout);
    Socket(Socket const&) = delete;
    Socket& operator=(Socket const&) = delete;
    virtual ~Socket() = default;

    // After each queued buffer has been written whole.
    virtual void OnWrite() = 0;
    // Once per completed Read or ReadUntil, with the delivered bytes.
    virtual void OnRead(std::shared_ptr<qor::container::Buffer> buffer) = 0;
    // Once the connection is up (with TLS: after the handshake).
    virtual void OnConnect() = 0;
    virtual void Start(std::string const& host, unsigned short port);
    virtual void OnError(std::string const& error);

    void Write(std::shared_ptr<qor::container::Buffer> buffer);
    // Exactly `size` bytes; memory grows with the bytes that arrive, not with
    // `size`. A read while another is in flight makes the context's run throw
    // std::runtime_error "Read queueing is not permitted!".
    void Read(std::size_t size);
    // Up to and including the first `delimiter` that arrives from the network;
    // reports an error when `limit` bytes gather without it.
    void ReadUntil(std::string const& delimiter, std::size_t limit = DefaultReadLimit);
    // Closes the TCP socket (no TLS close-notify); pending operations, a name
    // look-up included, end with operation_aborted. A failed close throws out
    // of the context's run.
    void Close();

protected:
    void Resolve(std::string const& host, unsigned short port);
    void OnResolve(boost::system::error_code const& error, boost::asio::ip::tcp::resolver::results_type results);
    void OnHandshake(boost::system::error_code const& error);
    void HandleWrite(boost::system::error_code const& error, std::size_t bytes);
    void HandleRead(boost::system::error_code const& error, std::size_t length);
    void StartTimeout();

private:
    using TlsStream = boost::asio::ssl::stream<TcpSocket>;
    using LowestLayer = boost::asio::basic_socket<boost::asio::ip::tcp, boost::asio::any_io_executor>;

    std::shared_ptr<T> Self() { return static_cast<T*>(this)->shared_from_this(); }
    LowestLayer& Lowest();
    void Connect(std::string const& host, unsigned short port);
    void OnConnected(boost::system::error_code const& error);
    void WriteFront();
    void DoRead(std::size_t size);
    void ReadSome(std::size_t size);
    void DoReadUntil(std::string const& delimiter, std::size_t limit);
    bool DropStaleRead(std::uint64_t attempt);
    void Deliver(std::vector<std::uint8_t>&& bytes);
    void CancelTimeout();
    void Report(std::string const& error);

    boost::asio::io_context& context_;
    std::chrono::seconds timeout_;
    std::variant<TcpSocket, TlsStream> stream_;
    std::vector<std::uint8_t> read_buffer_;
    // Takes each read of an exact read: no more than can still come, and
    // ReadStep bytes at most. Left uninitialised: it costs memory only where
    // bytes were read into it.
    static constexpr std::size_t ReadStep = 64 * 1024;
    std::unique_ptr<std::uint8_t[]> scratch_;
    std::size_t scratch_size_ = 0;
    std::vector<std::uint8_t> carry_over_;
    boost::asio::ip::tcp::resolver resolver_;
    std::string port_text_;
    boost::asio::steady_timer timer_;
    // Tells a wait that was re-armed or cancelled from the current one.
    std::uint64_t timer_generation_ = 0;
    // Counts Start's connection attempts; a completion of an earlier attempt
    // only drops what it held.
    std::uint64_t attempt_ = 0;
    // Set by Close until the next Start.
    bool closed_ = false;
    bool reading_ = false;
    bool error_reported_ = false;
    std::deque<std::shared_ptr<qor::container::Buffer>> write_queue_;
    std::optional<boost::asio::ssl::context> tls_context_;
    FlagSet flags_;
};

} // namespace qor::protocol::network::tcp

#include "qor/protocol/network/tcp/impl/Socket.ipp"
