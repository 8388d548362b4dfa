// TestRecorder: a recorder stand-in for the SDK's tests, on loopback.
//
// A Boost.Beast WebSocket server on 127.0.0.1 and a free port. It accepts
// the upgrade of "/WSNvrLink", runs the Digest login (one challenge text
// message, the client's answer checked against the configured user and
// password, "Success" or a refusal), then speaks frames with the 16-byte
// header: it answers the SDK's requests from a scripted state with the same
// sequence, class and id, records every frame it receives, and pushes media
// and timeline packets with sequence 0. Fault switches make it misbehave in
// the ways a real recorder or network can.
//
// The server runs on a thread of its own, joined by the destructor. Every
// member may be called from any thread.
#pragma once

#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_recorder {

struct RecordedFrame {
    bool binary = true;
    std::uint8_t commandClass = 0;
    std::uint16_t commandId = 0;
    std::uint32_t sequence = 0;
    std::uint8_t version = 0;
    std::uint8_t serialiser = 0;
    std::uint8_t flags = 0;
    std::string payload;
    std::string additional;
    // The whole message as received, also when its header is not valid.
    std::string raw;
};

// What the recorder does with the replies to requests (sequence not 0).
enum class ReplyMode {
    Normal,
    Never,
    WrongCommandId, // same sequence, command id + 1
    Hold,           // keep replies until ReleaseHeldReplies
    Undecodable,    // same sequence and command, a payload that does not decode
};

struct Faults {
    bool refuseUpgrade = false;
    bool noChallenge = false;
    std::chrono::milliseconds challengeDelay{0};
    // Sent instead of the well-formed challenge when set.
    std::optional<std::string> challengeText;
    // Sent instead of "Success" when the login is accepted.
    std::optional<std::string> loginReply;
    ReplyMode replies = ReplyMode::Normal;
    std::chrono::milliseconds replyDelay{0};
    // Stops reading after the login: pings, the close frame and requests
    // go unanswered, and the client's writes back up.
    bool stopReading = false;
    // Media packets (sequence 0) written right behind the login reply,
    // before the client can have asked for anything.
    int packetsAfterLogin = 0;
};

struct Options {
    std::string user = "admin";
    std::string password = "secret";
    std::string realm = "NvrLink";
    std::string nonce = "MTcwMDAwMDAwMDAwMDpub25jZQ==";
    std::string opaque = "5ccc069c403ebaf9f0171e9517f40e41";
    Faults faults;
};

class TestRecorder {
public:
    explicit TestRecorder(Options options = {});
    ~TestRecorder();
    TestRecorder(TestRecorder const&) = delete;
    TestRecorder& operator=(TestRecorder const&) = delete;

    unsigned short Port() const;
    std::string PortText() const;

    void SetFaults(Faults faults);
    Faults GetFaults() const;

    // Scripted state.
    void SetChannels(std::vector<Halvoran::WebSocketApi::MediaChannel> channels);
    // Whether create requests (device, playback, recording, timeline) succeed.
    void SetCreateSucceeds(bool succeeds);
    // The reply to JSON requests (serialiser 1).
    void SetJsonReply(std::string content, bool success);
    // The reply to JSON requests of one command, ahead of the one above.
    void SetJsonReply(std::uint8_t commandClass, std::uint16_t commandId, std::string content, bool success);
    // Bits pushed as timeline packets after a start-query command.
    void SetTimeline(std::vector<std::string> packets);

    // Every frame received after the login, in arrival order.
    std::vector<RecordedFrame> Frames() const;
    // Waits until at least count frames have arrived; false on time-out.
    bool WaitForFrames(std::size_t count, std::chrono::milliseconds timeout) const;
    // Every login answer received.
    std::vector<std::string> LoginAnswers() const;
    // Connections that completed the login and are still open.
    std::size_t OpenSessions() const;
    bool WaitForOpenSessions(std::size_t count, std::chrono::milliseconds timeout) const;
    // Frames written to clients after their login, and a wait for them.
    std::size_t FramesSent() const;
    bool WaitForFramesSent(std::size_t count, std::chrono::milliseconds timeout) const;
    // Pings and close frames the recorder saw.
    std::size_t PingsReceived() const;
    bool WaitForPings(std::size_t count, std::chrono::milliseconds timeout) const;

    // Sends the latest held replies in reverse order of their requests.
    void ReleaseHeldReplies();

    // Pushes to every logged-in session.
    void PushMediaPacket(Halvoran::WebSocketApi::MediaPacket const& packet, std::string const& media);
    // Packets of the current playback, only to the session that created it:
    // sync source of the latest play or seek, time stamps 40 ms times the
    // speed apart, going on from the play or seek position in the playback's
    // direction. None before a play or while the playback is paused.
    void PushPlaybackPackets(int count, std::string const& media);
    void SendRaw(std::string const& bytes, bool binary = true);
    void SendFrame(std::uint8_t commandClass, std::uint16_t commandId, std::uint32_t sequence,
                   std::string const& payload, std::string const& additional = {}, std::uint8_t serialiser = 2);

    // The WebSocket close handshake from the recorder's side.
    void CloseSessions();
    // Resets every connection (TCP RST) at once.
    void ResetSessions();

    // The playback state the commands have set.
    struct Playback {
        std::uint64_t syncSource = 0;
        std::uint64_t positionNs = 0;
        bool paused = false;
        std::uint32_t speed = 0;
        int direction = 0;
        // Time stamp of the next pushed packet.
        std::uint64_t nextNs = 0;
    };
    Playback PlaybackState() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Frame encoding of the recorder itself, written apart from the SDK's code.
std::string EncodeFrame(std::uint8_t commandClass, std::uint16_t commandId, std::uint32_t sequence,
                        std::string const& payload, std::string const& additional = {}, std::uint8_t serialiser = 2);

} // namespace test_recorder
