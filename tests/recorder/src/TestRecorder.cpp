/*
 * Runs the loopback recorder. Impl owns an io_context driven by one thread, the acceptor, weak
 * handles to its Connections, and a mutex-guarded record of what clients sent, together with the
 * scripted state. Each Connection moves through a chain of asynchronous steps: it reads the HTTP
 * upgrade, sends an optional challenge, checks the login answer, then loops reading frames,
 * recording each one and answering it from Reply. Connection members and Impl's connection lists
 * are used only on the I/O thread, and public methods reach them through OnIoThread, which posts
 * work and blocks until it has run. Counters and scripted state go through mutex_, and every
 * change wakes waiters through changed_.
 */
#include <recorder/TestRecorder.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <openssl/evp.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace test_recorder {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
namespace api = Halvoran::WebSocketApi;

namespace {

// Appends value as four bytes, most significant first: 0x01020304 appends 01 02 03 04. This is the
// order the frame header uses for its length and sequence.
void PutU32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

// Reads four bytes starting at `at` as a big-endian number, the inverse of PutU32. The caller must
// make sure at + 4 does not pass the end; OnFrame does so by requiring 16 header bytes first.
std::uint32_t GetU32(std::string const& in, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<std::uint8_t>(in[at + i]);
    }
    return value;
}

// Returns the digest as lowercase hex, two digits per byte, so 32 characters for MD5. The Digest
// check compares these strings directly with the client's response field.
std::string Md5Hex(std::string const& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static char const* const hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0xf]);
    }
    return out;
}

// Reads the client's answer: Digest k="v", k=v, ...
std::map<std::string, std::string> ParseAnswer(std::string const& text)
{
    // Fields must follow "Digest " and be separated by exactly ", ". Any other shape, an unclosed
    // quote or a repeated key yields an empty map. Example: Digest username="admin", nc=00000001
    // gives username→admin and nc→00000001.
    std::map<std::string, std::string> fields;
    std::string const prefix = "Digest ";
    if (text.rfind(prefix, 0) != 0) {
        return fields;
    }
    std::size_t at = prefix.size();
    while (at < text.size()) {
        auto const equals = text.find('=', at);
        if (equals == std::string::npos) {
            break;
        }
        std::string key = text.substr(at, equals - at);
        std::string value;
        at = equals + 1;
        // A quoted value runs to the next quote and may hold commas; an unquoted one stops at the
        // next comma or at the end. Keys keep any spaces around them, so realm ="x" stores the key
        // "realm " rather than "realm".
        if (at < text.size() && text[at] == '"') {
            auto const close = text.find('"', at + 1);
            if (close == std::string::npos) {
                return {};
            }
            value = text.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            auto const comma = text.find(',', at);
            value = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            at = comma == std::string::npos ? text.size() : comma;
        }
        if (fields.count(key) != 0) {
            return {}; // a repeated field is an injection attempt
        }
        fields[key] = value;
        // After a value the text must either end or continue with ", ", so an unquoted value
        // followed by a bare comma fails here.
        if (at < text.size()) {
            if (text.compare(at, 2, ", ") != 0) {
                return {};
            }
            at += 2;
        }
    }
    return fields;
}

template <typename Message>
std::string Serialize(Message const& message)
{
    std::string out;
    message.SerializeToString(&out);
    return out;
}

// Builds a response of the given type with only its success flag set, plus a fixed error message
// when refused. Every create and dispose reply is made this way.
template <typename Response>
std::string Success(bool succeeds)
{
    Response response;
    response.set_success(succeeds);
    if (!succeeds) {
        response.set_error_message("refused by the test recorder");
    }
    return Serialize(response);
}

} // namespace

// Writes the 16-byte header: byte 0 is 0x24, byte 1 is 0, bytes 2–5 hold the payload length, byte
// 6 the version 2, bytes 7–10 the sequence, byte 11 the class, bytes 12–13 the id, byte 14 the
// serialiser and byte 15 zero flags. The additional bytes follow the payload and are left out of
// the length, so a reader finds them past length bytes. Example: payload "ab", sequence 7, class
// 4, id 6 give length 00 00 00 02 and sequence 00 00 00 07.
std::string EncodeFrame(std::uint8_t commandClass, std::uint16_t commandId, std::uint32_t sequence,
                        std::string const& payload, std::string const& additional, std::uint8_t serialiser)
{
    std::string out;
    out.push_back('\x24');
    out.push_back('\0');
    PutU32(out, static_cast<std::uint32_t>(payload.size()));
    out.push_back('\x02');
    PutU32(out, sequence);
    out.push_back(static_cast<char>(commandClass));
    out.push_back(static_cast<char>(commandId >> 8));
    out.push_back(static_cast<char>(commandId & 0xff));
    out.push_back(static_cast<char>(serialiser));
    out.push_back('\0');
    return out + payload + additional;
}

