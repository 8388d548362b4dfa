// FramedSocket: the TCP socket beneath a plain client WebSocket stream, with
// a read buffer that knows where the frames in it end.
//
// Each system call reads what the socket has, into at least 64 KiB of room,
// and the stream's reads are served from that buffer, but never past the end
// of the upgrade response's header or of the frame being read. So, between
// messages, the stream above holds no byte of the next message, and a
// binary message whose frames are all in this buffer can be taken from it
// directly (TakeMessage) instead of through the stream's read, which costs
// several asynchronous steps per frame. Everything else (text, control
// frames, anything the stream must check or answer) is left to the stream.
//
// A binary message still arriving is gathered with Fill, up to 4 MiB, with
// room for at least what the frame under way still lacks. A stream read
// started during a Fill (a close waiting for the peer's answer) waits for
// the Fill to end.
//
// Not thread-safe: everything runs on the session's strand.
#pragma once

#include "WatchedSocket.h"
#include "WebSocketFrameScan.h"

#include <halvoran/application/core/IWebSocket.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/async_base.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

namespace Halvoran::Application::Core {

// Local to the one file that builds the plain stream, so that no Boost
// instantiation naming it leaves the library.
namespace {

class FramedSocket {
public:
    using next_layer_type = WatchedSocket;
    using executor_type = WatchedSocket::executor_type;
    using Front = FrameScan::Front;

    static constexpr std::size_t kBufferSize = 64 * 1024;
    // The longest message gathered here; longer ones go through the stream.
    static constexpr std::size_t kMaxGathered = 4 * 1024 * 1024;

    template <typename... Args>
    explicit FramedSocket(Args&&... args) : m_socket(std::forward<Args>(args)...)
    {
        m_buffer.reserve(kBufferSize);
    }

    executor_type get_executor() noexcept { return m_socket.get_executor(); }
    WatchedSocket& next_layer() noexcept { return m_socket; }
    WatchedSocket const& next_layer() const noexcept { return m_socket; }

    // What waits at the front of the buffer, between messages (see
    // FrameScan::ScanMessage); Other before the upgrade.
    Front Classify(std::size_t maxPayload)
    {
        m_scan = m_mode == Mode::Frames ? FrameScan::ScanMessage(Buffered(), maxPayload, kMaxGathered)
                                        : FrameScan::Scan{};
        return m_scan.front;
    }

    // Appends the payload of the Message Classify found to `out`.
    void TakeMessage(boost::beast::flat_buffer& out)
    {
        FrameScan::CopyPayload(Buffered(), m_scan, static_cast<unsigned char*>(out.prepare(m_scan.payload).data()));
        out.commit(m_scan.payload);
        m_buffer.consume(m_scan.bytes);
        m_scan = {};
    }

    // Reads more into the buffer after a Partial; `done(error_code)` runs
    // on `strand`.
    template <typename Done>
    void Fill(Strand& strand, Done&& done);

    // Whether the stream started a read of its own during the last Fill.
    bool StreamReadDuringFill() const noexcept { return m_streamReadDuringFill; }

    template <typename ConstBuffers, typename Token>
    auto async_write_some(ConstBuffers const& buffers, Token&& token)
    {
        return m_socket.async_write_some(buffers, std::forward<Token>(token));
    }

    template <typename MutableBuffers, typename Token>
    auto async_read_some(MutableBuffers const& buffers, Token&& token)
    {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, MutableBuffers const& target) {
                ReadOp<MutableBuffers, decltype(handler)>(std::move(handler), *this, target);
            },
            token, buffers);
    }

private:
    template <typename MutableBuffers, typename Handler>
    class ReadOp;
    template <typename Done>
    class FillOp;

    enum class Mode {
        Header, // the upgrade response's header
        Frames, // after a 101 response
        Raw,    // after any other response: its body, unbounded
    };
    // A stream read that arrives during a Fill waits in a slot the Fill's
    // handler owns, so a context destroyed with the Fill pending destroys
    // what waits too (this socket only watches the slot). The slot is reused.
    using ParkedRead = std::move_only_function<void()>;

    std::span<unsigned char const> Buffered() const
    {
        return {static_cast<unsigned char const*>(m_buffer.data().data()), m_buffer.size()};
    }

