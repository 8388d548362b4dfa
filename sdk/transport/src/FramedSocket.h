// FramedSocket: the TCP socket beneath a plain client WebSocket stream, with
// a read buffer that knows where the frames in it end.
//
// It reads up to 64 KiB, or what the socket has, per system call and serves
// the stream's reads from that buffer, but never past the end of the upgrade
// response's header or of the frame being read. So, between messages, the
// stream above holds no byte of the next message, and a binary message whose
// frames are all in this buffer can be taken from it directly (TakeMessage)
// instead of through the stream's read, which costs several asynchronous
// steps per frame. Everything else (text, control frames, anything the
// stream must check or answer) is left to the stream.
//
// Such a message still arriving is gathered with Fill, up to 4 MiB. While
// its rest is known to be long, the socket's receive low-water mark lets the
// kernel gather up to 512 KiB before a read; the mark never exceeds what is
// left of the frame. A stream read started during a Fill (a close waiting
// for the peer's answer) waits for the Fill to end.
//
// Not thread-safe: everything runs on the stream's strand.
#pragma once

#include <halvoran/application/core/IWebSocket.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/async_base.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace Halvoran::Application::Core {

// Local to the one file that builds the plain stream, so that no Boost
// instantiation naming it leaves the library.
namespace {

class FramedSocket {
public:
    using next_layer_type = TcpSocket;
    using executor_type = TcpSocket::executor_type;

    static constexpr std::size_t kBufferSize = 64 * 1024;
    // The longest message gathered here; longer ones go through the stream.
    static constexpr std::size_t kMaxGathered = 4 * 1024 * 1024;
    static constexpr std::size_t kMaxLowWatermark = 512 * 1024;

    enum class Front {
        Message, // a whole binary message, for TakeMessage
        Partial, // the start of one, or nothing yet: Fill gathers more
        Other,   // for the stream to read
    };

    template <typename... Args>
    explicit FramedSocket(Args&&... args) : m_socket(std::forward<Args>(args)...)
    {
        m_buffer.reserve(kBufferSize);
    }

    executor_type get_executor() noexcept { return m_socket.get_executor(); }
    TcpSocket& next_layer() noexcept { return m_socket; }
    TcpSocket const& next_layer() const noexcept { return m_socket; }

    // Called whenever a read goes to the socket for more bytes.
    void SetReadCallback(std::function<void()> callback) { m_onRead = std::move(callback); }

    // What waits at the front of the buffer, between messages. A message
    // counts only with binary frames that end with the last, nothing masked
    // or reserved, lengths in their shortest form and no more than
    // `maxPayload` bytes in all.
    Front Classify(std::size_t maxPayload);
    // Appends the payload of the Message at the front to `out`.
    void TakeMessage(boost::beast::flat_buffer& out);
    // Reads more into the buffer after a Partial; `done` runs on `strand`.
    void Fill(Strand& strand, std::move_only_function<void(boost::system::error_code)> done);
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
                using Handler = decltype(handler);
                ReadOp<MutableBuffers, Handler>(std::move(handler), *this, target);
            },
            token, buffers);
    }

private:
    template <typename MutableBuffers, typename Handler>
    class ReadOp;

    // Frame header facts, once the whole header is in the buffer.
    struct Header {
        std::size_t size = 0;
        std::uint64_t payload = 0;
        unsigned opcode = 0;
        bool final = false;
        bool plain = false; // no reserved bits, unmasked, length in its shortest form
    };
    static bool ParseHeader(unsigned char const* data, std::size_t size, Header& header);
    struct Scan {
        Front front = Front::Other;
        std::size_t bytes = 0;       // header and payload bytes of the whole message
        std::size_t payload = 0;     // payload bytes of the whole message
        std::size_t frameRest = 0;   // Partial: bytes the last frame still lacks
    };
    Scan ScanFront(std::size_t maxPayload) const;

    // How many bytes at the front of the buffer may be served now: up to the
    // end of the upgrade response's header, or of the current frame. Zero
    // when the next frame's header is not all here yet.
    std::size_t Servable();
    void Consume(std::size_t bytes);
    // A stream read that arrives during a Fill waits here; the slot lives in
    // the Fill's handler, so a context destroyed with the Fill pending
    // destroys what waits too.
    using ParkedRead = std::move_only_function<void()>;
    void OnFilled(boost::system::error_code error, std::size_t bytes, ParkedRead& parked);
    void SetLowWatermark(std::size_t bytes, boost::system::error_code& error);
    void NotifyRead()
    {
        if (m_onRead) {
            m_onRead();
        }
    }

    TcpSocket m_socket;
    boost::beast::flat_buffer m_buffer;
    std::function<void()> m_onRead;
    bool m_inFrames = false;        // past the upgrade response's header
    int m_headerEndMatched = 0;     // bytes of "\r\n\r\n" matched so far
    std::uint64_t m_frameLeft = 0;  // bytes of the current frame not served yet
    std::size_t m_lowWatermark = 1; // the socket's current receive low-water mark
    Scan m_scan;                    // the last ScanFront, for TakeMessage and Fill
    ParkedRead* m_parkedRead = nullptr; // set while a Fill is pending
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
        if (m_socket.m_parkedRead) {
            m_socket.m_streamReadDuringFill = true;
            *m_socket.m_parkedRead = [op = std::move(*this)]() mutable { op.Serve(true); };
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
        boost::system::error_code error;
        m_socket.SetLowWatermark(1, error);
        if (error) {
            this->complete(continuation, error, 0);
            return;
        }
        m_socket.NotifyRead();
        auto& buffer = m_socket.m_buffer;
        m_socket.m_socket.async_read_some(buffer.prepare(std::max(kBufferSize, buffer.capacity() - buffer.size())),
                                          std::move(*this));
    }

    FramedSocket& m_socket;
    MutableBuffers m_buffers;
};