// Members marked I/O thread only are touched solely inside handlers or OnIoThread work; the ones
// below mutex_ are shared with callers' threads.
class TestRecorder::Impl {
public:
    class Connection;

    // acceptor_ is built on context_ here, which works because context_ is declared, and so
    // constructed, before acceptor_.
    explicit Impl(Options options) : options_(std::move(options)), acceptor_(context_) {}

    // Binding port 0 lets the system pick a free port, which is read back into port_ before the
    // I/O thread starts. The first accept is queued before run(), so the loop has work from the
    // start.
    void Start()
    {
        tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(asio::socket_base::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        Accept();
        thread_ = std::thread([this] { context_.run(); });
    }

    void Stop();

    template <typename Each>
    void ForEachSession(Each each);
    // Runs on the I/O thread with the playback's session, if it is open.
    template <typename Each>
    void ForPlaybackSession(Each each);
    // Runs work on the I/O thread and waits for it.
    template <typename Work>
    void OnIoThread(Work work);

    // Queues one asynchronous accept; each completion queues the next, so accepts run one at a
    // time.
    void Accept();

    Options options_;
    asio::io_context context_;
    // Keeps run() from returning while nothing is pending. It is an optional so that Stop can drop
    // it before stopping the context.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_{context_.get_executor()};
    tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::thread thread_;
    // Weak handles, so the list never keeps a closed connection alive. A connection lives only
    // while a pending handler holds its shared pointer, and Accept prunes expired entries.
    std::list<std::weak_ptr<Connection>> connections_; // I/O thread only
    // Strong handles for stopReading connections, which have no pending read to keep them alive;
    // Stop clears it.
    std::vector<std::shared_ptr<Connection>> parked_;   // I/O thread only
    // Set by a create-playback reply and by each parsed play command; PushPlaybackPackets sends
    // only to this session.
    std::weak_ptr<Connection> playbackSession_;          // I/O thread only

    // Guards every member below it and options_.faults. The user, password, realm, nonce and
    // opaque in options_ are never written after construction and are read without it.
    mutable std::mutex mutex_;
    // Notified after each change that a Wait method watches: frames, open sessions, frames sent
    // and pings.
    mutable std::condition_variable changed_;
    std::vector<RecordedFrame> frames_;
    std::vector<std::string> answers_;
    std::vector<api::MediaChannel> channels_;
    bool createSucceeds_ = true;
    std::string jsonContent_ = "true";
    bool jsonSuccess_ = true;
    // Replies of single commands, by class << 16 | id, before the one above.
    std::map<std::uint32_t, std::pair<std::string, bool>> jsonReplies_;
    std::vector<std::string> timeline_;
    // Raised when the login reply has been written and lowered once in Ended, so a refused or
    // unfinished login is never counted.
    std::size_t openSessions_ = 0;
    std::size_t pings_ = 0;
    // Counts only outbox writes that complete while logged in. The challenge and the login reply
    // are written directly and are not counted.
    std::size_t framesSent_ = 0;
    Playback playback_;
};

// Every handler in a connection's chain captures a shared pointer to it. Its members, held_
// included, are used only on the I/O thread.
class TestRecorder::Impl::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Impl* owner, tcp::socket socket)
        : owner_(owner), ws_(std::move(socket)), timer_(owner_->context_)
    {
        // A message larger than 64 MiB makes the read fail, which ends the session through Ended.
        ws_.read_message_max(64 * 1024 * 1024);
    }

    // The upgrade request is read on the plain socket first, so OnRequest can still refuse it with
    // an HTTP response before any WebSocket handshake.
    void Start()
    {
        auto self = shared_from_this();
        http::async_read(ws_.next_layer(), httpBuffer_, request_,
                         [self](beast::error_code error, std::size_t) { self->OnRequest(error); });
    }

    // Beast allows one pending write per stream, so messages queue in outbox_. Only the push that
    // makes the queue non-empty starts WriteNext; later messages go out through the completion
    // chain. Must run on the I/O thread.
    void Send(std::string bytes, bool binary)
    {
        outbox_.push_back({std::move(bytes), binary});
        if (outbox_.size() == 1) {
            WriteNext();
        }
    }

    // Starts the close handshake with going_away. The read loop then fails with an error and calls
    // Ended.
    void Close()
    {
        auto self = shared_from_this();
        ws_.async_close(websocket::close_code::going_away, [self](beast::error_code) {});
    }

    // Linger on with time 0 makes close drop unsent data and send a reset instead of a normal
    // shutdown. Errors are ignored because the socket may already be closed.
    void Reset()
    {
        boost::system::error_code ignored;
        auto& socket = beast::get_lowest_layer(ws_);
        socket.set_option(asio::socket_base::linger(true, 0), ignored);
        socket.close(ignored);
    }

    bool LoggedIn() const { return loggedIn_; }

    // Replies kept under ReplyMode::Hold, each with its binary flag, until ReleaseHeldReplies
    // sends them.
    std::vector<std::pair<std::string, bool>> held_;