    // How many bytes at the front of the buffer may be served now: up to the
    // end of the upgrade response's header, or of the current frame. Zero
    // when the next frame's header is not all here yet.
    std::size_t Servable()
    {
        auto const bytes = Buffered();
        switch (m_mode) {
        case Mode::Header: {
            auto header = m_response;
            return header.Feed(bytes);
        }
        case Mode::Raw:
            return bytes.size();
        case Mode::Frames:
            if (m_frameLeft == 0) {
                FrameScan::Header header;
                if (!FrameScan::ParseHeader(bytes, header)) {
                    return 0;
                }
                // A length no real frame has bounds nothing wrongly: the
                // stream refuses the frame itself.
                m_frameLeft = header.size + std::min<std::uint64_t>(header.payload, UINT64_MAX - header.size);
            }
            return static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), m_frameLeft));
        }
        return 0;
    }

    void Consume(std::size_t bytes)
    {
        if (m_mode == Mode::Header) {
            m_response.Feed(Buffered().first(bytes));
            if (m_response.Complete()) {
                m_mode = m_response.SwitchesProtocols() ? Mode::Frames : Mode::Raw;
            }
        } else if (m_mode == Mode::Frames) {
            m_frameLeft -= bytes;
        }
        m_buffer.consume(bytes);
    }

    // The rest of a message is on its way: each segment is acknowledged as it
    // lands rather than when this side next reads. A sender that paces by
    // acknowledgements (BBR, on a link whose segments outsize the frames, as
    // on loopback) otherwise waits on the reader's turns. The kernel drops
    // the setting by itself; failing to set it costs only that.
    void AcknowledgeEachSegment()
    {
        int const on = 1;
        ::setsockopt(m_socket.native_handle(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }

    // The buffer's room for the next socket read.
    boost::asio::mutable_buffer Room(std::size_t atLeast)
    {
        return m_buffer.prepare(std::max({kBufferSize, atLeast, m_buffer.capacity() - m_buffer.size()}));
    }

    WatchedSocket m_socket;
    boost::beast::flat_buffer m_buffer;
    Mode m_mode = Mode::Header;
    FrameScan::ResponseHeader m_response; // the bytes of it consumed so far
    std::uint64_t m_frameLeft = 0;        // bytes of the current frame not served yet
    FrameScan::Scan m_scan;               // the last Classify
    std::weak_ptr<ParkedRead> m_parkedRead; // the pending Fill's slot
    std::shared_ptr<ParkedRead> m_spareSlot = std::make_shared<ParkedRead>();
    bool m_streamReadDuringFill = false;
};

template <typename MutableBuffers, typename Handler>
class FramedSocket::ReadOp : public boost::beast::async_base<Handler, FramedSocket::executor_type> {
public:
    ReadOp(Handler&& handler, FramedSocket& socket, MutableBuffers const& buffers)
        : boost::beast::async_base<Handler, executor_type>(std::move(handler), socket.get_executor()),
          m_socket(socket),
          m_buffers(buffers)
    {
        if (auto const slot = m_socket.m_parkedRead.lock()) {
            m_socket.m_streamReadDuringFill = true;
            *slot = [op = std::move(*this)]() mutable { op.Serve(true); };
            return;
        }
        Serve(false);
    }

    void operator()(boost::system::error_code error, std::size_t bytes)
    {
        if (error) {
            this->complete(true, error, 0);
            return;
        }
        m_socket.m_buffer.commit(bytes);
        Serve(true);
    }

private:
    void Serve(bool continuation)
    {
        auto const wanted = boost::asio::buffer_size(m_buffers);
        if (wanted == 0) {
            this->complete(continuation, boost::system::error_code{}, 0);
            return;
        }
        if (auto const servable = m_socket.Servable(); servable > 0) {
            auto const copied =
                boost::asio::buffer_copy(m_buffers, m_socket.m_buffer.data(), std::min(servable, wanted));
            m_socket.Consume(copied);
            this->complete(continuation, boost::system::error_code{}, copied);
            return;
        }
        m_socket.m_socket.async_read_some(m_socket.Room(0), std::move(*this));
    }

    FramedSocket& m_socket;
    MutableBuffers m_buffers;
};

template <typename Done>
class FramedSocket::FillOp {
public:
    FillOp(FramedSocket& socket, std::size_t wanted, Done&& done)
        : m_socket(&socket), m_room(socket.Room(wanted)), m_slot(std::move(socket.m_spareSlot)), m_done(std::move(done))
    {
        if (!m_slot) {
            m_slot = std::make_shared<ParkedRead>();
        }
        m_socket->m_parkedRead = m_slot;
        m_socket->m_streamReadDuringFill = false;
    }

    FillOp(FillOp&&) = default;

    void operator()(boost::system::error_code error, std::size_t bytes)
    {
        auto& socket = *m_socket;
        if (!error) {
            socket.m_buffer.commit(bytes);
        }
        socket.m_parkedRead.reset();
        if (*m_slot) {
            auto parked = std::exchange(*m_slot, nullptr);
            parked();
        }
        socket.m_spareSlot = std::move(m_slot);
        m_done(error);
    }

    boost::asio::mutable_buffer Room() const { return m_room; }

private:
    FramedSocket* m_socket;
    boost::asio::mutable_buffer m_room;
    std::shared_ptr<ParkedRead> m_slot;
    Done m_done;
};

template <typename Done>
void FramedSocket::Fill(Strand& strand, Done&& done)
{
    if (m_buffer.size() != 0) {
        AcknowledgeEachSegment();
    }
    FillOp<std::decay_t<Done>> op(*this, m_scan.frameRest, std::forward<Done>(done));
    auto const room = op.Room();
    m_socket.async_read_some(room, boost::asio::bind_executor(strand, std::move(op)));
}

} // namespace

} // namespace Halvoran::Application::Core