constexpr unsigned char kFin = 0x80;
constexpr unsigned char kReservedBits = 0x70;
constexpr unsigned char kOpcodeBits = 0x0f;
constexpr unsigned char kContinuationOpcode = 0x0;
constexpr unsigned char kBinaryOpcode = 0x2;
constexpr unsigned char kMaskBit = 0x80;
constexpr char kHeaderEnd[] = "\r\n\r\n";

// One byte of the search for the end of an HTTP header.
int MatchHeaderEnd(int matched, char c)
{
    if (c == kHeaderEnd[matched]) {
        return matched + 1;
    }
    return c == '\r' ? 1 : 0;
}


bool FramedSocket::ParseHeader(unsigned char const* data, std::size_t size, Header& header)
{
    if (size < 2) {
        return false;
    }
    unsigned const shortLength = data[1] & 0x7f;
    bool const masked = (data[1] & kMaskBit) != 0;
    std::size_t const lengthBytes = shortLength == 126 ? 2 : shortLength == 127 ? 8 : 0;
    header.size = 2 + lengthBytes + (masked ? 4 : 0);
    if (size < header.size) {
        return false;
    }
    header.payload = shortLength;
    if (lengthBytes != 0) {
        header.payload = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i) {
            header.payload = (header.payload << 8) | data[2 + i];
        }
    }
    bool const shortest = lengthBytes == 0 || (lengthBytes == 2 && header.payload >= 126) ||
                          (lengthBytes == 8 && header.payload > 0xffff && header.payload >> 63 == 0);
    header.opcode = data[0] & kOpcodeBits;
    header.final = (data[0] & kFin) != 0;
    header.plain = (data[0] & kReservedBits) == 0 && !masked && shortest;
    return true;
}

FramedSocket::Scan FramedSocket::ScanFront(std::size_t maxPayload) const
{
    Scan scan;
    if (!m_inFrames || m_frameLeft != 0) {
        return scan;
    }
    auto const* data = static_cast<unsigned char const*>(m_buffer.data().data());
    auto const size = m_buffer.size();
    std::size_t position = 0;
    std::uint64_t payload = 0;
    for (bool first = true;; first = false) {
        Header header;
        if (!ParseHeader(data + position, size - position, header)) {
            // Nothing yet, or a header still arriving.
            scan.front = Front::Partial;
            break;
        }
        if (!header.plain || header.opcode != (first ? kBinaryOpcode : kContinuationOpcode) ||
            header.payload > maxPayload - payload || header.payload > kMaxGathered) {
            return scan;
        }
        payload += header.payload;
        auto const end = position + header.size + header.payload;
        if (end > kMaxGathered) {
            return scan;
        }
        if (end > size) {
            scan.front = Front::Partial;
            scan.frameRest = static_cast<std::size_t>(end - size);
            break;
        }
        position = static_cast<std::size_t>(end);
        if (header.final) {
            scan.front = Front::Message;
            break;
        }
    }
    scan.bytes = position;
    scan.payload = static_cast<std::size_t>(payload);
    return scan;
}

FramedSocket::Front FramedSocket::Classify(std::size_t maxPayload)
{
    m_scan = ScanFront(maxPayload);
    return m_scan.front;
}