private:
    void OnRequest(beast::error_code error)
    {
        if (error) {
            return;
        }
        // Faults are copied under the mutex because SetFaults may change them from any thread; the
        // handshake below then uses this copy.
        Faults faults;
        {
            std::lock_guard lock(owner_->mutex_);
            faults = owner_->options_.faults;
        }
        // A refused, wrong-path or non-upgrade request gets 403 with the body "refused". The
        // response sits in a shared pointer captured by the handler, so it outlives the write;
        // after the write both directions of the socket are shut down.
        if (faults.refuseUpgrade || request_.target() != "/WSNvrLink" || !websocket::is_upgrade(request_)) {
            auto response = std::make_shared<http::response<http::string_body>>(http::status::forbidden,
                                                                                request_.version());
            response->body() = "refused";
            response->prepare_payload();
            auto self = shared_from_this();
            http::async_write(ws_.next_layer(), *response, [self, response](beast::error_code, std::size_t) {
                boost::system::error_code ignored;
                self->ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
            });
            return;
        }
        // The stream keeps this callback, so it must not own the connection:
        // owner_ outlives every connection.
        ws_.control_callback([owner = owner_](websocket::frame_type kind, beast::string_view) {
            // Beast calls this for ping, pong and close frames, and only pings raise the count.
            // Waiters are woken after the lock is released.
            if (kind == websocket::frame_type::ping) {
                {
                    std::lock_guard lock(owner->mutex_);
                    ++owner->pings_;
                }
                owner->changed_.notify_all();
            }
        });
        auto self = shared_from_this();
        // After a failed handshake no handler holds the connection, so it goes away. Otherwise the
        // challenge waits for challengeDelay on the timer, and a zero delay fires at once.
        ws_.async_accept(request_, [self, faults](beast::error_code acceptError) {
            if (acceptError || faults.noChallenge) {
                if (!acceptError) {
                    self->ReadLoginAnswer(); // keeps the connection, never challenges
                }
                return;
            }
            self->timer_.expires_after(faults.challengeDelay);
            self->timer_.async_wait([self, faults](beast::error_code) { self->SendChallenge(faults); });
        });
    }

    void SendChallenge(Faults const& faults)
    {
        auto const& o = owner_->options_;
        // Without challengeText the challenge lists the realm, nonce, qop auth, opaque and MD5
        // from the options. The text lives in a shared pointer, so its buffer survives until the
        // write completes.
        std::string challenge = faults.challengeText.value_or("Digest realm=\"" + o.realm + "\", nonce=\"" + o.nonce +
                                                              "\", qop=\"auth\", opaque=\"" + o.opaque +
                                                              "\", algorithm=\"MD5\"");
        ws_.text(true);
        auto self = shared_from_this();
        auto text = std::make_shared<std::string>(std::move(challenge));
        ws_.async_write(asio::buffer(*text), [self, text](beast::error_code error, std::size_t) {
            if (!error) {
                self->ReadLoginAnswer();
            }
        });
    }

    void ReadLoginAnswer()
    {
        auto self = shared_from_this();
        // The login answer is the first message after the challenge; a read error just lets the
        // connection go.
        ws_.async_read(buffer_, [self](beast::error_code error, std::size_t) {
            if (error) {
                return;
            }
            self->OnLoginAnswer(beast::buffers_to_string(self->buffer_.data()));
            self->buffer_.consume(self->buffer_.size());
        });
    }

    void OnLoginAnswer(std::string const& answer)
    {
        Faults faults;
        {
            std::lock_guard lock(owner_->mutex_);
            owner_->answers_.push_back(answer);
            faults = owner_->options_.faults;
        }
        auto const& o = owner_->options_;
        auto fields = ParseAnswer(answer);
        // The expected response is MD5(HA1:nonce:nc:cnonce:qop:HA2), where HA1 =
        // MD5(user:realm:password) and HA2 = MD5 of "GET:/WSNvrLink"; this is the qop auth form of
        // HTTP Digest. operator[] inserts absent fields as empty strings, and they are compared as
        // such.
        bool const accepted = fields["username"] == o.user && fields["realm"] == o.realm && fields["nonce"] == o.nonce &&
                              fields["response"] ==
                                  Md5Hex(Md5Hex(o.user + ":" + o.realm + ":" + o.password) + ":" + o.nonce + ":" +
                                         fields["nc"] + ":" + fields["cnonce"] + ":" + fields["qop"] + ":" +
                                         Md5Hex("GET:/WSNvrLink"));
        // The login reply is a text message; loginReply replaces "Success" only when the answer is
        // accepted.
        ws_.text(true);
        auto self = shared_from_this();
        auto reply = std::make_shared<std::string>(accepted ? faults.loginReply.value_or("Success") : "Unauthorized");
        ws_.async_write(asio::buffer(*reply), [self, reply, accepted, faults](beast::error_code error, std::size_t) {
            // A refused connection is never marked logged in, so ReadFrames drops whatever it
            // sends and Ended leaves the counts alone.
            if (error || !accepted) {
                if (!error) {
                    self->ReadFrames(); // the client closes; answer its close frame
                }
                return;
            }
            // loggedIn_ is set next to the increment, so Ended's decrement matches exactly one
            // increment.
            self->loggedIn_ = true;
            {
                std::lock_guard lock(self->owner_->mutex_);
                ++self->owner_->openSessions_;
            }
            self->owner_->changed_.notify_all();
            // Later frames default to binary; WriteNext still sets the mode for each queued
            // message.
            self->ws_.binary(true);
            // These packets go through Send after loggedIn_ is set, so they count in framesSent_.
            // Their time stamps are 0, 1, 2 and so on, and their additional bytes are "login".
            for (int i = 0; i < faults.packetsAfterLogin; ++i) {
                api::MediaPacket packet;
                packet.set_time_as_ns_from_epoch(static_cast<std::uint64_t>(i));
                self->Send(EncodeFrame(4, 6, 0, Serialize(packet), "login"), true);
            }
            if (faults.stopReading) {
                // No pending operation holds a connection that reads
                // nothing: the recorder keeps it until it stops.
                self->owner_->parked_.push_back(self);
            } else {
                self->ReadFrames();
            }
        });
    }

    // Each completed read queues the next, so one read stays pending until an error. The buffer is
    // emptied after each message, which keeps messages from running together.
    void ReadFrames()
    {
        auto self = shared_from_this();
        ws_.async_read(buffer_, [self](beast::error_code error, std::size_t) {
            if (error) {
                self->Ended();
                return;
            }
            bool const binary = self->ws_.got_binary();
            std::string bytes = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            // Only sessions that finished the login have their frames recorded and answered.
            if (self->loggedIn_) {
                self->OnFrame(std::move(bytes), binary);
            }
            self->ReadFrames();
        });
    }

    // Guarded by loggedIn_, so a session that ends twice, or one that never logged in, changes the
    // open count at most once.
    void Ended()
    {
        if (loggedIn_) {
            loggedIn_ = false;
            {
                std::lock_guard lock(owner_->mutex_);
                --owner_->openSessions_;
            }
            owner_->changed_.notify_all();
        }
    }

    void OnFrame(std::string bytes, bool binary)
    {
        RecordedFrame frame;
        frame.binary = binary;
        frame.raw = bytes;
        // A message counts as a frame only if it has at least 16 bytes and starts with 0x24. Any
        // other message is recorded with just raw and binary and gets no answer.
        bool const valid = bytes.size() >= 16 && static_cast<std::uint8_t>(bytes[0]) == 0x24;
        if (valid) {
            auto const length = GetU32(bytes, 2);
            frame.version = static_cast<std::uint8_t>(bytes[6]);
            frame.sequence = GetU32(bytes, 7);
            frame.commandClass = static_cast<std::uint8_t>(bytes[11]);
            frame.commandId = static_cast<std::uint16_t>((static_cast<std::uint8_t>(bytes[12]) << 8) |
                                                         static_cast<std::uint8_t>(bytes[13]));
            frame.serialiser = static_cast<std::uint8_t>(bytes[14]);
            frame.flags = static_cast<std::uint8_t>(bytes[15]);
            // The header length is clipped to what arrived, and the rest becomes additional.
            // Example: 20 bytes with length 2 give a 2-byte payload and 2 additional bytes; with
            // length 10 the payload takes all 4 and additional is empty.
            auto const available = std::min<std::size_t>(length, bytes.size() - 16);
            frame.payload = bytes.substr(16, available);
            frame.additional = bytes.substr(16 + available);
        }
        Faults faults;
        {
            std::lock_guard lock(owner_->mutex_);
            // The frame is recorded and waiters are woken before any reply is built, so a test
            // waiting for the frame sees it even when the reply is held or never sent.
            owner_->frames_.push_back(frame);
            faults = owner_->options_.faults;
        }
        owner_->changed_.notify_all();
        if (valid) {
            Answer(frame, faults);
        }
    }

    void Answer(RecordedFrame const& frame, Faults const& faults)
    {
        // Reply runs before the sequence and mode checks because it also applies commands to the
        // playback state and pushes timeline packets. Those effects happen whatever the reply mode
        // or sequence.
        std::optional<std::string> reply = Reply(frame);
        if (!reply || frame.sequence == 0 || faults.replies == ReplyMode::Never) {
            return;
        }
        // WrongCommandId adds 1 to the id, and the uint16 cast wraps 0xffff to 0.
        auto const id = static_cast<std::uint16_t>(frame.commandId +
                                                   (faults.replies == ReplyMode::WrongCommandId ? 1 : 0));
        if (faults.replies == ReplyMode::Undecodable) {
            *reply = "\xff\xff\xff"; // a varint that never ends
        }
        // The reply echoes the request's class and sequence. A JSON request (serialiser 1) is
        // answered with serialiser 1, anything else with 2.
        std::string bytes = EncodeFrame(frame.commandClass, id, frame.sequence, *reply, {},
                                        frame.serialiser == 1 ? 1 : 2);
        // A held reply is stored fully encoded with its sequence, so releasing it later needs no
        // other state.
        if (faults.replies == ReplyMode::Hold) {
            held_.emplace_back(std::move(bytes), true);
            return;
        }
        if (faults.replyDelay.count() > 0) {
            // The timer lives in a shared pointer captured by its own handler, which keeps it
            // alive until it fires. Several delayed replies can be pending at once, and each still
            // goes through Send's queue.
            auto timer = std::make_shared<asio::steady_timer>(owner_->context_, faults.replyDelay);
            auto self = shared_from_this();
            timer->async_wait([self, timer, bytes = std::move(bytes)](beast::error_code) mutable {
                self->Send(std::move(bytes), true);
            });
            return;
        }
        Send(std::move(bytes), true);
    }

    // The answer to a frame from the scripted state; none for commands.
    std::optional<std::string> Reply(RecordedFrame const& frame)
    {
        // The mutex is held throughout because the scripted state and playback_ are also set from
        // callers' threads. The Sends in the timeline case only queue work on this thread.
        std::lock_guard lock(owner_->mutex_);
        auto& o = *owner_;
        if (frame.serialiser == 1) {
            // A reply scripted for class << 16 | id takes precedence over the general JSON reply.
            auto const scripted = o.jsonReplies_.find(static_cast<std::uint32_t>(frame.commandClass) << 16 |
                                                      frame.commandId);
            auto const& [content, success] = scripted != o.jsonReplies_.end()
                                                  ? scripted->second
                                                  : std::pair<std::string, bool>(o.jsonContent_, o.jsonSuccess_);
            std::string escaped;
            for (char c : content) {
                if (c == '"' || c == '\\') {
                    escaped.push_back('\\');
                    escaped.push_back(c);
                } else if (static_cast<unsigned char>(c) < 0x20) {
                    char code[7];
                    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
                    escaped += code;
                } else {
                    escaped.push_back(c);
                }
            }
            return std::string("{\"cont\":\"") + escaped + "\",\"success\":" + (success ? "true" : "false") + "}";
        }
        // Protobuf requests are picked by class and id, packed the same way. Create replies follow
        // createSucceeds_, while dispose replies always succeed.
        auto const key = (frame.commandClass << 16) | frame.commandId;
        switch (key) {
        case (1 << 16) | 5:
            return Success<api::CreateDeviceResponse>(o.createSucceeds_);
        case (1 << 16) | 6:
            return Success<api::RemoveDeviceResponse>(true);
        case (4 << 16) | 1:
            return Success<api::CreateRecordingChannelResponse>(o.createSucceeds_);
        case (4 << 16) | 2:
            return Success<api::DisposeRecordingChannelResponse>(true);
        case (4 << 16) | 4:
            // Creating a playback makes this connection the target of PushPlaybackPackets, even
            // before any play command.
            o.playbackSession_ = weak_from_this();
            return Success<api::CreatePlaybackChannelResponse>(o.createSucceeds_);
        case (4 << 16) | 5:
            return Success<api::DisposePlaybackChannelResponse>(true);
        case (4 << 16) | 12:
            return Success<api::CreateTimelineChannelResponse>(o.createSucceeds_);
        case (4 << 16) | 13:
            return Success<api::DisposeTimelineChannelResponse>(true);
        case (4 << 16) | 16: {
            api::GetMediaChannelsResponse response;
            response.set_success(true);
            for (auto const& channel : o.channels_) {
                *response.mutable_channels_list()->add_channels() = channel;
            }
            return Serialize(response);
        }
        case (4 << 16) | 7: {
            // A play that parses replaces the sync source, position and direction, restarts the
            // packet clock at the position and unpauses. One that fails to parse leaves the state
            // as it was. Commands get no reply.
            api::MediaPlayCommand play;
            if (play.ParseFromString(frame.payload)) {
                o.playback_.syncSource = play.sync_source();
                o.playback_.positionNs = play.start_time_as_ns_since_epoch();
                o.playback_.direction = play.direction();
                o.playback_.paused = false;
                o.playback_.nextNs = o.playback_.positionNs;
                o.playbackSession_ = weak_from_this();
            }
            return std::nullopt;
        }
        case (4 << 16) | 8: {
            api::MediaSeekCommand seek;
            // A seek moves the position and the clock but keeps the pause and direction, and
            // leaves playbackSession_ unchanged.
            if (seek.ParseFromString(frame.payload)) {
                o.playback_.syncSource = seek.sync_source();
                o.playback_.positionNs = seek.seek_time_as_ns_since_epoch();
                o.playback_.nextNs = o.playback_.positionNs;
            }
            return std::nullopt;
        }
        case (4 << 16) | 9: {
            api::MediaPauseCommand pause;
            if (pause.ParseFromString(frame.payload)) {
                // Any pause value other than MPS_PAUSE resumes playback.
                o.playback_.paused = pause.pause() == api::MPS_PAUSE;
            }
            return std::nullopt;
        }
        case (4 << 16) | 10: {
            api::MediaSpeedCommand speed;
            if (speed.ParseFromString(frame.payload)) {
                // Stored as sent; PushPlaybackPackets clamps it when it uses it.
                o.playback_.speed = speed.speed();
            }
            return std::nullopt;
        }
        case (4 << 16) | 11: {
            api::MediaDirectionCommand direction;
            if (direction.ParseFromString(frame.payload)) {
                o.playback_.direction = direction.direction();
            }
            return std::nullopt;
        }
        case (4 << 16) | 17: {
            // Timeline packets, then the query-complete frame, all pushed.
            for (auto const& bits : o.timeline_) {
                api::MediaPacket packet;
                // Each packet has an empty MediaPacket payload with the scripted bits as
                // additional bytes, and goes out with sequence 0.
                Send(EncodeFrame(4, 14, 0, Serialize(packet), bits), true);
            }
            Send(EncodeFrame(4, 15, 0, Serialize(api::TimelineQueryComplete())), true);
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    }

    // The head of the queue is popped only once its write completes, because the write's buffer
    // points into it.
    void WriteNext()
    {
        auto self = shared_from_this();
        auto const& next = outbox_.front();
        ws_.binary(next.second);
        ws_.async_write(asio::buffer(next.first), [self](beast::error_code error, std::size_t) {
            self->outbox_.pop_front();
            // Only writes completed after login are counted; on an error the chain stops here.
            if (!error && self->loggedIn_) {
                {
                    std::lock_guard lock(self->owner_->mutex_);
                    ++self->owner_->framesSent_;
                }
                self->owner_->changed_.notify_all();
            }
            if (!error && !self->outbox_.empty()) {
                self->WriteNext();
            }
        });
    }

    Impl* owner_; // outlives every connection: its io_context owns them
    websocket::stream<tcp::socket> ws_;
    asio::steady_timer timer_;
    beast::flat_buffer httpBuffer_;
    http::request<http::string_body> request_;
    beast::flat_buffer buffer_;
    std::deque<std::pair<std::string, bool>> outbox_;
    bool loggedIn_ = false;
};

// Sockets are reset on the I/O thread, where connections_ may be read, so every pending handler
// completes with an error and releases its hold; parked_ is cleared there too. After that the
// guard is dropped, the context stops and the thread is joined.
void TestRecorder::Impl::Stop()
{
    OnIoThread([this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        for (auto& weak : connections_) {
            if (auto connection = weak.lock()) {
                connection->Reset();
            }
        }
        parked_.clear();
    });
    work_.reset();
    context_.stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TestRecorder::Impl::Accept()
{
    // The handler captures the raw Impl pointer, which stays valid because Stop joins the I/O
    // thread before Impl is destroyed.
    acceptor_.async_accept([self = this](beast::error_code error, tcp::socket socket) {
        if (error) {
            return;
        }
        // Replies go out at once rather than waiting for the client's
        // delayed acknowledgement.
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto connection = std::make_shared<Connection>(self, std::move(socket));
        // Expired handles are pruned on each accept, so the list grows only with open connections.
        self->connections_.remove_if([](auto const& weak) { return weak.expired(); });
        self->connections_.push_back(connection);
        connection->Start();
        // Chaining the next accept keeps one pending at a time. An error, such as the acceptor
        // closing in Stop, ends the chain.
        self->Accept();
    });
}

// The server is already listening, with its port known, when the constructor returns.
TestRecorder::TestRecorder(Options options) : impl_(std::make_unique<Impl>(std::move(options))) { impl_->Start(); }

TestRecorder::~TestRecorder() { impl_->Stop(); }

// port_ is written before the I/O thread starts and never again, so it is read without the lock.
unsigned short TestRecorder::Port() const { return impl_->port_; }
std::string TestRecorder::PortText() const { return std::to_string(impl_->port_); }

// Connections copy the faults at the upgrade, at the login answer and at each frame. A step
// already scheduled keeps the copy it took.
void TestRecorder::SetFaults(Faults faults)
{
    std::lock_guard lock(impl_->mutex_);
    impl_->options_.faults = std::move(faults);
}

Faults TestRecorder::GetFaults() const
{
    std::lock_guard lock(impl_->mutex_);
    return impl_->options_.faults;
}

void TestRecorder::SetChannels(std::vector<api::MediaChannel> channels)
{
    std::lock_guard lock(impl_->mutex_);
    impl_->channels_ = std::move(channels);
}

void TestRecorder::SetCreateSucceeds(bool succeeds)
{
    std::lock_guard lock(impl_->mutex_);
    impl_->createSucceeds_ = succeeds;
}

void TestRecorder::SetJsonReply(std::string content, bool success)
{
    std::lock_guard lock(impl_->mutex_);
    impl_->jsonContent_ = std::move(content);
    impl_->jsonSuccess_ = success;
}

void TestRecorder::SetJsonReply(std::uint8_t commandClass, std::uint16_t commandId, std::string content,
                                bool success)
{
    std::lock_guard lock(impl_->mutex_);
    // Uses the same key that Reply builds; setting it again for a command replaces the earlier
    // reply.
    impl_->jsonReplies_[static_cast<std::uint32_t>(commandClass) << 16 | commandId] = {std::move(content), success};
}

void TestRecorder::SetTimeline(std::vector<std::string> packets)
{
    std::lock_guard lock(impl_->mutex_);
    impl_->timeline_ = std::move(packets);
}

std::vector<RecordedFrame> TestRecorder::Frames() const
{
    std::lock_guard lock(impl_->mutex_);
    return impl_->frames_;
}

bool TestRecorder::WaitForFrames(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex_);
    // wait_for with a predicate returns the predicate's last value, so true means the count was
    // reached. A count that has already been reached returns at once.
    return impl_->changed_.wait_for(lock, timeout, [&] { return impl_->frames_.size() >= count; });
}

std::vector<std::string> TestRecorder::LoginAnswers() const
{
    std::lock_guard lock(impl_->mutex_);
    return impl_->answers_;
}

std::size_t TestRecorder::OpenSessions() const
{
    std::lock_guard lock(impl_->mutex_);
    return impl_->openSessions_;
}

bool TestRecorder::WaitForOpenSessions(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex_);
    // Unlike the other waits this one tests for equality, so it can also wait for sessions to drop
    // to a lower count.
    return impl_->changed_.wait_for(lock, timeout, [&] { return impl_->openSessions_ == count; });
}

std::size_t TestRecorder::FramesSent() const
{
    std::lock_guard lock(impl_->mutex_);
    return impl_->framesSent_;
}

bool TestRecorder::WaitForFramesSent(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex_);
    return impl_->changed_.wait_for(lock, timeout, [&] { return impl_->framesSent_ >= count; });
}

std::size_t TestRecorder::PingsReceived() const
{
    std::lock_guard lock(impl_->mutex_);
    return impl_->pings_;
}

bool TestRecorder::WaitForPings(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex_);
    return impl_->changed_.wait_for(lock, timeout, [&] { return impl_->pings_ >= count; });
}

TestRecorder::Playback TestRecorder::PlaybackState() const
{
    std::lock_guard lock(impl_->mutex_);
    return impl_->playback_;
}

// The posted lambda captures work and the promise by reference, which holds because this call
// blocks until set_value. It must not be called from the I/O thread, which would then wait for
// work only it can run.
template <typename Work>
void TestRecorder::Impl::OnIoThread(Work work)
{
    std::promise<void> done;
    asio::post(context_, [&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

template <typename Each>
void TestRecorder::Impl::ForEachSession(Each each)
{
    // Expired connections and those that have not finished the login are skipped.
    OnIoThread([&] {
        for (auto& weak : connections_) {
            if (auto connection = weak.lock(); connection && connection->LoggedIn()) {
                each(*connection);
            }
        }
    });
}

template <typename Each>
void TestRecorder::Impl::ForPlaybackSession(Each each)
{
    OnIoThread([&] {
        if (auto connection = playbackSession_.lock(); connection && connection->LoggedIn()) {
            each(*connection);
        }
    });
}

void TestRecorder::ReleaseHeldReplies()
{
    impl_->ForEachSession([](Impl::Connection& connection) {
        // held_ is cleared after the move because a moved-from vector is valid but unspecified.
        // Reversing sends the latest request's reply first: replies held for sequences 1, 2, 3 go
        // out as 3, 2, 1.
        auto held = std::move(connection.held_);
        connection.held_.clear();
        std::reverse(held.begin(), held.end());
        for (auto& [bytes, binary] : held) {
            connection.Send(std::move(bytes), binary);
        }
    });
}

void TestRecorder::PushMediaPacket(api::MediaPacket const& packet, std::string const& media)
{
    // Class 4, id 6 with sequence 0 is the same frame that the early login packets and the
    // playback packets use.
    SendFrame(4, 6, 0, Serialize(packet), media);
}

void TestRecorder::PushPlaybackPackets(int count, std::string const& media)
{
    constexpr std::uint64_t kFrameNs = 40'000'000;
    // On the I/O thread, where play and seek commands are handled: packets
    // made from one playback's state cannot reach the session of a later one.
    impl_->ForPlaybackSession([&](Impl::Connection& connection) {
        std::vector<std::string> frames;
        {
            std::lock_guard lock(impl_->mutex_);
            auto& state = impl_->playback_;
            // A sync source of 0 means no play command has been parsed yet, since playback_ starts
            // zeroed.
            if (state.paused || state.syncSource == 0) {
                return;
            }
            // Speed 0 and 1 play at normal speed; beyond 64 is taken as 64.
            auto const step = kFrameNs * std::clamp<std::uint64_t>(state.speed, 1, 64);
            for (int i = 0; i < count; ++i) {
                api::MediaPacket packet;
                packet.set_sync_source(state.syncSource);
                packet.set_time_as_ns_from_epoch(state.nextNs);
                // Example: speed 4 gives a step of 160,000,000 ns, so three packets starting from
                // 1,000,000,000 carry 1.00, 1.16 and 1.32 s, and nextNs ends at 1.48 s. Frames are
                // built under the lock and sent after it is released.
                state.nextNs = state.direction == api::MD_BACKWARD ? state.nextNs - step : state.nextNs + step;
                frames.push_back(EncodeFrame(4, 6, 0, Serialize(packet), media));
            }
        }
        for (auto& frame : frames) {
            connection.Send(std::move(frame), true);
        }
    });
}

void TestRecorder::SendRaw(std::string const& bytes, bool binary)
{
    // The bytes go unchanged to every logged-in session, with no header unless the caller wrote
    // one.
    impl_->ForEachSession([&](Impl::Connection& connection) { connection.Send(bytes, binary); });
}

void TestRecorder::SendFrame(std::uint8_t commandClass, std::uint16_t commandId, std::uint32_t sequence,
                             std::string const& payload, std::string const& additional, std::uint8_t serialiser)
{
    SendRaw(EncodeFrame(commandClass, commandId, sequence, payload, additional, serialiser));
}

void TestRecorder::CloseSessions()
{
    // Only logged-in sessions are closed; connections still in the handshake are left alone.
    impl_->ForEachSession([](Impl::Connection& connection) { connection.Close(); });
}

void TestRecorder::ResetSessions()
{
    // As with CloseSessions, connections that have not finished the login are not reset.
    impl_->ForEachSession([](Impl::Connection& connection) { connection.Reset(); });
}

} // namespace test_recorder