void FramedSocket::TakeMessage(boost::beast::flat_buffer& out)
{
    auto const* data = static_cast<unsigned char const*>(m_buffer.data().data());
    auto* target = static_cast<unsigned char*>(out.prepare(m_scan.payload).data());
    for (std::size_t position = 0; position < m_scan.bytes;) {
        Header header;
        ParseHeader(data + position, m_scan.bytes - position, header);
        auto const payload = static_cast<std::size_t>(header.payload);
        std::memcpy(target, data + position + header.size, payload);
        target += payload;
        position += header.size + payload;
    }
    out.commit(m_scan.payload);
    m_buffer.consume(m_scan.bytes);
    m_scan = {};
}

void FramedSocket::Fill(Strand& strand, std::move_only_function<void(boost::system::error_code)> done)
{
    auto parked = std::make_unique<ParkedRead>();
    m_parkedRead = parked.get();
    m_streamReadDuringFill = false;
    // Only bytes sure to come: the rest of the frame under way.
    auto const mark = std::clamp<std::size_t>(m_scan.frameRest, 1, kMaxLowWatermark);
    auto room = m_buffer.prepare(std::max(kBufferSize, mark));
    boost::system::error_code error;
    SetLowWatermark(mark, error);
    if (!error && mark > 1 && !m_socket.non_blocking()) {
        m_socket.non_blocking(true, error);
    }
    if (error) {
        boost::asio::post(strand, [this, error, parked = std::move(parked), done = std::move(done)]() mutable {
            OnFilled(error, 0, *parked);
            done(error);
        });
        return;
    }
    NotifyRead();
    if (mark == 1) {
        m_socket.async_read_some(
            room, boost::asio::bind_executor(strand, [this, parked = std::move(parked), done = std::move(done)](
                                                         boost::system::error_code failure, std::size_t bytes) mutable {
                OnFilled(failure, bytes, *parked);
                done(failure);
            }));
        return;
    }
    // A speculative read would take what is there at once; waiting for
    // readiness lets the low-water mark gather first.
    struct Wait {
        FramedSocket* self;
        Strand* strand;
        boost::asio::mutable_buffer room;
        std::unique_ptr<ParkedRead> parked;
        std::move_only_function<void(boost::system::error_code)> done;

        void operator()(boost::system::error_code failure)
        {
            std::size_t bytes = 0;
            if (!failure) {
                bytes = self->m_socket.read_some(room, failure);
                if (failure == boost::asio::error::would_block) {
                    auto& socket = self->m_socket;
                    auto& executor = *strand;
                    socket.async_wait(TcpSocket::wait_read, boost::asio::bind_executor(executor, std::move(*this)));
                    return;
                }
            }
            self->OnFilled(failure, bytes, *parked);
            done(failure);
        }
    };
    m_socket.async_wait(TcpSocket::wait_read,
                        boost::asio::bind_executor(strand, Wait{this, &strand, room, std::move(parked), std::move(done)}));
}

void FramedSocket::OnFilled(boost::system::error_code error, std::size_t bytes, ParkedRead& parked)
{
    if (!error) {
        m_buffer.commit(bytes);
    }
    m_parkedRead = nullptr;
    if (parked) {
        parked();
    }
}

std::size_t FramedSocket::Servable()
{
    auto const* data = static_cast<char const*>(m_buffer.data().data());
    auto const size = m_buffer.size();
    if (!m_inFrames) {
        int matched = m_headerEndMatched;
        for (std::size_t i = 0; i < size; ++i) {
            matched = MatchHeaderEnd(matched, data[i]);
            if (matched == 4) {
                return i + 1;
            }
        }
        return size;
    }
    if (m_frameLeft == 0) {
        Header header;
        if (!ParseHeader(reinterpret_cast<unsigned char const*>(data), size, header)) {
            return 0;
        }
        // A length no real frame has still bounds nothing wrongly: the
        // stream refuses the frame itself.
        m_frameLeft = header.size + std::min<std::uint64_t>(header.payload, UINT64_MAX - header.size);
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(size, m_frameLeft));
}

void FramedSocket::Consume(std::size_t bytes)
{
    if (!m_inFrames) {
        auto const* data = static_cast<char const*>(m_buffer.data().data());
        for (std::size_t i = 0; i < bytes; ++i) {
            m_headerEndMatched = MatchHeaderEnd(m_headerEndMatched, data[i]);
        }
        m_inFrames = m_headerEndMatched == 4;
    } else {
        m_frameLeft -= bytes;
    }
    m_buffer.consume(bytes);
}

void FramedSocket::SetLowWatermark(std::size_t bytes, boost::system::error_code& error)
{
    if (bytes == m_lowWatermark) {
        return;
    }
    m_socket.set_option(boost::asio::socket_base::receive_low_watermark(static_cast<int>(bytes)), error);
    if (!error) {
        m_lowWatermark = bytes;
    }
}

} // namespace

} // namespace Halvoran::Application::Core
